// Helpers shared by the tests.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/headless.h"
#include "platform/image.h"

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

// These three drive the whole game (support_game.cpp), and only the test program that links it
// has them. The game started up headless on a fresh screen, tasks and bag new, Mr Oldman's task
// done.
void startUpWithTheFirstTaskDone();

// Parses and runs a replay script (which must parse) and returns the runner's status.
int runScript(const std::string& script);
// Each script line of the table read, or refused with a message that begins as given ("" for a
// line that must read).
struct LineCase {
    const char* line;
    const char* error;
};
void expectLinesReadOrRefused(const std::vector<LineCase>& cases);

std::string readFileText(const std::string& path);
void writeFileBytes(const std::string& path, const std::string& bytes);
bool fileExists(const std::string& path);

// The BGR bytes of a 24-bit BMP made in memory, bottom-up with no row padding, as map images are.
std::string mapBitmap(int width, int height, int pixelCount, unsigned (*colourAt)(int column, int row));

// The bytes of a width x height map image drawn as rows of characters in `legend` (a character
// it does not know throws); the cells the rows do not reach are `fill`.
std::string legendMap(const std::map<char, unsigned>& legend, const std::vector<std::string>& rows, unsigned fill,
                      int width, int height);

// Only the given keys held, and every past press of the six game keys forgotten.
void holdOnly(std::initializer_list<int> keys);

// One pass of the game's loop with `key` pressed for it; then the key is let go and its press
// forgotten.
void passWith(int key);

// Every wait is answered: `key` (Escape unless told) goes down on one tick and up on the next.
void answerEveryWait(int key);
void answerEveryWait();

// A fresh player record standing at (x, y) of the screen whose top-left map cell is (viewX, viewY).
void placePlayer(int viewX, int viewY, int x, int y);

using Cell = std::pair<int, int>;
// Every cell reachable from `start` by steps up, down, left and right over a columns x rows map;
// `passable` decides a cell.
std::set<Cell> reachable(Cell start, int columns, int rows, const std::function<bool(int column, int row)>& passable);

struct Image;
// Whether every opaque pixel of the picture is on `screen` at (x, y).
bool shows(const Image& screen, const Image& picture, int x, int y);

// Whether the pixels of img in the cells of `text` drawn at (x, y) are `colour` exactly where the
// font lights them, and (unless overDrawing is set, for text drawn over a picture) nowhere else.
bool textShownAt(const Image& img, int x, int y, const std::string& text, uint32_t colour,
                 bool overDrawing = false);
