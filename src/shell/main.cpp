// tumblewick: the game in a window.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "shell/game.h"
#include "shell/help.h"
#include "shell/options.h"

int main(int argc, char** argv) {
    const GameOptions options = parseGameOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!options.error.empty()) {
        std::fprintf(stderr, "tumblewick: %s\n", options.error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(gameOptionsHelp().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("tumblewick %s\n", GameVersion);
        return 0;
    }
    if (!options.dataFolder.empty()) nameDataFolder(options.dataFolder);
    chooseWindowStart(options.fullscreen, options.scale);
    if (!findGameFolders()) endProgram(1);
    PlayedByAPlayer = true;
    endProgram(runGame());
}
