#include "excursions/beach.h"

#include "model/dump.h"
#include "model/game_state.h"
#include "model/grid.h"
#include "model/inventory.h"
#include "model/items.h"
#include "model/page.h"
#include "model/player.h"
#include "platform/bmp.h"
#include "platform/image.h"
#include "ui/messages.h"
#include "ui/step_rule.h"

namespace {

enum BeachKind : int { BeachSand = 0, BeachRock = 1, BeachSea = 2, BeachShell = 3, BeachKindCount };
// One row per kind, at its kind: its picture (drawn over the sand), its colour in the map (every
// other colour is sand), whether it is solid.
const struct {
    int kind;
    const char* picture;
    int colour;
    bool solid;
} BeachTiles[BeachKindCount] = {
    {BeachSand, "gfx/beach/sand.bmp", NoColour, false},
    {BeachRock, "gfx/beach/rock.bmp", 0x808080, true},
    {BeachSea, "gfx/beach/sea.bmp", 0x0000FF, true},
    {BeachShell, "gfx/beach/shell.bmp", 0xFFC0C0, false},
};

Image BeachImages[BeachKindCount];
AreaGrid BeachGrid;
bool ShellTaken = false;

void classifyBeachPixel(int column, int row, int red, int green, int blue) {
    const int rgb = red << 16 | green << 8 | blue;
    for (const auto& tile : BeachTiles)
        if (tile.colour == rgb && !(tile.kind == BeachShell && ShellTaken)) {
            MapCell& cell = gridCell(BeachGrid, column, row);
            cell.kind = tile.kind;
            cell.solid = tile.solid ? 1 : 0;
        }
}

// Standing on the shell: it goes into the bag, and the sand is bare.
void pickUpShell() {
    MapCell& cell = gridCell(BeachGrid, Player.x, Player.y);
    if (cell.kind != BeachShell) return;
    cell.kind = BeachSand;
    ShellTaken = true;
    addItem(itemName(ItemShell));
}

}  // namespace

void loadBeachArt() {
    for (const auto& tile : BeachTiles) {
        createImage(BeachImages[tile.kind], TileSize, TileSize, 0xFF000000);
        loadBmp(BeachImages[tile.kind], tile.picture);
    }
}

void loadBeachMap() {
    createGrid(BeachGrid, PageColumns, PageRows);
    readMapBitmap(BeachMapFile, BeachGrid.columns, BeachGrid.rows, classifyBeachPixel);
}

std::vector<int> beachMapColours() {
    std::vector<int> colours = {0xFFFF80};
    for (const auto& tile : BeachTiles)
        if (tile.colour != NoColour) colours.push_back(tile.colour);
    return colours;
}

// Down from the town's bottom edge: the top row, in the column he came from.
void enterBeach() {
    Player.viewX = Player.viewY = 0;
    Player.y = 0;
}

void drawBeach() {
    for (int row = 0; row < PageRows; ++row)
        for (int column = 0; column < PageColumns; ++column) {
            drawImage(Screen, TileSize * column, TileSize * row, BeachImages[BeachSand]);
            const int kind = beachPageKind(column, row);
            if (kind != BeachSand) drawImageKeyed(Screen, TileSize * column, TileSize * row, BeachImages[kind]);
        }
    StatusLine = Player.y == 0 ? "#Press Up to go back to the town!" : "A quiet beach";
}

void beachInputStep() {
    if (Player.stepX == 0 && Player.stepY == 0)
        stepByArrows(
            [](const Arrow& arrow) {
                // Up on the top row climbs back to the town.
                if (arrow.stepY >= 0 || Player.y != 0) return false;
                GameState = StateTown;
                return true;
            },
            [](int stepX, int stepY) { return !gridCell(BeachGrid, Player.x + stepX, Player.y + stepY).solid; });
    stepPlayer();
    if (Player.stepX == 0 && Player.stepY == 0) pickUpShell();
}

void forgetBeachShell() { ShellTaken = false; }

int beachPageKind(int column, int row) { return gridCell(BeachGrid, column, row).kind; }

std::string dumpBeach() { return jsonObject({{"shell", jsonNumber(ShellTaken ? 1 : 0)}}); }
