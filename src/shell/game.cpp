/*
 * Runs the game as one loop: startUp prepares the screen, art and town once, then runPass repeats
 * until the title page sets QuitFlag. Each pass draws the row of the area table that GameState
 * names, runs that row's steps, and then answers the quit, task list, help and screenshot keys.
 * Steps change area just by writing GameState; the loop notices the change and does the loading
 * and placing. The title and completion pages are rows as well, whose input steps show a panel and
 * wait on it inside the pass.
 */
#include "shell/game.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "model/grid.h"
#include "model/inventory.h"
#include "model/player.h"
#include "model/tasks.h"
#include "platform/bmp.h"
#include "platform/clock.h"
#include "platform/data_folders.h"
#include "platform/image.h"
#include "platform/keys.h"
#include "platform/programs.h"
#include "platform/sound.h"
#include "platform/sound_bank.h"
#include "platform/window.h"
#include "records/run_timer.h"
#include "records/session_record.h"
#include "records/shadow.h"
#include "shell/areas.h"
#include "shell/help.h"
#include "town/town.h"
#include "ui/messages.h"
#include "ui/player_sprites.h"
#include "ui/status_bar.h"
#include "ui/task_list.h"

// TW_VERSION, the release, is set once in CMakeLists.txt for the game and its package alike.
const char* const WindowTitle = "Tumblewick [v" TW_VERSION "]";
const char* const AuthorAddress = "https://tumblewick.example.org";

namespace {

// Set when the title page is left by a key other than Space; the pass under way still runs to its
// end before runGame stops.
bool QuitFlag = false;
bool EscapeHeld = false;

// Reads no map itself: it is reached from the title page, whose drawing has loaded the town's map
// earlier in the same pass. GameStartTime is what showCompletionPanel measures the run from.
void startNewGame() {
    resetInventory();
    resetTasks(-1);
    resetPlayer();
    // Each game is a fresh world: what earlier games took from the areas is back.
    forgetAreas();
    GameState = StateTown;
    GameStartTime = timerSeconds();
    sessionRunStarted();
}

// One pass's steps of the active state, then the hand-overs they made: from the town into an
// area, or from an area back to the town.
void updateActiveArea() {
    // The row is kept from before the steps, so a change of GameState shows by comparison: a town
    // step that sets StateForest leads to enterArea(StateForest). The world step still runs when
    // the input step has already changed the state. Going from the mountain to the completion page
    // matches neither hand-over, so the mountain's grid stays for that page to draw.
    const AreaOps* area = areaOf(GameState);
    if (!area) return;
    if (area->inputStep) area->inputStep();
    if (area->worldStep) area->worldStep();
    if (area->state == StateTown && GameState != StateTown) enterArea(GameState);
    else if (reachedFromTown(*area) && GameState == StateTown) returnToTown(area->state);
}

// S: the screen is written on every pass while S is held; where it went is said once a press.
bool ScreenshotSaid = false;
void screenshotKey() {
    if (!keyDown(KeyS)) {
        ScreenshotSaid = false;
        return;
    }
    const std::string path = savePath("screen.bmp");
    const bool written = saveScreenshot(path);
    if (ScreenshotSaid) return;
    ScreenshotSaid = true;
    // With an error code given, absolute reports a failure there instead of throwing, so a message
    // can't end the game.
    std::error_code e;
    const std::string shown = std::filesystem::absolute(path, e).lexically_normal().string();
    if (written) std::printf("tumblewick: screenshot written to %s\n", shown.c_str());
    else std::fprintf(stderr, "tumblewick: cannot write the screenshot to %s\n", shown.c_str());
    std::fflush(stdout);
}

// Asks when Escape is let go, not when it is pressed: EscapeHeld carries the press over to the
// pass that finds the key up.
void quitPrompt() {
    if (keyDown(KeyEscape)) EscapeHeld = true;
    if (keyDown(KeyEscape) || !EscapeHeld) return;
    EscapeHeld = false;
    greyPlayfield();
    showPrompt("Are you sure you want to quit? Y/N");
    // Keys typed during play are emptied out first, or an old one would answer the prompt.
    while (readTypedKey() >= 0) {
    }
    if (waitTypedKey() == 'y') {
        // Must come before GameState changes, since the row is looked up by it.
        if (const AreaOps* area = areaOf(GameState); area && area->quitToTitle) area->quitToTitle();
        GameState = StateTitle;
    }
}

}  // namespace

// The bag and the town position are copied before enter moves the player to the area's start.
void enterArea(int state) {
    const AreaOps* area = areaOf(state);
    if (!area) return;
    if (area->snapshotsInventory) snapshotInventory();
    if (area->savesTownPosition) saveTownPosition();
    if (area->loadMap) area->loadMap();
    if (area->enter) area->enter();
}

