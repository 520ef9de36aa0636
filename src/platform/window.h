// The window the game is shown in, as each backend has one (or none).
#pragma once

#include <string>

// The window (backends).
void setWindowTitle(const std::string& title);
// Opens the 640 x 480 window; false when there is no display to open it on.
bool openScreen(int width, int height, int depth);
int screenDepth();
// Shows the screen's pixels in the window (backends); called by the outermost unlock.
void presentScreen();
// The window's start as the command line asks, before it opens: fullscreen 1, windowed 0 or
// the usual (-1); a whole scale, or 0 for the largest that fits. Only a window has these.
void chooseWindowStart(int fullscreen, int scale);
// Whether a game is under way (not the title, not the completion page): a browser's page then
// asks before it is reloaded or closed. Nothing elsewhere.
void showGameUnderWay(bool underWay);
// What the picture shows, in words, for a screen reader: the place (an area's name) and the
// status line. A browser's page labels its picture with it; nothing elsewhere.
void describePicture(const std::string& place, const std::string& status);
// Whose keys the player has, for the help page to name them: the window's, a browser page's with
// a keyboard, or a page's on a touch screen with no keyboard (its on-screen buttons).
enum KeysDevice : int { KeysOfTheWindow, KeysOfThePage, KeysOfTouch, KeysDeviceCount };
KeysDevice keysDevice();
