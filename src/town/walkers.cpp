#include "town/walkers.h"

#include "model/grid.h"
#include "model/player.h"
#include "platform/bmp.h"
#include "platform/image.h"
#include "town/town.h"

Walker TownWalkers[WalkerCount];
int WalkersPlacedCount = 0;
Image WalkerImages[WalkerImageCount];

namespace {
// Every walker's picture changes on every twelfth drawing of the town, all together.
int AnimationToggle = 0;
int AnimationCounter = 0;
constexpr int AnimationTurn = 10;

bool isPath(int column, int row) {
    return gridCell(static_cast<const AreaGrid&>(TownGrid), column, row).kind == TownPath;
}
}  // namespace

void loadWalkerArt() {
    for (Walker& w : TownWalkers) w.kind = MoverFree;
    // Up and down have one picture each, loaded twice: walking up or down shows no stride.
    static const char* const files[WalkerImageCount] = {
        "gfx/town1/npc/right.bmp", "gfx/town1/npc/right_1.bmp", "gfx/town1/npc/left.bmp", "gfx/town1/npc/left_1.bmp",
        "gfx/town1/npc/up.bmp",    "gfx/town1/npc/up.bmp",      "gfx/town1/npc/down.bmp", "gfx/town1/npc/down.bmp",
        nullptr,                   nullptr,                     nullptr};
    for (int i = 0; i < WalkerImageCount; ++i) {
        createImage(WalkerImages[i], TileSize, TileSize, 0xFF64FF64);
        if (files[i]) loadBmp(WalkerImages[i], files[i]);
    }
}

void placeWalker(int column, int row) { placeMover(TownWalkers, WalkersPlacedCount, WalkerPlaced, column, row, 0); }

void townWorldStep() {
    // One order of the ways serves every walker in this pass.
    int order[WayCount] = {0, 1, 2, 3};
    shuffleWays(order);
    for (Walker& w : TownWalkers) {
        if (w.kind == MoverFree || !advanceMover(w)) continue;
        if (!chooseWay(w, order, isPath, WaitWalledIn, TownGrid)) continue;  // straight on
        if (w.stepX > 0) w.image = 0;
        if (w.stepX < 0) w.image = 2;
        if (w.stepY < 0) w.image = 4;
        if (w.stepY > 0) w.image = 6;
    }
}

void drawWalkers() {
    for (const Walker& w : TownWalkers) {
        if (w.kind == MoverFree) continue;
        const int image = w.image + AnimationToggle;
        int sx = 0, sy = 0;
        if (moverShown(w, true, sx, sy) && image >= 0 && image < WalkerImageCount)
            drawImageKeyed(Screen, sx, sy, WalkerImages[image]);
    }
    if (AnimationCounter > AnimationTurn) {
        AnimationCounter = 0;
        AnimationToggle = 1 - AnimationToggle;
    } else {
        ++AnimationCounter;
    }
}
