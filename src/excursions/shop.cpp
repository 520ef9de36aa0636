#include "excursions/shop.h"

#include <string>

#include "model/game_state.h"
#include "model/grid.h"
#include "model/inventory.h"
#include "model/player.h"
#include "platform/sound_bank.h"
#include "ui/messages.h"

Image ShopImages[ShopImageCount];

namespace {

int ShopGrid[ShopColumns][ShopRows] = {};
int SpaceLatch = 0;

struct Ware {
    int kind;
    const char* text;
    int price;
    const char* item;
};
const Ware Wares[] = {
    {ShopMilk, "Pint of Milk = 5 Diamonds", 5, "Milk"},
    {ShopOats, "Box of Oats = 5 Diamonds", 5, "Oats"},
    {ShopSweets, "Sweets = 5 Diamonds", 5, "Sweets"},
    {ShopFireStone, "Fire Stone = 40 Diamonds!", 40, "Fire_Stone"},
};

const Ware* wareOfKind(int kind) {
    for (const Ware& w : Wares)
        if (w.kind == kind) return &w;
    return nullptr;
}

bool insideShop(int x, int y) { return x >= 0 && y >= 0 && x < ShopColumns && y < ShopRows; }

void setShopCell(int x, int y, int kind) {
    if (insideShop(x, y)) ShopGrid[x][y] = kind;
}

void classifyShopPixel(int x, int y, int red, int green, int blue) {
    const int rgb = red << 16 | green << 8 | blue;
    int kind = ShopFloor;
    if (rgb == 0xC0C0C0) kind = ShopSeeThrough;
    if (rgb == 0x000000) kind = ShopBlock;
    if (rgb == 0xFFFF00) kind = ShopPlatform;
    if (rgb == 0xFF8080) kind = ShopMilk;
    if (rgb == 0xFFFF80) kind = ShopOats;
    if (rgb == 0x80FF80) kind = ShopSweets;
    if (itemCount("Fire_Stone") == 0 && rgb == 0x00FF80) kind = ShopFireStone;
    setShopCell(x, y, kind);
}

std::string notForSale(int kind) { return "That item is not for sale... [" + std::to_string(kind) + "]"; }

}  // namespace

int shopCell(int x, int y) { return insideShop(x, y) ? ShopGrid[x][y] : ShopBlock; }

void createShopImages() {
    for (Image& image : ShopImages) createImage(image, 32, 32, 0xFF000000);
}

void loadShopArt() {
    static const char* const files[7] = {nullptr,          "gfx/shop/block.bmp", "gfx/shop/infoblock.bmp",
                                         "gfx/shop/milk.bmp", "gfx/shop/oats.bmp",  "gfx/shop/sweets.bmp",
                                         "gfx/stones/fire.bmp"};
    for (int i = 1; i < 7; ++i) loadBmp(ShopImages[i], files[i]);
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
        for (int y = 0; y < 13; ++y) ShopGrid[x][y] = ShopFloor;
    readMapBitmap(ShopMapFile, ShopColumns, 13, classifyShopPixel);
}

void enterShop() {
    Player.viewX = Player.viewY = 0;
    Player.offsetX = Player.offsetY = 0;
    Player.x = 0;
    Player.y = 11;
    Player.stepX = 1;  // in through the door: the first step right is taken at once
}

void drawShop() {
    fillBox(Screen, 0, 240, 640, 440, 0xFF000000);
    for (int i = 0; i < 12; ++i)
        fillBox(Screen, 0, 20 * i, 640, 20 * i + 20, 0xFF0000FFu | static_cast<uint32_t>(12 * i) << 8);
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < ShopColumns; ++x) {
            const int kind = shopCell(x, y);
            if (kind != ShopSeeThrough && kind >= 0 && kind < ShopImageCount)
                drawImageKeyed(Screen, 32 * x, 32 * y, ShopImages[kind]);
        }
    if (shopCell(Player.x, Player.y + 1) != ShopPlatform) {
        StatusLine = "Buy things in this little shop! Stand under the item and press [Space] to buy!";
        return;
    }
    const int kind = shopCell(Player.x, Player.y - 3);
    if (kind == ShopFloor) return;  // an empty shelf leaves the line as it was
    const Ware* ware = wareOfKind(kind);
    if (!ware) {
        StatusLine = notForSale(kind);
        return;
    }
    const int diamonds = itemCount("Diamond");
    StatusLine = ware->text;
    if (diamonds < ware->price)
        StatusLine = std::string("%") + ware->text + " (You only have " + std::to_string(diamonds) + ")";
}

void updateShopInput() {
    if (Player.stepX == 0 && Player.stepY == 0) {
        bool acted = false;
        if (keyDown(KeyLeft)) {
            if (Player.x == 0) {
                GameState = StateTown;
                return;
            }
            if (shopCell(Player.x - 1, Player.y) == ShopFloor) {
                Player.stepX = -1;
                acted = true;
            }
        }
        if (!acted && keyDown(KeyRight) && shopCell(Player.x + 1, Player.y) == ShopFloor) {
            Player.stepX = 1;
            acted = true;
        }
        if (!acted && spaceLetGo(SpaceLatch)) buyWare();
    }
    stepPlayer();
}

void buyWare() {
    if (shopCell(Player.x, Player.y + 1) != ShopPlatform) return;
    const int diamonds = itemCount("Diamond");
    const int kind = shopCell(Player.x, Player.y - 3);
    const Ware* ware = wareOfKind(kind);
    if (!ware) {
        StatusLine = notForSale(kind);
        return;
    }
    if (diamonds < ware->price) return;  // the line already shows the price and the count
    addItem(ware->item);
    removeItems("Diamond", ware->price);
    playSample(SampleGain);
    if (kind == ShopFireStone) setShopCell(Player.x, Player.y - 3, ShopFloor);
}
