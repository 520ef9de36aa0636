// The shop has not opened yet: whoever steps in steps straight out again.
#include "excursions/shop.h"

#include "model/player.h"
#include "platform/platform.h"
#include "shell/game.h"
#include "town/town.h"

namespace {
SavedPosition ShopTownPosition;
}

void createShopImages() {}
void loadShopArt() {}
void loadShopMap() {}
void enterShop() { savePosition(ShopTownPosition); }
void drawShop() { drawTown(); }  // the town stays in view until the way opens
void updateShopInput() { GameState = StateTown; }
void returnFromShop() { restorePosition(ShopTownPosition); }
