// The best time, its save file and how the pages show it.
#include <gtest/gtest.h>

#include "platform/headless.h"
#include "platform/platform.h"
#include "shell/game.h"
#include "support.h"
#include "ui/messages.h"

namespace {

TEST(TitleTime, SplitsIntoMinutesAndSeconds) {
    const struct {
        int seconds;
        const char* shown;
    } cases[] = {
        {1200, "20 minutes and 0 seconds"}, {59, "0 minutes and 59 seconds"}, {60, "1 minutes and 0 seconds"},
        {61, "1 minutes and 1 seconds"},    {0, "0 minutes and 0 seconds"},   {3599, "59 minutes and 59 seconds"},
    };
    for (const auto& c : cases) EXPECT_EQ(minutesAndSeconds(c.seconds), c.shown);
}

TEST(SaveFile, ReadsFourLittleEndianBytesAndAShortFileOnlyOverTheBytesItHas) {
    GameFolder folder;
    const struct {
        const char* what;
        std::string bytes;
        bool write;
        int best;
    } cases[] = {
        {"no file", "", false, 1200},
        {"four bytes", std::string("\x3b\x00\x00\x00", 4), true, 59},
        {"longer file: first four", std::string("\x10\x27\x00\x00\xff\xff", 6), true, 10000},
        {"one byte over 1200 (0x04B0)", std::string("\x05", 1), true, 0x0405},
        {"empty file", "", true, 1200},
        {"damaged: below zero", std::string("\xb0\xb0\x00\xf9", 4), true, 1200},
        {"damaged: the lowest there is", std::string("\x00\x00\x00\x80", 4), true, 1200},
    };
    for (const auto& c : cases) {
        std::remove("save.dat");
        if (c.write) writeFileBytes("save.dat", c.bytes);
        BestTime = DefaultBestTime;
        readBestTime();
        EXPECT_EQ(BestTime, c.best) << c.what;
    }
}

// Finishes a game that took `seconds` and answers the completion page with Space.
void finishAfter(int seconds) {
    openHeadlessScreen();
    GameStartTime = 0;
    pause(seconds * 1000);
    const int64_t finished = headlessNowMs();
    headlessSetClockHook([finished] {
        if (headlessNowMs() == finished + 10) headlessPressKey(KeySpace);
        if (headlessNowMs() == finished + 20) headlessReleaseKey(KeySpace);
    });
    showCompletionPanel();
    headlessSetClockHook(nullptr);
}

TEST(BestTime, OnlyAFasterFinishIsANewBestAndWritesTheFile) {
    GameFolder folder;
    BestTime = 100;
    finishAfter(100);
    EXPECT_EQ(BestTime, 100);
    EXPECT_FALSE(fileExists("save.dat"));
    EXPECT_EQ(MessageLines[9], "You took 1 minutes and 40 seconds");
    EXPECT_EQ(MessageLines[10], "");

    finishAfter(99);
    EXPECT_EQ(BestTime, 99);
    EXPECT_EQ(MessageLines[10], "%** A NEW BEST TIME! **");
    EXPECT_EQ(readFileText("save.dat"), std::string("\x63\x00\x00\x00", 4));
    EXPECT_FALSE(fileExists("save.dat.tmp"));

    BestTime = DefaultBestTime;
    readBestTime();
    EXPECT_EQ(BestTime, 99);
}

}  // namespace
