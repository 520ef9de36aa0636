// Drawing, text, the screen lock, BMP files and key state.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <tuple>

#include "model/player.h"
#include "platform/bmp.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/image.h"
#include "platform/key_names.h"
#include "platform/keys.h"
#include "records/replay.h"
#include "support.h"

namespace {

constexpr uint32_t Red = 0xFFFF0000, Blue = 0xFF0000FF, Black = 0xFF000000;

int countColour(const Image& image, uint32_t colour) {
    int n = 0;
    for (uint32_t p : image.pixels) n += p == colour;
    return n;
}

TEST(Drawing, BoxesAndLinesIncludeBothCornersAndClip) {
    struct Case {
        const char* what;
        int x1, y1, x2, y2;
        int filled, outline;  // pixels coloured on a 10 x 10 target
    } cases[] = {
        {"inside", 2, 3, 5, 7, 4 * 5, 4 * 5 - 2 * 3},
        {"corners swapped", 5, 7, 2, 3, 4 * 5, 4 * 5 - 2 * 3},
        {"one pixel", 4, 4, 4, 4, 1, 1},
        {"clipped at the top left", -3, -3, 1, 1, 4, 3},
        {"clipped at the bottom right", 8, 8, 20, 20, 4, 3},
        {"wholly outside", 11, 11, 30, 30, 0, 0},
    };
    for (const Case& c : cases) {
        Image target;
        createImage(target, 10, 10, Black);
        fillBox(target, c.x1, c.y1, c.x2, c.y2, Red);
        EXPECT_EQ(countColour(target, Red), c.filled) << c.what;
        createImage(target, 10, 10, Black);
        drawBox(target, c.x1, c.y1, c.x2, c.y2, Red);
        EXPECT_EQ(countColour(target, Red), c.outline) << c.what;
    }
    Image target;
    createImage(target, 10, 10, Black);
    drawLine(target, 0, 9, 9, 0, Red);
    EXPECT_EQ(countColour(target, Red), 10);
    EXPECT_EQ(pixelAt(target, 0, 9), Red);
    EXPECT_EQ(pixelAt(target, 9, 0), Red);
    drawLine(target, -5, 2, 50, 2, Blue);  // clipped, no write outside
    EXPECT_EQ(pixelAt(target, 0, 2), Blue);
    EXPECT_EQ(pixelAt(target, 9, 2), Blue);
}

TEST(Drawing, KeyedDrawSkipsMagentaWhateverItsAlpha) {
    Image sprite;
    createImage(sprite, 4, 1, Red);
    sprite.pixels[1] = 0x00FF00FF;
    sprite.pixels[2] = 0xFFFF00FF;
    sprite.pixels[3] = 0xFFFF00FE;  // one off the key: drawn
    Image target;
    createImage(target, 4, 1, Blue);
    drawImageKeyed(target, 0, 0, sprite);
    EXPECT_EQ(target.pixels[0], Red);
    EXPECT_EQ(target.pixels[1], Blue);
    EXPECT_EQ(target.pixels[2], Blue);
    EXPECT_EQ(target.pixels[3], 0xFFFF00FEu);
    createImage(target, 4, 1, Blue);
    drawImage(target, 0, 0, sprite);
    EXPECT_EQ(target.pixels[1], 0x00FF00FFu);
}

TEST(Drawing, ImagesClipAtEveryEdge) {
    Image tile;
    createImage(tile, 32, 32, Red);
    Image target;
    for (auto [x, y, expected] : {std::tuple{-16, -16, 16 * 16}, {24, 0, 16 * 32}, {0, 30, 32 * 10},
                                  {40, 40, 0}, {-32, 0, 0}, {4, 4, 32 * 32}}) {
        createImage(target, 40, 40, Black);
        drawImageKeyed(target, x, y, tile);
        EXPECT_EQ(countColour(target, Red), expected) << x << "," << y;
        createImage(target, 40, 40, Black);
        drawImage(target, x, y, tile);
        EXPECT_EQ(countColour(target, Red), expected) << x << "," << y;
    }
}

TEST(Drawing, TextDrawsOnlyGlyphPixelsEightApart) {
    Image target;
    createImage(target, 40, 16, Blue);
    setTextColour(Red);
    drawText(target, 0, 0, "I I");
    const int lit = countColour(target, Red);
    EXPECT_GT(lit, 0);
    EXPECT_EQ(countColour(target, Blue) + lit, 40 * 16);  // nothing else drawn: no background
    // The second I is the first moved 16 pixels right; the blank between draws nothing.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(pixelAt(target, x, y), pixelAt(target, x + 16, y));
            EXPECT_EQ(pixelAt(target, x + 8, y), Blue);
        }
    drawText(target, 36, -8, "\x01\x7f WW");  // unprintable codes and clipped glyphs are safe
}

