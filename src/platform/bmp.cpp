// BMP files: loading art into existing images, and writing screenshots.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/bmp.h"
#include "platform/bmp_header.h"
#include "platform/files.h"
#include "platform/image.h"
#include "platform/platform_internal.h"

namespace {

// No BMP the game reads comes near this; a header that asks for more is read only this far.
constexpr size_t LargestBmp = 64u * 1024 * 1024;
// The file header, the longest info header (124 bytes), its masks and a 256-colour palette.
constexpr size_t LongestBmpHead = 14 + 124 + 16 + 256 * 4;

uint32_t le32(const uint8_t* b) {
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
           static_cast<uint32_t>(b[3]) << 24;
}
uint32_t le16(const uint8_t* b) { return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8; }

enum Compression : uint32_t { PlainRgb = 0, Rle8 = 1, Rle4 = 2, BitFields = 3, AlphaBitFields = 6 };

int lowestBit(uint32_t mask) {
    int shift = 0;
    while (mask && !(mask & 1u)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// One channel of a bit-field pixel, scaled to 0..255.
uint32_t channel(uint32_t pixel, uint32_t mask) {
    if (!mask) return 0;
    const int shift = lowestBit(mask);
    const uint64_t top = mask >> shift;
    return static_cast<uint32_t>((static_cast<uint64_t>((pixel & mask) >> shift) * 255 + top / 2) / top);
}

uint32_t fromMasks(uint32_t pixel, const BmpHeader& h) {
    return channel(pixel, h.masks[0]) << 16 | channel(pixel, h.masks[1]) << 8 | channel(pixel, h.masks[2]);
}

uint32_t paletteColour(const BmpHeader& h, uint32_t index) {
    return index < h.palette.size() ? h.palette[index] : 0;  // an index past the palette is black
}

// The rows and pixels of a picture in the order its file holds them, whatever the layout.
struct PixelWalk {
    const BmpHeader& header;
    const BmpPixel& visit;
    int64_t row = 0;  // rows done, in the file's order
    int64_t x = 0;
    int64_t rowToY() const { return header.topDown ? row : header.height - 1 - row; }
    bool done() const { return row >= header.height; }
    void put(uint32_t rgb) {
        if (done()) return;
        if (x < header.width) visit(static_cast<int>(x), static_cast<int>(rowToY()), rgb);
        ++x;
    }
    // Skips to (x, row) as a run-length file's row end, delta or picture end does; the pixels
    // passed over are the first palette colour when they must be filled.
    void skipTo(int64_t toX, int64_t toRow, bool fill) {
        const uint32_t background = paletteColour(header, 0);
        while (!done() && (row < toRow || (row == toRow && x < toX))) {
            if (x >= header.width) {
                x = 0;
                ++row;
                continue;
            }
            if (fill) visit(static_cast<int>(x), static_cast<int>(rowToY()), background);
            ++x;
        }
    }
};

bool decodeRle(const uint8_t* at, const uint8_t* end, const BmpHeader& h, bool fill, const BmpPixel& visit) {
    PixelWalk walk{h, visit};
    const bool four = h.compression == Rle4;
    while (end - at >= 2 && !walk.done()) {
        const uint32_t count = at[0], value = at[1];
        at += 2;
        if (count > 0) {
            for (uint32_t i = 0; i < count; ++i)
                walk.put(paletteColour(h, four ? (i % 2 ? value & 15 : value >> 4) : value));
        } else if (value == 0) {  // end of a row
            walk.skipTo(0, walk.row + 1, fill);
        } else if (value == 1) {  // end of the picture
            walk.skipTo(0, h.height, fill);
            return true;
        } else if (value == 2) {  // move right and up
            if (end - at < 2) return false;
            walk.skipTo(walk.x + at[0], walk.row + at[1], fill);
            at += 2;
        } else {  // `value` pixels as they are, padded to an even number of bytes
            const size_t bytes = four ? (value + 1) / 2 : value;
            if (static_cast<size_t>(end - at) < bytes) return false;
            for (uint32_t i = 0; i < value; ++i)
                walk.put(paletteColour(h, four ? (i % 2 ? at[i / 2] & 15 : at[i / 2] >> 4) : at[i]));
            at += bytes + (bytes & 1);
        }
    }
    return walk.done();
}

}  // namespace

namespace {

// What the info header says, before it is checked.
struct InfoHeader {
    uint32_t size = 0;  // its length in bytes, which tells its kind
    int64_t width = 0, height = 0;
    uint32_t bits = 0, compression = PlainRgb, coloursUsed = 0;
    size_t paletteEntry = 4;  // bytes a palette colour takes
};

bool readInfoHeader(const std::vector<uint8_t>& b, InfoHeader& info, std::string& why) {
    if (b.size() < 2 || b[0] != 'B' || b[1] != 'M') {
        why = "it is not a BMP file";
        return false;
    }
    if (b.size() < 26) {
        why = "its header is cut short";
        return false;
    }
    info.size = le32(&b[14]);
    if (info.size == 12) {  // the oldest header: 16-bit sizes, 3-byte palette entries
        info.width = static_cast<int16_t>(le16(&b[18]));
        info.height = static_cast<int16_t>(le16(&b[20]));
        info.bits = le16(&b[24]);
        info.paletteEntry = 3;
        return true;
    }
    if (info.size != 40 && info.size != 52 && info.size != 56 && info.size != 64 && info.size != 108 &&
        info.size != 124) {
        why = "its header is of a kind this game does not read (" + std::to_string(info.size) + " bytes)";
        return false;
    }
    if (b.size() < 14 + static_cast<size_t>(info.size)) {
        why = "its header is cut short";
        return false;
    }
    info.width = static_cast<int32_t>(le32(&b[18]));
    info.height = static_cast<int32_t>(le32(&b[22]));
    info.bits = le16(&b[28]);
    info.compression = le32(&b[30]);
    info.coloursUsed = le32(&b[46]);
    return true;
}

bool paletted(uint32_t bits) { return bits == 1 || bits == 4 || bits == 8; }
bool masked(uint32_t compression) { return compression == BitFields || compression == AlphaBitFields; }

// A picture of a size and a pixel layout the decoder knows.
bool checkLayout(const InfoHeader& info, const BmpHeader& h, std::string& why) {
    if (h.width <= 0 || h.height <= 0 || h.height > INT32_MAX) {
        why = "it claims a size of " + std::to_string(info.width) + " x " + std::to_string(info.height);
        return false;
    }
    const uint32_t bits = info.bits, compression = info.compression;
    const bool known = (compression == PlainRgb && (paletted(bits) || bits == 16 || bits == 24 || bits == 32)) ||
                       (compression == Rle8 && bits == 8) || (compression == Rle4 && bits == 4) ||
                       (masked(compression) && (bits == 16 || bits == 32));
    if (!known) {
        why = std::to_string(bits) + "-bit pixels" + (compression ? " compressed as kind " + std::to_string(compression) : "") +
              " are not a layout this game reads";
        return false;
    }
    if (h.topDown && (compression == Rle8 || compression == Rle4)) {
        why = "a compressed picture cannot be stored top-down";
        return false;
    }
    return true;
}

// The colour masks of 16- and 32-bit pixels: those the file gives, or the plain ones. `after`
// moves past them where they follow the 40-byte header.
bool readMasks(const std::vector<uint8_t>& b, const InfoHeader& info, BmpHeader& h, size_t& after, std::string& why) {
    if (masked(info.compression)) {
        // In the longer headers the masks are part of it; after the 40-byte one they follow it.
        const size_t maskAt = 14 + 40;
        const size_t maskCount = info.compression == AlphaBitFields ? 4 : 3;
        if (info.size == 40) after += 4 * maskCount;
        if (b.size() < maskAt + 12) {
            why = "its colour masks are cut short";
            return false;
        }
        for (int i = 0; i < 3; ++i) h.masks[i] = le32(&b[maskAt + 4 * i]);
    } else if (info.bits == 16) {
        h.masks[0] = 0x7C00;  // five bits each, as plain 16-bit pixels are
        h.masks[1] = 0x03E0;
        h.masks[2] = 0x001F;
    } else if (info.bits == 32) {
        h.masks[0] = 0x00FF0000;
        h.masks[1] = 0x0000FF00;
        h.masks[2] = 0x000000FF;
    }
    return true;
}

// The palette of a paletted picture, starting at `after`, which moves past it.
bool readPalette(const std::vector<uint8_t>& b, const InfoHeader& info, BmpHeader& h, size_t& after, std::string& why) {
    if (!paletted(info.bits)) return true;
    const uint32_t most = 1u << info.bits;
    uint32_t entries = info.coloursUsed == 0 || info.coloursUsed > most ? most : info.coloursUsed;
    // The oldest header gives no count, and some writers leave the count at 0 with a short
    // palette: the palette is what lies before the pixels.
    if (h.dataOffset >= after && (h.dataOffset - after) / info.paletteEntry < entries)
        entries = static_cast<uint32_t>((h.dataOffset - after) / info.paletteEntry);
    if (entries == 0 || b.size() < after + entries * info.paletteEntry) {
        why = "its palette is missing or cut short";
        return false;
    }
    for (uint32_t i = 0; i < entries; ++i) {
        const uint8_t* e = &b[after + i * info.paletteEntry];
        h.palette.push_back(static_cast<uint32_t>(e[2]) << 16 | static_cast<uint32_t>(e[1]) << 8 | e[0]);
    }
    after += entries * info.paletteEntry;
    return true;
}

}  // namespace

bool parseBmpHeader(const std::vector<uint8_t>& b, BmpHeader& h, std::string& why) {
    h = BmpHeader{};
    InfoHeader info;
    if (!readInfoHeader(b, info, why)) return false;
    h.topDown = info.height < 0;
    h.width = info.width;
    h.height = info.height < 0 ? -info.height : info.height;
    h.bits = static_cast<int>(info.bits);
    h.compression = info.compression;
    h.dataOffset = le32(&b[10]);
    if (!checkLayout(info, h, why)) return false;
    size_t after = 14 + info.size;  // where the masks or the palette begin
    if (!readMasks(b, info, h, after, why) || !readPalette(b, info, h, after, why)) return false;
    if (h.dataOffset < after) {
        why = "its pixels start at byte " + std::to_string(h.dataOffset) + ", inside its header";
        return false;
    }
    h.rowBytes = ((static_cast<uint64_t>(h.width) * info.bits + 31) / 32) * 4;
    return true;
}

uint64_t bmpLargestFile(const BmpHeader& h) {
    const uint64_t rows = static_cast<uint64_t>(h.height);
    // A run-length file takes at most two bytes a pixel, and four for each row's end.
    const uint64_t pixels = h.compression == Rle8 || h.compression == Rle4
                                ? rows * (2 * static_cast<uint64_t>(h.width) + 4) + 4
                                : rows * h.rowBytes;
    return h.dataOffset + pixels;
}

bool decodeBmpPixels(const std::vector<uint8_t>& b, const BmpHeader& h, bool fillSkipped, const BmpPixel& visit) {
    if (h.dataOffset >= b.size()) return false;
    const uint8_t* start = b.data() + h.dataOffset;
    const uint8_t* end = b.data() + b.size();
    if (h.compression == Rle8 || h.compression == Rle4) return decodeRle(start, end, h, fillSkipped, visit);
    const uint64_t available = static_cast<uint64_t>(end - start);
    for (int64_t row = 0; row < h.height; ++row) {
        const uint64_t rowStart = static_cast<uint64_t>(row) * h.rowBytes;
        if (rowStart >= available) return false;
        const uint8_t* src = start + rowStart;
        const uint64_t inRow = std::min<uint64_t>(h.rowBytes, available - rowStart);
        const int y = static_cast<int>(h.topDown ? row : h.height - 1 - row);
        for (int64_t x = 0; x < h.width; ++x) {
            const uint64_t bit = static_cast<uint64_t>(x) * static_cast<uint64_t>(h.bits);
            if ((bit + static_cast<uint64_t>(h.bits) + 7) / 8 > inRow) return false;  // the file ends here
            const uint8_t* p = src + bit / 8;
            uint32_t rgb = 0;
            switch (h.bits) {
                case 1: rgb = paletteColour(h, (*p >> (7 - bit % 8)) & 1); break;
                case 4: rgb = paletteColour(h, bit % 8 ? *p & 15 : *p >> 4); break;
                case 8: rgb = paletteColour(h, *p); break;
                case 16: rgb = fromMasks(le16(p), h); break;
                case 24: rgb = static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0]; break;
                default: rgb = fromMasks(le32(p), h); break;
            }
            visit(static_cast<int>(x), y, rgb);
        }
    }
    return true;
}

bool readBmpFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& why) {
    bytes.clear();
    BinaryFile f;
    if (!openForReading(f, path)) {
        why = f.why;
        return false;
    }
    // The header first, then no more of the file than the header says the picture takes.
    bytes.resize(LongestBmpHead);
    bytes.resize(readBytes(f, bytes.data(), bytes.size()));
    BmpHeader h;
    bool ok = true;
    std::string unused;
    if (parseBmpHeader(bytes, h, unused)) {
        const uint64_t wanted = std::min<uint64_t>(std::max<uint64_t>(bmpLargestFile(h), bytes.size()), LargestBmp);
        const size_t had = bytes.size();
        if (wanted > had) {
            bytes.resize(static_cast<size_t>(wanted));
            bytes.resize(had + readBytes(f, bytes.data() + had, bytes.size() - had));
        }
    }
    if (std::ferror(f.handle)) {
        why = "it could not be read";
        ok = false;
    }
    closeFile(f);
    return ok;
}

