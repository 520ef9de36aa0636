// Keys and typed keys, pauses, the timer and the fixed-seed random generator, shared by every
// backend; the backends feed the key events and provide the clock.
#include <cmath>
#include <random>
#include <vector>

#include "platform/clock.h"
#include "platform/image.h"
#include "platform/key_record.h"
#include "platform/keys.h"
#include "platform/platform_internal.h"
#include "platform/random.h"

namespace {
std::mt19937 Random(20101130u);
}

double randomUnit() { return static_cast<double>(Random()) / 4294967296.0; }

int randomBelow(int n) { return static_cast<int>(std::floor(randomUnit() * n)); }

void restartRandom() { Random.seed(20101130u); }

namespace {
bool Held[KeyCount];
// 0 when the key has no unread press; otherwise 1 + the pauses made since that press. A press
// is remembered until the key is next read, for at most TapPauses pauses; older, it is not acted on.
int UnreadPress[KeyCount];
int TapPauses = 0;
// Keys that act once: a key that went down while a wait ran belongs to that wait. Once the wait
// is over it reads as up until it has been released and pressed again.
bool Spent[KeyCount];
unsigned long long Presses = 0;           // every press ever recorded
unsigned long long PressNumber[KeyCount];  // Presses at the key's last press
unsigned long long ReleaseNumber[KeyCount];  // Presses at the key's last release
std::vector<int> Typed;
size_t TypedTotal = 0;     // every key ever queued
size_t TypedNoticed = 0;   // TypedTotal at the last read or pause-until-typed
bool WaitingForTypedKey = false;
bool Asking = false;  // the wait for a typed key answers a question (the quit prompt's Y/N)
}  // namespace

bool typedKeyWanted() { return WaitingForTypedKey; }
bool questionAsked() { return WaitingForTypedKey && Asking; }

void recordKeyEvent(int scancode, bool down) {
    if (scancode <= 0 || scancode >= KeyCount) return;
    if (down && !Held[scancode]) PressNumber[scancode] = ++Presses;
    if (!down && Held[scancode]) ReleaseNumber[scancode] = Presses;
    if (!down || !Held[scancode]) Spent[scancode] = false;
    Held[scancode] = down;
    if (down) UnreadPress[scancode] = 1;
    noteKeyEvent(down ? KeptDown : KeptUp, scancode);
}

void clearAllKeys() {
    for (int k = 0; k < KeyCount; ++k) {
        if (Held[k]) ReleaseNumber[k] = Presses;
        Held[k] = false;
        UnreadPress[k] = 0;
        Spent[k] = false;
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
    bool down = !Spent[scancode] && (Held[scancode] || UnreadPress[scancode] != 0);
    UnreadPress[scancode] = 0;
    return down;
}

void rememberTapsFor(int pauses) { TapPauses = pauses > 0 ? pauses : 0; }

unsigned long long keyPressMark() { return Presses; }

unsigned long long keyReleaseMark(int scancode) {
    return scancode > 0 && scancode < KeyCount ? ReleaseNumber[scancode] : Presses;
}

void spendKeysPressedSince(unsigned long long mark, unsigned long long before) {
    pumpEvents();
    for (int k = 0; k < KeyCount; ++k) {
        if (PressNumber[k] <= mark || PressNumber[k] > before) continue;
        UnreadPress[k] = 0;
        if (Held[k]) Spent[k] = true;
    }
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
    const unsigned long long mark = keyPressMark();
    WaitingForTypedKey = Asking = true;
    pumpEvents();
    while (Typed.empty()) pause(10);
    WaitingForTypedKey = Asking = false;
    spendKeysPressedSince(mark);
    return readTypedKey();
}

void pauseUntilKeyTyped() {
    const unsigned long long mark = keyPressMark();
    WaitingForTypedKey = true;
    pumpEvents();
    while (TypedTotal == TypedNoticed) pause(10);
    WaitingForTypedKey = false;
    spendKeysPressedSince(mark);
    TypedNoticed = TypedTotal;
}

namespace {
bool InPause = false;
long long PresentAgainAtMs = -1;  // game time at which the screen is presented again, or -1
}

bool insidePause() { return InPause; }

void presentAgainAfter(int milliseconds) { PresentAgainAtMs = gameTimeMs() + (milliseconds > 0 ? milliseconds : 0); }

void pause(int milliseconds) {
    for (int& press : UnreadPress)
        if (press != 0 && ++press > 1 + TapPauses) press = 0;
    // Game time has moved on from here: a program that ends before the pause returns (its window
    // closed, a replay's script over) has played its pass whole.
    InPause = true;
    if (milliseconds > 0) {
        advanceGameTime(milliseconds);
        backendPause(milliseconds);
    }
    pumpEvents();
    if (milliseconds > 0) applyGatheredKeys();
    InPause = false;
    // A note shown over the window's picture for a moment: the picture is presented again, whole.
    if (PresentAgainAtMs >= 0 && gameTimeMs() >= PresentAgainAtMs) {
        PresentAgainAtMs = -1;
        lockScreen();
        unlockScreen();
    }
}

void resetKeyQueues() {
    InPause = false;
    PresentAgainAtMs = -1;
    clearAllKeys();
    Typed.clear();
    TypedTotal = TypedNoticed = 0;
    WaitingForTypedKey = false;
    resetKeyRecord();
}
