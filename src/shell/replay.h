// The replay runner: drives the real game on the headless backend from a script of timed key
// presses, typed characters, screenshots and state dumps. docs/replay.md describes the format.
#pragma once

#include <string>
#include <vector>

struct ReplayStep {
    enum Kind { Wait, Hold, Press, Release, Type, Shot, Dump, Until, Down, LetGo, Clock, Best, Split } kind = Wait;
    int line = 0;
    std::vector<int> keys;  // scancodes, for hold, press and release
    int milliseconds = 0;   // wait, hold, until
    int character = 0;      // type, and typecode
    long long value = 0;    // clock (microseconds), best (seconds), split (milliseconds)
    int state = 0;          // until
    std::string path;       // shot, dump; the split's name
};

struct ReplayScript {
    std::vector<ReplayStep> steps;
};

// Parses a script; on a malformed line returns false with "line N: why" in error.
bool parseReplay(const std::string& text, ReplayScript& script, std::string& error);
// Runs the game under the script until the script ends (status 0), the game ends by itself
// (its own status) or an `until` runs out of time (status 3).
int runReplay(const ReplayScript& script);
// Presses (and types, as a keyboard does) or releases keys exactly as a script's press and
// release do; the name of a key as scripts write it ("space", "up", ...), or "" for none.
void pressReplayKeys(const std::vector<int>& keys);
void releaseReplayKeys(const std::vector<int>& keys);
std::string replayKeyName(int scancode);
// The game's state as the `dump` command writes it.
std::string dumpStateJson();
