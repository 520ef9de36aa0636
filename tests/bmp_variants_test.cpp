// BMP files as paint programs write them, made here from small pixel arrays: every layout the
// game reads gives the same picture through loadBmp and the same cells through readMapBitmap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "model/grid.h"
#include "platform/bmp.h"
#include "platform/image.h"
#include "platform/platform_internal.h"
#include "support.h"

namespace {

// 0xRRGGBB pixels, top row first.
struct Picture {
    int width, height;
    std::vector<uint32_t> pixels;
};

// Five by three (rows of 15 bytes at 24 bits: padded), eight colours whose channels are 0 or
// 255, so every layout holds them exactly.
const Picture Colours{5, 3, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000,  //
                             0xFFFF00, 0xFF00FF, 0x00FFFF, 0x000000, 0xFF0000,  //
                             0x00FF00, 0xFFFFFF, 0xFF00FF, 0x0000FF, 0xFFFF00}};
// Two colours, for one bit a pixel; nine wide, so a row spills into a second byte.
const Picture TwoColours{9, 2, {0xFFFFFF, 0, 0, 0xFFFFFF, 0xFFFFFF, 0, 0xFFFFFF, 0, 0,  //
                                0, 0xFFFFFF, 0, 0xFFFFFF, 0, 0, 0, 0xFFFFFF, 0xFFFFFF}};

struct Layout {
    const char* what;
    int infoSize;  // 12, 40, 52, 56, 108, 124
    int bits;
    int compression;  // 0 plain, 1 RLE8, 2 RLE4, 3 bit fields
    bool topDown;
    uint32_t masks[3];  // red, green, blue, for bit fields
    int rleMode;        // 0 runs, 1 literal ("absolute") stretches
};

