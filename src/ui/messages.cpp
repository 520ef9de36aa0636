#include "ui/messages.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "model/game_state.h"
#include "model/page.h"
#include "platform/clock.h"
#include "platform/image.h"
#include "platform/keys.h"
#include "ui/pixel_passes.h"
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
