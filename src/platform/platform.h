// The services the game asks of its machine: the screen and off-screen images, drawing, text,
// keys, pauses, the timer, random numbers, files and sound. Three backends provide the parts that
// touch the machine (window_backend.cpp over SDL2, headless_backend.cpp for tests and replays,
// web_backend.cpp for the browser); everything else here is plain code shared by them all. No
// game code includes SDL.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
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

// Loads a BMP whose size equals the image's, in any of the layouts paint programs write: 1-,
// 4- and 8-bit palettes (run-length compressed too), 16, 24 and 32 bits (bit fields too),
// bottom-up or top-down, behind any of the usual headers. A missing, truncated, malformed or
// differently sized file leaves the image untouched, after one warning naming the file.
bool loadBmp(Image& image, const std::string& path);

// The one BMP decoder, shared by pictures and maps. parseBmpHeader reads what the header says
// (false, why set, for what is not a BMP this game reads); decodeBmpPixels hands each pixel, in
// the file's order, to visit(x, y, 0xRRGGBB) with (0, 0) the picture's top-left, and returns
// whether the file held every pixel (a short file stops where it ends). With fillSkipped, the
// pixels a run-length file leaves out are visited with its first palette colour.
struct BmpHeader {
    int64_t width = 0, height = 0;  // height as the picture stands, whichever way it is stored
    bool topDown = false;
    int bits = 0;
    uint32_t compression = 0;
    uint64_t dataOffset = 0, rowBytes = 0;
    uint32_t masks[3] = {0, 0, 0};  // red, green, blue, for 16- and 32-bit pixels
    std::vector<uint32_t> palette;  // 0xRRGGBB
};
using BmpPixel = std::function<void(int x, int y, uint32_t rgb)>;
bool parseBmpHeader(const std::vector<uint8_t>& bytes, BmpHeader& header, std::string& why);
bool decodeBmpPixels(const std::vector<uint8_t>& bytes, const BmpHeader& header, bool fillSkipped, const BmpPixel& visit);
// A BMP file of the game's data: its header and no more of it than the header says the picture
// takes (at most 64 MB). False, why set, when it cannot be opened or read.
bool readBmpFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& why);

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

// Writes the picture the window shows as a 24-bit BMP (54-byte header, rows bottom-up padded to
// 4 bytes, 2834 pixels per metre), replacing the file as writeFileAtomically does. Returns
// whether it was written; the screenshot warns once when it cannot be, and saveImageBmp says why.
bool saveScreenshot(const std::string& path);
bool saveImageBmp(const Image& image, const std::string& path, std::string* why = nullptr);

// ---------------------------------------------------------------------------------------------
// The window (backends).
void setWindowTitle(const std::string& title);
// Opens the 640 x 480 window; false when there is no display to open it on.
bool openScreen(int width, int height, int depth);
int screenDepth();
// Shows the screen's pixels in the window (backends); called by the outermost unlock.
void presentScreen();
// The window's start as the command line asks, before it opens: fullscreen 1, windowed 0 or
// the usual (-1); a whole scale, or 0 for the largest that fits. Only a window has these.
void chooseWindowStart(int fullscreen, int scale);
// Whether a game is under way (not the title, not the completion page): a browser's page then
// asks before it is reloaded or closed. Nothing elsewhere.
void showGameUnderWay(bool underWay);
// What the picture shows, in words, for a screen reader: the place (an area's name) and the
// status line. A browser's page labels its picture with it; nothing elsewhere.
void describePicture(const std::string& place, const std::string& status);
// Whose keys the player has, for the help page to name them: the window's, a browser page's with
// a keyboard, or a page's on a touch screen with no keyboard (its on-screen buttons).
enum KeysDevice : int { KeysOfTheWindow, KeysOfThePage, KeysOfTouch, KeysDeviceCount };
KeysDevice keysDevice();

