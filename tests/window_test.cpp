// The window's layout, the gamepad's mapping and where the game's data is looked for: the
// rules as plain functions, tested without a display or a pad.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/data_folders.h"
#include "platform/image.h"
#include "platform/keys.h"
#include "platform/platform_internal.h"
#include "platform/window_rules.h"
#include "support.h"

namespace {

TEST(Window, StartsAtTheLargestWholeScaleThatFitsUpToThree) {
    const struct {
        int width, height, scale;
    } cases[] = {
        {3840, 2160, 3},  // room for more, but three is the most
        {2560, 1600, 3},
        {2560, 1440, 2},  // 1440 rows would leave nothing for the title bar
        {1920, 1080, 2},
        {1280, 1024, 2},
        {1280, 800, 1},
        {1366, 768, 1},
        {640, 480, 1},
        {320, 200, 1},  // smaller than the picture: still whole pixels
        {0, 0, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(startScale(c.width, c.height), c.scale) << c.width << "x" << c.height;
}

TEST(Window, AScaleAskedForIsLoweredToTheLargestThatFitsTheDesktop) {
    const struct {
        int asked, width, height, scale;
    } cases[] = {
        {3, 1280, 1024, 2},  // 1920 x 1440 would hang off the screen
        {2, 1280, 1024, 2},  // what fits is kept
        {8, 3840, 2160, 4},  // a large desktop takes more than the start's three
        {4, 3840, 2160, 4},
        {2, 1366, 768, 1},
        {5, 320, 200, 1},  // even 1 does not fit: still 1
        {1, 0, 0, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fittingScale(c.asked, c.width, c.height), c.scale) << c.asked << " on " << c.width << "x" << c.height;
}

TEST(Window, ThePictureIsScaledWholeAndCentredOnBlack) {
    const struct {
        int width, height;
        PictureRect want;
    } cases[] = {
        {640, 480, {0, 0, 640, 480, 1}},
        {1920, 1440, {0, 0, 1920, 1440, 3}},
        {1920, 1080, {320, 60, 1280, 960, 2}},    // a wide screen: bars left and right
        {1279, 1200, {319, 360, 640, 480, 1}},    // one pixel short of twice as wide
        {1281, 961, {0, 0, 1280, 960, 2}},        // an odd pixel left over goes right and below
        {2560, 2000, {0, 40, 2560, 1920, 4}},     // a high-DPI drawable scales on past three
        {600, 400, {-20, -40, 640, 480, 1}},      // too small: never below 1, cropped evenly
    };
    for (const auto& c : cases) {
        const PictureRect r = pictureRect(c.width, c.height);
        EXPECT_EQ(r.scale, c.want.scale) << c.width << "x" << c.height;
        EXPECT_EQ(r.x, c.want.x) << c.width << "x" << c.height;
        EXPECT_EQ(r.y, c.want.y) << c.width << "x" << c.height;
        EXPECT_EQ(r.width, ScreenWidth * r.scale);
        EXPECT_EQ(r.height, ScreenHeight * r.scale);
    }
}

TEST(Gamepad, ButtonsActAsTheKeysAndAnswerPromptsWithYAndN) {
    const struct {
        int button;
        PadAction playing, prompted;  // {key held, character typed}
    } cases[] = {
        {PadSouth, {KeySpace, ' '}, {0, 'y'}},
        {PadEast, {KeyEscape, 27}, {0, 'n'}},
        {PadBack, {KeyEscape, 27}, {KeyEscape, 27}},
        {PadNorth, {KeyT, 't'}, {KeyT, 't'}},
        {PadUp, {KeyUp, -1}, {KeyUp, -1}},
        {PadDown, {KeyDown, -1}, {KeyDown, -1}},
        {PadLeft, {KeyLeft, -1}, {KeyLeft, -1}},
        {PadRight, {KeyRight, -1}, {KeyRight, -1}},
        {PadWest, {0, -1}, {0, -1}},
        {PadStart, {KeyF1, -1}, {0, 13}},  // the help page; Enter closes a page that is up
        {-1, {0, -1}, {0, -1}},
        {PadButtonCount, {0, -1}, {0, -1}},
    };
    for (const auto& c : cases) {
        for (bool prompted : {false, true}) {
            const PadAction want = prompted ? c.prompted : c.playing;
            const PadAction got = padAction(c.button, prompted);
            EXPECT_EQ(got.key, want.key) << "button " << c.button << (prompted ? " at a prompt" : "");
            EXPECT_EQ(got.typed, want.typed) << "button " << c.button << (prompted ? " at a prompt" : "");
        }
    }
}

TEST(Gamepad, TheStickPressesPastHalfWayAndLetsGoUnderAThird) {
    const struct {
        int axis, value, held, want;
    } cases[] = {
        {0, 0, 0, 0},
        {0, -32768, 0, KeyLeft},
        {0, 32767, 0, KeyRight},
        {1, -20000, 0, KeyUp},
        {1, 20000, 0, KeyDown},
        {0, 14000, 0, 0},              // not yet half way
        {0, 14000, KeyRight, KeyRight},  // on its way back, still held
        {0, 9000, KeyRight, 0},        // under a third: let go
        {1, -14000, KeyUp, KeyUp},
        {1, 14000, KeyUp, 0},          // across to the other side, short of half way
        {1, 20000, KeyUp, KeyDown},    // across and past half way
    };
    for (const auto& c : cases)
        EXPECT_EQ(stickKey(c.axis, c.value, c.held), c.want) << c.axis << " " << c.value << " " << c.held;
}

TEST(Gamepad, TheGameIsSeenWaitingForATypedKeyOnlyInsideThoseWaits) {
    openHeadlessScreen();
    std::vector<bool> seen;
    headlessSetClockHook([&seen] {
        seen.push_back(typedKeyWanted());
        if (headlessNowMs() == 30) headlessTypeKey('x');
    });
    EXPECT_EQ(waitTypedKey(), 'x');  // the quit prompt's wait
    EXPECT_FALSE(typedKeyWanted());
    pause(10);
    headlessSetClockHook([&seen] {
        seen.push_back(typedKeyWanted());
        if (headlessNowMs() == 60) headlessTypeKey('z');
    });
    pauseUntilKeyTyped();  // the task list's wait
    EXPECT_FALSE(typedKeyWanted());
    headlessSetClockHook(nullptr);
    EXPECT_EQ(seen, (std::vector<bool>{true, true, true, false, true, true}));
}

TEST(Folders, TheFirstPlaceHoldingAllThreeDataFoldersIsChosen) {
    GameFolder folder;
    namespace fs = std::filesystem;
    for (const char* part : {"a/gfx", "a/maps", "b/gfx", "b/maps", "b/wav", "c/gfx", "c/maps", "c/wav"})
        fs::create_directories(part);
    writeFileBytes("a/wav", "a file, not a folder");
    writeFileBytes("b/maps/town.bmp", "the town");
    writeFileBytes("c/maps/town.bmp", "the town");
    EXPECT_EQ(firstDataFolder({"a/", "missing/", "b/", "c/"}), 2);
    EXPECT_EQ(firstDataFolder({"c/", "b/"}), 0);
    EXPECT_EQ(firstDataFolder({"", "b/"}), 0);  // the working directory: the game folder itself
    EXPECT_EQ(firstDataFolder({"a/", "missing/"}), -1);
    EXPECT_EQ(firstDataFolder({}), -1);
    const std::string said = missingDataMessage({"/w/", "/p/", "/p/../share/tumblewick/"});
    for (const char* place : {"/w/", "/p/", "/p/../share/tumblewick/", "gfx/", "maps/", "wav/"})
        EXPECT_NE(said.find(place), std::string::npos) << said;
    EXPECT_EQ(said.find('\n'), std::string::npos);
}

// A data folder is gfx/, maps/ and wav/ with at least one picture, map or sound in them: one
// without the town's map is still the game (its town a field of grass), empty folders are not.
TEST(Folders, EmptyDataFoldersAreNoGameAndEachPlaceIsNamedOnceWithWhatItLacks) {
    GameFolder folder;
    namespace fs = std::filesystem;
    for (const char* part : {"empty/gfx", "empty/maps", "empty/wav", "half/gfx", "sound/gfx", "sound/maps",
                             "sound/wav", "picture/gfx/town1", "picture/maps", "picture/wav", "strays/gfx/town1",
                             "strays/maps", "strays/wav/0.mp3"})
        fs::create_directories(part);
    writeFileBytes("sound/wav/0.mp3", "a sound");
    writeFileBytes("picture/gfx/town1/grass.bmp", "a picture, two folders down");
    writeFileBytes("strays/gfx/town1/notes.txt", "not a file the game reads");
    writeFileBytes("strays/maps/town.map", "nor this");
    const struct {
        const char* folder;
        const char* lacks;
    } cases[] = {
        {"empty/", "nothing the game reads in gfx/, maps/ or wav/"},
        {"strays/", "nothing the game reads in gfx/, maps/ or wav/"},  // wav/0.mp3 is a folder there
        {"half/", "no maps/, wav/"},
        {"sound/", ""},
        {"picture/", ""},
        {"", ""},  // the test's own folder is a game
    };
    for (const auto& c : cases) EXPECT_EQ(missingGameData(c.folder), c.lacks) << c.folder;
    EXPECT_EQ(firstDataFolder({"empty/", "strays/", "sound/"}), 2);
    const std::string said = missingDataMessage({"empty/", "half/", "empty/"});
    EXPECT_EQ(said.find("empty/ (nothing the game reads"), said.rfind("empty/")) << said;
    EXPECT_NE(said.find("half/ (no maps/, wav/)"), std::string::npos) << said;
}

}  // namespace
