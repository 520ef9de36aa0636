#include "town/town.h"

#include <string>

#include "model/game_state.h"
#include "model/grid.h"
#include "model/player.h"
#include "model/tasks.h"
#include "platform/bmp.h"
#include "platform/image.h"
#include "platform/keys.h"
#include "town/conversations.h"
#include "town/walkers.h"
#include "ui/messages.h"
#include "ui/space_key.h"
#include "ui/step_rule.h"

Image TownImages[TownImageCount];

namespace {

// Where a kind's picture is drawn: the grass under every cell, the tiles over it, and in a
// second pass over every tile the people and the houses.
enum TownLayer { UnderAll, OnTheGrass, OverTheTiles };

bool rockPilesStand() { return TaskLog[TaskAncientArtifacts].state == TaskNotStarted; }
bool barrierStands() { return TaskLog[TaskSweets].state < TaskCompleted; }

// One row per kind, at its kind: its picture under gfx/town1/ (its size in cells a side, a house
// covering its whole block), its colour in the map, whether it is solid, its layer, the status
// line's hint on it (a person's: from the cell below, where Space talks to them), and for kinds
// the quests take away, whether it stands now.
struct TownTile {
    int kind;
    const char* picture;
    int cells;
    int colour;
    bool solid;
    int layer;
    const char* hint = "";
    void (*talk)() = nullptr;
    bool (*stands)() = nullptr;
};
constexpr TownTile TownTiles[TownImageCount] = {
    {TownGrass, "grass.bmp", 1, NoColour, false, UnderAll},
    {TownPath, "path.bmp", 1, 0x000000, false, OnTheGrass},
    {TownWater, "water.bmp", 1, 0x0000FF, true, OnTheGrass},
    {TownFenceAcross, "fence_horizontal.bmp", 1, 0x804000, true, OnTheGrass},
    {TownBoulder, "boulder.bmp", 1, 0x808080, true, OnTheGrass},
    {TownStep, "step.bmp", 1, 0x004000, false, OnTheGrass},
    {TownFenceDown, "fence_vertical.bmp", 1, 0xFF8000, true, OnTheGrass},
    {TownTree, "tree.bmp", 1, 0x00FF00, true, OnTheGrass},
    {TownMineHole, "mine_hole.bmp", 1, 0xC0C0C0, false, OnTheGrass, "#Press Space to climb down the hole!"},
    {TownRockPile, "boulder2.bmp", 1, 0xC8C800, true, OnTheGrass, "", nullptr, rockPilesStand},
    {TownShopDoor, "grass2.bmp", 1, 0xFFFF80, false, OnTheGrass, "#Press Space enter this shop!"},
    {TownBarrier, "barrier.bmp", 1, 0x400080, true, OnTheGrass, "", nullptr, barrierStands},
    {TownFlower, "flower.bmp", 1, 0x80FFFF, false, OnTheGrass},
    {TownSignShop, "sign_shop.bmp", 1, NoColour, true, OnTheGrass},
    {TownSignFishing, "sign_fishing.bmp", 1, NoColour, true, OnTheGrass},
    {TownSignForest, "sign_forest.bmp", 1, NoColour, true, OnTheGrass},
    {16, nullptr, 1, NoColour, false, OnTheGrass},
    {TownGuard, "npc/guard.bmp", 1, 0x008000, true, OverTheTiles, "#Press Space to talk to the guard!", talkToGuard},
    {TownOldman, "npc/oldman.bmp", 1, 0x008040, true, OverTheTiles, "#Press Space to talk to Mr Oldman!", talkToOldman},
    {TownHouseOne, "building1.bmp", 4, 0xFF0000, true, OverTheTiles},
    {TownHouseTwo, "building2.bmp", 4, 0x800000, true, OverTheTiles},
};
static_assert(rowsAtTheirKinds(TownTiles), "every row of the town's table sits at its kind");

const TownTile& tileOf(int kind) { return TownTiles[kind >= 0 && kind < TownImageCount ? kind : TownGrass]; }

// A path cell where a walker starts, on the program's first reading of the map.
constexpr int WalkerMarker = 0xFF80FF;

// The signs stand on fixed cells, whatever the map says there.
const struct {
    int column, row, kind;
} FixedSigns[] = {{34, 8, TownSignShop}, {58, 3, TownSignFishing}, {58, 17, TownSignFishing}, {1, 33, TownSignForest}};

// One description per page, by the page's place: three across, four down (the map has three).
constexpr int DescribedPagesAcross = 3, DescribedPages = 12;
const char* const ScreenDescriptions[DescribedPages] = {
    "Mr Oldman",       "Shop / Mountain path", "Nothing of note..", "Maze with a hole",
    "Three houses..",  "Access to the fishing lake", "Access to the Haunted Forest", "More flowers",
    "Odd stone arrangement", "Nothing", "Nothing", "Nothing",
};

// The edge each arrow leads out by.
const struct {
    int key, edge;
} ArrowEdges[] = {{KeyUp, TownTopEdge}, {KeyDown, TownBottomEdge}, {KeyLeft, TownLeftEdge}, {KeyRight, TownRightEdge}};

int edgeOf(const Arrow& arrow) {
    for (const auto& e : ArrowEdges)
        if (e.key == arrow.key) return e.edge;
    return TownNoEdge;
}
// The edges in the order their hints replace one another: on a corner the side's wins.
constexpr int HintedEdges[] = {TownTopEdge, TownLeftEdge, TownRightEdge, TownBottomEdge};

int SpaceLatch = 0;
bool WalkersPlaced = false;
long PixelsRead = 0;
SavedPosition TownPosition;
std::vector<TownExit> Exits;

// Sets a cell's kind; a solid kind makes it solid, and nothing here makes a cell passable again
// (a pixel read inside a house's block leaves the block solid).
void setCell(int column, int row, int kind) {
    MapCell& cell = gridCell(TownGrid, column, row);
    cell.kind = kind;
    if (tileOf(kind).solid) cell.solid = 1;
}

void classifyTownPixel(int column, int row, int red, int green, int blue) {
    ++PixelsRead;
    const int rgb = red << 16 | green << 8 | blue;
    if (rgb == WalkerMarker) {
        setCell(column, row, TownPath);
        if (!WalkersPlaced) placeWalker(column, row);
        return;
    }
    for (const TownTile& tile : TownTiles) {
        if (tile.colour != rgb || (tile.stands && !tile.stands())) continue;
        setCell(column, row, tile.kind);
        if (tile.cells > 1)  // a house: its cell is its top-left, and its whole block is solid
            for (int dx = 0; dx < tile.cells; ++dx)
                for (int dy = 0; dy < tile.cells; ++dy) gridCell(TownGrid, column + dx, row + dy).solid = 1;
        return;
    }
}

const MapCell& cellAt(int column, int row) { return gridCell(static_cast<const AreaGrid&>(TownGrid), column, row); }

const TownExit* exitBy(int edge) {
    for (const TownExit& exit : Exits)
        if (exit.way.edge == edge && edge != TownNoEdge) return &exit;
    return nullptr;
}

void setTownStatusLine() {
    const int column = playerColumn(), row = playerRow();
    StatusLine.clear();
    const int above = cellAt(column, row - 1).kind;
    if (townTileTalks(above)) StatusLine = townTileHint(above);
    if (!StatusLine.empty()) return;
    const int here = cellAt(column, row).kind;
    if (!townTileTalks(here) && *townTileHint(here)) {
        StatusLine = townTileHint(here);
        return;
    }
    StatusLine = townScreenDescription();
    for (int edge : HintedEdges)
        if (const TownExit* exit = exitBy(edge); exit && onTownEdge(edge, column, row)) StatusLine = exit->way.hint;
}

void readKeys() {
    const int column = playerColumn(), row = playerRow();
    const bool taken = stepByArrows(
        [column, row](const Arrow& arrow) {
            // On an edge that leads out, the arrow leaves at once, whatever lies beyond.
            const int edge = edgeOf(arrow);
            const TownExit* exit = exitBy(edge);
            if (!exit || !onTownEdge(edge, column, row)) return false;
            GameState = exit->state;
            return true;
        },
        [column, row](int stepX, int stepY) { return !cellAt(column + stepX, row + stepY).solid; });
    if (taken) return;
    if (!spaceLetGo(SpaceLatch)) return;
    const int here = cellAt(column, row).kind;
    for (const TownExit& exit : Exits)
        if (exit.way.edge == TownNoEdge && exit.way.tile == here) {
            GameState = exit.state;
            break;
        }
    clearMessages();
    const int above = cellAt(column, row - 1).kind;  // row 0 has nothing above: outside is empty
    if (const TownTile& person = tileOf(above); person.talk) person.talk();
}

}  // namespace

