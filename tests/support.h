// Helpers shared by the tests.
#pragma once

#include <cstdint>
#include <string>

#include "platform/headless.h"

// Moves the test into a fresh folder of its own holding the built game's data (gfx and wav
// linked, maps copied), so that a test may write save.dat, screenshots and fixture maps freely;
// removes it afterwards.
struct GameFolder {
    GameFolder();
    ~GameFolder();
    std::string path;
    std::string previous;
};

// A fresh headless backend with its 640 x 480 screen open and the clock at 0.
void openHeadlessScreen();

// Parses and runs a replay script (which must parse) and returns the runner's status.
int runScript(const std::string& script);

std::string readFileText(const std::string& path);
void writeFileBytes(const std::string& path, const std::string& bytes);
bool fileExists(const std::string& path);

// The BGR bytes of a 24-bit BMP made in memory, bottom-up with no row padding, as map images are.
std::string mapBitmap(int width, int height, int pixelCount, unsigned (*colourAt)(int column, int row));

struct Image;
// Whether the pixels of img in the cells of `text` drawn at (x, y) are `colour` exactly where the
// font lights them, and (unless overDrawing is set, for text drawn over a picture) nowhere else.
bool textShownAt(const Image& img, int x, int y, const std::string& text, uint32_t colour,
                 bool overDrawing = false);
