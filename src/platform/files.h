// Files: opened safely, read whole or a line at a time, written atomically, locked, and the
// temporary names and folders the game leaves behind cleared away.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Binary files. Every file is opened without waiting (a FIFO in its place cannot hold the game
// up) and must be a regular file: a folder, a device (/dev/zero, /dev/urandom), a FIFO or a
// socket is refused. A link is followed for reading, never for writing.
struct BinaryFile {
    std::FILE* handle = nullptr;
    long long size = 0;   // the file's size when it was opened
    bool missing = false;  // the open failed because nothing is there
    std::string why;       // why the open failed, in a few plain words ("" once open)
};
// A relative path names a file of the game's data (in the data folder).
bool openForReading(BinaryFile& file, const std::string& path);
// The path as given, relative to the working directory.
bool openExactForReading(BinaryFile& file, const std::string& path);
bool openForWriting(BinaryFile& file, const std::string& path);
// Reads up to count bytes; returns how many were read (fewer at the end of the file).
size_t readBytes(BinaryFile& file, void* buffer, size_t count);
bool writeBytes(BinaryFile& file, const void* buffer, size_t count);
void closeFile(BinaryFile& file);
// A whole file (the path as given) of at most `largest` bytes. False when it is missing or is
// refused (not a regular file, larger than `largest`, unreadable), with why set.
bool readWholeFile(const std::string& path, size_t largest, std::vector<uint8_t>& bytes, std::string& why);
// A text file read a line at a time, so that a large one is never held whole: opened and refused
// as readWholeFile does (at most `largest` bytes), read no further than its size when opened. A
// byte-order mark before the first line is skipped; a line longer than LongestLine is cut there,
// `cut` says so, and what follows of it is read as the next line.
constexpr size_t LongestLine = 1024 * 1024;
struct LineFile {
    BinaryFile file;
    long long left = 0;  // bytes not read yet
    std::string buffer;
    size_t at = 0;
    bool first = true;
    bool cut = false;  // the last line read was longer than LongestLine
};
bool openLineFile(LineFile& lines, const std::string& path, size_t largest, std::string& why);
bool readLine(LineFile& lines, std::string& line);  // the next line without its line end; false at the end
void rewindLineFile(LineFile& lines);
void closeLineFile(LineFile& lines);
// "it is larger than 1 GB (2147483648 bytes)": what a file refused for its size is, in words.
std::string tooLargeText(long long size, size_t largest);
// Writes the whole file through a temporary file of a name of its own in the same folder
// (created new, never through a link), flushed to the disk and renamed over the file, so a crash
// or a second game writing at the same moment never leaves a half-written or empty file
// behind. A link in the file's place is replaced, its target left alone. On failure why (when
// given) says why in a few plain words ("the disk is full").
bool writeFileAtomically(const std::string& path, const void* bytes, size_t count, std::string* why = nullptr);
// A lock on path + ".lock", held against every other game for a read followed by a write of
// the file. Waits a few seconds at most for another game to let go; false otherwise, with why
// ("another game kept it locked", "the disk is read-only", "its lock file is a folder").
struct FileLock {
    int descriptor = -1;
};
bool lockFile(FileLock& lock, const std::string& path, std::string& why);
void unlockFile(FileLock& lock);
// From here on nothing is written: every write and every lock succeeds and leaves the disk as it
// was (a replay that only verifies a record, in a folder that is not its own to write in).
void writeNothing(bool nothing);
bool writingNothing();
// Every temporary name the game writes through carries its process's id (NAME.tmp.PID.N.T):
// removes those in the folder whose process is gone, left by a game killed while writing.
void removeLeftovers(const std::string& folder);
// A folder of the program's own under TMPDIR (or /tmp), named PREFIX-PID-XXXXXX, made new; the
// folders of that name left by a process that is gone are removed first. "" with why when none
// can be made.
std::string makeOwnTemporaryFolder(const std::string& prefix, std::string& why);
// One line on stderr about a file of the game that is missing or cannot be used: the path (a
// relative one as found in the data folder) and why, said once per file in a run.
void warnAboutFile(const std::string& path, const std::string& why);
// A system error as a few plain words ("the disk is full").
std::string plainReason(int error);
