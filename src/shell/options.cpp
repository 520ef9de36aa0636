/*
 * Turns the command lines of the game and its two replay programs into option structs, and answers
 * the ones that ask for no game. A parser neither prints nor exits: it leaves one message in
 * `error` and returns. The caller hands that message, the help and version flags and the help text
 * to answeredWithoutPlaying, which prints and picks the exit status. An option's value is the
 * argument right after it, so there is no `--data=DIR` form.
 */
#include "shell/options.h"

#include "platform/data_folders.h"

#include <cstdio>


// TW_VERSION, the release, is set once in CMakeLists.txt.
const char* const GameVersion = TW_VERSION;

namespace {
// What --version says under the version: who made the game and the licences it is under (LICENSE).
// It is a text the program prints, not this file's own notice, which REUSE.toml gives.
// REUSE-IgnoreStart
const char* const LicenceLine =
    "Copyright 2026 Quorrel. MIT licence; the pictures, maps, sounds and font CC BY 4.0.";
// REUSE-IgnoreEnd
constexpr int LargestScale = 8;

// Takes one or two decimal digits and nothing else, so value cannot pass 99 or overflow. "47" goes
// 0, 4, 4 * 10 + 7 = 47, and "08" reads as 8. After a bad character value holds what was read so
// far, so it counts only when the result is true.
bool wholeNumber(const std::string& text, int& value) {
    if (text.empty() || text.size() > 2) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}
}  // namespace

// The loop ends at the first error, so the message is about the leftmost bad argument. Of two
// options that contradict each other the last one wins: `--fullscreen --windowed` ends with
// fullscreen 0.
GameOptions parseGameOptions(const std::vector<std::string>& args) {
    GameOptions o;
    for (size_t i = 0; i < args.size() && o.error.empty(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--fullscreen" || a == "--windowed") {
            o.fullscreen = a == "--fullscreen";
        } else if (a == "--scale") {
            // The order of these tests matters: hasValue guards args[i + 1], and wholeNumber must
            // fill o.scale before its range is looked at. "0" and "9" are whole numbers and fail
            // on the range.
            if (!hasValue || !wholeNumber(args[i + 1], o.scale) || o.scale < 1 || o.scale > LargestScale)
                o.error = "--scale takes a whole number from 1 to " + std::to_string(LargestScale);
            ++i;
        } else if (a == "--data") {
            if (!hasValue || args[i + 1].empty()) o.error = "--data takes the folder holding gfx/, maps/ and wav/";
            else o.dataFolder = args[i + 1];
            // Steps over the value, which would otherwise be read as an option in its turn.
            // Whatever follows is the value, even if it looks like an option: `--data --help`
            // names a folder called --help.
            ++i;
        } else if (a == "--shadow") {
            if (!hasValue || args[i + 1].empty()) o.error = "--shadow takes a run's record";
            else o.shadow = args[i + 1];
            ++i;
        } else {
            o.error = "unknown option " + a + " (--help lists the options)";
        }
    }
    return o;
}

// The range of --scale is written out in this text, so it has to change together with
// LargestScale.
std::string gameOptionsHelp() {
    return "usage: tumblewick [OPTION]...\n"
           "Tumblewick, a small adventure game: press F1 in the game for its keys.\n"
           "\n"
           "  --fullscreen   start on the whole screen (F11 or Alt+Enter switches)\n"
           "  --windowed     start in a window\n"
           "  --scale N      start with the picture N times its size (1 to 8)\n"
           "  --data DIR     read the game's data (gfx/, maps/, wav/) from DIR\n"
           "  --shadow FILE  race the shadow of that run's record in this session\n"
           "  --help         print this and leave\n"
           "  --version      print the version and leave\n";
}

