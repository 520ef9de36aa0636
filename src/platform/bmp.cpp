// BMP files: loading art into existing images, and writing screenshots.
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/bmp_header.h"
#include "platform/platform.h"
#include "platform/platform_internal.h"

namespace {

// No BMP the game reads comes near this; anything larger is not one of ours.
constexpr long LargestBmp = 64L * 1024 * 1024;

int32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<int32_t>(static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
                                static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24);
}
int le16(const std::vector<uint8_t>& b, size_t at) { return b[at] | b[at + 1] << 8; }

bool readWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
    BinaryFile f;
    if (!openForReading(f, path)) return false;
    std::fseek(f.handle, 0, SEEK_END);
    long size = std::ftell(f.handle);
    std::fseek(f.handle, 0, SEEK_SET);
    bool ok = size >= 0 && size <= LargestBmp;
    if (ok) {
        bytes.resize(static_cast<size_t>(size));
        ok = readBytes(f, bytes.data(), bytes.size()) == bytes.size();
    }
    closeFile(f);
    return ok;
}

}  // namespace

bool loadBmp(Image& image, const std::string& path) {
    std::vector<uint8_t> b;
    if (!readWholeFile(path, b) || b.size() < 54 || b[0] != 'B' || b[1] != 'M') return false;
    int32_t dataOffset = le32(b, 10);
    int32_t headerSize = le32(b, 14);
    int32_t width = le32(b, 18);
    int32_t height = le32(b, 22);
    int planes = le16(b, 26);
    int bits = le16(b, 28);
    int32_t compression = le32(b, 30);
    if (headerSize < 40 || planes != 1 || (bits != 24 && bits != 32)) return false;
    // Uncompressed, or 32-bit with the plain blue-green-red masks.
    if (compression == 3) {
        if (bits != 32 || b.size() < 66) return false;
        if (le32(b, 54) != 0x00FF0000 || le32(b, 58) != 0x0000FF00 || le32(b, 62) != 0x000000FF) return false;
    } else if (compression != 0) {
        return false;
    }
    bool topDown = height < 0;
    if (height == INT32_MIN) return false;  // no picture is that tall, and its negation overflows
    if (topDown) height = -height;
    if (width != image.width || height != image.height || width <= 0) return false;
    size_t bytesPerPixel = static_cast<size_t>(bits / 8);
    size_t rowBytes = (static_cast<size_t>(width) * bytesPerPixel + 3) & ~static_cast<size_t>(3);
    if (dataOffset < 54 || static_cast<size_t>(dataOffset) > b.size() ||
        (b.size() - static_cast<size_t>(dataOffset)) / rowBytes < static_cast<size_t>(height))
        return false;
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* src = b.data() + dataOffset + static_cast<size_t>(row) * rowBytes;
        int32_t y = topDown ? row : height - 1 - row;
        uint32_t* dst = image.pixels.data() + static_cast<size_t>(y) * width;
        for (int32_t x = 0; x < width; ++x, src += bytesPerPixel)
            dst[x] = 0xFF000000u | static_cast<uint32_t>(src[2]) << 16 | static_cast<uint32_t>(src[1]) << 8 | src[0];
    }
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
