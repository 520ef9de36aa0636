// The town: the hub map of 3 x 3 screens with its ways out to the other areas, drawn screen by
// screen with the status line's hints, and the player's walking in it.
#pragma once

#include <vector>

#include "model/page.h"
#include "model/player.h"
#include "platform/image.h"

// Tile kinds of the town; a cell's kind is also the index of its picture. What each kind is (its
// colour in the map, picture, solidity, layer and hint) is one row of the town's table.
enum TownKind : int {
    TownGrass = 0,
    TownPath = 1,
    TownWater = 2,
    TownFenceAcross = 3,
    TownBoulder = 4,
    TownStep = 5,
    TownFenceDown = 6,
    TownTree = 7,
    TownMineHole = 8,
    TownRockPile = 9,   // there only until the last quest has started
    TownShopDoor = 10,
    TownBarrier = 11,   // there until the guard has had his sweets
    TownFlower = 12,
    TownSignShop = 13,
    TownSignFishing = 14,
    TownSignForest = 15,
    TownGuard = 17,
    TownOldman = 18,
    TownHouseOne = 19,
    TownHouseTwo = 20,
};

constexpr int TownImageCount = 21;  // the game's own table size; kind 16 has no picture
extern Image TownImages[TownImageCount];

// The town's map: 3 x 3 pages. Its top, left and right edges and its last row can lead out.
constexpr int TownColumns = 3 * PageColumns;  // 60
constexpr int TownRows = 3 * PageRows;        // 39
constexpr int TownLastColumn = TownColumns - 1;
constexpr int TownLastRow = TownRows - 1;

// The ways out of the town, each into the area whose row in the table of areas names it: an
// edge of the map, where the arrow towards it leads out at once, or a tile kind, where Space
// leads out. An edge's status line hint is the way's; a tile's is the tile's own.
enum TownEdge : int { TownNoEdge = 0, TownTopEdge, TownLeftEdge, TownRightEdge, TownBottomEdge };
struct TownWay {
    int edge = TownNoEdge;
    int tile = 0;
    const char* hint = "";
};
struct TownExit {
    TownWay way;
    int state;  // the area it leads to
};
// The shell hands the town its ways out at start-up, from the table of areas.
void setTownExits(const std::vector<TownExit>& exits);
const std::vector<TownExit>& townExits();
// Whether the cell (column, row) of the town's map lies on the edge.
bool onTownEdge(int edge, int column, int row);
// The hint the status line gives on a tile kind, or "" (a person's shows from the cell below).
const char* townTileHint(int kind);
bool townTileTalks(int kind);

void createTownImages();
void loadTownArt();
constexpr const char* TownMapFile = "maps/town.bmp";
void loadTownMap();
// The colours its map may hold: each its loader reads, and the one it reads as nothing (grass).
std::vector<int> townMapColours();
void drawTown();
void townInputStep();
void removeCellsOfKind(int kind);
// The player's place in the town, kept when an area is entered and given back on the way home.
void saveTownPosition();
void restoreTownPosition();
const SavedPosition& savedTownPosition();
void placeAtMineHole();
// The description of the screen the player is on.
const char* townScreenDescription();
