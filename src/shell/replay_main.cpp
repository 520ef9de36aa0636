// tumblewick-replay SCRIPT: runs the game on the headless backend under a replay script.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "shell/options.h"
#include "shell/replay.h"

int main(int argc, char** argv) {
    const ReplayOptions options = parseReplayOptions(std::vector<std::string>(argv + 1, argv + argc));
    int status = 0;
    if (answeredWithoutPlaying("tumblewick-replay", options.error, options.help, options.version,
                               replayOptionsHelp(), status))
        return status;
    if (!findGameFolders()) return 1;
    const char* const path = options.script.c_str();
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "replay: cannot read %s\n", path);
        return 2;
    }
    std::stringstream text;
    text << in.rdbuf();
    ReplayScript script;
    std::string error;
    if (!parseReplay(text.str(), script, error)) {
        std::fprintf(stderr, "replay: %s: %s\n", path, error.c_str());
        return 2;
    }
    return runReplay(script);
}
