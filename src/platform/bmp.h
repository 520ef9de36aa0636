// BMP pictures: read in every layout paint programs write, and written as the game's screenshots.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/image.h"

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

// Writes the picture the window shows as a 24-bit BMP (54-byte header, rows bottom-up padded to
// 4 bytes, 2834 pixels per metre), replacing the file as writeFileAtomically does. Returns
// whether it was written; the screenshot warns once when it cannot be, and saveImageBmp says why.
bool saveScreenshot(const std::string& path);
bool saveImageBmp(const Image& image, const std::string& path, std::string* why = nullptr);
