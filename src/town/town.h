// The town: the hub map of 3 x 3 screens with its exits to every other area, drawn screen by
// screen with the status line's hints, and the player's walking in it.
#pragma once

#include "platform/platform.h"

// Tile kinds of the town; a cell's kind is also the index of its picture.
enum TownKind : int {
    TownGrass = 0,
    TownPath = 1,
    TownWater = 2,
    TownFenceAcross = 3,
    TownBoulder = 4,
    TownStep = 5,
    TownFenceDown = 6,
    TownTree = 7,
    TownMineHole = 8,
    TownRockPile = 9,   // there only until the last quest has started
    TownShopDoor = 10,
    TownBarrier = 11,   // there until the guard has had his sweets
    TownFlower = 12,
    TownSignShop = 13,
    TownSignFishing = 14,
    TownSignForest = 15,
    TownGuard = 17,
    TownOldman = 18,
    TownHouseOne = 19,
    TownHouseTwo = 20,
};

constexpr int TownImageCount = 21;
extern Image TownImages[TownImageCount];

void createTownImages();
void loadTownArt();
void loadTownMap();
void drawTown();
void updateTown();
void removeCellsOfKind(int kind);
void saveTownPosition();
void restoreTownPosition();
void placeAtMineHole();
// The description of the screen the player is on.
const char* townScreenDescription();
