// What the shared platform code and the two backends say to each other; not for game code.
#pragma once

#include <string>

// Key events from the backend: a press marks the key down until its release, and also until the
// next query, so that a press and release between two queries reads as down once.
void recordKeyEvent(int scancode, bool down);
void clearAllKeys();
void queueTypedKey(int code);

// Backend hooks.
void pumpEvents();                 // gathers pending window events (nothing headless)
void backendPause(int milliseconds);
double backendTimerSeconds();

// Loads the font's glyph for a character code (32..126); nullptr for any other code.
const unsigned char* glyphRows(int code);

// Maps the game's Windows-style sample path onto this platform's separator.
std::string localPath(const std::string& path);

// The picture the window shows now (backends).
const struct Image& presentedPicture();
void resetKeyQueues();  // headless reset: no keys held, nothing typed
void restartRandom();   // headless reset: the random sequence starts again, as in a new run