TEST(ScreenLock, NestedPairsPresentOnceAndUnlockedDrawsAtOnce) {
    openHeadlessScreen();
    const int before = headlessPresentCount();
    lockScreen();
    lockScreen();
    fillBox(Screen, 0, 0, 10, 10, Red);
    unlockScreen();
    EXPECT_EQ(headlessPresentCount(), before);
    unlockScreen();
    EXPECT_EQ(headlessPresentCount(), before + 1);
    EXPECT_EQ(pixelAt(headlessPresentedScreen(), 5, 5), Red);
    fillBox(Screen, 20, 20, 30, 30, Blue);  // no lock held: shows at once
    EXPECT_EQ(headlessPresentCount(), before + 2);
    EXPECT_EQ(pixelAt(headlessPresentedScreen(), 25, 25), Blue);
    unlockScreen();  // an unlock too many changes nothing
    EXPECT_EQ(headlessPresentCount(), before + 2);
}

// Every key a script names has a place on the keyboard; those the game itself reads (all but the
// run timer's, the shadow's and the best run's, which the window takes by the key they are) are read by
// the window and by the page, each at a place of its own: a place twice would hide a key.
TEST(Keys, EveryNamedKeyHasOnePlaceOnTheWindowsKeyboardAndThePages) {
    for (int i = 0; i < KeyNameCount; ++i) {
        const KeyName& named = KeyNames[i];
        const KeyPlace* place = nullptr;
        for (const KeyPlace& key : KeyPlaces)
            if (key.scancode == named.scancode) place = &key;
        ASSERT_NE(place, nullptr) << named.name;
        if (named.scancode == KeyF2 || named.scancode == KeyF3 || named.scancode == KeyW) continue;
        EXPECT_NE(place->pageCode, nullptr) << named.name;
        EXPECT_NE(place->usbUsage, 0) << named.name;
    }
    std::set<int> usages;
    std::set<std::string> pageCodes;
    for (const KeyPlace& key : KeyPlaces) {
        EXPECT_TRUE(key.usbUsage == 0 || usages.insert(key.usbUsage).second) << key.scancode;
        EXPECT_TRUE(!key.pageCode || pageCodes.insert(key.pageCode).second) << key.pageCode;
    }
}

TEST(Keys, APressAndReleaseBetweenQueriesReadsAsDownOnce) {
    openHeadlessScreen();
    headlessPressKey(KeySpace);
    headlessReleaseKey(KeySpace);
    EXPECT_TRUE(keyDown(KeySpace));
    EXPECT_FALSE(keyDown(KeySpace));
    headlessPressKey(KeyUp);
    EXPECT_TRUE(keyDown(KeyUp));
    EXPECT_TRUE(keyDown(KeyUp));
    EXPECT_FALSE(keyDown(0));
    EXPECT_FALSE(keyDown(999));
}

TEST(Keys, AnUnreadTapIsKeptForOneStepOfThePlayer) {
    openHeadlessScreen();
    // As the game starts up: a step takes StepPasses passes, and the keys are read again in the
    // pass after it, so a tap made just after a read is still there StepPasses pauses later.
    rememberTapsFor(StepPasses);
    headlessPressKey(KeyDown);
    headlessReleaseKey(KeyDown);
    for (int i = 0; i < StepPasses; ++i) pause(10);
    EXPECT_TRUE(keyDown(KeyDown));
    EXPECT_FALSE(keyDown(KeyDown));  // one tap, read once
    headlessPressKey(KeyDown);
    headlessReleaseKey(KeyDown);
    headlessPressKey(KeyDown);
    headlessReleaseKey(KeyDown);
    for (int i = 0; i < StepPasses + 1; ++i) pause(10);
    EXPECT_FALSE(keyDown(KeyDown));  // not read for longer than a step: gone
}

// A tap of Down at any moment of a step to the right (from its first pass to its last, which
// changes the screen when it crosses the edge) is taken as soon as the step ends.
TEST(Keys, ATapDuringAStepIsTakenWhenTheStepEnds) {
    const struct {
        const char* where;
        const char* walk;  // from the start, (8, 8) on the first screen
        int x, y, viewX;   // where the tap of Down leaves the player
    } walks[] = {
        {"within the screen", "", 9, 9, 0},
        {"over the screen's edge", "hold right 1640\nwait 300\n", 0, 9, 20},  // from (19, 8)
    };
    for (const auto& w : walks) {
        for (int after = 0; after <= 150; after += 10) {
            GameFolder folder;
            std::string script = std::string("hold space 20\nuntil town 100\n") + w.walk;
            script += "press right\nwait 10\nrelease right\nwait " + std::to_string(after) +
                      "\npress down\nrelease down\nwait 400\n";
            EXPECT_EQ(runScript(script), 0);
            const std::string want = "\"x\": " + std::to_string(w.x) + ", \"y\": " + std::to_string(w.y);
            const std::string dump = dumpStateJson();
            EXPECT_NE(dump.find(want), std::string::npos) << w.where << ", tapped " << after << " ms in";
            EXPECT_NE(dump.find("\"viewX\": " + std::to_string(w.viewX)), std::string::npos) << w.where;
        }
    }
}

