/*
 * Gives a test its own game folder, a headless screen, fixture maps, held keys and checks on drawn
 * pixels. In a test that touches files GameFolder comes first, because relative paths are then
 * found in the new folder. Map fixtures are built as bytes in memory by mapBitmap, which asks a
 * callback for each pixel; legendMap feeds that callback through file-level pointers, so one such
 * map is built at a time.
 */
#include "support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <queue>
#include <sstream>

#include "model/player.h"
#include "platform/image.h"
#include "platform/keys.h"
#include "platform/window.h"

namespace fs = std::filesystem;

GameFolder::GameFolder() {
    previous = fs::current_path().string();
    // mkdtemp writes the chosen name over the six X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/tumblewick-test-XXXXXX";
    path = mkdtemp(pattern);
    for (const char* data : {"gfx", "wav"})
        fs::create_directory_symlink(fs::path(TW_GAME_DIR) / data, fs::path(path) / data);
    // Maps are copied, so a test may replace one with a fixture of its own.
    fs::copy(fs::path(TW_GAME_DIR) / "maps", fs::path(path) / "maps", fs::copy_options::recursive);
    fs::current_path(path);
}

GameFolder::~GameFolder() {
    fs::current_path(previous);
    // The folder is left before it is removed, and remove_all deletes the links to gfx and wav
    // without following them. The error_code form reports a failure instead of throwing it, which
    // matters because an exception leaving a destructor ends the program.
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

void openHeadlessScreen() {
    headlessReset();
    openScreen(ScreenWidth, ScreenHeight, 32);
}

std::string readFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

bool fileExists(const std::string& path) { return fs::exists(path); }

// pixelCount is apart from width x height, so a test can make a file whose header promises more
// pixels than follow, such as 60 x 39 with none.
std::string mapBitmap(int width, int height, int pixelCount, unsigned (*colourAt)(int column, int row)) {
    std::string b(54, '\0');
    b[0] = 'B';
    b[1] = 'M';
    auto put32 = [&b](size_t at, int32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
    };
    put32(10, 54);
    put32(14, 40);
    put32(18, width);
    put32(22, height);
    b[26] = 1;
    b[28] = 24;
    for (int n = 0; n < pixelCount; ++n) {
        int row = n / (width > 0 ? width : 1), column = n % (width > 0 ? width : 1);
        // n counts in file order, bottom row first, while colourAt counts rows from the top: with
        // height 39, pixel 0 asks for row 38.
        unsigned rgb = colourAt(column, height - 1 - row);
        b += static_cast<char>(rgb & 0xFF);
        b += static_cast<char>((rgb >> 8) & 0xFF);
        b += static_cast<char>((rgb >> 16) & 0xFF);
    }
    return b;
}

bool textShownAt(const Image& img, int x, int y, const std::string& text, uint32_t colour, bool overDrawing) {
    Image reference;
    createImage(reference, 8 * static_cast<int>(text.size()), 16, 0);
    setTextColour(0xFFFFFFFF);
    drawText(reference, 0, 0, text);
    for (int ry = 0; ry < reference.height; ++ry)
        for (int rx = 0; rx < reference.width; ++rx)
        {
            const bool lit = pixelAt(reference, rx, ry) == 0xFFFFFFFF;
            const bool coloured = pixelAt(img, x + rx, y + ry) == colour;
            // A lit pixel must have the colour; an unlit one must merely not have it, so whatever
            // else lies behind the text is accepted.
            if (lit ? !coloured : coloured && !overDrawing) return false;
        }
    return true;
}

namespace {
const std::map<char, unsigned>* DrawnLegend = nullptr;
const std::vector<std::string>* DrawnRows = nullptr;
unsigned DrawnFill = 0;

unsigned legendColour(int column, int row) {
    if (row < static_cast<int>(DrawnRows->size()) && column < static_cast<int>((*DrawnRows)[row].size()))
        return DrawnLegend->at((*DrawnRows)[row][column]);
    return DrawnFill;
}
}  // namespace

std::string legendMap(const std::map<char, unsigned>& legend, const std::vector<std::string>& rows, unsigned fill,
                      int width, int height) {
    DrawnLegend = &legend;
    DrawnRows = &rows;
    DrawnFill = fill;
    return mapBitmap(width, height, width * height, legendColour);
}

void holdOnly(std::initializer_list<int> keys) {
    for (int k : {KeyUp, KeyDown, KeyLeft, KeyRight, KeySpace, KeyEscape}) headlessReleaseKey(k);
    // Reading a key after its release uses up the remembered press; the wanted keys go down last
    // so that theirs is kept.
    for (int k : {KeyUp, KeyDown, KeyLeft, KeyRight, KeySpace, KeyEscape}) keyDown(k);  // forget past presses
    for (int k : keys) headlessPressKey(k);
}

void answerEveryWait(int key) {
    headlessSetClockHook([key] {
        static bool down = false;
        down = !down;
        if (down) headlessPressKey(key);
        else headlessReleaseKey(key);
    });
}

void answerEveryWait() { answerEveryWait(KeyEscape); }

void placePlayer(int viewX, int viewY, int x, int y) {
    Player = PlayerRecord{};
    Player.viewX = viewX;
    Player.viewY = viewY;
    Player.x = x;
    Player.y = y;
}

std::set<Cell> reachable(Cell start, int columns, int rows, const std::function<bool(int column, int row)>& passable) {
    std::set<Cell> seen{start};
    std::queue<Cell> next;
    next.push(start);
    while (!next.empty()) {
        auto [c, r] = next.front();
        next.pop();
        for (auto [dc, dr] : {Cell{0, -1}, {0, 1}, {-1, 0}, {1, 0}}) {
            Cell n{c + dc, r + dr};
            // The range is checked first, so passable is never asked about a cell off the map; nor
            // is it asked about start, which counts as reached.
            if (n.first < 0 || n.second < 0 || n.first >= columns || n.second >= rows) continue;
            if (!passable(n.first, n.second) || seen.count(n)) continue;
            seen.insert(n);
            next.push(n);
        }
    }
    return seen;
}

bool shows(const Image& screen, const Image& picture, int x, int y) {
    for (int j = 0; j < picture.height; ++j)
        for (int i = 0; i < picture.width; ++i) {
            const uint32_t p = pixelAt(picture, i, j);
            if ((p & 0xFFFFFF) != TransparentKey && pixelAt(screen, x + i, y + j) != p) return false;
        }
    return true;
}
