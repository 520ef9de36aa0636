// The message panel, the prompt, the waits for Space or Escape, and the grey and darken effects.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>

#include "platform/headless.h"
#include "platform/image.h"
#include "platform/keys.h"
#include "support.h"
#include "ui/messages.h"

namespace {

// Runs body with keys pressed or released and characters typed at given virtual times.
struct Timeline {
    std::multimap<int64_t, std::function<void()>> events;
    Timeline& at(int64_t ms, std::function<void()> f) {
        events.emplace(ms, std::move(f));
        return *this;
    }
    void install() {
        headlessSetClockHook([this] {
            while (!events.empty() && events.begin()->first <= headlessNowMs()) {
                auto f = events.begin()->second;
                events.erase(events.begin());
                f();
            }
        });
    }
    ~Timeline() { headlessSetClockHook(nullptr); }
};

TEST(Effects, GreyAndDarkenChangeThePlayfieldOnly) {
    openHeadlessScreen();
    const struct {
        uint32_t before, grey, dark;
    } cases[] = {
        {0xFF0A141F, 0xFF141414, 0x7F050A0F},  // (10, 20, 31) greys to 20
        {0xFFFFFFFF, 0xFFFFFFFF, 0x7F7F7F7F},
        {0xFF808080, 0xFF808080, 0x7F404040},
        {0x01C80100, 0x01434343, 0x00640000},  // 200 -> 100, 1 -> 0; alpha halved by darken only
    };
    for (const auto& c : cases) {
        createImage(Screen, ScreenWidth, ScreenHeight, c.before);
        greyPlayfield();
        EXPECT_EQ(pixelAt(Screen, 0, 0), c.grey) << std::hex << c.before;
        EXPECT_EQ(pixelAt(Screen, 639, 415), c.grey);
        EXPECT_EQ(pixelAt(Screen, 0, 416), c.before);
        createImage(Screen, ScreenWidth, ScreenHeight, c.before);
        darkenPlayfield();
        EXPECT_EQ(pixelAt(Screen, 320, 200), c.dark) << std::hex << c.before;
        EXPECT_EQ(pixelAt(Screen, 639, 479), c.before);
    }
    const int presents = headlessPresentCount();
    greyPlayfield();  // outside a lock it presents at once
    EXPECT_EQ(headlessPresentCount(), presents + 1);
}

// How many pixels of a colour lie in the 8 x 16 cells of the panel line's first n characters.
int colourInLine(int line, int characters, uint32_t colour) {
    int n = 0;
    for (int y = 60 + 15 * line; y < 60 + 15 * line + 15; ++y)
        for (int x = 110; x < 110 + 8 * characters; ++x) n += pixelAt(Screen, x, y) == colour;
    return n;
}

TEST(Panel, MarkersChooseColoursAndAreNotShown) {
    openHeadlessScreen();
    clearMessages();
    MessageLines[0] = "%Player";
    MessageLines[2] = "#Hint";
    MessageLines[4] = std::string(1, '%');  // only the marker
    MessageLines[6] = "Plain";
    showMessages();
    EXPECT_GT(colourInLine(0, 6, 0xFF0099FF), 0);
    EXPECT_EQ(colourInLine(0, 6, 0xFFFFFFFF), 0);
    // "#Hint" is shown whole in white: its first cell holds the '#'.
    EXPECT_GT(colourInLine(2, 1, 0xFFFFFFFF), 0);
    EXPECT_EQ(colourInLine(4, 4, 0xFF0099FF) + colourInLine(4, 4, 0xFFFFFFFF), 0);
    EXPECT_GT(colourInLine(6, 5, 0xFFFFFFFF), 0);
    // The frame, the box and the orange continue line.
    EXPECT_EQ(pixelAt(Screen, 100, 50), 0xFF00FF00u);
    EXPECT_EQ(pixelAt(Screen, 540, 370), 0xFF00FF00u);
    EXPECT_EQ(pixelAt(Screen, 101, 51), 0xFF000000u);
    int orange = 0;
    for (int y = 350; y < 366; ++y)
        for (int x = 110; x < 110 + 26 * 8; ++x) orange += pixelAt(Screen, x, y) == 0xFFFFC800;
    EXPECT_GT(orange, 0);
}

TEST(Panel, DarkensTheScreenAroundTheBoxAndThePromptBoxSitsTopLeft) {
    openHeadlessScreen();
    createImage(Screen, ScreenWidth, ScreenHeight, 0xFFC8C8C8);
    drawPanelFrame();
    EXPECT_EQ(pixelAt(Screen, 50, 20), 0x7F646464u);
    EXPECT_EQ(pixelAt(Screen, 50, 450), 0xFFC8C8C8u);  // the status bar is left alone
    showPrompt("Are you sure?");
    EXPECT_EQ(pixelAt(Screen, 10, 10), 0xFF00FF00u);
    EXPECT_EQ(pixelAt(Screen, 340, 25), 0xFF00FF00u);
    EXPECT_EQ(pixelAt(Screen, 300, 20), 0xFF000000u);
}

TEST(Waits, SpaceHeldWhenTheWaitBeginsEndsItOnRelease) {
    openHeadlessScreen();
    headlessPressKey(KeySpace);
    Timeline t;
    t.at(100, [] { headlessReleaseKey(KeySpace); }).install();
    waitSpaceOrEscape();
    EXPECT_EQ(headlessNowMs(), 110);  // the poll that sees the release finishes with its pause
}

TEST(Waits, SpaceOrEscapeDiscardsTypedKeysAndTheTitleWaitKeepsThem) {
    openHeadlessScreen();
    {
        Timeline t;
        t.at(20, [] { headlessTypeKey('a'); }).at(30, [] { headlessPressKey(KeyEscape); });
        t.at(60, [] { headlessReleaseKey(KeyEscape); }).install();
        waitSpaceOrEscape();
        EXPECT_EQ(readTypedKey(), -1);
    }
    {
        Timeline t;
        t.at(100, [] { headlessTypeKey('b'); }).at(110, [] { headlessPressKey(KeyEscape); });
        t.at(150, [] { headlessReleaseKey(KeyEscape); }).install();
        EXPECT_EQ(waitTitleKey(), KeyEscape);
        EXPECT_EQ(readTypedKey(), 'b');
    }
}

TEST(Waits, TitleWaitHandsBackF1WhenItGoesDown) {
    openHeadlessScreen();
    headlessPressKey(KeyF1);  // held from before: not a new press
    Timeline t;
    t.at(30, [] { headlessReleaseKey(KeyF1); }).at(60, [] { headlessPressKey(KeyF1); }).install();
    EXPECT_EQ(waitTitleKey(), KeyF1);
    EXPECT_EQ(headlessNowMs(), 60);
}

TEST(Waits, TitleWaitPrefersSpaceWhenBothAreReleasedInOnePoll) {
    openHeadlessScreen();
    headlessPressKey(KeySpace);
    headlessPressKey(KeyEscape);
    Timeline t;
    t.at(50, [] {
         headlessReleaseKey(KeySpace);
         headlessReleaseKey(KeyEscape);
     }).install();
    EXPECT_EQ(waitTitleKey(), KeySpace);
    EXPECT_EQ(headlessNowMs(), 50);  // returns within the poll, before its pause
}

// Keys that go down while a wait runs belong to it: afterwards they read as up until released
// and pressed again. Keys held from before the wait are left as they are.
TEST(Waits, KeysPressedDuringAWaitAreSpentWhenItEnds) {
    const struct {
        const char* what;
        std::function<void()> wait;
    } waits[] = {
        {"Space or Escape", [] { waitSpaceOrEscape(); }},
        {"the title's", [] { waitTitleKey(); }},
        {"a typed key", [] { pauseUntilKeyTyped(); }},
        {"the prompt's typed key", [] { waitTypedKey(); }},
    };
    for (const auto& w : waits) {
        openHeadlessScreen();
        headlessPressKey(KeyRight);  // held from before
        Timeline t;
        t.at(20, [] { headlessPressKey(KeyEscape); });  // still held when the wait ends
        t.at(30, [] { headlessPressKey(KeyDown); });    // a tap
        t.at(40, [] { headlessReleaseKey(KeyDown); });
        t.at(50, [] {
            headlessPressKey(KeySpace);
            headlessTypeKey(' ');
        });
        t.at(60, [] { headlessReleaseKey(KeySpace); }).install();
        w.wait();
        EXPECT_FALSE(keyDown(KeyEscape)) << w.what;
        EXPECT_FALSE(keyDown(KeyDown)) << w.what;
        EXPECT_FALSE(keyDown(KeySpace)) << w.what;
        EXPECT_TRUE(keyDown(KeyRight)) << w.what;
        headlessReleaseKey(KeyEscape);
        EXPECT_FALSE(keyDown(KeyEscape)) << w.what;
        headlessPressKey(KeyEscape);
        EXPECT_TRUE(keyDown(KeyEscape)) << w.what << ": pressed again";
    }
}

}  // namespace
