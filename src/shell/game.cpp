#include "shell/game.h"

#include <cmath>
#include <cstdio>

#include "excursions/forest.h"
#include "excursions/lake.h"
#include "excursions/mine.h"
#include "excursions/shop.h"
#include "model/grid.h"
#include "model/inventory.h"
#include "model/player.h"
#include "model/tasks.h"
#include "mountain/mountain.h"
#include "platform/platform.h"
#include "platform/sound_bank.h"
#include "shell/run_timer.h"
#include "shell/session_record.h"
#include "town/town.h"
#include "town/walkers.h"
#include "ui/messages.h"
#include "ui/status_bar.h"

int GameState = StateTitle;
int BestTime = DefaultBestTime;
double GameStartTime = 0;
long LoopPasses = 0;

const char* const WindowTitle = "Tumblewick [v0.4]";
const char* const AuthorAddress = "https://tumblewick.example.org";

namespace {

bool QuitFlag = false;
bool EscapeHeld = false;

void startNewGame() {
    resetInventory();
    resetTasks(-1);
    resetPlayer();
    // Each game is a fresh world: what earlier games took from the areas is back.
    forgetMineDiamonds();
    forgetForestPickings();
    forgetLakeCatch();
    GameState = StateTown;
    GameStartTime = timerSeconds();
    sessionRunStarted();
}

// What happens when the player comes back to the town from an area.
void returnToTown(int from) {
    switch (from) {
        case StateMine:
            loadTownMap();
            placeAtMineHole();
            break;
        case StateLake:
            returnFromLake();
            loadTownMap();
            break;
        case StateForest:
            returnFromForest();
            loadTownMap();
            break;
        case StateShop:
            returnFromShop();
            loadTownMap();
            break;
        case StateMountain:
            returnFromMountain();
            loadTownMap();
            break;
        default:
            return;
    }
    // One picture of the town at once, presented whole rather than tile by tile.
    lockScreen();
    drawTown();
    unlockScreen();
}

void drawActiveArea() {
    switch (GameState) {
        case StateTitle:
            loadTownMap();
            drawTown();
            greyPlayfield();
            StatusLine = std::string("#Welcome to 'Tumblewick' (v0.4) by Quorrel [") + AuthorAddress + "]";
            break;
        case StateTown: drawTown(); break;
        case StateMine: drawMine(); break;
        case StateLake: drawLake(); break;
        case StateForest: drawForest(); break;
        case StateShop: drawShop(); break;
        case StateMountain: drawMountain(); break;
        case StateFinished:
            drawMountain();
            greyPlayfield();
            break;
        default: break;
    }
}

void updateActiveArea() {
    const int area = GameState;
    switch (area) {
        case StateTitle:
            showTitlePanel();
            return;
        case StateTown:
            updateTown();
            updateWalkers();
            if (GameState >= StateMine && GameState <= StateMountain) enterArea(GameState);
            return;
        case StateMine:
            handleMineInput();
            updateMine();
            break;
        case StateLake:
            handleBoatInput();
            updateLake();
            break;
        case StateForest:
            handleForestInput();
            updateGhosts();
            break;
        case StateShop:
            updateShopInput();
            break;
        case StateMountain:
            updateMountainInput();
            updateMonsters();
            break;
        case StateFinished:
            showCompletionPanel();
            GameState = StateTitle;
            return;
        default:
            return;
    }
    if (GameState == StateTown) returnToTown(area);
}

void quitPrompt() {
    if (keyDown(KeyEscape)) EscapeHeld = true;
    if (keyDown(KeyEscape) || !EscapeHeld) return;
    EscapeHeld = false;
    greyPlayfield();
    showPrompt("Are you sure you want to quit? Y/N");
    while (readTypedKey() >= 0) {
    }
    if (waitTypedKey() == 'y') {
        if (GameState == StateMountain) Player.viewX = Player.viewY = 0;
        GameState = StateTitle;
    }
}

}  // namespace

