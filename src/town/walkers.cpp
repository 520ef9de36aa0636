#include "town/walkers.h"
void loadWalkerArt() {}
void updateWalkers() {}
void drawWalkers() {}
