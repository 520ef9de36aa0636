// tumblewick: the game in a window.
#include <string>
#include <vector>

#include "platform/platform.h"
#include "shell/game.h"
#include "shell/help.h"
#include "shell/options.h"

int main(int argc, char** argv) {
    const GameOptions options = parseGameOptions(std::vector<std::string>(argv + 1, argv + argc));
    int status = 0;
    if (answeredWithoutPlaying("tumblewick", options.error, options.help, options.version, gameOptionsHelp(), status))
        return status;
    if (!options.dataFolder.empty()) nameDataFolder(options.dataFolder);
    chooseWindowStart(options.fullscreen, options.scale);
    if (!findGameFolders()) endProgram(1);
    PlayedByAPlayer = true;
    endProgram(runGame());
}
