// The mountain path is not cut yet: whoever crosses the river turns back at once.
#include "mountain/mountain.h"

#include "model/player.h"
#include "platform/platform.h"
#include "shell/game.h"
#include "town/town.h"

namespace {
SavedPosition MountainTownPosition;
}

void createMountainImages() {}
void loadMountainArt() {}
void loadMountainMap() {}
void enterMountain() { savePosition(MountainTownPosition); }
void drawMountain() { drawTown(); }  // the town stays in view until the way opens
void updateMountainInput() { GameState = StateTown; }
void updateMonsters() {}
void returnFromMountain() { restorePosition(MountainTownPosition); }
