// The forest is not planted yet: whoever walks in turns back at once.
#include "excursions/forest.h"

#include "model/player.h"
#include "platform/platform.h"
#include "shell/game.h"
#include "town/town.h"

namespace {
SavedPosition ForestTownPosition;
}

void loadForestArt(int) {}
void loadForestMap() {}
void enterForest() { savePosition(ForestTownPosition); }
void drawForest() { drawTown(); }  // the town stays in view until the way opens
void handleForestInput() { GameState = StateTown; }
void updateGhosts() {}
void returnFromForest() { restorePosition(ForestTownPosition); }
void forgetForestPickings() {}
