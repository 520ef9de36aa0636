// The keyboard as the game reads it: keys held, keys typed, and keys a wait has spent.
#pragma once

// Keys by PC set-1 scancode; every key the game reads has a name in replay scripts. A key pressed
// and released between two queries (a tap) reads as down once, provided it is read within the
// pauses rememberTapsFor gives.
enum KeyCode : int {
    KeyEscape = 1,
    KeyT = 20,
    KeyS = 31,
    KeySpace = 57,
    KeyF1 = 59,
    KeyUp = 72,
    KeyLeft = 75,
    KeyRight = 77,
    KeyDown = 80,
    KeyF2 = 60,  // the run timer: the window's key, never the game's (see pressConvenienceKey)
    KeyW = 17,   // on the title, plays the best run: the window's key too
    KeyF3 = 61,  // the shadow: the window's key too
};
constexpr int KeyCount = 128;
// Where a keyboard has each of those keys, for the backends that read one: the USB usage of its
// place on the keyboard, which SDL's scancodes are (the window reads the game's keys by it), and
// the place's name as a browser's KeyboardEvent.code gives it (the page's table of keys is
// written from these rows when the page is built, by `assetc pagekeys`). The window takes the
// run timer's key and the best run's by the character they type, before it looks here; the page
// hands the run timer's on as a convenience, and its W on the title is the page's own (it offers
// the best run's record to download, web/page/platform.js).
struct KeyPlace {
    int scancode;
    int usbUsage;          // 0: the window does not read it by its place
    const char* pageCode;  // nullptr: the page does not read it
};
constexpr KeyPlace KeyPlaces[] = {
    {KeyEscape, 0x29, "Escape"},   {KeyT, 0x17, "KeyT"},           {KeyS, 0x16, "KeyS"},
    {KeySpace, 0x2C, "Space"},     {KeyF1, 0x3A, "F1"},            {KeyUp, 0x52, "ArrowUp"},
    {KeyLeft, 0x50, "ArrowLeft"},  {KeyRight, 0x4F, "ArrowRight"}, {KeyDown, 0x51, "ArrowDown"},
    {KeyF2, 0, "F2"},              {KeyW, 0, nullptr},             {KeyF3, 0, "F3"},
};
bool keyDown(int scancode);
// How many pauses an unread tap is kept for (none until the game says): the game keeps it for
// one step of the player, in which the arrows are not read, so a tap made at any moment of a
// step is taken when the step ends.
void rememberTapsFor(int pauses);

// Typed keys, queued as typed (character codes; Escape is 27). A key's auto-repeats type nothing.
int readTypedKey();          // the next typed key, or -1 when none is queued
int waitTypedKey();          // waits for a typed key and returns it
void pauseUntilKeyTyped();   // returns once a key is queued; the key stays queued

// Keys that act once. A wait for the player owns the keys that go down while it runs: when it
// ends, each of them reads as up until it has been released and pressed again, so the key that
// closes a panel or answers a prompt does nothing more in the game. The two typed-key waits
// above do this themselves; a wait of the game's own takes a mark when it begins and spends the
// keys pressed since when it ends.
// A wait that ends on a key's release spends only the keys that went down before that release
// (the mark of the release), so a key pressed once the closing key is up acts in the game.
unsigned long long keyPressMark();
unsigned long long keyReleaseMark(int scancode);
void spendKeysPressedSince(unsigned long long mark, unsigned long long before = ~0ull);
