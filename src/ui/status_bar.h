// The 64-pixel bar below the playfield: the status line in its marker's colours, and the first
// eleven inventory slots as icons with their counts.
#pragma once

#include "platform/image.h"


constexpr int StatusIconCount = 21;  // the game's own table size; the icons with no picture keep their fill
extern Image StatusIcons[StatusIconCount];
// The screen's size and depth as read back when the window opened.
extern int DisplayWidth, DisplayHeight, DisplayDepth;

void loadStatusIcons();
// The icon index for an item name: from 1, one for each of the game's items, 0 (the empty box)
// for any other name.
int statusIconFor(const std::string& name);
void drawStatusBar();

// A note over the status bar, presented, with the game's picture and status line put back under
// it at once: it stays on the window until the next picture, or for `forMs` of game time when
// given. Said on stderr too unless `said`.
void showStatusNote(const char* note, bool said = false, int forMs = 0);
