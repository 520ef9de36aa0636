// The diamond mine under the town: loaded into the town's grid, shown page by page in line with
// the town above it, dug through by the player, with falling boulders and wandering spikes.
#pragma once

#include <string>
#include <vector>

#include "model/mover.h"
#include "platform/image.h"

// Tile kinds of the mine; a cell's kind is also the index of its picture. What each kind is (its
// colour in the map, picture, solidity, hint, what it gives) is one row of the mine's table.
enum MineKind : int {
    MineEmpty = 0,
    MineEarth = 1,
    MineBlock = 2,
    MineBoulder = 3,
    MineDiamond = 4,
    MineDug = 5,   // just dug or emptied of its diamond; holds a boulder up until it is left
    MineExit = 6,
};

constexpr int MineImageCount = 21;  // the game's own table size, most of it black
constexpr int MineSpikeImage = 8;
extern Image MineImages[MineImageCount];

// A spike is a mover of kind SpikePlaced, on a whole-map cell, drawn from slot MineSpikeImage.
using Spike = Mover;
constexpr int SpikePlaced = 1;
constexpr int SpikeCount = 11;  // the game's own table size: markers beyond it are plain tunnel
extern Spike SpikeTable[SpikeCount];

void loadMineArt();
constexpr const char* MineMapFile = "maps/mine.bmp";
void loadMineMap();
// The colours its map may hold: each its loader reads, and the one it reads as nothing (tunnel).
std::vector<int> mineMapColours();
void placeAtMineExit();
void drawMine();
void mineInputStep();
void mineWorldStep();
// Every diamond taken this visit gets the memory given: 1 at an exit (gone for good), 0 after a
// hit (back at the next visit).
void settleMineDiamonds(int newTaken);
// A new game: every diamond is back in the mine, whatever earlier games took.
void forgetMineDiamonds();
// The spikes as a dump lists them (docs/replay.md).
std::string dumpSpikes();
