// tumblewick-board: the leaderboard server. Its command line, read through a table of options,
// then the board itself (server.cpp).
#include <malloc.h>
#include <unistd.h>

#include <cctype>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "board/server.h"
#include "board/service.h"

namespace {

// What --version says under the version: who made the board and its licence (LICENSE). It is a
// text the program prints, not this file's own notice, which REUSE.toml gives.
// REUSE-IgnoreStart
const char* const WhoAndLicence = "Copyright 2026 Quorrel. MIT licence.";
// REUSE-IgnoreEnd

// A whole number from MIN to MAX, or false.
bool wholeNumber(const std::string& text, long min, long max, long& value) {
    // Nine digits at most, so the largest text that gets through is 999999999, which fits a long
    // even where that has 32 bits, and stol can neither overflow nor throw. A sign, a space or a
    // point is refused with the other non-digits; leading zeros pass, so 0080 is 80.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    value = std::stol(text);
    return value >= min && value <= max;
}

// Splits at the last colon, since an IPv6 host has colons of its own: [::1]:8080 gives the host
// ::1 and the port 8080. A text with no colon, or with nothing before it, such as :8080, is
// refused, and the options change only once the port has passed.
bool setListen(BoardOptions& o, const std::string& text) {
    const size_t colon = text.rfind(':');
    long port = 0;
    if (colon == std::string::npos || colon == 0 || !wholeNumber(text.substr(colon + 1), 0, 65535, port)) return false;
    o.host = text.substr(0, colon);
    // The brackets only keep an IPv6 host apart from its port, so they are dropped here. More than
    // two characters are asked for, so that [] is not cut down to an empty host.
    if (o.host.size() > 2 && o.host.front() == '[' && o.host.back() == ']') o.host = o.host.substr(1, o.host.size() - 2);
    o.port = static_cast<int>(port);
    return true;
}

// Reads into a long first, so a refused text leaves the option as it was. The bounds given by the
// table all fit an int, so the cast loses nothing; a new row must keep to that.
bool setNumber(int& into, const std::string& text, long min, long max) {
    long value = 0;
    if (!wholeNumber(text, min, max, value)) return false;
    into = static_cast<int>(value);
    return true;
}

// One row serves the variables, the command line and the help alike. The setter returns false for
// a value it refuses, and main then prints argument and help as the reason. It is a plain function
// pointer, so a lambda in the table can capture nothing.
struct Option {
    const char* name;
    const char* argument;
    const char* help;
    bool (*set)(BoardOptions&, const std::string&);
};

// The defaults in parentheses are text for the help only: no row sets one, so a default changed
// elsewhere must be changed here too. A row added here is at once accepted as a variable as well.
const Option Options[] = {
    {"--listen", "HOST:PORT", "where to listen (127.0.0.1:8080; port 0 takes a free one, which the first line names)",
     setListen},
    {"--database", "FILE|URL", "an SQLite file (board.sqlite in $STATE_DIRECTORY or the working folder), or postgresql://... to share one",
     [](BoardOptions& o, const std::string& v) { return !(o.database = v).empty(); }},
    {"--web", "DIR", "the web build served under /play/ (the one beside the program when present); 'none': none",
     [](BoardOptions& o, const std::string& v) { return !(o.web = v).empty(); }},
    {"--replay", "PROGRAM", "a verifier, tumblewick-replay, or a folder of them; again for more (the one beside the program)",
     [](BoardOptions& o, const std::string& v) {
         // Added to the list, not put in place of it: a verifier named by the variable stays when
         // the command line names another, whereas a single-valued option is overwritten.
         if (v.empty()) return false;
         o.runners.push_back(v);
         return true;
     }},
    {"--data", "DIR", "the game data the verifier plays with (the data it finds for itself)",
     [](BoardOptions& o, const std::string& v) { return !(o.verify.dataFolder = v).empty(); }},
    {"--workers", "N", "runs verified at once by this board, 0 to 256 (as many as memory and cores allow; 0: it only serves)",
     [](BoardOptions& o, const std::string& v) { return setNumber(o.workers, v, 0, 256); }},
    {"--verify-cpu", "S", "processor seconds a verification may take (20)",
     [](BoardOptions& o, const std::string& v) { return setNumber(o.verify.cpuSeconds, v, 1, 3600); }},
    {"--verify-wall", "S", "seconds a verification may take on the clock (60)",
     [](BoardOptions& o, const std::string& v) { return setNumber(o.verify.wallSeconds, v, 1, 3600); }},
    {"--verify-memory", "MB", "memory a verification may use (1024)",
     [](BoardOptions& o, const std::string& v) { return setNumber(o.verify.memoryMegabytes, v, 64, 65536); }},
    {"--max-record", "KB", "the largest record taken (4096)",
     [](BoardOptions& o, const std::string& v) {
         // Checked in kilobytes and widened before the multiplication: 4096 becomes 4194304 bytes,
         // and the most that can be asked for is 65536, or 67108864 bytes.
         int kb = 0;
         if (!setNumber(kb, v, 1, 65536)) return false;
         o.maxRecordBytes = static_cast<size_t>(kb) * 1024;
         return true;
     }},
    {"--max-game-time", "H", "hours of game time one record may have its verifier play, its session's start to its finish (8)",
     [](BoardOptions& o, const std::string& v) { return setNumber(o.maxPlayHours, v, 1, 1000); }},
    {"--ipv4-prefix", "BITS", "IPv4 addresses alike in this many leading bits are one client to the limits (32)",
     [](BoardOptions& o, const std::string& v) { return setNumber(o.clients.ipv4Prefix, v, 8, 32); }},
    {"--ipv6-prefix", "BITS", "IPv6 addresses alike in this many leading bits are one client to the limits (64)",
     [](BoardOptions& o, const std::string& v) { return setNumber(o.clients.ipv6Prefix, v, 16, 128); }},
    {"--trusted-proxy", "ADDRESS", "a reverse proxy whose X-Forwarded-For names the client (none; may be given again)",
     [](BoardOptions& o, const std::string& v) {
         // Stored before it is checked, which is harmless because a false answer makes main return
         // before the options are used.
         o.clients.trustedProxies.push_back(v);
         return isAddress(v);
     }},
    {"--connections-per-address", "N", "connections one client may hold open at once (16)",
     [](BoardOptions& o, const std::string& v) { return setNumber(o.connectionsPerClient, v, 1, 100000); }},
    {"--header-wait", "S", "seconds a request's whole header may take to arrive (10)",
     [](BoardOptions& o, const std::string& v) { return setNumber(o.headerSeconds, v, 1, 600); }},
    {"--database-connections", "N", "PostgreSQL connections the requests share, besides one per worker (8)",
     [](BoardOptions& o, const std::string& v) { return setNumber(o.databaseConnections, v, 1, 1000); }},
    {"--retry-pause", "S", "seconds before a run the board could not verify is tried again, doubling each time (10)",
     [](BoardOptions& o, const std::string& v) { return setNumber(o.retryPauseSeconds, v, 0, 3600); }},
    {"--keep-refused", "DAYS", "days a refused run's record is kept after its verdict, its reason for good (30; a fraction for less)",
     [](BoardOptions& o, const std::string& v) {
         // Whole days, or a fraction of one: digits, a point and more digits.
         const size_t point = v.find('.');
         // With no point, the whole text is the first part and the second is empty. For 0.5 they
         // are 0 and 5; for 1.2.3 the second is 2.3, whose point then fails the digit check.
         const std::string whole = v.substr(0, point), part = point == std::string::npos ? "" : v.substr(point + 1);
         // Both sides of a point need digits, so .5 and 30. are refused. The last condition is
         // what tells 30. from a plain 30, as the second part is empty in both.
         if (whole.empty() || whole.size() > 5 || whole.find_first_not_of("0123456789") != std::string::npos ||
             part.size() > 9 || part.find_first_not_of("0123456789") != std::string::npos ||
             (point != std::string::npos && part.empty()))
             return false;
         // Only digits and one point get this far, so stod does not throw and never sees forms it
         // would otherwise take, such as 1e3, inf or a minus sign. Five digits allow up to 99999,
         // hence the bound that follows.
         o.keepRefusedDays = std::stod(v);
         return o.keepRefusedDays <= 36500;
     }},
    {"--confine", "LAYERS", "the verifier's confinements, where the system allows them (network,landlock,seccomp; none: none)",
     [](BoardOptions& o, const std::string& v) { return (o.confine = confineLayers(v)) >= 0; }},
    {"--submits-per-minute", "N", "submissions and removals one address may make a minute (12; 0: no limit)",
     [](BoardOptions& o, const std::string& v) { return setNumber(o.submitsPerMinute, v, 0, 1000000); }},
    {"--requests-per-minute", "N", "requests of any kind one address may make a minute (600; 0: no limit)",
     [](BoardOptions& o, const std::string& v) { return setNumber(o.requestsPerMinute, v, 0, 1000000); }},
};

void printHelp() {
    std::printf("usage: tumblewick-board [OPTION VALUE]...\n"
                "The Tumblewick leaderboard: runs submitted over HTTP are replayed by the game before they are ranked.\n\n");
    // Name and argument are joined first so that the pair is padded as one column; a pair longer
    // than 31 characters would push its help out of line.
    for (const Option& o : Options) std::printf("  %-31s %s\n", (std::string(o.name) + " " + o.argument).c_str(), o.help);
    // These three take no value, so they have no row in the table and no variable: main compares
    // for them by hand, and another such flag needs a line both here and there.
    std::printf("  %-31s %s\n", "--verify-again", "queue again, at the start, every run refused for the board's own fault");
    std::printf("  %-31s %s\n  %-31s %s\n", "--help", "this list", "--version", "the version of the game it verifies");
    std::printf("\nEach option may be given instead as a variable: --max-record as TUMBLEWICK_BOARD_MAX_RECORD.\n");
}

// Asks the system for the running program instead of trusting argv[0], which may be a bare name
// found through PATH. If the link cannot be read the result is an empty path, and what is joined
// to it is then relative to the working folder.
std::filesystem::path programFolder() {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
}

// The web build beside the program: build/game/../web in a build, share/tumblewick/web installed.
std::string webBesideProgram() {
    const std::filesystem::path here = programFolder();
    // The first folder that holds an index.html wins, so the order matters. The path is made
    // canonical to take out the .. steps; an empty text means that none was found.
    for (const std::filesystem::path& dir : {here / "web", here / ".." / "web", here / ".." / "share" / "tumblewick" / "web"}) {
        std::error_code error;
        if (std::filesystem::is_regular_file(dir / "index.html", error)) return std::filesystem::canonical(dir, error).string();
    }
    return "";
}

}  // namespace

