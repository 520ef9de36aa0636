// The Haunted Fruit Forest west of the town.
#pragma once
void loadForestArt(int artSet);
void loadForestMap();
void enterForest();
void drawForest();
void handleForestInput();
void updateGhosts();
void returnFromForest();
