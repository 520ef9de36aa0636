#include "excursions/forest.h"

#include <string>

#include "model/dump.h"
#include "model/game_state.h"
#include "model/inventory.h"
#include "model/player.h"
#include "model/tasks.h"
#include "platform/sound_bank.h"
#include "ui/messages.h"
#include "ui/status_bar.h"

Image ForestImages[ForestImageCount];
AreaGrid ForestGrid = [] {
    AreaGrid grid;
    createGrid(grid, 65, 65);
    return grid;
}();
Ghost GhostTable[GhostCount];

namespace {

int GhostsPlaced = 0;
// Set when the player walks out through the right edge in this frame: a ghost arriving in the
// same frame is too late to take back what he carried out.
bool LeftByExit = false;

// The entry and exit column: the right column of the right-hand pages.
constexpr int ExitColumn = 59;

MapCell& cellAt(int column, int row) { return gridCell(ForestGrid, column, row); }

void setCell(int column, int row, int kind, int solid) {
    MapCell& cell = cellAt(column, row);
    cell.kind = kind;
    cell.solid = solid;
}

void placeGhost(int column, int row, int type) {
    if (GhostsPlaced >= GhostCount) return;  // the table is full: further ghosts stay away
    Ghost& ghost = GhostTable[GhostsPlaced++];
    ghost = Ghost{};
    ghost.kind = type;
    ghost.image = type == GhostHunter ? 9 : 2;
    ghost.x = column;
    ghost.y = row;
}

void classifyForestPixel(int column, int row, int red, int green, int blue) {
    if (cellAt(column, row).taken == 1) return;  // picked for good: the cell stays grass
    switch (red << 16 | green << 8 | blue) {
        case 0x000000: setCell(column, row, ForestTree, 1); break;
        case 0xFF0000: setCell(column, row, ForestRedApple, 0); break;
        case 0x00FF00: setCell(column, row, ForestCherry, 0); break;
        case 0xFF00FF: setCell(column, row, ForestGrass2, 0); break;
        case 0x0000FF: setCell(column, row, ForestEarthStone, 0); break;
        case 0xC8C800:
            if (TaskLog[TaskAncientArtifacts].state == TaskNotStarted) setCell(column, row, ForestBoulder, 1);
            else setCell(column, row, ForestGrass2, 0);
            break;
        case 0xFFFF00: placeGhost(column, row, GhostWanderer); break;
        case 0x8000FF: placeGhost(column, row, GhostHunter); break;
        default: break;  // grass
    }
}

// A cell a ghost may choose to enter: not solid and not a mossy trail.
bool freeForGhost(int column, int row) {
    const MapCell& cell = cellAt(column, row);
    return cell.solid == 0 && cell.kind != ForestGrass2;
}

void chooseHuntingMove(Ghost& ghost, const int order[4], int column, int row) {
    ghost.stepX = ghost.stepY = 0;
    for (int i = 0; i < 4; ++i) {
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
    static const char* const files[ForestImageCount] = {
        "grass.bmp",  "tree.bmp",   "ghost.bmp",  "ghost.bmp",            "red_apple.bmp", "cherry.bmp", "green_apple.bmp",
        "strawberry.bmp", "grass2.bmp", "ghost2.bmp", "ghost2.bmp", "gfx/stones/earth.bmp", "boulder2.bmp"};
    const std::string folder = "gfx/forest1/";
    for (int i = 0; i < ForestImageCount; ++i) {
        const std::string file = files[i];
        loadBmp(ForestImages[i], file.rfind("gfx/", 0) == 0 ? file : folder + file);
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
    Player.viewX = 40;
    Player.x = 19;
}

void drawForest() {
    for (int row = 0; row < 13; ++row)
        for (int column = 0; column < 20; ++column) {
            drawImage(Screen, 32 * column, 32 * row, ForestImages[ForestGrass]);
            const int kind = cellAt(Player.viewX + column, Player.viewY + row).kind;
            if (kind > 0 && kind < ForestImageCount) drawImageKeyed(Screen, 32 * column, 32 * row, ForestImages[kind]);
        }
    for (const Ghost& ghost : GhostTable) {
        if (ghost.kind != GhostWanderer && ghost.kind != GhostHunter) continue;
        if (ghost.image < 0 || ghost.image >= ForestImageCount) continue;
        int sx = 0, sy = 0;
        if (moverShown(ghost, false, sx, sy)) drawImageKeyed(Screen, sx, sy, ForestImages[ghost.image]);
    }
    StatusLine = "Haunted Fruit Forest";
}

void handleForestInput() {
    LeftByExit = false;
    const bool stepping = Player.stepX != 0 || Player.stepY != 0;
    if (!stepping) {
        const int column = playerColumn(), row = playerRow();
        if (keyDown(KeyUp) && !cellAt(column, row - 1).solid) {
            Player.stepY = -1;
            Player.frame = FacingUp;
        } else if (keyDown(KeyDown) && !cellAt(column, row + 1).solid) {
            Player.stepY = 1;
            Player.frame = FacingDown;
        } else if (keyDown(KeyLeft) && !cellAt(column - 1, row).solid) {
            Player.stepX = -1;
            Player.frame = FacingLeft;
        } else if (keyDown(KeyRight)) {
            if (column == ExitColumn) {
                GameState = StateTown;
                settleForestItems(1);
                LeftByExit = true;
            } else if (!cellAt(column + 1, row).solid) {
                Player.stepX = 1;
            }
        }
    }
    const bool moving = Player.stepX != 0 || Player.stepY != 0;
    stepPlayer();
    if (moving && Player.stepX == 0 && Player.stepY == 0) collectForestItem();
}

void collectForestItem() {
    MapCell& cell = cellAt(playerColumn(), playerRow());
    const char* item = nullptr;
    if (cell.kind == ForestRedApple) item = "Apple";
    if (cell.kind == ForestCherry) item = "Cherry";
    if (cell.kind == ForestEarthStone) item = "Earth_Stone";
    if (!item) return;
    cell.kind = ForestGrass;
    cell.taken = 2;
    addItem(item);
    playSample(SampleGain);
}

void updateGhosts() {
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
