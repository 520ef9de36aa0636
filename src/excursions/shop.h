// The little shop on the mountain path.
#pragma once
void createShopImages();
void loadShopArt();
void loadShopMap();
void enterShop();
void drawShop();
void updateShopInput();
void returnFromShop();
