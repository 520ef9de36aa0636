// tumblewick-replay SCRIPT: runs the game on the headless backend under a replay script.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/platform.h"
#include "shell/replay.h"
#include "shell/session_record.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tumblewick-replay SCRIPT\n");
        return 2;
    }
    if (!findGameFolders()) return 1;
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "replay: cannot read %s\n", argv[1]);
        return 2;
    }
    std::stringstream text;
    text << in.rdbuf();
    // A session or run record must be whole and of this version to play the same.
    if (const std::string problem = recordProblem(text.str(), false); !problem.empty()) {
        std::fprintf(stderr, "replay: %s %s\n", argv[1], problem.c_str());
        return 2;
    }
    ReplayScript script;
    std::string error;
    if (!parseReplay(text.str(), script, error)) {
        std::fprintf(stderr, "replay: %s: %s\n", argv[1], error.c_str());
        return 2;
    }
    // Like the game, the runner leaves a record of every game finished in runs/ (but never
    // last-session.txt, which may be the very script it plays).
    startSessionRecord(false);
    return runReplay(script);
}