// The town's map is read again because an area may have used its grid, as the mine does. The
// player is placed after that and before the drawing, so the picture shows him at his new place.
void returnToTown(int state) {
    const AreaOps* area = areaOf(state);
    if (!area) return;
    if (area->leave) area->leave();
    loadTownMap();
    if (area->placeInTown) area->placeInTown();
    else if (area->savesTownPosition) restoreTownPosition();
    // The town at once, as one picture presented whole.
    lockScreen();
    drawTown();
    unlockScreen();
}

void drawTitlePage() {
    loadTownMap();
    drawTown();
    greyPlayfield();
    StatusLine = std::string("#Welcome to 'Tumblewick' (v" TW_VERSION ") by Quorrel [") + AuthorAddress + "]";
}

// 59 gives "0 minutes and 59 seconds", 125 gives "2 minutes and 5 seconds".
std::string minutesAndSeconds(int seconds) {
    int minutes = 0;
    if (seconds > 59) {
        minutes = seconds / 60;
        seconds = seconds % 60;
    }
    return std::to_string(minutes) + " minutes and " + std::to_string(seconds) + " seconds";
}

void showTitlePanel() {
    setMessageLines({
        "Tumblewick",
        "%========================",
        "Vantremo November 2010 Competition Entry",
        std::string("by Quorrel (") + AuthorAddress + ")",
        "",
        "Welcome to a small town in Gardenia, take a",
        "look around and see what you find!",
        "",
        "Mr Oldman looks like he wants to speak to you...",
        "",
        "Controls",
        "%--------",
        "Arrows : Move the player",
        "Space  : Action",
        "Escape : Quit/Exit",
        "",
        "Best Completion Time",
        "%--------------------",
        minutesAndSeconds(BestTime),
    });
    showMessages();
    int key = waitTitleKey();
    // Help returns to the same wait, so F1 can be pressed repeatedly without starting or quitting.
    for (; key == KeyF1; key = waitTitleKey()) showHelpPage();
    if (key == KeySpace) startNewGame();
    else QuitFlag = true;
}

void showCompletionPanel() {
    const double took = timerSeconds() - GameStartTime;
    // Whole seconds, rounded down, go to the best time and the panel: 125.9 counts as 125. The
    // session is given the unrounded time.
    const int elapsed = static_cast<int>(std::floor(took));
    sessionRunFinished(took);
    const BestTimeRecord record = recordBestTime(elapsed);
    std::vector<std::string> lines = {
        "WELL DONE!",
        "%==========",
        "",
        "You have completed your adventure...",
        "",
        "...and maybe started another!",
        "",
        "%THANKS FOR PLAYING!",
        "",
        "You took " + minutesAndSeconds(elapsed),
    };
    if (record.newBest) lines.push_back("%** A NEW BEST TIME! **");
    if (record.newBest && !record.saved) lines.push_back("It could not be saved: " + record.why + ".");
    setMessageLines(lines);
    showMessagesAndWait();
}

void startUp() {
    // The loop's own state is set back here, so a further startUp in the same process doesn't
    // begin with a quit already asked for.
    QuitFlag = false;
    EscapeHeld = false;
    ScreenshotSaid = false;
    LoopPasses = 0;
    createGrid(TownGrid, GridColumns, GridRows);
    rememberTapsFor(StepPasses);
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
    startHelp();
    loadPlayerSprites();
    loadStatusIcons();
    resetPlayer();
    GameState = StateTitle;
    readBestTime();
    // Art is loaded only once the screen is open and its size and depth are known.
    for (const AreaOps& area : areaRows())
        if (area.loadArt) area.loadArt();
    openTownWays();
    loadTownMap();
    sessionStartedUp(helpPageDue());
}

// Draws before it steps, so the picture shows the state the last pass left. Everything between
// lockScreen and unlockScreen is presented as one picture, and the shadow is drawn before the
// player so that he covers it. A row must give a draw, the one operation called without a check.
bool runPass() {
    soundUpdate();
    const AreaOps* area = areaOf(GameState);
    showGameUnderWay(area && !area->page);
    lockScreen();
    if (area) area->draw();
    drawShadow();
    if (area && area->drawsPlayer) drawPlayer();
    drawStatusBar();
    drawRunTimer();
    if (area) describePicture(area->name, StatusLine);
    unlockScreen();
    if (GameState == StateTitle) showHelpWhenDue();
    updateActiveArea();
    quitPrompt();
    if (keyDown(KeyT)) showTaskList();
    checkHelpKey();
    screenshotKey();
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
