#include "shell/watch_key.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/data_folders.h"
#include "platform/image.h"
#include "platform/programs.h"
#include "records/session_record.h"
#include "ui/messages.h"
#include "ui/status_bar.h"

const char* const NoBestRunNote = "#No best run yet: finish a game, and W plays it here.";
const char* const NoWatchProgramNote = "%W cannot play the best run: tumblewick-watch is not beside the game.";
const char* const WatchFailedNote = "%The best run could not be played (the terminal says why).";

namespace {
const char* const WatchProgram = "tumblewick-watch";
}  // namespace

void watchBestRun() {
    const std::string record = savePath(std::string(RunsFolderName) + "/best.txt");
    if (access(record.c_str(), F_OK) != 0) return showStatusNote(NoBestRunNote);
    // A best run of other rules stays the best run, and this build cannot play it.
    if (const std::string note = bestRunUnplayable(); !note.empty()) return showStatusNote(note.c_str());
    // The game's data goes with it: the watch finds it wherever the game did. What went wrong the
    // window or the watch has said on stderr already.
    if (runCompanion(WatchProgram, {"--data", dataFolderPath(), record})) return;
    const std::string program = programBeside(WatchProgram);
    showStatusNote(program.empty() || access(program.c_str(), X_OK) != 0 ? NoWatchProgramNote : WatchFailedNote, true);
}
