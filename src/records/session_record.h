// The session record: the keys of every session, kept as a replay script (docs/replay.md) that
// plays the session again, picture for picture, on the replay runner. It is written as
// last-session.txt in the save folder on exit and at every return to the title; every finished
// game also leaves, as its completion page appears, its own record and its splits in runs/, and the best of them as runs/best.txt
// (one file, which carries its splits) with runs/best.json beside it. docs/records.md describes
// the files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "records/run_timer.h"

// Starts keeping the session's keys (before start-up). The game writes last-session.txt as
// well as runs/; the replay runner, whose script may be that very file, writes only runs/.
void startSessionRecord(bool writesLastSession);
bool sessionRecordKept();
// Stops keeping (tests).
void stopSessionRecord();

// The game's hooks: start-up done (and whether it found the help page due, which the record's
// head notes), a new game begun, a game completed (the completion page's own reading of the real
// clock, seconds since the game began), the end of every pass, and the end of the program.
void sessionStartedUp(bool helpPageDue);
void sessionRunStarted();
void sessionRunFinished(double seconds);
void sessionPassEnded();
void sessionEnded();

// The last game finished in this program (kept or not): when it began, its in-game time, the
// real time the completion page read, its splits; `count` says how many have finished so far,
// and `game` which of the program's games it was (1: the first begun since start-up, which alone
// starts from a world no earlier game has changed).
struct GameFinished {
    long long startMs = -1;
    long long inGameMs = -1;
    long long realMs = -1;
    std::vector<Split> splits;
    int count = 0;
    int game = 0;
};
// How many games have begun since start-up, the one under way included.
int gamesBegun();
const GameFinished& lastGameFinished();

// The record of the session so far as a script, ending at the game time given.
std::string sessionRecordText(bool asRun, long long endMs);
// The text with its end line: the check of every line before it. Anyone can make one, so the
// check tells a damaged record from a sound one, never a forged one from the game's own.
std::string withCheckLine(const std::string& text);

// The longest a line of a script waits, in milliseconds: a longer wait is written as several.
constexpr long long LongestScriptWait = 999999999;
// The largest record any reader takes (1 GB, some ninety days of play), read a line at a time.
constexpr size_t LargestRecord = 1024u * 1024 * 1024;

// What a script says of itself, read a line at a time: whether it claims to be a record, what its
// header says (the comment lines after its heading) and whether its end line checks.
enum RecordKind { NotARecord, SessionRecordKind, RunRecordKind };
struct RecordHeader {
    RecordKind kind = NotARecord;
    std::string version;  // "v0.4"
    std::string rules;    // its rules line: the rules number it was made under (or an earlier build's check)
    std::string data;     // the check of the game data it was made with
    std::string date;     // when its session began
    long long inGameMs = -1;    // a run's in-game time
    long long tookMs = -1;      // a run's completion time, as the completion page read the real clock
    long long runStartMs = -1;  // the game time its run began at
    int game = -1;              // which of its session's games its run was (1 the first), when it says
    std::vector<Split> splits;  // a run's own
    std::string check;          // its end line's
};
struct RecordScan {
    RecordHeader header;
    int lines = 0;
    bool inHeader = true;
    unsigned seen = 0;  // the header's keys given so far
    uint32_t hash = 2166136261u;
    uint32_t hashBeforeLast = 0;
    std::string lastLine;  // the last line that is not blank
    std::string damage;    // a header line that cannot be read
};
void scanRecordLine(RecordScan& scan, const std::string& line);  // the next line, without its '\n'
// Why the lines scanned are not a sound record of this build and this data ("" when they are).
// Lines that do not claim to be a record are a plain script, accepted unless `mustBeRecord`.
std::string recordScanProblem(const RecordScan& scan, bool mustBeRecord);
// Why a sound record's header is not of this build's rules ("" when it is): no rules line, rules
// this build does not know, or another rules number.
std::string recordRulesProblem(const RecordHeader& header);
// Why W cannot play the best run here ("" when it can, or when there is none): it is of other
// rules (the status line's note, one line).
std::string bestRunUnplayable();
// The same for a whole text (a byte-order mark before it is skipped).
std::string recordProblem(const std::string& text, bool mustBeRecord);
// Why a record's header is not a finished run's ("" when it is): a session's record, its in-game
// or run-start line missing, splits that are not a run's. The best run and a record verified must
// be one; a record only played or watched need not.
std::string runHeaderProblem(const RecordHeader& header);
RecordHeader recordHeaderOf(const std::string& text);
// The game times of a run's splits in its session (its run-start plus each split's), where a
// watch's next split jumps to; none for a record that is not a run's.
std::vector<int64_t> splitGameTimes(const RecordHeader& header);
// "run", "session" or "script".
const char* recordKindName(RecordKind kind);

// Text from a script, a record or the command line as a message may show it: every byte that is
// not a printable ASCII character written as \xNN (so no line can retitle or clear the terminal,
// nor be cut short by a NUL byte), and no more than `longest` characters of it.
std::string shownText(const std::string& text, size_t longest = 80);

// This build's version, rules and data, as its records name them.
std::string recordVersion();
int recordRules();
// The rules number a record plays by: its rules line's, or for a record made before the rules had
// a number, the number of the version it names; -1 when neither is known.
int recordRulesNumber(const RecordHeader& header);
std::string recordData();

// A run's splits as JSON, and back (false, with the reason, for a file that is not a sound run's
// splits of this version); the record's check, when the JSON names one, goes to recordCheck.
// `version`: the version that made the record (this one unless told).
std::string splitsJson(const std::vector<Split>& splits, const std::string& recordName,
                       const std::string& recordCheck = "", long long realMs = -1, const std::string& version = "");
bool readSplitsJson(const std::string& text, std::vector<Split>& splits, std::string& why,
                    std::string* recordCheck = nullptr);

// The file names the save folder holds.
extern const char* const LastSessionName;  // "last-session.txt"
extern const char* const RunsFolderName;   // "runs"
