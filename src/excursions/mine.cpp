// The mine is not dug yet: whoever climbs down the hole climbs straight back up.
#include "excursions/mine.h"

#include "platform/platform.h"
#include "shell/game.h"

void loadMineArt(int) {}
void loadMineMap() {}
void placeAtMineExit() {}
void drawMine() { fillBox(Screen, 0, 0, 639, 415, 0xFF000000); }
void handleMineInput() { GameState = StateTown; }
void updateMine() {}
