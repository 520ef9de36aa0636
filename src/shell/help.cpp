#include "shell/help.h"

#include <cstdint>
#include <vector>

#include "platform/platform.h"
#include "shell/settings.h"
#include "ui/messages.h"

bool PlayedByAPlayer = false;

// The panel's lines, marked as the game's pages are ('%' light blue). The shop's four goods cost
// 5 + 5 + 5 + 40 diamonds.
const char* const HelpLines[HelpLineCount] = {
    "How to play",
    "%===========",
    "Help the townsfolk, then find the four elemental",
    "stones and bring them to Professor White's cave.",
    "Your best time is kept: W on the title replays it.",
    "",
    "Arrows: walk      Space: talk, buy, climb, enter",
    "T: your tasks     S: save a screenshot",
    "F1: this page     Escape: quit (y to the title)",
    "F2: run timer     F11 or Alt+Enter: full screen",
    "%Pad: stick or d-pad walk, A Space, B Escape,",
    "%Y tasks, Back Escape, Start this page",
    "",
    "From the town: up to the mountain, left to the",
    "forest, right to the lake. Back: the forest by",
    "Right at its edge, the lake by rowing off its left",
    "edge, the mine by Up on an exit, the shop by its",
    "left edge, the mountain by Down at its foot.",
    "The shop's four goods cost 55 mine diamonds.",
};

namespace {
const char* const HelpShownKey = "help-shown";
bool HelpDue = false;
bool HelpKeyWasDown = false;
bool HelpMadeDue = false;  // by a replay's `help`, for the next start-up
}  // namespace

void startHelp() {
    HelpDue = HelpMadeDue;
    HelpMadeDue = false;
    HelpKeyWasDown = false;
    if (!PlayedByAPlayer) return;
    loadSettings();
    HelpDue = settingValue(HelpShownKey, "0") != "1";
}

void showHelpWhenDue() {
    if (!HelpDue) return;
    HelpDue = false;
    showHelpPage();
    changeSetting(HelpShownKey, "1");
}

bool helpPageDue() { return HelpDue; }

void makeHelpPageDue() { HelpMadeDue = true; }

void checkHelpKey() {
    const bool down = keyDown(KeyF1);
    if (down && !HelpKeyWasDown) showHelpPage();
    HelpKeyWasDown = down;
}

void showHelpPage() {
    // The page borrows the panel's lines and the screen's picture and gives them back, so that
    // nothing of the game's own pages changes: the title's page is drawn over the grey town, not
    // over the page's darkened one.
    const std::vector<uint32_t> under = Screen.pixels;
    std::string kept[MessageLineCount];
    for (int i = 0; i < MessageLineCount; ++i) kept[i] = MessageLines[i];
    clearMessages();
    for (int i = 0; i < HelpLineCount; ++i) MessageLines[i] = HelpLines[i];
    showMessages();
    for (int i = 0; i < MessageLineCount; ++i) MessageLines[i] = kept[i];
    // Any key typed once the page is up closes it, and so does F1 pressed again (it types
    // nothing); the keys pressed meanwhile are spent.
    const unsigned long long mark = keyPressMark();
    while (readTypedKey() >= 0) {
    }
    bool helpKeyHeld = keyDown(KeyF1);
    for (;;) {
        if (readTypedKey() >= 0) break;
        const bool down = keyDown(KeyF1);
        if (down && !helpKeyHeld) break;
        helpKeyHeld = down;
        pause(10);
    }
    spendKeysPressedSince(mark);
    lockScreen();
    if (Screen.pixels.size() == under.size()) Screen.pixels = under;
    unlockScreen();
}
