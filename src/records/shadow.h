// The shadow (F3), a convenience beside the game: a run's record played again by the game's own
// code walks beside the player, where that run was at the same in-game time since its game began.
// It is drawn as a dark see-through figure over the picture and never touches the game: no rule
// reads it, and nothing of the game's own state changes for it.
//
// Its path is worked out before it is wanted, by another process playing the record through
// the replay runner with nothing drawn or written (tumblewick-replay --shadow-table RECORD), and
// handed back as a table of the moments its player moved (docs/shadow.md). The game's state is
// the program's own, so a second game is never played in the same process.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Where the shadow's player was from one in-game moment on: its state and the player record's
// fields the picture needs.
struct ShadowPlace {
    long long ms = 0;  // in-game milliseconds since its game began
    int state = 0;
    int frame = 0, x = 0, y = 0, offsetX = 0, offsetY = 0, viewX = 0, viewY = 0;
};
bool operator==(const ShadowPlace& a, const ShadowPlace& b);

// A run raced: its record's check, its in-game time and its places in order of time, each kept
// only where the one before it differs.
struct ShadowTable {
    std::string check;
    long long inGameMs = 0;
    std::vector<ShadowPlace> places;
};

// The longest run a shadow races, in in-game time: six hours, far more than any honest run.
constexpr long long LongestShadowRunMs = 6LL * 3600 * 1000;

// F3 shows and hides it; the game keeps the choice in settings.ini (shadow=1), the runner never.
extern bool ShadowShown;
void toggleShadow();
// F3 as the window and the runner hand it over: shown or hidden, and on the title, which waits
// for the player and draws nothing meanwhile, a note over its picture at once saying so.
void shadowKeyPressed();
void rememberShadow(bool remember);
void loadShadowSetting();
// The run a shadow races: runs/best.txt unless this session names another (--shadow FILE),
// shown from the start when `shown` (the game; the runner for a plain script), whatever the
// setting says.
void raceShadowOf(const std::string& path, bool shown);
bool shadowFileNamed();
// The replay runner: a record's `shadow CHECK` line says from where it raced the run of that
// check; the runner races it from there when the run is at hand, and says once when it is not.
// A plain script's shadow is raced from each new game, as the game does.
void shadowNamedByRecord(const std::string& check);
void shadowFollowsRecord(bool follows);
// The watch (tumblewick-watch --shadow FILE): the run given, and only it, raced where the record's
// own lines race it; never runs/best.txt of the watch's folder of its own. With none given it
// shows nothing of a shadow, and says once on stderr that the run the record raced is not at hand.
void watchRacesShadowOf(const std::string& path);
// Everything as at the program's start: hidden, nothing raced, no table (the runner, tests).
void resetShadow();
// The table given raced in the current game from now, shown (the benchmarks).
void raceShadowTable(const ShadowTable& table);
// The table of the run raced asked for now (the runner, before its game starts).
void prepareShadow();

// How the table is made: a process that writes it on a pipe. The game starts the replay runner
// beside it and reads its table while it plays; the runner (or a test) forks itself and waits.
// The starter returns the pipe's reading end (or -1) and the child's process id.
using ShadowChildStarter = int (*)(const std::string& path, int& pid);
void setShadowChildStarter(ShadowChildStarter starter, bool waits);
// The game's starter: tumblewick-replay beside it (-1 where there is none).
int startRaceProgram(const std::string& path, int& pid);

// The page's way: it has no processes, so the page is asked for the table (a program of its own
// plays the record in a Worker, src/web/shadow_worker.cpp) and hands the whole answer back, the
// table's text or the one line of why the run cannot be raced, as a child writes them. The asker
// answers false when it cannot even try; `ask` numbers the question, and an answer to one asked
// before the last is dropped.
using ShadowAsker = bool (*)(const std::string& path, int ask);
void setShadowAsker(ShadowAsker asker);
// The answer is read a piece at a time, so that no one moment of the page's reads a long run's
// whole table: true while there is more to read, by readShadowAnswer, called again soon after.
bool shadowAnswered(int ask, std::string text);
bool readShadowAnswer(int ask);
// The page's asker (src/web/shadow_page.cpp, in the page's build only).
bool askPageForShadow(const std::string& path, int ask);

// Every pass, on the screen lock, after the area's picture: a table wanted is asked for, one on
// its way is read, the shadow is drawn where it is on the player's screen, and one line says
// where it is otherwise (or, on the title, why the run cannot be raced).
void drawShadow();
// The line drawn in the last pass ("" for none): where the shadow is, or why none is raced.
const std::string& shadowLineShown();
// The dump's "shadow": {"state", "viewX", "viewY", "x", "y"} of the shadow now, or null.
std::string shadowDumpJson();
// Where the shadow is at the in-game time given, or nullptr before its first place.
const ShadowPlace* shadowPlaceAt(const ShadowTable& table, long long ms);

// The table as the runner writes it, and read back: false, with why, for text that is not one.
std::string shadowTableText(const ShadowTable& table);
bool readShadowTable(const std::string& text, ShadowTable& table, std::string& why);
// The same, a piece at a time: up to `places` more places of `text` read into `reading`; 1 once
// the table is read whole and sound, 0 while there is more to read, -1 (with why) when it is not
// a sound table.
struct ShadowTableReading {
    bool begun = false;
    size_t at = 0, most = 0;
    ShadowTable table;
};
int readShadowTableSome(const std::string& text, ShadowTableReading& reading, size_t places, std::string& why);
// The line of a run that cannot be raced, as the runner writes it in place of a table.
std::string shadowRefusalText(const std::string& why);