// ---------------------------------------------------------------------------------------------
// Keys by PC set-1 scancode; every key the game reads has a name in replay scripts. A key pressed
// and released between two queries (a tap) reads as down once, provided it is read within the
// pauses rememberTapsFor gives.
enum KeyCode : int {
    KeyEscape = 1,
    KeyT = 20,
    KeyS = 31,
    KeySpace = 57,
    KeyF1 = 59,
    KeyUp = 72,
    KeyLeft = 75,
    KeyRight = 77,
    KeyDown = 80,
    KeyF2 = 60,  // the run timer: the window's key, never the game's (see pressConvenienceKey)
    KeyW = 17,   // on the title, plays the best run: the window's key too
    KeyF3 = 61,  // the shadow: the window's key too
};
constexpr int KeyCount = 128;
// Where a keyboard has each of those keys, for the backends that read one: the USB usage of its
// place on the keyboard, which SDL's scancodes are (the window reads the game's keys by it), and
// the place's name as a browser's KeyboardEvent.code gives it (the page's table of keys is
// written from these rows when the page is built, by `assetc pagekeys`). The window takes the
// run timer's key and the best run's by the character they type, before it looks here; the page
// hands the run timer's on as a convenience, and its W on the title is the page's own (it offers
// the best run's record to download, web/platform.js).
struct KeyPlace {
    int scancode;
    int usbUsage;          // 0: the window does not read it by its place
    const char* pageCode;  // nullptr: the page does not read it
};
constexpr KeyPlace KeyPlaces[] = {
    {KeyEscape, 0x29, "Escape"},   {KeyT, 0x17, "KeyT"},           {KeyS, 0x16, "KeyS"},
    {KeySpace, 0x2C, "Space"},     {KeyF1, 0x3A, "F1"},            {KeyUp, 0x52, "ArrowUp"},
    {KeyLeft, 0x50, "ArrowLeft"},  {KeyRight, 0x4F, "ArrowRight"}, {KeyDown, 0x51, "ArrowDown"},
    {KeyF2, 0, "F2"},              {KeyW, 0, nullptr},             {KeyF3, 0, "F3"},
};
bool keyDown(int scancode);
// How many pauses an unread tap is kept for (none until the game says): the game keeps it for
// one step of the player, in which the arrows are not read, so a tap made at any moment of a
// step is taken when the step ends.
void rememberTapsFor(int pauses);

// Typed keys, queued as typed (character codes; Escape is 27). A key's auto-repeats type nothing.
int readTypedKey();          // the next typed key, or -1 when none is queued
int waitTypedKey();          // waits for a typed key and returns it
void pauseUntilKeyTyped();   // returns once a key is queued; the key stays queued

// Keys that act once. A wait for the player owns the keys that go down while it runs: when it
// ends, each of them reads as up until it has been released and pressed again, so the key that
// closes a panel or answers a prompt does nothing more in the game. The two typed-key waits
// above do this themselves; a wait of the game's own takes a mark when it begins and spends the
// keys pressed since when it ends.
// A wait that ends on a key's release spends only the keys that went down before that release
// (the mark of the release), so a key pressed once the closing key is up acts in the game.
unsigned long long keyPressMark();
unsigned long long keyReleaseMark(int scancode);
void spendKeysPressedSince(unsigned long long mark, unsigned long long before = ~0ull);

// Time. pause() waits as exactly as the platform allows; the timer reads seconds.
void pause(int milliseconds);
// The screen presented again at the end of the first pause once that much game time has passed:
// a note drawn over the window's picture stays only for a moment.
void presentAgainAfter(int milliseconds);
double timerSeconds();

