#include "excursions/forest.h"

#include <string>

#include "model/dump.h"
#include "model/game_state.h"
#include "model/inventory.h"
#include "model/items.h"
#include "model/player.h"
#include "model/tasks.h"
#include "platform/bmp.h"
#include "platform/image.h"
#include "platform/keys.h"
#include "platform/sound_bank.h"
#include "ui/messages.h"
#include "ui/status_bar.h"
#include "ui/step_rule.h"

Image ForestImages[ForestImageCount];
AreaGrid ForestGrid = [] {
    AreaGrid grid;
    createGrid(grid, GridColumns, GridRows);
    return grid;
}();
Ghost GhostTable[GhostCount];

namespace {

int GhostsPlaced = 0;
// Set when the player walks out through the right edge in this frame: a ghost arriving in the
// same frame is too late to take back what he carried out.
bool LeftByExit = false;

// The entry and exit column: the right column of the right-hand pages.
constexpr int ExitColumn = 3 * PageColumns - 1;

bool boulderStands() { return TaskLog[TaskAncientArtifacts].state == TaskNotStarted; }

// One row per picture slot, at its slot (its kind, for a tile): the tile kinds (their picture under gfx/forest1/ unless
// a whole path is given, colour in the map, whether solid, the item a step onto it picks, and
// for the boulder, whether it stands now and what the cell is when not) and the ghosts' pictures.
// Every colour not listed, and every ghost marker, is grass.
constexpr TileKind ForestTiles[ForestImageCount] = {
    {ForestGrass, "grass.bmp"},
    {ForestTree, "tree.bmp", 0x000000, true},
    {WandererImage, "ghost.bmp"},
    {3, "ghost.bmp"},  // loaded as the game always has; never shown
    {ForestRedApple, "red_apple.bmp", 0xFF0000, false, "", itemName(ItemApple)},
    {ForestCherry, "cherry.bmp", 0x00FF00, false, "", itemName(ItemCherry)},
    {6, "green_apple.bmp"},  // loaded; no colour of the map makes it
    {7, "strawberry.bmp"},   // likewise
    {ForestGrass2, "grass2.bmp", 0xFF00FF},
    {HunterImage, "ghost2.bmp"},
    {10, "ghost2.bmp"},  // loaded; never shown
    {ForestEarthStone, "gfx/stones/earth.bmp", 0x0000FF, false, "", itemName(ItemEarthStone)},
    {ForestBoulder, "boulder2.bmp", 0xC8C800, true, "", nullptr, boulderStands, ForestGrass2},
};
static_assert(rowsAtTheirKinds(ForestTiles), "every row of the forest's table sits at its slot");

// Ghosts start on grass cells of these colours.
constexpr int WandererMarker = 0xFFFF00, HunterMarker = 0x8000FF;

MapCell& cellAt(int column, int row) { return gridCell(ForestGrid, column, row); }

void setCell(int column, int row, int kind, int solid) {
    MapCell& cell = cellAt(column, row);
    cell.kind = kind;
    cell.solid = solid;
}

void classifyForestPixel(int column, int row, int red, int green, int blue) {
    if (cellAt(column, row).taken == 1) return;  // picked for good: the cell stays grass
    const int rgb = red << 16 | green << 8 | blue;
    if (rgb == WandererMarker || rgb == HunterMarker) {
        const bool hunter = rgb == HunterMarker;
        placeMover(GhostTable, GhostsPlaced, hunter ? GhostHunter : GhostWanderer, column, row,
                   hunter ? HunterImage : WandererImage);
        return;
    }
    if (const TileKind* tile = tileOfColour(ForestTiles, rgb)) {
        const int kind = kindNow(*tile);
        setCell(column, row, kind, ForestTiles[kind].solid ? 1 : 0);
    }
}

// A cell a ghost may choose to enter: not solid and not a mossy trail.
bool freeForGhost(int column, int row) {
    const MapCell& cell = cellAt(column, row);
    return cell.solid == 0 && cell.kind != ForestGrass2;
}

// A hunter takes the first of the shuffled codes that moves it towards the player's cell: 0 to
// the right, 1 to the left, 2 down, 3 up; and stands still when none does.
void chooseHuntingMove(Ghost& ghost, const int order[WayCount], int column, int row) {
    ghost.stepX = ghost.stepY = 0;
    for (int i = 0; i < WayCount; ++i) {
        switch (order[i]) {
            case 0:
                if (ghost.x < column && freeForGhost(ghost.x + 1, ghost.y)) ghost.stepX = 1;
                break;
            case 1:
                if (ghost.x > column && freeForGhost(ghost.x - 1, ghost.y)) ghost.stepX = -1;
                break;
            case 2:
                if (ghost.y < row && freeForGhost(ghost.x, ghost.y + 1)) ghost.stepY = 1;
                break;
            case 3:
                if (ghost.y > row && freeForGhost(ghost.x, ghost.y - 1)) ghost.stepY = -1;
                break;
            default: break;
        }
        if (ghost.stepX != 0 || ghost.stepY != 0) return;
    }
}

// A ghost's touch sends the player home with the basket as it was when he came in, and what he
// picked grows back.
void takeBackTheVisit() {
    restoreInventory();
    settleForestItems(0);
}

}  // namespace

