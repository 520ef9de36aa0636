// The whole game, played through: from the title over every errand to "WELL DONE!", checked
// at every milestone, then again in the same run. Written out as a plain replay script on the
// way, which a replay of its own must follow to the same ending.
//
//   tumblewick-walkthrough [--script FILE] [--shots FOLDER]
//
// With --shots, the script also takes pictures of the places on the way (run_walkthrough.sh puts
// them into FOLDER).
//
// Run it in a folder that holds the game's data (gfx/, maps/, wav/), such as build/game.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "driver.h"
#include "errands.h"
#include "platform/bmp.h"
#include "platform/headless.h"
#include "records/replay.h"

int main(int argc, char** argv) {
    std::string scriptPath;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--script") == 0) scriptPath = argv[i + 1];
        else if (std::strcmp(argv[i], "--shots") == 0) setShotFolder(argv[i + 1]);
    }
    int status = 0;
    startDriver();
    try {
        playWholeRun();
    } catch (const WalkthroughFailure& failure) {
        std::fprintf(stderr, "walkthrough: FAILED: %s\n", failure.what.c_str());
        // What the game looked like when it went wrong, for whoever mends it.
        std::ofstream("walkthrough-failure.json") << dumpStateJson();
        saveImageBmp(headlessPresentedScreen(), "walkthrough-failure.bmp");
        std::fprintf(stderr, "walkthrough: the state is in walkthrough-failure.json and .bmp\n");
        status = 1;
    }
    stopDriver();
    if (!scriptPath.empty()) {
        std::ofstream out(scriptPath);
        out << recordedScript();
        if (!out) {
            std::fprintf(stderr, "walkthrough: cannot write %s\n", scriptPath.c_str());
            status = 1;
        }
    }
    return status;
}
