// Benchmarks: a title pass, the colour-keyed tile draw beside SDL's own colour-keyed blit, and
// the grey and darken effects beside a plain copy of the playfield's bytes.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "platform/platform.h"
#include "shell/game.h"
#include "town/town.h"
#include "ui/messages.h"
#include "ui/status_bar.h"

namespace {

// A 32 x 32 tile with a magenta border and a solid middle, like most of the game's sprites.
void makeTile(Image& tile) {
    createImage(tile, 32, 32, 0xFFFF00FF);
    for (int y = 6; y < 26; ++y)
        for (int x = 6; x < 26; ++x) tile.pixels[y * 32 + x] = 0xFF6ABE30 + static_cast<uint32_t>(x);
}

void BM_TitlePass(benchmark::State& state) {
    if (chdir(TW_GAME_DIR) != 0) state.SkipWithError("no game folder");
    startUp();
    lockScreen();  // held throughout, so nothing is presented
    for (auto _ : state) {
        loadTownMap();
        drawTown();
        greyPlayfield();
        drawStatusBar();
        benchmark::DoNotOptimize(Screen.pixels.data());
    }
    unlockScreen();
}
BENCHMARK(BM_TitlePass)->Unit(benchmark::kMicrosecond);

void BM_KeyedTilesOurs(benchmark::State& state) {
    Image tile, target;
    makeTile(tile);
    createImage(target, 640, 416, 0xFF000000);
    for (auto _ : state) {
        for (int row = 0; row < 13; ++row)
            for (int column = 0; column < 20; ++column) drawImageKeyed(target, 32 * column, 32 * row, tile);
        benchmark::DoNotOptimize(target.pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * 260);
}
BENCHMARK(BM_KeyedTilesOurs)->Unit(benchmark::kMicrosecond);

void BM_KeyedTilesSdl(benchmark::State& state) {
    Image tile, target;
    makeTile(tile);
    createImage(target, 640, 416, 0xFF000000);
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(tile.pixels.data(), 32, 32, 32, 32 * 4, SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* dst =
        SDL_CreateRGBSurfaceWithFormatFrom(target.pixels.data(), 640, 416, 32, 640 * 4, SDL_PIXELFORMAT_ARGB8888);
    SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);
    SDL_SetColorKey(src, SDL_TRUE, 0xFFFF00FF);
    for (auto _ : state) {
        for (int row = 0; row < 13; ++row)
            for (int column = 0; column < 20; ++column) {
                SDL_Rect at{32 * column, 32 * row, 32, 32};
                SDL_BlitSurface(src, nullptr, dst, &at);
            }
        benchmark::DoNotOptimize(target.pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * 260);
    SDL_FreeSurface(src);
    SDL_FreeSurface(dst);
}
BENCHMARK(BM_KeyedTilesSdl)->Unit(benchmark::kMicrosecond);

void BM_GreyPlayfield(benchmark::State& state) {
    createImage(Screen, 640, 480, 0xFF336699);
    lockScreen();
    for (auto _ : state) {
        greyPlayfield();
        benchmark::DoNotOptimize(Screen.pixels.data());
    }
    unlockScreen();
}
BENCHMARK(BM_GreyPlayfield)->Unit(benchmark::kMicrosecond);

void BM_DarkenPlayfield(benchmark::State& state) {
    createImage(Screen, 640, 480, 0xFF336699);
    for (auto _ : state) {
        darkenPlayfield();
        benchmark::DoNotOptimize(Screen.pixels.data());
    }
}
BENCHMARK(BM_DarkenPlayfield)->Unit(benchmark::kMicrosecond);

void BM_CopyPlayfieldBytes(benchmark::State& state) {
    std::vector<uint32_t> from(640 * 416, 0xFF336699), to(640 * 416);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * 4);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyPlayfieldBytes)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
