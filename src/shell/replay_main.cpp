// tumblewick-replay SCRIPT: runs the game on the headless backend under a replay script.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "shell/options.h"
#include "shell/replay.h"

int main(int argc, char** argv) {
    // The program's own name is left out, as the parser expects.
    const ReplayOptions options = parseReplayOptions(std::vector<std::string>(argv + 1, argv + argc));
    int status = 0;
    // Comes before the game's folders are looked for, so help, version and option errors need no
    // game data.
    if (answeredWithoutPlaying("tumblewick-replay", options.error, options.help, options.version,
                               replayOptionsHelp(), status))
        return status;
    if (!findGameFolders()) return 1;
    const std::string& path = options.script;
    std::string text, error;
    if (!readReplayFile(path, text, error)) {
        std::fprintf(stderr, "replay: cannot read %s: %s\n", shownText(path).c_str(), error.c_str());
        return 2;
    }
    ReplayScript script;
    // The whole script is parsed before the game starts, so a bad last line stops it before any
    // step has run. Status 2 stands for a script that cannot be read or parsed.
    if (!parseReplay(text, script, error)) {
        std::fprintf(stderr, "replay: %s: %s\n", shownText(path).c_str(), error.c_str());
        return 2;
    }
    return runReplay(script);
}
