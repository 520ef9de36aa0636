// The session's keys as the game met them, and game time.
#pragma once

#include <cstdint>
#include <vector>

// The session's keys, kept as the game met them (key_record.cpp). Game time is the sum of the
// pauses asked for so far. While keys are kept, the timer reads game time plus an offset that
// is set again from the real clock (and kept as a clock event) wherever the two part.
enum KeptKind : int { KeptDown, KeptUp, KeptTyped, KeptLetGo, KeptClock, KeptConvenience, KeptShadow };
struct KeptKeyEvent {
    int64_t timeMs;  // game time
    int kind;
    int64_t value;   // scancode, character code, or the timer's reading in microseconds
};
int64_t gameTimeMs();
void keepKeyEvents(bool keep);  // starts (or stops) keeping, with an empty list
bool keepingKeyEvents();
const std::vector<KeptKeyEvent>& keptKeyEvents();
// Whether the game is inside a pause now (between the pause's start and its end): a program
// that ends there has played its pass to the end.
bool insidePause();
// Keys that belong to the player's conveniences, not to the game (F2): the backends hand them
// to the handler at the end of a pause, and they are kept with the other keys.
void setConvenienceKeyHandler(void (*handler)(int scancode));
void pressConvenienceKey(int scancode);
// The run a shadow races from now on, by its record's check, kept with the keys.
void keepShadowNote(int64_t check);