void put16(std::string& b, uint32_t v) {
    b += static_cast<char>(v & 0xFF);
    b += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

std::vector<uint32_t> paletteOf(const Picture& p) {
    std::vector<uint32_t> palette;
    for (uint32_t c : p.pixels)
        if (std::find(palette.begin(), palette.end(), c) == palette.end()) palette.push_back(c);
    return palette;
}

uint32_t indexOf(const std::vector<uint32_t>& palette, uint32_t c) {
    return static_cast<uint32_t>(std::find(palette.begin(), palette.end(), c) - palette.begin());
}

// A channel of 0 or 255 in the mask's bits.
uint32_t inMask(uint32_t c, uint32_t mask) { return c ? mask : 0; }

std::string rowBytes(const Picture& p, const Layout& l, const std::vector<uint32_t>& palette, int y) {
    std::string row;
    uint32_t bitsHeld = 0, held = 0;
    for (int x = 0; x < p.width; ++x) {
        const uint32_t c = p.pixels[static_cast<size_t>(y) * p.width + x];
        const uint32_t r = c >> 16, g = (c >> 8) & 0xFF, b = c & 0xFF;
        if (l.bits <= 8) {
            held = held << l.bits | indexOf(palette, c);
            bitsHeld += static_cast<uint32_t>(l.bits);
            if (bitsHeld == 8) {
                row += static_cast<char>(held);
                held = bitsHeld = 0;
            }
        } else if (l.bits == 24) {
            row += static_cast<char>(b);
            row += static_cast<char>(g);
            row += static_cast<char>(r);
        } else {
            const uint32_t m0 = l.compression == 3 ? l.masks[0] : (l.bits == 16 ? 0x7C00 : 0xFF0000);
            const uint32_t m1 = l.compression == 3 ? l.masks[1] : (l.bits == 16 ? 0x03E0 : 0x00FF00);
            const uint32_t m2 = l.compression == 3 ? l.masks[2] : (l.bits == 16 ? 0x001F : 0x0000FF);
            const uint32_t v = inMask(r, m0) | inMask(g, m1) | inMask(b, m2);
            if (l.bits == 16) put16(row, v);
            else put32(row, v | 0xFF000000u * (l.compression != 3));  // an alpha byte, unused
        }
    }
    if (bitsHeld) row += static_cast<char>(held << (8 - bitsHeld));
    while (row.size() % 4) row += '\0';
    return row;
}

std::string rleRow(const Picture& p, const Layout& l, const std::vector<uint32_t>& palette, int y) {
    std::string row;
    std::vector<uint32_t> idx;
    for (int x = 0; x < p.width; ++x) idx.push_back(indexOf(palette, p.pixels[static_cast<size_t>(y) * p.width + x]));
    const bool four = l.compression == 2;
    if (l.rleMode == 1) {  // the whole row as one literal stretch, padded to two bytes
        row += '\0';
        row += static_cast<char>(idx.size());
        std::string literal;
        for (size_t i = 0; i < idx.size(); ++i) {
            if (!four) literal += static_cast<char>(idx[i]);
            else if (i % 2 == 0) literal += static_cast<char>(idx[i] << 4);
            else literal.back() = static_cast<char>(literal.back() | idx[i]);
        }
        if (literal.size() % 2) literal += '\0';
        row += literal;
    } else {  // runs: one or two pixels (RLE4 alternates the two nibbles of its byte)
        for (size_t i = 0; i < idx.size();) {
            if (four && i + 1 < idx.size()) {
                row += '\2';
                row += static_cast<char>(idx[i] << 4 | idx[i + 1]);
                i += 2;
            } else {
                size_t n = 1;
                while (!four && i + n < idx.size() && idx[i + n] == idx[i]) ++n;
                row += static_cast<char>(n);
                row += static_cast<char>(four ? idx[i] << 4 : idx[i]);
                i += n;
            }
        }
    }
    row += '\0';  // end of the row
    row += '\0';
    return row;
}

std::string makeBmp(const Picture& p, const Layout& l) {
    const std::vector<uint32_t> palette = l.bits <= 8 ? paletteOf(p) : std::vector<uint32_t>{};
    std::string pixels;
    for (int r = 0; r < p.height; ++r) {
        const int y = l.topDown ? r : p.height - 1 - r;
        pixels += l.compression == 1 || l.compression == 2 ? rleRow(p, l, palette, y) : rowBytes(p, l, palette, y);
    }
    if (l.compression == 1 || l.compression == 2) pixels += std::string("\0\1", 2);  // end of the picture
    std::string info;
    const int height = l.topDown ? -p.height : p.height;
    if (l.infoSize == 12) {
        put32(info, 12);
        put16(info, static_cast<uint32_t>(p.width));
        put16(info, static_cast<uint32_t>(height));
        put16(info, 1);
        put16(info, static_cast<uint32_t>(l.bits));
    } else {
        put32(info, static_cast<uint32_t>(l.infoSize));
        put32(info, static_cast<uint32_t>(p.width));
        put32(info, static_cast<uint32_t>(height));
        put16(info, 1);
        put16(info, static_cast<uint32_t>(l.bits));
        put32(info, static_cast<uint32_t>(l.compression));
        put32(info, static_cast<uint32_t>(pixels.size()));
        put32(info, 2834);
        put32(info, 2834);
        put32(info, static_cast<uint32_t>(palette.size()));
        put32(info, 0);
        // The longer headers go on with the masks (red, green, blue, alpha), then colour-space
        // fields this game does not read.
        for (uint32_t m : l.masks) put32(info, m);
        put32(info, 0);
        info.resize(static_cast<size_t>(l.infoSize), '\0');
        if (l.infoSize == 40 && l.compression == 3)
            for (uint32_t m : l.masks) put32(info, m);  // after the short header, the masks follow it
    }
    for (uint32_t c : palette) {
        info += static_cast<char>(c & 0xFF);
        info += static_cast<char>((c >> 8) & 0xFF);
        info += static_cast<char>(c >> 16);
        if (l.infoSize != 12) info += '\0';
    }
    std::string file = "BM";
    put32(file, static_cast<uint32_t>(14 + info.size() + pixels.size()));
    put32(file, 0);
    put32(file, static_cast<uint32_t>(14 + info.size()));
    return file + info + pixels;
}

#define MASKS(r, g, b) \
    { r, g, b }
const Layout Layouts[] = {
    {"24-bit, bottom-up, 40-byte header (as the game writes)", 40, 24, 0, false, MASKS(0, 0, 0), 0},
    {"24-bit, top-down", 40, 24, 0, true, MASKS(0, 0, 0), 0},
    {"24-bit, 124-byte header", 124, 24, 0, false, MASKS(0, 0, 0), 0},
    {"24-bit, 108-byte header", 108, 24, 0, false, MASKS(0, 0, 0), 0},
    {"24-bit, 52-byte header", 52, 24, 0, false, MASKS(0, 0, 0), 0},
    {"24-bit, 56-byte header, top-down", 56, 24, 0, true, MASKS(0, 0, 0), 0},
    {"24-bit, 12-byte header", 12, 24, 0, false, MASKS(0, 0, 0), 0},
    {"32-bit", 40, 32, 0, false, MASKS(0, 0, 0), 0},
    {"32-bit bit fields after a 40-byte header", 40, 32, 3, false, MASKS(0xFF0000, 0xFF00, 0xFF), 0},
    {"32-bit bit fields, blue-green-red the other way", 40, 32, 3, false, MASKS(0xFF, 0xFF00, 0xFF0000), 0},
    {"32-bit bit fields in a 124-byte header, top-down", 124, 32, 3, true, MASKS(0xFF000000, 0xFF0000, 0xFF00), 0},
    {"16-bit, five bits each", 40, 16, 0, false, MASKS(0, 0, 0), 0},
    {"16-bit bit fields 5-6-5", 40, 16, 3, false, MASKS(0xF800, 0x07E0, 0x001F), 0},
    {"16-bit bit fields 5-6-5 in a 56-byte header", 56, 16, 3, true, MASKS(0xF800, 0x07E0, 0x001F), 0},
    {"8-bit palette", 40, 8, 0, false, MASKS(0, 0, 0), 0},
    {"8-bit palette, 124-byte header, top-down", 124, 8, 0, true, MASKS(0, 0, 0), 0},
    {"8-bit palette, 12-byte header (3-byte entries)", 12, 8, 0, false, MASKS(0, 0, 0), 0},
    {"4-bit palette", 40, 4, 0, false, MASKS(0, 0, 0), 0},
    {"8-bit run-length, runs", 40, 8, 1, false, MASKS(0, 0, 0), 0},
    {"8-bit run-length, literal stretches", 40, 8, 1, false, MASKS(0, 0, 0), 1},
    {"4-bit run-length, runs", 40, 4, 2, false, MASKS(0, 0, 0), 0},
    {"4-bit run-length, literal stretches", 40, 4, 2, false, MASKS(0, 0, 0), 1},
};
const Layout OneBit{"1-bit palette", 40, 1, 0, false, MASKS(0, 0, 0), 0};

AreaGrid Cells;
void keepCell(int column, int row, int red, int green, int blue) {
    MapCell& cell = gridCell(Cells, column, row);
    cell.kind = red << 16 | green << 8 | blue;
    cell.solid = 1;
}

// What loadBmp and readMapBitmap make of the file: "" when both give the picture exactly.
std::string readBack(const Picture& p, const std::string& bytes) {
    writeFileBytes("variant.bmp", bytes);
    Image image;
    createImage(image, p.width, p.height, 0xFF64FF64);
    if (!loadBmp(image, "variant.bmp")) return "the picture was refused";
    createGrid(Cells, GridColumns, GridRows);
    if (!readMapBitmap("variant.bmp", GridColumns, GridRows, keepCell)) return "the map was not opened";
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const uint32_t want = p.pixels[static_cast<size_t>(y) * p.width + x];
            if (image.pixels[static_cast<size_t>(y) * p.width + x] != (0xFF000000u | want))
                return "picture pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")";
            if (gridCell(Cells, x, y).solid != 1 || static_cast<uint32_t>(gridCell(Cells, x, y).kind) != want)
                return "map cell (" + std::to_string(x) + ", " + std::to_string(y) + ")";
        }
    if (gridCell(Cells, p.width, 0).solid || gridCell(Cells, 0, p.height).solid) return "a cell outside the picture";
    return "";
}

