// The run timer (F2) and its splits, a convenience beside the game: while it is switched on, the
// status bar's free corner right of the bag shows the in-game time since the game began and, for
// a few seconds after each moment the game marks (a task started or done, an elemental stone
// held for good), that moment's time and how far ahead of or behind the best run's it came.
//
// The in-game time is game time: the pauses the game has made since the run began, which a
// replay makes again exactly, whatever the real clock did meanwhile. It decides the best run.
#pragma once

#include <string>
#include <vector>

struct Split {
    std::string name;  // "task-1-started", "task-1-done", ..., "air-stone", ..., "finish"
    long long ms;      // in-game time since the game began
};
bool operator==(const Split& a, const Split& b);

extern bool RunTimerShown;

// F2. With `remember` (the game itself, not the replay runner), the choice goes to settings.ini.
void toggleRunTimer();
void rememberRunTimer(bool remember);
// F2 pressed: the timer shown or hidden, and on the title, where no timer is drawn, the status
// line says which for a moment (two seconds, or until the next picture).
extern const char* const RunTimerOnNote;
extern const char* const RunTimerOffNote;
void runTimerKey();
// Takes the timer's setting from settings.ini (the game at start-up).
void loadRunTimerSetting();
// Shown whatever F2 does (a record being watched).
void pinRunTimer();

// "M:SS.T": minutes, seconds and tenths.
std::string runTimeText(long long ms);
// What a split is called on the screen ("Task 1 done", "Air Stone").
std::string splitLabel(const std::string& name);
// Whether the game ever marks a split of that name.
bool knownSplitName(const std::string& name);
// Why a run's splits cannot be a run's ("" when they can): a name the game never marks or one
// given twice, a time below zero, later than the finish or earlier than the split before it, a
// finish that is missing, not last, not after the start or not the run's in-game time.
std::string splitsProblem(const std::vector<Split>& splits, long long inGameMs);

// The current game's splits: begun when a new game starts, watched once a pass, ended with the
// in-game time of the completion page as "finish". A task's split is the pass it changed in; an
// elemental stone's, the last time it came into the bag before the player was back in the town
// with it (a stone lost to a ghost and found again counts from the second find).
void startRunSplits();
void watchForSplits();
void finishRunSplits(long long ms);
const std::vector<Split>& runSplits();
// The game time the current game began at, and the in-game time since.
long long runStartMs();
long long inGameMs();

// The best run's splits, to compare with; "finish" holds its completion time.
void forgetBestSplits();
void setBestSplit(const std::string& name, long long ms);
const std::vector<Split>& bestSplits();
// The best run's splits as runs/best.json holds them (not given by a script).
void loadBestSplits(const std::vector<Split>& splits);
// Everything as at the program's start: hidden, no splits, no best (the replay runner).
void resetRunTimer();
// The best run's completion time, or -1 when there is none.
long long bestRunMs();
// Which of its session's games the best run was (1 the first, 0 not known): where the two games
// began differently, the comparison says so.
void setBestRunGame(int game);
int bestRunGame();
// Whether the best run's splits were given by a replay script (so runs/best.json is not read).
bool bestSplitsGiven();
// The script's run is over: what it gave holds for no later session (a game started in the same
// program reads runs/best.json again).
void endGivenBestSplits();

void drawRunTimer();
