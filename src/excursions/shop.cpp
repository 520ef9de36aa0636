#include "excursions/shop.h"

#include <iterator>
#include <string>

#include "model/game_state.h"
#include "model/grid.h"
#include "model/inventory.h"
#include "model/items.h"
#include "model/player.h"
#include "platform/bmp.h"
#include "platform/files.h"
#include "platform/image.h"
#include "platform/keys.h"
#include "platform/sound_bank.h"
#include "ui/messages.h"
#include "ui/space_key.h"
#include "ui/step_rule.h"

Image ShopImages[ShopImageCount];

namespace {

int ShopGrid[ShopColumns][ShopRows] = {};
int SpaceLatch = 0;

bool noFireStoneHeld() { return itemCount(itemName(ItemFireStone)) == 0; }

// One row per kind, at its kind: its picture (none: its black square, or for the see-through
// kind nothing at all), its colour in the map (every colour not listed is floor), for a ware
// what it sells, and for the Fire Stone that it is on its shelf only while the player holds
// none, and leaves the shelf once bought.
struct ShopTile {
    int kind;
    const char* picture;
    int colour;
    ShopWare ware = {nullptr, 0, nullptr};
    bool (*stands)() = nullptr;
    bool soldOnce = false;
};
constexpr ShopTile ShopTiles[] = {
    {ShopFloor, nullptr, NoColour},
    {ShopBlock, "gfx/shop/block.bmp", 0x000000},
    {ShopPlatform, "gfx/shop/infoblock.bmp", 0xFFFF00},
    {ShopMilk, "gfx/shop/milk.bmp", 0xFF8080, {"Pint of Milk = 5 Diamonds", 5, itemName(ItemMilk)}},
    {ShopOats, "gfx/shop/oats.bmp", 0xFFFF80, {"Box of Oats = 5 Diamonds", 5, itemName(ItemOats)}},
    {ShopSweets, "gfx/shop/sweets.bmp", 0x80FF80, {"Sweets = 5 Diamonds", 5, itemName(ItemSweets)}},
    {ShopFireStone, "gfx/stones/fire.bmp", 0x00FF80, {"Fire Stone = 40 Diamonds!", 40, itemName(ItemFireStone)}, noFireStoneHeld,
     true},
    {ShopSeeThrough, nullptr, 0xC0C0C0},
};
constexpr int ShopKindCount = static_cast<int>(std::size(ShopTiles));
static_assert(rowsAtTheirKinds(ShopTiles), "every row of the shop's table sits at its kind");

// The backdrop: the sky in bands of blue, the dark under the shelves.
constexpr int SkyBands = 12, SkyBandHeight = 20;
constexpr int DarkTop = 240, DarkBottom = 440;

bool insideShop(int x, int y) { return x >= 0 && y >= 0 && x < ShopColumns && y < ShopRows; }

void setShopCell(int x, int y, int kind) {
    if (insideShop(x, y)) ShopGrid[x][y] = kind;
}

void classifyShopPixel(int x, int y, int red, int green, int blue) {
    const int rgb = red << 16 | green << 8 | blue;
    int kind = ShopFloor;
    for (const ShopTile& tile : ShopTiles)
        if (tile.colour == rgb && (!tile.stands || tile.stands())) kind = tile.kind;
    setShopCell(x, y, kind);
}

std::string notForSale(int kind) { return "That item is not for sale... [" + std::to_string(kind) + "]"; }

}  // namespace

int shopCell(int x, int y) { return insideShop(x, y) ? ShopGrid[x][y] : ShopBlock; }

const ShopWare* shopWareOf(int kind) {
    if (kind < 0 || kind >= ShopKindCount || !ShopTiles[kind].ware.offer) return nullptr;
    return &ShopTiles[kind].ware;
}

void createShopImages() {
    for (Image& image : ShopImages) createImage(image, TileSize, TileSize, 0xFF000000);
}

void loadShopArt() {
    for (const ShopTile& tile : ShopTiles)
        if (tile.picture) loadBmp(ShopImages[tile.kind], tile.picture);
}

