// Images and drawing: the screen and off-screen pictures, lines, boxes, the game's font, and the
// screen's lock. Colours are 0xAARRGGBB.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Images. Colours are 0xAARRGGBB; in memory a pixel is the bytes blue, green, red, alpha.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // width * height, top row first
};

constexpr int ScreenWidth = 640;
constexpr int ScreenHeight = 480;

// The window's picture. The game draws into it; an unlock of the outermost lock presents it.
extern Image Screen;

void createImage(Image& image, int width, int height, uint32_t fill);

// Reads pixel (x, y); outside the image reads as 0.
uint32_t pixelAt(const Image& image, int x, int y);

// Opaque and colour-keyed draws of source onto target with its top-left at (x, y), clipped.
// The keyed draw skips every source pixel whose low 24 bits are 0xFF00FF.
constexpr uint32_t TransparentKey = 0x00FF00FF;
void drawImage(Image& target, int x, int y, const Image& source);
void drawImageKeyed(Image& target, int x, int y, const Image& source);

// Lines and boxes from (x1, y1) to (x2, y2), both corners included, clipped to the target.
void drawLine(Image& target, int x1, int y1, int x2, int y2, uint32_t colour);
void drawBox(Image& target, int x1, int y1, int x2, int y2, uint32_t colour);
void fillBox(Image& target, int x1, int y1, int x2, int y2, uint32_t colour);

// Text in the game's 8 x 16 font: (x, y) is the top-left of the first character's cell; only the
// glyphs' lit pixels are drawn, in the colour last set. Characters outside 32..126 draw nothing.
constexpr int GlyphWidth = 8;
constexpr int GlyphHeight = 16;
void setTextColour(uint32_t colour);
void drawText(Image& target, int x, int y, const std::string& text);

// The screen lock. Locks nest; the outermost unlock presents the screen. A draw onto the screen
// made while no lock is held presents at once.
void lockScreen();
void unlockScreen();
// Drawing skipped: every draw above leaves its target as it was (it still presents as before).
// No rule of the game reads a pixel, so a replay that only wants a run's outcome may do without.
void skipDrawing(bool skip);
