// How a careful player gets what each area holds. Every operation starts with the player just
// arrived in its area and ends with him back in the town (or, for the professor, wherever the
// scene leaves him); each returns false when the visit ended badly (a hit), so the errand can
// go back and try again.
#pragma once

#include "navigate.h"

// Digs out diamonds until the player holds `wanted` or none can be reached from here, then leaves
// by the nearest exit.
bool collectMineDiamonds(int wanted);
// Walks to the platform under a ware ("Milk", "Oats", "Sweets", "Fire_Stone") and buys it.
void buyInShop(const char* item);
void leaveShop();
// Picks up to `apples` apples and `cherries` cherries, and the Earth Stone if `earthStone` and it
// can be reached, then walks out of the forest's right edge.
bool gatherInForest(int apples, int cherries, bool earthStone);
// Lands fish until the player holds `fish` of them (the fish lake), or hooks the Water Stone (the
// jellyfish lake), then rows back to the left edge and leaves.
void fishInLake(int fish);
void hookWaterStone();
// Climbs from the arrival cell to Professor White; false if a monster got there first.
bool climbToProfessor();
// Presses Space beside the professor and answers every page and prompt; returns the number of
// waits answered.
int talkToTheProfessor();
// Climbs back down to the bottom row and steps home; false if a monster got there first.
bool climbDownHome();
