// The Dark Mountain beyond the river.
#pragma once
void createMountainImages();
void loadMountainArt();
void loadMountainMap();
void enterMountain();
void drawMountain();
void updateMountainInput();
void updateMonsters();
void returnFromMountain();
