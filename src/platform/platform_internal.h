// What the shared platform code and the backends say to each other; not for game code. The game
// asks its machine for each service through a header of its own (image.h, keys.h, files.h ...);
// three backends provide the parts that touch the machine (window_backend.cpp over SDL2,
// headless_backend.cpp for tests and replays, web_backend.cpp for the browser), each through this
// one seam, and everything else here is plain code shared by them all. No game code includes SDL.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/image.h"

// Key events from the backend: a press marks the key down until its release, and also until the
// next query, so that a press and release between two queries reads as down once.
void recordKeyEvent(int scancode, bool down);
void clearAllKeys();
void queueTypedKey(int code);
// True while the game waits for a typed key (the quit prompt, the task list).
bool typedKeyWanted();
// Whether that wait answers a question (waitTypedKey, the quit prompt), not only waits for any
// key (the task list's pause until a key is typed): the page says "yes" and "no" only then.
bool questionAsked();

// Key events as the window or the page gathers them, applied at the end of the next pause
// (applyGatheredKeys), where a replay applies its commands (key_record.cpp).
void gatherKeyEvent(int scancode, bool down);
void gatherTypedKey(int code);
void gatherLetGo();  // focus lost: every key up, unread presses forgotten
void gatherConvenienceKey(int scancode);
void applyGatheredKeys();
void advanceGameTime(int milliseconds);
void noteKeyEvent(int kind, int64_t value);
void resetKeyRecord();  // headless reset: game time 0, nothing gathered or kept
// A script driving the window (watching a record): called at the end of every pause, where a
// replay applies its commands; and the timer following the script's clock lines.
void setPauseHook(std::function<void()> hook);
void followScriptClock(bool follow);
void setScriptClock(int64_t microseconds);
// The window shows a record being watched: the player's keys do not reach the game, and Escape
// (or closing the window) ends the program. Until the game time given it plays unseen, as fast
// as it can (the games of the session before the run).
void watchOnly(int64_t unseenUntilMs);
// Its controls (watch_controls.cpp): the keys and buttons of the watch call watchControl; the
// backend's pause asks the others.
enum WatchControl { WatchPause = 1, WatchFaster = 2, WatchSlower = 3, WatchNextSplit = 4 };
void watchJumpPoints(const std::vector<int64_t>& gameTimes);  // where the next split jumps to
void watchControl(int control);
double watchSpeed();  // 1 the game's own
bool watchPaused();   // (never while a jump waits)
// The game time a jump asked for plays unseen up to (the first split after now), 0 for none.
int64_t takeWatchJump(int64_t now);
void resetWatchControls();

// Backend hooks.
void pumpEvents();                 // gathers pending window events (nothing headless)
void backendPause(int milliseconds);
double backendTimerSeconds();

// Loads the font's glyph for a character code (32..126); nullptr for any other code.
const unsigned char* glyphRows(int code);

// The path of a file of the game's data: a relative path names a file in the data folder.
std::string dataPath(const std::string& path);
// Where an installed game keeps the player's files, ending in '/'; empty for the working directory.
std::string backendUserFolder();

// The game's own files (save.dat, screen.bmp) stay in the working directory whatever folder the
// data is found in (the replay runner, the browser), rather than beside the program.
bool backendKeepsFilesInWorkingFolder();
// The browser keeps the save folder's files in the page's storage as well: a file about to be
// read for a read-then-write is brought up to date from it first, and a file just written is
// stored there at once (false, why set, when the page's storage refuses it). Nothing elsewhere.
void backendRefreshFile(const std::string& path);
bool backendKeepFile(const std::string& path, std::string* why);
// Every file may be warned about once more (tests).
void forgetFileWarnings();

// A sample file's bytes (the game's path, '\\' separators and all), at most a few megabytes;
// false, after one warning naming the file, when it is missing or refused.
constexpr size_t LargestSample = 8u * 1024 * 1024;
bool readSampleFile(const std::string& path, std::vector<uint8_t>& bytes);

// Maps the game's Windows-style sample path onto this platform's separator.
std::string localPath(const std::string& path);

// The picture the window shows now (backends).
const struct Image& presentedPicture();
void resetKeyQueues();  // headless reset: no keys held, nothing typed
void restartRandom();   // headless reset: the random sequence starts again, as in a new run
