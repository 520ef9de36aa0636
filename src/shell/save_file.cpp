// save.dat: four bytes, the best time as a little-endian signed 32-bit integer.
#include <cstdint>

#include "platform/platform.h"
#include "shell/game.h"

const char* const SaveFileName = "save.dat";

void readBestTime() {
    BinaryFile file;
    if (!openForReading(file, savePath(SaveFileName))) return;
    uint32_t value = static_cast<uint32_t>(BestTime);
    uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                        static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    readBytes(file, bytes, 4);  // a shorter file overwrites only the bytes it has
    closeFile(file);
    const int32_t stored = static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                                                static_cast<uint32_t>(bytes[2]) << 16 |
                                                static_cast<uint32_t>(bytes[3]) << 24);
    // No game takes less than no time: a best time below zero comes from a damaged file, would
    // show as "-5 seconds" and could never be beaten, so the default stays.
    if (stored >= 0) BestTime = stored;
}

void writeBestTime() {
    uint32_t value = static_cast<uint32_t>(BestTime);
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    // Through a temporary file and a rename: a crash while writing keeps the old best time.
    writeFileAtomically(savePath(SaveFileName), bytes, sizeof bytes);
}
