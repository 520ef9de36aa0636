// The best time, its save file and how the pages show it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "platform/bmp.h"
#include "platform/clock.h"
#include "platform/data_folders.h"
#include "platform/headless.h"
#include "platform/keys.h"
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

// save.dat as a crash, a prank or a second game may leave it: each keeps the default and, where
// the file is not a plain file, never waits on it.
TEST(SaveFile, ZeroAndSpecialFilesLeaveTheDefault) {
    GameFolder folder;
    namespace fs = std::filesystem;
    const struct {
        const char* what;
        void (*make)();
    } cases[] = {
        {"four zero bytes", [] { writeFileBytes("save.dat", std::string(4, '\0')); }},
        {"two zero bytes (over 1200's low bytes)", [] { writeFileBytes("save.dat", std::string(2, '\0')); }},
        {"a link to /dev/zero", [] { fs::create_symlink("/dev/zero", "save.dat"); }},
        {"a FIFO", [] { mkfifo("save.dat", 0644); }},
        {"a folder", [] { fs::create_directory("save.dat"); }},
        {"a link to /dev/urandom", [] { fs::create_symlink("/dev/urandom", "save.dat"); }},
    };
    for (const auto& c : cases) {
        fs::remove_all("save.dat");
        c.make();
        BestTime = DefaultBestTime;
        readBestTime();
        EXPECT_EQ(BestTime, DefaultBestTime) << c.what;
    }
    fs::remove_all("save.dat");
}

TEST(BestTime, TwoGamesOnOneFolderKeepTheBetterTime) {
    GameFolder folder;
    // Both started with no best time; the other game finished first, in 321 seconds.
    BestTime = DefaultBestTime;
    writeFileBytes("save.dat", std::string("\x41\x01\x00\x00", 4));
    finishAfter(351);
    EXPECT_EQ(readFileText("save.dat"), std::string("\x41\x01\x00\x00", 4));
    EXPECT_EQ(MessageLines[10], "") << "351 s is no new best beside 321 s";
    EXPECT_EQ(BestTime, 321);
    // And a faster one still is written.
    BestTime = DefaultBestTime;
    finishAfter(300);
    EXPECT_EQ(MessageLines[10], "%** A NEW BEST TIME! **");
    EXPECT_EQ(MessageLines[11], "");
    EXPECT_EQ(readFileText("save.dat"), std::string("\x2c\x01\x00\x00", 4));
    // Nothing else is left in the folder but the lock file.
    for (const auto& entry : std::filesystem::directory_iterator("."))
        EXPECT_TRUE(entry.path().filename() == "save.dat" || entry.path().filename() == "save.dat.lock" ||
                    entry.path().filename() == "gfx" || entry.path().filename() == "maps" ||
                    entry.path().filename() == "wav")
            << entry.path();
}

// Two games finishing again and again at the same moments, each believing the best on record is
// the default: however their writes interleave, save.dat ends with the better of all their times
// and is never anything but four bytes.
TEST(BestTime, TwoGamesWritingAtOnceNeverLoseTheBetterTime) {
    GameFolder folder;
    const pid_t other = fork();
    ASSERT_GE(other, 0);
    const int first = other == 0 ? 1000 : 999;  // the other game finishes in even times, this one in odd
    for (int seconds = first; seconds > 300; seconds -= 2) {
        BestTime = DefaultBestTime;
        recordBestTime(seconds);
        const std::string now = readFileText("save.dat");
        if (now.size() != 4) {
            if (other == 0) _exit(1);
            ADD_FAILURE() << "save.dat held " << now.size() << " bytes";
        }
    }
    if (other == 0) _exit(0);
    int status = 0;
    waitpid(other, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(readFileText("save.dat"), std::string("\x2d\x01\x00\x00", 4)) << "301 s, the best of both";
}

// A game killed at any moment while it writes save.dat leaves the old best time or the new one,
// four bytes either way, never an empty or half-written file.
TEST(BestTime, AGameKilledWhileSavingLeavesTheOldOrTheNewTime) {
    GameFolder folder;
    writeFileBytes("save.dat", std::string("\x10\x27\x00\x00", 4));  // 10000 s
    uint32_t seed = 12345;
    for (int kill = 0; kill < 60; ++kill) {
        const pid_t writer = fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            for (int seconds = 9999;; --seconds) {
                BestTime = DefaultBestTime * 10;
                recordBestTime(seconds > 0 ? seconds : 9999);
            }
        }
        seed = seed * 1103515245u + 12345u;
        usleep(200 + (seed >> 16) % 3000);  // somewhere in the middle of a write
        ::kill(writer, SIGKILL);
        waitpid(writer, nullptr, 0);
        const std::string now = readFileText("save.dat");
        ASSERT_EQ(now.size(), 4u) << "after kill " << kill;
        const int32_t best = static_cast<uint8_t>(now[0]) | static_cast<uint8_t>(now[1]) << 8 |
                             static_cast<uint8_t>(now[2]) << 16 | static_cast<uint8_t>(now[3]) << 24;
        ASSERT_GT(best, 0) << "after kill " << kill;
        ASSERT_LE(best, 10000) << "after kill " << kill;
    }
}

