// The status bar: the strip in its marker's colours, the icons and their counts.
#include <gtest/gtest.h>

#include <set>

#include "model/inventory.h"
#include "model/items.h"
#include "platform/headless.h"
#include "platform/image.h"
#include "support.h"
#include "ui/messages.h"
#include "ui/status_bar.h"

namespace {

constexpr uint32_t Black = 0xFF000000, White = 0xFFFFFFFF, BrightRed = 0xFFFF0000;

void drawBarWith(const std::string& status) {
    StatusLine = status;
    createImage(Screen, ScreenWidth, ScreenHeight, 0xFF123456);
    drawStatusBar();
}

TEST(StatusBar, TheStripTakesItsMarkersColours) {
    GameFolder folder;
    openHeadlessScreen();
    loadStatusIcons();
    resetInventory();
    const struct {
        const char* status;
        uint32_t strip;
        const char* shown;
        uint32_t text;
    } cases[] = {
        {"", Black, "", White},
        {"#", 0xFFFFFF00, "", Black},
        {"#Press Space to talk to the guard!", 0xFFFFFF00, "Press Space to talk to the guard!", Black},
        {"%You hit a ghost!", 0xFFC80000, "You hit a ghost!", Black},
        {"Haunted Fruit Forest", Black, "Haunted Fruit Forest", White},
    };
    for (const auto& c : cases) {
        drawBarWith(c.status);
        EXPECT_EQ(pixelAt(Screen, 0, 416), BrightRed) << c.status;
        EXPECT_EQ(pixelAt(Screen, 639, 432), BrightRed) << c.status;
        EXPECT_EQ(pixelAt(Screen, 635, 424), c.strip) << c.status;
        EXPECT_EQ(pixelAt(Screen, 3, 420), c.strip) << c.status;
        EXPECT_TRUE(textShownAt(Screen, 10, 417, c.shown, c.text)) << c.status;
        EXPECT_EQ(pixelAt(Screen, 639, 479), Black);
        EXPECT_EQ(pixelAt(Screen, 0, 415), 0xFF123456u);  // the playfield is not touched
    }
    // A long line is cut at the screen's edge: as much of it as fits, and the bar's frame whole.
    drawBarWith(std::string(100, 'W'));
    EXPECT_TRUE(textShownAt(Screen, 10, 417, std::string((ScreenWidth - 10) / 8, 'W'), White));
    EXPECT_EQ(pixelAt(Screen, 0, 416), BrightRed);
    EXPECT_EQ(pixelAt(Screen, 639, 432), BrightRed);
    EXPECT_EQ(pixelAt(Screen, 0, 415), 0xFF123456u);
}

TEST(StatusBar, IconsAndCountsForTheFirstElevenSlots) {
    GameFolder folder;
    openHeadlessScreen();
    loadStatusIcons();
    resetInventory();
    addItem("Apple");
    for (int i = 0; i < 12; ++i) addItem("Diamond");
    for (int i = 0; i < 5; ++i) addItem("Pebble");  // not one of the game's items
    for (int i = 0; i < 8; ++i) addItem(std::string("Filler").append(std::to_string(i)));
    for (int i = 0; i < 3; ++i) addItem("Fish");  // slot 11: never shown
    drawBarWith("");
    auto iconShown = [](int slot, int icon) {
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if (pixelAt(Screen, 8 + 40 * slot + x, 440 + y) != pixelAt(StatusIcons[icon], x, y) &&
                    (pixelAt(StatusIcons[icon], x, y) & 0xFFFFFF) != 0xFF00FF && x < 20)
                    return false;
        return true;
    };
    EXPECT_TRUE(iconShown(0, 1));
    EXPECT_TRUE(iconShown(1, 5));
    EXPECT_TRUE(iconShown(2, 0));
    EXPECT_TRUE(textShownAt(Screen, 8 + 40 + 21, 440 + 16, "12", White, true));  // two digits run past the icon
    int blue = 0;
    for (int y = 455; y < 472; ++y)
        for (int x = 68; x < 86; ++x) blue += pixelAt(Screen, x, y) == 0xFF0000C8;
    EXPECT_GT(blue, 0);  // the shadow
    // One apple, and a name the bar does not know: no number.
    for (int slot : {0, 2})
        for (int y = 455; y < 472; ++y)
            for (int x = 8 + 40 * slot + 20; x < 8 + 40 * slot + 37; ++x)
                EXPECT_NE(pixelAt(Screen, x, y), White) << slot;
    for (int y = 417; y < 480; ++y)
        for (int x = 441; x < 639; ++x)
            if (y > 433) {
                ASSERT_EQ(pixelAt(Screen, x, y), Black) << x << "," << y;
            }
}

// Each of the game's items has an icon of its own; a name the bar does not know (an item's name
// in other letters, no name) shows the empty box, icon 0. Every icon carries the box's frame, and
// a slot with no picture of its own keeps its fill.
TEST(StatusBar, EveryItemHasAnIconOfItsOwnAndEveryIconCarriesTheBoxFrame) {
    GameFolder folder;
    openHeadlessScreen();
    loadStatusIcons();
    std::set<int> icons;
    const uint32_t fill = pixelAt(StatusIcons[StatusIconCount - 1], 16, 16);
    for (const ItemKind& item : Items) {
        const int icon = statusIconFor(item.name);
        EXPECT_GT(icon, 0) << item.name;
        EXPECT_LT(icon, StatusIconCount) << item.name;
        EXPECT_TRUE(icons.insert(icon).second) << item.name << " shares its icon";
        // Its picture is built into the game folder where the item's row says.
        EXPECT_TRUE(fileExists(item.icon)) << item.name << ": no " << item.icon;
        EXPECT_NE(pixelAt(StatusIcons[icon], 16, 16), fill) << item.name << " shows no picture";
    }
    EXPECT_EQ(statusIconFor("water_stone"), 0);
    EXPECT_EQ(statusIconFor(""), 0);
    const uint32_t frame = pixelAt(StatusIcons[0], 0, 0);
    ASSERT_NE(frame & 0xFFFFFF, 0xFF00FFu);
    for (int i = 1; i < StatusIconCount; ++i) EXPECT_EQ(pixelAt(StatusIcons[i], 0, 0), frame) << i;
    EXPECT_EQ(pixelAt(StatusIcons[StatusIconCount - 1], 16, 16), 0xFF64FF64u);
}

}  // namespace