TEST(BmpVariants, EveryLayoutAPaintProgramWritesGivesTheSamePictureAndTheSameMap) {
    GameFolder folder;
    for (const Layout& l : Layouts) EXPECT_EQ(readBack(Colours, makeBmp(Colours, l)), "") << l.what;
    EXPECT_EQ(readBack(TwoColours, makeBmp(TwoColours, OneBit)), "") << OneBit.what;
}

TEST(BmpVariants, APaletteShorterThanItsDepthWithNoCountIsWhatLiesBeforeThePixels) {
    GameFolder folder;
    std::string file = makeBmp(Colours, Layouts[14]);  // 8-bit, eight colours, their count given
    for (int i = 46; i < 50; ++i) file[i] = 0;         // the count left out: 256 would be assumed
    EXPECT_EQ(readBack(Colours, file), "");
}

TEST(BmpVariants, TheShippedTownMapSavedWithALongerHeaderIsTheSameTown) {
    GameFolder folder;
    // The shipped map as the asset compiler writes it, and the same rows behind the 124-byte
    // header a paint program writes when it saves the file again.
    const std::string shipped = readFileText("maps/town.bmp");
    ASSERT_GE(shipped.size(), 54u);
    std::string resaved = shipped.substr(0, 14);  // the file header, its pixel offset changed
    resaved[10] = static_cast<char>(14 + 124);
    std::string info = shipped.substr(14, 40);
    info[0] = 124;
    info.resize(124, '\0');
    resaved += info + shipped.substr(54);
    std::vector<MapCell> before, after;
    for (const std::string* bytes : {&shipped, static_cast<const std::string*>(&resaved)}) {
        writeFileBytes("town-copy.bmp", *bytes);
        createGrid(Cells, GridColumns, GridRows);
        ASSERT_TRUE(readMapBitmap("town-copy.bmp", GridColumns, GridRows, keepCell));
        (bytes == &shipped ? before : after) = Cells.cells;
    }
    int differing = 0, filled = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        differing += before[i].kind != after[i].kind || before[i].solid != after[i].solid;
        filled += before[i].solid;
    }
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(filled, 60 * 39);
}

