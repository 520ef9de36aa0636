// The Haunted Fruit Forest west of the town: 3 x 3 pages of fruit trees and ghosts, read from
// "maps/forest.bmp" into a grid of its own. Walk out through the right edge to keep what you
// picked; a ghost's touch sends you home with the basket as it was when you came in.
#pragma once

#include <string>
#include <vector>

#include "model/grid.h"
#include "model/mover.h"
#include "platform/image.h"

// Tile kinds of the forest; a cell's kind is also the index of its picture. What each kind is
// (its colour in the map, picture, solidity, what it gives) is one row of the forest's table.
enum ForestKind : int {
    ForestGrass = 0,
    ForestTree = 1,
    ForestRedApple = 4,
    ForestCherry = 5,
    ForestGrass2 = 8,     // a mossy trail: the player walks it, ghosts never do
    ForestEarthStone = 11,
    ForestBoulder = 12,   // there until the last quest has started, then a mossy trail
};

constexpr int ForestImageCount = 13;
extern Image ForestImages[ForestImageCount];
// The forest's own grid, GridColumns x GridRows; its map, three pages by three, fills columns
// 0..59 and rows 0..38.
constexpr int ForestMapColumns = 3 * PageColumns, ForestMapRows = 3 * PageRows;
extern AreaGrid ForestGrid;

// A ghost is a mover whose kind is its type, on a whole-map cell, drawn from its picture slot
// (2 a wanderer, 9 a hunter); and the page on which hunters hunt.
using Ghost = Mover;
constexpr int GhostFree = MoverFree, GhostWanderer = 1, GhostHunter = 2;
constexpr int WandererImage = 2, HunterImage = 9;
constexpr int HuntingViewX = PageColumns, HuntingViewY = 2 * PageRows;  // the middle of the bottom pages
constexpr int GhostCount = 21;  // the game's own table size: markers beyond it stay away
extern Ghost GhostTable[GhostCount];

void loadForestArt();
constexpr const char* ForestMapFile = "maps/forest.bmp";
void loadForestMap();
// The colours its map may hold: each its loader reads, and the one it reads as nothing (grass).
std::vector<int> forestMapColours();
void enterForest();
void drawForest();
void forestInputStep();
void collectForestItem();
void forestWorldStep();
// Every cell picked during this visit gets the taken value given: 1 at the exit, 0 after a hit.
void settleForestItems(int newTaken);
// A new game: all the fruit and the Earth Stone grow back, whatever earlier games picked.
void forgetForestPickings();
// The ghosts as a dump lists them (docs/replay.md).
std::string dumpGhosts();
