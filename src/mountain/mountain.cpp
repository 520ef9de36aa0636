#include "mountain/mountain.h"

#include <string>

#include "model/dump.h"
#include "model/game_state.h"
#include "model/player.h"
#include "model/tasks.h"
#include "mountain/professor.h"
#include "town/town.h"
#include "ui/messages.h"
#include "ui/status_bar.h"

Image MountainImages[MountainImageCount];
AreaGrid MountainGrid;
Spider SpiderTable[SpiderCount];

namespace {

constexpr int LastRow = 51;  // the bottom row: Down here is the way home

std::string ScreenDescriptions[16];
int FrameCounter = 0;
int MonsterFrame = 0;
int SpaceLatch = 0;
int SpidersPlaced = 0;

const MapCell& cellAt(int column, int row) { return gridCell(static_cast<const AreaGrid&>(MountainGrid), column, row); }

void setCell(int column, int row, int kind, int solid) {
    MapCell& cell = gridCell(MountainGrid, column, row);
    cell.kind = kind;
    cell.solid = solid;
}

bool isColour(int red, int green, int blue, int r, int g, int b) { return red == r && green == g && blue == b; }

// Every row of the colour table is tried in turn; the colours differ, so at most one matches.
void classifyMountainPixel(int column, int row, int red, int green, int blue) {
    if (isColour(red, green, blue, 255, 255, 128)) setCell(column, row, MountainCaveWall, 0);
    if (isColour(red, green, blue, 0, 0, 0)) setCell(column, row, MountainBlock, 1);
    if (isColour(red, green, blue, 0, 255, 255)) setCell(column, row, MountainLadder, 0);
    if (isColour(red, green, blue, 0, 0, 255)) setCell(column, row, MountainWater, 0);
    if (isColour(red, green, blue, 255, 255, 0)) setCell(column, row, MountainPath, 0);
    if (isColour(red, green, blue, 255, 128, 0)) setCell(column, row, MountainTree, 0);
    if (isColour(red, green, blue, 128, 128, 128)) setCell(column, row, MountainPillar, 0);
    if (isColour(red, green, blue, 255, 0, 255)) setCell(column, row, MountainProfessor, 0);
    if (isColour(red, green, blue, 255, 0, 0)) {
        // A monster stands on whatever the cell to its left shows; the table holds eleven, and
        // monster pixels beyond those are only scenery.
        setCell(column, row, cellAt(column - 1, row).kind, 0);
        if (SpidersPlaced < SpiderCount) {
            Spider& s = SpiderTable[SpidersPlaced++];
            s = Spider{};
            s.kind = SpiderPlaced;
            s.x = column;
            s.y = row;
            s.image = MountainSpider;
            s.stepX = 1;
        }
    }
    if (isColour(red, green, blue, 0, 64, 64) && TaskLog[TaskAncientArtifacts].state == TaskNotStarted)
        setCell(column, row, MountainBoulder, 1);
    if (isColour(red, green, blue, 0, 128, 255)) setCell(column, row, MountainFloor, 1);
    if (isColour(red, green, blue, 128, 255, 0)) setCell(column, row, MountainGrass, 1);
    if (isColour(red, green, blue, 0, 64, 128)) setCell(column, row, MountainWaterFloor, 1);
}

// Left or right: a path can always be entered; anything else that is not solid needs ground
// under it, and from a ladder only solid ground will do.
bool canStepSideways(int column, int row, int toColumn) {
    const MapCell& target = cellAt(toColumn, row);
    if (target.kind == MountainPath) return true;
    if (target.solid) return false;
    const MapCell& below = cellAt(toColumn, row + 1);
    if (cellAt(column, row).kind == MountainLadder) return below.solid == 1;
    return below.solid == 1 || below.kind == MountainLadder;
}

bool climbable(const MapCell& cell) { return cell.kind == MountainLadder || cell.kind == MountainPath; }

bool professorBeside(int column, int row) {
    for (int dx = -1; dx <= 1; ++dx)
        if (cellAt(column + dx, row).kind == MountainProfessor) return true;
    return false;
}

void readKeys() {
    const int column = playerColumn(), row = playerRow();
    if (keyDown(KeyUp) && climbable(cellAt(column, row - 1))) {
        Player.stepY = -1;
        return;
    }
    if (keyDown(KeyDown)) {
        if (row == LastRow) {
            GameState = StateTown;
            return;
        }
        if (climbable(cellAt(column, row + 1))) {
            Player.stepY = 1;
            return;
        }
    }
    if (keyDown(KeyLeft) && canStepSideways(column, row, column - 1)) {
        Player.stepX = -1;
        return;
    }
    if (keyDown(KeyRight) && canStepSideways(column, row, column + 1)) {
        Player.stepX = 1;
        return;
    }
    if (!spaceLetGo(SpaceLatch)) return;
    clearMessages();
    if (professorBeside(column, row)) talkToProfessor();
}

void setMountainStatusLine() {
    if (professorBeside(playerColumn(), playerRow())) {
        StatusLine = "#Press Space to talk to Professor White!";
        return;
    }
    const int index = Player.viewX / 20 + 4 * (Player.viewY / 13);
    StatusLine = index >= 0 && index < 16 ? ScreenDescriptions[index] : "Nothing";
}

// A monster that has just reached a cell turns back before a wall or a drop (cave wall is no
// ground to it).
void turnMonster(Spider& s) {
    const MapCell& ahead = cellAt(s.x + s.stepX, s.y + s.stepY);
    const MapCell& ground = cellAt(s.x + s.stepX, s.y + 1);
    if (ahead.solid == 1 || ground.kind == MountainEmpty || ground.kind == MountainCaveWall) s.stepX = -s.stepX;
}

}  // namespace

