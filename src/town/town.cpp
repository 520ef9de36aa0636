#include "town/town.h"

#include <string>

#include "model/game_state.h"
#include "model/grid.h"
#include "model/player.h"
#include "model/tasks.h"
#include "town/conversations.h"
#include "town/walkers.h"
#include "ui/messages.h"

Image TownImages[TownImageCount];

namespace {

int SpaceLatch = 0;
bool WalkersPlaced = false;
long PixelsRead = 0;
SavedPosition TownPosition;

const char* const ScreenDescriptions[12] = {
    "Mr Oldman",       "Shop / Mountain path", "Nothing of note..", "Maze with a hole",
    "Three houses..",  "Access to the fishing lake", "Access to the Haunted Forest", "More flowers",
    "Odd stone arrangement", "Nothing", "Nothing", "Nothing",
};

// The town's exits: Up on map row 0 leads to the mountain, Left on column 0 to the forest,
// Right on column 59 to the fishing lake.
constexpr int LastColumn = 59;

void setCell(int column, int row, int kind, bool solid) {
    MapCell& cell = gridCell(TownGrid, column, row);
    cell.kind = kind;
    if (solid) cell.solid = 1;
}

void classifyTownPixel(int column, int row, int red, int green, int blue) {
    ++PixelsRead;
    const int rgb = red << 16 | green << 8 | blue;
    switch (rgb) {
        case 0xFF80FF:
            setCell(column, row, TownPath, false);
            if (!WalkersPlaced) placeWalker(column, row);
            break;
        case 0x008000: setCell(column, row, TownGuard, true); break;
        case 0x008040: setCell(column, row, TownOldman, true); break;
        case 0x000000: setCell(column, row, TownPath, false); break;
        case 0x0000FF: setCell(column, row, TownWater, true); break;
        case 0x804000: setCell(column, row, TownFenceAcross, true); break;
        case 0x808080: setCell(column, row, TownBoulder, true); break;
        case 0x004000: setCell(column, row, TownStep, false); break;
        case 0xFF8000: setCell(column, row, TownFenceDown, true); break;
        case 0x00FF00: setCell(column, row, TownTree, true); break;
        case 0xC0C0C0: setCell(column, row, TownMineHole, false); break;
        case 0xC8C800:
            if (TaskLog[TaskAncientArtifacts].state == TaskNotStarted) setCell(column, row, TownRockPile, true);
            break;
        case 0xFFFF80: setCell(column, row, TownShopDoor, false); break;
        case 0x400080:
            if (TaskLog[TaskSweets].state < TaskCompleted) setCell(column, row, TownBarrier, true);
            break;
        case 0x80FFFF: setCell(column, row, TownFlower, false); break;
        case 0xFF0000:
        case 0x800000:
            // A house covers its 4 x 4 block; later pixels inside it never open it again.
            setCell(column, row, rgb == 0xFF0000 ? TownHouseOne : TownHouseTwo, true);
            for (int dx = 0; dx < 4; ++dx)
                for (int dy = 0; dy < 4; ++dy) gridCell(TownGrid, column + dx, row + dy).solid = 1;
            break;
        default:
            break;
    }
}

const MapCell& cellAt(int column, int row) { return gridCell(static_cast<const AreaGrid&>(TownGrid), column, row); }

void setTownStatusLine() {
    const int column = playerColumn(), row = playerRow();
    StatusLine.clear();
    const int above = cellAt(column, row - 1).kind;
    if (above == TownGuard) StatusLine = "#Press Space to talk to the guard!";
    if (above == TownOldman) StatusLine = "#Press Space to talk to Mr Oldman!";
    if (!StatusLine.empty()) return;
    const int here = cellAt(column, row).kind;
    if (here == TownMineHole) {
        StatusLine = "#Press Space to climb down the hole!";
    } else if (here == TownShopDoor) {
        StatusLine = "#Press Space enter this shop!";
    } else {
        StatusLine = townScreenDescription();
        if (row == 0) StatusLine = "#Across the river to the Dark Mountains!";
        if (column == 0) StatusLine = "#Onward to the Haunted Fruit Forest!";
        if (column == LastColumn) StatusLine = "#To The Great Fishing Lake!";
    }
}

// Tries a step into the cell (column, row); true when the step starts.
bool tryStep(int column, int row, int stepX, int stepY) {
    if (cellAt(column, row).solid) return false;
    Player.stepX = stepX;
    Player.stepY = stepY;
    return true;
}

void readKeys() {
    const int column = playerColumn(), row = playerRow();
    if (keyDown(KeyUp)) {
        if (row == 0) {
            GameState = StateMountain;
            return;
        }
        if (tryStep(column, row - 1, 0, -1)) return;
    }
    if (keyDown(KeyDown) && tryStep(column, row + 1, 0, 1)) return;
    if (keyDown(KeyLeft)) {
        if (column == 0) {
            GameState = StateForest;
            return;
        }
        if (tryStep(column - 1, row, -1, 0)) return;
    }
    if (keyDown(KeyRight)) {
        if (column == LastColumn) {
            GameState = StateLake;
            return;
        }
        if (tryStep(column + 1, row, 1, 0)) return;
    }
    if (!spaceLetGo(SpaceLatch)) return;
    const int here = cellAt(column, row).kind;
    if (here == TownMineHole) {
        saveTownPosition();
        GameState = StateMine;
    } else if (here == TownShopDoor) {
        GameState = StateShop;
    }
    clearMessages();
    const int above = cellAt(column, row - 1).kind;  // row 0 has nothing above: outside is empty
    if (above == TownGuard) talkToGuard();
    if (above == TownOldman) talkToOldman();
}

}  // namespace

