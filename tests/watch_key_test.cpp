// W on the title, where it cannot play the best run: a note on the status line says why, over the
// picture the window shows, while the game's own picture, status line and record stay as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "model/page.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/image.h"
#include "platform/key_record.h"
#include "platform/keys.h"
#include "platform/window.h"
#include "records/rules.h"
#include "records/run_timer.h"
#include "records/session_record.h"
#include "shell/game.h"
#include "shell/watch_key.h"
#include "support.h"
#include "ui/messages.h"
#include "ui/status_bar.h"

namespace {

TEST(WatchKey, WhereWCannotPlayTheBestRunTheStatusLineSaysWhyAndNothingOfTheGameChanges) {
    // A best run kept from a build of other rules: this one cannot play it.
    const std::string otherRules = withCheckLine(
        "# Tumblewick run record\n# version: v0.9\n# rules: 7\n# data: 0123456789abcdef\n# in-game: 0:05.0 (5000 ms)\n"
        "# run-start: 0\n# split: finish 5000\nwait 5000\n");
    const std::string otherRulesNote =
        "%W cannot play the best run: it is of rules 7, and this build plays rules " + std::to_string(RulesNumber) + ".";
    const struct {
        const char* what;
        bool bestRun;
        std::string note;
        std::string record;
    } cases[] = {
        {"no best run yet", false, NoBestRunNote, ""},
        // The test program has no tumblewick-watch beside it, as a game folder built by halves has not.
        {"no watch program", true, NoWatchProgramNote, "a best run\n"},
        {"a best run of other rules", true, otherRulesNote, otherRules},
    };
    for (const auto& c : cases) {
        GameFolder folder;
        if (c.bestRun) {
            std::filesystem::create_directory("runs");
            writeFileBytes("runs/best.txt", c.record);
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
        const bool saysItself = !c.bestRun || c.note == otherRulesNote;
        EXPECT_EQ(said, saysItself ? "tumblewick: " + c.note.substr(1) + "\n" : "") << c.what;
        EXPECT_TRUE(headlessPresentedScreen().pixels != picture) << c.what << ": the window shows no note";
        EXPECT_TRUE(Screen.pixels == picture) << c.what << ": the game's own picture changed";
        EXPECT_EQ(StatusLine, line) << c.what;
    }
}

// F2 on the title, where no timer is drawn: the status line says what it did, on the picture the
// window shows only, until the next one; in a game the timer shows itself.
TEST(RunTimerKey, F2OnTheTitleSaysOnTheStatusLineWhetherTheTimerIsNowOnOrOff) {
    const int top = DisplayHeight - StatusBarHeight;
    for (const char* start : {"wait 150\n", "wait 50\nhold space 30\nuntil town 1000\nwait 100\n"}) {
        GameFolder folder;
        ASSERT_EQ(runScript(start), 0);
        const bool title = GameState == StateTitle;
        headlessKeepPresentedCopy(true);
        presentScreen();
        const std::vector<uint32_t> picture = Screen.pixels;
        const std::string line = StatusLine;
        for (const char* note : {RunTimerOnNote, RunTimerOffNote}) {
            pressConvenienceKey(KeyF2);
            EXPECT_EQ(RunTimerShown, note == RunTimerOnNote);
            EXPECT_EQ(textShownAt(headlessPresentedScreen(), 10, top + 1, note + 1, 0xFF000000, true), title)
                << note << (title ? " on the title" : " in the town");
            EXPECT_TRUE(Screen.pixels == picture) << note << ": the game's own picture changed";
            EXPECT_EQ(StatusLine, line);
            // For a moment: the window's picture is whole again two seconds on, and not before.
            pause(1990);
            EXPECT_EQ(textShownAt(headlessPresentedScreen(), 10, top + 1, note + 1, 0xFF000000, true), title) << note;
            pause(10);
            EXPECT_TRUE(headlessPresentedScreen().pixels == picture) << note;
        }
        EXPECT_FALSE(fileExists("settings.ini"));  // the runner's F2 leaves the player's settings alone
    }
}

}  // namespace
