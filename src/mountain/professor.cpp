#include "mountain/professor.h"

#include "model/game_state.h"
#include "model/player.h"
#include "model/tasks.h"
#include "mountain/mountain.h"
#include "platform/clock.h"
#include "platform/image.h"
#include "platform/random.h"
#include "platform/sound_bank.h"
#include "ui/messages.h"
#include "ui/status_bar.h"

namespace {

// Where each stone sits on its pillar, in the order of their pictures (air, earth, fire, water):
// screen row 7, columns 6, 8, 12 and 14 of the pillar screen.
constexpr int StoneCount = 4;
const int StoneX[StoneCount] = {6 * TileSize, 8 * TileSize, 12 * TileSize, 14 * TileSize};
constexpr int StoneY = 7 * TileSize;
// Where the first meeting puts the player: beside the Air Stone's pillar.
constexpr int BesideTheAirStoneX = 5, BesideTheAirStoneY = 8;
// The scenes' lengths in frames, and how far the tremor shakes the screen.
constexpr int FirstTremorFrames = 41, LastTremorFrames = 51, TransportFrames = 120;
constexpr int Shake = 4;
// The flying pieces of the transport: one for every cell of the page, in a table one longer, as
// the game has always had; and how far each flies a frame, either way on each axis.
constexpr int PieceCount = PageColumns * PageRows + 1;
constexpr int PieceSpeed = 4;

// In the scenes the player stands facing right, with no stride and no offset.
void drawScenePlayer(int shake) {
    drawImageKeyed(Screen, TileSize * Player.x, TileSize * Player.y + shake, MountainImages[MountainPlayerPicture]);
}

void drawStones() {
    for (int i = 0; i < StoneCount; ++i) drawImageKeyed(Screen, StoneX[i], StoneY, MountainImages[MountainAirStone + i]);
}

// Each picture of a scene is put together whole and then shown, rather than tile by tile: the
// mountain, the player, and last what lies over them (the stones, the status bar) when given.
void drawSceneAndPlayer(void (*over)() = nullptr) {
    lockScreen();
    drawMountain();
    drawScenePlayer(0);
    if (over) over();
    unlockScreen();
}

// The scene with nobody in it.
void drawSceneAlone() {
    lockScreen();
    drawMountain();
    unlockScreen();
}

void tremor(int frames, int stones) {
    for (int i = 0; i < frames; ++i) {
        drawTremorFrame(i % 2 == 0 ? Shake : -Shake, stones);
        pause(10);
    }
}

void firstMeeting() {
    setMessageLines({
        "Well, hello there, stranger! I am Professor White.",
        "%Mr Oldman sent me up here to see you.",
        "",
        "Last week's earthquake shook the whole mountain",
        "and uncovered the entrance to this very cave.",
        "",
        "Look at these pillars. They look like seats made",
        "to hold some kind of ancient stone...",
        "%Something like this Air Stone perhaps?",
        "",
        "I wonder what would happen if we put this stone",
        "on one of the pillars?",
    });
    showMessagesAndWait();

    Player.x = BesideTheAirStoneX;
    Player.y = BesideTheAirStoneY;
    drawSceneAndPlayer();
    showPrompt("Press Space to place the Air Stone...");
    waitSpaceOrEscape();

    playSample(SampleTremor);
    drawImageKeyed(Screen, StoneX[0], StoneY, MountainImages[MountainAirStone]);
    tremor(FirstTremorFrames, 1);

    drawSceneAndPlayer(drawStatusBar);
    clearMessages();

    setMessageLines({
        "Did you feel that? The stone belongs here!",
        "",
        "There should be 3 more elemental stones hidden near ",
        "the town. You should see if you can find them for me!",
        "",
        "With all four, we'll see something more exciting!",
        "",
        "%If the planet splits in half, I'm telling",
        "%everyone it was your fault, Professor!",
        "",
        "That earlier tremor may have opened up new areas",
        "for you to explore. Just be careful!",
    });
    showMessagesAndWait();
    clearMessages();

    setMessageLines({
        "%What about the monsters on the way up here?",
        "",
        "I don't know what those green things below are.",
        "They must have lain dormant before the earthquake.",
        "",
        "%They don't look like they're from around here...",
        "",
        "Best avoid them If you can!",
        "",
        "Now get going!",
    });
    showMessagesAndWait();

    // The Air Stone goes back in the player's pocket; the boulders it shook loose are gone.
    TaskLog[TaskAncientArtifacts].state = TaskActive;
    removeMountainTiles(MountainBoulder);
}

void ending() {
    setMessageLines({
        "Excellent! You have all the stones!",
        "Let's set them on the pillars and see what happens!",
        "%Shouldn't we be wearing goggles or something?",
    });
    showMessagesAndWait();

    drawSceneAndPlayer(drawStones);
    showPrompt("Press Space to continue...");
    waitSpaceOrEscape();

    playSample(SampleTremor);
    tremor(LastTremorFrames, StoneCount);
    playSample(SampleRush);
    playTransportEffect();
    showPrompt("Press Space to continue...");
    waitSpaceOrEscape();

    drawSceneAlone();
    setMessageLines({
        "%Whoa! What was that?!",
        "It appears we've been transported to another world!",
        "",
        "%Another world? How do we get back home?",
        "These pillars look just like the ones in the cave.",
        "Judging by the natives below, they used stones like",
        "ours to come over to our world in the first place.",
        "",
        "%So we need another 4 stones then?",
        "I'm afraid so, my young friend!",
    });
    showMessagesAndWait();

    drawSceneAndPlayer();
    showPrompt("To be continued?");
    waitSpaceOrEscape();

    drawSceneAlone();
    GameState = StateFinished;
}

}  // namespace