void createTownImages() {
    for (int i = 0; i < TownImageCount; ++i) {
        const int size = i >= TownHouseOne ? 128 : 32;
        createImage(TownImages[i], size, size, 0xFF64FF64);
    }
}

void loadTownArt() {
    static const char* const files[TownImageCount] = {
        "grass.bmp",        "path.bmp",      "water.bmp",      "fence_horizontal.bmp", "boulder.bmp",
        "step.bmp",         "fence_vertical.bmp", "tree.bmp",   "mine_hole.bmp",        "boulder2.bmp",
        "grass2.bmp",       "barrier.bmp",   "flower.bmp",     "sign_shop.bmp",        "sign_fishing.bmp",
        "sign_forest.bmp",  nullptr,         "npc/guard.bmp",  "npc/oldman.bmp",       "building1.bmp",
        "building2.bmp"};
    const std::string folder = "gfx/town1/";
    for (int i = 0; i < TownImageCount; ++i)
        if (files[i]) loadBmp(TownImages[i], folder + files[i]);
}

void loadTownMap() {
    clearGridKeepTaken(TownGrid);
    PixelsRead = 0;
    readMapBitmap("maps/town.bmp", TownGrid.columns, TownGrid.rows, classifyTownPixel);
    if (PixelsRead > 0) {
        setCell(34, 8, TownSignShop, true);
        setCell(58, 3, TownSignFishing, true);
        setCell(58, 17, TownSignFishing, true);
        setCell(1, 33, TownSignForest, true);
    }
    WalkersPlaced = true;
}

const char* townScreenDescription() {
    const int index = Player.viewX / 20 + 3 * (Player.viewY / 13);
    return index >= 0 && index < 12 ? ScreenDescriptions[index] : "Nothing";
}

void drawTown() {
    for (int pass = 0; pass < 2; ++pass)
        for (int row = 0; row < 13; ++row)
            for (int column = 0; column < 20; ++column) {
                const int kind = cellAt(Player.viewX + column, Player.viewY + row).kind;
                if (pass == 0) {
                    drawImage(Screen, 32 * column, 32 * row, TownImages[TownGrass]);
                    if (kind >= 1 && kind <= 16) drawImageKeyed(Screen, 32 * column, 32 * row, TownImages[kind]);
                } else if (kind >= TownGuard && kind < TownImageCount) {
                    // Characters and houses lie over the tiles of the first pass.
                    drawImageKeyed(Screen, 32 * column, 32 * row, TownImages[kind]);
                }
            }
    drawWalkers();
    setTownStatusLine();
}

void updateTown() {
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

void placeAtMineHole() {
    bool found = false;
    for (int row = 0; row < 13; ++row)
        for (int column = 0; column < 20; ++column)
            if (cellAt(Player.viewX + column, Player.viewY + row).kind == TownMineHole) {
                Player.x = column;
                Player.y = row;
                found = true;
            }
    // Back on a hole, the player stands still on it, whatever step the mine left unfinished.
    if (found) Player.offsetX = Player.offsetY = Player.stepX = Player.stepY = 0;
    else restoreTownPosition();
}
