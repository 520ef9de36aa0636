// Binary files, and where the game's data and its own files live.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <set>
#include <system_error>

#include "platform/data_folders.h"
#include "platform/files.h"
#include "platform/platform_internal.h"
#include "platform/programs.h"

std::string plainReason(int error) {
    switch (error) {
        case ENOENT: return "it is not there";
        case ENOSPC: return "the disk is full";
        case EDQUOT: return "the disk quota is used up";
        case EROFS: return "the disk is read-only";
        case EACCES:
        case EPERM: return "permission denied";
        case EISDIR: return "it is a folder";
        case ELOOP: return "it is a link";
        case EIO: return "the disk failed to read or write it";
        case EFBIG: return "the file is too large";
        default: {
            std::string text = std::strerror(error);
            if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z' && (text.size() < 2 || text[1] > 'Z'))
                text[0] = static_cast<char>(text[0] - 'A' + 'a');
            return text;
        }
    }
}

namespace {
std::string kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "it is a folder, not a file";
    if (S_ISFIFO(mode)) return "it is a pipe (FIFO), not a file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a file";
    if (S_ISSOCK(mode)) return "it is a socket, not a file";
    return "it is not a regular file";
}

bool failOpen(BinaryFile& file, int error) {
    file.handle = nullptr;
    file.missing = error == ENOENT || error == ENOTDIR;
    file.why = plainReason(error);
    return false;
}
}  // namespace

namespace {
// Takes over a descriptor opened without waiting, when it is a regular file: it is put back to
// ordinary (blocking) reads and writes, which a regular file never waits on anyway.
bool adopt(BinaryFile& file, int fd, const char* mode) {
    struct stat st;
    if (fstat(fd, &st) != 0) {
        const int error = errno;
        close(fd);
        return failOpen(file, error);
    }
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        file.why = kindOf(st.st_mode);
        return false;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    file.handle = fdopen(fd, mode);
    if (!file.handle) {
        const int error = errno;
        close(fd);
        return failOpen(file, error);
    }
    file.size = static_cast<long long>(st.st_size);
    return true;
}
}  // namespace

bool openExactForReading(BinaryFile& file, const std::string& path) {
    file = BinaryFile{};
    // Without waiting: a FIFO opened for reading would wait for a writer for ever.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return failOpen(file, errno);
    return adopt(file, fd, "rb");
}

bool openForReading(BinaryFile& file, const std::string& path) { return openExactForReading(file, dataPath(path)); }