void loadShopMap() {
    BinaryFile probe;
    if (!openForReading(probe, ShopMapFile)) {
        // Without its map the shop shows the panel as it stands and keeps its last layout.
        warnAboutFile(ShopMapFile, "no map: " + probe.why);
        showMessagesAndWait();
        return;
    }
    closeFile(probe);
    for (int x = 0; x < ShopColumns; ++x)
        for (int y = 0; y < PageRows; ++y) ShopGrid[x][y] = ShopFloor;
    readMapBitmap(ShopMapFile, ShopColumns, PageRows, classifyShopPixel);
}

void enterShop() {
    Player.viewX = Player.viewY = 0;
    Player.offsetX = Player.offsetY = 0;
    Player.x = 0;
    Player.y = ShopWalkwayRow;
    Player.stepX = 1;  // in through the door: the first step right is taken at once
}

void drawShop() {
    fillBox(Screen, 0, DarkTop, PlayfieldWidth, DarkBottom, 0xFF000000);
    for (int i = 0; i < SkyBands; ++i)
        fillBox(Screen, 0, SkyBandHeight * i, PlayfieldWidth, SkyBandHeight * i + SkyBandHeight,
                0xFF0000FFu | static_cast<uint32_t>(12 * i) << 8);
    for (int y = 0; y < PageRows; ++y)
        for (int x = 0; x < ShopColumns; ++x) {
            const int kind = shopCell(x, y);
            if (kind != ShopSeeThrough && kind >= 0 && kind < ShopImageCount)
                drawImageKeyed(Screen, TileSize * x, TileSize * y, ShopImages[kind]);
        }
    if (shopCell(Player.x, Player.y + 1) != ShopPlatform) {
        StatusLine = "Buy things in this little shop! Stand under the item and press [Space] to buy!";
        return;
    }
    const int kind = shopCell(Player.x, Player.y - ShopShelfAbove);
    if (kind == ShopFloor) return;  // an empty shelf leaves the line as it was
    const ShopWare* ware = shopWareOf(kind);
    if (!ware) {
        StatusLine = notForSale(kind);
        return;
    }
    const int diamonds = itemCount(itemName(ItemDiamond));
    StatusLine = ware->offer;
    if (diamonds < ware->price)
        StatusLine = std::string("%") + ware->offer + " (You only have " + std::to_string(diamonds) + ")";
}

void shopInputStep() {
    if (Player.stepX == 0 && Player.stepY == 0) {
        const bool acted = stepByArrows(
            [](const Arrow& arrow) {
                // Left in the doorway, at column 0, walks out to the town.
                if (arrow.stepX >= 0 || Player.x != 0) return false;
                GameState = StateTown;
                return true;
            },
            // Only along the walkway: the floor beside him.
            [](int stepX, int stepY) { return stepY == 0 && shopCell(Player.x + stepX, Player.y) == ShopFloor; });
        if (!acted && spaceLetGo(SpaceLatch)) buyWare();
    }
    stepPlayer();
}

void buyWare() {
    if (shopCell(Player.x, Player.y + 1) != ShopPlatform) return;
    const int diamonds = itemCount(itemName(ItemDiamond));
    const int kind = shopCell(Player.x, Player.y - ShopShelfAbove);
    const ShopWare* ware = shopWareOf(kind);
    if (!ware) {
        StatusLine = notForSale(kind);
        return;
    }
    if (diamonds < ware->price) return;  // the line already shows the price and the count
    addItem(ware->item);
    removeItems(itemName(ItemDiamond), ware->price);
    playSample(SampleGain);
    if (ShopTiles[kind].soldOnce) setShopCell(Player.x, Player.y - ShopShelfAbove, ShopFloor);
}

std::vector<int> shopMapColours() {
    std::vector<int> colours = {0x202020};
    for (const ShopTile& tile : ShopTiles)
        if (tile.colour != NoColour) colours.push_back(tile.colour);
    return colours;
}
