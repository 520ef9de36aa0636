#include "ui/status_bar.h"

#include <string>

#include "model/inventory.h"
#include "ui/messages.h"

Image StatusIcons[StatusIconCount];
int DisplayWidth = ScreenWidth, DisplayHeight = ScreenHeight, DisplayDepth = 32;

namespace {
struct IconFile {
    const char* file;
    const char* item;
};
const IconFile IconFiles[13] = {
    {"gfx/ui/box.bmp", ""},
    {"gfx/ui/apple.bmp", "Apple"},
    {"gfx/ui/strawberry.bmp", "Strawberry"},
    {"gfx/ui/cherry.bmp", "Cherry"},
    {"gfx/ui/fish.bmp", "Fish"},
    {"gfx/ui/diamond.bmp", "Diamond"},
    {"gfx/ui/milk.bmp", "Milk"},
    {"gfx/ui/oats.bmp", "Oats"},
    {"gfx/ui/sweets.bmp", "Sweets"},
    {"gfx/stones/air.bmp", "Air_Stone"},
    {"gfx/stones/earth.bmp", "Earth_Stone"},
    {"gfx/stones/fire.bmp", "Fire_Stone"},
    {"gfx/stones/water.bmp", "Water_Stone"},
};
}  // namespace

void loadStatusIcons() {
    for (Image& icon : StatusIcons) createImage(icon, 32, 32, 0xFF64FF64);
    for (int i = 0; i < 13; ++i) loadBmp(StatusIcons[i], IconFiles[i].file);
    // Every icon carries the box's frame over its picture.
    for (int i = 1; i < StatusIconCount; ++i) drawImageKeyed(StatusIcons[i], 0, 0, StatusIcons[0]);
}

int statusIconFor(const std::string& name) {
    for (int i = 1; i < 13; ++i)
        if (name == IconFiles[i].item) return i;
    return 0;
}

void drawStatusBar() {
    const int w = DisplayWidth, h = DisplayHeight;
    fillBox(Screen, 0, h - 64, w, h, 0xFF000000);
    std::string shown = StatusLine;
    if (!StatusLine.empty() && (StatusLine[0] == '#' || StatusLine[0] == '%')) {
        fillBox(Screen, 0, h - 64, w - 1, h - 48, StatusLine[0] == '#' ? 0xFFFFFF00 : 0xFFC80000);
        setTextColour(0xFF000000);
        shown = StatusLine.substr(1);
    } else {
        setTextColour(0xFFFFFFFF);
    }
    drawText(Screen, 10, h - 63, shown);
    drawBox(Screen, 0, h - 64, w - 1, h - 48, 0xFFFF0000);
    for (int i = 0; i <= 10; ++i) {
        int icon = statusIconFor(Inventory[i].name);
        int count = icon ? Inventory[i].count : 0;
        int x = 8 + 40 * i;
        drawImageKeyed(Screen, x, h - 40, StatusIcons[icon]);
        if (count > 1) {
            setTextColour(0xFF0000C8);
            drawText(Screen, x + 20, h - 40 + 15, std::to_string(count));
            setTextColour(0xFFFFFFFF);
            drawText(Screen, x + 21, h - 40 + 16, std::to_string(count));
        }
    }
}
