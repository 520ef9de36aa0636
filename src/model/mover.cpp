/*
 * Moves self-walking figures by pixels, picks their ways, and tests whether they show or touch the
 * player. A figure should get a new way from chooseWay only once advanceMover has returned true: a
 * turn between cells would leave an offset on the old axis that no later step works off.
 */
#include "model/mover.h"

#include "platform/random.h"

#include <cstdlib>
#include <utility>


bool advanceMover(Mover& m) {
    m.offsetX += m.stepX;
    m.offsetY += m.stepY;
    // From x = 4 with stepX = -1, the offset runs down to -32, then becomes 0 as x becomes 3.
    if (std::abs(m.offsetX) == TileSize) {
        m.offsetX = 0;
        m.x += m.stepX;
    }
    if (std::abs(m.offsetY) == TileSize) {
        m.offsetY = 0;
        m.y += m.stepY;
    }
    return m.offsetX == 0 && m.offsetY == 0;
}

void shuffleWays(int order[WayCount]) {
    for (int swap = 0; swap < ShuffleSwaps; ++swap) {
        const int a = randomBelow(WayCount);
        const int b = randomBelow(WayCount);
        std::swap(order[a], order[b]);
    }
}

bool chooseWay(Mover& m, const int order[WayCount], bool (*open)(int column, int row), WalledIn walledIn,
               const AreaGrid& grid) {
    const bool moving = m.stepX != 0 || m.stepY != 0;
    if (moving && open(m.x + m.stepX, m.y + m.stepY)) return false;
    for (int i = 0; i < WayCount; ++i) {
        m.stepX = WayX[order[i]];
        m.stepY = WayY[order[i]];
        if (open(m.x + m.stepX, m.y + m.stepY)) return true;
    }
    // The step still holds the last way tried, order[3], which is the one a pushing figure keeps.
    if (walledIn == WaitWalledIn || !insideGrid(grid, m.x + m.stepX, m.y + m.stepY)) m.stepX = m.stepY = 0;
    return true;
}

bool moverShown(const Mover& m, bool edgesShown, int& sx, int& sy) {
    sx = (m.x - Player.viewX) * TileSize + m.offsetX;
    sy = (m.y - Player.viewY) * TileSize + m.offsetY;
    const int first = edgesShown ? 0 : 1;
    return sx >= first && sx < PlayfieldWidth && sy >= first && sy < FigureLowestTop;
}

bool touchesPlayer(const Mover& m, TouchBox box, const PlayerRecord& player) {
    const int px = (player.viewX + player.x) * TileSize + player.offsetX + MiddleStrip.left;
    const int py = (player.viewY + player.y) * TileSize + player.offsetY;
    const int mx = m.x * TileSize + m.offsetX + box.left;
    const int my = m.y * TileSize + m.offsetY;
    // Inclusive ranges: a player at column 5 spans pixels 168 to 184, so a whole-cell figure
    // leaving column 6 leftwards first touches at offset -8.
    return px <= mx + box.span && px + MiddleStrip.span >= mx && py <= my + TileSize - 1 && py + TileSize - 1 >= my;
}
