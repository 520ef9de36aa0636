// The window's and the gamepad's rules, as plain functions (see window_rules.h).
#include "platform/window_rules.h"

#include "platform/image.h"
#include "platform/keys.h"

#include <algorithm>


namespace {
// Room left for a window manager's title bar when choosing the start scale.
constexpr int TitleBarAllowance = 48;
constexpr int LargestStartScale = 3;
}  // namespace

int fittingScale(int asked, int desktopWidth, int desktopHeight) {
    for (int scale = asked; scale > 1; --scale)
        if (ScreenWidth * scale <= desktopWidth && ScreenHeight * scale + TitleBarAllowance <= desktopHeight)
            return scale;
    return 1;
}

int startScale(int desktopWidth, int desktopHeight) {
    return fittingScale(LargestStartScale, desktopWidth, desktopHeight);
}

PictureRect pictureRect(int width, int height) {
    const int scale = std::max(1, std::min(width / ScreenWidth, height / ScreenHeight));
    const int w = ScreenWidth * scale, h = ScreenHeight * scale;
    return {(width - w) / 2, (height - h) / 2, w, h, scale};
}

PadAction padAction(int button, bool typedKeyWanted) {
    switch (button) {
        case PadSouth: return typedKeyWanted ? PadAction{0, 'y'} : PadAction{KeySpace, ' '};
        case PadEast: return typedKeyWanted ? PadAction{0, 'n'} : PadAction{KeyEscape, 27};
        case PadBack: return {KeyEscape, 27};
        case PadNorth: return {KeyT, 't'};
        // Start is F1, the help page; with a page up it types Enter, which closes any of them.
        case PadStart: return typedKeyWanted ? PadAction{0, 13} : PadAction{KeyF1, -1};
        case PadUp: return {KeyUp, -1};
        case PadDown: return {KeyDown, -1};
        case PadLeft: return {KeyLeft, -1};
        case PadRight: return {KeyRight, -1};
        default: return {0, -1};
    }
}

int stickKey(int axis, int value, int heldKey) {
    constexpr int Press = 16384, Let = 10923;
    const int negative = axis == 0 ? KeyLeft : KeyUp;
    const int positive = axis == 0 ? KeyRight : KeyDown;
    if (value <= -Press) return negative;
    if (value >= Press) return positive;
    if (heldKey == negative && value <= -Let) return negative;
    if (heldKey == positive && value >= Let) return positive;
    return 0;
}
