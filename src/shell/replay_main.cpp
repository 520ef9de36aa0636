// tumblewick-replay SCRIPT: runs the game on the headless backend under a replay script.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/platform.h"
#include "shell/replay.h"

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
    ReplayScript script;
    std::string error;
    if (!parseReplay(text.str(), script, error)) {
        std::fprintf(stderr, "replay: %s: %s\n", argv[1], error.c_str());
        return 2;
    }
    return runReplay(script);
}