void loadForestArt() {
    for (Image& image : ForestImages) createImage(image, TileSize, TileSize, 0xFF64FF64);
    for (const TileKind& tile : ForestTiles) {
        const std::string file = tile.picture;
        loadBmp(ForestImages[tile.kind], file.rfind("gfx/", 0) == 0 ? file : "gfx/forest1/" + file);
    }
}

void loadForestMap() {
    for (Ghost& ghost : GhostTable) ghost.kind = GhostFree;
    GhostsPlaced = 0;
    clearGridKeepTaken(ForestGrid);
    readMapBitmap(ForestMapFile, ForestGrid.columns, ForestGrid.rows, classifyForestPixel);
}

void enterForest() {
    // The same map row as the town's, on the forest's right column.
    Player.viewX = ExitColumn / PageColumns * PageColumns;
    Player.x = ExitColumn % PageColumns;
}

void drawForest() {
    for (int row = 0; row < PageRows; ++row)
        for (int column = 0; column < PageColumns; ++column) {
            const int x = TileSize * column, y = TileSize * row;
            drawImage(Screen, x, y, ForestImages[ForestGrass]);
            const int kind = cellAt(Player.viewX + column, Player.viewY + row).kind;
            if (kind > 0 && kind < ForestImageCount) drawImageKeyed(Screen, x, y, ForestImages[kind]);
        }
    for (const Ghost& ghost : GhostTable) {
        if (ghost.kind != GhostWanderer && ghost.kind != GhostHunter) continue;
        if (ghost.image < 0 || ghost.image >= ForestImageCount) continue;
        int sx = 0, sy = 0;
        if (moverShown(ghost, false, sx, sy)) drawImageKeyed(Screen, sx, sy, ForestImages[ghost.image]);
    }
    StatusLine = "Haunted Fruit Forest";
}

void forestInputStep() {
    LeftByExit = false;
    const bool stepping = Player.stepX != 0 || Player.stepY != 0;
    if (!stepping) {
        const int column = playerColumn(), row = playerRow();
        stepByArrows(
            [column](const Arrow& arrow) {
                // Right on the exit's column walks out to the town, whatever lies beyond.
                if (arrow.stepX <= 0 || column != ExitColumn) return false;
                GameState = StateTown;
                settleForestItems(1);
                LeftByExit = true;
                return true;
            },
            [column, row](int stepX, int stepY) { return !cellAt(column + stepX, row + stepY).solid; });
        Player.frame = Player.stepY < 0   ? FacingUp
                       : Player.stepY > 0 ? FacingDown
                       : Player.stepX < 0 ? FacingLeft
                                          : Player.frame;
    }
    const bool moving = Player.stepX != 0 || Player.stepY != 0;
    stepPlayer();
    if (moving && Player.stepX == 0 && Player.stepY == 0) collectForestItem();
}

void collectForestItem() {
    MapCell& cell = cellAt(playerColumn(), playerRow());
    const char* item = cell.kind >= 0 && cell.kind < ForestImageCount ? ForestTiles[cell.kind].item : nullptr;
    if (!item) return;
    cell.kind = ForestGrass;
    cell.taken = 2;
    addItem(item);
    playSample(SampleGain);
}

void forestWorldStep() {
    int order[WayCount] = {0, 1, 2, 3};
    const PlayerRecord player = Player;
    const bool onHuntingPage = Player.viewX == HuntingViewX && Player.viewY == HuntingViewY;
    for (Ghost& ghost : GhostTable) {
        if (ghost.kind != GhostWanderer && ghost.kind != GhostHunter) continue;
        if (advanceMover(ghost)) {
            shuffleWays(order);
            if (ghost.kind == GhostHunter && onHuntingPage) chooseHuntingMove(ghost, order, playerColumn(), playerRow());
            else chooseWay(ghost, order, freeForGhost, PushWalledIn, ForestGrid);
        }
        if (!LeftByExit && touchesPlayer(ghost, WholeCell, player))
            mishapSendsHome("%You hit a ghost! Press Space to continue!", takeBackTheVisit);
    }
    LeftByExit = false;  // the frame is over
}

void settleForestItems(int newTaken) {
    for (MapCell& cell : ForestGrid.cells)
        if (cell.taken == 2) cell.taken = newTaken;
}

void forgetForestPickings() {
    for (MapCell& cell : ForestGrid.cells) cell.taken = 0;
}

std::string dumpGhosts() {
    std::vector<std::string> ghosts;
    for (const Ghost& g : GhostTable)
        if (g.kind == GhostWanderer || g.kind == GhostHunter)
            ghosts.push_back(jsonObject({{"type", jsonNumber(g.kind)}, {"x", jsonNumber(g.x)}, {"y", jsonNumber(g.y)},
                                         {"offsetX", jsonNumber(g.offsetX)}, {"offsetY", jsonNumber(g.offsetY)},
                                         {"stepX", jsonNumber(g.stepX)}, {"stepY", jsonNumber(g.stepY)}}));
    return jsonList(ghosts);
}

std::vector<int> forestMapColours() {
    std::vector<int> colours = {WandererMarker, HunterMarker, 0xFFFFFF};
    for (const TileKind& tile : ForestTiles)
        if (tile.colour != NoColour) colours.push_back(tile.colour);
    return colours;
}
