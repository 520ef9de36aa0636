// A beach south of the town: one screen of sand between the dunes and the sea, and a shell to
// pick up. It is no part of the game: tests/new_area_check.sh adds it to a copy of the game by the
// steps of docs/architecture.md, to show what adding an area takes.
#pragma once

#include <string>
#include <vector>

constexpr const char* BeachMapFile = "maps/beach.bmp";

void loadBeachArt();
void loadBeachMap();
// The colours its map may hold: each its loader reads, and the one it reads as nothing (sand).
std::vector<int> beachMapColours();
void enterBeach();
void drawBeach();
void beachInputStep();
// A new game: the shell lies on the sand again.
void forgetBeachShell();
// The page the player sees, and the beach's part of a dump.
int beachPageKind(int column, int row);
std::string dumpBeach();
