// tumblewick: the game in a window.
#include <cstdlib>

#include "platform/platform.h"
#include "shell/game.h"
#include "shell/run_timer.h"
#include "shell/session_record.h"
#include "shell/settings.h"

namespace {
void showOrHideRunTimer(int scancode) {
    if (scancode == KeyF2) toggleRunTimer();
}
}  // namespace

int main() {
    if (!findGameFolders()) endProgram(1);
    loadSettings();
    loadRunTimerSetting();
    rememberRunTimer(true);
    setConvenienceKeyHandler(showOrHideRunTimer);
    // The session's keys are kept from the start, and written out however the program ends.
    startSessionRecord(true);
    std::atexit(sessionEnded);
    const int status = runGame();
    sessionEnded();
    endProgram(status);
}
