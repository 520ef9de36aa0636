// tumblewick-watch [--data DIR] RECORD: a run's record (runs/best.txt) played in a window at the
// game's own speed, with the run timer showing. Escape ends it. The title's W starts it. It plays
// in a folder of its own under TMPDIR, made new and removed when it ends: its save.dat and
// anything it writes go there, never beside the player's files.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/data_folders.h"
#include "platform/files.h"
#include "platform/platform_internal.h"
#include "records/replay.h"
#include "records/run_timer.h"
#include "records/session_record.h"
#include "records/shadow.h"
#include "shell/options.h"

namespace {
std::string Folder;
// Escape ends the program from inside the game's wait: the folder goes with it.
void removeFolder() {
    std::error_code ignored;
    if (!Folder.empty()) std::filesystem::remove_all(Folder, ignored);
}
}  // namespace

int main(int argc, char** argv) {
    const ReplayOptions options = parseReplayOptions(std::vector<std::string>(argv + 1, argv + argc), "tumblewick-watch");
    int status = 0;
    if (answeredWithoutPlaying("tumblewick-watch", options.error, options.help, options.version, watchOptionsHelp(),
                               status))
        return status;
    if (!options.dataFolder.empty()) nameDataFolder(options.dataFolder);
    if (!findGameFolders()) return 1;
    // The data as a path from anywhere: the watch plays in a folder of its own.
    nameDataFolder(dataFolderPath());
    if (!findGameFolders()) return 1;
    // Read as the runner reads it, through the same checks: a regular file, of a record's size at
    // most, never waited on; a record of this build and data that holds only the game's commands.
    ScriptFile script;
    if (const std::string problem = openScript(script, options.script, true); !problem.empty()) {
        std::fprintf(stderr, "tumblewick-watch: %s\n", problem.c_str());
        return 2;
    }
    // The run the record raced, when it is given: its shadow is worked out beside the watch and
    // shown where the record's own lines race it.
    const std::string shadow = options.shadow.empty() ? "" : std::filesystem::absolute(options.shadow).string();
    std::string why;
    Folder = makeOwnTemporaryFolder("tumblewick-watch", why);
    if (Folder.empty() || chdir(Folder.c_str()) != 0) {
        std::fprintf(stderr, "tumblewick-watch: cannot make a folder of its own to play in: %s\n", why.c_str());
        return 1;
    }
    std::atexit(removeFolder);
    useSaveFolder(Folder);
    // A run's record plays the session from its start: the games before the run pass unseen.
    watchOnly(script.header.runStartMs > 0 ? script.header.runStartMs : 0);
    watchJumpPoints(splitGameTimes(script.header));
    pinRunTimer();
    // Only the run given is raced: without one the watch shows nothing of a shadow.
    setShadowChildStarter(startRaceProgram, false);
    watchRacesShadowOf(shadow);
    return runScriptFile(script);
}
