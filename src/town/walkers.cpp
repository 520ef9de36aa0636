#include "town/walkers.h"

#include <cstdlib>
#include <utility>

#include "model/grid.h"
#include "model/player.h"
#include "town/town.h"

Walker TownWalkers[WalkerCount];
int WalkersPlacedCount = 0;
Image WalkerImages[WalkerCount];

namespace {
int AnimationToggle = 0;
int AnimationCounter = 0;

// Directions 0 up, 1 down, 2 left, 3 right.
constexpr int DirectionX[4] = {0, 0, -1, 1};
constexpr int DirectionY[4] = {-1, 1, 0, 0};

bool isPath(int column, int row) {
    return gridCell(static_cast<const AreaGrid&>(TownGrid), column, row).kind == TownPath;
}

int randomBelow(int n) { return static_cast<int>(randomUnit() * n); }
}  // namespace

void loadWalkerArt() {
    for (Walker& w : TownWalkers) w.active = 0;
    static const char* const files[WalkerCount] = {
        "gfx/town1/npc/right.bmp", "gfx/town1/npc/right_1.bmp", "gfx/town1/npc/left.bmp", "gfx/town1/npc/left_1.bmp",
        "gfx/town1/npc/up.bmp",    "gfx/town1/npc/up.bmp",      "gfx/town1/npc/down.bmp", "gfx/town1/npc/down.bmp",
        nullptr,                   nullptr,                     nullptr};
    for (int i = 0; i < WalkerCount; ++i) {
        createImage(WalkerImages[i], 32, 32, 0xFF64FF64);
        if (files[i]) loadBmp(WalkerImages[i], files[i]);
    }
}

void placeWalker(int column, int row) {
    if (WalkersPlacedCount >= WalkerCount) return;
    Walker& w = TownWalkers[WalkersPlacedCount++];
    w = Walker{};
    w.active = 1;
    w.column = column;
    w.row = row;
}

void updateWalkers() {
    int order[4] = {0, 1, 2, 3};
    for (int swap = 0; swap < 11; ++swap) {
        const int i = randomBelow(4);
        const int j = randomBelow(4);
        std::swap(order[i], order[j]);
    }
    for (Walker& w : TownWalkers) {
        if (!w.active) continue;
        w.offsetX += w.stepX;
        w.offsetY += w.stepY;
        if (std::abs(w.offsetX) == 32) {
            w.offsetX = 0;
            w.column += w.stepX;
        }
        if (std::abs(w.offsetY) == 32) {
            w.offsetY = 0;
            w.row += w.stepY;
        }
        if (w.offsetX != 0 || w.offsetY != 0) continue;
        const bool moving = w.stepX != 0 || w.stepY != 0;
        if (moving && isPath(w.column + w.stepX, w.row + w.stepY)) continue;  // straight on
        w.stepX = w.stepY = 0;
        for (int d : order)
            if (isPath(w.column + DirectionX[d], w.row + DirectionY[d])) {
                w.stepX = DirectionX[d];
                w.stepY = DirectionY[d];
                break;
            }
        if (w.stepX > 0) w.frame = 0;
        if (w.stepX < 0) w.frame = 2;
        if (w.stepY < 0) w.frame = 4;
        if (w.stepY > 0) w.frame = 6;
    }
}

void drawWalkers() {
    for (const Walker& w : TownWalkers) {
        if (!w.active) continue;
        const int px = 32 * w.column + w.offsetX - 32 * Player.viewX;
        const int py = 32 * w.row + w.offsetY - 32 * Player.viewY;
        const int image = w.frame + AnimationToggle;
        if (px >= 0 && px < 640 && py >= 0 && py < 400 && image >= 0 && image < WalkerCount)
            drawImageKeyed(Screen, px, py, WalkerImages[image]);
    }
    if (AnimationCounter > 10) {
        AnimationCounter = 0;
        AnimationToggle = 1 - AnimationToggle;
    } else {
        ++AnimationCounter;
    }
}
