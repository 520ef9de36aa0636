// The player record shared by every area and the step rule by which the
// player glides from one tile to the next.
#pragma once

#include "model/page.h"

struct PlayerRecord {
    int frame = 0;    // index into PlayerSprites
    int x = 0;        // tile column within the screen, 0..19 (the lake: the boat's pixel x)
    int y = 0;        // tile row within the screen, 0..12 (the lake: the boat's pixel y)
    int offsetX = 0;  // pixel offset of the sprite from its tile while a step is under way
    int offsetY = 0;
    int stepX = 0;    // -1 left, 0 none, +1 right
    int stepY = 0;    // -1 up, 0 none, +1 down
    int viewX = 0;    // map column of the screen's left edge (a multiple of PageColumns)
    int viewY = 0;    // map row of the screen's top edge (a multiple of PageRows)
};

extern PlayerRecord Player;

// The map cell the player stands on.
inline int playerColumn() { return Player.viewX + Player.x; }
inline int playerRow() { return Player.viewY + Player.y; }
// The kind of cell (column, row) of the page of `grid` the player sees.
struct AreaGrid;
int viewedKind(const AreaGrid& grid, int column, int row);

// The frames by the way the player faces; each has its stride StrideFrame further on. The
// sprites' table (ui/player_sprites.h) has PlayerSpriteCount slots; the others (4, 9 and 10) are
// never chosen and keep their fill colour.
constexpr int FacingRight = 0, FacingLeft = 1, FacingUp = 2, FacingDown = 3;
constexpr int StrideFrame = 5;
constexpr int PlayerSpriteCount = 11;  // the table's size is the game's own, whatever it holds

// The step: StepSpeed pixels a pass until the sprite has glided StepGlide pixels, one stride
// short of the tile (the last stride is the jump onto the next tile): StepPasses passes a step.
// A horizontal step shows the stride for the first half of the tile, a vertical one after it.
constexpr int StepSpeed = 2;
constexpr int StepGlide = TileSize - StepSpeed;     // 30
constexpr int StepPasses = StepGlide / StepSpeed;   // 15

// A new game (and start-up): screen (0, 0), tile (8, 8), facing right, standing still. The
// offsets are cleared too, so a game left in mid-step never starts the next one shifted.
void resetPlayer();
// Advances a step under way by one update, flipping the screen when the step carries the
// player over its edge.
void stepPlayer();

// A copy of the player's position (tile and view): the town's is kept on the way into an area
// and given back on the way home (town/town.h).
struct SavedPosition {
    int x = 0, y = 0, viewX = 0, viewY = 0;
};
void savePosition(SavedPosition& saved);
// Puts the player back on the saved cell and view, standing still; the frame is kept.
void restorePosition(const SavedPosition& saved);
