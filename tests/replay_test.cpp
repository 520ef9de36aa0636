// Whole-game behaviour through replay scripts on the headless backend.
#include <gtest/gtest.h>

#include <filesystem>

#include "model/player.h"
#include "model/tasks.h"
#include "platform/headless.h"
#include "records/replay.h"
#include "shell/areas.h"
#include "shell/game.h"
#include "support.h"
#include "ui/messages.h"

namespace {

TEST(ReplayScript, AMalformedLineIsReportedWithItsNumber) {
    const std::string noState = "until " + std::to_string(StateCount) + " 100\n";  // the first code no row has
    const struct {
        std::string script;
        const char* error;
    } cases[] = {
        {"wait 10\nwiat 10\n", "line 2: "},
        {"# comment\n\nhold up+jump 100\n", "line 3: "},
        {"hold up\n", "line 1: "},
        {"type ab\n", "line 1: "},
        {"until nowhere 100\n", "line 1: "},
        {noState, "line 1: "},
        {"wait -5\n", "line 1: "},
        {"dump\n", "line 1: "},
    };
    for (const auto& c : cases) {
        ReplayScript script;
        std::string error;
        EXPECT_FALSE(parseReplay(c.script, script, error)) << c.script;
        // rfind with position 0 can match at the very start or not at all, so this asks whether
        // the message begins with its line number. The wording after it is left to the next test.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
    ReplayScript script;
    std::string error;
    // The hash sign has two readings here: after a complete command it starts a comment, but
    // straight after type it is the character typed. In the third line the first blank ends the
    // word type and the second is the character. Keys joined by a plus make one step, so five
    // lines give five steps.
    ASSERT_TRUE(parseReplay("wait 10 # rest\ntype #\ntype  \npress up+left\nuntil town 5\n", script, error)) << error;
    // This must stop the test when it fails, because the lines below index into the steps.
    ASSERT_EQ(script.steps.size(), 5u);
    EXPECT_EQ(script.steps[1].character, '#');
    EXPECT_EQ(script.steps[2].character, ' ');
    EXPECT_EQ(script.steps[3].keys.size(), 2u);
    EXPECT_EQ(script.steps[4].state, StateTown);
}

// The script's edges: each refused with a short message that says why, shows the line safely
// (no control byte reaches the terminal, no NUL cuts it, a huge line is cut) and names it.
TEST(ReplayScript, EveryMalformedLineSaysWhyAndShowsTheLineSafely) {
    // The digits alone are 1048576 bytes, and with "wait " before them the line is 1048581: the
    // two sizes the last case expects. Each quote is cut at 80 bytes, which for the whole line is
    // the 5 of "wait " and 75 nines.
    const std::string huge = "wait " + std::string(1 << 20, '9');
    // The script is a std::string so that it can hold a NUL. That case gives its length, 9, since
    // a plain literal would end at the NUL, and writes the following 0 as \x30, because \00 would
    // be read as a single escape.
    const struct {
        const char* what;
        std::string script;
        std::string error;
    } cases[] = {
        {"a key name left out", "hold space+ 100\n", "line 1: a key name is missing in \"space+\", in \"hold space+ 100\""},
        {"a key name left out first", "press +up\n", "line 1: a key name is missing in \"+up\", in \"press +up\""},
        {"two plus signs", "release up++down\n", "line 1: a key name is missing in \"up++down\", in \"release up++down\""},
        {"an unknown key", "hold up+jump 100\n", "line 1: no key is called \"jump\", in \"hold up+jump 100\""},
        {"a ten-digit wait", "wait 1234567890\n", "line 1: 1234567890 is out of range (at most 999999999), in \"wait 1234567890\""},
        {"a negative wait", "wait -5\n", "line 1: \"-5\" is not a whole number of milliseconds, in \"wait -5\""},
        {"a wait without its time", "wait\n", "line 1: wait takes one time in milliseconds, in \"wait\""},
        {"an unknown command", "wait 10\nwiat 10\n", "line 2: no command is called \"wiat\", in \"wiat 10\""},
        {"an unknown state", "until " + std::to_string(StateCount) + " 100\n",
         "line 1: no state is called \"" + std::to_string(StateCount) + "\", in \"until " + std::to_string(StateCount) +
             " 100\""},
        {"a NUL byte", std::string("wait 1\0\x30\n", 9), "line 1: \"1\\x000\" is not a whole number of milliseconds, in \"wait 1\\x000\""},
        {"terminal escapes", "\x1b]0;owned\x07\x1b[2J\n",
         "line 1: no command is called \"\\x1b]0;owned\\x07\\x1b[2J\", in \"\\x1b]0;owned\\x07\\x1b[2J\""},
        {"bytes past ASCII", "w\xc3\xa4it 10\n", "line 1: no command is called \"w\\xc3\\xa4it\", in \"w\\xc3\\xa4it 10\""},
        {"a byte-order mark in the middle", "wait 10\n\xEF\xBB\xBFwait 10\n",
         "line 2: no command is called \"\\xef\\xbb\\xbfwait\", in \"\\xef\\xbb\\xbfwait 10\""},
        {"a line of a megabyte", huge + "\n",
         "line 1: " + std::string(80, '9') + "... (1048576 bytes) is out of range (at most 999999999), in \"wait " +
             std::string(75, '9') + "... (1048581 bytes)\""},
    };
    for (const auto& c : cases) {
        ReplayScript script;
        std::string error;
        EXPECT_FALSE(parseReplay(c.script, script, error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        // Bytes past ASCII fail this whether char is signed or not: as negative numbers they are
        // below 32, as positive ones they are above 126.
        for (char ch : error) EXPECT_TRUE(ch >= 32 && ch < 127) << c.what << ": a control byte in the message";
    }
}

TEST(ReplayScript, AByteOrderMarkBeforeTheFirstLineIsSkipped) {
    ReplayScript script;
    std::string error;
    ASSERT_TRUE(parseReplay("\xEF\xBB\xBFwait 10\nhold space 20\n", script, error)) << error;
    ASSERT_EQ(script.steps.size(), 2u);
    // The 10 shows that the mark's three bytes did not become part of the first word. The same
    // bytes before a later line are refused, as a case of the test above holds.
    EXPECT_EQ(script.steps[0].milliseconds, 10);
}

TEST(ReplayScript, AScriptThatIsNotAFileOrIsTooLargeIsNotRead) {
    GameFolder folder;
    std::filesystem::create_directory("a-folder.rep");
    writeFileBytes("huge.rep", "");
    // Resizing needs a file that exists, hence the empty one written first. It reaches the size
    // without a gigabyte of text being built in memory. One byte past the limit is 1073741825, so
    // the limit itself is 1073741824 bytes.
    std::filesystem::resize_file("huge.rep", LargestScript + 1);
    const struct {
        const char* path;
        const char* why;
    } cases[] = {
        {"a-folder.rep", "it is a folder, not a file"},
        {"huge.rep", "it is larger than 1 GB (1073741825 bytes)"},
        {"missing.rep", "it is not there"},
    };
    for (const auto& c : cases) {
        ScriptFile script;
        EXPECT_EQ(openScript(script, c.path, false), std::string("cannot read ") + c.path + ": " + c.why) << c.path;
    }
}

TEST(Replay, AShotOrDumpThatCannotBeWrittenEndsTheRunWithItsOwnStatus) {
    GameFolder folder;
    // A name taken by a folder cannot be written over.
    for (const char* step : {"shot maps", "dump maps"}) {
        testing::internal::CaptureStderr();
        // EXPECT rather than ASSERT, so that a failure still reaches the call that ends the
        // capture: gtest allows one capture of stderr at a time, and the next turn of the loop
        // starts another.
        EXPECT_EQ(runScript(std::string("wait 20\n") + step + "\nwait 20\n"), ReplayWriteFailed) << step;
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said.rfind("replay: line 2: cannot write ", 0), 0u) << said;
    }
    // The same two commands with free names end with 0, so the failures above come from the names
    // and not from the commands.
    EXPECT_EQ(runScript("wait 20\nshot fine.bmp\ndump fine.json\n"), 0);
    EXPECT_TRUE(fileExists("fine.bmp") && fileExists("fine.json"));
}

// What a script writes goes into the folder it plays in, under a name of its own: never a path
// elsewhere, never over one of the game's files.
TEST(ReplayScript, AShotOrDumpTakesAPlainFileNameNeverOneOfTheGamesOwn) {
    // The names refused cover a folder in front, an absolute path, the parent folder with and
    // without a name after it, a leading dot, and the game's own names, among them the runs folder
    // and the save file's lock.
    expectLinesReadOrRefused({
        {"shot fine.bmp", ""},
        {"dump walkthrough-game1-new-game.json", ""},
        {"shot a/b.bmp", "line 1: a shot or dump takes a plain file name (no folder, no '/', '..' or leading '.'), not \"a/b.bmp\""},
        {"dump /tmp/x.json", "line 1: a shot or dump takes a plain file name"},
        {"dump ../x.json", "line 1: a shot or dump takes a plain file name"},
        {"dump ..", "line 1: a shot or dump takes a plain file name"},
        {"shot .hidden.bmp", "line 1: a shot or dump takes a plain file name"},
        {"dump save.dat", "line 1: \"save.dat\" is one of the game's own files, never written by a script"},
        {"shot settings.ini", "line 1: \"settings.ini\" is one of the game's own files"},
        {"dump last-session.txt", "line 1: \"last-session.txt\" is one of the game's own files"},
        {"dump runs", "line 1: \"runs\" is one of the game's own files"},
        {"dump save.dat.lock", "line 1: \"save.dat.lock\" is one of the game's own files"},
    });
}

// A developer putting shots into a fault report at times that are not whole passes sees the same
// game: every wait counts from where the one before it was due to end, so a wait split in two
// around a shot ends where the whole one did, and the taps after it land on the same passes.
TEST(Replay, AShotOrDumpPutInAnywhereChangesNothingThatFollows) {
    GameFolder folder;
    const std::string start = "wait 50\nhold space 30\nuntil town 1000\n";
    const std::string after = "hold right 200\nwait 15\nhold down 155\nwait 100\n";
    ASSERT_EQ(runScript(start + "wait 30000\n" + after + "dump whole.json\n"), 0);
    // The parts add up to the whole: 20005 + 3 + 9992 = 30000. The shot falls due at 20005 ms and
    // the dump at 20008, counted from the start of the first part, so rounding carried from one
    // wait to the next would show in what follows.
    ASSERT_EQ(runScript(start + "wait 20005\nshot a.bmp\nwait 3\ndump b.json\nwait 9992\n" + after + "dump split.json\n"), 0);
    // A dump holds the game's time as well as its state, so equal texts mean that both runs also
    // ended at the same moment.
    EXPECT_EQ(readFileText("split.json"), readFileText("whole.json"));
}

TEST(ReplayScript, ALineOfOtherBlanksIsABlankLine) {
    ReplayScript script;
    std::string error;
    // Vertical tabs, form feeds and stray carriage returns make no step and no error. The last
    // line ends in CR LF, and its 20 must be read without the CR.
    ASSERT_TRUE(parseReplay("wait 10\n\v\n\r\r\n\f \t\nwait 20\r\n", script, error)) << error;
    ASSERT_EQ(script.steps.size(), 2u);
    EXPECT_EQ(script.steps[1].milliseconds, 20);
}

TEST(Replay, TheTitleShowsTheBestTimeAndTheWelcomeLine) {
    GameFolder folder;
    EXPECT_EQ(runScript("wait 100\nshot title.bmp\ndump title.json\n"), 0);
    EXPECT_EQ(GameState, StateTitle);
    EXPECT_EQ(MessageLines[0], "Tumblewick");
    // The best time is kept in seconds: 1200 is 20 times 60 with nothing left over. The dump below
    // gives the same value as a plain number.
    EXPECT_EQ(MessageLines[18], "20 minutes and 0 seconds");
    EXPECT_EQ(StatusLine.rfind("#Welcome to 'Tumblewick' (v0.4) by Quorrel [", 0), 0u);
    const std::string dump = readFileText("title.json");
    for (const char* field : {"\"time\": 100", "\"gameState\": 0", "\"bestTime\": 1200", "\"viewY\": 0",
                              "\"messageLines\": [\"Tumblewick\"", "\"sounds\": []"})
        EXPECT_NE(dump.find(field), std::string::npos) << field;
    // A BMP's two headers take 14 + 40 = 54 bytes. A row of 640 pixels at 3 bytes is 1920, already
    // a multiple of 4, so no padding is added and the file comes to 921654 bytes.
    EXPECT_EQ(readFileText("title.bmp").size(), 54u + 640 * 480 * 3);
}

TEST(Replay, SpaceStartsANewGameInTheTown) {
    GameFolder folder;
    // The number after until is a limit and not a length: the script goes on once the town is
    // reached. Space goes down at 50 ms and up 30 ms later, which gives the start time of 0.08 s
    // checked below.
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
        // A new folder and a new run for each answer, so that no prompt or state is carried over
        // from the answer before.
        GameFolder folder;
        std::string script = "hold space 20\nuntil town 100\n"
                             "press escape\nwait 200\n"  // held: nothing yet
                             "release escape\nwait 30\ntype ";
        script.append(answer).append("\nwait 50\n");
        EXPECT_EQ(runScript(script), 0);
        EXPECT_EQ(GameState, StateTown) << answer;
    }
    GameFolder folder;
    // Status 0 already says that the title came back, since an until that runs out would end the
    // script with 3.
    EXPECT_EQ(runScript("hold space 20\nuntil town 100\nhold escape 40\nwait 30\ntype y\nuntil title 100\n"), 0);
    EXPECT_EQ(GameState, StateTitle);
}

TEST(Replay, EscapeOnTheTitleEndsTheGameWithStatusZero) {
    GameFolder folder;
    EXPECT_EQ(runScript("wait 30\nhold escape 20\nwait 10000\n"), 0);
    EXPECT_EQ(GameState, StateTitle);
    // Escape is released at 50 ms and the script would run to 10050, so the bound leaves ample
    // room on both sides.
    EXPECT_LT(headlessNowMs(), 1000);  // it ended long before the script did
}

TEST(Replay, AnUntilThatRunsOutStopsWithStatusThree) {
    GameFolder folder;
    EXPECT_EQ(runScript("until town 200\n"), 3);
    // The until uses up its whole limit and nothing beyond it: no key was pressed, so the town
    // never came, and the clock stands at exactly 200.
    EXPECT_EQ(headlessNowMs(), 200);
}

TEST(Replay, HoldingSWritesTheScreenshot) {
    GameFolder folder;
    EXPECT_EQ(runScript("hold space 20\nuntil town 100\nhold s 100\n"), 0);
    // S is held over many passes, and the size is still that of one picture, so each writing
    // replaces the one before and adds nothing to it.
    EXPECT_EQ(readFileText("screen.bmp").size(), 54u + 640 * 480 * 3);
}

// Written on every pass while S is held, but said once a press: one line naming the file.
TEST(Replay, EachPressOfSSaysOnceWhereTheScreenshotWent) {
    GameFolder folder;
    testing::internal::CaptureStdout();
    // S goes down twice, once for 300 ms and once by press and release. The 50 ms between them
    // lets the game see the key up, without which the second would not count as a new press.
    EXPECT_EQ(runScript("hold space 20\nuntil town 100\nhold s 300\nwait 50\npress s\nrelease s\nwait 50\n"), 0);
    const std::string said = testing::internal::GetCapturedStdout();
    const std::string line = "tumblewick: screenshot written to " + folder.path + "/screen.bmp\n";
    // The whole output is compared, so a third line, or anything else printed during the run,
    // fails the test as surely as a missing one.
    EXPECT_EQ(said, line + line);
}

}  // namespace
