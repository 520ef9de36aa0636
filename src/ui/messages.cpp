#include "ui/messages.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "model/game_state.h"
#include "model/page.h"
#include "platform/platform.h"
#include "ui/status_bar.h"

std::string MessageLines[MessageLineCount];
std::string StatusLine;

namespace {

// Polls Space and Escape every 10 ms until one has been seen down and then up; each "down" and
// "up" is a query of its own. A key already held when the wait begins counts as seen, so its
// release ends the wait. The title's wait returns within the poll that ends it; the others finish
// the poll, pause included. The keys pressed during the wait, up to the release that ends it, are
// spent when it ends.
int pollForRelease(bool returnAtOnce) {
    bool spaceSeen = false, escapeSeen = false;
    bool helpHeld = returnAtOnce && keyDown(KeyF1);
    for (;;) {
        int ended = 0;
        if (keyDown(KeySpace)) spaceSeen = true;
        if (!keyDown(KeySpace) && spaceSeen) {
            if (returnAtOnce) return KeySpace;
            ended = KeySpace;
        }
        if (keyDown(KeyEscape)) escapeSeen = true;
        if (!keyDown(KeyEscape) && escapeSeen) {
            if (returnAtOnce) return KeyEscape;
            if (!ended) ended = KeyEscape;
        }
        // The title's wait also hands F1 back, for the help page, when it goes down.
        if (returnAtOnce) {
            const bool help = keyDown(KeyF1);
            if (help && !helpHeld) return KeyF1;
            helpHeld = help;
        }
        pause(10);
        if (ended) return ended;
    }
}

int waitForRelease(bool returnAtOnce) {
    const unsigned long long mark = keyPressMark();
    const int ended = pollForRelease(returnAtOnce);
    // A key pressed once the closing key was up is the player's next move, not part of the wait.
    spendKeysPressedSince(mark, ended == KeySpace || ended == KeyEscape ? keyReleaseMark(ended) : ~0ull);
    return ended;
}
}  // namespace

void clearMessages() {
    for (std::string& line : MessageLines) line.clear();
}

void setMessageLines(const std::vector<std::string>& lines) {
    clearMessages();
    for (size_t i = 0; i < lines.size() && i < std::size(MessageLines); ++i) MessageLines[i] = lines[i];
}

void drawPanelFrame() {
    lockScreen();
    darkenPlayfield();
    fillBox(Screen, PanelLeft, PanelTop, PanelRight, PanelBottom, 0xFF000000);
    drawBox(Screen, PanelLeft, PanelTop, PanelRight, PanelBottom, 0xFF00FF00);
    setTextColour(0xFFFFC800);
    drawText(Screen, PanelTextLeft, PanelBottom - 20, "Press Space to continue...");
    unlockScreen();
}

void showMessages() {
    drawPanelFrame();
    for (int i = 0; i < MessageLineCount; ++i) {
        const std::string& line = MessageLines[i];
        if (!line.empty() && line[0] == '%') {
            setTextColour(0xFF0099FF);
            drawText(Screen, PanelTextLeft, PanelTextTop + PanelLineHeight * i, line.substr(1));
        } else {
            setTextColour(0xFFFFFFFF);
            drawText(Screen, PanelTextLeft, PanelTextTop + PanelLineHeight * i, line);
        }
    }
}

void waitSpaceOrEscape() {
    waitForRelease(false);
    while (readTypedKey() >= 0) {
    }
}

void showMessagesAndWait() {
    showMessages();
    waitSpaceOrEscape();
}

int waitTitleKey() { return waitForRelease(true); }

void showPrompt(const std::string& text) {
    fillBox(Screen, 10, 10, 340, 25, 0xFF000000);
    drawBox(Screen, 10, 10, 340, 25, 0xFF00FF00);
    setTextColour(0xFFFFFFFF);
    drawText(Screen, 20, 11, text);
}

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

void greyPixels(uint32_t* pixels, size_t count) {
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide) return greyPixelsWide(pixels, count);
#endif
    greyPixelsPlain(pixels, count);
}

// Each of the four bytes halved, rounded down: shift the word and drop the bit that crossed into
// the byte below.
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target_clones("avx2", "default")))
#endif
void darkenPixels(uint32_t* __restrict pixels, size_t count) {
    for (size_t i = 0; i < count; ++i) pixels[i] = (pixels[i] >> 1) & 0x7F7F7F7Fu;
}

size_t playfieldPixels() { return static_cast<size_t>(Screen.width) * std::min(Screen.height, PlayfieldHeight); }
}  // namespace

void greyPlayfield() {
    lockScreen();
    greyPixels(Screen.pixels.data(), playfieldPixels());
    unlockScreen();
}

void mishapSendsHome(const std::string& notice, void (*takeBack)(), void (*redraw)()) {
    lockScreen();
    if (redraw) redraw();
    StatusLine = notice;
    greyPlayfield();
    drawStatusBar();
    unlockScreen();
    waitSpaceOrEscape();
    if (takeBack) takeBack();
    GameState = StateTown;
}

void darkenPlayfield() { darkenPixels(Screen.pixels.data(), playfieldPixels()); }
