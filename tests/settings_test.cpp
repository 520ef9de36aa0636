// settings.ini: the player's choices kept between sessions.
#include <gtest/gtest.h>

#include "shell/settings.h"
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
    EXPECT_EQ(readFileText("settings.ini"), "# my own note\nzoom=3\ntimer=1\nhelp-shown=1\n");
    EXPECT_FALSE(fileExists("settings.ini.tmp"));
    changeSetting("bad key", "1");     // not a key: nothing changes
    changeSetting("timer", "1\n2=3");  // not a value on one line: likewise
    EXPECT_EQ(settingValue("timer", ""), "1");
    loadSettings();
    EXPECT_EQ(settingValue("zoom", ""), "3");
    EXPECT_EQ(settingValue("help-shown", ""), "1");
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