TEST(Keys, PauseUntilTypedEndsAtOnceOnlyForAKeyTypedSinceTheLastPause) {
    openHeadlessScreen();
    headlessTypeKey('t');
    pauseUntilKeyTyped();
    EXPECT_EQ(headlessNowMs(), 0);
    headlessSetClockHook([] {
        if (headlessNowMs() == 50) headlessTypeKey('x');
    });
    pauseUntilKeyTyped();  // 't' is still queued, but was already waited for
    EXPECT_EQ(headlessNowMs(), 50);
    EXPECT_EQ(readTypedKey(), 't');
    EXPECT_EQ(readTypedKey(), 'x');
    EXPECT_EQ(readTypedKey(), -1);
    headlessSetClockHook(nullptr);
}

// ---------------------------------------------------------------------------------------------
// BMP files.

std::string bmpHeader(int32_t width, int32_t height, int bits, int compression = 0) {
    std::string b(54, '\0');
    auto put32 = [&b](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));
    b[26] = 1;
    b[28] = static_cast<char>(bits);
    put32(30, static_cast<uint32_t>(compression));
    return b;
}

TEST(Bmp, ScreenshotRoundTripAndHeader) {
    GameFolder folder;
    Image picture;
    createImage(picture, 5, 3, Black);  // 15-byte rows padded to 16
    for (int i = 0; i < 15; ++i) picture.pixels[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x030507);
    ASSERT_TRUE(saveImageBmp(picture, "shot.bmp"));
    const std::string bytes = readFileText("shot.bmp");
    ASSERT_EQ(bytes.size(), 54u + 16 * 3);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    EXPECT_EQ(static_cast<uint8_t>(bytes[10]), 54);
    EXPECT_EQ(static_cast<uint8_t>(bytes[28]), 24);
    EXPECT_EQ(static_cast<uint8_t>(bytes[38]) | static_cast<uint8_t>(bytes[39]) << 8, 2834);
    // Bottom row first: the file's first pixel is the picture's bottom-left.
    EXPECT_EQ(static_cast<uint8_t>(bytes[54]), picture.pixels[10] & 0xFF);
    Image loaded;
    createImage(loaded, 5, 3, Red);
    ASSERT_TRUE(loadBmp(loaded, "shot.bmp"));
    EXPECT_EQ(loaded.pixels, picture.pixels);
}

TEST(Bmp, ThirtyTwoBitTopDownLoads) {
    GameFolder folder;
    std::string file = bmpHeader(2, -2, 32);
    for (uint32_t p : {0x11223344u, 0x55667788u, 0x99AABBCCu, 0xDDEEFF00u})
        for (int i = 0; i < 4; ++i) file += static_cast<char>((p >> (8 * i)) & 0xFF);
    writeFileBytes("top.bmp", file);
    Image image;
    createImage(image, 2, 2, Black);
    ASSERT_TRUE(loadBmp(image, "top.bmp"));
    EXPECT_EQ(image.pixels[0], 0xFF223344u);  // the first row in the file is the top row
    EXPECT_EQ(image.pixels[3], 0xFFEEFF00u);
}

TEST(Bmp, AFileThatIsNotJustRightLeavesTheImageUntouched) {
    GameFolder folder;
    const std::string pixels4x4(4 * 4 * 3, '\x10');
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"header only", bmpHeader(4, 4, 24)},
        {"truncated pixels", bmpHeader(4, 4, 24) + pixels4x4.substr(0, 40)},
        {"another size", bmpHeader(4, 3, 24) + pixels4x4},
        {"8-bit", bmpHeader(4, 4, 8) + pixels4x4},
        {"compressed", bmpHeader(4, 4, 24, 1) + pixels4x4},
        {"not a BMP", "PK" + bmpHeader(4, 4, 24).substr(2) + pixels4x4},
        {"absurd width", bmpHeader(0x7FFFFFFF, 4, 24) + pixels4x4},
        {"negative width", bmpHeader(-4, 4, 24) + pixels4x4},
        {"the most negative height (top-down)", bmpHeader(4, INT32_MIN, 24) + pixels4x4},
    };
    for (const auto& c : cases) {
        writeFileBytes("bad.bmp", c.bytes);
        Image image;
        createImage(image, 4, 4, Red);
        EXPECT_FALSE(loadBmp(image, "bad.bmp")) << c.what;
        EXPECT_EQ(countColour(image, Red), 16) << c.what;
    }
    Image image;
    createImage(image, 4, 4, Red);
    EXPECT_FALSE(loadBmp(image, "missing.bmp"));
    writeFileBytes("good.bmp", bmpHeader(4, 4, 24) + pixels4x4);
    EXPECT_TRUE(loadBmp(image, "good.bmp"));
    EXPECT_EQ(image.pixels[0], 0xFF101010u);
}

TEST(Files, AtomicWriteReplacesTheFileAndLeavesNoTemporary) {
    GameFolder folder;
    writeFileBytes("save.dat", "old!");
    ASSERT_TRUE(writeFileAtomically("save.dat", "new!", 4));
    EXPECT_EQ(readFileText("save.dat"), "new!");
    EXPECT_FALSE(fileExists("save.dat.tmp"));
    EXPECT_FALSE(writeFileAtomically("no/such/folder/save.dat", "x", 1));
}

}  // namespace
