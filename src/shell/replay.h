// The replay runner: drives the real game on the headless backend from a script of timed key
// presses, typed characters, screenshots and state dumps. docs/replay.md describes the format.
#pragma once

#include <string>
#include <vector>

struct ReplayStep {
    enum Kind { Wait, Hold, Press, Release, Type, Shot, Dump, Until } kind = Wait;
    int line = 0;
    std::vector<int> keys;  // scancodes, for hold, press and release
    int milliseconds = 0;   // wait, hold, until
    int character = 0;      // type
    int state = 0;          // until
    std::string path;       // shot, dump
};

struct ReplayScript {
    std::vector<ReplayStep> steps;
};

// The text of a script file, a regular file of at most LargestScript bytes; otherwise false with
// why ("it is a folder, not a file").
constexpr size_t LargestScript = 8u * 1024 * 1024;
bool readReplayFile(const std::string& path, std::string& text, std::string& why);
// Parses a script (a byte-order mark before it is skipped); on a malformed line returns false
// with "line N: why" in error, the line shown as shownText shows it.
bool parseReplay(const std::string& text, ReplayScript& script, std::string& error);
// Text from a script or the command line as a message may show it: every byte that is not a
// printable ASCII character written as \xNN (so no line can retitle or clear the terminal, nor
// be cut short by a NUL byte), and no more than `longest` characters of it.
std::string shownText(const std::string& text, size_t longest = 80);
// Runs the game under the script until the script ends (status 0), the game ends by itself
// (its own status), an `until` runs out of time (status 3) or a `shot` or `dump` cannot be
// written (ReplayWriteFailed).
constexpr int ReplayWriteFailed = 4;
int runReplay(const ReplayScript& script);
// Presses (and types, as a keyboard does) or releases keys exactly as a script's press and
// release do; the name of a key as scripts write it ("space", "up", ...), or "" for none.
void pressReplayKeys(const std::vector<int>& keys);
void releaseReplayKeys(const std::vector<int>& keys);
std::string replayKeyName(int scancode);
// The game's state as the `dump` command writes it.
std::string dumpStateJson();
