#include "mountain/mountain.h"

#include <string>

#include "model/dump.h"
#include "model/game_state.h"
#include "model/player.h"
#include "model/tasks.h"
#include "mountain/professor.h"
#include "platform/bmp.h"
#include "platform/image.h"
#include "platform/keys.h"
#include "town/town.h"
#include "ui/messages.h"
#include "ui/space_key.h"
#include "ui/status_bar.h"
#include "ui/step_rule.h"

Image MountainImages[MountainImageCount];
AreaGrid MountainGrid;
Spider SpiderTable[SpiderCount];

namespace {

bool bouldersStand() { return TaskLog[TaskAncientArtifacts].state == TaskNotStarted; }

// One row per picture slot, at its slot (its kind, for a tile): the tile kinds (their picture, colour in the map,
// whether solid: solid cells block a step sideways and are ground to stand on; the status line's
// hint beside it; for the boulders, whether they stand now) and the pictures of the professor's
// scenes and of the monsters' walk. Every colour not listed leaves the cell empty.
constexpr TileKind MountainTiles[MountainImageCount] = {
    {MountainEmpty},
    {MountainBlock, "gfx/mountain/block.bmp", 0x000000, true},
    {MountainLadder, "gfx/mountain/ladder.bmp", 0x00FFFF},
    {MountainWater, "gfx/mountain/water.bmp", 0x0000FF},
    {MountainPath, "gfx/mountain/path.bmp", 0xFFFF00},
    {MountainTree, "gfx/mountain/tree.bmp", 0xFF8000},
    {6, "gfx/mountain/floor.bmp"},  // loaded as the game always has; no colour makes it
    {MountainPillar, "gfx/mountain/pillar.bmp", 0x808080},
    {MountainProfessor, "gfx/mountain/prof.bmp", 0xFF00FF, false, "#Press Space to talk to Professor White!"},
    {MountainPlayerPicture, "gfx/player/right.bmp"},
    {MountainWaterFloor, "gfx/mountain/water2.bmp", 0x004080, true},
    {MountainSpider, "gfx/mountain/spider.bmp"},
    {MountainSpider2, "gfx/mountain/spider2.bmp"},
    {MountainBoulder, "gfx/mountain/boulder2.bmp", 0x004040, true, "", nullptr, bouldersStand},
    {MountainCaveWall, "gfx/mountain/cavewall.bmp", 0xFFFF80},
    {MountainFloor, "gfx/mountain/floor.bmp", 0x0080FF, true},
    {MountainGrass, "gfx/mountain/grass.bmp", 0x80FF00, true},
    {MountainAirStone, "gfx/stones/air.bmp"},
    {MountainEarthStone, "gfx/stones/earth.bmp"},
    {MountainFireStone, "gfx/stones/fire.bmp"},
    {MountainWaterStone, "gfx/stones/water.bmp"},
};
static_assert(rowsAtTheirKinds(MountainTiles), "every row of the mountain's table sits at its slot");

// The screens with a sky: the foot of the mountain beside the one the player comes up onto, and
// the other world of the ending. A sky is bands of colour, blue to white or magenta to white.
constexpr int ArrivalViewY = (MountainPagesDown - 1) * PageRows;
constexpr int BlueSkyViewX = PageColumns, BlueSkyViewY = ArrivalViewY;
constexpr int SkyBands = 20, SkyBandHeight = 20;

// A monster starts on a cell of this colour, which shows what the cell to its left shows.
constexpr int MonsterMarker = 0xFF0000;

// The screens' descriptions, by the screen's place: four across, four down, a row of screens to
// a line, the top row first.
constexpr int MountainPages = MountainPagesAcross * MountainPagesDown;
const char* const ScreenDescriptions[MountainPages] = {
    "?????",   "Nothing", "Nothing", "Nothing",
    "Nothing", "Nothing", "Nothing", "Nothing",
    "Nothing", "Nothing", "Professor White and the 4 Stone Pillars", "Nothing",
    "Bridge to the Dark Mountain", "Enter the mysterious Dark Mountain?", "Inside the mountain!",
    "Avoid the green monsters!",
};
// The monsters' two pictures take turns on every eleventh drawing.
constexpr int AnimationTurn = 10;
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

void classifyMountainPixel(int column, int row, int red, int green, int blue) {
    const int rgb = red << 16 | green << 8 | blue;
    if (rgb == MonsterMarker) {
        // The table holds eleven monsters; monster pixels beyond those are only scenery.
        setCell(column, row, cellAt(column - 1, row).kind, 0);
        if (Spider* s = placeMover(SpiderTable, SpidersPlaced, SpiderPlaced, column, row, MountainSpider)) s->stepX = 1;
        return;
    }
    if (const TileKind* tile = tileOfColour(MountainTiles, rgb)) {
        const int kind = kindNow(*tile);
        setCell(column, row, kind, MountainTiles[kind].solid ? 1 : 0);
    }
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
    const bool taken = stepByArrows(
        [row](const Arrow& arrow) {
            // Down on the last row is the way home.
            if (arrow.stepY <= 0 || row != MountainLastRow) return false;
            GameState = StateTown;
            return true;
        },
        [column, row](int stepX, int stepY) {
            return stepY != 0 ? climbable(cellAt(column, row + stepY)) : canStepSideways(column, row, column + stepX);
        });
    if (taken) return;
    if (!spaceLetGo(SpaceLatch)) return;
    clearMessages();
    if (professorBeside(column, row)) talkToProfessor();
}

void setMountainStatusLine() {
    if (professorBeside(playerColumn(), playerRow())) {
        StatusLine = MountainTiles[MountainProfessor].hint;
        return;
    }
    const int index = Player.viewX / PageColumns + MountainPagesAcross * (Player.viewY / PageRows);
    StatusLine = index >= 0 && index < MountainPages ? ScreenDescriptions[index] : "Nothing";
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
    for (Image& image : MountainImages) createImage(image, TileSize, TileSize, 0xFF000000);
    createGrid(MountainGrid, MountainColumns, MountainRows);
}

void loadMountainArt() {
    for (const TileKind& tile : MountainTiles)
        if (tile.picture) loadBmp(MountainImages[tile.kind], tile.picture);
}

void loadMountainMap() {
    if (MountainGrid.columns != MountainColumns || MountainGrid.rows != MountainRows)
        createGrid(MountainGrid, MountainColumns, MountainRows);
    clearGridKeepTaken(MountainGrid);
    SpidersPlaced = 0;
    readMapBitmap(MountainMapFile, MountainGrid.columns, MountainGrid.rows, classifyMountainPixel);
}

void enterMountain() {
    // The player keeps the column he left the town's top row in.
    Player.viewX = 0;
    Player.viewY = ArrivalViewY;
    Player.y = PageRows - 1;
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
    for (int i = 0; i < SkyBands; ++i)
        fillBox(Screen, 0, SkyBandHeight * i, PlayfieldWidth, SkyBandHeight * i + SkyBandHeight,
                0xFF000000u | static_cast<uint32_t>(red) << 16 | static_cast<uint32_t>(12 * i) << 8 | 0xFFu);
}

void drawMountain() {
    const bool blueSky = Player.viewX == BlueSkyViewX && Player.viewY == BlueSkyViewY;
    const bool magentaSky = Player.viewX == 0 && Player.viewY == 0;
    if (blueSky) drawMountainSky(0);
    if (magentaSky) drawMountainSky(255);
    for (int i = 0; i < PageRows; ++i)
        for (int j = 0; j < PageColumns; ++j) {
            const int x = TileSize * j, y = TileSize * i;
            if (!blueSky && !magentaSky) drawImage(Screen, x, y, MountainImages[MountainEmpty]);
            const int kind = cellAt(Player.viewX + j, Player.viewY + i).kind;
            if (kind > 0 && kind < MountainImageCount) drawImageKeyed(Screen, x, y, MountainImages[kind]);
        }
    if (++FrameCounter > AnimationTurn) {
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

void mountainInputStep() {
    if (Player.stepX == 0 && Player.stepY == 0) readKeys();
    stepPlayer();
}

void mountainWorldStep() {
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

std::vector<int> mountainMapColours() {
    std::vector<int> colours = {MonsterMarker, 0x404040};
    for (const TileKind& tile : MountainTiles)
        if (tile.colour != NoColour) colours.push_back(tile.colour);
    return colours;
}
