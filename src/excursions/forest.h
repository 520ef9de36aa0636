// The Haunted Fruit Forest west of the town.
#pragma once
void loadForestArt(int artSet);
void loadForestMap();
void enterForest();
void drawForest();
void handleForestInput();
void updateGhosts();
void returnFromForest();
// A new game: all the fruit and the Earth Stone grow back, whatever earlier games picked.
void forgetForestPickings();
