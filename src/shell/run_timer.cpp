/*
 * Keeps the run timer: it notes splits when tasks and stones change, compares them with the best
 * run's, and draws both. startRunSplits must come first, since watchForSplits finds changes by
 * comparing the game with what was last seen. finishRunSplits closes the list and may make it the
 * new reference. Splits of the two lists are matched by name, not by position.
 */
#include "shell/run_timer.h"

#include <cmath>

#include "model/inventory.h"
#include "model/tasks.h"
#include "platform/platform.h"
#include "shell/game.h"
#include "shell/settings.h"

bool RunTimerShown = false;

namespace {
bool Remember = false;
// Shows the timer whatever RunTimerShown says; resetRunTimer leaves it and Remember alone.
bool Pinned = false;

std::vector<Split> Splits;
std::vector<Split> Best;
bool BestGiven = false;

// What the last watch saw.
int SeenTaskState[TaskCount];
bool SeenStone[4];
// The two arrays and SeenStone share their index, so their order must stay the same.
const char* const StoneItems[4] = {"Air_Stone", "Earth_Stone", "Fire_Stone", "Water_Stone"};
const char* const StoneSplits[4] = {"air-stone", "earth-stone", "fire-stone", "water-stone"};

// The split on show, until the game time given.
int ShownSplit = -1;
// Counted on the game's clock, not the run timer: a split added at 10000 shows until just before
// 14000.
long long ShownUntilMs = 0;
constexpr long long SplitShownMs = 4000;

long long sinceGameStartMs(double timer) { return std::llround((timer - GameStartTime) * 1000.0); }

void addSplit(const std::string& name, long long ms) {
    Splits.push_back({name, ms});
    // An index rather than a pointer, because push_back may move the splits. Of two splits added
    // in one watch, the later one is shown.
    ShownSplit = static_cast<int>(Splits.size()) - 1;
    ShownUntilMs = gameTimeMs() + SplitShownMs;
}

// The pointer leads into Best, so it holds only until that list changes.
const Split* bestSplitNamed(const std::string& name) {
    for (const Split& s : Best)
        if (s.name == name) return &s;
    return nullptr;
}
}  // namespace

void pinRunTimer() { Pinned = true; }

void toggleRunTimer() {
    RunTimerShown = !RunTimerShown;
    if (Remember) changeSetting("timer", RunTimerShown ? "1" : "0");
}

void rememberRunTimer(bool remember) { Remember = remember; }

void loadRunTimerSetting() { RunTimerShown = settingValue("timer", "0") == "1"; }

// Cuts to tenths and does not round: 83456 ms is 834 tenths, so 1 minute, 83 % 60 = 23 seconds and
// 4 tenths, "1:23.4". Minutes run on past 59, and a negative time shows as 0:00.0.
std::string runTimeText(long long ms) {
    if (ms < 0) ms = 0;
    const long long tenths = ms / 100;
    const long long seconds = tenths / 10 % 60, minutes = tenths / 600;
    return std::to_string(minutes) + ":" + (seconds < 10 ? "0" : "") + std::to_string(seconds) + "." +
           std::to_string(tenths % 10);
}

// "air-stone" gives "Air Stone" and "task-2-started" gives "Task 2 begun". The number of a task is
// one character. Each name in StoneItems must hold a '_', as the result of find is used unchecked.
std::string splitLabel(const std::string& name) {
    for (int i = 0; i < 4; ++i)
        if (name == StoneSplits[i]) {
            std::string label = StoneItems[i];
            label[label.find('_')] = ' ';
            return label;
        }
    if (name.rfind("task-", 0) == 0 && name.size() > 6)
        return "Task " + name.substr(5, 1) + (name.find("started") != std::string::npos ? " begun" : " done");
    if (name == "finish") return "Finished";
    return name;
}

void startRunSplits() {
    Splits.clear();
    ShownSplit = -1;
    // What is already done when a run starts counts as seen and makes no split.
    for (int t = 0; t < TaskCount; ++t) SeenTaskState[t] = TaskLog[t].state;
    for (int i = 0; i < 4; ++i) SeenStone[i] = hasItems(StoneItems[i], 1) != 0;
}

