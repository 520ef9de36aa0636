// The headless backend: the screen lives only in memory, time is a virtual clock that moves
// only through the game's pauses and waits, and keys come from the test or replay script.
#include <cstdio>
#include <utility>

#include "platform/headless.h"
#include "platform/image.h"
#include "platform/key_record.h"
#include "platform/platform_internal.h"
#include "platform/programs.h"
#include "platform/sound.h"
#include "platform/window.h"

namespace {
int64_t NowMs = 0;
int64_t ClockOffsetUs = 0;  // the timer's reading minus the virtual clock
std::function<void()> ClockHook;
Image Presented;
int PresentCount = 0;
bool KeepPresentedCopy = true;
std::string Title;
bool SoundReady = false;
int SamplesLoaded = 0;
std::vector<SoundPlayRecord> Plays;
}  // namespace

void setWindowTitle(const std::string& title) { Title = title; }

bool openScreen(int width, int height, int) {
    createImage(Screen, width, height, 0xFF000000);
    createImage(Presented, width, height, 0xFF000000);
    return true;
}

int screenDepth() { return 32; }

void chooseWindowStart(int, int) {}

void showGameUnderWay(bool) {}
void describePicture(const std::string&, const std::string&) {}

namespace {
KeysDevice PlayedOn = KeysOfTheWindow;
}  // namespace
KeysDevice keysDevice() { return PlayedOn; }
void headlessPlayOn(KeysDevice device) { PlayedOn = device; }

void presentScreen() {
    if (KeepPresentedCopy) {
        Presented.width = Screen.width;
        Presented.height = Screen.height;
        Presented.pixels = Screen.pixels;
    }
    ++PresentCount;
}

const Image& presentedPicture() { return KeepPresentedCopy ? Presented : Screen; }

void pumpEvents() {}

void backendPause(int milliseconds) {
    NowMs += milliseconds;
    if (ClockHook) ClockHook();
}

double backendTimerSeconds() { return static_cast<double>(NowMs * 1000 + ClockOffsetUs) / 1e6; }

void endProgram(int status) { throw ProgramExit{status}; }

void soundInit(int, int, int) { SoundReady = true; }

int soundLoadSample(const std::string& path) {
    int slot = ++SamplesLoaded;
    if (!SoundReady) return 0;
    // Read as the other backends read it, so that the same files are refused here.
    std::vector<uint8_t> bytes;
    if (!readSampleFile(path, bytes)) return 0;
    return slot;
}

void soundPlay(int handle) {
    if (handle > 0) Plays.push_back({NowMs, handle - 1});
}

void soundUpdate() {}

// A replay keeps save.dat and screen.bmp in the working directory, beside its shots and dumps,
// wherever the game's data lies: a replay never touches the player's own best time.
std::string backendUserFolder() { return ""; }
bool backendKeepsFilesInWorkingFolder() { return true; }
void backendRefreshFile(const std::string&) {}
bool backendKeepFile(const std::string&, std::string*) { return true; }

void headlessPressKey(int scancode) { recordKeyEvent(scancode, true); }
void headlessReleaseKey(int scancode) { recordKeyEvent(scancode, false); }
void headlessTypeKey(int code) { queueTypedKey(code); }
void headlessLetGo() {
    clearAllKeys();
    noteKeyEvent(KeptLetGo, 0);
}
int64_t headlessNowMs() { return NowMs; }
void headlessSetClock(int64_t microseconds) { ClockOffsetUs = microseconds - NowMs * 1000; }
void headlessSetClockHook(std::function<void()> hook) { ClockHook = std::move(hook); }
const Image& headlessPresentedScreen() { return presentedPicture(); }
void headlessKeepPresentedCopy(bool keep) { KeepPresentedCopy = keep; }
int headlessPresentCount() { return PresentCount; }
const std::vector<SoundPlayRecord>& headlessSoundPlays() { return Plays; }

void headlessReset() {
    NowMs = 0;
    ClockOffsetUs = 0;
    ClockHook = nullptr;
    PresentCount = 0;
    KeepPresentedCopy = true;
    SoundReady = false;
    SamplesLoaded = 0;
    Plays.clear();
    resetKeyQueues();
    restartRandom();
    PlayedOn = KeysOfTheWindow;
}

// No other program of the game runs from here.
bool runCompanion(const std::string&, const std::vector<std::string>&) { return false; }
void watchOnly(int64_t) {}