// ---------------------------------------------------------------------------------------------
// The session's keys, kept as the game met them (key_record.cpp). Game time is the sum of the
// pauses asked for so far. While keys are kept, the timer reads game time plus an offset that
// is set again from the real clock (and kept as a clock event) wherever the two part.
enum KeptKind : int { KeptDown, KeptUp, KeptTyped, KeptLetGo, KeptClock, KeptConvenience, KeptShadow };
struct KeptKeyEvent {
    int64_t timeMs;  // game time
    int kind;
    int64_t value;   // scancode, character code, or the timer's reading in microseconds
};
int64_t gameTimeMs();
void keepKeyEvents(bool keep);  // starts (or stops) keeping, with an empty list
bool keepingKeyEvents();
const std::vector<KeptKeyEvent>& keptKeyEvents();
// Whether the game is inside a pause now (between the pause's start and its end): a program
// that ends there has played its pass to the end.
bool insidePause();
// Keys that belong to the player's conveniences, not to the game (F2): the backends hand them
// to the handler at the end of a pause, and they are kept with the other keys.
void setConvenienceKeyHandler(void (*handler)(int scancode));
void pressConvenienceKey(int scancode);
// The run a shadow races from now on, by its record's check, kept with the keys.
void keepShadowNote(int64_t check);

// Uniform in [0, 1), from a fixed seed: every run draws the same sequence.
double randomUnit();
// A whole number 0 .. n - 1, as floor(randomUnit() x n).
int randomBelow(int n);

// Ends the program with the status given.
[[noreturn]] void endProgram(int status);

// ---------------------------------------------------------------------------------------------
// Binary files. Every file is opened without waiting (a FIFO in its place cannot hold the game
// up) and must be a regular file: a folder, a device (/dev/zero, /dev/urandom), a FIFO or a
// socket is refused. A link is followed for reading, never for writing.
struct BinaryFile {
    std::FILE* handle = nullptr;
    long long size = 0;   // the file's size when it was opened
    bool missing = false;  // the open failed because nothing is there
    std::string why;       // why the open failed, in a few plain words ("" once open)
};
// A relative path names a file of the game's data (in the data folder).
bool openForReading(BinaryFile& file, const std::string& path);
// The path as given, relative to the working directory.
bool openExactForReading(BinaryFile& file, const std::string& path);
bool openForWriting(BinaryFile& file, const std::string& path);
// Reads up to count bytes; returns how many were read (fewer at the end of the file).
size_t readBytes(BinaryFile& file, void* buffer, size_t count);
bool writeBytes(BinaryFile& file, const void* buffer, size_t count);
void closeFile(BinaryFile& file);
// A whole file (the path as given) of at most `largest` bytes. False when it is missing or is
// refused (not a regular file, larger than `largest`, unreadable), with why set.
bool readWholeFile(const std::string& path, size_t largest, std::vector<uint8_t>& bytes, std::string& why);
// A text file read a line at a time, so that a large one is never held whole: opened and refused
// as readWholeFile does (at most `largest` bytes), read no further than its size when opened. A
// byte-order mark before the first line is skipped; a line longer than LongestLine is cut there,
// `cut` says so, and what follows of it is read as the next line.
constexpr size_t LongestLine = 1024 * 1024;
struct LineFile {
    BinaryFile file;
    long long left = 0;  // bytes not read yet
    std::string buffer;
    size_t at = 0;
    bool first = true;
    bool cut = false;  // the last line read was longer than LongestLine
};
bool openLineFile(LineFile& lines, const std::string& path, size_t largest, std::string& why);
bool readLine(LineFile& lines, std::string& line);  // the next line without its line end; false at the end
void rewindLineFile(LineFile& lines);
void closeLineFile(LineFile& lines);
// "it is larger than 1 GB (2147483648 bytes)": what a file refused for its size is, in words.
std::string tooLargeText(long long size, size_t largest);
// Writes the whole file through a temporary file of a name of its own in the same folder
// (created new, never through a link), flushed to the disk and renamed over the file, so a crash
// or a second game writing at the same moment never leaves a half-written or empty file
// behind. A link in the file's place is replaced, its target left alone. On failure why (when
// given) says why in a few plain words ("the disk is full").
bool writeFileAtomically(const std::string& path, const void* bytes, size_t count, std::string* why = nullptr);
// A lock on path + ".lock", held against every other game for a read followed by a write of
// the file. Waits a few seconds at most for another game to let go; false otherwise, with why
// ("another game kept it locked", "the disk is read-only", "its lock file is a folder").
struct FileLock {
    int descriptor = -1;
};
bool lockFile(FileLock& lock, const std::string& path, std::string& why);
void unlockFile(FileLock& lock);
// From here on nothing is written: every write and every lock succeeds and leaves the disk as it
// was (a replay that only verifies a record, in a folder that is not its own to write in).
void writeNothing(bool nothing);
bool writingNothing();
// Every temporary name the game writes through carries its process's id (NAME.tmp.PID.N.T):
// removes those in the folder whose process is gone, left by a game killed while writing.
void removeLeftovers(const std::string& folder);
// A folder of the program's own under TMPDIR (or /tmp), named PREFIX-PID-XXXXXX, made new; the
// folders of that name left by a process that is gone are removed first. "" with why when none
// can be made.
std::string makeOwnTemporaryFolder(const std::string& prefix, std::string& why);
// One line on stderr about a file of the game that is missing or cannot be used: the path (a
// relative one as found in the data folder) and why, said once per file in a run.
void warnAboutFile(const std::string& path, const std::string& why);
// A system error as a few plain words ("the disk is full").
std::string plainReason(int error);
// Runs another of the game's programs (beside this one) in a window of its own while this one's
// hides, and returns whether it ended with status 0; false where there is none (headless, web).
bool runCompanion(const std::string& program, const std::vector<std::string>& arguments);
// The path of another of the game's programs beside this one, "" where programs have no place.
std::string programBeside(const std::string& program);

