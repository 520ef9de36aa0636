// Keys and typed keys, pauses, the timer and the fixed-seed random generator, shared by both
// backends; the backends feed the key events and provide the clock.
#include <random>
#include <vector>

#include "platform/platform.h"
#include "platform/platform_internal.h"

namespace {
std::mt19937 Random(20101130u);
}

double randomUnit() { return static_cast<double>(Random()) / 4294967296.0; }

void restartRandom() { Random.seed(20101130u); }

namespace {
bool Held[KeyCount];
// 0 when the key has no unread press; otherwise 1 + the pauses made since that press.
// A press is remembered until the key is next read, but only through the next pass or two:
// a tap made while the game was not looking at that key (during a step, or a conversation
// that only waits for Space and Escape) is not acted on long afterwards.
int UnreadPress[KeyCount];
constexpr int LongestUnreadPress = 1;
std::vector<int> Typed;
size_t TypedTotal = 0;     // every key ever queued
size_t TypedNoticed = 0;   // TypedTotal at the last read or pause-until-typed
bool WaitingForTypedKey = false;
}  // namespace

bool typedKeyWanted() { return WaitingForTypedKey; }

void recordKeyEvent(int scancode, bool down) {
    if (scancode <= 0 || scancode >= KeyCount) return;
    Held[scancode] = down;
    if (down) UnreadPress[scancode] = 1;
    noteKeyEvent(down ? KeptDown : KeptUp, scancode);
}

void clearAllKeys() {
    for (int k = 0; k < KeyCount; ++k) {
        Held[k] = false;
        UnreadPress[k] = 0;
    }
}

void queueTypedKey(int code) {
    Typed.push_back(code);
    ++TypedTotal;
    noteKeyEvent(KeptTyped, code);
}

bool keyDown(int scancode) {
    if (scancode <= 0 || scancode >= KeyCount) return false;
    pumpEvents();
    bool down = Held[scancode] || UnreadPress[scancode] != 0;
    UnreadPress[scancode] = 0;
    return down;
}

int readTypedKey() {
    pumpEvents();
    TypedNoticed = TypedTotal;
    if (Typed.empty()) return -1;
    int code = Typed.front();
    Typed.erase(Typed.begin());
    return code;
}

int waitTypedKey() {
    WaitingForTypedKey = true;
    pumpEvents();
    while (Typed.empty()) pause(10);
    WaitingForTypedKey = false;
    return readTypedKey();
}

void pauseUntilKeyTyped() {
    WaitingForTypedKey = true;
    pumpEvents();
    while (TypedTotal == TypedNoticed) pause(10);
    WaitingForTypedKey = false;
    TypedNoticed = TypedTotal;
}

void pause(int milliseconds) {
    for (int& press : UnreadPress)
        if (press != 0 && ++press > 1 + LongestUnreadPress) press = 0;
    if (milliseconds > 0) {
        advanceGameTime(milliseconds);
        backendPause(milliseconds);
    }
    pumpEvents();
    if (milliseconds > 0) applyGatheredKeys();
}

void resetKeyQueues() {
    clearAllKeys();
    Typed.clear();
    TypedTotal = TypedNoticed = 0;
    WaitingForTypedKey = false;
    resetKeyRecord();
}
