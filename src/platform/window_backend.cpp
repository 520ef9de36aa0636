// The window backend over SDL2 and SDL2_mixer. The game draws into its own 640 x 480 buffer;
// presenting uploads it to a streaming texture, and the renderer (on the graphics card where
// there is one) scales it by a whole number into the middle of the window, on black. Player
// conveniences live here, apart from the game's rules: the window can be resized, F11 or
// Alt+Enter toggles desktop fullscreen, and a gamepad plays as the keys.
#include <SDL.h>
#include <SDL_mixer.h>
#include <time.h>

#ifdef __unix__
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/image.h"
#include "platform/key_record.h"
#include "platform/keys.h"
#include "platform/platform_internal.h"
#include "platform/programs.h"
#include "platform/sound.h"
#include "platform/window.h"
#include "platform/window_rules.h"

// The game's icon (assets/icons/icon32.art, compiled in by the build).
extern const int WindowIconWidth;
extern const int WindowIconHeight;
extern const uint32_t WindowIconPixels[];

namespace {

std::string Title = "Tumblewick";
SDL_Window* Window = nullptr;
SDL_Renderer* Renderer = nullptr;
SDL_Texture* Texture = nullptr;
int StartFullscreen = -1;  // the command line's choice: 1 fullscreen, 0 windowed, -1 the usual
int StartScale = 0;        // the command line's scale, 0 for the largest that fits
bool PaintsBarsOnly = false;  // SDL's software renderer: every pixel painted costs the processor
bool SoundReady = false;
std::vector<Mix_Chunk*> Samples;
bool WatchOnly = false;  // a record plays; the player's keys only end it
int64_t WatchFastUntilMs = 0;  // until this game time it plays unseen, as fast as it can
bool LastKeyRepeated = false;  // the last key event was an auto-repeat: its text is not typed

// The game's key at an SDL scancode (the USB usage of the key's place), or 0.
static_assert(SDL_SCANCODE_A == 0x04, "SDL's scancodes are the keys' USB usages (A's is 4)");
int setOneScancode(SDL_Scancode sc) {
    for (const KeyPlace& key : KeyPlaces)
        if (key.usbUsage != 0 && key.usbUsage == static_cast<int>(sc)) return key.scancode;
    return 0;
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
    int width = 0, height = 0;
    // In the drawable's own pixels, which on a high-DPI display are more than the window's size.
    if (SDL_GetRendererOutputSize(Renderer, &width, &height) != 0) return;
    const PictureRect r = pictureRect(width, height);
    const SDL_Rect to{r.x, r.y, r.width, r.height};
    SDL_SetRenderDrawColor(Renderer, 0, 0, 0, 255);
    if (PaintsBarsOnly) {
        // Black only where the picture does not reach: at a scale that fills the window,
        // nothing is painted twice.
        const SDL_Rect bars[4] = {{0, 0, width, r.y},
                                  {0, r.y + r.height, width, height - r.y - r.height},
                                  {0, r.y, r.x, r.height},
                                  {r.x + r.width, r.y, width - r.x - r.width, r.height}};
        for (const SDL_Rect& bar : bars)
            if (bar.w > 0 && bar.h > 0) SDL_RenderFillRect(Renderer, &bar);
    } else {
        // A graphics card (or a rasteriser working like one) clears a frame for nothing and
        // would otherwise read back the last one.
        SDL_RenderClear(Renderer);
    }
    SDL_RenderCopy(Renderer, Texture, nullptr, &to);
    SDL_RenderPresent(Renderer);
}

// Whether an OpenGL renderer draws with a software rasteriser (a machine with no graphics card,
// a virtual display): then its scaled copy is made on the processor anyway, at several times the
// cost of SDL's own software renderer writing straight into the window's shared memory.
bool drawsOnTheProcessor(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = getString ? getString(0x1F01) : nullptr;  // GL_RENDERER
    if (!name) return false;
    const std::string gl = reinterpret_cast<const char*>(name);
    for (const char* software : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"})
        if (gl.find(software) != std::string::npos) return true;
    return false;
}

void toggleFullscreen() {
    bool full = SDL_GetWindowFlags(Window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(Window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    showTexture();
}

// ---------------------------------------------------------------------------------------------
// Gamepads, plugged in and out at any time. Several pads may play at once; a key is held while
// any button or stick of any pad holds it.
struct Pad {
    SDL_GameController* controller;
    SDL_JoystickID id;
    int buttonKey[PadButtonCount];  // the key each button pressed, to let go of on release
    int stickHeld[2];               // the arrow each stick axis holds
};
std::vector<Pad> Pads;
int PadHolds[KeyCount];

void padHold(int key, bool down) {
    if (key <= 0 || key >= KeyCount) return;
    if (down) {
        if (PadHolds[key]++ == 0) gatherKeyEvent(key, true);
    } else if (PadHolds[key] > 0 && --PadHolds[key] == 0) {
        gatherKeyEvent(key, false);
    }
}

int padButtonOf(Uint8 button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A: return PadSouth;
        case SDL_CONTROLLER_BUTTON_B: return PadEast;
        case SDL_CONTROLLER_BUTTON_X: return PadWest;
        case SDL_CONTROLLER_BUTTON_Y: return PadNorth;
        case SDL_CONTROLLER_BUTTON_BACK: return PadBack;
        case SDL_CONTROLLER_BUTTON_START: return PadStart;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return PadUp;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return PadDown;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PadLeft;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PadRight;
        default: return -1;
    }
}

Pad* padOf(SDL_JoystickID id) {
    for (Pad& p : Pads)
        if (p.id == id) return &p;
    return nullptr;
}

void addPad(int deviceIndex) {
    SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
    if (!c) return;
    SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
    if (padOf(id)) return;  // already open: SDL reports pads present at start once more
    Pads.push_back({c, id, {}, {0, 0}});
}

void removePad(SDL_JoystickID id) {
    for (size_t i = 0; i < Pads.size(); ++i) {
        Pad& p = Pads[i];
        if (p.id != id) continue;
        for (int& key : p.buttonKey) padHold(key, false), key = 0;
        for (int& key : p.stickHeld) padHold(key, false), key = 0;
        SDL_GameControllerClose(p.controller);
        Pads.erase(Pads.begin() + static_cast<long>(i));
        return;
    }
}

// Focus lost: the window hears no more of the pads until it comes back, so what they held is let go.
void forgetPadHolds() {
    for (Pad& p : Pads) {
        for (int& key : p.buttonKey) key = 0;
        for (int& key : p.stickHeld) key = 0;
    }
    for (int& holds : PadHolds) holds = 0;
}

void padButton(const SDL_ControllerButtonEvent& e, bool down) {
    Pad* p = padOf(e.which);
    const int button = padButtonOf(e.button);
    if (!p || button < 0) return;
    int& held = p->buttonKey[button];
    if (!down) {
        padHold(held, false);
        held = 0;
        return;
    }
    if (held) return;
    const PadAction action = padAction(button, typedKeyWanted());
    held = action.key;
    padHold(held, true);
    if (action.typed >= 0) gatherTypedKey(action.typed);
}

void padStick(const SDL_ControllerAxisEvent& e) {
    Pad* p = padOf(e.which);
    if (!p) return;
    int axis = e.axis == SDL_CONTROLLER_AXIS_LEFTX ? 0 : e.axis == SDL_CONTROLLER_AXIS_LEFTY ? 1 : -1;
    if (axis < 0) return;
    const int key = stickKey(axis, e.value, p->stickHeld[axis]);
    if (key == p->stickHeld[axis]) return;
    padHold(p->stickHeld[axis], false);
    p->stickHeld[axis] = key;
    padHold(key, true);
}

// Without a sound device or a display the libraries under SDL (ALSA above all, and Wayland's
// when XDG_RUNTIME_DIR is not set) print their own complaints to the terminal. The game says it
// once, in its own words, so theirs go nowhere while SDL opens a device.
template <typename Open>
bool openQuietly(Open open) {
#ifdef __unix__
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    const int nowhere = ::open("/dev/null", O_WRONLY);
    if (saved >= 0 && nowhere >= 0) dup2(nowhere, STDERR_FILENO);
#endif
    const bool opened = open();
#ifdef __unix__
    std::fflush(stderr);
    if (saved >= 0) {
        dup2(saved, STDERR_FILENO);
        close(saved);
    }
    if (nowhere >= 0) close(nowhere);
#endif
    return opened;
}

bool openAudioQuietly(int mixRate) {
    return openQuietly([mixRate] {
        return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 && Mix_OpenAudio(mixRate, MIX_DEFAULT_FORMAT, 2, 1024) == 0;
    });
}

// The window carries the game's icon, for the title bar and the task switcher.
void showIcon() {
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint32_t*>(WindowIconPixels), WindowIconWidth, WindowIconHeight, 32, WindowIconWidth * 4,
        SDL_PIXELFORMAT_ARGB8888);
    if (!icon) return;
    SDL_SetWindowIcon(Window, icon);
    SDL_FreeSurface(icon);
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
    // On Windows the window is sized in true pixels per monitor; elsewhere the high-DPI flag on
    // the window does it, and the picture is scaled to the drawable's real pixel size.
    SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
    // The name the desktop knows the game by: on Wayland the window's app id must be the name of
    // the installed desktop file for its icon and title to show; on X11 the window's class is
    // the desktop file's StartupWMClass, "tumblewick", for every program of the game (SDL would
    // name it after the program: tumblewick-watch's window would be a stranger's).
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", "org.example.Tumblewick", 0);
    setenv("SDL_VIDEO_X11_WMCLASS", "tumblewick", 0);
    SDL_SetHint(SDL_HINT_APP_NAME, "Tumblewick");
    if (!openQuietly([] { return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0; })) return false;
    // With no display SDL falls back on drivers that show nothing; unless one was asked for by
    // name, that is no window at all.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (!std::getenv("SDL_VIDEODRIVER") && (driver == "offscreen" || driver == "dummy" || driver == "evdev"))
        return false;
    std::atexit(closeEverything);
    // A pad is a convenience: the game plays on without one when the subsystem will not start.
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    // The window opens at the largest whole scale, at most 3, that fits the desktop it opens on.
    // The command line may ask for a scale of its own, and for the whole screen; a scale too
    // large for the desktop is lowered to the largest that fits, and the game says so.
    int scale = 1;
    SDL_Rect desktop;
    const bool desktopKnown = SDL_GetDisplayUsableBounds(0, &desktop) == 0;
    if (desktopKnown) scale = startScale(desktop.w, desktop.h);
    if (StartScale > 0) scale = desktopKnown ? fittingScale(StartScale, desktop.w, desktop.h) : StartScale;
    if (scale < StartScale)
        std::fprintf(stderr, "tumblewick: a scale of %d does not fit the %d x %d desktop; the window opens at %d\n",
                     StartScale, desktop.w, desktop.h, scale);
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (StartFullscreen == 1) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    Window = SDL_CreateWindow(Title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width * scale,
                              height * scale, flags);
    if (!Window) return false;
    // Never smaller than the picture: the status bar and the bag would be cut off. (Said again
    // each time the window is shown, below: on X11 SDL loses a minimum size set before that.)
    SDL_SetWindowMinimumSize(Window, width, height);
    showIcon();
    // No vsync: every speed of the game is counted in passes, and a present that waited for the
    // display would slow them all.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    Renderer = SDL_CreateRenderer(Window, -1, SDL_RENDERER_ACCELERATED);
    // On X11 with only a software rasteriser, SDL's software renderer into X's shared memory
    // instead (measured in docs/window-speed.md). A renderer asked for by name is kept.
    if (Renderer && driver == "x11" && !std::getenv("SDL_RENDER_DRIVER") && drawsOnTheProcessor(Renderer)) {
        SDL_DestroyRenderer(Renderer);
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        Renderer = SDL_CreateRenderer(Window, -1, SDL_RENDERER_SOFTWARE);
        if (!Renderer) Renderer = SDL_CreateRenderer(Window, -1, SDL_RENDERER_ACCELERATED);
    }
    if (!Renderer) Renderer = SDL_CreateRenderer(Window, -1, SDL_RENDERER_SOFTWARE);
    if (!Renderer) return false;
    SDL_RendererInfo info;
    PaintsBarsOnly = SDL_GetRendererInfo(Renderer, &info) == 0 && std::strcmp(info.name, "software") == 0;
    Texture = SDL_CreateTexture(Renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!Texture) return false;
    SDL_SetTextureScaleMode(Texture, SDL_ScaleModeNearest);
    createImage(Screen, width, height, 0xFF000000);
    SDL_StartTextInput();
    presentScreen();
    return true;
}

int screenDepth() { return 32; }

void chooseWindowStart(int fullscreen, int scale) {
    StartFullscreen = fullscreen;
    StartScale = scale;
}

// Closing the window needs no question: nothing is lost (see SDL_QUIT below).
void showGameUnderWay(bool) {}
void describePicture(const std::string&, const std::string&) {}
KeysDevice keysDevice() { return KeysOfTheWindow; }

void presentScreen() {
    if (!Texture || (WatchOnly && gameTimeMs() < WatchFastUntilMs)) return;
    SDL_UpdateTexture(Texture, nullptr, Screen.pixels.data(), Screen.width * 4);
    showTexture();
}

const Image& presentedPicture() { return Screen; }

// A pause of a run being watched, at its controls' pace: held while paused (the window still
// answering), played unseen to the next split when a jump was asked, shorter or longer by the
// speed. True when it was dealt with here.
static bool watchedPause(int milliseconds) {
    while (watchPaused()) {
        pumpEvents();
        SDL_Delay(20);
    }
    if (const int64_t jump = takeWatchJump(gameTimeMs()); jump > 0) {
        WatchFastUntilMs = jump;
        skipDrawing(gameTimeMs() + milliseconds < jump);
        return true;
    }
    return false;
}

void watchOnly(int64_t unseenUntilMs) {
    WatchOnly = true;
    WatchFastUntilMs = unseenUntilMs;
    // The games before the run draw nothing either: no picture of theirs is ever shown.
    skipDrawing(unseenUntilMs > 0);
}

namespace {

void watchKey(SDL_Keycode key);

// While a record plays, the player's keys and pad are not the game's: the record skips them, and
// Escape or the pad's B ends it at once. Whether the event is one of them.
bool skippedWhileWatching(const SDL_Event& e) {
    const bool players = e.type == SDL_KEYDOWN || e.type == SDL_KEYUP || e.type == SDL_TEXTINPUT ||
                         e.type == SDL_CONTROLLERBUTTONDOWN || e.type == SDL_CONTROLLERBUTTONUP ||
                         e.type == SDL_CONTROLLERAXISMOTION;
    if (!players) return false;
    const bool stop = (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE) ||
                      (e.type == SDL_CONTROLLERBUTTONDOWN && e.cbutton.button == SDL_CONTROLLER_BUTTON_B);
    if (stop) std::exit(0);
    if (e.type == SDL_KEYDOWN && !e.key.repeat) watchKey(e.key.keysym.sym);
    return true;
}

// The watch's own keys (the page's are the same): Space or P pauses and goes on, Right, + or ]
// plays faster, Left, - or [ slower, N jumps to the next split. The window's title says how it plays.
void watchKey(SDL_Keycode key) {
    int control = 0;
    if (key == SDLK_SPACE || key == SDLK_p) control = WatchPause;
    else if (key == SDLK_RIGHT || key == SDLK_PLUS || key == SDLK_EQUALS || key == SDLK_KP_PLUS || key == SDLK_RIGHTBRACKET)
        control = WatchFaster;
    else if (key == SDLK_LEFT || key == SDLK_MINUS || key == SDLK_KP_MINUS || key == SDLK_LEFTBRACKET)
        control = WatchSlower;
    else if (key == SDLK_n) control = WatchNextSplit;
    if (!control) return;
    watchControl(control);
    char title[96];
    const double speed = watchSpeed();
    std::snprintf(title, sizeof title, "Tumblewick: watching a run, %s%g x%s", speed < 1 ? "1/" : "",
                  speed < 1 ? 1 / speed : speed, watchPaused() ? ", paused (Space goes on)" : "");
    if (Window) SDL_SetWindowTitle(Window, title);
}

void windowChanged(const SDL_WindowEvent& window) {
    if (window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        gatherLetGo();
        forgetPadHolds();
    }
    if (window.event == SDL_WINDOWEVENT_SHOWN) SDL_SetWindowMinimumSize(Window, ScreenWidth, ScreenHeight);
    if (window.event == SDL_WINDOWEVENT_EXPOSED || window.event == SDL_WINDOWEVENT_SIZE_CHANGED) showTexture();
}

void keyWentDown(const SDL_KeyboardEvent& key) {
    // A key held down types once: its auto-repeats, and the text SDL sends after each of them,
    // are neither presses nor typed keys.
    LastKeyRepeated = key.repeat != 0;
    // The fullscreen keys belong to the window: the game never sees them.
    if (key.keysym.sym == SDLK_F11 || (key.keysym.sym == SDLK_RETURN && (key.keysym.mod & KMOD_ALT))) {
        if (!key.repeat) toggleFullscreen();
        return;
    }
    // So do the run timer's and the key that plays the best run on the title.
    if (key.keysym.sym == SDLK_F2 || key.keysym.sym == SDLK_w || key.keysym.sym == SDLK_F3) {
        if (!key.repeat)
            gatherConvenienceKey(key.keysym.sym == SDLK_F2 ? KeyF2 : key.keysym.sym == SDLK_F3 ? KeyF3 : KeyW);
        return;
    }
    if (LastKeyRepeated) return;
    // Gathered now, met by the game at the end of its next pause (key_record.cpp).
    gatherKeyEvent(setOneScancode(key.keysym.scancode), true);
    const int typed = typedCodeOf(key.keysym.sym);
    if (typed >= 0) gatherTypedKey(typed);
}

void textTyped(const SDL_TextInputEvent& text) {
    if (LastKeyRepeated) return;
    for (const char* c = text.text; *c; ++c)
        if (static_cast<unsigned char>(*c) < 128) gatherTypedKey(static_cast<unsigned char>(*c));
}

}  // namespace

void pumpEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (WatchOnly && skippedWhileWatching(e)) continue;
        switch (e.type) {
            case SDL_QUIT:
                // Closing the window ends the program at once; nothing is lost, since the best
                // time is only ever written at the end of a game.
                std::exit(0);
            case SDL_WINDOWEVENT: windowChanged(e.window); break;
            case SDL_KEYDOWN: keyWentDown(e.key); break;
            case SDL_KEYUP: gatherKeyEvent(setOneScancode(e.key.keysym.scancode), false); break;
            case SDL_TEXTINPUT: textTyped(e.text); break;
            case SDL_CONTROLLERDEVICEADDED: addPad(e.cdevice.which); break;
            case SDL_CONTROLLERDEVICEREMOVED: removePad(e.cdevice.which); break;
            case SDL_CONTROLLERBUTTONDOWN: padButton(e.cbutton, true); break;
            case SDL_CONTROLLERBUTTONUP: padButton(e.cbutton, false); break;
            case SDL_CONTROLLERAXISMOTION: padStick(e.caxis); break;
            default: break;
        }
    }
}

