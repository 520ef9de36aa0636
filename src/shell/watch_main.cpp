// tumblewick-watch RECORD: a run's record (runs/best.txt) played in a window at the game's own
// speed, with the run timer showing. Escape ends it. The title's W starts it; its save.dat and
// screenshots go to a folder of its own, never over the player's.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/platform_internal.h"
#include "shell/replay.h"
#include "shell/run_timer.h"
#include "shell/session_record.h"

namespace {
char Folder[] = "/tmp/tumblewick-watch-XXXXXX";
// Escape ends the program from inside the game's wait: the folder goes with it.
void removeFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(Folder, ignored);
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tumblewick-watch RECORD\n");
        return 2;
    }
    if (!findGameFolders()) return 1;
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) {
        std::fprintf(stderr, "tumblewick-watch: cannot read %s\n", argv[1]);
        return 2;
    }
    ReplayScript script;
    std::string error;
    if (const std::string problem = recordProblem(text.str(), true); !problem.empty()) {
        std::fprintf(stderr, "tumblewick-watch: %s %s\n", argv[1], problem.c_str());
        return 2;
    }
    if (!parseReplay(text.str(), script, error)) {
        std::fprintf(stderr, "tumblewick-watch: %s: %s\n", argv[1], error.c_str());
        return 2;
    }
    if (!mkdtemp(Folder)) return 1;
    std::atexit(removeFolder);
    useSaveFolder(Folder);
    // A run's record plays the session from its start: the games before the run pass unseen.
    long long runStart = 0;
    const size_t at = text.str().find("\n# run-start: ");
    if (at != std::string::npos) runStart = std::atoll(text.str().c_str() + at + 14);
    watchOnly(runStart);
    pinRunTimer();
    return runReplay(script);
}