void talkToProfessor() {
    Task& task = TaskLog[TaskAncientArtifacts];
    if (task.state == TaskNotStarted) {
        firstMeeting();
    } else if (task.state == TaskActive) {
        // The stones stay with the player: they are only set on the pillars for the scene.
        if (completeTask(TaskAncientArtifacts)) {
            ending();
        } else {
            setMessageLines({
                "Not found all the stones yet?",
                "",
                "That earlier tremor may have opened up new",
                "areas for you to explore. Just be careful!",
            });
            showMessagesAndWait();
        }
    }
}

void drawTremorFrame(int shake, int stones) {
    lockScreen();
    for (int i = 0; i < PageRows; ++i)
        for (int j = 0; j < PageColumns; ++j) {
            const int x = TileSize * j, y = TileSize * i + shake;
            drawImage(Screen, x, y, MountainImages[MountainEmpty]);
            const int kind = viewedKind(MountainGrid, j, i);
            if (kind >= 0 && kind < MountainImageCount) drawImageKeyed(Screen, x, y, MountainImages[kind]);
        }
    drawScenePlayer(shake);
    if (stones == 1) drawImageKeyed(Screen, StoneX[0], StoneY + shake, MountainImages[MountainAirStone]);
    if (stones >= 2) drawStones();
    unlockScreen();
}

void playTransportEffect() {
    struct Piece {
        int kind = 0, x = 0, y = 0, dx = 0, dy = 0;
    };
    Piece pieces[PieceCount];
    for (int i = 0; i < PageRows; ++i)
        for (int j = 0; j < PageColumns; ++j) {
            Piece& p = pieces[PageColumns * i + j];
            p.kind = viewedKind(MountainGrid, j, i);
            p.x = TileSize * j;
            p.y = TileSize * i;
            p.dx = 10 * randomUnit() > 5 ? PieceSpeed : -PieceSpeed;
            p.dy = 10 * randomUnit() > 5 ? PieceSpeed : -PieceSpeed;
        }
    Player.viewX = 0;
    Player.viewY = 0;
    for (int frame = 1; frame <= TransportFrames; ++frame) {
        lockScreen();
        drawMountainSky(255);
        for (int i = 0; i < PageRows; ++i)
            for (int j = 0; j < PageColumns; ++j) {
                const int kind = viewedKind(MountainGrid, j, i);
                if (kind > 0 && kind < MountainImageCount)
                    drawImageKeyed(Screen, TileSize * j, TileSize * i, MountainImages[kind]);
            }
        // The professor goes along with the player; empty cells have nothing to fly.
        for (Piece& p : pieces) {
            if (p.kind <= 0 || p.kind == MountainProfessor || p.kind >= MountainImageCount) continue;
            drawImageKeyed(Screen, p.x, p.y, MountainImages[p.kind]);
            p.x += p.dx;
            p.y += p.dy;
        }
        drawScenePlayer(0);
        drawStatusBar();
        unlockScreen();
        pause(10);
    }
}
