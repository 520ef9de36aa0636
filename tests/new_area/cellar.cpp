#include "excursions/cellar.h"

#include "model/dump.h"
#include "model/game_state.h"
#include "model/grid.h"
#include "model/page.h"
#include "model/player.h"
#include "platform/bmp.h"
#include "platform/image.h"
#include "platform/keys.h"
#include "ui/messages.h"

namespace {

enum CellarKind : int { CellarFloor = 0, CellarWall = 1, CellarKindCount };
constexpr int NoColour = -1;
// One row per kind, at its kind: its picture, its colour in the map (every other colour is
// floor), whether it is solid.
const struct {
    int kind;
    const char* picture;
    int colour;
    bool solid;
} CellarTiles[CellarKindCount] = {
    {CellarFloor, "gfx/cellar/floor.bmp", NoColour, false},
    {CellarWall, "gfx/cellar/wall.bmp", 0x000000, true},
};

Image CellarImages[CellarKindCount];
AreaGrid CellarGrid;
int Visits = 0;

void classifyCellarPixel(int column, int row, int red, int green, int blue) {
    const int rgb = red << 16 | green << 8 | blue;
    for (const auto& tile : CellarTiles)
        if (tile.colour == rgb) {
            MapCell& cell = gridCell(CellarGrid, column, row);
            cell.kind = tile.kind;
            cell.solid = tile.solid ? 1 : 0;
        }
}

// The arrows in the order they are read, each with its step.
const struct {
    int key, stepX, stepY;
} Arrows[] = {{KeyUp, 0, -1}, {KeyDown, 0, 1}, {KeyLeft, -1, 0}, {KeyRight, 1, 0}};

}  // namespace

void loadCellarArt() {
    for (const auto& tile : CellarTiles) {
        createImage(CellarImages[tile.kind], TileSize, TileSize, 0xFF000000);
        loadBmp(CellarImages[tile.kind], tile.picture);
    }
}

void loadCellarMap() {
    createGrid(CellarGrid, PageColumns, PageRows);
    readMapBitmap(CellarMapFile, CellarGrid.columns, CellarGrid.rows, classifyCellarPixel);
}

// Down the steps from the town's last row: the top row, in the column he came from.
void enterCellar() {
    Player.viewX = Player.viewY = 0;
    Player.y = 0;
    ++Visits;
}

void drawCellar() {
    for (int row = 0; row < PageRows; ++row)
        for (int column = 0; column < PageColumns; ++column)
            drawImage(Screen, TileSize * column, TileSize * row, CellarImages[cellarPageKind(column, row)]);
    StatusLine = Player.y == 0 ? "#Press Up to climb back to the town!" : "A damp cellar";
}

void updateCellar() {
    if (Player.stepX == 0 && Player.stepY == 0)
        for (const auto& arrow : Arrows) {
            if (!keyDown(arrow.key)) continue;
            if (arrow.stepY < 0 && Player.y == 0) {
                GameState = StateTown;
                break;
            }
            if (!gridCell(CellarGrid, Player.x + arrow.stepX, Player.y + arrow.stepY).solid) {
                Player.stepX = arrow.stepX;
                Player.stepY = arrow.stepY;
                break;
            }
        }
    stepPlayer();
}

int cellarPageKind(int column, int row) { return gridCell(CellarGrid, column, row).kind; }

std::string dumpCellar() { return jsonObject({{"visits", jsonNumber(Visits)}}); }
