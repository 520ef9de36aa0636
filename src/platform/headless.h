// The headless backend's controls, for tests and the replay runner: keys and typed characters
// are supplied from outside, time is virtual and moves only through the game's pauses and waits.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/image.h"
#include "platform/window.h"


// Thrown by endProgram() on the headless backend, so that the runner or a test gets the status.
struct ProgramExit {
    int status;
};

struct SoundPlayRecord {
    int64_t timeMs;
    int sample;
};

void headlessPressKey(int scancode);
void headlessReleaseKey(int scancode);
void headlessTypeKey(int code);
// Every key up and every unread press forgotten, as when the window loses focus.
void headlessLetGo();
int64_t headlessNowMs();
// The timer reads the given microseconds now, and moves on with the virtual clock from there
// (a replay's `clock`); until then it reads the virtual clock itself.
void headlessSetClock(int64_t microseconds);
// Called after every advance of the virtual clock (each pause), with the clock already moved on.
void headlessSetClockHook(std::function<void()> hook);
// The picture the window would show now: the screen as last presented.
const Image& headlessPresentedScreen();
int headlessPresentCount();
// Each present copies the screen, so that the picture shown can be told from one being drawn.
// Who looks only between passes (the replay runner, the walkthrough: the game never pauses in
// the middle of drawing a frame, and every draw outside a frame presents at once) may do without
// the copy, which is half the cost of a pass here; the screen is then the picture shown.
void headlessKeepPresentedCopy(bool keep);
const std::vector<SoundPlayRecord>& headlessSoundPlays();
// The keys the help page names: the window's unless told (a replay's `device`).
void headlessPlayOn(KeysDevice device);
// Puts the backend back to its start: clock 0, no keys, empty queues, nothing presented, a copy
// kept at each present, the window's keys.
void headlessReset();
