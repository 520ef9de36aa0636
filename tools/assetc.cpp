// assetc: turns the game's text sources under assets/ into the files the game reads.
//
//   assetc art PALETTE IN.art OUT.bmp   pixel art (one character a pixel) -> 24-bit BMP
//   assetc art PALETTE IN.art OUT.bmp X Y  the same, the picture moved X pixels right, Y down
//   assetc map IN.map OUT.bmp           map grid with its colour legend -> 24-bit BMP
//   assetc font IN.txt OUT.cpp          8 x 16 glyphs -> C++ table compiled into the game
//   assetc sound IN.snd OUT.wav         synthesis recipe -> 16-bit mono WAV
//   assetc icon PALETTE IN.art N OUT.png pixel art scaled N times, '.' clear -> RGBA PNG
//   assetc icontable PALETTE IN.art N OUT.cpp  the same pixels as a C++ table (the window's icon)
//   assetc pagekeys OUT.js              the game's table of keys as the browser's page reads them
//
// Any error names the file and line and exits with status 1, so a broken source fails the build.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <zlib.h>

#include "platform/bmp_header.h"
#include "platform/keys.h"

namespace {

[[noreturn]] void fail(const std::string& file, int line, const std::string& what) {
    std::fprintf(stderr, "%s:%d: %s\n", file.c_str(), line, what.c_str());
    std::exit(1);
}

struct Line {
    int number;
    std::string text;
};

// Reads a text file as lines, dropping comment lines (first non-blank character '#') and
// trailing carriage returns. Blank lines are kept out too unless keepBlank is set.
std::vector<Line> readLines(const std::string& path) {
    std::ifstream in(path);
    if (!in) fail(path, 0, "cannot open");
    std::vector<Line> lines;
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
        ++number;
        if (!text.empty() && text.back() == '\r') text.pop_back();
        size_t first = text.find_first_not_of(" \t");
        if (first == std::string::npos) continue;
        if (text[first] == '#') continue;
        lines.push_back({number, text});
    }
    return lines;
}

std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    std::string w;
    while (in >> w) {
        if (w[0] == '#') break;
        out.push_back(w);
    }
    return out;
}

uint32_t parseHex(const std::string& file, int line, const std::string& hex) {
    if (hex.size() != 6) fail(file, line, "colour must be six hex digits: " + hex);
    char* end = nullptr;
    unsigned long v = std::strtoul(hex.c_str(), &end, 16);
    if (*end != '\0') fail(file, line, "bad colour: " + hex);
    return static_cast<uint32_t>(v);
}

int parseInt(const std::string& file, int line, const std::string& s) {
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || *end != '\0') fail(file, line, "not a number: " + s);
    return static_cast<int>(v);
}

double parseReal(const std::string& file, int line, const std::string& s) {
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (s.empty() || *end != '\0') fail(file, line, "not a number: " + s);
    return v;
}

void put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) fail(path, 0, "cannot write");
    if (std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) fail(path, 0, "short write");
    std::fclose(f);
}

// 24-bit bottom-up BMP; pixels are 0xRRGGBB, top row first.
void writeBmp(const std::string& path, int w, int h, const std::vector<uint32_t>& pixels) {
    const int rowBytes = static_cast<int>(bmpRowBytes24(w));
    std::vector<uint8_t> b;
    appendBmpHeader24(b, w, h);
    for (int row = h - 1; row >= 0; --row) {
        for (int x = 0; x < w; ++x) {
            uint32_t p = pixels[row * w + x];
            b.push_back(p & 0xFF);
            b.push_back((p >> 8) & 0xFF);
            b.push_back((p >> 16) & 0xFF);
        }
        for (int pad = w * 3; pad < rowBytes; ++pad) b.push_back(0);
    }
    writeFile(path, b);
}

