/*
 * Both lookups scan one table from the top and return the first row with the scancode, so a new
 * row serves both.
 */
#include "platform/key_names.h"

#include "platform/keys.h"


const KeyName KeyNames[] = {
    {"escape", KeyEscape, 27}, {"t", KeyT, 't'},      {"s", KeyS, 's'},          {"space", KeySpace, ' '},
    {"up", KeyUp, -1},         {"down", KeyDown, -1}, {"left", KeyLeft, -1},     {"right", KeyRight, -1},
    {"f1", KeyF1, -1},         {"f2", KeyF2, -1},     {"w", KeyW, -1},     {"f3", KeyF3, -1},
};
// Counted here because the header declares the array without a size, where sizeof cannot apply.
const int KeyNameCount = static_cast<int>(sizeof KeyNames / sizeof KeyNames[0]);

std::string keyNameOf(int scancode) {
    for (const KeyName& k : KeyNames)
        if (k.scancode == scancode) return k.name;
    return "";
}

int typedCharacterOf(int scancode) {
    for (const KeyName& k : KeyNames)
        if (k.scancode == scancode) return k.typed;
    // Unlisted scancodes thus read the same as listed keys whose row holds -1, such as KeyUp.
    return -1;
}
