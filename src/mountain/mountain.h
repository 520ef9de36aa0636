// The Dark Mountain: four by four screens seen from the side, climbed by ladders, paths and
// ledges, with green monsters on patrol and Professor White by his four stone pillars.
#pragma once

#include <string>
#include <vector>

#include "model/grid.h"
#include "model/mover.h"
#include "model/player.h"
#include "platform/image.h"

// Tile kinds of the mountain; a cell's kind is also the index of its picture. What each kind is
// (its colour in the map, picture, solidity, hint) is one row of the mountain's table; the
// pictures of the scenes and the monsters have slots of their own among them.
enum MountainKind : int {
    MountainEmpty = 0,
    MountainBlock = 1,
    MountainLadder = 2,
    MountainWater = 3,
    MountainPath = 4,  // a walkway: entered from any side with nothing below it
    MountainTree = 5,
    MountainPillar = 7,
    MountainProfessor = 8,
    MountainPlayerPicture = 9,  // the player facing right, for the professor's scenes
    MountainWaterFloor = 10,   // water2: flowing water that can be stood on
    MountainSpider = 11,        // the two frames of a monster's walk
    MountainSpider2 = 12,
    MountainBoulder = 13,  // there only until the professor has had his first look at the Air Stone
    MountainCaveWall = 14,
    MountainFloor = 15,
    MountainGrass = 16,
    MountainAirStone = 17,
    MountainEarthStone = 18,
    MountainFireStone = 19,
    MountainWaterStone = 20,
};

constexpr int MountainImageCount = 21;  // the game's own table size
extern Image MountainImages[MountainImageCount];

// 97 x 65 cells (the game's own size), of which the four by four screens (columns 0..79, rows
// 0..51) are played; the player comes up from the town onto the lower-left one.
constexpr int MountainColumns = 97, MountainRows = 65;
constexpr int MountainPagesAcross = 4, MountainPagesDown = 4;
constexpr int MountainLastRow = MountainPagesDown * PageRows - 1;  // Down here is the way home
extern AreaGrid MountainGrid;

// A monster is a mover of kind SpiderPlaced, on a map cell, drawn from the first of its walk's
// two pictures (MountainSpider); it only ever walks left or right.
using Spider = Mover;
constexpr int SpiderPlaced = 1;
constexpr int SpiderCount = 11;  // the game's own table size: monster pixels beyond it are scenery
extern Spider SpiderTable[SpiderCount];

void createMountainImages();
void loadMountainArt();
constexpr const char* MountainMapFile = "maps/mountain.bmp";
void loadMountainMap();
// The colours its map may hold: each its loader reads, and the one it reads as nothing (empty background).
std::vector<int> mountainMapColours();
void enterMountain();
void drawMountain();
void mountainInputStep();
void mountainWorldStep();
// Back in the town, where the player came up from it, in the column he walked out in.
void returnFromMountain();
// A quit to the title from the mountain: the title shows the town from its first page.
void quitMountain();
// Whether the monster touches a player standing as `p` says (the touch that sends him home).
bool monsterTouches(const Spider& s, const PlayerRecord& p);
// Empties every cell of the given kind (the professor's first tremor shakes the boulders away).
void removeMountainTiles(int kind);
// Moves every pixel row of a mountain picture one pixel to the left, wrapping round.
void rotateImageLeft(int index);
// The gradient sky of the mountain's foot (red 0, blue) and of the other world (red 255, magenta).
void drawMountainSky(int red);
// The monsters as a dump lists them (docs/replay.md).
std::string dumpMonsters();
