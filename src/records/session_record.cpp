#include "records/session_record.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>

#include "model/game_state.h"
#include "platform/data_folders.h"
#include "platform/files.h"
#include "platform/key_names.h"
#include "platform/key_record.h"
#include "platform/settings.h"
#include "platform/window.h"
#include "records/rules.h"
#include "records/run_timer.h"
#include "records/shadow.h"

const char* const LastSessionName = "last-session.txt";
const char* const RunsFolderName = "runs";

namespace {
// The game's version as its records name it: which build made a record, said and never a reason
// to refuse one (its rules number and its game data are).
const char* const RecordVersion = "v" TW_VERSION;
const char* const SessionHeading = "# Tumblewick session record";
const char* const RunHeading = "# Tumblewick run record";
const char* const EndLine = "# end: check ";
const char* const BestRecordName = "best.txt";
const char* const BestSplitsName = "best.json";
// Read and written in the order of its keys, by one type for both (the browser's download is the
// smaller for it).
using Json = nlohmann::ordered_json;

bool Kept = false;
bool WritesLastSession = false;
bool StartedUp = false;  // the game got as far as its window
std::chrono::steady_clock::time_point StartedAt;
std::time_t StartedDate = 0;

// What the session began with, written at the head of its records.
int HeadBest = DefaultBestTime;
std::vector<Split> HeadSplits;
int HeadBestGame = 0;  // which of its session's games the best run was, when known
bool HeadTimerShown = false;
bool HeadShadowShown = false;
bool HeadHelpDue = false;  // the help page came up before the first title, as at a first start

GameFinished Finished;        // the last game finished
int GamesBegun = 0;            // games begun since start-up
int LastState = StateTitle;

std::string dateText(std::time_t when, const char* format) {
    std::tm local{};
    localtime_r(&when, &local);
    char text[64];
    std::strftime(text, sizeof text, format, &local);
    return text;
}

// FNV-1a over the lines, each counted with a plain line end, so that a record whose line ends
// were changed on the way (a mail, another system) still checks.
void foldCheck(uint32_t& h, const std::string& text) {
    for (char c : text) {
        if (c == '\r') continue;
        h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    }
}

uint32_t checkOf(const std::string& text) {
    uint32_t h = 2166136261u;
    foldCheck(h, text);
    return h;
}

std::string hex8(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", v);
    return text;
}

std::string keyLine(const char* verb, int scancode) {
    const std::string name = keyNameOf(scancode);
    if (name.empty()) return std::string("# a key without a name: ") + verb + " " + std::to_string(scancode);
    return std::string(verb) + " " + name;
}

// A wait of `ms`, as lines no longer than a script line takes.
void writeWait(std::string& out, long long ms) {
    for (; ms > 0; ms -= LongestScriptWait) out += "wait " + std::to_string(std::min(ms, LongestScriptWait)) + "\n";
}

// The kept events as script lines, then a wait up to endMs.
void writeEvents(std::string& out, long long endMs) {
    const std::vector<KeptKeyEvent>& events = keptKeyEvents();
    long long cursor = 0;
    for (size_t i = 0; i < events.size() && events[i].timeMs <= endMs; ++i) {
        const KeptKeyEvent& e = events[i];
        if (e.timeMs > cursor) {
            writeWait(out, e.timeMs - cursor);
            cursor = e.timeMs;
        }
        const int value = static_cast<int>(e.value);
        switch (e.kind) {
            case KeptDown: {
                // A key that types its character at once (or types none) is a `press`, as a
                // script writes it; one whose character did not come with it, a `down`.
                const int typed = typedCharacterOf(value);
                const bool typesItself = typed >= 0 && i + 1 < events.size() && events[i + 1].kind == KeptTyped &&
                                         events[i + 1].value == typed && events[i + 1].timeMs == e.timeMs;
                if (typesItself) ++i;
                // A press let go of with nothing else between is a `hold`.
                const size_t next = i + 1;
                const bool held = (typesItself || typed < 0) && !keyNameOf(value).empty() && next < events.size() &&
                                  events[next].kind == KeptUp && events[next].value == value &&
                                  events[next].timeMs > e.timeMs && events[next].timeMs <= endMs &&
                                  events[next].timeMs - e.timeMs <= LongestScriptWait;
                if (held) {
                    out += "hold " + keyNameOf(value) + " " + std::to_string(events[next].timeMs - e.timeMs) + "\n";
                    cursor = events[next].timeMs;
                    i = next;
                    break;
                }
                out += keyLine(typesItself || typed < 0 ? "press" : "down", value) + "\n";
                break;
            }
            case KeptUp: out += keyLine("release", value) + "\n"; break;
            case KeptTyped:
                if (value >= 32 && value <= 126) out += std::string("type ") + static_cast<char>(value) + "\n";
                else out += "typecode " + std::to_string(value) + "\n";
                break;
            case KeptLetGo: out += "letgo\n"; break;
            case KeptClock: out += "clock " + std::to_string(e.value) + "\n"; break;
            case KeptConvenience: out += keyLine("press", value) + "\n"; break;
            case KeptShadow: out += "shadow " + hex8(static_cast<uint32_t>(e.value)) + "\n"; break;
            default: break;
        }
    }
    if (endMs > cursor) writeWait(out, endMs - cursor);
}

bool writeText(const std::string& path, const std::string& text) {
    std::string why;
    if (writeFileAtomically(path, text.data(), text.size(), &why)) return true;
    // (A save folder that cannot be written was said once, at the start.)
    if (saveFolderUsable()) std::fprintf(stderr, "tumblewick: cannot write %s: %s\n", path.c_str(), why.c_str());
    return false;
}

std::string runPath(const std::string& name) { return savePath(std::string(RunsFolderName) + "/" + name); }
std::string runName(const std::string& name) { return std::string(RunsFolderName) + "/" + name; }

// Why a record is not of this data folder's game data ("" when it is).
std::string dataProblem(const RecordHeader& h);

// A record file, scanned whole a line at a time; false with why when it cannot be read at all.
bool scanRecordFile(const std::string& path, RecordScan& scan, std::string& why, bool& missing) {
    LineFile lines;
    missing = false;
    if (!openLineFile(lines, path, LargestRecord, why)) {
        missing = lines.file.missing;
        return false;
    }
    for (std::string line; readLine(lines, line);) scanRecordLine(scan, line);
    closeLineFile(lines);
    return true;
}

// The best run's splits, when runs/best.txt is a sound run of this build and this data; a
// damaged or foreign one is said so (refused). runs/best.json is made again from it whenever it
// is not its companion (missing, torn from another run, edited, re-saved by another tool).
bool readBestRun(std::vector<Split>& splits, bool& refused, int* game = nullptr) {
    refused = false;
    RecordScan scan;
    std::string why;
    bool missing = false;
    std::string problem;
    if (!scanRecordFile(runPath(BestRecordName), scan, why, missing)) {
        BinaryFile splitsFile;
        const bool orphan = openExactForReading(splitsFile, runPath(BestSplitsName)) || !splitsFile.missing;
        closeFile(splitsFile);
        if (missing && !orphan) return false;  // no best run yet
        problem = runName(BestRecordName) + (missing ? " is missing" : ": " + why);
    } else if (const std::string p = recordScanProblem(scan, true); !p.empty() && p != recordRulesProblem(scan.header)) {
        problem = runName(BestRecordName) + " " + p;
    } else if (const std::string run = runHeaderProblem(scan.header); !run.empty()) {
        problem = runName(BestRecordName) + " " + run;
    } else if (!p.empty()) {
        // A run of other rules is still the fastest game played: it stays the best run for its
        // times and splits, and a faster game takes its place. Only W cannot play it here.
        std::fprintf(stderr, "tumblewick: the best run %s: it stays the best run for its times and splits, and W cannot play it here\n",
                     p.substr(0, p.find(", and would not play the same")).c_str());
    }
    if (!problem.empty()) {
        std::fprintf(stderr, "tumblewick: the best run is refused: %s\n", problem.c_str());
        refused = true;
        return false;
    }
    splits = scan.header.splits;
    if (game) *game = scan.header.game > 0 ? scan.header.game : 0;
    std::vector<uint8_t> bytes;
    std::vector<Split> companion;
    std::string check;
    const bool read = readWholeFile(runPath(BestSplitsName), 1024 * 1024, bytes, why) &&
                      readSplitsJson(std::string(bytes.begin(), bytes.end()), companion, why, &check);
    if (!read || check != scan.header.check || companion != splits) {
        if (read) why = "it belongs to another run";
        if (writeText(runPath(BestSplitsName),
                      splitsJson(splits, BestRecordName, scan.header.check, scan.header.tookMs, scan.header.version)))
            std::fprintf(stderr, "tumblewick: %s was not %s's (%s): written again from it\n",
                         runName(BestSplitsName).c_str(), runName(BestRecordName).c_str(), why.c_str());
    }
    return true;
}

// A refused best run is set aside, never lost: best-refused.txt and .json, then -2, -3, ...
void setBestRunAside() {
    std::string stem = "best-refused";
    struct stat there;
    for (int n = 2; lstat(runPath(stem + ".txt").c_str(), &there) == 0 || lstat(runPath(stem + ".json").c_str(), &there) == 0;
         ++n)
        stem = "best-refused-" + std::to_string(n);
    std::rename(runPath(BestRecordName).c_str(), runPath(stem + ".txt").c_str());
    std::rename(runPath(BestSplitsName).c_str(), runPath(stem + ".json").c_str());
}

// "2026-12-21_03.33.34_in-game-4m31.5s", with -2, -3 ... when the name is taken.
std::string runFileName(long long ms) {
    const long long tenths = ms / 100;
    std::string time = std::to_string(tenths / 600) + "m" + (tenths / 10 % 60 < 10 ? "0" : "") +
                       std::to_string(tenths / 10 % 60) + "." + std::to_string(tenths % 10) + "s";
    const std::string stem = dateText(std::time(nullptr), "%Y-%m-%d_%H.%M.%S") + "_in-game-" + time;
    std::string name = stem;
    struct stat there;
    for (int n = 2; lstat(runPath(name + ".txt").c_str(), &there) == 0; ++n) name = stem + "-" + std::to_string(n);
    return name;
}

// Written as the completion page appears, before it shows: a session that ends on that page (a
// window closed, a tab reloaded, a script cut there) has its run kept all the same. False when
// the record or its splits could not be written.
bool writeFinishedRun() {
    const long long ms = Finished.inGameMs;
    mkdir(savePath(RunsFolderName).c_str(), 0755);  // the save folder holds it; already there is fine
    const std::string name = runFileName(ms);
    const std::string record = sessionRecordText(true, gameTimeMs() + 1);
    const RecordHeader header = recordHeaderOf(record);
    const std::string json = splitsJson(Finished.splits, name + ".txt", header.check, Finished.realMs);
    if (!writeText(runPath(name + ".txt"), record) || !writeText(runPath(name + ".json"), json)) return false;
    std::vector<Split> best;
    bool refused = false;
    if (readBestRun(best, refused)) {
        if (ms >= best.back().ms) return true;  // not a new best: the best run stays as it is
    } else if (refused) {
        setBestRunAside();  // the new run takes its place
    }
    // The record is the best run whole, in one rename; its splits file follows it.
    return writeText(runPath(BestRecordName), record) &&
           writeText(runPath(BestSplitsName), splitsJson(Finished.splits, BestRecordName, header.check, Finished.realMs));
}

// The record runs a millisecond past the moment it was written: its replay plays through the
// pass in which it was written (where the game was left) and stops at that pass's pause. A
// program ending inside a pause (its window closed) has played that pass already: its record
// stops at that pause.
void writeLastSession() {
    const long long end = insidePause() ? gameTimeMs() : gameTimeMs() + 1;
    writeText(savePath(LastSessionName), sessionRecordText(false, end));
}

// ---------------------------------------------------------------------------------------------
// The header's lines, one row a key: what each reads into the header.
bool readNumber(const std::string& text, size_t at, long long& value) {
    size_t digits = 0;
    value = 0;
    while (at + digits < text.size() && text[at + digits] >= '0' && text[at + digits] <= '9' && digits < 15)
        value = value * 10 + (text[at + digits++] - '0');
    return digits > 0 && (at + digits == text.size() || text[at + digits] < '0' || text[at + digits] > '9');
}

// "4:33.2 (273290 ms)": the milliseconds in the brackets.
bool readTimeInBrackets(const std::string& value, long long& ms) {
    const size_t open = value.find('(');
    if (open == std::string::npos || !readNumber(value, open + 1, ms)) return false;
    const size_t after = value.find_first_not_of("0123456789", open + 1);
    return after != std::string::npos && value.compare(after, 3, " ms") == 0;
}

// A rules line holds a number (1 to 9 digits, no leading 0), or, in a record made before the rules
// had one, the 16 hex digits of its build's check.
bool allOf(const std::string& text, const char* digits) {
    return !text.empty() && text.find_first_not_of(digits) == std::string::npos;
}
bool rulesLineReads(const std::string& v) {
    return (allOf(v, "0123456789") && v.size() <= 9 && v[0] != '0') || (v.size() == 16 && allOf(v, "0123456789abcdef"));
}

struct HeaderField {
    const char* key;   // "# KEY: value"
    const char* name;  // as a message names the line
    bool (*read)(RecordHeader& header, const std::string& value);
    bool repeats;  // the line may come more than once
};

const HeaderField HeaderFields[] = {
    {"version", "version", [](RecordHeader& h, const std::string& v) { return !(h.version = v).empty(); }, false},
    {"rules", "rules", [](RecordHeader& h, const std::string& v) { return rulesLineReads(h.rules = v); }, false},
    {"data", "data", [](RecordHeader& h, const std::string& v) { return !(h.data = v).empty(); }, false},
    {"date", "date",
     [](RecordHeader& h, const std::string& v) {
         h.date = v.substr(0, v.find(" ("));
         return true;
     },
     false},
    {"in-game", "in-game", [](RecordHeader& h, const std::string& v) { return readTimeInBrackets(v, h.inGameMs); }, false},
    {"took", "took", [](RecordHeader& h, const std::string& v) { return readTimeInBrackets(v, h.tookMs); }, false},
    {"run-start", "run-start", [](RecordHeader& h, const std::string& v) { return readNumber(v, 0, h.runStartMs); },
     false},
    {"game", "game",
     [](RecordHeader& h, const std::string& v) {
         long long game = 0;
         if (!readNumber(v, 0, game) || game < 1 || game > 1000000000) return false;
         h.game = static_cast<int>(game);
         return true;
     },
     false},
    {"split", "split",
     [](RecordHeader& h, const std::string& v) {
         const size_t blank = v.find(' ');
         long long ms = 0;
         if (blank == std::string::npos || blank == 0 || !readNumber(v, blank + 1, ms) ||
             v.find(' ', blank + 1) != std::string::npos)
             return false;
         h.splits.push_back({v.substr(0, blank), ms});
         return true;
     },
     true},
};

void readHeaderLine(RecordScan& scan, const std::string& line) {
    const size_t colon = line.find(": ");
    if (line.rfind("# ", 0) != 0 || colon == std::string::npos) {
        scan.inHeader = false;
        return;
    }
    const std::string key = line.substr(2, colon - 2), value = line.substr(colon + 2);
    for (size_t i = 0; i < sizeof HeaderFields / sizeof HeaderFields[0]; ++i) {
        const HeaderField& field = HeaderFields[i];
        if (key != field.key) continue;
        const bool again = (scan.seen >> i) & 1;
        scan.seen |= 1u << i;
        if (((again && !field.repeats) || !field.read(scan.header, value)) && scan.damage.empty())
            scan.damage = std::string("its ") + field.name + " line cannot be read";
    }
}

// A whole text, a line at a time.
RecordScan scanText(const std::string& text) {
    RecordScan scan;
    const size_t bom = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    for (size_t at = bom; at < text.size();) {
        const size_t end = text.find('\n', at);
        scanRecordLine(scan, text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return scan;
}
}  // namespace

std::string shownText(const std::string& text, size_t longest) {
    std::string shown;
    for (size_t i = 0; i < text.size(); ++i) {
        if (shown.size() >= longest) return shown + "... (" + std::to_string(text.size()) + " bytes)";
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 32 && c < 127) {
            shown += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            shown += escaped;
        }
    }
    return shown;
}

void scanRecordLine(RecordScan& scan, const std::string& raw) {
    const uint32_t before = scan.hash;
    foldCheck(scan.hash, raw);
    scan.hash = (scan.hash ^ '\n') * 16777619u;
    std::string line = raw;
    while (!line.empty() && line.back() == '\r') line.pop_back();
    if (++scan.lines == 1) {
        scan.header.kind = line == SessionHeading ? SessionRecordKind : line == RunHeading ? RunRecordKind : NotARecord;
    } else if (scan.header.kind != NotARecord && scan.inHeader) {
        readHeaderLine(scan, line);
    }
    if (!line.empty()) {
        scan.lastLine = line;
        scan.hashBeforeLast = before;
    }
    if (scan.lastLine.rfind(EndLine, 0) == 0) scan.header.check = scan.lastLine.substr(std::string(EndLine).size());
}

std::string recordScanProblem(const RecordScan& scan, bool mustBeRecord) {
    const RecordHeader& h = scan.header;
    if (h.kind == NotARecord)
        return mustBeRecord ? "is not a Tumblewick record (its first line is not a record's heading)" : "";
    if (h.version.empty()) return "is damaged: its version line is missing";
    if (scan.lastLine.rfind(EndLine, 0) != 0) return "is damaged: its end line is missing (cut short?)";
    if (h.check != hex8(scan.hashBeforeLast)) return "is damaged: its lines do not match its end line's check";
    if (!scan.damage.empty()) return "is damaged: " + scan.damage;
    if (const std::string rules = recordRulesProblem(h); !rules.empty()) return rules;
    return dataProblem(h);
}

std::string recordRulesProblem(const RecordHeader& h) {
    if (h.rules.empty())
        return "names no rules: it was made by an earlier build of Tumblewick " + shownText(h.version, 20) +
               ", and would not play the same";
    const int rules = recordRulesNumber(h);
    if (rules < 0)
        return "was made by Tumblewick " + shownText(h.version, 20) +
               " before its rules had a number, and this build does not play its rules (it plays rules " +
               std::to_string(RulesNumber) + ")";
    if (rules != RulesNumber)
        return "was made under rules " + std::to_string(rules) + " (by Tumblewick " + shownText(h.version, 20) +
               "), not this build's rules " + std::to_string(RulesNumber) + ", and would not play the same";
    return "";
}

namespace {
std::string dataProblem(const RecordHeader& h) {
    if (h.data.empty()) return "names no game data: it was made by an earlier build, and would not play the same";
    if (h.data != gameDataCheck())
        return "was made with other game data (" + shownText(h.data, 20) + ", not this data folder's " +
               gameDataCheck() + "), and would not play the same";
    return "";
}
}  // namespace

std::string bestRunUnplayable() {
    RecordScan scan;
    std::string why;
    bool missing = false;
    if (!scanRecordFile(runPath(BestRecordName), scan, why, missing)) return "";
    const RecordHeader& h = scan.header;
    const std::string rulesProblem = recordRulesProblem(h);
    if (rulesProblem.empty() || recordScanProblem(scan, true) != rulesProblem || h.rules.empty()) return "";
    const int rules = recordRulesNumber(h);
    if (rules < 0)
        return "%W cannot play the best run: " + shownText(h.version, 12) + " made it under rules unknown here.";
    return "%W cannot play the best run: it is of rules " + std::to_string(rules) + ", and this build plays rules " +
           std::to_string(RulesNumber) + ".";
}

std::string runHeaderProblem(const RecordHeader& h) {
    if (h.kind != RunRecordKind) return "is a session's record, not a run's";
    if (h.inGameMs < 0) return "is damaged: its in-game line is missing";
    if (h.runStartMs < 0) return "is damaged: its run-start line is missing";
    if (const std::string p = splitsProblem(h.splits, h.inGameMs); !p.empty()) return "is damaged: " + p;
    return "";
}

std::string recordProblem(const std::string& text, bool mustBeRecord) {
    return recordScanProblem(scanText(text), mustBeRecord);
}

RecordHeader recordHeaderOf(const std::string& text) { return scanText(text).header; }

std::vector<int64_t> splitGameTimes(const RecordHeader& header) {
    std::vector<int64_t> times;
    if (header.runStartMs < 0) return times;
    for (const Split& s : header.splits) times.push_back(header.runStartMs + s.ms);
    return times;
}

const char* recordKindName(RecordKind kind) {
    return kind == RunRecordKind ? "run" : kind == SessionRecordKind ? "session" : "script";
}

std::string recordVersion() { return RecordVersion; }
int recordRules() { return RulesNumber; }

int recordRulesNumber(const RecordHeader& h) {
    if (!rulesLineReads(h.rules)) return -1;
    if (h.rules.size() < 16) return std::stoi(h.rules);
    for (const VersionRules& v : RulesOfUnnumberedVersions)
        if (h.version == v.version) return v.rules;
    return -1;
}
std::string recordData() { return gameDataCheck(); }

void startSessionRecord(bool writesLastSession) {
    Kept = true;
    StartedUp = false;
    WritesLastSession = writesLastSession;
    StartedAt = std::chrono::steady_clock::now();
    StartedDate = std::time(nullptr);
    HeadTimerShown = RunTimerShown;
    HeadShadowShown = ShadowShown;
    HeadHelpDue = false;
    LastState = StateTitle;
    keepKeyEvents(true);
}

bool sessionRecordKept() { return Kept; }

void stopSessionRecord() {
    Kept = WritesLastSession = false;
    keepKeyEvents(false);
}

void sessionStartedUp(bool helpPageDue) {
    Finished = GameFinished{};
    GamesBegun = 0;
    if (!Kept) return;
    StartedUp = true;
    // What a game killed while writing left behind: its temporary files, beside save.dat and in runs/.
    removeLeftovers(savePath(""));
    removeLeftovers(savePath(RunsFolderName));
    // The game's own session starts with the player's choice of timer; the runner's with it
    // hidden, its script's f2 kept like any key.
    if (WritesLastSession) {
        loadSettings();
        loadRunTimerSetting();
        loadShadowSetting();
        HeadTimerShown = RunTimerShown;
        HeadShadowShown = ShadowShown;
        HeadHelpDue = helpPageDue;
    }
    HeadBest = BestTime;
    if (!bestSplitsGiven()) {
        std::vector<Split> best;
        bool refused = false;
        int game = 0;
        if (readBestRun(best, refused, &game)) {
            loadBestSplits(best);
            setBestRunGame(game);
        }
    }
    HeadSplits = bestSplits();
    HeadBestGame = bestRunGame();
    LastState = StateTitle;
}

void sessionRunStarted() {
    ++GamesBegun;
    startRunSplits();
}

int gamesBegun() { return GamesBegun; }

void sessionRunFinished(double seconds) {
    const long long ms = inGameMs();
    finishRunSplits(ms);
    Finished.startMs = runStartMs();
    Finished.inGameMs = ms;
    Finished.realMs = std::llround(seconds * 1000.0);
    Finished.splits = runSplits();
    Finished.game = GamesBegun;
    ++Finished.count;
    // Kept at once; until it is (the page's storage full), leaving the page is asked first.
    if (Kept) showGameUnderWay(!writeFinishedRun());
}

const GameFinished& lastGameFinished() { return Finished; }

void sessionPassEnded() {
    watchForSplits();
    if (!Kept) return;
    if (GameState == StateTitle && LastState != StateTitle && WritesLastSession) writeLastSession();
    LastState = GameState;
}

void sessionEnded() {
    if (Kept && WritesLastSession && StartedUp) writeLastSession();
}

std::string sessionRecordText(bool asRun, long long endMs) {
    const long long realSeconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - StartedAt).count();
    const auto n = [](long long v) { return std::to_string(v); };
    std::string out = std::string(asRun ? RunHeading : SessionHeading) + "\n";
    out += std::string("# version: ") + RecordVersion + "\n";
    out += "# rules: " + std::to_string(RulesNumber) + "\n";
    out += "# data: " + gameDataCheck() + "\n";
    out += "# date: " + dateText(StartedDate, "%Y-%m-%d %H:%M:%S %z") + " (the session began)\n";
    out += "# played: " + n(realSeconds / 60) + " min " + n(realSeconds % 60) + " s of real time, " + n(endMs / 60000) +
           " min " + n(endMs / 1000 % 60) + " s of game time\n";
    if (asRun && Finished.count > 0) {
        out += "# in-game: " + runTimeText(Finished.inGameMs) + " (" + n(Finished.inGameMs) + " ms)\n";
        out += "# took: " + runTimeText(Finished.realMs) + " (" + n(Finished.realMs) + " ms)\n";
        out += "# run-start: " + n(Finished.startMs) + " (the game time its game began; played from the session's start)\n";
        out += "# game: " + n(Finished.game) +
               (Finished.game == 1 ? " (the first of its session)\n" : " (continued: its session's games before it left its world)\n");
        for (const Split& s : Finished.splits) out += "# split: " + s.name + " " + n(s.ms) + "\n";
    }
    out += "# Plays again with: tumblewick-replay FILE\n";
    out += "best " + n(HeadBest) + "\n";
    for (const Split& s : HeadSplits) out += "split " + s.name + " " + n(s.ms) + "\n";
    if (HeadBestGame > 0) out += "bestgame " + n(HeadBestGame) + "\n";
    if (HeadTimerShown) out += "press f2\n";
    if (HeadShadowShown) out += "press f3\n";
    if (HeadHelpDue) out += "help\n";
    writeEvents(out, endMs);
    return withCheckLine(out);
}

