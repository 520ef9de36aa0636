// The window backend over SDL2 and SDL2_mixer. The game draws into its own 640 x 480 buffer;
// presenting uploads it to a streaming texture. Player conveniences live here, apart from the
// game's rules: the window can be resized (the picture scales with square pixels) and F11 or
// Alt+Enter toggles fullscreen.
#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/platform_internal.h"

namespace {

std::string Title = "Tumblewick";
SDL_Window* Window = nullptr;
SDL_Renderer* Renderer = nullptr;
SDL_Texture* Texture = nullptr;
bool SoundReady = false;
std::vector<Mix_Chunk*> Samples;

// PC set-1 scancodes of the keys the game knows, by SDL scancode.
int setOneScancode(SDL_Scancode sc) {
    switch (sc) {
        case SDL_SCANCODE_ESCAPE: return 1;
        case SDL_SCANCODE_T: return 20;
        case SDL_SCANCODE_S: return 31;
        case SDL_SCANCODE_SPACE: return 57;
        case SDL_SCANCODE_UP: return 72;
        case SDL_SCANCODE_LEFT: return 75;
        case SDL_SCANCODE_RIGHT: return 77;
        case SDL_SCANCODE_DOWN: return 80;
        default: return 0;
    }
}

// Keys that type a character without a text event of their own.
int typedCodeOf(SDL_Keycode key) {
    switch (key) {
        case SDLK_ESCAPE: return 27;
        case SDLK_RETURN: case SDLK_KP_ENTER: return 13;
        case SDLK_BACKSPACE: return 8;
        case SDLK_TAB: return 9;
        default: return -1;
    }
}

void showTexture() {
    if (!Renderer) return;
    SDL_SetRenderDrawColor(Renderer, 0, 0, 0, 255);
    SDL_RenderClear(Renderer);
    SDL_RenderCopy(Renderer, Texture, nullptr, nullptr);
    SDL_RenderPresent(Renderer);
}

void toggleFullscreen() {
    bool full = SDL_GetWindowFlags(Window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(Window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    showTexture();
}

void closeEverything() {
    if (SoundReady) Mix_CloseAudio();
    SDL_Quit();
}

}  // namespace

void setWindowTitle(const std::string& title) {
    Title = title;
    if (Window) SDL_SetWindowTitle(Window, title.c_str());
}

bool openScreen(int width, int height, int) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    // With no display SDL falls back on drivers that show nothing; unless one was asked for by
    // name, that is no window at all.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (!std::getenv("SDL_VIDEODRIVER") && (driver == "offscreen" || driver == "dummy" || driver == "evdev"))
        return false;
    std::atexit(closeEverything);
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    Window = SDL_CreateWindow(Title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                              SDL_WINDOW_RESIZABLE);
    if (!Window) return false;
    // No vsync: every speed of the game is counted in passes, and a present that waited for the
    // display would slow them all.
    Renderer = SDL_CreateRenderer(Window, -1, SDL_RENDERER_ACCELERATED);
    if (!Renderer) Renderer = SDL_CreateRenderer(Window, -1, SDL_RENDERER_SOFTWARE);
    if (!Renderer) return false;
    SDL_RenderSetLogicalSize(Renderer, width, height);
    Texture = SDL_CreateTexture(Renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!Texture) return false;
    createImage(Screen, width, height, 0xFF000000);
    SDL_StartTextInput();
    presentScreen();
    return true;
}

int screenDepth() { return 32; }

void presentScreen() {
    if (!Texture) return;
    SDL_UpdateTexture(Texture, nullptr, Screen.pixels.data(), Screen.width * 4);
    showTexture();
}

const Image& presentedPicture() { return Screen; }

void pumpEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                // Closing the window ends the program at once; nothing is lost, since the best
                // time is only ever written at the end of a game.
                std::exit(0);
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) clearAllKeys();
                if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                    showTexture();
                break;
            case SDL_KEYDOWN: {
                if (e.key.keysym.sym == SDLK_F11 ||
                    (e.key.keysym.sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT))) {
                    if (!e.key.repeat) toggleFullscreen();
                    break;
                }
                if (!e.key.repeat) recordKeyEvent(setOneScancode(e.key.keysym.scancode), true);
                int typed = typedCodeOf(e.key.keysym.sym);
                if (typed >= 0) queueTypedKey(typed);
                break;
            }
            case SDL_KEYUP:
                recordKeyEvent(setOneScancode(e.key.keysym.scancode), false);
                break;
            case SDL_TEXTINPUT:
                for (const char* c = e.text.text; *c; ++c)
                    if (static_cast<unsigned char>(*c) < 128) queueTypedKey(static_cast<unsigned char>(*c));
                break;
            default:
                break;
        }
    }
}

void backendPause(int milliseconds) {
    // Sleep to a deadline, then finish the last fraction of a millisecond precisely.
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    const Uint64 deadline = SDL_GetPerformanceCounter() + frequency * static_cast<Uint64>(milliseconds) / 1000;
    for (;;) {
        Uint64 now = SDL_GetPerformanceCounter();
        if (now >= deadline) break;
        Uint64 leftMs = (deadline - now) * 1000 / frequency;
        if (leftMs >= 2) SDL_Delay(static_cast<Uint32>(leftMs - 1));
    }
}

double backendTimerSeconds() {
    return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
}

void endProgram(int status) { std::exit(status); }

void soundInit(int mixRate, int channels, int) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 || Mix_OpenAudio(mixRate, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        std::fprintf(stderr, "tumblewick: no sound (%s); playing silently\n", SDL_GetError());
        return;
    }
    Mix_AllocateChannels(channels);
    SoundReady = true;
}

int soundLoadSample(const std::string& path) {
    if (!SoundReady) return 0;
    Mix_Chunk* chunk = Mix_LoadWAV(localPath(path).c_str());
    if (!chunk) return 0;
    Samples.push_back(chunk);
    return static_cast<int>(Samples.size());
}

void soundPlay(int handle) {
    if (SoundReady && handle > 0 && handle <= static_cast<int>(Samples.size()))
        Mix_PlayChannel(-1, Samples[handle - 1], 0);
}

void soundUpdate() {
    // SDL_mixer mixes on its own thread; there is nothing to do once a pass.
}