void createMountainImages() {
    for (Image& image : MountainImages) createImage(image, 32, 32, 0xFF000000);
    createGrid(MountainGrid, MountainColumns, MountainRows);
}

void loadMountainArt() {
    static const char* const files[MountainImageCount] = {
        nullptr,
        "gfx/mountain/block.bmp",
        "gfx/mountain/ladder.bmp",
        "gfx/mountain/water.bmp",
        "gfx/mountain/path.bmp",
        "gfx/mountain/tree.bmp",
        "gfx/mountain/floor.bmp",
        "gfx/mountain/pillar.bmp",
        "gfx/mountain/prof.bmp",
        "gfx/player/right.bmp",
        "gfx/mountain/water2.bmp",
        "gfx/mountain/spider.bmp",
        "gfx/mountain/spider2.bmp",
        "gfx/mountain/boulder2.bmp",
        "gfx/mountain/cavewall.bmp",
        "gfx/mountain/floor.bmp",
        "gfx/mountain/grass.bmp",
        "gfx/stones/air.bmp",
        "gfx/stones/earth.bmp",
        "gfx/stones/fire.bmp",
        "gfx/stones/water.bmp",
    };
    for (int i = 0; i < MountainImageCount; ++i)
        if (files[i]) loadBmp(MountainImages[i], files[i]);
}

void loadMountainMap() {
    if (MountainGrid.columns != MountainColumns || MountainGrid.rows != MountainRows)
        createGrid(MountainGrid, MountainColumns, MountainRows);
    clearGridKeepTaken(MountainGrid);
    SpidersPlaced = 0;
    readMapBitmap(MountainMapFile, MountainGrid.columns, MountainGrid.rows, classifyMountainPixel);
    for (std::string& description : ScreenDescriptions) description = "Nothing";
    ScreenDescriptions[0] = "?????";
    ScreenDescriptions[10] = "Professor White and the 4 Stone Pillars";
    ScreenDescriptions[12] = "Bridge to the Dark Mountain";
    ScreenDescriptions[13] = "Enter the mysterious Dark Mountain?";
    ScreenDescriptions[14] = "Inside the mountain!";
    ScreenDescriptions[15] = "Avoid the green monsters!";
}

