#include "records/run_timer.h"

#include <cmath>

#include "model/inventory.h"
#include "model/items.h"
#include "model/tasks.h"
#include "platform/image.h"
#include "platform/key_record.h"
#include "platform/settings.h"
#include "records/session_record.h"
#include "shell/areas.h"
#include "ui/status_bar.h"

bool RunTimerShown = false;

namespace {
bool Remember = false;
bool Pinned = false;

std::vector<Split> Splits;
std::vector<Split> Best;
bool BestGiven = false;
int BestGame = 0;  // which of its session's games the best run was; 0 not known

long long RunStartMs = 0;  // the game time the current game began at

// What the last watch saw.
int SeenTaskState[TaskCount];
bool StoneSplitNoted[4];
long long StoneCameMs[4];  // the in-game time each stone last came into the bag; -1 while not held
const char* const StoneItems[4] = {itemName(ItemAirStone), itemName(ItemEarthStone), itemName(ItemFireStone), itemName(ItemWaterStone)};
const char* const StoneSplits[4] = {"air-stone", "earth-stone", "fire-stone", "water-stone"};
const char* const TaskSplits[6] = {"task-1-started", "task-1-done", "task-2-started",
                                   "task-2-done",    "task-3-started", "task-3-done"};
const char* const FinishSplit = "finish";

// The split on show, until the game time given.
int ShownSplit = -1;
long long ShownUntilMs = 0;
constexpr long long SplitShownMs = 4000;

// In the order of their times: a stone's split may be noted after a later moment was.
void addSplit(const std::string& name, long long ms) {
    size_t at = Splits.size();
    while (at > 0 && Splits[at - 1].ms > ms) --at;
    Splits.insert(Splits.begin() + static_cast<long>(at), {name, ms});
    ShownSplit = static_cast<int>(at);
    ShownUntilMs = gameTimeMs() + SplitShownMs;
}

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

const char* const BestWasAFirstGame = " vs first game";
const char* const BestWasContinued = " vs continued";
// How long the title's note says what F2 did.
constexpr int RunTimerNoteMs = 2000;
const char* const RunTimerOnNote = "#Run timer on";
const char* const RunTimerOffNote = "#Run timer off";

void runTimerKey() {
    toggleRunTimer();
    if (GameState == StateTitle) showStatusNote(RunTimerShown ? RunTimerOnNote : RunTimerOffNote, true, RunTimerNoteMs);
}

void loadRunTimerSetting() { RunTimerShown = settingValue("timer", "0") == "1"; }

std::string runTimeText(long long ms) {
    if (ms < 0) ms = 0;
    const long long tenths = ms / 100;
    const long long seconds = tenths / 10 % 60, minutes = tenths / 600;
    return std::to_string(minutes) + ":" + (seconds < 10 ? "0" : "") + std::to_string(seconds) + "." +
           std::to_string(tenths % 10);
}

std::string splitLabel(const std::string& name) {
    for (int i = 0; i < 4; ++i)
        if (name == StoneSplits[i]) {
            std::string label = StoneItems[i];
            label[label.find('_')] = ' ';
            return label;
        }
    if (name.rfind("task-", 0) == 0 && name.size() > 6)
        return "Task " + name.substr(5, 1) + (name.find("started") != std::string::npos ? " begun" : " done");
    if (name == FinishSplit) return "Finished";
    return name;
}

bool operator==(const Split& a, const Split& b) { return a.name == b.name && a.ms == b.ms; }

bool knownSplitName(const std::string& name) {
    for (const char* n : TaskSplits)
        if (name == n) return true;
    for (const char* n : StoneSplits)
        if (name == n) return true;
    return name == FinishSplit;
}

std::string splitsProblem(const std::vector<Split>& splits, long long inGameMs) {
    if (splits.empty() || splits.back().name != FinishSplit) return "its splits do not end with the finish";
    if (splits.back().ms <= 0) return "its finish comes at no time at all";
    if (splits.back().ms != inGameMs) return "its finish is not its in-game time";
    for (size_t i = 0; i < splits.size(); ++i) {
        const Split& s = splits[i];
        if (!knownSplitName(s.name)) return "no split is called \"" + shownText(s.name, 40) + "\"";
        for (size_t j = 0; j < i; ++j)
            if (splits[j].name == s.name) return "its split " + s.name + " is given twice";
        if (s.ms < 0 || s.ms > splits.back().ms || (i > 0 && s.ms < splits[i - 1].ms))
            return "its split " + s.name + " comes at an impossible time";
    }
    return "";
}

void startRunSplits() {
    Splits.clear();
    ShownSplit = -1;
    RunStartMs = gameTimeMs();
    for (int t = 0; t < TaskCount; ++t) SeenTaskState[t] = TaskLog[t].state;
    for (int i = 0; i < 4; ++i) {
        StoneSplitNoted[i] = hasItems(StoneItems[i], 1) != 0;
        StoneCameMs[i] = StoneSplitNoted[i] ? 0 : -1;
    }
}

long long runStartMs() { return RunStartMs; }
long long inGameMs() { return gameTimeMs() - RunStartMs; }

namespace {
// A game goes on in every state but the title, the completion page included (the last task ends
// as it comes); its places are the rows that are no page.
bool inAGame() {
    const AreaOps* area = areaOf(GameState);
    return area && area->state != StateTitle;
}
bool inAPlace() {
    const AreaOps* area = areaOf(GameState);
    return area && !area->page;
}
}  // namespace

void watchForSplits() {
    if (!inAGame()) return;
    const long long ms = inGameMs();
    for (int t = 0; t < 3; ++t) {
        const int state = TaskLog[t].state;
        if (state == SeenTaskState[t]) continue;
        if (SeenTaskState[t] < TaskActive && state >= TaskActive) addSplit(TaskSplits[2 * t], ms);
        if (SeenTaskState[t] < TaskCompleted && state >= TaskCompleted) addSplit(TaskSplits[2 * t + 1], ms);
        SeenTaskState[t] = state;
    }
    for (int i = 0; i < 4; ++i) {
        if (!hasItems(StoneItems[i], 1)) {
            StoneCameMs[i] = -1;  // lost (to a ghost, a spike): a later find is what counts
            continue;
        }
        if (StoneCameMs[i] < 0) StoneCameMs[i] = ms;
        // Held for good once the player is back in the town with it; noted once, at its last find.
        if (StoneSplitNoted[i] || GameState != StateTown) continue;
        StoneSplitNoted[i] = true;
        addSplit(StoneSplits[i], StoneCameMs[i]);
    }
}

void finishRunSplits(long long ms) {
    Splits.push_back({FinishSplit, ms});
    // The reference for the next game: this one, when it beat the best.
    if (bestRunMs() < 0 || ms < bestRunMs()) {
        Best = Splits;
        BestGame = gamesBegun();
    }
}

const std::vector<Split>& runSplits() { return Splits; }

void forgetBestSplits() {
    Best.clear();
    BestGame = 0;
    BestGiven = true;
}

void setBestRunGame(int game) { BestGame = game > 0 ? game : 0; }

int bestRunGame() { return BestGame; }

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
    BestGame = 0;
    BestGiven = false;
    ShownSplit = -1;
}

