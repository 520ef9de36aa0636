// The 54-byte header of an uncompressed 24-bit bottom-up BMP, as the game writes its screenshots
// and the asset compiler writes its pictures and maps. Rows are padded to 4 bytes.
#pragma once

#include <cstdint>
#include <vector>

inline uint32_t bmpRowBytes24(int width) { return (static_cast<uint32_t>(width) * 3 + 3) & ~3u; }

inline void appendBmpHeader24(std::vector<uint8_t>& out, int width, int height) {
    auto put16 = [&out](uint32_t v) {
        out.push_back(static_cast<uint8_t>(v & 0xFF));
        out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    };
    auto put32 = [&put16](uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    const uint32_t dataBytes = bmpRowBytes24(width) * static_cast<uint32_t>(height);
    out.push_back('B');
    out.push_back('M');
    put32(54 + dataBytes);  // file size
    put32(0);
    put32(54);  // pixels start right after the header
    put32(40);
    put32(static_cast<uint32_t>(width));
    put32(static_cast<uint32_t>(height));  // positive: bottom row first
    put16(1);
    put16(24);
    put32(0);  // uncompressed
    put32(dataBytes);
    put32(2834);  // 72 dots per inch, as pixels per metre
    put32(2834);
    put32(0);
    put32(0);
}
