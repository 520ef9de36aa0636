/*
 * Runs the game and the walkthrough as two contexts on one thread and hands the turn between them
 * with swapcontext. startDriver builds the game's context and lets it run to its first pause; from
 * then on each tick resumes it until the clock hook, atPause, switches back. Key changes, dumps,
 * pictures and section titles go into one list stamped with game time, which recordedScript turns
 * into replay lines with waits between them. An unmet expectation throws WalkthroughFailure in the
 * caller, and stopDriver ends the game by making its pause throw ProgramExit.
 */
#include "driver.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <ucontext.h>

#include "platform/headless.h"
#include "platform/keys.h"
#include "records/replay.h"
#include "shell/game.h"

namespace {

// The game and the walkthrough take turns on one thread: the game runs on a stack of its own
// and hands the turn back at each of its pauses (a switch of contexts, far cheaper than waking
// another thread a hundred times a second of game time).
ucontext_t WalkthroughContext, GameContext;
std::vector<char> GameStack(8 << 20);
bool StopAsked = false;
bool GameEnded = false;

// LoopPasses at the last three pauses, newest last.
long PassesSeen[3] = {-1, -2, -3};

struct Event {
    long long timeMs;
    std::string line;
};
std::vector<Event> Events;
std::vector<std::pair<std::string, std::string>> Dumps;
std::string Section = "start";
std::string ShotFolder;
bool Pressed[KeyCount];

void atPause() {
    PassesSeen[0] = PassesSeen[1];
    PassesSeen[1] = PassesSeen[2];
    PassesSeen[2] = LoopPasses;
    swapcontext(&GameContext, &WalkthroughContext);
    // Thrown on the game's own stack, so the objects of runGame are destroyed on the way out;
    // runGameContext catches it, since an exception must not leave a context's entry function.
    if (StopAsked) throw ProgramExit{0};
}

void runGameContext() {
    try {
        runGame();
    } catch (const ProgramExit&) {
    }
    GameEnded = true;
    // Returning ends the context and resumes the walkthrough (uc_link).
}

void giveTurn() {
    // A finished context must not be resumed, as its saved state points into a stack already
    // unwound; the second test catches a game that ends during this very turn.
    if (GameEnded) throw WalkthroughFailure{Section + ": the game has ended"};
    swapcontext(&WalkthroughContext, &GameContext);
    if (GameEnded && !StopAsked) throw WalkthroughFailure{Section + ": the game has ended"};
}

void record(const std::string& line) { Events.push_back({headlessNowMs(), line}); }

}  // namespace

void startDriver() {
    headlessReset();
    headlessKeepPresentedCopy(false);  // the walkthrough looks only between passes
    Events.clear();
    Dumps.clear();
    StopAsked = GameEnded = false;
    headlessSetClockHook(atPause);
    // makecontext needs a context already filled by getcontext, with its stack and uc_link set
    // first.
    getcontext(&GameContext);
    GameContext.uc_stack.ss_sp = GameStack.data();
    GameContext.uc_stack.ss_size = GameStack.size();
    GameContext.uc_link = &WalkthroughContext;
    makecontext(&GameContext, runGameContext, 0);
    swapcontext(&WalkthroughContext, &GameContext);
}

void stopDriver() {
    // Its time stamp gives the script a closing wait, so the time after the last key is kept.
    record("# the end");
    StopAsked = true;
    if (!GameEnded) swapcontext(&WalkthroughContext, &GameContext);
    headlessSetClockHook(nullptr);
}

std::function<void()> TickObserver;

void setTickObserver(std::function<void()> observer) { TickObserver = std::move(observer); }

void tick() {
    giveTurn();
    if (TickObserver) TickObserver();
}

void tickFor(int milliseconds) {
    // Ends at the first pause at or past the mark: 25 ms at 10 ms a pause takes three ticks, and
    // zero or less takes none.
    const long long end = headlessNowMs() + milliseconds;
    while (headlessNowMs() < end) tick();
}

void tickUntil(const std::function<bool()>& condition, int maxMilliseconds, const std::string& what) {
    const long long end = headlessNowMs() + maxMilliseconds;
    while (!condition()) {
        // The condition is tested before the clock, so one that comes true on the last tick still
        // counts.
        if (headlessNowMs() >= end) throw WalkthroughFailure{Section + ": " + what};
        tick();
    }
}

bool keyIsPressed(int scancode) { return scancode > 0 && scancode < KeyCount && Pressed[scancode]; }

void pressKey(int scancode) {
    if (scancode > 0 && scancode < KeyCount) Pressed[scancode] = true;
    pressReplayKeys({scancode});
    record("press " + replayKeyName(scancode));
}

void releaseKey(int scancode) {
    if (scancode > 0 && scancode < KeyCount) Pressed[scancode] = false;
    releaseReplayKeys({scancode});
    record("release " + replayKeyName(scancode));
}

void holdKey(int scancode, int milliseconds) {
    pressKey(scancode);
    tick();
    // The tick above already used 10 ms: for 20 ms this waits 10 more, and for 10 or less nothing.
    tickFor(milliseconds - 10);
    releaseKey(scancode);
}

bool gameIsWaiting() { return PassesSeen[0] == PassesSeen[1] && PassesSeen[1] == PassesSeen[2]; }

int answerWaits(int maxWaits, const std::function<bool()>& stop) {
    int answered = 0;
    // Three pauses refill PassesSeen, so that gameIsWaiting judges only what came after the key.
    tickFor(30);
    while (gameIsWaiting() && !(stop && stop())) {
        if (answered == maxWaits) throw WalkthroughFailure{Section + ": more waits than expected"};
        holdKey(KeySpace, 20);
        tickFor(30);
        ++answered;
    }
    return answered;
}

std::string dumpNow(const std::string& name) {
    std::string json = dumpStateJson();
    const std::string path = "walkthrough-" + name + ".json";
    std::ofstream(path) << json;
    Dumps.push_back({name, json});
    record("dump " + path);
    return json;
}

const std::vector<std::pair<std::string, std::string>>& dumpsTaken() { return Dumps; }

void setShotFolder(const std::string& folder) { ShotFolder = folder; }

void shotNow(const std::string& name) {
    // Under a plain name, in the folder the script plays in: run_walkthrough.sh takes it to the folder.
    if (!ShotFolder.empty()) record("shot " + name + ".bmp");
}

void check(bool condition, const std::string& what) {
    if (!condition) throw WalkthroughFailure{Section + ": " + what};
}

void beginSection(const std::string& name) {
    Section = name;
    record("# " + name);
    std::printf("walkthrough: %s (game time %.1f s)\n", name.c_str(), headlessNowMs() / 1000.0);
    std::fflush(stdout);
}

std::string recordedScript() {
    std::ostringstream out;
    out << "# Tumblewick walkthrough: a whole game from the title to the completion page.\n"
        << "# Written by tumblewick-walkthrough; run it with tumblewick-replay in a copy of the game folder.\n";
    long long last = 0;
    for (const Event& e : Events) {
        // Events at 0, 30, 30 and 50 ms give waits of 30 and 20; lines of the same moment follow
        // each other with no wait.
        if (e.timeMs > last) out << "wait " << e.timeMs - last << "\n";
        last = e.timeMs;
        out << e.line << "\n";
    }
    return out.str();
}
