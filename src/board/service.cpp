// The board as a service: its files, its addresses, its worker count and its log (service.h).
#include "board/service.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <unordered_map>

namespace {

const size_t AddressKeyBytes = 32;
// What the board keeps for itself beside its verifiers: its threads, its pages and its database.
const long long BoardOwnMegabytes = 256;
const int RefusalLogSeconds = 60;
const int WorkersAtMost = 256;

std::string AddressKey;

std::mutex RefusalLock;
using Clock = std::chrono::steady_clock;
std::unordered_map<std::string, Clock::time_point> RefusalsLogged;
Clock::time_point RefusalsSwept;

// Fills the buffer with random bytes from the kernel, or says it could not.
bool randomBytes(unsigned char* bytes, size_t n) {
    size_t got = 0;
    while (got < n) {
        const ssize_t r = getrandom(bytes + got, n - got, 0);
        if (r > 0)
            got += static_cast<size_t>(r);
        else if (r < 0 && errno != EINTR)
            return false;
    }
    return true;
}

bool isPostgres(const std::string& where) {
    return where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0;
}

// The folder of an SQLite file named on the command line: "." for a bare name.
std::filesystem::path folderOf(const std::string& file) {
    const std::filesystem::path parent = std::filesystem::path(file).parent_path();
    return parent.empty() ? std::filesystem::path(".") : parent;
}

// A number from a control group's file, or -1 when it says none ("max") or cannot be read.
long long limitIn(const std::string& path) {
    std::ifstream in(path);
    std::string text;
    if (!(in >> text) || text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return -1;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    return value >= (1LL << 60) ? -1 : value;  // the first version's way of saying none
}

// The memory this process's control group may use, or -1 when it has no limit of its own.
long long groupMemoryLimit() {
    std::ifstream groups("/proc/self/cgroup");
    std::string line;
    long long least = -1;
    while (std::getline(groups, line)) {
        const size_t first = line.find(':'), second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        const std::string controllers = line.substr(first + 1, second - first - 1), path = line.substr(second + 1);
        std::string file;
        if (controllers.empty())
            file = "/sys/fs/cgroup" + path + "/memory.max";
        else if (controllers == "memory")
            file = "/sys/fs/cgroup/memory" + path + "/memory.limit_in_bytes";
        else
            continue;
        const long long limit = limitIn(file);
        if (limit > 0 && (least < 0 || limit < least)) least = limit;
    }
    return least;
}

}  // namespace

std::string stateFolder() {
    const char* given = std::getenv("STATE_DIRECTORY");
    if (!given || !*given) return "";
    const std::string all = given;
    return all.substr(0, all.find(':'));  // the first, when the unit names several
}

std::string defaultDatabase() {
    const std::string folder = stateFolder();
    return folder.empty() ? "board.sqlite" : folder + "/board.sqlite";
}

std::string prepareSqliteFolder(const std::string& file) {
    if (isPostgres(file)) return "";
    const std::filesystem::path folder = folderOf(file);
    std::error_code error;
    if (std::filesystem::exists(folder, error)) return "";
    // Made with the board's own mask (0077), so the folder is its user's alone.
    std::filesystem::create_directories(folder, error);
    if (error) return "its folder " + folder.string() + " cannot be made: " + error.message();
    chmod(folder.c_str(), 0700);
    return "";
}

void tightenSqliteFiles(const std::string& file) {
    if (isPostgres(file)) return;
    for (const char* side : {"", "-wal", "-shm", "-journal"}) {
        const std::string path = file + side;
        struct stat st{};
        if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0077) != 0)
            chmod(path.c_str(), st.st_mode & 0700);
    }
}

std::string loadAddressKey(const std::string& database) {
    std::string folder = stateFolder();
    if (folder.empty() && !isPostgres(database)) folder = folderOf(database).string();
    unsigned char key[AddressKeyBytes];
    if (folder.empty()) {
        if (!randomBytes(key, sizeof key)) return "no random key can be made for the addresses";
        AddressKey.assign(reinterpret_cast<char*>(key), sizeof key);
        return "";
    }
    const std::string path = folder + "/address.key";
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0) {
        const ssize_t n = read(fd, key, sizeof key);
        close(fd);
        if (n != static_cast<ssize_t>(sizeof key)) return path + " is not a key the board made";
        AddressKey.assign(reinterpret_cast<char*>(key), sizeof key);
        return "";
    }
    if (!randomBytes(key, sizeof key)) return "no random key can be made for the addresses";
    const std::string fresh = path + ".new";
    const int out = open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    const bool written = out >= 0 && write(out, key, sizeof key) == static_cast<ssize_t>(sizeof key) && fsync(out) == 0;
    if (out >= 0) close(out);
    if (!written || rename(fresh.c_str(), path.c_str()) != 0) {
        unlink(fresh.c_str());
        return path + " cannot be written: " + std::strerror(errno);
    }
    AddressKey.assign(reinterpret_cast<char*>(key), sizeof key);
    return "";
}

std::string addressHash(const std::string& address) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), AddressKey.data(), static_cast<int>(AddressKey.size()),
         reinterpret_cast<const unsigned char*>(address.data()), address.size(), digest, &length);
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length && i < 16; ++i) {
        text += digits[digest[i] >> 4];
        text += digits[digest[i] & 15];
    }
    return text;
}

int defaultWorkers(int verifierMegabytes) {
    const long long cores = std::max(1u, std::thread::hardware_concurrency());
    long long memory = static_cast<long long>(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGESIZE);
    const long long group = groupMemoryLimit();
    if (group > 0 && (memory <= 0 || group < memory)) memory = group;
    long long fit = cores;
    if (memory > 0 && verifierMegabytes > 0)
        fit = (memory / (1024 * 1024) - BoardOwnMegabytes) / verifierMegabytes;
    return static_cast<int>(std::max(1LL, std::min({cores, fit, static_cast<long long>(WorkersAtMost)})));
}

std::string databaseShown(const std::string& where) {
    if (!isPostgres(where)) {
        std::error_code error;
        const std::filesystem::path full = std::filesystem::absolute(where, error);
        return error ? where : full.lexically_normal().string();
    }
    // postgresql://user:password@host/...: the password never reaches the log.
    const size_t scheme = where.find("://") + 3;
    const size_t at = where.find('@', scheme), slash = where.find('/', scheme);
    if (at == std::string::npos || (slash != std::string::npos && slash < at)) return where;
    const size_t colon = where.find(':', scheme);
    if (colon == std::string::npos || colon > at) return where;
    return where.substr(0, colon) + where.substr(at);
}

void logLine(const std::string& text) {
    std::fprintf(stderr, "tumblewick-board: %s\n", text.c_str());
    std::fflush(stderr);
}

void logRefusal(const std::string& address, const std::string& reason) {
    const auto now = Clock::now();
    {
        std::lock_guard<std::mutex> hold(RefusalLock);
        // What is older than a minute is of no more use: the addresses are not kept past it.
        if (now - RefusalsSwept >= std::chrono::seconds(RefusalLogSeconds)) {
            for (auto it = RefusalsLogged.begin(); it != RefusalsLogged.end();)
                it = now - it->second >= std::chrono::seconds(RefusalLogSeconds) ? RefusalsLogged.erase(it) : std::next(it);
            RefusalsSwept = now;
        }
        auto [it, fresh] = RefusalsLogged.try_emplace(address + " " + reason, now);
        if (!fresh) {
            if (now - it->second < std::chrono::seconds(RefusalLogSeconds)) return;
            it->second = now;
        }
    }
    logLine(address + " " + reason + " (said once a minute at most)");
}
