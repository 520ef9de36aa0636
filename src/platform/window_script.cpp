// The replay runner's controls over the window backend, for watching a record in a real window
// at the game's own speed (tumblewick-watch): the script's keys reach the game at the end of
// each pause, as in a replay, and the timer follows the record's clock lines.
#include "platform/headless.h"
#include "platform/image.h"
#include "platform/key_record.h"
#include "platform/platform_internal.h"

void headlessPressKey(int scancode) { recordKeyEvent(scancode, true); }
void headlessReleaseKey(int scancode) { recordKeyEvent(scancode, false); }
void headlessTypeKey(int code) { queueTypedKey(code); }
void headlessLetGo() { clearAllKeys(); }
int64_t headlessNowMs() { return gameTimeMs(); }
void headlessSetClockHook(std::function<void()> hook) { setPauseHook(std::move(hook)); }
void headlessSetClock(int64_t microseconds) { setScriptClock(microseconds); }
const Image& headlessPresentedScreen() { return presentedPicture(); }
int headlessPresentCount() { return 0; }
void headlessKeepPresentedCopy(bool) {}
// A watch's help names the keys of the window or page it plays in (no record holds `device`).
void headlessPlayOn(KeysDevice) {}

const std::vector<SoundPlayRecord>& headlessSoundPlays() {
    static const std::vector<SoundPlayRecord> none;
    return none;
}

void headlessReset() {
    setPauseHook(nullptr);
    resetKeyQueues();
    restartRandom();
    followScriptClock(true);
}
