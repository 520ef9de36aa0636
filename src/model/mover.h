// Everything that walks a grid by itself, a pixel a pass: the mine's spikes, the forest's ghosts,
// the mountain's monsters and the town's walkers. Each area keeps a table of these records and
// moves them with the operations below; where an area's rule differs (what a figure may walk
// into, what it does when walled in, how much of its cell it touches with), the area says so in
// the call.
#pragma once

#include <cstddef>

#include "model/grid.h"
#include "model/page.h"
#include "model/player.h"

struct Mover {
    int kind = 0;                  // MoverFree for a free record; otherwise what the area says it is
    int x = 0, y = 0;              // the map cell it is on, or is leaving
    int image = 0;                 // its picture slot (a walker's: the first of its direction's two)
    int stepX = 0, stepY = 0;      // its way, -1, 0 or +1 each, at most one of them not 0
    int offsetX = 0, offsetY = 0;  // pixels from its cell along its way, -31..31
};
constexpr int MoverFree = 0;

// Fills the next record of a table (placed: how many are filled since its map was read), standing
// on (x, y), or does nothing when the table is full: the figures beyond it stay away.
template <size_t Count>
Mover* placeMover(Mover (&table)[Count], int& placed, int kind, int x, int y, int image) {
    if (placed < 0 || placed >= static_cast<int>(Count)) return nullptr;
    Mover& m = table[placed++];
    m = Mover{};
    m.kind = kind;
    m.x = x;
    m.y = y;
    m.image = image;
    return &m;
}

// One pixel along its way; true when that leaves it on a cell (both offsets 0), where it may
// choose its way again.
bool advanceMover(Mover& m);

// The ways by code: 0 up, 1 down, 2 left, 3 right.
constexpr int WayCount = 4;
constexpr int WayX[WayCount] = {0, 0, -1, 1};
constexpr int WayY[WayCount] = {-1, 1, 0, 0};
// The order in which ways are tried, shuffled by this many swaps of two places, each drawn at
// random; the list goes on from however the last shuffle left it. The number of swaps is the
// game's own: the random sequence everything else draws from depends on it.
constexpr int ShuffleSwaps = 11;
void shuffleWays(int order[WayCount]);

// On a cell: straight on while the cell ahead is open to it; otherwise (or standing still) the
// first way of `order` whose cell is open. Walled in, a walker waits; a spike or a ghost pushes
// on into the last way it tried, unless that leaves its grid, where it waits too. False when it
// went straight on.
enum WalledIn { WaitWalledIn, PushWalledIn };
bool chooseWay(Mover& m, const int order[WayCount], bool (*open)(int column, int row), WalledIn walledIn,
               const AreaGrid& grid);

// Where a figure is drawn on the page the player sees, and whether it is: while its top-left
// lies on the playfield and its top above FigureLowestTop. With edgesShown false (spikes, ghosts,
// monsters), one resting on the page's left column or top row is not drawn, though it still hits.
bool moverShown(const Mover& m, bool edgesShown, int& sx, int& sy);

// The part of a cell a figure touches with: from `left` pixels in, `span` pixels further (both
// edges included), the cell's whole height.
struct TouchBox {
    int left, span;
};
constexpr TouchBox WholeCell{0, TileSize - 1};  // spikes and ghosts
constexpr TouchBox MiddleStrip{8, 16};          // the player, and the mountain's monsters
// Whether a figure touching with `box` touches the player standing (or stepping) as `player` says.
bool touchesPlayer(const Mover& m, TouchBox box, const PlayerRecord& player);
