// The main loop: start-up, one pass of the loop over the table of areas (shell/areas.h), the
// title and completion pages, the global keys and the best time on record.
#pragma once

#include <string>

#include "model/game_state.h"

extern const char* const SaveFileName;
extern const char* const WindowTitle;
// The author's web address, shown on the title page and in its welcome line.
extern const char* const AuthorAddress;

void startUp();
// What an area does when the town has just handed over to it, as its row asks: the inventory
// and the town position kept, its map loaded, the player placed on its start. And its way back:
// what it does on leaving, the town's map read again, the player put back in the town (where
// the area puts him, or on the kept town position), the town shown at once.
void enterArea(int state);
void returnToTown(int state);
// One pass of the loop; returns false once the player has left from the title.
bool runPass();
// Start-up, then passes until the player leaves; returns the exit status.
int runGame();

// Best time: read at start-up (a short file overwrites only the bytes present; zero or less is
// damage and leaves the default), written when a completion beats it.
void readBestTime();
bool writeBestTime();
// A completion in `seconds`, held against the best on record now (save.dat read again under a
// lock, since another game may have finished meanwhile); a new best is written unless save.dat
// is there but cannot be read. saved is false, with why, when a new best could not be kept.
struct BestTimeRecord {
    bool newBest = false;
    bool saved = false;
    std::string why;
};
BestTimeRecord recordBestTime(int seconds);
// "M minutes and S seconds" as the title and completion pages show it.
std::string minutesAndSeconds(int seconds);
// The title page's picture: the town greyed, and the welcome line. showTitlePanel then puts the
// panel over it and waits: Space starts a game, Escape leaves.
void drawTitlePage();
void showTitlePanel();
void showCompletionPanel();