void setTownExits(const std::vector<TownExit>& exits) { Exits = exits; }

const std::vector<TownExit>& townExits() { return Exits; }

bool onTownEdge(int edge, int column, int row) {
    switch (edge) {
        case TownTopEdge: return row == 0;
        case TownLeftEdge: return column == 0;
        case TownRightEdge: return column == TownLastColumn;
        case TownBottomEdge: return row == TownLastRow;
        default: return false;
    }
}

const char* townTileHint(int kind) { return tileOf(kind).hint; }

bool townTileTalks(int kind) { return tileOf(kind).talk != nullptr; }

void createTownImages() {
    for (const TownTile& tile : TownTiles)
        createImage(TownImages[tile.kind], TileSize * tile.cells, TileSize * tile.cells, 0xFF64FF64);
}

void loadTownArt() {
    for (const TownTile& tile : TownTiles)
        if (tile.picture) loadBmp(TownImages[tile.kind], std::string("gfx/town1/") + tile.picture);
}

void loadTownMap() {
    clearGridKeepTaken(TownGrid);
    PixelsRead = 0;
    readMapBitmap(TownMapFile, TownGrid.columns, TownGrid.rows, classifyTownPixel);
    if (PixelsRead > 0)
        for (const auto& sign : FixedSigns) setCell(sign.column, sign.row, sign.kind);
    WalkersPlaced = true;
}

