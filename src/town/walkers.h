// The townsfolk who wander the town's paths: pure decoration, they neither block nor talk.
#pragma once

#include "platform/platform.h"

struct Walker {
    int frame = 0;  // 0 right, 2 left, 4 up, 6 down
    int column = 0;  // the cell the walker is on, or is leaving
    int row = 0;
    int offsetX = 0;  // pixels from that cell, -31..31
    int offsetY = 0;
    int stepX = 0;
    int stepY = 0;
    int reservedA = 0;
    int reservedB = 0;
    int active = 0;
};

constexpr int WalkerCount = 11;
extern Walker TownWalkers[WalkerCount];
extern int WalkersPlacedCount;
extern Image WalkerImages[WalkerCount];

void loadWalkerArt();
// Places the next walker; a town with more walker cells than records places the first eleven
// and leaves the rest as plain path.
void placeWalker(int column, int row);
void updateWalkers();
void drawWalkers();