// Reads "size W H" followed by H rows of W characters, each looked up in legend.
void readGrid(const std::string& path, const std::vector<Line>& lines, size_t start,
              const std::map<char, uint32_t>& legend, int w, int h, std::vector<uint32_t>& out) {
    if (lines.size() - start != static_cast<size_t>(h))
        fail(path, lines.empty() ? 0 : lines.back().number,
             "expected " + std::to_string(h) + " rows, found " + std::to_string(lines.size() - start));
    out.assign(static_cast<size_t>(w) * h, 0);
    for (int row = 0; row < h; ++row) {
        const Line& l = lines[start + row];
        if (static_cast<int>(l.text.size()) != w)
            fail(path, l.number, "row has " + std::to_string(l.text.size()) + " characters, expected " +
                                     std::to_string(w));
        for (int x = 0; x < w; ++x) {
            auto it = legend.find(l.text[x]);
            if (it == legend.end()) fail(path, l.number, std::string("character not in legend: '") + l.text[x] + "'");
            out[row * w + x] = it->second;
        }
    }
}

void parseSize(const std::string& path, const Line& l, int& w, int& h) {
    auto ws = words(l.text);
    if (ws.size() != 3 || ws[0] != "size") fail(path, l.number, "expected: size WIDTH HEIGHT");
    w = parseInt(path, l.number, ws[1]);
    h = parseInt(path, l.number, ws[2]);
    if (w < 1 || h < 1 || w > 1024 || h > 1024) fail(path, l.number, "size out of range");
}

std::map<char, uint32_t> readPalette(const std::string& palettePath) {
    std::map<char, uint32_t> palette;
    for (const Line& l : readLines(palettePath)) {
        auto ws = words(l.text);
        if (ws.size() < 2 || ws[0].size() != 1) fail(palettePath, l.number, "expected: CHAR RRGGBB name");
        palette[ws[0][0]] = parseHex(palettePath, l.number, ws[1]);
    }
    return palette;
}

// A picture, moved right by `moveX` and down by `moveY` pixels (left and up when negative); what
// the move uncovers is transparent and what it pushes over the edge is gone.
int art(const std::string& palettePath, const std::string& in, const std::string& out, int moveX = 0, int moveY = 0) {
    const std::map<char, uint32_t> palette = readPalette(palettePath);
    auto lines = readLines(in);
    if (lines.empty()) fail(in, 0, "empty");
    int w = 0, h = 0;
    parseSize(in, lines[0], w, h);
    std::vector<uint32_t> drawn;
    readGrid(in, lines, 1, palette, w, h, drawn);
    std::vector<uint32_t> pixels(drawn.size(), palette.at('.'));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (x - moveX >= 0 && x - moveX < w && y - moveY >= 0 && y - moveY < h)
                pixels[static_cast<size_t>(y) * w + x] = drawn[static_cast<size_t>(y - moveY) * w + x - moveX];
    writeBmp(out, w, h, pixels);
    return 0;
}

// A map: "size W H", "legend", lines "C RRGGBB meaning...", "grid", then the rows.
int map(const std::string& in, const std::string& out) {
    auto lines = readLines(in);
    if (lines.empty()) fail(in, 0, "empty");
    int w = 0, h = 0;
    parseSize(in, lines[0], w, h);
    size_t i = 1;
    if (i >= lines.size() || words(lines[i].text) != std::vector<std::string>{"legend"})
        fail(in, i < lines.size() ? lines[i].number : 0, "expected: legend");
    std::map<char, uint32_t> legend;
    for (++i; i < lines.size() && words(lines[i].text) != std::vector<std::string>{"grid"}; ++i) {
        const std::string& t = lines[i].text;
        if (t.size() < 8 || t[1] != ' ') fail(in, lines[i].number, "expected: CHAR RRGGBB meaning");
        auto ws = words(t.substr(2));
        if (ws.empty()) fail(in, lines[i].number, "expected: CHAR RRGGBB meaning");
        if (legend.count(t[0])) fail(in, lines[i].number, std::string("character given twice: ") + t[0]);
        legend[t[0]] = parseHex(in, lines[i].number, ws[0]);
    }
    if (i >= lines.size()) fail(in, 0, "expected: grid");
    std::vector<uint32_t> pixels;
    readGrid(in, lines, i + 1, legend, w, h, pixels);
    writeBmp(out, w, h, pixels);
    return 0;
}

