// The fishing lake east of the town.
#pragma once
void createLakeImages();
void loadLakeArt();
void setUpLake(int lakeMode);
void drawLake();
void handleBoatInput();
void updateLake();
void returnFromLake();
// A new game: every fish swims again and the Water Stone is back in the jellyfish lake.
void forgetLakeCatch();
