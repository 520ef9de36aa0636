// Passes over a run of pixels for the panels drawn over the playfield, eight pixels at a time with
// AVX2 where the processor has it, alike to the pixel either way.
#pragma once

#include <cstddef>
#include <cstdint>

// Every pixel grey: (blue + green + red) / 3 in each of the three, alpha kept.
void greyPixels(uint32_t* pixels, size_t count);
// Each of the four bytes of every pixel halved, rounded down.
void darkenPixels(uint32_t* __restrict pixels, size_t count);
