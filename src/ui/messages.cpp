#include "ui/messages.h"

#include <algorithm>
#include <cstdint>

#include "platform/platform.h"

std::string MessageLines[MessageLineCount];
std::string StatusLine;

namespace {
constexpr int PlayfieldRows = 416;

// Polls Space and Escape every 10 ms until one has been seen down and then up; each "down" and
// "up" is a query of its own. A key already held when the wait begins counts as seen, so its
// release ends the wait. The title's wait returns within the poll that ends it; the others finish
// the poll, pause included.
int waitForRelease(bool returnAtOnce) {
    bool spaceSeen = false, escapeSeen = false;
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
        pause(10);
        if (ended) return ended;
    }
}
}  // namespace

void clearMessages() {
    for (std::string& line : MessageLines) line.clear();
}

void drawPanelFrame() {
    lockScreen();
    darkenPlayfield();
    fillBox(Screen, 100, 50, 540, 370, 0xFF000000);
    drawBox(Screen, 100, 50, 540, 370, 0xFF00FF00);
    setTextColour(0xFFFFC800);
    drawText(Screen, 110, 350, "Press Space to continue...");
    unlockScreen();
}

void showMessages() {
    drawPanelFrame();
    for (int i = 0; i < MessageLineCount; ++i) {
        const std::string& line = MessageLines[i];
        if (!line.empty() && line[0] == '%') {
            setTextColour(0xFF0099FF);
            drawText(Screen, 110, 60 + 15 * i, line.substr(1));
        } else {
            setTextColour(0xFFFFFFFF);
            drawText(Screen, 110, 60 + 15 * i, line);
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
// of three bytes (0..765), which lets the compiler work on many pixels at once.
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target_clones("avx2", "default")))
#endif
void greyPixels(uint32_t* __restrict pixels, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const uint32_t p = pixels[i];
        const uint32_t sum = (p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF);
        const uint32_t g = (sum * 21846u) >> 16;
        pixels[i] = (p & 0xFF000000u) | g * 0x00010101u;
    }
}

// Each of the four bytes halved, rounded down: shift the word and drop the bit that crossed into
// the byte below.
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target_clones("avx2", "default")))
#endif
void darkenPixels(uint32_t* __restrict pixels, size_t count) {
    for (size_t i = 0; i < count; ++i) pixels[i] = (pixels[i] >> 1) & 0x7F7F7F7Fu;
}

size_t playfieldPixels() { return static_cast<size_t>(Screen.width) * std::min(Screen.height, PlayfieldRows); }
}  // namespace

void greyPlayfield() {
    lockScreen();
    greyPixels(Screen.pixels.data(), playfieldPixels());
    unlockScreen();
}

void darkenPlayfield() { darkenPixels(Screen.pixels.data(), playfieldPixels()); }
