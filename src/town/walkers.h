// The townsfolk who wander the town's paths: pure decoration, they neither block nor talk.
#pragma once

#include "model/mover.h"
#include "platform/image.h"

// A walker is a mover of kind WalkerPlaced whose image is the first of its direction's two
// pictures: 0 right, 2 left, 4 up, 6 down.
using Walker = Mover;
constexpr int WalkerPlaced = 1;

constexpr int WalkerCount = 11;  // the game's own table size: a town with more walkers shows eleven
extern Walker TownWalkers[WalkerCount];
extern int WalkersPlacedCount;
constexpr int WalkerImageCount = 11;  // likewise; the last three slots have no picture
extern Image WalkerImages[WalkerImageCount];

void loadWalkerArt();
// Places the next walker; a town with more walker cells than records places the first eleven
// and leaves the rest as plain path.
void placeWalker(int column, int row);
// The town's world step, every pass in the town: each walker moves.
void townWorldStep();
void drawWalkers();