void enterMountain() {
    // The player keeps the column he left the town's top row in.
    Player.viewX = 0;
    Player.viewY = 39;
    Player.y = 12;
    Player.stepX = 0;
    Player.stepY = 0;
}

void returnFromMountain() {
    // The column is the one walked out in (a monster's touch has already put back the old one).
    const int column = Player.x;
    restoreTownPosition();
    Player.x = column;
}

void quitMountain() { Player.viewX = Player.viewY = 0; }

void drawMountainSky(int red) {
    for (int i = 0; i < 20; ++i)
        fillBox(Screen, 0, 20 * i, 640, 20 * i + 20,
                0xFF000000u | static_cast<uint32_t>(red) << 16 | static_cast<uint32_t>(12 * i) << 8 | 0xFFu);
}

void drawMountain() {
    const bool blueSky = Player.viewX == 20 && Player.viewY == 39;
    const bool magentaSky = Player.viewX == 0 && Player.viewY == 0;
    if (blueSky) drawMountainSky(0);
    if (magentaSky) drawMountainSky(255);
    for (int i = 0; i < 13; ++i)
        for (int j = 0; j < 20; ++j) {
            if (!blueSky && !magentaSky) drawImage(Screen, 32 * j, 32 * i, MountainImages[MountainEmpty]);
            const int kind = cellAt(Player.viewX + j, Player.viewY + i).kind;
            if (kind > 0 && kind < MountainImageCount) drawImageKeyed(Screen, 32 * j, 32 * i, MountainImages[kind]);
        }
    if (++FrameCounter > 10) {
        MonsterFrame = 1 - MonsterFrame;
        FrameCounter = 0;
    }
    for (const Spider& s : SpiderTable) {
        if (s.kind != SpiderPlaced) continue;
        const int image = s.image + MonsterFrame;
        int sx = 0, sy = 0;
        if (moverShown(s, false, sx, sy) && image >= 0 && image < MountainImageCount)
            drawImageKeyed(Screen, sx, sy, MountainImages[image]);
    }
    setMountainStatusLine();
}

void updateMountainInput() {
    if (Player.stepX == 0 && Player.stepY == 0) readKeys();
    stepPlayer();
}

void updateMonsters() {
    rotateImageLeft(MountainWater);
    rotateImageLeft(MountainWaterFloor);
    const PlayerRecord before = Player;  // every monster is tested against where he stood
    for (Spider& s : SpiderTable) {
        if (s.kind != SpiderPlaced) continue;
        if (advanceMover(s)) turnMonster(s);
        // Touched: the player is sent back to where he came up from the town, nothing taken.
        if (monsterTouches(s, before))
            mishapSendsHome("%You hit a spider-lizard thing! Press Space to continue! ",
                            [] { Player.x = savedTownPosition().x; });
    }
}

bool monsterTouches(const Spider& s, const PlayerRecord& p) { return touchesPlayer(s, MiddleStrip, p); }

void removeMountainTiles(int kind) {
    for (MapCell& cell : MountainGrid.cells)
        if (cell.kind == kind) {
            cell.kind = MountainEmpty;
            cell.solid = 0;
        }
}

void rotateImageLeft(int index) {
    if (index < 0 || index >= MountainImageCount) return;
    Image& image = MountainImages[index];
    if (image.width <= 0) return;
    for (int row = 0; row < image.height; ++row) {
        uint32_t* line = image.pixels.data() + static_cast<size_t>(row) * image.width;
        const uint32_t first = line[0];
        for (int i = 0; i + 1 < image.width; ++i) line[i] = line[i + 1];
        line[image.width - 1] = first;
    }
}

std::string dumpMonsters() {
    std::vector<std::string> monsters;
    for (const Spider& s : SpiderTable)
        if (s.kind == SpiderPlaced)
            monsters.push_back(jsonObject({{"x", jsonNumber(s.x)}, {"y", jsonNumber(s.y)}, {"offsetX", jsonNumber(s.offsetX)},
                                           {"offsetY", jsonNumber(s.offsetY)}, {"stepX", jsonNumber(s.stepX)}}));
    return jsonList(monsters);
}
