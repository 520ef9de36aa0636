// Binary files, the fixed-seed random generator, the font table, and the shared key state.
#include <cstdio>
#include <random>

#include "platform/platform.h"
#include "platform/platform_internal.h"

extern const uint8_t FontGlyphs[95][16];

bool openForReading(BinaryFile& file, const std::string& path) {
    file.handle = std::fopen(path.c_str(), "rb");
    return file.handle != nullptr;
}

bool openForWriting(BinaryFile& file, const std::string& path) {
    file.handle = std::fopen(path.c_str(), "wb");
    return file.handle != nullptr;
}

size_t readBytes(BinaryFile& file, void* buffer, size_t count) {
    return file.handle ? std::fread(buffer, 1, count, file.handle) : 0;
}

bool writeBytes(BinaryFile& file, const void* buffer, size_t count) {
    return file.handle && std::fwrite(buffer, 1, count, file.handle) == count;
}

void closeFile(BinaryFile& file) {
    if (file.handle) std::fclose(file.handle);
    file.handle = nullptr;
}

bool writeFileAtomically(const std::string& path, const void* bytes, size_t count) {
    std::string temporary = path + ".tmp";
    BinaryFile f;
    if (!openForWriting(f, temporary)) return false;
    bool ok = writeBytes(f, bytes, count) && std::fflush(f.handle) == 0;
    closeFile(f);
    if (ok) ok = std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) std::remove(temporary.c_str());
    return ok;
}

namespace {
std::mt19937 Random(20101130u);
}

double randomUnit() { return static_cast<double>(Random()) / 4294967296.0; }

const unsigned char* glyphRows(int code) {
    if (code < 32 || code > 126) return nullptr;
    return FontGlyphs[code - 32];
}

std::string localPath(const std::string& path) {
    std::string local = path;
    for (char& c : local)
        if (c == '\\') c = '/';
    return local;
}

// ---------------------------------------------------------------------------------------------
// Keys and typed keys.
namespace {
bool Held[KeyCount];
bool PressedSinceQuery[KeyCount];
std::vector<int> Typed;
size_t TypedTotal = 0;     // every key ever queued
size_t TypedNoticed = 0;   // TypedTotal at the last read or pause-until-typed
}  // namespace

void recordKeyEvent(int scancode, bool down) {
    if (scancode <= 0 || scancode >= KeyCount) return;
    Held[scancode] = down;
    if (down) PressedSinceQuery[scancode] = true;
}

void clearAllKeys() {
    for (int k = 0; k < KeyCount; ++k) Held[k] = PressedSinceQuery[k] = false;
}

void queueTypedKey(int code) {
    Typed.push_back(code);
    ++TypedTotal;
}

bool keyDown(int scancode) {
    if (scancode <= 0 || scancode >= KeyCount) return false;
    pumpEvents();
    bool down = Held[scancode] || PressedSinceQuery[scancode];
    PressedSinceQuery[scancode] = false;
    return down;
}

int readTypedKey() {
    pumpEvents();
    TypedNoticed = TypedTotal;
    if (Typed.empty()) return -1;
    int code = Typed.front();
    Typed.erase(Typed.begin());
    return code;
}

int waitTypedKey() {
    pumpEvents();
    while (Typed.empty()) pause(10);
    return readTypedKey();
}

void pauseUntilKeyTyped() {
    pumpEvents();
    while (TypedTotal == TypedNoticed) pause(10);
    TypedNoticed = TypedTotal;
}

void pause(int milliseconds) {
    if (milliseconds > 0) backendPause(milliseconds);
    pumpEvents();
}

double timerSeconds() { return backendTimerSeconds(); }

void resetKeyQueues() {
    clearAllKeys();
    Typed.clear();
    TypedTotal = TypedNoticed = 0;
}