TEST(BmpVariants, WhatStillCannotBeReadIsNamedWithWhyAndLeavesTheFillColour) {
    GameFolder folder;
    const std::string good = makeBmp(Colours, Layouts[0]);
    std::string twoPlanes = good, jpeg = good, tooWide = good, badOffset = good;
    // An 8-bit picture whose pixels start right behind the header: no room for its palette.
    std::string noPalette = makeBmp(Colours, Layouts[14]);
    noPalette[10] = 54;
    twoPlanes[28] = 2;       // two bits a pixel: no paint program writes that
    jpeg[30] = 4;            // JPEG inside a BMP
    tooWide[14] = 77;        // a header of a size no BMP has
    badOffset[10] = 20;      // pixels inside the header
    const struct {
        const char* what;
        std::string bytes;
        const char* why;
    } cases[] = {
        {"2-bit pixels", twoPlanes, "2-bit pixels are not a layout this game reads"},
        {"JPEG inside", jpeg, "24-bit pixels compressed as kind 4 are not a layout this game reads"},
        {"an unknown header", tooWide, "its header is of a kind this game does not read (77 bytes)"},
        {"pixels inside the header", badOffset, "its pixels start at byte 20, inside its header"},
        {"not a BMP", "GIF89a" + good.substr(6), "it is not a BMP file"},
        {"no room for the palette", noPalette, "its palette is missing or cut short"},
        {"cut short", good.substr(0, good.size() - 7), "its pixels are cut short"},
    };
    for (const auto& c : cases) {
        writeFileBytes("broken.bmp", c.bytes);
        Image image;
        createImage(image, Colours.width, Colours.height, 0xFF64FF64);
        forgetFileWarnings();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(loadBmp(image, "broken.bmp")) << c.what;
        loadBmp(image, "broken.bmp");  // again: said once
        EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string("tumblewick: broken.bmp: no picture: ") + c.why + "\n")
            << c.what;
        for (uint32_t pixel : image.pixels) EXPECT_EQ(pixel, 0xFF64FF64u) << c.what;
    }
}

}  // namespace
