// The programs' command lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/game.h"
#include "shell/options.h"

namespace {

// Runs command lines through the parsers and compares the options that come back, one table row
// per command line. A row carries the arguments, the expected fields and whether the parser must
// refuse them; the loop below rebuilds the line for failure messages, parses it and compares. A
// new option needs rows here, accepted and refused, and its place in the help list at the end.
TEST(Options, TheGamesCommandLine) {
    const struct {
        std::vector<std::string> args;
        bool help, version;
        // Both have a value for "not given": fullscreen is -1 with neither switch, 1 for
        // --fullscreen and 0 for --windowed, and scale is 0. Since 0 already means no scale was
        // asked for, "--scale 0" has to be refused.
        int fullscreen, scale;
        const char* data;
        // When this is true the other expected columns are not compared, so the 9 in the "--scale
        // 9" row asserts nothing about the scale left behind.
        bool error;
    } cases[] = {
        {{}, false, false, -1, 0, "", false},
        {{"--help"}, true, false, -1, 0, "", false},
        {{"-h"}, true, false, -1, 0, "", false},
        {{"--version"}, false, true, -1, 0, "", false},
        {{"--fullscreen"}, false, false, 1, 0, "", false},
        {{"--windowed"}, false, false, 0, 0, "", false},
        {{"--fullscreen", "--windowed"}, false, false, 0, 0, "", false},  // the last one holds
        {{"--scale", "2"}, false, false, -1, 2, "", false},
        {{"--scale", "8", "--windowed"}, false, false, 0, 8, "", false},
        {{"--data", "/opt/tw"}, false, false, -1, 0, "/opt/tw", false},
        {{"--scale"}, false, false, -1, 0, "", true},
        {{"--scale", "0"}, false, false, -1, 0, "", true},
        {{"--scale", "9"}, false, false, -1, 9, "", true},
        {{"--scale", "two"}, false, false, -1, 0, "", true},
        {{"--scale", "-1"}, false, false, -1, 0, "", true},
        {{"--data"}, false, false, -1, 0, "", true},
        {{"--data", ""}, false, false, -1, 0, "", true},
        {{"--bogus"}, false, false, -1, 0, "", true},
        {{"play"}, false, false, -1, 0, "", true},
        {{"--scale=2"}, false, false, -1, 0, "", true},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const auto& a : c.args) line += a + " ";
        const GameOptions o = parseGameOptions(c.args);
        // An empty error is the parser's only sign of success, so this catches a good line refused
        // as well as a bad one accepted; the message carries the parser's own reason.
        EXPECT_EQ(!o.error.empty(), c.error) << line << o.error;
        if (c.error) {
            // A refusal must fit on one line, so its text may hold no line break, not even at the
            // end.
            EXPECT_EQ(o.error.find('\n'), std::string::npos) << line << ": one line";
            continue;
        }
        EXPECT_EQ(o.help, c.help) << line;
        EXPECT_EQ(o.version, c.version) << line;
        EXPECT_EQ(o.fullscreen, c.fullscreen) << line;
        EXPECT_EQ(o.scale, c.scale) << line;
        EXPECT_EQ(o.dataFolder, c.data) << line;
    }
    // The placeholders are part of the search: help that mentions --scale without its N fails.
    for (const char* option : {"--fullscreen", "--windowed", "--scale N", "--data DIR", "--help", "--version"})
        EXPECT_NE(gameOptionsHelp().find(option), std::string::npos) << option;
}

