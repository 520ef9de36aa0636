// The forest is not planted yet: whoever walks in turns back at once.
#include "excursions/forest.h"

#include "model/player.h"
#include "platform/platform.h"
#include "shell/game.h"

namespace {
SavedPosition ForestTownPosition;
}

void loadForestArt(int) {}
void loadForestMap() {}
void enterForest() { savePosition(ForestTownPosition); }
void drawForest() { fillBox(Screen, 0, 0, 639, 415, 0xFF000000); }
void handleForestInput() { GameState = StateTown; }
void updateGhosts() {}
void returnFromForest() { restorePosition(ForestTownPosition); }