// The variable that may give an option instead of the command line: --max-record is
// TUMBLEWICK_BOARD_MAX_RECORD. A service's configuration file sets them, so that nothing in it,
// a database's password least of all, is on a command line every user of the machine can read.
std::string variableFor(const char* option) {
    // Skips the two dashes, so every name in the table must begin with them. Digits pass through
    // toupper unchanged: --ipv4-prefix becomes TUMBLEWICK_BOARD_IPV4_PREFIX.
    std::string name = "TUMBLEWICK_BOARD_";
    for (const char* c = option + 2; *c; ++c) name += *c == '-' ? '_' : static_cast<char>(std::toupper(*c));
    return name;
}

// Requests of megabytes (a record, a chunked body refused at the limit) come and go on every HTTP
// thread: each such block is mapped for itself and given back to the system when it is freed
// (glibc would otherwise raise its threshold past the first one freed and keep every later one
// in its heaps), and the threads share a few heaps rather than one each, which a load leaves
// full of holes the system never gets back.
const int LargeBlockBytes = 256 * 1024;
const int Heaps = 4;

// Variables are read first and the command line after them, so the latter wins for a single-valued
// option. Defaults that depend on other options are filled in only then, and paths are settled
// last. A refused option or path ends with status 2, before the board starts.
int main(int argc, char** argv) {
    // Set before any large block is asked for or any thread started, since the limits govern later
    // allocations and do not move what is already in a heap.
    mallopt(M_MMAP_THRESHOLD, LargeBlockBytes);
    mallopt(M_ARENA_MAX, Heaps);
    BoardOptions options;
    options.database = defaultDatabase();
    // Kept apart from the number itself, because 0 workers is a valid choice and could not be told
    // from none given.
    bool workersGiven = false;
    for (const Option& o : Options) {
        const std::string variable = variableFor(o.name);
        const char* value = std::getenv(variable.c_str());
        // A variable set to nothing counts as not set, so a configuration file may leave one
        // blank.
        if (!value || !*value) continue;
        if (!o.set(options, value)) {
            std::fprintf(stderr, "tumblewick-board: %s (for %s) needs %s: %s\n", variable.c_str(), o.name, o.argument, o.help);
            return 2;
        }
        workersGiven = workersGiven || std::string(o.name) == "--workers";
    }
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help") {
            printHelp();
            return 0;
        }
        if (arg == "--verify-again") {
            options.verifyAgain = true;
            continue;
        }
        if (arg == "--version") {
            std::printf("tumblewick-board %s\n%s\n", TW_VERSION, WhoAndLicence);
            return 0;
        }
        // Names must match in full, so --max-record=64 is an unknown option: the value is a
        // separate argument.
        const Option* found = nullptr;
        for (const Option& o : Options)
            if (arg == o.name) found = &o;
        if (!found) {
            std::fprintf(stderr, "tumblewick-board: unknown option %s (--help lists them)\n", arg.c_str());
            return 2;
        }
        // The count is tested first, so a last option without its value never reaches the setter.
        // Whatever follows is taken as the value, even if it begins with dashes.
        if (i + 1 >= argc || !found->set(options, argv[i + 1])) {
            std::fprintf(stderr, "tumblewick-board: %s needs %s: %s\n", found->name, found->argument, found->help);
            return 2;
        }
        ++i;
    }
    for (int i = 1; i < argc; ++i) workersGiven = workersGiven || std::string(argv[i]) == "--workers";
    // Worked out only now because it depends on the memory one verification may use, which either
    // source may have changed.
    if (!workersGiven) options.workers = defaultWorkers(options.verify.memoryMegabytes);
    if (options.runners.empty()) options.runners.push_back((programFolder() / "tumblewick-replay").string());
    std::error_code error;
    // A folder stands for every program in it, in the order of their names.
    std::vector<std::string> runners;
    for (const std::string& given : options.runners) {
        // A path that is no folder is kept even if nothing is there; whether it can be run is not
        // looked at here.
        if (!std::filesystem::is_directory(given, error)) {
            runners.push_back(std::filesystem::absolute(given, error).string());
            continue;
        }
        std::vector<std::string> inside;
        for (const auto& entry : std::filesystem::directory_iterator(given, error))
            if (entry.is_regular_file(error) && access(entry.path().c_str(), X_OK) == 0)
                inside.push_back(std::filesystem::absolute(entry.path(), error).string());
        // A directory is listed in no set order, so each folder is sorted by itself, while the
        // order in which the options were given is kept: a folder with b and a, then a program p,
        // gives a, b, p.
        std::sort(inside.begin(), inside.end());
        // A folder that cannot be read ends up here too, since its listing is then empty.
        if (inside.empty()) {
            std::fprintf(stderr, "tumblewick-board: %s holds no verifier\n", given.c_str());
            return 2;
        }
        runners.insert(runners.end(), inside.begin(), inside.end());
    }
    options.runners = runners;
    // Left empty when not given, which stands for the data the verifier finds for itself.
    if (!options.verify.dataFolder.empty())
        options.verify.dataFolder = std::filesystem::absolute(options.verify.dataFolder, error).string();
    // Tested before the empty case, so that none is not answered with a search beside the program.
    // Only a folder named by the user has to hold a web build; when the search finds nothing, the
    // board starts all the same.
    if (options.web == "none")
        options.web.clear();
    else if (options.web.empty())
        options.web = webBesideProgram();
    else if (!std::filesystem::is_regular_file(std::filesystem::path(options.web) / "index.html", error)) {
        std::fprintf(stderr, "tumblewick-board: %s holds no web build (no index.html): make web builds one\n",
                     options.web.c_str());
        return 2;
    }
    return runBoard(options);
}
