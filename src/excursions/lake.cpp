// The lake has no boat yet: whoever walks to the shore turns back at once.
#include "excursions/lake.h"

#include "model/player.h"
#include "platform/platform.h"
#include "shell/game.h"

namespace {
SavedPosition LakeTownPosition;
}

void createLakeImages() {}
void loadLakeArt() {}
void setUpLake(int) { savePosition(LakeTownPosition); }
void drawLake() { fillBox(Screen, 0, 0, 639, 415, 0xFF000000); }
void handleBoatInput() { GameState = StateTown; }
void updateLake() {}
void returnFromLake() { restorePosition(LakeTownPosition); }
