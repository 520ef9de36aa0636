// The programs' command lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/game.h"
#include "shell/options.h"

namespace {

TEST(Options, TheGamesCommandLine) {
    const struct {
        std::vector<std::string> args;
        bool help, version;
        int fullscreen, scale;
        const char* data;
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
        EXPECT_EQ(!o.error.empty(), c.error) << line << o.error;
        if (c.error) {
            EXPECT_EQ(o.error.find('\n'), std::string::npos) << line << ": one line";
            continue;
        }
        EXPECT_EQ(o.help, c.help) << line;
        EXPECT_EQ(o.version, c.version) << line;
        EXPECT_EQ(o.fullscreen, c.fullscreen) << line;
        EXPECT_EQ(o.scale, c.scale) << line;
        EXPECT_EQ(o.dataFolder, c.data) << line;
    }
    for (const char* option : {"--fullscreen", "--windowed", "--scale N", "--data DIR", "--help", "--version"})
        EXPECT_NE(gameOptionsHelp().find(option), std::string::npos) << option;
}

TEST(Options, TheReplayRunnersCommandLine) {
    const struct {
        std::vector<std::string> args;
        bool help, version;
        const char* script;
        bool error;
    } cases[] = {
        {{"walk.rep"}, false, false, "walk.rep", false},
        {{"--help"}, true, false, "", false},
        {{"--version"}, false, true, "", false},
        {{}, false, false, "", true},
        {{"a.rep", "b.rep"}, false, false, "a.rep", true},
        {{"--fast", "a.rep"}, false, false, "", true},
    };
    for (const auto& c : cases) {
        const ReplayOptions o = parseReplayOptions(c.args);
        EXPECT_EQ(!o.error.empty(), c.error) << o.error;
        if (c.error) continue;
        EXPECT_EQ(o.help, c.help);
        EXPECT_EQ(o.version, c.version);
        EXPECT_EQ(o.script, c.script);
    }
}

TEST(Options, TheVersionIsTheOneTheTitleShows) {
    EXPECT_NE(std::string(WindowTitle).find(std::string("[v") + GameVersion + "]"), std::string::npos) << WindowTitle;
}

}  // namespace
