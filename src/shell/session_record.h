// The session record: the keys of every session, kept as a replay script (docs/replay.md) that
// plays the session again, picture for picture, on the replay runner. It is written as
// last-session.txt in the save folder on exit and at every return to the title; every finished
// game also leaves its own record and its splits in runs/, and the best of them as runs/best.txt
// and runs/best.json. docs/records.md describes the files.
#pragma once

#include <string>
#include <vector>

#include "shell/run_timer.h"

// Starts keeping the session's keys (before start-up). The game writes last-session.txt as
// well as runs/; the replay runner, whose script may be that very file, writes only runs/.
void startSessionRecord(bool writesLastSession);
bool sessionRecordKept();
// Stops keeping (tests).
void stopSessionRecord();

// The game's hooks: start-up done, a new game begun, a game completed (the completion page's
// own reading, seconds since the game began), the end of every pass, and the end of the program.
void sessionStartedUp();
void sessionRunStarted();
void sessionRunFinished(double seconds);
void sessionPassEnded();
void sessionEnded();

// The record of the session so far as a script, ending at the game time given.
std::string sessionRecordText(bool asRun, long long endMs);
// The text with its end line: the check of every line before it. Anyone can make one, so the
// check tells a damaged record from a sound one, never a forged one from the game's own.
std::string withCheckLine(const std::string& text);

// Why a text is not a sound record of this game ("" when it is one). A text that does not claim
// to be a record is a plain script, accepted unless `mustBeRecord`.
std::string recordProblem(const std::string& text, bool mustBeRecord);

// A run's splits as JSON, and back (false, with the reason, for a file that is not ours).
std::string splitsJson(const std::vector<Split>& splits, const std::string& recordName);
bool readSplitsJson(const std::string& text, std::vector<Split>& splits, std::string& why);

// The file names the save folder holds.
extern const char* const LastSessionName;  // "last-session.txt"
extern const char* const RunsFolderName;   // "runs"