const char* townScreenDescription() {
    const int index = Player.viewX / PageColumns + DescribedPagesAcross * (Player.viewY / PageRows);
    return index >= 0 && index < DescribedPages ? ScreenDescriptions[index] : "Nothing";
}

void drawTown() {
    for (int layer : {OnTheGrass, OverTheTiles})
        for (int row = 0; row < PageRows; ++row)
            for (int column = 0; column < PageColumns; ++column) {
                const int kind = cellAt(Player.viewX + column, Player.viewY + row).kind;
                if (layer == OnTheGrass) drawImage(Screen, TileSize * column, TileSize * row, TownImages[TownGrass]);
                if (kind >= 0 && kind < TownImageCount && TownTiles[kind].layer == layer)
                    drawImageKeyed(Screen, TileSize * column, TileSize * row, TownImages[kind]);
            }
    drawWalkers();
    setTownStatusLine();
}

void townInputStep() {
    if (Player.stepX == 0 && Player.stepY == 0) readKeys();
    stepPlayer();
}

void removeCellsOfKind(int kind) {
    for (MapCell& cell : TownGrid.cells)
        if (cell.kind == kind) {
            cell.kind = TownGrass;
            cell.solid = 0;
        }
}

void saveTownPosition() { savePosition(TownPosition); }

void restoreTownPosition() { restorePosition(TownPosition); }

const SavedPosition& savedTownPosition() { return TownPosition; }

void placeAtMineHole() {
    bool found = false;
    for (int row = 0; row < PageRows; ++row)
        for (int column = 0; column < PageColumns; ++column)
            if (cellAt(Player.viewX + column, Player.viewY + row).kind == TownMineHole) {
                Player.x = column;
                Player.y = row;
                found = true;
            }
    // Back on a hole, the player stands still on it, whatever step the mine left unfinished.
    if (found) Player.offsetX = Player.offsetY = Player.stepX = Player.stepY = 0;
    else restoreTownPosition();
}

std::vector<int> townMapColours() {
    std::vector<int> colours = {WalkerMarker, 0xFFFFFF};
    for (const TownTile& tile : TownTiles)
        if (tile.colour != NoColour) colours.push_back(tile.colour);
    return colours;
}
