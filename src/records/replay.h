// The replay runner: drives the real game on the headless backend from a script of timed key
// presses, typed characters, screenshots and state dumps. docs/replay.md describes the format.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "records/session_record.h"

struct ReplayStep {
    enum Kind { Wait, Hold, Press, Release, Type, Shot, Dump, Until, Down, LetGo, Clock, Best, Split, Help, BestGame, Shadow, Device } kind = Wait;
    int line = 0;
    std::vector<int> keys;  // scancodes, for hold, press and release
    int milliseconds = 0;   // wait, hold, until
    int character = 0;      // type, and typecode
    long long value = 0;    // clock (microseconds), best (seconds), split (milliseconds)
    int state = 0;          // until; device, the keys the help names
    std::string path;       // shot, dump; the split's name; the shadow's check
    bool writtenByTheGame = true;  // a command the game's own records hold
};

struct ReplayScript {
    std::vector<ReplayStep> steps;
};

// The largest script the runner takes: a record of some ninety days of play. Scripts are read a
// line at a time, never held whole.
constexpr size_t LargestScript = LargestRecord;
// One line of a script: false, with why (the line shown as shownText shows it), for a malformed
// one; `blank` for a comment or a blank line, which makes no step.
bool parseReplayLine(const std::string& line, ReplayStep& step, bool& blank, std::string& why);
// Parses a script (a byte-order mark before it is skipped); on a malformed line returns false
// with "line N: why" in error.
bool parseReplay(const std::string& text, ReplayScript& script, std::string& error);

// A script file opened to be played: checked whole first, a line at a time (a record's header
// and end line, and every line against the command table: a record may hold only the commands
// the game itself writes), then played from its first line as it is read again.
struct ScriptFile {
    LineFile lines;
    RecordHeader header;
    int lineNumber = 0;
    std::string problem;  // why it may not play, as said after "the record" ("is damaged: ...")
};
// Why the script may not play, as the line a program says after its name ("" when it may): it
// cannot be read ("cannot read X: it is a folder, not a file"), a line is malformed ("X: line 3:
// no command is called ..."), or it is a record that is damaged, of other rules or data, or
// holds a command the game never writes ("X holds a command ...").
std::string openScript(ScriptFile& script, const std::string& path, bool mustBeRecord);
// The same checks on a script in memory: "" when it may play, otherwise why ("holds a command
// ...", "line 3: ...", "is damaged: ...").
std::string scriptProblem(const std::string& text, bool mustBeRecord);

// Runs the game under the script until the script ends (status 0), the game ends by itself
// (its own status), an `until` runs out of time (status 3) or a `shot` or `dump` cannot be
// written (ReplayWriteFailed). The hook, when given, is called at the end of every pause, before
// the script's commands for it are applied (a verifier's watch over the run).
constexpr int ReplayWriteFailed = 4;
int runReplay(const ReplayScript& script);
int runScriptFile(ScriptFile& script, const std::function<void()>& afterEachPause = nullptr);
// Presses (and types, as a keyboard does) or releases keys exactly as a script's press and
// release do; the name of a key as scripts write it ("space", "up", ...), or "" for none.
void pressReplayKeys(const std::vector<int>& keys);
void releaseReplayKeys(const std::vector<int>& keys);
std::string replayKeyName(int scancode);
// The game's state as the `dump` command writes it.
std::string dumpStateJson();
