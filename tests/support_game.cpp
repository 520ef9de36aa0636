// The helpers that drive the whole game: start-up, replay scripts and passes of the main loop.
// Only the test program that links the game has them; the unit tests of the model and the
// interface link support.cpp alone.
#include <gtest/gtest.h>

#include <string>

#include "model/inventory.h"
#include "model/tasks.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "records/replay.h"
#include "shell/game.h"
#include "support.h"

void startUpWithTheFirstTaskDone() {
    openHeadlessScreen();
    startUp();
    resetTasks(-1);
    resetInventory();
    TaskLog[TaskSweets].state = TaskCompleted;
}

int runScript(const std::string& script) {
    ReplayScript parsed;
    std::string error;
    EXPECT_TRUE(parseReplay(script, parsed, error)) << error;
    return runReplay(parsed);
}

void passWith(int key) {
    headlessPressKey(key);
    runPass();
    headlessReleaseKey(key);
    keyDown(key);
}

void expectLinesReadOrRefused(const std::vector<LineCase>& cases) {
    for (const auto& c : cases) {
        ReplayScript script;
        std::string error;
        const bool read = parseReplay(std::string(c.line) + "\n", script, error);
        EXPECT_EQ(read, *c.error == 0) << c.line << ": " << error;
        if (!read) {
            EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.line << ": " << error;
        }
    }
}
