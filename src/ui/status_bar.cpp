#include "ui/status_bar.h"

#include <cstdio>
#include <string>
#include <vector>

#include "model/inventory.h"
#include "model/items.h"
#include "model/page.h"
#include "platform/bmp.h"
#include "platform/clock.h"
#include "platform/image.h"
#include "ui/messages.h"

Image StatusIcons[StatusIconCount];
int DisplayWidth = ScreenWidth, DisplayHeight = ScreenHeight, DisplayDepth = 32;

namespace {
// Icon 0 is the empty box, drawn for a free slot and for any item the bar does not know; then
// one icon for each of the game's items, in the order of their codes.
constexpr const char* BoxFile = "gfx/ui/box.bmp";
constexpr int IconsWithPictures = 1 + ItemCount;
static_assert(IconsWithPictures <= StatusIconCount);

// The bar's layout: the status line's strip along its top, then a row of icons of the first
// inventory slots, each with its count beside it when it holds more than one.
constexpr int StripHeight = 16;
constexpr int ShownSlots = 11;
constexpr int IconsLeft = 8, IconSpacing = 40, IconsTop = 24;
}  // namespace

void loadStatusIcons() {
    for (Image& icon : StatusIcons) createImage(icon, TileSize, TileSize, 0xFF64FF64);
    loadBmp(StatusIcons[0], BoxFile);
    for (int item = 0; item < ItemCount; ++item) loadBmp(StatusIcons[1 + item], Items[item].icon);
    // Every icon carries the box's frame over its picture.
    for (int i = 1; i < StatusIconCount; ++i) drawImageKeyed(StatusIcons[i], 0, 0, StatusIcons[0]);
}

int statusIconFor(const std::string& name) {
    for (int item = 0; item < ItemCount; ++item)
        if (name == Items[item].name) return 1 + item;
    return 0;
}

void drawStatusBar() {
    const int w = DisplayWidth, h = DisplayHeight;
    const int top = h - StatusBarHeight;
    fillBox(Screen, 0, top, w, h, 0xFF000000);
    std::string shown = StatusLine;
    if (!StatusLine.empty() && (StatusLine[0] == '#' || StatusLine[0] == '%')) {
        fillBox(Screen, 0, top, w - 1, top + StripHeight, StatusLine[0] == '#' ? 0xFFFFFF00 : 0xFFC80000);
        setTextColour(0xFF000000);
        shown = StatusLine.substr(1);
    } else {
        setTextColour(0xFFFFFFFF);
    }
    drawText(Screen, 10, top + 1, shown);
    drawBox(Screen, 0, top, w - 1, top + StripHeight, 0xFFFF0000);
    for (int i = 0; i < ShownSlots; ++i) {
        int icon = statusIconFor(Inventory[i].name);
        int count = icon ? Inventory[i].count : 0;
        int x = IconsLeft + IconSpacing * i;
        const int y = top + IconsTop;
        drawImageKeyed(Screen, x, y, StatusIcons[icon]);
        if (count > 1) {
            // The count, with its shadow a pixel up and to the left.
            setTextColour(0xFF0000C8);
            drawText(Screen, x + 20, y + 15, std::to_string(count));
            setTextColour(0xFFFFFFFF);
            drawText(Screen, x + 21, y + 16, std::to_string(count));
        }
    }
}

void showStatusNote(const char* note, bool said, int forMs) {
    if (!said) std::fprintf(stderr, "tumblewick: %s\n", note + 1);
    const std::vector<uint32_t> under = Screen.pixels;
    const std::string line = StatusLine;
    StatusLine = note;
    lockScreen();
    drawStatusBar();
    unlockScreen();
    StatusLine = line;
    Screen.pixels = under;
    if (forMs > 0) presentAgainAfter(forMs);
}
