// The window's and the gamepad's rules as plain functions, apart from SDL so that they can be
// tested without a display or a pad: how large the window starts, where the picture sits in it,
// and which key each pad button or stick push stands for.
#pragma once

// The largest whole scale, 1 to 3, at which the picture and a title bar fit a desktop of the
// size given (in the desktop's own units); 1 when even that does not fit.
int startScale(int desktopWidth, int desktopHeight);
// The scale asked for on the command line, lowered to the largest whole scale at which the
// picture and a title bar fit that desktop (at least 1).
int fittingScale(int asked, int desktopWidth, int desktopHeight);

// Where the 640 x 480 picture goes in a window whose drawable is width x height pixels: the
// largest whole scale that fits (at least 1), centred; the rest of the window is black.
struct PictureRect {
    int x, y, width, height, scale;
};
PictureRect pictureRect(int width, int height);

// The pad's buttons, by position (south is A on most pads, east B, west X, north Y).
enum PadButton : int {
    PadSouth,
    PadEast,
    PadWest,
    PadNorth,
    PadBack,
    PadStart,
    PadUp,
    PadDown,
    PadLeft,
    PadRight,
    PadButtonCount,
};

// What a pad button does: the key it holds down while pressed (a set-1 scancode, or 0) and the
// character it types when pressed (or -1). While the game waits for a typed key, south types
// "y" and east "n" and neither holds a key, so answering the quit prompt leaves no Space or
// Escape behind for the title; otherwise each button types what its key types on a keyboard.
// Start is F1, the help page; while the game waits for a typed key it types Enter instead.
struct PadAction {
    int key;
    int typed;
};
PadAction padAction(int button, bool typedKeyWanted);

// The left stick as the arrows: the key a push of the stick along one axis holds (0 in the
// middle). Axis 0 is left-right, 1 up-down; values run from -32768 to 32767. Pushed past half
// way it presses; it lets go only once back under a third of the way, so a stick held near the
// threshold does not flicker.
int stickKey(int axis, int value, int heldKey);
