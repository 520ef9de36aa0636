// Until the town is laid out it is an open field with nothing in it.
#include "town/town.h"

#include "model/grid.h"
#include "model/player.h"
#include "platform/platform.h"

namespace {
SavedPosition TownPosition;
}

void createTownImages() {}
void loadTownArt(int) {}
void loadTownMap() { clearGridKeepTaken(TownGrid); }
void drawTown() { fillBox(Screen, 0, 0, 639, 415, 0xFF64FF64); }
void updateTown() { stepPlayer(); }
void saveTownPosition() { savePosition(TownPosition); }
void restoreTownPosition() { restorePosition(TownPosition); }
void placeAtMineHole() { restoreTownPosition(); }
