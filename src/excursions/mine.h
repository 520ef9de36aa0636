// The diamond mine under the town.
#pragma once
void loadMineArt(int artSet);
void loadMineMap();
void placeAtMineExit();
void drawMine();
void handleMineInput();
void updateMine();
// A new game: every diamond is back in the mine, whatever earlier games took.
void forgetMineDiamonds();