long long bestRunMs() {
    const Split* finish = bestSplitNamed(FinishSplit);
    return finish ? finish->ms : -1;
}

bool bestSplitsGiven() { return BestGiven; }

void endGivenBestSplits() { BestGiven = false; }

void drawRunTimer() {
    if (!(RunTimerShown || Pinned) || !inAPlace()) return;
    // Right of the eleven bag slots, under the status line: nothing of the game is drawn there.
    const int x = 448, y = Screen.height - 46;
    setTextColour(0xFFFFFFFF);
    drawText(Screen, x, y, "Time " + runTimeText(inGameMs()));
    if (ShownSplit < 0 || ShownSplit >= static_cast<int>(Splits.size()) || gameTimeMs() >= ShownUntilMs) return;
    const Split& split = Splits[ShownSplit];
    setTextColour(0xFFFFC800);
    drawText(Screen, x, y + 15, splitLabel(split.name) + " " + runTimeText(split.ms));
    const Split* best = bestSplitNamed(split.name);
    if (!best) return;
    const long long difference = split.ms - best->ms;
    const bool ahead = difference < 0;
    setTextColour(ahead ? 0xFF00C800 : difference == 0 ? 0xFFFFFFFF : 0xFFC80000);
    // A first game set against a continued best run, or the other way round: not the same race,
    // and the line says which the best run was instead of ahead or behind (the sign tells that).
    const bool otherStart = BestGame > 0 && (BestGame == 1) != (gamesBegun() == 1);
    drawText(Screen, x, y + 30,
             std::string(ahead ? "-" : "+") + runTimeText(std::llabs(difference)) +
                 (otherStart ? (BestGame == 1 ? BestWasAFirstGame : BestWasContinued)
                  : ahead    ? " ahead"
                  : difference == 0 ? " even"
                                    : " behind"));
}
