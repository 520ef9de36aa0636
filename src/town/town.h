// The town: the hub map with its exits, drawn screen by screen.
#pragma once
void createTownImages();
void loadTownArt(int townNumber);
void loadTownMap();
void drawTown();
void updateTown();
void saveTownPosition();
void restoreTownPosition();
void placeAtMineHole();
