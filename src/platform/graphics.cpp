// Images, drawing and text: plain code over pixel buffers, shared by every backend.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/image.h"
#include "platform/platform_internal.h"
#include "platform/window.h"

extern const uint8_t FontGlyphs[95][16];

Image Screen;

namespace {

int LockDepth = 0;
uint32_t TextColour = 0xFFFFFFFF;
bool Skipped = false;  // skipDrawing(): nothing is drawn, though everything presents as before

// A drawing made on the screen with no lock held shows at once.
void touched(const Image& target) {
    if (&target == &Screen && LockDepth == 0) presentScreen();
}

// The part of a width x height source placed at (x, y) that falls inside the target.
struct Clip {
    int srcX, srcY, dstX, dstY, w, h;
};

bool clipTo(const Image& target, int x, int y, int width, int height, Clip& c) {
    c.srcX = x < 0 ? -x : 0;
    c.srcY = y < 0 ? -y : 0;
    c.dstX = x + c.srcX;
    c.dstY = y + c.srcY;
    c.w = std::min(width - c.srcX, target.width - c.dstX);
    c.h = std::min(height - c.srcY, target.height - c.dstY);
    return c.w > 0 && c.h > 0;
}

// Copies a block of w x h pixels, skipping those whose low 24 bits are the transparent key.
// Written branch-free so that the compiler turns it into vector blends; built twice, for AVX2
// and for plain x86-64, and chosen by the processor at start.
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target_clones("avx2", "default")))
#endif
void keyedBlock(uint32_t* __restrict dst, int dstStride, const uint32_t* __restrict src, int srcStride, int w,
                int h) {
    for (int row = 0; row < h; ++row, dst += dstStride, src += srcStride)
        for (int i = 0; i < w; ++i) {
            const uint32_t s = src[i];
            dst[i] = (s & 0x00FFFFFFu) == TransparentKey ? dst[i] : s;
        }
}

void plot(Image& target, int x, int y, uint32_t colour) {
    if (x >= 0 && y >= 0 && x < target.width && y < target.height)
        target.pixels[static_cast<size_t>(y) * target.width + x] = colour;
}

void fillRect(Image& target, int x1, int y1, int x2, int y2, uint32_t colour) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, target.width - 1);
    y2 = std::min(y2, target.height - 1);
    if (x1 > x2) return;
    for (int y = y1; y <= y2; ++y) {
        uint32_t* row = target.pixels.data() + static_cast<size_t>(y) * target.width;
        std::fill(row + x1, row + x2 + 1, colour);
    }
}

}  // namespace

void createImage(Image& image, int width, int height, uint32_t fill) {
    image.width = std::max(width, 0);
    image.height = std::max(height, 0);
    image.pixels.assign(static_cast<size_t>(image.width) * image.height, fill);
}

uint32_t pixelAt(const Image& image, int x, int y) {
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) return 0;
    return image.pixels[static_cast<size_t>(y) * image.width + x];
}

void drawImage(Image& target, int x, int y, const Image& source) {
    Clip c;
    if (!Skipped && clipTo(target, x, y, source.width, source.height, c)) {
        for (int row = 0; row < c.h; ++row)
            std::memcpy(&target.pixels[static_cast<size_t>(c.dstY + row) * target.width + c.dstX],
                        &source.pixels[static_cast<size_t>(c.srcY + row) * source.width + c.srcX],
                        static_cast<size_t>(c.w) * 4);
    }
    touched(target);
}

void drawImageKeyed(Image& target, int x, int y, const Image& source) {
    Clip c;
    if (!Skipped && clipTo(target, x, y, source.width, source.height, c)) {
        keyedBlock(&target.pixels[static_cast<size_t>(c.dstY) * target.width + c.dstX], target.width,
                   &source.pixels[static_cast<size_t>(c.srcY) * source.width + c.srcX], source.width, c.w, c.h);
    }
    touched(target);
}

void drawLine(Image& target, int x1, int y1, int x2, int y2, uint32_t colour) {
    // Bresenham over every point from one corner to the other, both included.
    int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
    int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
    int err = dx + dy;
    while (!Skipped) {
        plot(target, x1, y1, colour);
        if (x1 == x2 && y1 == y2) break;
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x1 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y1 += sy;
        }
    }
    touched(target);
}

void drawBox(Image& target, int x1, int y1, int x2, int y2, uint32_t colour) {
    if (Skipped) return touched(target);
    fillRect(target, x1, y1, x2, y1, colour);
    fillRect(target, x1, y2, x2, y2, colour);
    fillRect(target, x1, y1, x1, y2, colour);
    fillRect(target, x2, y1, x2, y2, colour);
    touched(target);
}

void fillBox(Image& target, int x1, int y1, int x2, int y2, uint32_t colour) {
    if (!Skipped) fillRect(target, x1, y1, x2, y2, colour);
    touched(target);
}

void setTextColour(uint32_t colour) { TextColour = colour; }

void drawText(Image& target, int x, int y, const std::string& text) {
    for (size_t i = 0; i < text.size() && !Skipped; ++i) {
        const unsigned char* rows = glyphRows(static_cast<unsigned char>(text[i]));
        int left = x + static_cast<int>(i) * GlyphWidth;
        if (!rows || left >= target.width) continue;
        for (int r = 0; r < GlyphHeight; ++r)
            for (int c = 0; c < GlyphWidth; ++c)
                if (rows[r] & (0x80 >> c)) plot(target, left + c, y + r, TextColour);
    }
    touched(target);
}

void lockScreen() { ++LockDepth; }

void skipDrawing(bool skip) { Skipped = skip; }

void unlockScreen() {
    if (LockDepth == 0) return;
    if (--LockDepth == 0) presentScreen();
}


const unsigned char* glyphRows(int code) {
    if (code < 32 || code > 126) return nullptr;
    return FontGlyphs[code - 32];
}
