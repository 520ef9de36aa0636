// tumblewick: the game in a window.
#include "platform/platform.h"
#include "shell/game.h"

int main() {
    if (!findGameFolders()) endProgram(1);
    endProgram(runGame());
}
