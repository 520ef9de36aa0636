// Whole-game behaviour through replay scripts on the headless backend.
#include <gtest/gtest.h>

#include "model/player.h"
#include "model/tasks.h"
#include "platform/headless.h"
#include "shell/game.h"
#include "shell/replay.h"
#include "support.h"
#include "ui/messages.h"

namespace {

TEST(ReplayScript, AMalformedLineIsReportedWithItsNumber) {
    const struct {
        const char* script;
        const char* error;
    } cases[] = {
        {"wait 10\nwiat 10\n", "line 2: "},
        {"# comment\n\nhold up+jump 100\n", "line 3: "},
        {"hold up\n", "line 1: "},
        {"type ab\n", "line 1: "},
        {"until nowhere 100\n", "line 1: "},
        {"until 8 100\n", "line 1: "},
        {"wait -5\n", "line 1: "},
        {"dump\n", "line 1: "},
    };
    for (const auto& c : cases) {
        ReplayScript script;
        std::string error;
        EXPECT_FALSE(parseReplay(c.script, script, error)) << c.script;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
    ReplayScript script;
    std::string error;
    ASSERT_TRUE(parseReplay("wait 10 # rest\ntype #\ntype  \npress up+left\nuntil town 5\n", script, error)) << error;
    ASSERT_EQ(script.steps.size(), 5u);
    EXPECT_EQ(script.steps[1].character, '#');
    EXPECT_EQ(script.steps[2].character, ' ');
    EXPECT_EQ(script.steps[3].keys.size(), 2u);
    EXPECT_EQ(script.steps[4].state, StateTown);
}

TEST(ReplayScript, ALineOfOtherBlanksIsABlankLine) {
    ReplayScript script;
    std::string error;
    ASSERT_TRUE(parseReplay("wait 10\n\v\n\r\r\n\f \t\nwait 20\r\n", script, error)) << error;
    ASSERT_EQ(script.steps.size(), 2u);
    EXPECT_EQ(script.steps[1].milliseconds, 20);
}

TEST(Replay, TheTitleShowsTheBestTimeAndTheWelcomeLine) {
    GameFolder folder;
    EXPECT_EQ(runScript("wait 100\nshot title.bmp\ndump title.json\n"), 0);
    EXPECT_EQ(GameState, StateTitle);
    EXPECT_EQ(MessageLines[0], "Tumblewick");
    EXPECT_EQ(MessageLines[18], "20 minutes and 0 seconds");
    EXPECT_EQ(StatusLine.rfind("#Welcome to 'Tumblewick' (v0.4) by Quorrel [", 0), 0u);
    const std::string dump = readFileText("title.json");
    for (const char* field : {"\"time\": 100", "\"gameState\": 0", "\"bestTime\": 1200", "\"viewY\": 0",
                              "\"messageLines\": [\"Tumblewick\"", "\"sounds\": []"})
        EXPECT_NE(dump.find(field), std::string::npos) << field;
    EXPECT_EQ(readFileText("title.bmp").size(), 54u + 640 * 480 * 3);
}

TEST(Replay, SpaceStartsANewGameInTheTown) {
    GameFolder folder;
    EXPECT_EQ(runScript("wait 50\nhold space 30\nuntil town 100\nwait 20\n"), 0);
    EXPECT_EQ(GameState, StateTown);
    EXPECT_EQ(Player.viewX, 0);
    EXPECT_EQ(Player.x, 8);
    EXPECT_EQ(Player.y, 8);
    for (int t = 0; t < 3; ++t) EXPECT_EQ(TaskLog[t].state, TaskNotStarted);
    EXPECT_DOUBLE_EQ(GameStartTime, 0.08);  // taken when Space was released
}

TEST(Replay, TheQuitPromptLeavesOnlyOnALowerCaseY) {
    const char* const answers[] = {"Y", "n", "q"};
    for (const char* answer : answers) {
        GameFolder folder;
        std::string script = "hold space 20\nuntil town 100\n"
                             "press escape\nwait 200\n"  // held: nothing yet
                             "release escape\nwait 30\ntype ";
        script.append(answer).append("\nwait 50\n");
        EXPECT_EQ(runScript(script), 0);
        EXPECT_EQ(GameState, StateTown) << answer;
    }
    GameFolder folder;
    EXPECT_EQ(runScript("hold space 20\nuntil town 100\nhold escape 40\nwait 30\ntype y\nuntil title 100\n"), 0);
    EXPECT_EQ(GameState, StateTitle);
}

TEST(Replay, EscapeOnTheTitleEndsTheGameWithStatusZero) {
    GameFolder folder;
    EXPECT_EQ(runScript("wait 30\nhold escape 20\nwait 10000\n"), 0);
    EXPECT_EQ(GameState, StateTitle);
    EXPECT_LT(headlessNowMs(), 1000);  // it ended long before the script did
}

TEST(Replay, AnUntilThatRunsOutStopsWithStatusThree) {
    GameFolder folder;
    EXPECT_EQ(runScript("until town 200\n"), 3);
    EXPECT_EQ(headlessNowMs(), 200);
}

TEST(Replay, HoldingSWritesTheScreenshot) {
    GameFolder folder;
    EXPECT_EQ(runScript("hold space 20\nuntil town 100\nhold s 100\n"), 0);
    EXPECT_EQ(readFileText("screen.bmp").size(), 54u + 640 * 480 * 3);
}

// Written on every pass while S is held, but said once a press: one line naming the file.
TEST(Replay, EachPressOfSSaysOnceWhereTheScreenshotWent) {
    GameFolder folder;
    testing::internal::CaptureStdout();
    EXPECT_EQ(runScript("hold space 20\nuntil town 100\nhold s 300\nwait 50\npress s\nrelease s\nwait 50\n"), 0);
    const std::string said = testing::internal::GetCapturedStdout();
    const std::string line = "tumblewick: screenshot written to " + folder.path + "/screen.bmp\n";
    EXPECT_EQ(said, line + line);
}

}  // namespace
