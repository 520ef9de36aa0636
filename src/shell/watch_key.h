// W on the title, a convenience of the window's: the best run (runs/best.txt) played by
// tumblewick-watch in a window of its own, the game's hidden meanwhile; or, where it cannot be,
// a note on the status line saying why (no best run yet, the program missing, the record
// refused). The note is shown and the game's own picture put back under it, so that nothing of
// it reaches the game or its record: it stays on the window until the next picture.
#pragma once

#include <string>

void watchBestRun();

// The notes, as the status line shows them (with their markers).
extern const char* const NoBestRunNote;
extern const char* const NoWatchProgramNote;
extern const char* const WatchFailedNote;