// Font: blocks of "char C" (a printable character, or 0xNN) followed by 16 rows of 8 '#'/'.'.
int font(const std::string& in, const std::string& out) {
    auto lines = readLines(in);
    std::vector<std::vector<uint8_t>> glyphs(95, std::vector<uint8_t>(16, 0));
    std::vector<bool> seen(95, false);
    size_t i = 0;
    while (i < lines.size()) {
        const Line& head = lines[i];
        if (head.text.rfind("char ", 0) != 0) fail(in, head.number, "expected: char C");
        std::string c = head.text.substr(5);
        int code = 0;
        if (c.size() == 1) {
            code = static_cast<unsigned char>(c[0]);
        } else if (c.rfind("0x", 0) == 0) {
            code = static_cast<int>(std::strtol(c.c_str() + 2, nullptr, 16));
        } else {
            fail(in, head.number, "expected one character or 0xNN");
        }
        if (code < 32 || code > 126) fail(in, head.number, "not a printable ASCII character");
        if (seen[code - 32]) fail(in, head.number, "glyph given twice");
        seen[code - 32] = true;
        for (int r = 0; r < 16; ++r) {
            if (i + 1 + r >= lines.size()) fail(in, head.number, "glyph needs 16 rows");
            const Line& l = lines[i + 1 + r];
            if (l.text.size() != 8) fail(in, l.number, "glyph rows are 8 characters of '#' and '.'");
            uint8_t bits = 0;
            for (int x = 0; x < 8; ++x) {
                if (l.text[x] == '#') bits |= static_cast<uint8_t>(0x80 >> x);
                else if (l.text[x] != '.') fail(in, l.number, "glyph rows are 8 characters of '#' and '.'");
            }
            glyphs[code - 32][r] = bits;
        }
        i += 17;
    }
    for (int c = 0; c < 95; ++c)
        if (!seen[c]) fail(in, 0, "missing glyph for character code " + std::to_string(c + 32));
    std::ostringstream s;
    s << "// Generated by tools/assetc from assets/font/font8x16.txt; edit that file instead.\n"
      << "#include <cstdint>\n\n"
      << "// One byte a row, the leftmost pixel in the high bit; characters 32 to 126.\n"
      << "extern const uint8_t FontGlyphs[95][16] = {\n";
    for (int c = 0; c < 95; ++c) {
        s << "    {";
        for (int r = 0; r < 16; ++r) s << (r ? "," : "") << static_cast<int>(glyphs[c][r]);
        s << "},\n";
    }
    s << "};\n";
    std::string text = s.str();
    writeFile(out, std::vector<uint8_t>(text.begin(), text.end()));
    return 0;
}