void backendPause(int milliseconds) {
    if (WatchOnly && gameTimeMs() < WatchFastUntilMs) {
        // The run begins after this pause: from here on every pass draws again.
        if (gameTimeMs() + milliseconds >= WatchFastUntilMs) skipDrawing(false);
        return;
    }
    if (WatchOnly && watchedPause(milliseconds)) return;
    // Asleep until the deadline, on the monotonic clock: the processor is free for the whole
    // pause, and the wake-up comes within a few tens of microseconds of it. (A run watched faster
    // or slower sleeps its pauses shorter or longer.)
    const long long nanoseconds = static_cast<long long>(milliseconds * 1000000.0 / (WatchOnly ? watchSpeed() : 1));
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += static_cast<time_t>(nanoseconds / 1000000000LL);
    deadline.tv_nsec += static_cast<long>(nanoseconds % 1000000000LL);
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_nsec -= 1000000000L;
        ++deadline.tv_sec;
    }
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}

double backendTimerSeconds() {
    return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
}

void endProgram(int status) { std::exit(status); }

void soundInit(int mixRate, int channels, int) {
    if (!openAudioQuietly(mixRate)) {
        std::fprintf(stderr, "tumblewick: no sound (%s); playing silently\n", SDL_GetError());
        return;
    }
    Mix_AllocateChannels(channels);
    SoundReady = true;
}

