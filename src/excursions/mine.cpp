#include "excursions/mine.h"

#include <cstdint>
#include <iterator>
#include <string>

#include "model/dump.h"
#include "model/game_state.h"
#include "model/grid.h"
#include "model/inventory.h"
#include "model/items.h"
#include "model/player.h"
#include "platform/bmp.h"
#include "platform/image.h"
#include "platform/keys.h"
#include "platform/sound_bank.h"
#include "ui/messages.h"
#include "ui/status_bar.h"
#include "ui/step_rule.h"

Image MineImages[MineImageCount];
Spike SpikeTable[SpikeCount];

namespace {

int SpikesFilled = 0;
// Pictures with no see-through pixel (earth, rock) hide the black under them entirely: such a
// cell is drawn once, opaque, instead of black first and the picture over it.
bool SlotIsWhole[MineImageCount];
// Set when the player climbs out in this frame: the world still moves in this frame's update,
// but nothing down here can hit a player who is already up the ladder (a hit would roll back
// diamonds that the mine has just given up for good).
bool ClimbedOut = false;

// Beyond the grid is rock: no boulder falls out of it, no spike or player leaves it.
bool outside(int column, int row) { return !insideGrid(TownGrid, column, row); }

int kindAt(int column, int row) {
    return outside(column, row) ? MineBlock : gridCell(static_cast<const AreaGrid&>(TownGrid), column, row).kind;
}

bool solidAt(int column, int row) {
    return outside(column, row) || gridCell(static_cast<const AreaGrid&>(TownGrid), column, row).solid != 0;
}

void setKind(int column, int row, int kind, int solid) {
    if (outside(column, row)) return;
    MapCell& cell = gridCell(TownGrid, column, row);
    cell.kind = kind;
    cell.solid = solid;
}

// One row per picture slot the mine fills, at its slot (its kind, for a tile): the tile kinds (their picture under
// gfx/rockfall/, colour in the map, whether solid, the status line's hint on it, the item it
// gives when a step ends on it), then the pictures of what is no tile. Slots without a picture
// keep their black: the empty, dug and exit cells show it.
constexpr TileKind MineTiles[] = {
    {MineEmpty},
    {MineEarth, "gfx/rockfall/earth.bmp", 0xFF8000},
    {MineBlock, "gfx/rockfall/block.bmp", 0x000000, true},
    {MineBoulder, "gfx/rockfall/boulder.bmp", 0xFF0000, true},
    {MineDiamond, "gfx/rockfall/diamond.bmp", 0xFFFF00, false, "", itemName(ItemDiamond)},
    {MineDug},
    {MineExit, nullptr, 0xFF00FF, false, "#Press Up to leave this mine!"},
    // Loaded with the mine's art as the game always has; no mine tile shows it.
    {7, "gfx/stones/fire.bmp"},
    {MineSpikeImage, "gfx/rockfall/spike.bmp"},
};
static_assert(rowsAtTheirKinds(MineTiles), "every row of the mine's table sits at its slot");
static_assert(std::size(MineTiles) <= MineImageCount);

const TileKind& tileOf(int kind) { return MineTiles[kind >= 0 && kind < static_cast<int>(std::size(MineTiles)) ? kind : 0]; }

// A spike starts on an empty cell of this colour.
constexpr int SpikeMarker = 0x0000FF;

void classifyMinePixel(int column, int row, int red, int green, int blue) {
    MapCell& cell = gridCell(TownGrid, column, row);
    if (cell.taken == 1) return;  // its diamond is gone for good
    const int rgb = red << 16 | green << 8 | blue;
    if (rgb == SpikeMarker) {
        // The markers beyond the table's last spike are plain tunnel.
        placeMover(SpikeTable, SpikesFilled, SpikePlaced, column, row, MineSpikeImage);
        return;
    }
    if (const TileKind* tile = tileOfColour(MineTiles, rgb)) setKind(column, row, tile->kind, tile->solid ? 1 : 0);
}

// A step a spike may take of its own choice: only into plain tunnel.
bool openForSpike(int column, int row) { return !solidAt(column, row) && kindAt(column, row) == MineEmpty; }

// A hit ends the visit: the player waits, then goes up with only what he brought down.
void takeBackTheVisit() {
    restoreInventory();
    settleMineDiamonds(0);
}

// Boulders of the page shown drop through every empty cell beneath them; a boulder in the page's
// bottom row drops one cell into the page below. True when one lands on the player.
bool dropBoulders() {
    for (int row = 0; row < PageRows; ++row) {
        for (int column = 0; column < PageColumns; ++column) {
            const int c = Player.viewX + column, r = Player.viewY + row;
            if (kindAt(c, r) != MineBoulder || kindAt(c, r + 1) != MineEmpty || solidAt(c, r + 1)) continue;
            setKind(c, r + 1, MineBoulder, 1);
            setKind(c, r, MineEmpty, 0);
        }
        if (!ClimbedOut && kindAt(playerColumn(), playerRow()) == MineBoulder) return true;
    }
    return false;
}

// Every spike moves a pixel, whatever page it is on; one that reaches a cell chooses its way
// again, and one that touches the player ends the visit (the pass goes on with the others).
void moveSpikes() {
    int order[WayCount] = {0, 1, 2, 3};
    const PlayerRecord player = Player;
    for (Spike& spike : SpikeTable) {
        if (spike.kind == MoverFree) continue;
        if (advanceMover(spike)) {
            shuffleWays(order);
            chooseWay(spike, order, openForSpike, PushWalledIn, TownGrid);
        }
        if (ClimbedOut || !touchesPlayer(spike, WholeCell, player)) continue;
        playSample(SampleHurt);
        mishapSendsHome("%You hit a spike! Press Space to continue! ", takeBackTheVisit);
    }
}

// What the end of a step does to the cell left and the cell reached.
void finishStep(int leftColumn, int leftRow) {
    if (kindAt(leftColumn, leftRow) != MineExit) setKind(leftColumn, leftRow, MineEmpty, 0);
    const int c = playerColumn(), r = playerRow();
    const int kind = kindAt(c, r);
    if (const char* item = tileOf(kind).item) {
        gridCell(TownGrid, c, r).taken = 2;
        playSample(SampleGain);
        addItem(item);
    }
    if (kind == MineEarth || kind == MineDiamond) setKind(c, r, MineDug, 0);
}

void readKeys() {
    const int c = playerColumn(), r = playerRow();
    stepByArrows(
        [c, r](const Arrow& arrow) {
            // Up on an exit climbs out to the town.
            if (arrow.stepY >= 0 || kindAt(c, r) != MineExit) return false;
            GameState = StateTown;
            ClimbedOut = true;
            settleMineDiamonds(1);
            return true;
        },
        [c, r](int stepX, int stepY) { return !solidAt(c + stepX, r + stepY); });
    if (Player.stepX == 0 && Player.stepY == 0) return;
    Player.frame = Player.stepY < 0 ? FacingUp : Player.stepY > 0 ? FacingDown : Player.stepX < 0 ? FacingLeft : Player.frame;
    // Digging out from under a boulder: the player's own cell gives way and the boulder comes
    // down on him at once.
    if (Player.stepY > 0 && kindAt(c, r - 1) == MineBoulder) {
        Player.stepY = 0;
        setKind(c, r, MineEmpty, 0);
    }
}

}  // namespace

