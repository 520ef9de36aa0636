// A small cellar under the town's south edge: one screen of stone floor and walls, with nothing
// in it. It is no part of the game: tests/new_area_check.sh adds it to a copy of the game by the
// steps of docs/architecture.md, to show that an area is its file pair, its row and its map.
#pragma once

#include <string>

constexpr int StateCellar = 8;  // the next code after the game's own
constexpr const char* CellarMapFile = "maps/cellar.bmp";

void loadCellarArt();
void loadCellarMap();
void enterCellar();
void drawCellar();
void updateCellar();
// The page the player sees, and the cellar's part of a dump.
int cellarPageKind(int column, int row);
std::string dumpCellar();
