// The session's keys as the game saw them, and the game time they came at. Game time is the sum
// of the pauses the game asked for, counted the same way on every backend, so a list of key
// events and their game times drives the headless backend through the same passes again.
//
// The window and the page gather their events whenever the game looks at the keys, but apply
// them only at the end of a pause, the one place where a replay script's commands take effect:
// that way the game meets each event at the same point of its work on every backend.
//
// The timer: a session that keeps its keys reads the timer as game time plus an offset. The
// offset is set again from the real clock at the first reading after a pause (the game reads it
// only at the start and the end of a game); every setting is kept as a clock event, so a
// replay's timer reads what the window's read.
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/key_record.h"
#include "platform/keys.h"
#include "platform/platform_internal.h"

namespace {
int64_t GameTimeMs = 0;
bool Keeping = false;
std::vector<KeptKeyEvent> Kept;

struct Gathered {
    int kind;
    int value;
};
std::vector<Gathered> GatheredEvents;

void (*ConvenienceHandler)(int scancode) = nullptr;
std::function<void()> PauseHook;  // a script's, when one drives the window (watching a record)

bool FollowsScript = false;  // the timer follows a script's clock lines, not the real clock
int64_t ScriptOffsetUs = 0;

int64_t OriginUs = 0;       // the real clock when keeping began
int64_t ClockOffsetUs = 0;  // the timer's reading minus game time, in microseconds
bool ClockChecked = false;  // since the last pause

int64_t realClockUs() { return std::llround(backendTimerSeconds() * 1e6) - OriginUs; }
}  // namespace

int64_t gameTimeMs() { return GameTimeMs; }

void advanceGameTime(int milliseconds) {
    GameTimeMs += milliseconds;
    ClockChecked = false;
}

void noteKeyEvent(int kind, int64_t value) {
    if (Keeping) Kept.push_back({GameTimeMs, kind, value});
}

void keepKeyEvents(bool keep) {
    Keeping = keep;
    Kept.clear();
    OriginUs = 0;
    OriginUs = keep ? realClockUs() : 0;
    ClockOffsetUs = -GameTimeMs * 1000;
    ClockChecked = false;
}

bool keepingKeyEvents() { return Keeping; }

const std::vector<KeptKeyEvent>& keptKeyEvents() { return Kept; }

void resetKeyRecord() {
    GameTimeMs = 0;
    GatheredEvents.clear();
    Kept.clear();
    OriginUs = 0;
    ClockOffsetUs = 0;
    ClockChecked = false;
}

void setConvenienceKeyHandler(void (*handler)(int scancode)) { ConvenienceHandler = handler; }

void pressConvenienceKey(int scancode) {
    noteKeyEvent(KeptConvenience, scancode);
    if (ConvenienceHandler) ConvenienceHandler(scancode);
}

void keepShadowNote(int64_t check) { noteKeyEvent(KeptShadow, check); }

void gatherKeyEvent(int scancode, bool down) {
    if (scancode > 0 && scancode < KeyCount) GatheredEvents.push_back({down ? KeptDown : KeptUp, scancode});
}
void gatherTypedKey(int code) { GatheredEvents.push_back({KeptTyped, code}); }
void gatherLetGo() { GatheredEvents.push_back({KeptLetGo, 0}); }
void gatherConvenienceKey(int scancode) { GatheredEvents.push_back({KeptConvenience, scancode}); }

void setPauseHook(std::function<void()> hook) { PauseHook = std::move(hook); }

void followScriptClock(bool follow) {
    FollowsScript = follow;
    ScriptOffsetUs = 0;
}

void setScriptClock(int64_t microseconds) { ScriptOffsetUs = microseconds - GameTimeMs * 1000; }

void applyGatheredKeys() {
    if (PauseHook) PauseHook();
    if (GatheredEvents.empty()) return;
    // Taken first: a convenience key's handler may look at the keys again.
    std::vector<Gathered> events;
    events.swap(GatheredEvents);
    for (const Gathered& e : events) {
        switch (e.kind) {
            case KeptDown: recordKeyEvent(e.value, true); break;
            case KeptUp: recordKeyEvent(e.value, false); break;
            case KeptTyped: queueTypedKey(e.value); break;
            case KeptLetGo:
                clearAllKeys();
                noteKeyEvent(KeptLetGo, 0);
                break;
            case KeptConvenience: pressConvenienceKey(e.value); break;
            default: break;
        }
    }
}

double timerSeconds() {
    if (FollowsScript) return static_cast<double>(GameTimeMs * 1000 + ScriptOffsetUs) / 1e6;
    if (!Keeping) return backendTimerSeconds();
    if (!ClockChecked) {
        ClockChecked = true;
        const int64_t real = realClockUs();
        if (real != GameTimeMs * 1000 + ClockOffsetUs) {
            ClockOffsetUs = real - GameTimeMs * 1000;
            noteKeyEvent(KeptClock, real);
        }
    }
    return static_cast<double>(GameTimeMs * 1000 + ClockOffsetUs) / 1e6;
}