// ---------------------------------------------------------------------------------------------
// Where the game's files live. The data folder (the one holding gfx/, maps/ and wav/ with a
// picture, map or sound in them) is looked for first in the installed data folder
// (share/tumblewick beside the program's bin/), so an installed program reads its own data
// wherever it is started, then in the working directory, then beside the program. Run from a
// folder of its own, the game keeps its save file and screenshot there; installed, in the
// player's own data folder (said once when it cannot be written); the replay runner always in
// the working directory. Until findGameFolders() has run,
// everything is in the working directory. It returns false, after one message naming every
// place it looked in once, with what each lacks, when no data folder is found.
bool findGameFolders();
// A data folder named on the command line (before findGameFolders()): the only place looked in;
// the player's files then go to the player's own data folder, as for an installed game.
void nameDataFolder(const std::string& folder);
// Where one of the game's documentation pages ("replay.md") is installed beside this program
// (share/doc/tumblewick beside its bin/, perhaps compressed), or "" when it is not.
std::string installedDocument(const std::string& name);
// The path of one of the game's own files (save.dat, screen.bmp) in the save folder.
std::string savePath(const std::string& name);
// False when findGameFolders() has said the save folder cannot be written: the writes into it
// that then fail need not say so again.
bool saveFolderUsable();
// Puts the game's own files in another folder from here on (a record being watched writes its
// save.dat there, never over the player's).
void useSaveFolder(const std::string& folder);
// The first of the places (folders, "" for the working directory) that holds gfx/, maps/ and
// wav/ with a picture, map or sound in them, or -1; and the message that names them all when
// none does. missingGameData says what a folder lacks ("no gfx/, wav/", "nothing the game reads
// in gfx/, maps/ or wav/"), "" for nothing.
std::string missingGameData(const std::string& folder);
bool holdsGameData(const std::string& folder);
// The data folder in use, as a path another program can be given ("" before findGameFolders()).
std::string dataFolderPath();
// What the game's data holds, as a check of its own (16 hex digits): a hash of every file under
// gfx/ and maps/ of the data folder, their paths, sizes and bytes, in the order of their paths.
// The sounds are left out: no rule of the game hears them, and the same sounds encoded by
// another system's MP3 encoder are other bytes. Worked out once, the first time it is asked for.
std::string gameDataCheck();
int firstDataFolder(const std::vector<std::string>& places);
std::string missingDataMessage(const std::vector<std::string>& places);

// ---------------------------------------------------------------------------------------------
// Sound: a small layer of our own. Handles are 0 for "nothing loaded"; playing 0 does nothing.
void soundInit(int mixRate, int channels, int flags);
int soundLoadSample(const std::string& path);   // '\' in the path is the Windows separator
void soundPlay(int handle);
void soundUpdate();
