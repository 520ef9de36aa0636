#include "driver.h"

#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/headless.h"
#include "platform/platform.h"
#include "shell/game.h"
#include "shell/replay.h"

namespace {

// The game and the walkthrough take turns: the game runs while GameTurn is set, and hands the
// turn back at each of its pauses.
std::mutex Turn;
std::condition_variable TurnChanged;
bool GameTurn = false;
bool StopAsked = false;
bool GameEnded = false;
std::thread GameThread;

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
    std::unique_lock<std::mutex> lock(Turn);
    GameTurn = false;
    TurnChanged.notify_all();
    TurnChanged.wait(lock, [] { return GameTurn; });
    if (StopAsked) throw ProgramExit{0};
}

void runGameThread() {
    try {
        runGame();
    } catch (const ProgramExit&) {
    }
    std::lock_guard<std::mutex> lock(Turn);
    GameEnded = true;
    GameTurn = false;
    TurnChanged.notify_all();
}

void giveTurn() {
    std::unique_lock<std::mutex> lock(Turn);
    if (GameEnded) throw WalkthroughFailure{Section + ": the game has ended"};
    GameTurn = true;
    TurnChanged.notify_all();
    TurnChanged.wait(lock, [] { return !GameTurn; });
    if (GameEnded && !StopAsked) throw WalkthroughFailure{Section + ": the game has ended"};
}

void record(const std::string& line) { Events.push_back({headlessNowMs(), line}); }

}  // namespace

void startDriver() {
    headlessReset();
    Events.clear();
    Dumps.clear();
    StopAsked = GameEnded = false;
    headlessSetClockHook(atPause);
    GameTurn = true;
    GameThread = std::thread(runGameThread);
    std::unique_lock<std::mutex> lock(Turn);
    TurnChanged.wait(lock, [] { return !GameTurn; });
}

void stopDriver() {
    record("# the end");
    {
        std::lock_guard<std::mutex> lock(Turn);
        StopAsked = true;
        GameTurn = true;
        TurnChanged.notify_all();
    }
    GameThread.join();
    headlessSetClockHook(nullptr);
}

void tick() { giveTurn(); }

void tickFor(int milliseconds) {
    const long long end = headlessNowMs() + milliseconds;
    while (headlessNowMs() < end) tick();
}

void tickUntil(const std::function<bool()>& condition, int maxMilliseconds, const std::string& what) {
    const long long end = headlessNowMs() + maxMilliseconds;
    while (!condition()) {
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
    tickFor(milliseconds - 10);
    releaseKey(scancode);
}

bool gameIsWaiting() { return PassesSeen[0] == PassesSeen[1] && PassesSeen[1] == PassesSeen[2]; }

int answerWaits(int maxWaits, const std::function<bool()>& stop) {
    int answered = 0;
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
    if (!ShotFolder.empty()) record("shot " + ShotFolder + "/" + name + ".bmp");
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
        if (e.timeMs > last) out << "wait " << e.timeMs - last << "\n";
        last = e.timeMs;
        out << e.line << "\n";
    }
    return out.str();
}
