// The SDL window backend itself, on SDL's offscreen video driver with a virtual game controller:
// the picture's place in a resized window, the fullscreen keys kept from the game, and a pad
// plugged in, pressed and pulled out. A program of its own (it links the window backend, not the
// headless one), so it speaks SDL directly to play the display and the pad.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/image.h"
#include "platform/key_record.h"
#include "platform/keys.h"
#include "platform/platform_internal.h"
#include "platform/sound.h"
#include "platform/window.h"

// The window's icon, compiled into the window backend.
extern const int WindowIconWidth;
extern const int WindowIconHeight;
extern const uint32_t WindowIconPixels[];

namespace {

SDL_Window* window() {
    static bool opened = false;
    if (!opened) {
        opened = true;
        // The offscreen window never has the focus, and SDL hears pads only in a focused one.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        // The software renderer keeps the presented picture where it can be read back; an
        // OpenGL one leaves nothing defined behind a present.
        setenv("SDL_RENDER_DRIVER", "software", 0);
        EXPECT_TRUE(openScreen(ScreenWidth, ScreenHeight, 32));
    }
    return SDL_GetWindowFromID(1);  // the backend's window, the program's first and only one
}

// Reads every key the game knows, so that no press is left over for the next test.
void drainKeys() {
    for (int k : {KeyEscape, KeyT, KeyS, KeySpace, KeyUp, KeyLeft, KeyRight, KeyDown}) keyDown(k);
    keyDown(KeyEscape);
    while (readTypedKey() >= 0) {
    }
}

uint32_t windowPixel(int x, int y) {
    uint32_t p = 0;
    SDL_Rect at{x, y, 1, 1};
    SDL_RenderReadPixels(SDL_GetRenderer(window()), &at, SDL_PIXELFORMAT_ARGB8888, &p, 4);
    return p;
}

TEST(WindowBackend, ThePictureIsScaledWholeAndCentredInAResizedWindow) {
    SDL_Window* w = window();
    ASSERT_NE(w, nullptr);
    int width = 0, height = 0;
    SDL_GetWindowSize(w, &width, &height);
    EXPECT_EQ(width, 640);  // the offscreen desktop is 1024 x 768: room for 1x only
    EXPECT_EQ(height, 480);
    SDL_SetWindowSize(w, 1400, 1000);
    lockScreen();
    fillBox(Screen, 0, 0, 639, 479, 0xFF00FF00);
    fillBox(Screen, 0, 0, 0, 0, 0xFFFF0000);          // the top-left pixel red
    fillBox(Screen, 639, 479, 639, 479, 0xFF0000FF);  // the bottom-right blue
    unlockScreen();
    pause(10);
    // Twice the size, 1280 x 960, with 60 columns of black each side and 20 rows above and below.
    EXPECT_EQ(windowPixel(59, 500) & 0xFFFFFF, 0u);
    EXPECT_EQ(windowPixel(60, 20) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(windowPixel(61, 21) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(windowPixel(62, 20) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(windowPixel(1339, 979) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(windowPixel(1338, 978) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(windowPixel(1340, 500) & 0xFFFFFF, 0u);
    EXPECT_EQ(windowPixel(700, 19) & 0xFFFFFF, 0u);
    EXPECT_EQ(windowPixel(700, 980) & 0xFFFFFF, 0u);
    SDL_SetWindowSize(w, 640, 480);
}

// The status bar and the bag are never cut off; the icon is the desktop's, drawn twice its size.
TEST(WindowBackend, NeverSmallerThanThePictureAndCarriesTheGamesIcon) {
    SDL_Window* w = window();
    int width = 0, height = 0;
    SDL_GetWindowMinimumSize(w, &width, &height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    SDL_SetWindowSize(w, 320, 200);
    SDL_GetWindowSize(w, &width, &height);
    EXPECT_GE(width, 640);
    EXPECT_GE(height, 480);
    SDL_SetWindowSize(w, 640, 480);
    ASSERT_EQ(WindowIconWidth, 64);
    ASSERT_EQ(WindowIconHeight, 64);
    int opaque = 0, clear = 0;
    for (int i = 0; i < 64 * 64; ++i) {
        const uint32_t p = WindowIconPixels[i];
        opaque += p >> 24 == 0xFF;
        clear += p == 0;
    }
    EXPECT_EQ(opaque + clear, 64 * 64) << "every pixel opaque or clear";
    EXPECT_GT(opaque, 64 * 64 / 4);
}

void pushKey(SDL_Keycode key, SDL_Scancode scancode, Uint16 mod, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = scancode;
    e.key.keysym.mod = mod;
    e.key.windowID = SDL_GetWindowID(window());
    SDL_PushEvent(&e);
}

TEST(WindowBackend, F11AndAltEnterToggleFullscreenAndNeverReachTheGame) {
    SDL_Window* w = window();
    drainKeys();
    const struct {
        SDL_Keycode key;
        SDL_Scancode scancode;
        Uint16 mod;
    } toggles[] = {{SDLK_F11, SDL_SCANCODE_F11, KMOD_NONE},
                   {SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT},
                   {SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_RALT},
                   {SDLK_F11, SDL_SCANCODE_F11, KMOD_LALT}};
    bool full = false;
    for (const auto& t : toggles) {
        pushKey(t.key, t.scancode, t.mod, true);
        pushKey(t.key, t.scancode, t.mod, false);
        pause(10);
        full = !full;
        EXPECT_EQ((SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP, full)
            << SDL_GetKeyName(t.key);
        for (int k = 1; k < KeyCount; ++k) EXPECT_FALSE(keyDown(k)) << SDL_GetKeyName(t.key) << " reached key " << k;
        EXPECT_EQ(readTypedKey(), -1) << SDL_GetKeyName(t.key);
    }
    EXPECT_EQ(SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN, 0u);
    pushKey(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE, true);  // Enter alone is the game's
    pushKey(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE, false);
    pause(10);
    EXPECT_EQ(readTypedKey(), 13);
}

// Keys are the window's to gather at any time, but the game meets them only at the end of a
// pause, where a replay applies its own: so a session's record plays back at the same points.
TEST(WindowBackend, KeysReachTheGameAtTheEndOfAPauseAsInAReplay) {
    window();
    drainKeys();
    pushKey(SDLK_SPACE, SDL_SCANCODE_SPACE, KMOD_NONE, true);
    EXPECT_FALSE(keyDown(KeySpace));  // gathered in the middle of a pass: not yet
    EXPECT_EQ(readTypedKey(), -1);
    pause(10);
    EXPECT_TRUE(keyDown(KeySpace));
    pushKey(SDLK_SPACE, SDL_SCANCODE_SPACE, KMOD_NONE, false);
    EXPECT_TRUE(keyDown(KeySpace));  // still held until the pause
    pause(10);
    EXPECT_FALSE(keyDown(KeySpace));
}

// F2 (the run timer) and W (the best run, on the title) are the window's, as F11 is.
TEST(WindowBackend, F2AndWGoToTheConveniencesNeverToTheGame) {
    window();
    drainKeys();
    static std::vector<int> handled;
    setConvenienceKeyHandler([](int scancode) { handled.push_back(scancode); });
    for (auto key : {std::pair{SDLK_F2, SDL_SCANCODE_F2}, std::pair{SDLK_w, SDL_SCANCODE_W}}) {
        pushKey(key.first, key.second, KMOD_NONE, true);
        pushKey(key.first, key.second, KMOD_NONE, false);
        pause(10);
        for (int k = 1; k < KeyCount; ++k) EXPECT_FALSE(keyDown(k)) << SDL_GetKeyName(key.first) << " reached key " << k;
        EXPECT_EQ(readTypedKey(), -1);
    }
    setConvenienceKeyHandler(nullptr);
    EXPECT_EQ(handled, (std::vector<int>{KeyF2, KeyW}));
}

// The text a key types, as SDL sends it right after the key's own event.
void pushText(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = SDL_GetWindowID(window());
    SDL_strlcpy(e.text.text, text, sizeof e.text.text);
    SDL_PushEvent(&e);
}

// A key held down types once: the keyboard's repeats of it are neither presses nor typed keys,
// so that holding T keeps the task list up rather than closing and opening it again.
TEST(WindowBackend, AutoRepeatsTypeNothingAndPressNothing) {
    window();
    drainKeys();
    const struct {
        SDL_Keycode key;
        SDL_Scancode scancode;
        int setOne;
        const char* text;  // nullptr: the key types through its key event alone
        int typed;
    } keys[] = {{SDLK_t, SDL_SCANCODE_T, KeyT, "t", 't'},
                {SDLK_SPACE, SDL_SCANCODE_SPACE, KeySpace, " ", ' '},
                {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KeyEscape, nullptr, 27}};
    for (const auto& k : keys) {
        pushKey(k.key, k.scancode, KMOD_NONE, true);
        if (k.text) pushText(k.text);
        pause(10);
        EXPECT_TRUE(keyDown(k.setOne)) << SDL_GetKeyName(k.key);
        EXPECT_EQ(readTypedKey(), k.typed) << SDL_GetKeyName(k.key);
        EXPECT_EQ(readTypedKey(), -1) << SDL_GetKeyName(k.key);
        for (int repeat = 0; repeat < 3; ++repeat) {
            pushKey(k.key, k.scancode, KMOD_NONE, true, true);
            if (k.text) pushText(k.text);
        }
        pause(10);
        EXPECT_EQ(readTypedKey(), -1) << SDL_GetKeyName(k.key) << " repeated";
        EXPECT_TRUE(keyDown(k.setOne)) << SDL_GetKeyName(k.key) << " held";
        pushKey(k.key, k.scancode, KMOD_NONE, false);
        pause(10);
        EXPECT_FALSE(keyDown(k.setOne)) << SDL_GetKeyName(k.key);
    }
    // A key typed after a repeat is typed as ever.
    pushKey(SDLK_t, SDL_SCANCODE_T, KMOD_NONE, true, true);
    pushKey(SDLK_x, SDL_SCANCODE_X, KMOD_NONE, true);
    pushText("x");
    pause(10);
    EXPECT_EQ(readTypedKey(), 'x');
    pushKey(SDLK_x, SDL_SCANCODE_X, KMOD_NONE, false);
    pushKey(SDLK_t, SDL_SCANCODE_T, KMOD_NONE, false);
    drainKeys();
}

struct VirtualPad {
    int index = -1;
    SDL_Joystick* joystick = nullptr;
    VirtualPad() {
        index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                          SDL_CONTROLLER_BUTTON_MAX, 0);
        joystick = SDL_JoystickOpen(index);
    }
    void unplug() {
        if (joystick) SDL_JoystickClose(joystick);
        joystick = nullptr;
        if (index >= 0) SDL_JoystickDetachVirtual(index);
        index = -1;
    }
    ~VirtualPad() { unplug(); }
    void button(SDL_GameControllerButton b, bool down) { SDL_JoystickSetVirtualButton(joystick, b, down ? 1 : 0); }
    void stickX(Sint16 value) { SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, value); }
};

TEST(WindowBackend, APadPluggedInPlaysAsTheKeysAndAnswersThePrompt) {
    window();
    drainKeys();
    VirtualPad pad;
    ASSERT_NE(pad.joystick, nullptr) << SDL_GetError();
    pause(10);  // the pad arrives

    pad.button(SDL_CONTROLLER_BUTTON_A, true);
    pause(10);
    EXPECT_TRUE(keyDown(KeySpace));
    EXPECT_EQ(readTypedKey(), ' ');
    pad.button(SDL_CONTROLLER_BUTTON_A, false);
    pause(10);
    EXPECT_FALSE(keyDown(KeySpace));

    pad.button(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
    pad.stickX(-30000);
    pause(10);
    EXPECT_TRUE(keyDown(KeyUp));
    EXPECT_TRUE(keyDown(KeyLeft));
    pad.button(SDL_CONTROLLER_BUTTON_DPAD_UP, false);
    pad.stickX(0);
    pause(10);
    EXPECT_FALSE(keyDown(KeyUp));
    EXPECT_FALSE(keyDown(KeyLeft));

    // At the quit prompt south types y and east n, and neither leaves a key held behind.
    pad.button(SDL_CONTROLLER_BUTTON_A, true);
    EXPECT_EQ(waitTypedKey(), 'y');
    EXPECT_FALSE(keyDown(KeySpace));
    pad.button(SDL_CONTROLLER_BUTTON_A, false);
    pad.button(SDL_CONTROLLER_BUTTON_B, true);
    EXPECT_EQ(waitTypedKey(), 'n');
    EXPECT_FALSE(keyDown(KeyEscape));
    pad.button(SDL_CONTROLLER_BUTTON_B, false);
    pause(10);
    EXPECT_FALSE(keyDown(KeyEscape));
    EXPECT_EQ(readTypedKey(), -1);

    // Back is Escape, prompt or not; pulled out while the stick is held, the arrow is let go.
    pad.button(SDL_CONTROLLER_BUTTON_BACK, true);
    pause(10);
    EXPECT_TRUE(keyDown(KeyEscape));
    EXPECT_EQ(readTypedKey(), 27);
    pad.stickX(32767);
    pause(10);
    EXPECT_TRUE(keyDown(KeyRight));
    pad.unplug();
    pause(10);
    EXPECT_FALSE(keyDown(KeyRight));
    EXPECT_FALSE(keyDown(KeyEscape));
}

TEST(WindowBackend, AnInstalledGameKeepsItsFilesInThePlayersDataFolder) {
    namespace fs = std::filesystem;
    char pattern[] = "/tmp/tumblewick-home-XXXXXX";
    const std::string home = mkdtemp(pattern);
    const std::string before = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", home.c_str(), 1);
    for (const char* xdg : std::vector<const char*>{"", nullptr, "XDG"}) {  // empty, unset, its own
        const std::string own = home + "/xdg";
        if (!xdg) unsetenv("XDG_DATA_HOME");
        else setenv("XDG_DATA_HOME", *xdg ? own.c_str() : "", 1);
        const std::string want = (xdg && *xdg ? own : home + "/.local/share") + "/tumblewick/";
        EXPECT_EQ(backendUserFolder(), want) << (xdg ? xdg : "unset");
        EXPECT_TRUE(fs::is_directory(want)) << want;
    }
    setenv("HOME", before.c_str(), 1);
    fs::remove_all(home);
}

// SDL_mixer gets a sample's bytes from the game, never a path: a FIFO or a device in a sample's
// place is refused before SDL_mixer could wait on it or read it for ever, and a real sound plays.
TEST(WindowBackend, SamplesAreReadByTheGameAndOnlyPlainFilesReachSdlMixer) {
    namespace fs = std::filesystem;
    char pattern[] = "/tmp/tumblewick-sounds-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    // A tenth of a second of silence as a plain 16-bit mono WAV.
    std::string wav = "RIFF____WAVEfmt ";
    auto put = [&wav](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) wav += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    put(16, 4), put(1, 2), put(1, 2), put(44100, 4), put(88200, 4), put(2, 2), put(16, 2);
    wav += "data";
    put(8820, 4);
    wav += std::string(8820, '\0');
    const uint32_t riff = static_cast<uint32_t>(wav.size() - 8);
    for (int i = 0; i < 4; ++i) wav[4 + i] = static_cast<char>((riff >> (8 * i)) & 0xFF);
    std::ofstream(folder + "/quiet.wav", std::ios::binary) << wav;
    ASSERT_EQ(mkfifo((folder + "/fifo.wav").c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", folder + "/zero.wav");
    setenv("SDL_AUDIODRIVER", "dummy", 1);  // a device that plays into nothing, on every machine
    soundInit(44100, 8, 0);
    alarm(60);  // a load that waited on the FIFO would never return
    EXPECT_EQ(soundLoadSample(folder + "/fifo.wav"), 0);
    EXPECT_EQ(soundLoadSample(folder + "/zero.wav"), 0);
    EXPECT_EQ(soundLoadSample(folder + "/missing.wav"), 0);
    alarm(0);
    EXPECT_GT(soundLoadSample(folder + "/quiet.wav"), 0) << SDL_GetError();
    fs::remove_all(folder);
}

}  // namespace