// The runner's and the watch's: the same options, but for --verify, which only the runner has.
TEST(Options, TheReplayRunnersAndTheWatchsCommandLines) {
    // Both programs share one parser, and the name passed with the arguments decides what is
    // allowed: "--verify runs/best.txt" is refused for the watch, while the runner takes --verify
    // before or after its script.
    const struct {
        const char* program;
        std::vector<std::string> args;
        bool help, version, verify;
        const char* data;
        const char* script;
        bool error;
    } cases[] = {
        {"tumblewick-replay", {"walk.rep"}, false, false, false, "", "walk.rep", false},
        {"tumblewick-replay", {"--help"}, true, false, false, "", "", false},
        {"tumblewick-replay", {"--version"}, false, true, false, "", "", false},
        {"tumblewick-replay", {}, false, false, false, "", "", true},
        {"tumblewick-replay", {"a.rep", "b.rep"}, false, false, false, "", "a.rep", true},
        {"tumblewick-replay", {"--fast", "a.rep"}, false, false, false, "", "", true},
        {"tumblewick-replay", {"--verify", "--data", "/d", "run.txt"}, false, false, true, "/d", "run.txt", false},
        {"tumblewick-replay", {"run.txt", "--verify"}, false, false, true, "", "run.txt", false},
        {"tumblewick-replay", {"--data"}, false, false, false, "", "", true},
        {"tumblewick-replay", {"--data", "", "run.txt"}, false, false, false, "", "", true},
        {"tumblewick-watch", {"runs/best.txt"}, false, false, false, "", "runs/best.txt", false},
        {"tumblewick-watch", {"--data", "/d", "runs/best.txt"}, false, false, false, "/d", "runs/best.txt", false},
        {"tumblewick-watch", {"--help"}, true, false, false, "", "", false},
        {"tumblewick-watch", {"--version"}, false, true, false, "", "", false},
        {"tumblewick-watch", {"--verify", "runs/best.txt"}, false, false, false, "", "", true},
        {"tumblewick-watch", {}, false, false, false, "", "", true},
    };
    for (const auto& c : cases) {
        std::string line = c.program;
        for (const auto& a : c.args) line += " " + a;
        const ReplayOptions o = parseReplayOptions(c.args, c.program);
        EXPECT_EQ(!o.error.empty(), c.error) << line << ": " << o.error;
        // A refused line's fields are left unchecked, so the "a.rep" expected beside two scripts
        // is never compared.
        if (c.error) continue;
        EXPECT_EQ(o.help, c.help) << line;
        EXPECT_EQ(o.version, c.version) << line;
        EXPECT_EQ(o.verify, c.verify) << line;
        EXPECT_EQ(o.dataFolder, c.data) << line;
        EXPECT_EQ(o.script, c.script) << line;
    }
    // --identity stands alone but for --data, and only the runner has it.
    const ReplayOptions identity = parseReplayOptions({"--identity", "--data", "/d"});
    // No program name is passed here, and --identity is accepted, so the default must act as the
    // runner.
    EXPECT_TRUE(identity.identity && identity.error.empty()) << identity.error;
    EXPECT_EQ(identity.dataFolder, "/d");
    // The first list spells out its type because the loop takes its element type from it; a bare
    // braced list gives none.
    for (const std::vector<std::string>& wrong :
         {std::vector<std::string>{"--identity", "run.txt"}, {"--verify", "--identity"}})
        EXPECT_FALSE(parseReplayOptions(wrong).error.empty()) << wrong[0] << " " << wrong[1];
    EXPECT_FALSE(parseReplayOptions({"--identity"}, "tumblewick-watch").error.empty());
    for (const char* option : {"--verify", "--identity", "--data DIR", "--help", "--version"})
        EXPECT_NE(replayOptionsHelp().find(option), std::string::npos) << option;
    for (const char* option : {"--data DIR", "--help", "--version"})
        EXPECT_NE(watchOptionsHelp().find(option), std::string::npos) << option;
}

TEST(Options, TheVersionIsTheOneTheTitleShows) {
    // The brackets make the match exact: a version 1.2 would not be found in a title showing
    // [v1.2.3].
    EXPECT_NE(std::string(WindowTitle).find(std::string("[v") + GameVersion + "]"), std::string::npos) << WindowTitle;
}

}  // namespace