bool openForWriting(BinaryFile& file, const std::string& path) {
    file = BinaryFile{};
    // Never through a link, and never into a FIFO or a device; emptied only once it is a file.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0) return failOpen(file, errno);
    if (!adopt(file, fd, "wb")) return false;
    if (ftruncate(fileno(file.handle), 0) != 0) {
        const int error = errno;
        closeFile(file);
        return failOpen(file, error);
    }
    file.size = 0;
    return true;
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

bool readWholeFile(const std::string& path, size_t largest, std::vector<uint8_t>& bytes, std::string& why) {
    bytes.clear();
    BinaryFile f;
    if (!openExactForReading(f, path)) {
        why = f.why;
        return false;
    }
    bool ok = f.size >= 0 && static_cast<unsigned long long>(f.size) <= largest;
    if (!ok) {
        why = tooLargeText(f.size, largest);
    } else {
        bytes.resize(static_cast<size_t>(f.size));
        ok = readBytes(f, bytes.data(), bytes.size()) == bytes.size();
        if (!ok) why = "it could not be read to its end";
    }
    closeFile(f);
    if (!ok) bytes.clear();
    return ok;
}

namespace {
// "1 GB", "8 MB", "64 KB", "1500 bytes": an amount as a person would say it.
std::string amountText(unsigned long long bytes) {
    if (bytes >= (1ull << 30) && bytes % (1ull << 30) == 0) return std::to_string(bytes >> 30) + " GB";
    if (bytes >= (1ull << 20) && bytes % (1ull << 20) == 0) return std::to_string(bytes >> 20) + " MB";
    if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KB";
    if (bytes >= (1ull << 20)) return std::to_string(bytes >> 20) + " MB";
    return std::to_string(bytes) + " bytes";
}
}  // namespace

std::string tooLargeText(long long size, size_t largest) {
    return "it is larger than " + amountText(largest) + " (" + std::to_string(size) + " bytes)";
}

bool openLineFile(LineFile& lines, const std::string& path, size_t largest, std::string& why) {
    closeLineFile(lines);
    if (!openExactForReading(lines.file, path)) {
        why = lines.file.why;
        return false;
    }
    if (lines.file.size < 0 || static_cast<unsigned long long>(lines.file.size) > largest) {
        why = tooLargeText(lines.file.size, largest);
        closeFile(lines.file);
        return false;
    }
    rewindLineFile(lines);
    return true;
}

void rewindLineFile(LineFile& lines) {
    if (lines.file.handle) std::fseek(lines.file.handle, 0, SEEK_SET);
    lines.left = lines.file.size;
    lines.buffer.clear();
    lines.at = 0;
    lines.first = true;
    lines.cut = false;
}

bool readLine(LineFile& lines, std::string& line) {
    line.clear();
    lines.cut = false;
    bool any = false;
    for (;;) {
        if (lines.at >= lines.buffer.size()) {
            if (lines.left <= 0 || !lines.file.handle) break;
            char block[65536];
            const size_t wanted = static_cast<size_t>(std::min<long long>(lines.left, sizeof block));
            const size_t got = readBytes(lines.file, block, wanted);
            if (got == 0) {
                lines.left = 0;  // cut short under us: what was read is all there is
                break;
            }
            lines.left -= static_cast<long long>(got);
            lines.buffer.assign(block, got);
            lines.at = 0;
            if (lines.first && lines.buffer.rfind("\xEF\xBB\xBF", 0) == 0) lines.at = 3;
            lines.first = false;
        }
        const size_t end = lines.buffer.find('\n', lines.at);
        const size_t stop = end == std::string::npos ? lines.buffer.size() : end;
        const size_t room = LongestLine > line.size() ? LongestLine - line.size() : 0;
        line.append(lines.buffer, lines.at, std::min(stop - lines.at, room));
        any = true;
        if (stop - lines.at > room) {
            // No line of ours is near that long: the rest of it is left unread.
            lines.at += room;
            lines.cut = true;
            return true;
        }
        lines.at = stop;
        if (end != std::string::npos) {
            ++lines.at;
            return true;
        }
    }
    return any;
}

void closeLineFile(LineFile& lines) {
    closeFile(lines.file);
    lines = LineFile{};
}

namespace {
std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool writeAll(int fd, const void* bytes, size_t count) {
    const char* at = static_cast<const char*>(bytes);
    while (count > 0) {
        const ssize_t n = write(fd, at, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        at += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

bool WriteNothing = false;

// A name of its own beside path, created new: no other game and no link can be in its place.
// It carries the process's id, so that a later start can tell a leftover from a write under way.
int createTemporary(const std::string& path, std::string& temporary) {
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        temporary = path + ".tmp." + std::to_string(getpid()) + "." + std::to_string(++counter) + "." +
                    std::to_string(now.tv_nsec);
        const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0644);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}
}  // namespace

bool writeFileAtomically(const std::string& path, const void* bytes, size_t count, std::string* why) {
    if (WriteNothing) return true;
    std::string temporary;
    const int fd = createTemporary(path, temporary);
    if (fd < 0) {
        if (why) *why = plainReason(errno);
        return false;
    }
    bool ok = writeAll(fd, bytes, count) && fsync(fd) == 0;
    int error = ok ? 0 : errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        unlink(temporary.c_str());
        if (why) *why = plainReason(error);
        return false;
    }
    // The rename itself is kept only once the folder is on the disk too.
    const int folder = open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    return backendKeepFile(path, why);
}

void writeNothing(bool nothing) { WriteNothing = nothing; }
bool writingNothing() { return WriteNothing; }

bool lockFile(FileLock& lock, const std::string& path, std::string& why) {
    unlockFile(lock);
    if (WriteNothing) return true;
    const std::string name = path + ".lock";
    const int fd = open(name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0) {
        // A folder that takes no new file says why itself; anything else is the lock file's fault.
        const int error = errno;
        const bool folder = error == EROFS || error == ENOSPC || error == EDQUOT || error == EACCES || error == EPERM;
        why = folder ? plainReason(error) : "its lock file " + (error == EISDIR ? "is a folder" : "cannot be opened: " + plainReason(error));
        return false;
    }
#ifndef __EMSCRIPTEN__
    // Another game holds it only while it reads and writes four bytes; three seconds is plenty.
    int tries = 0;
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || ++tries > 300) {
            why = errno == EWOULDBLOCK ? "another game kept it locked" : plainReason(errno);
            close(fd);
            return false;
        }
        const timespec tenMs{0, 10 * 1000 * 1000};
        nanosleep(&tenMs, nullptr);
    }
#endif
    lock.descriptor = fd;
    backendRefreshFile(path);
    return true;
}