std::string withCheckLine(const std::string& text) { return text + EndLine + hex8(checkOf(text)) + "\n"; }

std::string splitsJson(const std::vector<Split>& splits, const std::string& recordName, const std::string& recordCheck,
                       long long realMs, const std::string& version) {
    Json j;
    const long long total = !splits.empty() && splits.back().name == "finish" ? splits.back().ms : -1;
    j["game"] = "Tumblewick";
    j["version"] = version.empty() ? std::string(RecordVersion) : version;
    j["record"] = recordName;
    // Said in the file itself, for a player who finds it beside the run and would submit it.
    j["about"] = "The splits of the run " + recordName + ", kept beside it for the game's comparisons. " +
                 "This file is not a run record: to submit the run to a board, send " + recordName + ".";
    if (!recordCheck.empty()) j["check"] = recordCheck;
    j["timeMs"] = total;
    if (realMs >= 0) j["realMs"] = realMs;
    j["splits"] = Json::array();
    for (const Split& s : splits) j["splits"].push_back({{"name", s.name}, {"label", splitLabel(s.name)}, {"timeMs", s.ms}});
    return j.dump(2) + "\n";
}

bool readSplitsJson(const std::string& text, std::vector<Split>& splits, std::string& why, std::string* recordCheck) {
    splits.clear();
    const Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        why = "is damaged: it is not JSON";
        return false;
    }
    if (j.value("game", Json()) != "Tumblewick") {
        why = "is not a Tumblewick run's splits";
        return false;
    }
    const Json list = j.value("splits", Json());
    const Json total = j.value("timeMs", Json());
    if (!list.is_array() || !total.is_number_integer()) {
        why = "is damaged: its splits or its time are missing";
        return false;
    }
    for (const Json& s : list) {
        if (!s.is_object() || !s.value("name", Json()).is_string() ||
            !s.value("timeMs", Json()).is_number_integer()) {
            why = "is damaged: a split cannot be read";
            splits.clear();
            return false;
        }
        splits.push_back({s["name"].get<std::string>(), s["timeMs"].get<long long>()});
    }
    if (const std::string p = splitsProblem(splits, total.get<long long>()); !p.empty()) {
        why = "is damaged: " + p;
        splits.clear();
        return false;
    }
    if (recordCheck) {
        const Json check = j.value("check", Json());
        *recordCheck = check.is_string() ? check.get<std::string>() : "";
    }
    return true;
}