TEST(BestTime, ASaveFileThatCannotBeReadIsLeftAloneAndThePageSaysSo) {
    GameFolder folder;
    namespace fs = std::filesystem;
    const struct {
        const char* what;
        void (*make)();
        const char* line;
    } cases[] = {
        {"a folder", [] { fs::create_directory("save.dat"); }, "It could not be saved: save.dat cannot be read."},
        {"a FIFO", [] { mkfifo("save.dat", 0644); }, "It could not be saved: save.dat cannot be read."},
        {"a link to /dev/zero", [] { fs::create_symlink("/dev/zero", "save.dat"); },
         "It could not be saved: save.dat cannot be read."},
        {"a lock file that is a folder", [] { fs::create_directories("save.dat.lock/x"); },
         "It could not be saved: its lock file is a folder."},
    };
    for (const auto& c : cases) {
        fs::remove_all("save.dat");
        fs::remove_all("save.dat.lock");
        c.make();
        const fs::file_status before = fs::symlink_status("save.dat");
        BestTime = DefaultBestTime;
        testing::internal::CaptureStderr();
        finishAfter(300);
        const std::string said = testing::internal::GetCapturedStderr();
        // The same words on stderr, once.
        const std::string why = std::string(c.line).substr(23, std::strlen(c.line) - 24);
        EXPECT_EQ(said, "tumblewick: save.dat: the new best time could not be saved: " + why + "\n") << c.what;
        EXPECT_EQ(MessageLines[10], "%** A NEW BEST TIME! **") << c.what;
        EXPECT_EQ(MessageLines[11], c.line) << c.what;
        EXPECT_EQ(fs::symlink_status("save.dat").type(), before.type()) << c.what << ": left as it was";
        EXPECT_EQ(BestTime, 300) << c.what << ": the new best holds for this run";
    }
    fs::remove_all("save.dat");
    fs::remove_all("save.dat.lock");
}

TEST(BestTime, AWriteThatFailsIsSaidOnThePageAndTheOldFileStays) {
    GameFolder folder;
    writeFileBytes("save.dat", std::string("\x58\x02\x00\x00", 4));  // 600
    // A disk that takes no more bytes: every write fails as on a full disk.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    const rlimit none{0, limit.rlim_max};
    setrlimit(RLIMIT_FSIZE, &none);
    BestTime = DefaultBestTime;
    finishAfter(300);
    setrlimit(RLIMIT_FSIZE, &limit);
    EXPECT_EQ(MessageLines[10], "%** A NEW BEST TIME! **");
    EXPECT_EQ(MessageLines[11].rfind("It could not be saved: ", 0), 0u) << MessageLines[11];
    EXPECT_LE(MessageLines[11].size(), 53u) << "the panel's width";
    EXPECT_EQ(readFileText("save.dat"), std::string("\x58\x02\x00\x00", 4));
}

TEST(BestTime, LinksBesideTheSaveFileAreNeverWrittenThrough) {
    GameFolder folder;
    namespace fs = std::filesystem;
    writeFileBytes("victim", "keep me");
    fs::create_symlink("victim", "save.dat.tmp");
    fs::create_symlink("victim", "screen.bmp");
    BestTime = DefaultBestTime;
    finishAfter(300);
    EXPECT_EQ(readFileText("save.dat"), std::string("\x2c\x01\x00\x00", 4));
    saveScreenshot(savePath("screen.bmp"));
    EXPECT_TRUE(readFileText("victim") == "keep me") << "the link's target was written";
    EXPECT_FALSE(fs::is_symlink("screen.bmp")) << "the link is replaced by the screenshot";
    EXPECT_EQ(readFileText("screen.bmp").substr(0, 2), "BM");
}

}  // namespace
