// save.dat: four bytes, the best time as a little-endian signed 32-bit integer.
#include <cstdint>
#include <cstdio>

#include "platform/data_folders.h"
#include "platform/files.h"
#include "shell/game.h"

const char* const SaveFileName = "save.dat";

namespace {

enum StoredBest { StoredMissing, StoredUnreadable, StoredDamaged, StoredValid };

// What save.dat holds now, read over `best` (a shorter file overwrites only the bytes it has).
StoredBest readStoredBest(int& best, std::string& why) {
    BinaryFile file;
    if (!openForReading(file, savePath(SaveFileName))) {
        why = file.why;
        return file.missing ? StoredMissing : StoredUnreadable;
    }
    uint32_t value = static_cast<uint32_t>(best);
    uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                        static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    readBytes(file, bytes, 4);
    const bool failed = std::ferror(file.handle) != 0;
    closeFile(file);
    if (failed) {
        why = "it could not be read";
        return StoredUnreadable;
    }
    const int32_t stored = static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                                                static_cast<uint32_t>(bytes[2]) << 16 |
                                                static_cast<uint32_t>(bytes[3]) << 24);
    // No game takes no time or less: zero (four zero bytes left by a crash, say) or a time below
    // zero comes from a damaged file, could never be beaten, so the default stays.
    if (stored <= 0) return StoredDamaged;
    best = stored;
    return StoredValid;
}

bool writeStoredBest(int seconds, std::string& why) {
    const uint32_t value = static_cast<uint32_t>(seconds);
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    // Through a temporary file and a rename: a crash while writing keeps the old best time.
    return writeFileAtomically(savePath(SaveFileName), bytes, sizeof bytes, &why);
}

}  // namespace

void readBestTime() {
    std::string why;
    const int before = BestTime;
    switch (readStoredBest(BestTime, why)) {
        case StoredUnreadable:
            std::fprintf(stderr, "tumblewick: %s: cannot be read (%s); it is left as it is and not written\n",
                         savePath(SaveFileName).c_str(), why.c_str());
            break;
        case StoredDamaged:
            BestTime = before;
            std::fprintf(stderr, "tumblewick: %s: holds no time a game could take; the best time stays %d seconds\n",
                         savePath(SaveFileName).c_str(), BestTime);
            break;
        default: break;
    }
}

bool writeBestTime() {
    std::string why;
    return writeStoredBest(BestTime, why);
}

BestTimeRecord recordBestTime(int seconds) {
    BestTimeRecord record;
    const std::string path = savePath(SaveFileName);
    // Another game on the same folder may have finished since this one read save.dat: what it
    // holds now is read again, under a lock, and only a better time is written over it.
    FileLock lock;
    std::string why;
    StoredBest stored = StoredMissing;
    if (lockFile(lock, path, why)) {
        int best = BestTime;
        stored = readStoredBest(best, why);
        if (stored == StoredValid && best < BestTime) BestTime = best;
    } else {
        stored = StoredUnreadable;
    }
    // No game is done in no time: a time of zero could never be beaten and would read back as
    // damage, so it is never taken for a best.
    if (seconds > 0 && seconds < BestTime) {
        BestTime = seconds;
        record.newBest = true;
        // Only a save.dat that is not there may be made; one that cannot be read is left alone.
        if (stored == StoredUnreadable) {
            record.why = lock.descriptor < 0 ? why : "save.dat cannot be read";
        } else if (writeStoredBest(seconds, why)) {
            record.saved = true;
        } else {
            record.why = why;
        }
        if (!record.saved)
            std::fprintf(stderr, "tumblewick: %s: the new best time could not be saved: %s\n", path.c_str(),
                         record.why.c_str());
    }
    unlockFile(lock);
    return record;
}
