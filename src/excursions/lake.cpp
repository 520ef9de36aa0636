// The lake has no boat yet: whoever walks to the shore turns back at once.
#include "excursions/lake.h"

#include "model/player.h"
#include "platform/platform.h"
#include "shell/game.h"
#include "town/town.h"

namespace {
SavedPosition LakeTownPosition;
}

void createLakeImages() {}
void loadLakeArt() {}
void setUpLake(int) { savePosition(LakeTownPosition); }
void drawLake() { drawTown(); }  // the town stays in view until the way opens
void handleBoatInput() { GameState = StateTown; }
void updateLake() {}
void returnFromLake() { restorePosition(LakeTownPosition); }
void forgetLakeCatch() {}