void unlockFile(FileLock& lock) {
    if (lock.descriptor < 0) return;
    close(lock.descriptor);  // closing lets go of the lock
    lock.descriptor = -1;
}

namespace {
// Whether the process of that id is gone; never where processes cannot be asked about.
bool processGone(long long pid) {
#ifdef __EMSCRIPTEN__
    (void)pid;
    return false;
#else
    if (pid <= 0 || pid == getpid() || pid > 0x7FFFFFFF) return false;
    return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
#endif
}

// The digits at the start of text, as a number (-1 for none); `at` moves past them.
long long digitsAt(const std::string& text, size_t& at) {
    const size_t start = at;
    long long value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 12) value = value * 10 + (text[at++] - '0');
    return at == start ? -1 : value;
}

// The id in a temporary name NAME.tmp.PID.N.T, or -1 for a name of another form.
long long temporaryWriter(const std::string& name) {
    const size_t tmp = name.rfind(".tmp.");
    if (tmp == std::string::npos || tmp == 0) return -1;
    size_t at = tmp + 5;
    const long long pid = digitsAt(name, at);
    for (int part = 0; part < 2 && pid >= 0; ++part)
        if (at >= name.size() || name[at++] != '.' || digitsAt(name, at) < 0) return -1;
    return at == name.size() ? pid : -1;
}

// Every entry of a folder, by name and path.
template <typename Visit>
void eachEntry(const std::string& folder, Visit visit) {
    const std::string base = folder.empty() ? "." : folder;
    DIR* d = opendir(base.c_str());
    if (!d) return;
    while (const dirent* entry = readdir(d)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") visit(name, base + (base.back() == '/' ? "" : "/") + name);
    }
    closedir(d);
}
}  // namespace

void removeLeftovers(const std::string& folder) {
    eachEntry(folder, [](const std::string& name, const std::string& path) {
        struct stat st;
        if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && processGone(temporaryWriter(name)))
            unlink(path.c_str());
    });
}

std::string makeOwnTemporaryFolder(const std::string& prefix, std::string& why) {
#ifdef __EMSCRIPTEN__
    // A page runs no other program of the game's, so it never needs one.
    (void)prefix;
    why = "a page has no folders of its own";
    return "";
#else
    const char* tmpdir = std::getenv("TMPDIR");
    std::string base = tmpdir && *tmpdir == '/' ? tmpdir : "/tmp";
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    const std::string lead = prefix + "-";
    eachEntry(base, [&lead](const std::string& name, const std::string& path) {
        if (name.rfind(lead, 0) != 0) return;
        size_t at = lead.size();
        const long long pid = digitsAt(name, at);
        struct stat st;
        // Only a folder of ours (never through a link): another user's, or a link put there, stays.
        if (at < name.size() && name[at] == '-' && processGone(pid) && lstat(path.c_str(), &st) == 0 &&
            S_ISDIR(st.st_mode) && st.st_uid == getuid()) {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    });
    std::string pattern = base + "/" + lead + std::to_string(getpid()) + "-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        why = plainReason(errno);
        return "";
    }
    return pattern;
#endif
}

namespace {
std::set<std::string> Warned;  // the files already warned about in this run
}  // namespace

void forgetFileWarnings() { Warned.clear(); }

void warnAboutFile(const std::string& path, const std::string& why) {
    const std::string shown = dataPath(path);
    if (!Warned.insert(shown).second) return;
    std::fprintf(stderr, "tumblewick: %s: %s\n", shown.c_str(), why.c_str());
}

std::string localPath(const std::string& path) {
    std::string local = path;
    for (char& c : local)
        if (c == '\\') c = '/';
    return local;
}

bool readSampleFile(const std::string& path, std::vector<uint8_t>& bytes) {
    const std::string file = dataPath(localPath(path));
    std::string why;
    if (readWholeFile(file, LargestSample, bytes, why)) return true;
    warnAboutFile(file, "no sound: " + why);
    return false;
}


// ---------------------------------------------------------------------------------------------
// The data folder and the save folder.

#ifndef TW_DATA_FROM_PROGRAM
#define TW_DATA_FROM_PROGRAM "../share/tumblewick"
#endif
#ifndef TW_DOC_FROM_PROGRAM
#define TW_DOC_FROM_PROGRAM "../share/doc/tumblewick"
#endif

namespace {
// Both empty, the working directory, until findGameFolders() says otherwise; each ends in '/'.
std::string DataFolder;
std::string SaveFolder;
std::string NamedDataFolder;  // --data DIR
bool SaveFolderUsable = true;  // false once the start has said the save folder cannot be written

std::string withSlash(const std::filesystem::path& folder) {
    std::string s = folder.lexically_normal().string();
    if (s.empty() || s.back() != '/') s += '/';
    return s;
}
}  // namespace

