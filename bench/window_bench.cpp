// The window's own cost, pass by pass, in a real window: `tumblewick-window-bench MODE PASSES
// [SCALE]`. Run under a virtual X server by window_bench.sh (`make window-bench`).
//
//   plain  a plain SDL loop: a window SCALE times 640 x 480, the default renderer, a streaming
//          texture; each pass uploads one 640 x 480 frame, presents it and pauses 10 ms
//   ours   the game's window backend doing the same: each pass draws into the screen under the
//          lock, reads a key, presents on the unlock and pauses 10 ms (the window opens at the
//          scale the desktop allows, as the game's does)
//   game   the game itself, in the town, one main-loop pass after another
//   pause  the 10 ms pause alone: the old one that spun out its last millisecond, then ours
//
// Each line printed: mode, scale, renderer, passes, passes per second, processor time per pass
// (this process, every thread), and for pauses the mean overshoot.
#include <SDL.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/data_folders.h"
#include "platform/image.h"
#include "platform/keys.h"
#include "platform/window.h"
#include "shell/game.h"

namespace {

double processorSeconds() {
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double wallSeconds() {
    return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
}

struct Clock {
    double wall = wallSeconds(), cpu = processorSeconds();
};

void report(const char* mode, int scale, const std::string& renderer, int passes, const Clock& from,
            double overshootMs = -1) {
    const double wall = wallSeconds() - from.wall, cpu = processorSeconds() - from.cpu;
    std::printf("%-6s %dx %-10s %6d passes %7.2f passes/s %7.3f ms cpu/pass", mode, scale, renderer.c_str(), passes,
                passes / wall, 1000.0 * cpu / passes);
    if (overshootMs >= 0) std::printf(" %7.3f ms over", overshootMs);
    std::printf("\n");
    std::fflush(stdout);
}

// A frame that changes every pass, as the game's does while something moves.
void paintFrame(std::vector<uint32_t>& pixels, int pass) {
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            pixels[static_cast<size_t>(y) * 640 + x] = 0xFF000000u | static_cast<uint32_t>((x + pass) ^ y) * 0x010305u;
}

std::string rendererName(SDL_Renderer* r) {
    SDL_RendererInfo info;
    return r && SDL_GetRendererInfo(r, &info) == 0 ? info.name : "none";
}

int plainLoop(int passes, int scale) {
    SDL_Init(SDL_INIT_VIDEO);
    SDL_Window* w = SDL_CreateWindow("plain", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640 * scale, 480 * scale, 0);
    SDL_Renderer* r = SDL_CreateRenderer(w, -1, 0);
    SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, 640, 480);
    if (!w || !r || !t) return 1;
    std::vector<uint32_t> frame(640 * 480);
    Clock from;
    for (int pass = 0; pass < passes; ++pass) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
        }
        paintFrame(frame, pass);
        SDL_UpdateTexture(t, nullptr, frame.data(), 640 * 4);
        SDL_RenderClear(r);
        SDL_RenderCopy(r, t, nullptr, nullptr);
        SDL_RenderPresent(r);
        SDL_Delay(10);
    }
    report("plain", scale, rendererName(r), passes, from);
    return 0;
}

int ourLoop(int passes) {
    if (!openScreen(ScreenWidth, ScreenHeight, 32)) return 1;
    // The backend's window is the program's first and only one.
    int width = 0;
    SDL_GetWindowSize(SDL_GetWindowFromID(1), &width, nullptr);
    SDL_Renderer* r = SDL_GetRenderer(SDL_GetWindowFromID(1));
    Clock from;
    for (int pass = 0; pass < passes; ++pass) {
        lockScreen();
        paintFrame(Screen.pixels, pass);
        unlockScreen();
        keyDown(KeyEscape);
        pause(10);
    }
    report("ours", width / ScreenWidth, rendererName(r), passes, from);
    return 0;
}

int gameLoop(int passes) {
    startUp();
    int width = 0;
    SDL_GetWindowSize(SDL_GetWindowFromID(1), &width, nullptr);
    // Space, pressed and released, starts a game from the title.
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_SPACE;
    e.key.keysym.sym = SDLK_SPACE;
    SDL_PushEvent(&e);
    e.type = SDL_KEYUP;
    SDL_PushEvent(&e);
    while (GameState != StateTown) runPass();
    Clock from;
    for (int pass = 0; pass < passes; ++pass) runPass();
    report("game", width / ScreenWidth, rendererName(SDL_GetRenderer(SDL_GetWindowFromID(1))), passes, from);
    return 0;
}

// The pause the game had before: asleep to a millisecond short of the deadline, then spinning.
void spinningPause(int milliseconds) {
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    const Uint64 deadline = SDL_GetPerformanceCounter() + frequency * static_cast<Uint64>(milliseconds) / 1000;
    for (;;) {
        Uint64 now = SDL_GetPerformanceCounter();
        if (now >= deadline) break;
        Uint64 leftMs = (deadline - now) * 1000 / frequency;
        if (leftMs >= 2) SDL_Delay(static_cast<Uint32>(leftMs - 1));
    }
}

int pauses(int passes) {
    SDL_Init(SDL_INIT_TIMER);
    for (int which = 0; which < 2; ++which) {
        Clock from;
        for (int i = 0; i < passes; ++i) which == 0 ? spinningPause(10) : pause(10);
        const double over = 1000.0 * (wallSeconds() - from.wall) / passes - 10.0;
        report(which == 0 ? "spin" : "sleep", 1, "-", passes, from, over);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: tumblewick-window-bench plain|ours|game|pause PASSES [SCALE]\n");
        return 2;
    }
    const std::string mode = argv[1];
    const int passes = std::atoi(argv[2]);
    const int scale = argc > 3 ? std::atoi(argv[3]) : 1;
    if (mode == "plain") return plainLoop(passes, scale);
    if (mode == "ours") return ourLoop(passes);
    if (mode == "game") {
        if (!findGameFolders()) return 1;
        return gameLoop(passes);
    }
    if (mode == "pause") return pauses(passes);
    return 2;
}
