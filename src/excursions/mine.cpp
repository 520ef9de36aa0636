// The mine is not dug yet: whoever climbs down the hole climbs straight back up.
#include "excursions/mine.h"

#include "platform/platform.h"
#include "shell/game.h"
#include "town/town.h"

void loadMineArt(int) {}
void loadMineMap() {}
void placeAtMineExit() {}
void drawMine() { drawTown(); }  // the town stays in view until the way opens
void handleMineInput() { GameState = StateTown; }
void updateMine() {}
void forgetMineDiamonds() {}
