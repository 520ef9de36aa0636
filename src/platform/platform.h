// The services the game asks of its machine: the screen and off-screen images, drawing, text,
// keys, pauses, the timer, random numbers, files and sound. Three backends provide the parts that
// touch the machine (window_backend.cpp over SDL2, headless_backend.cpp for tests and replays,
// web_backend.cpp for the browser); everything else here is plain code shared by them all. No
// game code includes SDL.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------------------------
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

// Loads a 24- or 32-bit uncompressed BMP (bottom-up or top-down) whose size equals the image's.
// A missing, truncated, malformed or differently sized file leaves the image untouched.
bool loadBmp(Image& image, const std::string& path);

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

// Writes the picture the window shows as a 24-bit BMP (54-byte header, rows bottom-up padded to
// 4 bytes, 2834 pixels per metre), replacing the file. Returns whether it was written.
bool saveScreenshot(const std::string& path);
bool saveImageBmp(const Image& image, const std::string& path);

// ---------------------------------------------------------------------------------------------
// The window (backends).
void setWindowTitle(const std::string& title);
// Opens the 640 x 480 window; false when there is no display to open it on.
bool openScreen(int width, int height, int depth);
int screenDepth();
// Shows the screen's pixels in the window (backends); called by the outermost unlock.
void presentScreen();

// ---------------------------------------------------------------------------------------------
// Keys by PC set-1 scancode. A key pressed and released between two queries reads as down once,
// provided it is read within the next pass or two.
enum KeyCode : int {
    KeyEscape = 1,
    KeyT = 20,
    KeyS = 31,
    KeySpace = 57,
    KeyUp = 72,
    KeyLeft = 75,
    KeyRight = 77,
    KeyDown = 80,
};
constexpr int KeyCount = 128;
bool keyDown(int scancode);

// Typed keys, queued as typed (character codes; Escape is 27).
int readTypedKey();          // the next typed key, or -1 when none is queued
int waitTypedKey();          // waits for a typed key and returns it
void pauseUntilKeyTyped();   // returns once a key is queued; the key stays queued

// Time. pause() waits as exactly as the platform allows; the timer reads seconds.
void pause(int milliseconds);
double timerSeconds();

// Uniform in [0, 1), from a fixed seed: every run draws the same sequence.
double randomUnit();

// Ends the program with the status given.
[[noreturn]] void endProgram(int status);

// ---------------------------------------------------------------------------------------------
// Binary files.
struct BinaryFile {
    std::FILE* handle = nullptr;
};
bool openForReading(BinaryFile& file, const std::string& path);
bool openForWriting(BinaryFile& file, const std::string& path);
// Reads up to count bytes; returns how many were read (fewer at the end of the file).
size_t readBytes(BinaryFile& file, void* buffer, size_t count);
bool writeBytes(BinaryFile& file, const void* buffer, size_t count);
void closeFile(BinaryFile& file);
// Writes the whole file through a temporary file in the same folder and a rename, so a crash
// while writing never leaves a half-written file behind.
bool writeFileAtomically(const std::string& path, const void* bytes, size_t count);

// ---------------------------------------------------------------------------------------------
// Where the game's files live. The data folder (the one holding gfx/, maps/ and wav/) is looked
// for in the working directory, then beside the program, then in the installed data folder
// (share/tumblewick beside the program's bin/). Run from a folder of its own, the game keeps its
// save file and screenshot there; installed, in the player's own data folder. Until
// findGameFolders() has run, everything is in the working directory. It returns false, after
// one message naming every place it looked in, when no data folder is found.
bool findGameFolders();
// The path of one of the game's own files (save.dat, screen.bmp) in the save folder.
std::string savePath(const std::string& name);
// The first of the places (folders, "" for the working directory) that holds gfx/, maps/ and
// wav/, or -1; and the message that names them all when none does.
bool holdsGameData(const std::string& folder);
int firstDataFolder(const std::vector<std::string>& places);
std::string missingDataMessage(const std::vector<std::string>& places);

// ---------------------------------------------------------------------------------------------
// Sound: a small layer of our own. Handles are 0 for "nothing loaded"; playing 0 does nothing.
void soundInit(int mixRate, int channels, int flags);
int soundLoadSample(const std::string& path);   // '\' in the path is the Windows separator
void soundPlay(int handle);
void soundUpdate();
