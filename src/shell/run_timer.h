// The run timer (F2) and its splits, a convenience beside the game: while it is switched on, the
// status bar's free corner right of the bag shows the time since the game began and, for a few
// seconds after each moment the game marks (a task started or done, an elemental stone first
// held), that moment's time and how far ahead of or behind the best run's it came.
#pragma once

#include <string>
#include <vector>

struct Split {
    std::string name;  // "task-1-started", "task-1-done", ..., "air-stone", ..., "finish"
    long long ms;      // since the game began, as the completion page counts it
};

extern bool RunTimerShown;

// F2. With `remember` (the game itself, not the replay runner), the choice goes to settings.ini.
void toggleRunTimer();
void rememberRunTimer(bool remember);
// Takes the timer's setting from settings.ini (the game at start-up).
void loadRunTimerSetting();
// Shown whatever F2 does (a record being watched).
void pinRunTimer();

// "M:SS.T": minutes, seconds and tenths.
std::string runTimeText(long long ms);
// What a split is called on the screen ("Task 1 done", "Air Stone").
std::string splitLabel(const std::string& name);

// The current game's splits: begun when a new game starts, watched once a pass, ended with the
// completion time as "finish".
void startRunSplits();
void watchForSplits();
void finishRunSplits(long long ms);
const std::vector<Split>& runSplits();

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
// Whether the best run's splits were given by a replay script (so runs/best.json is not read).
bool bestSplitsGiven();

void drawRunTimer();