// Sound recipe: "length SECONDS", then voices "voice WAVE F0 F1 START DUR VOLUME [attack SECONDS]".
// A voice glides from F0 to F1 Hz over DUR seconds and fades out linearly after a short attack.
// noise is sample-and-hold noise at F Hz, which gives rumbles a pitch.
int sound(const std::string& in, const std::string& out) {
    const int rate = 44100;
    auto lines = readLines(in);
    double length = 0;
    std::vector<double> mix;
    uint32_t seed = 12345;
    auto noise = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<double>(seed >> 8) / 8388608.0 - 1.0;
    };
    for (const Line& l : lines) {
        auto ws = words(l.text);
        if (ws[0] == "length") {
            if (ws.size() != 2) fail(in, l.number, "expected: length SECONDS");
            length = parseReal(in, l.number, ws[1]);
            if (length <= 0 || length > 10) fail(in, l.number, "length out of range");
            mix.assign(static_cast<size_t>(length * rate), 0.0);
        } else if (ws[0] == "voice") {
            if (mix.empty()) fail(in, l.number, "length must come first");
            if (ws.size() != 7 && ws.size() != 9) fail(in, l.number, "expected: voice WAVE F0 F1 START DUR VOLUME");
            const std::string& wave = ws[1];
            double f0 = parseReal(in, l.number, ws[2]), f1 = parseReal(in, l.number, ws[3]);
            double start = parseReal(in, l.number, ws[4]), dur = parseReal(in, l.number, ws[5]);
            double vol = parseReal(in, l.number, ws[6]);
            double attack = 0.005;
            if (ws.size() == 9) {
                if (ws[7] != "attack") fail(in, l.number, "expected: attack SECONDS");
                attack = parseReal(in, l.number, ws[8]);
            }
            if (wave != "sine" && wave != "square" && wave != "triangle" && wave != "saw" && wave != "noise")
                fail(in, l.number, "wave is one of sine, square, triangle, saw, noise");
            double phase = 0, held = 0;
            size_t first = static_cast<size_t>(start * rate);
            size_t count = static_cast<size_t>(dur * rate);
            for (size_t n = 0; n < count && first + n < mix.size(); ++n) {
                double t = static_cast<double>(n) / rate;
                double f = f0 + (f1 - f0) * (t / dur);
                double before = phase;
                phase += f / rate;
                phase -= std::floor(phase);
                double v = 0;
                if (wave == "sine") v = std::sin(2 * M_PI * phase);
                else if (wave == "square") v = phase < 0.5 ? 1 : -1;
                else if (wave == "triangle") v = 4 * std::fabs(phase - 0.5) - 1;
                else if (wave == "saw") v = 2 * phase - 1;
                else {
                    if (phase < before || n == 0) held = noise();
                    v = held;
                }
                double env = t < attack ? t / attack : 1.0 - (t - attack) / (dur - attack + 1e-9);
                if (env < 0) env = 0;
                mix[first + n] += v * vol * env;
            }
        } else {
            fail(in, l.number, "expected: length or voice");
        }
    }
    if (mix.empty()) fail(in, 0, "no length given");
    std::vector<uint8_t> b;
    uint32_t dataBytes = static_cast<uint32_t>(mix.size() * 2);
    for (char c : std::string("RIFF")) b.push_back(c);
    put32(b, 36 + dataBytes);
    for (char c : std::string("WAVEfmt ")) b.push_back(c);
    put32(b, 16);
    put16(b, 1);
    put16(b, 1);
    put32(b, rate);
    put32(b, rate * 2);
    put16(b, 2);
    put16(b, 16);
    for (char c : std::string("data")) b.push_back(c);
    put32(b, dataBytes);
    for (double v : mix) {
        double c = std::tanh(v);  // soft clip where voices overlap
        put16(b, static_cast<uint16_t>(static_cast<int16_t>(std::lround(c * 30000))));
    }
    writeFile(out, b);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// PNG, for the desktop's and the web page's icons: 8-bit RGBA, compressed by zlib (the web page's
// icons go up to 512 x 512, a megabyte stored as it is).

uint32_t crc32Of(const uint8_t* data, size_t n, uint32_t crc = 0) {
    static uint32_t table[256];
    if (!table[1])
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void putBig32(std::vector<uint8_t>& b, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back((v >> shift) & 0xFF);
}

void pngChunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
    putBig32(png, static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    putBig32(png, crc32Of(body.data(), body.size()));
}

// An icon's art scaled `scaleText` times, as 0xAARRGGBB pixels, top row first: a clear pixel is 0.
std::vector<uint32_t> iconPixels(const std::string& palettePath, const std::string& in, const std::string& scaleText,
                                 int& W, int& H) {
    const int scale = parseInt(in, 0, scaleText);
    if (scale < 1 || scale > 16) fail(in, 0, "icon scale is 1 to 16");
    std::map<char, uint32_t> palette = readPalette(palettePath);
    palette['.'] = 0xFF000000u;  // not a colour: marks a clear pixel
    auto lines = readLines(in);
    if (lines.empty()) fail(in, 0, "empty");
    int w = 0, h = 0;
    parseSize(in, lines[0], w, h);
    std::vector<uint32_t> pixels;
    readGrid(in, lines, 1, palette, w, h, pixels);
    W = w * scale;
    H = h * scale;
    std::vector<uint32_t> scaled;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const uint32_t p = pixels[(y / scale) * w + x / scale];
            scaled.push_back(p == 0xFF000000u ? 0 : 0xFF000000u | (p & 0xFFFFFF));
        }
    return scaled;
}