// program must not be null. Just the exact name tumblewick-watch selects the watcher, for which
// --verify, --identity and --shadow-table fall through to the unknown option message. A lone "-"
// is taken as a script's name, since an option needs something after the dash.
ReplayOptions parseReplayOptions(const std::vector<std::string>& args, const char* program) {
    ReplayOptions o;
    const bool watch = std::string(program) == "tumblewick-watch";
    const char* what = watch ? "record" : "script";
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") o.help = true;
        else if (a == "--version") o.version = true;
        else if (a == "--verify" && !watch) o.verify = true;
        else if (a == "--identity" && !watch) o.identity = true;
        else if (a == "--shadow-table" && !watch) o.shadowTable = true;
        else if (a == "--shadow") {
            if (i + 1 >= args.size() || args[i + 1].empty()) o.error = "--shadow takes a run's record";
            else o.shadow = args[++i];
        }
        else if (a == "--data") {
            if (i + 1 >= args.size() || args[i + 1].empty()) o.error = "--data takes the folder holding gfx/, maps/ and wav/";
            else o.dataFolder = args[++i];
        } else if (a.size() > 1 && a[0] == '-') o.error = "unknown option " + a + " (--help lists the options)";
        else if (o.script.empty()) o.script = a;
        else o.error = std::string("one ") + what + " at a time: " + a + " is one too many";
        // Leaves before a later argument, or the checks of combinations below, can replace the
        // first message.
        if (!o.error.empty()) return o;
    }
    // Options come in any order, so combinations can be judged only after the last one. --help,
    // --version and --identity do without a script; --shadow-table does not, and without its
    // record it ends in the last branch.
    if (o.identity && (o.verify || !o.script.empty())) o.error = "--identity takes no script";
    else if (o.shadowTable && (o.verify || !o.shadow.empty())) o.error = "--shadow-table takes only a record";
    else if (!o.help && !o.version && !o.identity && o.script.empty())
        o.error = std::string("no ") + what + " given (usage: " + program + (watch ? " RECORD)" : " SCRIPT)");
    return o;
}

std::string replayOptionsHelp() {
    const std::string format = installedDocument("replay.md");
    return "usage: tumblewick-replay [--verify] [--data DIR] [--shadow FILE] SCRIPT\n"
           "       tumblewick-replay --identity [--data DIR]\n"
           "       tumblewick-replay --shadow-table [--data DIR] RECORD\n"
           "Plays the game on a virtual screen and clock under a replay script; the format is in\n" +
           (format.empty() ? "docs/replay.md in the game's source" : format) + ".\n"
           "\n"
           "  --verify       replay a run's record as fast as it goes, write nothing, and print\n"
           "                 whether it finishes in the in-game time it claims, as one line of JSON\n"
           "  --identity     print the version, rules and game data a record must be made by and\n"
           "                 with to verify here, as one line of JSON, and leave\n"
           "  --shadow FILE  race the shadow of that run's record (F3 shows it)\n"
           "  --shadow-table write where the record's run was at each moment of its game, for a\n"
           "                 shadow, and leave\n"
           "  --data DIR     read the game's data (gfx/, maps/, wav/) from DIR\n"
           "  --help         print this and leave\n"
           "  --version      print the version and leave\n";
}

std::string watchOptionsHelp() {
    return "usage: tumblewick-watch [--data DIR] [--shadow FILE] RECORD\n"
           "Plays a run's record (runs/best.txt) in a window at the game's own speed; Escape stops it.\n"
           "What it writes goes to a folder of its own under TMPDIR, removed when it ends.\n"
           "\n"
           "  --data DIR     read the game's data (gfx/, maps/, wav/) from DIR\n"
           "  --shadow FILE  the run whose shadow the record raced, to show it again\n"
           "  --help         print this and leave\n"
           "  --version      print the version and leave\n";
}

// An error wins over help, and help over the version. The error goes to stderr, so stdout carries
// just what was asked for. status becomes 0 even when the result is false, so it means something
// only after true.
bool answeredWithoutPlaying(const char* program, const std::string& error, bool help, bool version,
                            const std::string& helpText, int& status) {
    status = 0;
    if (!error.empty()) {
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        status = 2;
    } else if (help) {
        std::fputs(helpText.c_str(), stdout);
    } else if (version) {
        std::printf("%s %s\n%s\n", program, GameVersion, LicenceLine);
    } else {
        return false;
    }
    return true;
}