bool loadBmp(Image& image, const std::string& path) {
    std::vector<uint8_t> b;
    std::string why;
    BmpHeader h;
    bool ok = readBmpFile(path, b, why) && parseBmpHeader(b, h, why);
    if (ok && (h.width != image.width || h.height != image.height)) {
        why = "it is " + std::to_string(h.width) + " x " + std::to_string(h.height) + ", not " +
              std::to_string(image.width) + " x " + std::to_string(image.height);
        ok = false;
    }
    std::vector<uint32_t> pixels;
    if (ok) {
        pixels.assign(image.pixels.size(), 0);
        const int width = image.width;
        ok = decodeBmpPixels(b, h, true, [&pixels, width](int x, int y, uint32_t rgb) {
            pixels[static_cast<size_t>(y) * width + x] = 0xFF000000u | rgb;
        });
        if (!ok) why = "its pixels are cut short";
    }
    if (!ok) {
        warnAboutFile(path, "no picture: " + why);
        return false;
    }
    image.pixels = std::move(pixels);
    return true;
}

bool saveImageBmp(const Image& image, const std::string& path, std::string* reason) {
    const uint32_t rowBytes = bmpRowBytes24(image.width);
    std::vector<uint8_t> b;
    b.reserve(54 + rowBytes * static_cast<size_t>(image.height));
    appendBmpHeader24(b, image.width, image.height);
    for (int y = image.height - 1; y >= 0; --y) {
        const uint32_t* row = image.pixels.data() + static_cast<size_t>(y) * image.width;
        for (int x = 0; x < image.width; ++x) {
            b.push_back(row[x] & 0xFF);
            b.push_back((row[x] >> 8) & 0xFF);
            b.push_back((row[x] >> 16) & 0xFF);
        }
        for (uint32_t pad = static_cast<uint32_t>(image.width) * 3; pad < rowBytes; ++pad) b.push_back(0);
    }
    // Never through a link in its place, and never half-written.
    std::string why;
    if (writeFileAtomically(path, b.data(), b.size(), &why)) return true;
    if (reason) *reason = why;
    return false;
}

bool saveScreenshot(const std::string& path) {
    std::string why;
    if (saveImageBmp(presentedPicture(), path, &why)) return true;
    warnAboutFile(path, "the screenshot cannot be written: " + why);
    return false;
}