void loadMineArt() {
    for (Image& image : MineImages) createImage(image, TileSize, TileSize, 0xFF000000);
    for (const TileKind& tile : MineTiles)
        if (tile.picture) loadBmp(MineImages[tile.kind], tile.picture);
    for (int slot = 0; slot < MineImageCount; ++slot) {
        SlotIsWhole[slot] = true;
        for (uint32_t pixel : MineImages[slot].pixels)
            if ((pixel & 0xFFFFFF) == TransparentKey) SlotIsWhole[slot] = false;
    }
}

void loadMineMap() {
    clearGridKeepTaken(TownGrid);
    SpikesFilled = 0;
    ClimbedOut = false;
    readMapBitmap(MineMapFile, TownGrid.columns, TownGrid.rows, classifyMinePixel);
}

void placeAtMineExit() {
    for (int row = 0; row < PageRows; ++row)
        for (int column = 0; column < PageColumns; ++column)
            if (kindAt(Player.viewX + column, Player.viewY + row) == MineExit) {
                Player.x = column;
                Player.y = row;
            }
}

void drawMine() {
    for (int row = 0; row < PageRows; ++row)
        for (int column = 0; column < PageColumns; ++column) {
            const int kind = kindAt(Player.viewX + column, Player.viewY + row);
            const bool known = kind > 0 && kind < MineImageCount;
            const int x = TileSize * column, y = TileSize * row;
            if (known && SlotIsWhole[kind]) {
                drawImage(Screen, x, y, MineImages[kind]);
                continue;
            }
            drawImage(Screen, x, y, MineImages[MineEmpty]);
            if (known) drawImageKeyed(Screen, x, y, MineImages[kind]);
        }
    for (const Spike& spike : SpikeTable) {
        int sx = 0, sy = 0;
        if (spike.kind != MoverFree && moverShown(spike, false, sx, sy))
            drawImageKeyed(Screen, sx, sy, MineImages[MineSpikeImage]);
    }
    const char* hint = tileOf(kindAt(playerColumn(), playerRow())).hint;
    StatusLine = *hint ? hint : "Underground diamond mine...";
}

void mineInputStep() {
    if (Player.stepX == 0 && Player.stepY == 0) readKeys();
    if (Player.stepX == 0 && Player.stepY == 0) return;
    const int c = playerColumn(), r = playerRow();
    stepPlayer();
    if (Player.stepX == 0 && Player.stepY == 0) finishStep(c, r);
}

void mineWorldStep() {
    if (dropBoulders()) {
        // The page is shown again first, with the boulder in the player's cell.
        playSample(SampleHurt);
        mishapSendsHome("%You got hit by a boulder! Press Space to continue! ", takeBackTheVisit, drawMine);
        return;
    }
    moveSpikes();
}

void settleMineDiamonds(int newTaken) {
    for (MapCell& cell : TownGrid.cells)
        if (cell.taken == 2) cell.taken = newTaken;
}

// A new game starts with every diamond back in the mine: the diamonds a first game took for good
// would otherwise be missing from every later game of the run, which could then never afford the
// shop's goods.
void forgetMineDiamonds() {
    for (MapCell& cell : TownGrid.cells) cell.taken = 0;
}

std::string dumpSpikes() {
    std::vector<std::string> spikes;
    for (const Spike& s : SpikeTable)
        if (s.kind != MoverFree)
            spikes.push_back(jsonObject({{"x", jsonNumber(s.x)}, {"y", jsonNumber(s.y)}, {"offsetX", jsonNumber(s.offsetX)},
                                         {"offsetY", jsonNumber(s.offsetY)}, {"stepX", jsonNumber(s.stepX)},
                                         {"stepY", jsonNumber(s.stepY)}}));
    return jsonList(spikes);
}

std::vector<int> mineMapColours() {
    std::vector<int> colours = {SpikeMarker, 0x404040};
    for (const TileKind& tile : MineTiles)
        if (tile.colour != NoColour) colours.push_back(tile.colour);
    return colours;
}
