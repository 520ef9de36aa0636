// The shop has not opened yet: whoever steps in steps straight out again.
#include "excursions/shop.h"

#include "model/player.h"
#include "platform/platform.h"
#include "shell/game.h"

namespace {
SavedPosition ShopTownPosition;
}

void createShopImages() {}
void loadShopArt() {}
void loadShopMap() {}
void enterShop() { savePosition(ShopTownPosition); }
void drawShop() { fillBox(Screen, 0, 0, 639, 415, 0xFF000000); }
void updateShopInput() { GameState = StateTown; }
void returnFromShop() { restorePosition(ShopTownPosition); }