std::string dataPath(const std::string& path) {
    if (DataFolder.empty() || path.empty() || path[0] == '/') return path;
    return DataFolder + path;
}

std::string savePath(const std::string& name) { return SaveFolder + name; }

bool saveFolderUsable() { return SaveFolderUsable; }

void useSaveFolder(const std::string& folder) { SaveFolder = withSlash(folder); }

namespace {
// What the game reads from its data folder, by kind: pictures anywhere under gfx/, the maps in
// maps/, the sounds in wav/. A data folder has the three folders and something in one of them.
struct DataKind {
    const char* folder;
    const char* extension;
    bool deep;  // looked for in the folders below too
};
constexpr DataKind DataKinds[] = {{"gfx", ".bmp", true}, {"maps", ".bmp", false}, {"wav", ".mp3", false}};

bool holdsAFileOfKind(const std::filesystem::path& folder, const DataKind& kind) {
    namespace fs = std::filesystem;
    std::error_code e;
    auto isOne = [&kind](const fs::directory_entry& entry) {
        std::error_code ignored;
        return entry.path().extension() == kind.extension && entry.is_regular_file(ignored);
    };
    if (kind.deep) {
        for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, e), end;
             !e && it != end; it.increment(e))
            if (isOne(*it)) return true;
    } else {
        for (fs::directory_iterator it(folder, e), end; !e && it != end; it.increment(e))
            if (isOne(*it)) return true;
    }
    return false;
}
}  // namespace

std::string missingGameData(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code e;
    const fs::path f = folder.empty() ? fs::path(".") : fs::path(folder);
    std::string missing;
    bool holdsAFile = false;
    for (const DataKind& kind : DataKinds) {
        if (!fs::is_directory(f / kind.folder, e)) missing += std::string(missing.empty() ? "" : ", ") + kind.folder + "/";
        else holdsAFile = holdsAFile || holdsAFileOfKind(f / kind.folder, kind);
    }
    if (!missing.empty()) return "no " + missing;
    // Empty folders are no game; one without the town's map is, a plain field of grass.
    return holdsAFile ? "" : "nothing the game reads in gfx/, maps/ or wav/";
}

bool holdsGameData(const std::string& folder) { return missingGameData(folder).empty(); }

int firstDataFolder(const std::vector<std::string>& places) {
    for (size_t i = 0; i < places.size(); ++i)
        if (holdsGameData(places[i])) return static_cast<int>(i);
    return -1;
}

std::string missingDataMessage(const std::vector<std::string>& places) {
    std::string message = "cannot find the game's data (a folder holding gfx/, maps/ and wav/ with its pictures, maps and sounds); looked in";
    std::vector<std::string> named;
    for (const std::string& place : places) {
        bool again = false;
        for (const std::string& n : named) again = again || n == place;
        if (again) continue;
        const std::string missing = missingGameData(place);
        message += (named.empty() ? " " : ", ") + place + (missing.empty() ? "" : " (" + missing + ")");
        named.push_back(place);
    }
    return message;
}

void nameDataFolder(const std::string& folder) { NamedDataFolder = folder; }

std::string dataFolderPath() {
    std::error_code e;
    return DataFolder.empty() ? withSlash(std::filesystem::current_path(e)) : DataFolder;
}

std::string programBeside(const std::string& program) {
#ifdef __EMSCRIPTEN__
    (void)program;
    return "";
#else
    std::error_code e;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", e);
    return e ? "" : (self.parent_path() / program).string();
#endif
}

namespace {
std::string CheckedFolder;  // the data folder whose check is below
std::string DataCheck;

// 64-bit FNV-1a, a byte at a time.
void fold(uint64_t& h, const void* bytes, size_t count) {
    const unsigned char* b = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < count; ++i) h = (h ^ b[i]) * 0x100000001b3ull;
}

// Every regular file under folder/relative, as relative paths in the order of their bytes. Links
// to files count as their files; folders are followed only where they are folders themselves, so
// that a link can never lead the walk round in a circle.
void dataFilesUnder(const std::string& folder, const std::string& relative, int depth, std::vector<std::string>& files) {
    std::vector<std::string> names;
    eachEntry(folder + relative, [&names](const std::string& name, const std::string&) { names.push_back(name); });
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string path = relative + "/" + name;
        struct stat st, link;
        if (stat((folder + path).c_str(), &st) != 0 || lstat((folder + path).c_str(), &link) != 0) continue;
        if (S_ISREG(st.st_mode)) files.push_back(path);
        else if (S_ISDIR(link.st_mode) && depth < 8) dataFilesUnder(folder, path, depth + 1, files);
    }
}
}  // namespace

