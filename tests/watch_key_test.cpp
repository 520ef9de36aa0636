// W on the title, where it cannot play the best run: a note on the status line says why, over the
// picture the window shows, while the game's own picture, status line and record stay as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/headless.h"
#include "shell/game.h"
#include "shell/session_record.h"
#include "shell/watch_key.h"
#include "support.h"
#include "ui/messages.h"

namespace {

TEST(WatchKey, WhereWCannotPlayTheBestRunTheStatusLineSaysWhyAndNothingOfTheGameChanges) {
    const struct {
        const char* what;
        bool bestRun;
        const char* note;
    } cases[] = {
        {"no best run yet", false, NoBestRunNote},
        // The test program has no tumblewick-watch beside it, as a game folder built by halves has not.
        {"no watch program", true, NoWatchProgramNote},
    };
    for (const auto& c : cases) {
        GameFolder folder;
        if (c.bestRun) {
            std::filesystem::create_directory("runs");
            writeFileBytes("runs/best.txt", "a best run\n");
        }
        openHeadlessScreen();
        startUp();
        lockScreen();
        drawTitlePage();
        unlockScreen();
        const std::vector<uint32_t> picture = Screen.pixels;
        const std::string line = StatusLine;
        testing::internal::CaptureStderr();
        watchBestRun();
        const std::string said = testing::internal::GetCapturedStderr();
        // (The window says itself that the program is missing; headless, nobody does.)
        EXPECT_EQ(said, c.bestRun ? "" : std::string("tumblewick: ") + (c.note + 1) + "\n") << c.what;
        EXPECT_TRUE(headlessPresentedScreen().pixels != picture) << c.what << ": the window shows no note";
        EXPECT_TRUE(Screen.pixels == picture) << c.what << ": the game's own picture changed";
        EXPECT_EQ(StatusLine, line) << c.what;
    }
}

}  // namespace