int soundLoadSample(const std::string& path) {
    if (!SoundReady) return 0;
    // The bytes are read (and checked) here and handed over from memory: SDL_mixer would open a
    // FIFO or a device as readily as a file.
    std::vector<uint8_t> bytes;
    if (!readSampleFile(path, bytes)) return 0;
    Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
    if (!chunk) {
        warnAboutFile(dataPath(localPath(path)), std::string("it is not a sound SDL_mixer can play (") + Mix_GetError() + ")");
        return 0;
    }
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

bool backendKeepsFilesInWorkingFolder() { return false; }
void backendRefreshFile(const std::string&) {}
bool backendKeepFile(const std::string&, std::string*) { return true; }

std::string backendUserFolder() {
    // The user's data folder for the game (created when missing), where an installed game keeps
    // its best time and screenshots. An empty XDG_DATA_HOME means the default folder, as if it
    // were not set; SDL would take it for the root of the file system.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && !*xdg) unsetenv("XDG_DATA_HOME");
    char* path = SDL_GetPrefPath("", "tumblewick");
    if (!path) {
        // It cannot be made: still the player's folder, which the game then says it cannot use.
        const char* home = std::getenv("HOME");
        xdg = std::getenv("XDG_DATA_HOME");
        if (xdg) return std::string(xdg) + "/tumblewick/";
        return home && *home ? std::string(home) + "/.local/share/tumblewick/" : "";
    }
    std::string folder = path;
    SDL_free(path);
    return folder;
}

// The window hides while another program of the game's runs in a window of its own.
bool runCompanion(const std::string& program, const std::vector<std::string>& arguments) {
#ifdef __unix__
    const std::string path = programBeside(program);
    // A game folder without it (one built in part) says so, rather than doing nothing.
    if (access(path.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "tumblewick: cannot start %s: %s\n", path.c_str(), plainReason(errno).c_str());
        return false;
    }
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (Window) SDL_HideWindow(Window);
    const pid_t child = fork();
    if (child == 0) {
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    int status = 1;
    if (child > 0)
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    if (Window) {
        SDL_ShowWindow(Window);
        SDL_RaiseWindow(Window);
    }
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);  // what was pressed meanwhile was the other's
    clearAllKeys();  // as a focus lost, and kept so: the game meets it at this same pause
    noteKeyEvent(KeptLetGo, 0);
    forgetPadHolds();
    showTexture();
    return child > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
#else
    (void)program;
    (void)arguments;
    return false;
#endif
}
