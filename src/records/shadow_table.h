// The shadow's table worked out: a run's record played again by the replay runner, nothing drawn
// or written, its player's places noted at the end of every pause of its game (records/shadow.h).
#pragma once

#include <string>

// Plays the record at `path` and writes its table (or the one line of why it cannot be raced) to
// the descriptor; returns the runner's status for it (0, or 2 for a record refused).
int writeShadowTable(const std::string& path, int descriptor);
// The runner's way: a child of this very process works the table out, and the game waits for it.
int forkShadowChild(const std::string& path, int& pid);