void enterArea(int state) {
    switch (state) {
        case StateMine:
            snapshotInventory();
            loadMineMap();
            placeAtMineExit();
            break;
        case StateLake:
            setUpLake(Player.viewY == 0 ? 2 : 1);
            break;
        case StateForest:
            snapshotInventory();
            loadForestMap();
            enterForest();
            break;
        case StateShop:
            loadShopMap();
            enterShop();
            break;
        case StateMountain:
            loadMountainMap();
            enterMountain();
            break;
        default:
            break;
    }
}

std::string minutesAndSeconds(int seconds) {
    int minutes = 0;
    if (seconds > 59) {
        minutes = seconds / 60;
        seconds = seconds % 60;
    }
    return std::to_string(minutes) + " minutes and " + std::to_string(seconds) + " seconds";
}

void showTitlePanel() {
    clearMessages();
    MessageLines[0] = "Tumblewick";
    MessageLines[1] = "%========================";
    MessageLines[2] = "Vantremo November 2010 Competition Entry";
    MessageLines[3] = std::string("by Quorrel (") + AuthorAddress + ")";
    MessageLines[5] = "Welcome to a small town in Gardenia, take a";
    MessageLines[6] = "look around and see what you find!";
    MessageLines[8] = "Mr Oldman looks like he wants to speak to you...";
    MessageLines[10] = "Controls";
    MessageLines[11] = "%--------";
    MessageLines[12] = "Arrows : Move the player";
    MessageLines[13] = "Space  : Action";
    MessageLines[14] = "Escape : Quit/Exit";
    MessageLines[16] = "Best Completion Time";
    MessageLines[17] = "%--------------------";
    MessageLines[18] = minutesAndSeconds(BestTime);
    showMessages();
    if (waitTitleKey() == KeySpace) startNewGame();
    else QuitFlag = true;
}

void showCompletionPanel() {
    const double took = timerSeconds() - GameStartTime;
    const int elapsed = static_cast<int>(std::floor(took));
    sessionRunFinished(took);
    clearMessages();
    MessageLines[0] = "WELL DONE!";
    MessageLines[1] = "%==========";
    MessageLines[3] = "You have completed your adventure...";
    MessageLines[5] = "...and maybe started another!";
    MessageLines[7] = "%THANKS FOR PLAYING!";
    MessageLines[9] = "You took " + minutesAndSeconds(elapsed);
    if (elapsed < BestTime) {
        BestTime = elapsed;
        MessageLines[10] = "%** A NEW BEST TIME! **";
        writeBestTime();
    }
    showMessagesAndWait();
}

void startUp() {
    QuitFlag = false;
    EscapeHeld = false;
    LoopPasses = 0;
    createGrid(TownGrid, 65, 65);
    BestTime = DefaultBestTime;
    loadSoundBank();
    setWindowTitle(WindowTitle);
    if (!openScreen(ScreenWidth, ScreenHeight, 32)) {
        std::fprintf(stderr, "tumblewick: cannot open a window: no display is available\n");
        endProgram(1);
    }
    DisplayWidth = Screen.width;
    DisplayHeight = Screen.height;
    DisplayDepth = screenDepth();
    loadPlayerSprites();
    loadStatusIcons();
    resetPlayer();
    GameState = StateTitle;
    readBestTime();
    loadWalkerArt();
    createTownImages();
    loadTownArt(1);
    loadMineArt(1);
    createLakeImages();
    loadLakeArt();
    loadForestArt(1);
    createShopImages();
    loadShopArt();
    createMountainImages();
    loadMountainArt();
    loadTownMap();
    sessionStartedUp();
}

bool runPass() {
    soundUpdate();
    lockScreen();
    drawActiveArea();
    if (GameState != StateTitle && GameState != StateLake) drawPlayer();
    drawStatusBar();
    drawRunTimer();
    unlockScreen();
    updateActiveArea();
    quitPrompt();
    if (keyDown(KeyT)) showTaskList();
    if (keyDown(KeyS)) saveScreenshot(savePath("screen.bmp"));
    sessionPassEnded();
    pause(10);
    ++LoopPasses;
    return !QuitFlag;
}

int runGame() {
    startUp();
    while (runPass()) {
    }
    return 0;
}
