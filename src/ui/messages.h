// All text shown outside the status bar: the framed panel of up to 21 lines over the darkened
// playfield, the one-line prompt, the waits for Space or Escape, and the grey and darken effects.
// A line starting with '%' is shown without it in light blue (the player's own lines); any
// other line is shown whole in white.
#pragma once

#include <string>
#include <vector>

constexpr int MessageLineCount = 21;  // the game's own number of lines
// The panel's frame, and where its text begins: a line every PanelLineHeight pixels from the top.
constexpr int PanelLeft = 100, PanelTop = 50, PanelRight = 540, PanelBottom = 370;
constexpr int PanelTextLeft = PanelLeft + 10, PanelTextTop = PanelTop + 10, PanelLineHeight = 15;
extern std::string MessageLines[MessageLineCount];
// The status bar's text: '#' marks a hint (yellow strip), '%' a mishap (red strip).
extern std::string StatusLine;

void clearMessages();
// The panel's lines from the top, in the order given ("" a blank line); those below are blank,
// and lines past the panel's last are not shown.
void setMessageLines(const std::vector<std::string>& lines);
void drawPanelFrame();
void showMessages();
void waitSpaceOrEscape();
void showMessagesAndWait();
// Like waitSpaceOrEscape, but says which key ended the wait (KeySpace or KeyEscape) and leaves
// the typed keys queued. F1 going down also ends it, with KeyF1, for the help page.
int waitTitleKey();
void showPrompt(const std::string& text);
void greyPlayfield();
// A mishap ends a visit: the page (drawn again first by redraw, when given) greyed under the
// notice in the status bar, shown as one picture, until Space or Escape; then takeBack undoes
// what the visit gave, and the player is sent home to the town.
void mishapSendsHome(const std::string& notice, void (*takeBack)(), void (*redraw)() = nullptr);
void darkenPlayfield();