// The window's icon, compiled into the game: the art's pixels as a C++ table.
int iconTable(const std::string& palettePath, const std::string& in, const std::string& scaleText,
              const std::string& out) {
    int W = 0, H = 0;
    const std::vector<uint32_t> pixels = iconPixels(palettePath, in, scaleText, W, H);
    std::string text = "// Generated by assetc icontable from " + in +
                       ": the window's icon, 0xAARRGGBB, top row first.\n"
                       "#include <cstdint>\n\n"
                       "extern const int WindowIconWidth = " + std::to_string(W) + ";\n"
                       "extern const int WindowIconHeight = " + std::to_string(H) + ";\n"
                       "extern const uint32_t WindowIconPixels[] = {\n";
    char word[16];
    for (size_t i = 0; i < pixels.size(); ++i) {
        std::snprintf(word, sizeof word, "0x%08X,", pixels[i]);
        text += (i % 8 == 0 ? "    " : " ") + std::string(word) + (i % 8 == 7 ? "\n" : "");
    }
    text += "};\n";
    writeFile(out, std::vector<uint8_t>(text.begin(), text.end()));
    return 0;
}

// The page's table of keys (web/tools/web.cmake puts it ahead of web/page/platform.js): the game's set-1
// scancode of each key the page reads, by the key's place, as KeyboardEvent.code names it.
int pageKeys(const std::string& out) {
    std::string text = "// Written by assetc pagekeys from KeyPlaces, src/platform/keys.h.\nvar TWPageKeys = {";
    for (const KeyPlace& key : KeyPlaces)
        if (key.pageCode) text += std::string(key.pageCode) + ": " + std::to_string(key.scancode) + ", ";
    text += "};\n";
    writeFile(out, std::vector<uint8_t>(text.begin(), text.end()));
    return 0;
}

int icon(const std::string& palettePath, const std::string& in, const std::string& scaleText, const std::string& out) {
    int W = 0, H = 0;
    const std::vector<uint32_t> pixels = iconPixels(palettePath, in, scaleText, W, H);
    std::vector<uint8_t> raw;  // filter byte 0, then RGBA, for every row
    for (int y = 0; y < H; ++y) {
        raw.push_back(0);
        for (int x = 0; x < W; ++x) {
            const uint32_t p = pixels[static_cast<size_t>(y) * W + x];
            raw.push_back((p >> 16) & 0xFF);
            raw.push_back((p >> 8) & 0xFF);
            raw.push_back(p & 0xFF);
            raw.push_back((p >> 24) & 0xFF);
        }
    }
    // zlib at its best compression: a picture scaled by whole numbers is rows and runs repeated,
    // which it packs to a few kilobytes even at 512 x 512.
    uLongf packed = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> z(packed);
    if (compress2(z.data(), &packed, raw.data(), static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION) != Z_OK)
        fail(in, 0, "cannot compress the icon");
    z.resize(packed);
    std::vector<uint8_t> header;
    putBig32(header, static_cast<uint32_t>(W));
    putBig32(header, static_cast<uint32_t>(H));
    for (uint8_t v : {8, 6, 0, 0, 0}) header.push_back(v);  // 8 bits, RGBA, no interlace
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    pngChunk(png, "IHDR", header);
    pngChunk(png, "IDAT", z);
    pngChunk(png, "IEND", {});
    writeFile(out, png);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> a(argv + 1, argv + argc);
    if (a.size() == 4 && a[0] == "art") return art(a[1], a[2], a[3]);
    if (a.size() == 6 && a[0] == "art")
        return art(a[1], a[2], a[3], parseInt(a[2], 0, a[4]), parseInt(a[2], 0, a[5]));
    if (a.size() == 3 && a[0] == "map") return map(a[1], a[2]);
    if (a.size() == 3 && a[0] == "font") return font(a[1], a[2]);
    if (a.size() == 3 && a[0] == "sound") return sound(a[1], a[2]);
    if (a.size() == 5 && a[0] == "icon") return icon(a[1], a[2], a[3], a[4]);
    if (a.size() == 5 && a[0] == "icontable") return iconTable(a[1], a[2], a[3], a[4]);
    if (a.size() == 2 && a[0] == "pagekeys") return pageKeys(a[1]);
    std::fprintf(stderr,
                 "usage: assetc art PALETTE IN.art OUT.bmp [MOVE_X MOVE_Y] | map IN.map OUT.bmp | "
                 "font IN.txt OUT.cpp | sound IN.snd OUT.wav | icon PALETTE IN.art SCALE OUT.png | "
                 "icontable PALETTE IN.art SCALE OUT.cpp | pagekeys OUT.js\n");
    return 2;
}
