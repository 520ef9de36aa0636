/*
 * Holds the one player record and carries out its steps. Input code starts a step by setting stepX
 * or stepY; each stepPlayer call then moves the offset by two pixels, until endStep changes the
 * tile, and the page if needed, and clears the step.
 */
#include "model/player.h"

#include <cstdlib>

#include "model/grid.h"

PlayerRecord Player;

void resetPlayer() {
    Player.frame = FacingRight;
    Player.x = 8;
    Player.y = 8;
    Player.viewX = 0;
    Player.viewY = 0;
    Player.stepX = 0;
    Player.stepY = 0;
    Player.offsetX = 0;
    Player.offsetY = 0;
}

namespace {
// The end of a step along one axis: the sprite back on its tile, the tile one further, and over
// the page's edge the page beside (but never left of or above the map's first page).
void endStep(int& offset, int& step, int& tile, int& view, int pageSpan) {
    offset = 0;
    if (step > 0) {
        // From column 19 with viewX 0, a step right gives column 0 with viewX 20; the map column
        // goes from 19 to 20.
        if (tile == pageSpan - 1) {
            tile = 0;
            view += pageSpan;
        } else {
            tile += 1;
        }
    } else if (tile == 0 && view > 0) {
        tile = pageSpan - 1;
        view -= pageSpan;
    } else {
        // A step left or up must not be started from tile 0 of the first page: it would end on
        // tile -1.
        tile -= 1;
    }
    // This clears Player.stepX or stepY through the reference, which lets shopInputStep take the
    // next arrow.
    step = 0;
}
}  // namespace

void stepPlayer() {
    PlayerRecord& p = Player;
    if (p.stepX != 0) {
        const int facing = p.stepX > 0 ? FacingRight : FacingLeft;
        p.offsetX += StepSpeed * p.stepX;
        p.frame = std::abs(p.offsetX) < TileSize / 2 ? facing + StrideFrame : facing;
        if (std::abs(p.offsetX) >= StepGlide) endStep(p.offsetX, p.stepX, p.x, p.viewX, PageColumns);
    }
    if (p.stepY != 0) {
        const int facing = p.stepY > 0 ? FacingDown : FacingUp;
        p.offsetY += StepSpeed * p.stepY;
        // A vertical step ends at offset 30, in its second half, so the stride frame stays on
        // after it.
        p.frame = std::abs(p.offsetY) < TileSize / 2 ? facing : facing + StrideFrame;
        if (std::abs(p.offsetY) >= StepGlide) endStep(p.offsetY, p.stepY, p.y, p.viewY, PageRows);
    }
}

int viewedKind(const AreaGrid& grid, int column, int row) {
    return gridCell(grid, Player.viewX + column, Player.viewY + row).kind;
}

void savePosition(SavedPosition& saved) { saved = {Player.x, Player.y, Player.viewX, Player.viewY}; }

void restorePosition(const SavedPosition& saved) {
    Player.x = saved.x;
    Player.y = saved.y;
    Player.viewX = saved.viewX;
    Player.viewY = saved.viewY;
    Player.offsetX = Player.offsetY = Player.stepX = Player.stepY = 0;
}
