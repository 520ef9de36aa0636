#include "ui/pixel_passes.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {
// (blue + green + red) / 3 of every pixel, alpha kept. n / 3 is (n * 21846) >> 16 for every sum
// of three bytes (0..765).
void greyPixelsPlain(uint32_t* pixels, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const uint32_t p = pixels[i];
        const uint32_t sum = (p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF);
        const uint32_t g = (sum * 21846u) >> 16;
        pixels[i] = (p & 0xFF000000u) | g * 0x00010101u;
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same eight pixels at a time: the byte sums by two multiply-adds, the division by the
// high half of a 16-bit multiply, and the grey byte copied into blue, green and red by a shuffle.
__attribute__((target("avx2"))) void greyPixelsWide(uint32_t* pixels, size_t count) {
    const __m256i ones = _mm256_set1_epi32(0x00010101);  // bytes weighted 1, 1, 1, 0
    const __m256i pairs = _mm256_set1_epi16(1);
    const __m256i third = _mm256_set1_epi32(21846);
    const __m256i spread = _mm256_setr_epi8(0, 0, 0, -1, 4, 4, 4, -1, 8, 8, 8, -1, 12, 12, 12, -1,  //
                                            0, 0, 0, -1, 4, 4, 4, -1, 8, 8, 8, -1, 12, 12, 12, -1);
    const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        __m256i* at = reinterpret_cast<__m256i*>(pixels + i);
        const __m256i p = _mm256_loadu_si256(at);
        const __m256i sum = _mm256_madd_epi16(_mm256_maddubs_epi16(p, ones), pairs);
        const __m256i g = _mm256_mulhi_epu16(sum, third);
        const __m256i grey = _mm256_shuffle_epi8(g, spread);
        _mm256_storeu_si256(at, _mm256_or_si256(_mm256_and_si256(p, alpha), grey));
    }
    greyPixelsPlain(pixels + i, count - i);
}
#endif
}  // namespace

void greyPixels(uint32_t* pixels, size_t count) {
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide) return greyPixelsWide(pixels, count);
#endif
    greyPixelsPlain(pixels, count);
}

namespace {
// Each of the four bytes halved, rounded down: shift the word and drop the bit that crossed into
// the byte below. Compiled twice, for AVX2 and for any processor, and chosen at start; its callers
// go through darkenPixels, which every compiler can call from another file.
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target_clones("avx2", "default")))
#endif
void darkenEachPixel(uint32_t* __restrict pixels, size_t count) {
    for (size_t i = 0; i < count; ++i) pixels[i] = (pixels[i] >> 1) & 0x7F7F7F7Fu;
}
}  // namespace

void darkenPixels(uint32_t* __restrict pixels, size_t count) { darkenEachPixel(pixels, count); }
