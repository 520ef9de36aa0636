// tumblewick: the game in a window.
#include "platform/platform.h"
#include "shell/game.h"
#include "shell/help.h"

int main() {
    if (!findGameFolders()) endProgram(1);
    PlayedByAPlayer = true;
    endProgram(runGame());
}
