// Every file the game or the runner reads, replaced by something that is not a plain file of its
// kind: a FIFO (which would wait for a writer for ever), a device that never ends (/dev/zero,
// /dev/urandom), a folder, or a plain file far larger than its kind. Each reader refuses it at
// once, with one line naming the file, and the game goes on as without it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "model/grid.h"
#include "platform/bmp.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/image.h"
#include "platform/platform_internal.h"
#include "platform/settings.h"
#include "platform/sound.h"
#include "records/replay.h"
#include "shell/game.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

int CellsSeen = 0;
void countCell(int, int, int, int, int) { ++CellsSeen; }

// Each reader, handed the file at `path`: whether it took anything from it. The line it says
// names `named` (the runner's own main says it for a script, so nothing here).
struct Reader {
    const char* kind;
    const char* named;
    bool (*read)(const std::string& path);
};
const Reader Readers[] = {
    {"picture", "special",
     [](const std::string& path) {
         Image image;
         createImage(image, 4, 4, 0xFF123456);
         const bool loaded = loadBmp(image, path);
         for (uint32_t p : image.pixels) EXPECT_EQ(p, 0xFF123456u);
         return loaded;
     }},
    {"map", "special",
     [](const std::string& path) {
         CellsSeen = 0;
         readMapBitmap(path, GridColumns, GridRows, countCell);
         return CellsSeen > 0;
     }},
    {"sound", "special",
     [](const std::string& path) {
         soundInit(44100, 8, 0);
         return soundLoadSample(path) != 0;
     }},
    {"save.dat", "save.dat",
     [](const std::string& path) {
         fs::rename(path, "save.dat");
         BestTime = DefaultBestTime;
         readBestTime();
         fs::rename("save.dat", path);
         return BestTime != DefaultBestTime;
     }},
    // Read twice and changed twice, as a start-up and a session do: left as it was, said once.
    {"settings.ini", "settings.ini",
     [](const std::string& path) {
         fs::rename(path, "settings.ini");
         const auto before = fs::symlink_status("settings.ini").type();
         forgetSettings();
         loadSettings();
         loadSettings();
         changeSetting("timer", "1");
         changeSetting("help-shown", "1");
         const bool took = fs::symlink_status("settings.ini").type() != before;
         forgetSettings();
         fs::rename("settings.ini", path);
         return took;
     }},
    {"script", nullptr,
     [](const std::string& path) {
         ScriptFile script;
         const bool read = openScript(script, path, false).empty();
         closeLineFile(script.lines);
         return read;
     }},
};

struct Variant {
    const char* what;
    void (*make)(const std::string& path);
};
const Variant Variants[] = {
    {"a FIFO", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); }},
    {"a link to /dev/zero", [](const std::string& path) { fs::create_symlink("/dev/zero", path); }},
    {"a link to /dev/urandom", [](const std::string& path) { fs::create_symlink("/dev/urandom", path); }},
    {"a folder", [](const std::string& path) { fs::create_directories(path + "/inside"); }},
    {"a plain file of 100 MB of zeros", [](const std::string& path) {
         writeFileBytes(path, "");
         fs::resize_file(path, 100u * 1024 * 1024);  // sparse: no disk is filled
     }},
};

TEST(SpecialFiles, EveryReaderRefusesWhatIsNotAFileOfItsKindAtOnceWithOneLine) {
    GameFolder folder;
    headlessReset();
    // A reader that waited on the FIFO would never come back: the alarm ends the test instead.
    alarm(60);
    for (const Reader& reader : Readers)
        for (const Variant& variant : Variants) {
            const std::string path = "special";
            fs::remove_all(path);
            variant.make(path);
            forgetFileWarnings();
            testing::internal::CaptureStderr();
            const bool took = reader.read(path);
            const std::string said = testing::internal::GetCapturedStderr();
            EXPECT_FALSE(took) << reader.kind << " from " << variant.what;
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), reader.named ? 1 : 0)
                << reader.kind << " from " << variant.what << ": " << said;
            if (reader.named) {
                EXPECT_NE(said.find(reader.named), std::string::npos) << said;
            }
            fs::remove_all(path);
        }
    alarm(0);
}

TEST(SpecialFiles, AMissingPictureMapOrSoundIsNamedOnceAMissingSaveFileNotAtAll) {
    GameFolder folder;
    headlessReset();
    forgetFileWarnings();
    soundInit(44100, 8, 0);
    Image image;
    createImage(image, 4, 4, 0);
    testing::internal::CaptureStderr();
    for (int again = 0; again < 3; ++again) {
        loadBmp(image, "gfx/none.bmp");
        readMapBitmap("maps/none.bmp", GridColumns, GridRows, countCell);
        soundLoadSample("wav\\none.mp3");
        readBestTime();
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said,
              "tumblewick: gfx/none.bmp: no picture: it is not there\n"
              "tumblewick: maps/none.bmp: no map: it is not there\n"
              "tumblewick: wav/none.mp3: no sound: it is not there\n");
}

}  // namespace