std::string gameDataCheck() {
    const std::string folder = dataFolderPath();
    if (folder == CheckedFolder && !DataCheck.empty()) return DataCheck;
    uint64_t h = 0xcbf29ce484222325ull;
    for (const char* part : {"gfx", "maps"}) {
        std::vector<std::string> files;
        // The two folders themselves may be links (a copy of the game folder that shares them).
        dataFilesUnder(folder, part, 0, files);
        for (const std::string& file : files) {
            std::vector<uint8_t> bytes;
            std::string why;
            if (!readWholeFile(folder + file, 64u * 1024 * 1024, bytes, why)) bytes.clear();
            // The size as eight bytes, lowest first, on every machine.
            uint8_t size[8];
            for (int i = 0; i < 8; ++i) size[i] = static_cast<uint8_t>(static_cast<uint64_t>(bytes.size()) >> (8 * i));
            fold(h, file.data(), file.size() + 1);  // with its NUL, so that no name runs into its size
            fold(h, size, sizeof size);
            fold(h, bytes.data(), bytes.size());
        }
    }
    char text[24];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    CheckedFolder = folder;
    DataCheck = text;
    return DataCheck;
}


std::string installedDocument(const std::string& name) {
    namespace fs = std::filesystem;
    std::error_code e;
    const fs::path program = fs::read_symlink("/proc/self/exe", e).parent_path();
    if (program.empty()) return "";
    // A page over 4 KB is installed compressed, as Debian keeps its documentation.
    for (const std::string& file : {name + ".gz", name}) {
        const fs::path page = (program / TW_DOC_FROM_PROGRAM / file).lexically_normal();
        if (fs::is_regular_file(page, e)) return page.string();
    }
    return "";
}

namespace {
// The player's own folder for the game's files, when the backend has one, else the working
// directory. One that cannot be written is said once, here at the start: the game plays on and
// keeps nothing.
std::string playersFolder(const std::string& here) {
    const std::string user = backendUserFolder();
    if (user.empty()) return here;
    std::error_code e;
    std::string why;
    if (!std::filesystem::is_directory(user, e))
        why = std::filesystem::exists(user, e) ? "it is not a folder" : "it cannot be made";
    else if (access(user.c_str(), W_OK | X_OK) != 0)
        why = plainReason(errno);
    SaveFolderUsable = why.empty();
    if (!SaveFolderUsable)
        std::fprintf(stderr, "tumblewick: cannot keep your files in %s (%s): nothing will be kept this time\n",
                     user.c_str(), why.c_str());
    return user;
}
}  // namespace

bool findGameFolders() {
    std::error_code e;
    const std::string here = withSlash(std::filesystem::current_path(e));
    if (!NamedDataFolder.empty()) {
        const std::vector<std::string> named = {withSlash(std::filesystem::absolute(NamedDataFolder, e))};
        if (firstDataFolder(named) != 0) {
            std::fprintf(stderr, "tumblewick: %s\n", missingDataMessage(named).c_str());
            return false;
        }
        DataFolder = named[0];
        SaveFolder = playersFolder(here);
        return true;
    }
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", e).parent_path();
    // An installed program reads the installed data first, whatever folder it is started in
    // holds; then the working directory, then the program's own folder.
    std::vector<std::string> places;
    if (!program.empty()) places.push_back(withSlash(program / TW_DATA_FROM_PROGRAM));
    places.push_back(here);
    if (!program.empty()) places.push_back(withSlash(program));
    const int found = firstDataFolder(places);
    if (found < 0) {
        std::fprintf(stderr, "tumblewick: %s\n", missingDataMessage(places).c_str());
        return false;
    }
    const std::string& data = places[static_cast<size_t>(found)];
    const bool installed = !program.empty() && found == 0;
    if (installed) {
        // The data folder is not the player's to write in; the replay runner writes only where
        // it was started, never the player's best time.
        DataFolder = data;
        SaveFolder = backendKeepsFilesInWorkingFolder() ? here : playersFolder(here);
    } else if (data == here) {
        // Run in its own folder, as the build's game folder is: everything stays there.
        DataFolder = SaveFolder = "";
    } else if (backendKeepsFilesInWorkingFolder()) {
        DataFolder = data;
        SaveFolder = here;
    } else {
        // An unpacked folder of its own, started from elsewhere: the files stay beside it.
        DataFolder = SaveFolder = data;
    }
    return true;
}
