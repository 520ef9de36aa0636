// The little shop on the mountain path: one screen, a walkway along row 11, wares on the shelves
// of row 8 above yellow platforms, paid for in Diamonds.
#pragma once

#include "platform/platform.h"

enum ShopKind : int {
    ShopFloor = 0,      // the only kind the player walks on
    ShopBlock = 1,      // wall or fitting
    ShopPlatform = 2,   // standing above it, the ware three rows up may be bought
    ShopMilk = 3,
    ShopOats = 4,
    ShopSweets = 5,
    ShopFireStone = 6,  // on its shelf only while the player holds none
    ShopSeeThrough = 7, // not drawn: the sky or the dark behind shows
};

constexpr int ShopColumns = 20;
constexpr int ShopRows = 14;  // rows 0..12 are the screen
constexpr int ShopImageCount = 16;
extern Image ShopImages[ShopImageCount];

// The kind of shop cell (x, y); outside the grid reads as a wall.
int shopCell(int x, int y);

void createShopImages();
void loadShopArt();
constexpr const char* ShopMapFile = "maps/shop.bmp";
void loadShopMap();
void enterShop();
void drawShop();
void updateShopInput();
void buyWare();
