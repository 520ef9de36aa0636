// The little shop on the mountain path: one screen, a walkway along row 11, wares on the shelves
// of row 8 above yellow platforms, paid for in Diamonds.
#pragma once

#include <vector>

#include "model/page.h"
#include "platform/image.h"

// Tile kinds of the shop; a cell's kind is also the index of its picture. What each kind is (its
// colour in the map, picture, and for a ware its offer, price and item) is one row of the shop's
// table.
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

// One screen; the grid has a row more than the screen shows, as the game has always had.
constexpr int ShopColumns = PageColumns;
constexpr int ShopRows = PageRows + 1;
constexpr int ShopImageCount = 16;  // the game's own table size; slots 7 and up stay black
extern Image ShopImages[ShopImageCount];
// The player walks along this row; the ware for sale stands this many rows above him, over the
// yellow platform just below him.
constexpr int ShopWalkwayRow = 11;
constexpr int ShopShelfAbove = 3;

// The kind of shop cell (x, y); outside the grid reads as a wall.
int shopCell(int x, int y);

// What a ware on the shelf is: the status line's offer, its price in Diamonds and the item it
// adds; nullptr for a kind that is not for sale.
struct ShopWare {
    const char* offer;
    int price;
    const char* item;
};
const ShopWare* shopWareOf(int kind);

void createShopImages();
void loadShopArt();
constexpr const char* ShopMapFile = "maps/shop.bmp";
void loadShopMap();
// The colours its map may hold: each its loader reads, and the one it reads as nothing (floor).
std::vector<int> shopMapColours();
void enterShop();
void drawShop();
void shopInputStep();
void buyWare();
