// tumblewick: the game in a window.
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/data_folders.h"
#include "platform/key_record.h"
#include "platform/keys.h"
#include "platform/programs.h"
#include "platform/window.h"
#include "records/run_timer.h"
#include "records/session_record.h"
#include "records/shadow.h"
#include "shell/game.h"
#include "shell/help.h"
#include "shell/options.h"
#include "shell/watch_key.h"

namespace {
// The window's own keys: F2 the run timer; W on the title plays the best run in a window of its
// own, the game's hidden meanwhile, and comes back to the title.
void conveniences(int scancode) {
    if (scancode == KeyF2) runTimerKey();
    if (scancode == KeyF3) shadowKeyPressed();
    if (scancode == KeyW && GameState == StateTitle) watchBestRun();
}
}  // namespace

int main(int argc, char** argv) {
    const GameOptions options = parseGameOptions(std::vector<std::string>(argv + 1, argv + argc));
    int status = 0;
    if (answeredWithoutPlaying("tumblewick", options.error, options.help, options.version, gameOptionsHelp(), status))
        return status;
    if (!options.dataFolder.empty()) nameDataFolder(options.dataFolder);
    chooseWindowStart(options.fullscreen, options.scale);
    if (!findGameFolders()) endProgram(1);
    PlayedByAPlayer = true;
    rememberRunTimer(true);
    // F3's shadow: worked out by the replay runner beside the game while the game goes on (in
    // the page, which has no processes, by a Worker of its own).
    rememberShadow(true);
#ifdef __EMSCRIPTEN__
    setShadowAsker(askPageForShadow);
#else
    setShadowChildStarter(startRaceProgram, false);
#endif
    if (!options.shadow.empty()) raceShadowOf(options.shadow, true);
    setConvenienceKeyHandler(conveniences);
    // The session's keys are kept from the start, and written out however the program ends;
    // the run timer's setting is read once start-up has the save folder ready (the page's
    // storage puts settings.ini there when the screen opens).
    startSessionRecord(true);
    std::atexit(sessionEnded);
    const int played = runGame();
    sessionEnded();
    endProgram(played);
}
