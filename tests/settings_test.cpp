// settings.ini: the player's choices kept between sessions.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/settings.h"
#include "support.h"

namespace {

TEST(Settings, ReadsKeyValueLinesAndSkipsDamagedOnes) {
    GameFolder folder;
    const struct {
        const char* what;
        std::string file;
        const char* timer;  // settingValue("timer", "none")
    } cases[] = {
        {"no file", "", "none"},
        {"one line", "timer=1\n", "1"},
        {"no newline at the end", "timer=0", "0"},
        {"Windows line ends", "help-shown=1\r\ntimer=1\r\n", "1"},
        {"the later of two lines", "timer=1\ntimer=0\n", "0"},
        {"an empty value", "timer=\n", ""},
        {"no '=': damaged", "timer 1\n", "none"},
        {"a blank in the key: damaged", "ti mer=1\n", "none"},
        {"a control character: damaged", std::string("timer=1\x01\n"), "none"},
        {"a damaged line among good ones", "help-shown=1\n\x7f\x7f\ntimer=1\n", "1"},
        {"a comment", "# timer=1\n", "none"},
        {"binary rubbish", std::string("\0\0\xff\xfe=1\n", 7), "none"},
    };
    for (const auto& c : cases) {
        std::remove("settings.ini");
        if (std::string(c.what) != "no file") writeFileBytes("settings.ini", c.file);
        loadSettings();
        EXPECT_EQ(settingsFileExisted(), std::string(c.what) != "no file") << c.what;
        EXPECT_EQ(settingValue("timer", "none"), c.timer) << c.what;
    }
    forgetSettings();
}

TEST(Settings, AChangeRewritesTheFileKeepingWhatItDoesNotKnow) {
    GameFolder folder;
    writeFileBytes("settings.ini", "# my own note\nzoom=3\nbroken line\ntimer=0\n");
    loadSettings();
    changeSetting("timer", "1");
    changeSetting("help-shown", "1");
    EXPECT_EQ(readFileText("settings.ini"), "# my own note\nzoom=3\nbroken line\ntimer=1\nhelp-shown=1\n");
    EXPECT_FALSE(fileExists("settings.ini.tmp"));
    changeSetting("bad key", "1");     // not a key: nothing changes
    changeSetting("timer", "1\n2=3");  // not a value on one line: likewise
    EXPECT_EQ(settingValue("timer", ""), "1");
    loadSettings();
    EXPECT_EQ(settingValue("zoom", ""), "3");
    EXPECT_EQ(settingValue("help-shown", ""), "1");
    forgetSettings();
}

// The player's own file, however he wrote it: a change of the game's rewrites the one line of its
// key, and every other byte stays.
TEST(Settings, EveryLineTheGameDoesNotChangeStaysByteForByte) {
    GameFolder folder;
    std::string large = "timer=1\nhelp-shown=1\ncustom=keepme\n";
    while (large.size() < 73 * 1024 + 512) large += "# a note of the player's own, kept as it is\n";
    const std::string longValue(3000, 'v');
    const struct {
        const char* what;
        std::string before;
        const char* timer;  // what it reads as before the change
        std::string after;  // once the timer is set to 0
    } cases[] = {
        {"73.5 KB of it", large, "1", "timer=0" + large.substr(7)},
        {"blanks around the '='", "timer = 1\nother = x\n", "1", "timer=0\nother = x\n"},
        {"a [section] after the game's keys", "help-shown=1\n[mine]\ntimer=1\n", "none",
         "help-shown=1\ntimer=0\n[mine]\ntimer=1\n"},
        {"a value with a tab", "custom=a\tb\ntimer=1\n", "1", "custom=a\tb\ntimer=0\n"},
        {"a long value", "custom=" + longValue + "\ntimer=1\n", "1", "custom=" + longValue + "\ntimer=0\n"},
        {"a NUL line", std::string("x\0y\ntimer=1\n", 12), "1", std::string("x\0y\ntimer=0\n", 12)},
        {"Windows line ends", "help-shown=1\r\ntimer=1\r\n", "1", "help-shown=1\r\ntimer=0\r\n"},
        {"no line end at the end", "custom=keepme", "none", "custom=keepme\ntimer=0\n"},
    };
    for (const auto& c : cases) {
        forgetSettings();
        writeFileBytes("settings.ini", c.before);
        loadSettings();
        EXPECT_EQ(settingValue("timer", "none"), c.timer) << c.what;
        changeSetting("timer", "0");
        EXPECT_TRUE(readFileText("settings.ini") == c.after) << c.what << ":\n" << readFileText("settings.ini").substr(0, 200);
    }
    forgetSettings();
}

// Found missing at the start, then a folder in its place when the game writes it: no write can
// replace it, as none can in a read-only folder or a browser's storage that is full.
TEST(Settings, AFileThatCannotBeWrittenIsSaidOnce) {
    GameFolder folder;
    loadSettings();
    std::filesystem::create_directory("settings.ini");
    testing::internal::CaptureStderr();
    changeSetting("timer", "1");
    changeSetting("help-shown", "1");
    changeSetting("timer", "0");
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("settings.ini cannot be written"), std::string::npos) << said;
    forgetSettings();
}

TEST(Settings, UnloadedTheyAreKeptInMemoryOnlyAndNothingIsWritten) {
    GameFolder folder;
    writeFileBytes("settings.ini", "timer=1\n");
    forgetSettings();  // as in the replay runner: the file is never read
    EXPECT_EQ(settingValue("timer", "0"), "0");
    EXPECT_FALSE(settingsFileExisted());
    changeSetting("timer", "0");
    EXPECT_EQ(settingValue("timer", "1"), "0");
    EXPECT_EQ(readFileText("settings.ini"), "timer=1\n");
    forgetSettings();
}

}  // namespace
