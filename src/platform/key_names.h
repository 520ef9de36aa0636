// The keys by the names replay scripts and session records give them.
#pragma once

#include <string>

struct KeyName {
    const char* name;
    int scancode;
    int typed;  // the character a real keyboard types with it, or -1
};
extern const KeyName KeyNames[];
extern const int KeyNameCount;

// The key's name ("space", "f2", ...), or "" for a key without one.
std::string keyNameOf(int scancode);
// The character a keyboard types with the key, or -1.
int typedCharacterOf(int scancode);
