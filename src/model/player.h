// The player record shared by every area, the player's sprites, and the step rule by which the
// player glides from one tile to the next.
#pragma once

#include "platform/platform.h"

struct PlayerRecord {
    int frame = 0;    // index into PlayerSprites
    int x = 0;        // tile column within the screen, 0..19 (the lake: the boat's pixel x)
    int y = 0;        // tile row within the screen, 0..12 (the lake: the boat's pixel y)
    int offsetX = 0;  // pixel offset of the sprite from its tile while a step is under way
    int offsetY = 0;
    int stepX = 0;    // -1 left, 0 none, +1 right
    int stepY = 0;    // -1 up, 0 none, +1 down
    int viewX = 0;    // map column of the screen's left edge (a multiple of 20)
    int viewY = 0;    // map row of the screen's top edge (a multiple of 13)
};

extern PlayerRecord Player;

// 0 right, 1 left, 2 up, 3 down, 5..8 their strides; 4, 9 and 10 stay in their fill colour.
constexpr int PlayerSpriteCount = 11;
extern Image PlayerSprites[PlayerSpriteCount];

void loadPlayerSprites();
// A new game (and start-up): screen (0, 0), tile (8, 8), facing right, standing still. The
// offsets are cleared too, so a game left in mid-step never starts the next one shifted.
void resetPlayer();
// Advances a step under way by one update: 2 pixels, 15 updates a step, flipping the screen
// when the step carries the player over its edge.
void stepPlayer();
void drawPlayer();

// A copy of the player's town position (tile and view), kept by each area entered from the town.
struct SavedPosition {
    int x = 0, y = 0, viewX = 0, viewY = 0;
};
void savePosition(SavedPosition& saved);
// Puts the player back on the saved cell and view, standing still; the frame is kept.
void restorePosition(const SavedPosition& saved);