void watchForSplits() {
    if (GameState < StateTown || GameState > StateFinished) return;
    for (int t = 0; t < 3; ++t) {
        const int state = TaskLog[t].state;
        if (state == SeenTaskState[t]) continue;
        const long long ms = sinceGameStartMs(runTimerSeconds());
        const std::string task = "task-" + std::to_string(t + 1);
        // The two tests are separate, so a task that jumps past active to completed between two
        // watches gets both splits, with nearly the same time.
        if (SeenTaskState[t] < TaskActive && state >= TaskActive) addSplit(task + "-started", ms);
        if (SeenTaskState[t] < TaskCompleted && state >= TaskCompleted) addSplit(task + "-done", ms);
        SeenTaskState[t] = state;
    }
    for (int i = 0; i < 4; ++i) {
        if (SeenStone[i] || !hasItems(StoneItems[i], 1)) continue;
        SeenStone[i] = true;  // the first time only: a stone given back or lost is not marked again
        addSplit(StoneSplits[i], sinceGameStartMs(runTimerSeconds()));
    }
}

void finishRunSplits(long long ms) {
    Splits.push_back({"finish", ms});
    // The reference for the next game: this one, when it beat the best.
    if (bestRunMs() < 0 || ms < bestRunMs()) Best = Splits;
}

const std::vector<Split>& runSplits() { return Splits; }

// BestGiven becomes true although the list is empty: having no reference splits is then a given
// fact too.
void forgetBestSplits() {
    Best.clear();
    BestGiven = true;
}

// Replaces a split of the same name, so repeated calls leave one entry for it.
void setBestSplit(const std::string& name, long long ms) {
    BestGiven = true;
    for (Split& s : Best)
        if (s.name == name) {
            s.ms = ms;
            return;
        }
    Best.push_back({name, ms});
}

const std::vector<Split>& bestSplits() { return Best; }

void loadBestSplits(const std::vector<Split>& splits) { Best = splits; }

void resetRunTimer() {
    RunTimerShown = false;
    Splits.clear();
    Best.clear();
    BestGiven = false;
    ShownSplit = -1;
}

long long bestRunMs() {
    const Split* finish = bestSplitNamed("finish");
    return finish ? finish->ms : -1;
}

bool bestSplitsGiven() { return BestGiven; }

void drawRunTimer() {
    if (!(RunTimerShown || Pinned) || GameState < StateTown || GameState > StateMountain) return;
    // Right of the eleven bag slots, under the status line: nothing of the game is drawn there.
    const int x = 448, y = Screen.height - 46;
    setTextColour(0xFFFFFFFF);
    drawText(Screen, x, y, "Time " + runTimeText(sinceGameStartMs(runTimerSeconds())));
    // A finished display time or a list emptied since leaves only the running time on the screen.
    if (ShownSplit < 0 || ShownSplit >= static_cast<int>(Splits.size()) || gameTimeMs() >= ShownUntilMs) return;
    const Split& split = Splits[ShownSplit];
    setTextColour(0xFFFFC800);
    drawText(Screen, x, y + 15, splitLabel(split.name) + " " + runTimeText(split.ms));
    const Split* best = bestSplitNamed(split.name);
    if (!best) return;
    // Negative is faster: 61500 against 63000 gives -1500, drawn as "-0:01.5 ahead". llabs is
    // needed because runTimeText turns negative times into zero.
    const long long difference = split.ms - best->ms;
    const bool ahead = difference < 0;
    setTextColour(ahead ? 0xFF00C800 : difference == 0 ? 0xFFFFFFFF : 0xFFC80000);
    drawText(Screen, x, y + 30,
             std::string(ahead ? "-" : "+") + runTimeText(std::llabs(difference)) +
                 (ahead ? " ahead" : difference == 0 ? " even" : " behind"));
}
