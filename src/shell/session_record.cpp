#include "shell/session_record.h"

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "platform/platform.h"
#include "shell/game.h"
#include "shell/help.h"
#include "shell/key_names.h"
#include "shell/run_timer.h"
#include "shell/settings.h"

const char* const LastSessionName = "last-session.txt";
const char* const RunsFolderName = "runs";

namespace {
// The game's version as its records name it: a record plays the same only on the version that
// made it.
const char* const RecordVersion = "v" TW_VERSION;
const char* const SessionHeading = "# Tumblewick session record";
const char* const RunHeading = "# Tumblewick run record";
const char* const EndLine = "# end: check ";

bool Kept = false;
bool WritesLastSession = false;
bool StartedUp = false;  // the game got as far as its window
std::chrono::steady_clock::time_point StartedAt;
std::time_t StartedDate = 0;

// What the session began with, written at the head of its records.
int HeadBest = DefaultBestTime;
std::vector<Split> HeadSplits;
bool HeadTimerShown = false;
bool HeadHelpDue = false;  // the help page came up before the first title, as at a first start

long long RunStartMs = -1;     // game time when the current game began
long long FinishedRunMs = -1;  // a completed game waiting for its record (at the return to the title)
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
uint32_t checkOf(const std::string& text) {
    uint32_t h = 2166136261u;
    for (char c : text) {
        if (c == '\r') continue;
        h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    return h;
}

std::string hex8(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", v);
    return text;
}

// The line that starts at `at`, without its line end; `at` moves past it.
std::string nextLine(const std::string& text, size_t& at) {
    const size_t end = text.find('\n', at);
    std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? text.size() : end + 1;
    return line;
}

std::string keyLine(const char* verb, int scancode) {
    const std::string name = keyNameOf(scancode);
    if (name.empty()) return std::string("# a key without a name: ") + verb + " " + std::to_string(scancode);
    return std::string(verb) + " " + name;
}

// The kept events as script lines, then a wait up to endMs.
void writeEvents(std::string& out, long long endMs) {
    const std::vector<KeptKeyEvent>& events = keptKeyEvents();
    long long cursor = 0;
    for (size_t i = 0; i < events.size() && events[i].timeMs <= endMs; ++i) {
        const KeptKeyEvent& e = events[i];
        if (e.timeMs > cursor) {
            out += "wait " + std::to_string(e.timeMs - cursor) + "\n";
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
                                  events[next].timeMs > e.timeMs && events[next].timeMs <= endMs;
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
            default: break;
        }
    }
    if (endMs > cursor) out += "wait " + std::to_string(endMs - cursor) + "\n";
}

bool writeText(const std::string& path, const std::string& text) {
    if (writeFileAtomically(path, text.data(), text.size())) return true;
    std::fprintf(stderr, "tumblewick: cannot write %s\n", path.c_str());
    return false;
}

// A file of runs/ as text: a regular file of at most 8 MB (a FIFO or a folder in its place is
// refused, never waited on).
bool readText(const std::string& path, std::string& text) {
    std::vector<uint8_t> bytes;
    std::string why;
    if (!readWholeFile(path, 8u * 1024 * 1024, bytes, why)) return false;
    text.assign(bytes.begin(), bytes.end());
    return true;
}

std::string runPath(const std::string& name) { return savePath(std::string(RunsFolderName) + "/" + name); }

// The best run kept in runs/, when there is a sound one; a damaged or foreign one is said so.
bool readBestRun(std::vector<Split>& splits, bool& refused) {
    refused = false;
    std::string json, record;
    const bool hasJson = readText(runPath("best.json"), json), hasRecord = readText(runPath("best.txt"), record);
    if (!hasJson && !hasRecord) return false;
    std::string why;
    if (!hasJson || !readSplitsJson(json, splits, why)) {
        why = hasJson ? "runs/best.json " + why : "runs/best.json is missing";
    } else if (!hasRecord) {
        why = "runs/best.txt is missing";
    } else if (const std::string problem = recordProblem(record, true); !problem.empty()) {
        why = "runs/best.txt " + problem;
    } else {
        return true;
    }
    std::fprintf(stderr, "tumblewick: the best run is refused: %s\n", why.c_str());
    refused = true;
    return false;
}

std::string runFileName(long long ms) {
    const long long tenths = ms / 100;
    std::string took = std::to_string(tenths / 600) + "m" + (tenths / 10 % 60 < 10 ? "0" : "") +
                       std::to_string(tenths / 10 % 60) + "." + std::to_string(tenths % 10) + "s";
    const std::string stem = dateText(std::time(nullptr), "%Y-%m-%d_%H.%M.%S") + "_took-" + took;
    std::string name = stem;
    struct stat there;
    for (int n = 2; lstat(runPath(name + ".txt").c_str(), &there) == 0; ++n) name = stem + "-" + std::to_string(n);
    return name;
}

void writeFinishedRun() {
    const long long ms = FinishedRunMs;
    mkdir(savePath(RunsFolderName).c_str(), 0755);  // the save folder holds it; already there is fine
    const std::string name = runFileName(ms);
    const std::string record = sessionRecordText(true, gameTimeMs() + 1);
    const std::string json = splitsJson(runSplits(), name + ".txt");
    if (!writeText(runPath(name + ".txt"), record) || !writeText(runPath(name + ".json"), json)) return;
    std::vector<Split> best;
    bool refused = false;
    if (readBestRun(best, refused)) {
        long long bestMs = -1;
        for (const Split& s : best)
            if (s.name == "finish") bestMs = s.ms;
        if (ms >= bestMs) return;  // not a new best: the best run stays as it is
    } else if (refused) {
        // Set aside, not lost; the new run takes its place.
        std::rename(runPath("best.txt").c_str(), runPath("best-refused.txt").c_str());
        std::rename(runPath("best.json").c_str(), runPath("best-refused.json").c_str());
    }
    writeText(runPath("best.txt"), record);
    writeText(runPath("best.json"), json);
}

// The record runs a millisecond past the moment it was written: its replay plays through the pass
// in which it was written (where the game was left) and stops at that pass's pause.
void writeLastSession() { writeText(savePath(LastSessionName), sessionRecordText(false, gameTimeMs() + 1)); }
}  // namespace

void startSessionRecord(bool writesLastSession) {
    Kept = true;
    StartedUp = false;
    WritesLastSession = writesLastSession;
    StartedAt = std::chrono::steady_clock::now();
    StartedDate = std::time(nullptr);
    HeadTimerShown = RunTimerShown;
    HeadHelpDue = false;
    FinishedRunMs = RunStartMs = -1;
    LastState = StateTitle;
    keepKeyEvents(true);
}

bool sessionRecordKept() { return Kept; }

void stopSessionRecord() {
    Kept = WritesLastSession = false;
    keepKeyEvents(false);
}

void sessionStartedUp() {
    if (!Kept) return;
    StartedUp = true;
    // The game's own session starts with the player's choice of timer; the runner's with it
    // hidden, its script's f2 kept like any key.
    if (WritesLastSession) {
        loadSettings();
        loadRunTimerSetting();
        HeadTimerShown = RunTimerShown;
        HeadHelpDue = helpPageDue();
    }
    HeadBest = BestTime;
    if (!bestSplitsGiven()) {
        std::vector<Split> best;
        bool refused = false;
        if (readBestRun(best, refused)) loadBestSplits(best);
    }
    HeadSplits = bestSplits();
    LastState = StateTitle;
}

void sessionRunStarted() {
    RunStartMs = gameTimeMs();
    startRunSplits();
}

void sessionRunFinished(double seconds) {
    const long long ms = std::llround(seconds * 1000.0);
    finishRunSplits(ms);
    if (Kept) FinishedRunMs = ms;
}

void sessionPassEnded() {
    watchForSplits();
    if (!Kept) return;
    if (GameState == StateTitle && LastState != StateTitle) {
        if (FinishedRunMs >= 0) writeFinishedRun();
        FinishedRunMs = -1;
        if (WritesLastSession) writeLastSession();
    }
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
    out += "# date: " + dateText(StartedDate, "%Y-%m-%d %H:%M:%S %z") + " (the session began)\n";
    out += "# played: " + n(realSeconds / 60) + " min " + n(realSeconds % 60) + " s of real time, " + n(endMs / 60000) +
           " min " + n(endMs / 1000 % 60) + " s of game time\n";
    if (asRun && FinishedRunMs >= 0) {
        out += "# took: " + runTimeText(FinishedRunMs) + " (" + n(FinishedRunMs) + " ms)\n";
        out += "# run-start: " + n(RunStartMs) + " (the game time its game began; played from the session's start)\n";
    }
    out += "# Plays again with: tumblewick-replay FILE\n";
    out += "best " + n(HeadBest) + "\n";
    for (const Split& s : HeadSplits) out += "split " + s.name + " " + n(s.ms) + "\n";
    if (HeadTimerShown) out += "press f2\n";
    if (HeadHelpDue) out += "help\n";
    writeEvents(out, endMs);
    return withCheckLine(out);
}

std::string withCheckLine(const std::string& text) { return text + EndLine + hex8(checkOf(text)) + "\n"; }

std::string recordProblem(const std::string& text, bool mustBeRecord) {
    size_t at = 0;
    std::string first = nextLine(text, at);
    if (!first.empty() && first.back() == '\r') first.pop_back();
    if (first != SessionHeading && first != RunHeading)
        return mustBeRecord ? "is not a Tumblewick record (its first line is not a record's heading)" : "";
    std::string line = nextLine(text, at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string versionTag = "# version: ";
    if (line.rfind(versionTag, 0) != 0) return "is damaged: its version line is missing";
    if (line.substr(versionTag.size()) != RecordVersion)
        return "was made by Tumblewick " + line.substr(versionTag.size()) + ", not by this " + RecordVersion +
               ", and would not play the same";
    // The end line: the last line, checking everything before it.
    size_t end = text.size();
    while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r')) --end;
    const size_t start = text.rfind('\n', end ? end - 1 : 0);
    const size_t lineStart = start == std::string::npos ? 0 : start + 1;
    const std::string last = text.substr(lineStart, end - lineStart);
    if (last.rfind(EndLine, 0) != 0) return "is damaged: its end line is missing (cut short?)";
    if (last.substr(std::string(EndLine).size()) != hex8(checkOf(text.substr(0, lineStart))))
        return "is damaged: its lines do not match its end line's check";
    return "";
}

std::string splitsJson(const std::vector<Split>& splits, const std::string& recordName) {
    long long total = -1;
    for (const Split& s : splits)
        if (s.name == "finish") total = s.ms;
    std::string j = std::string("{\n  \"game\": \"Tumblewick\",\n  \"version\": \"") + RecordVersion +
                    "\",\n  \"record\": \"" + recordName + "\",\n  \"timeMs\": " + std::to_string(total) +
                    ",\n  \"splits\": [";
    for (size_t i = 0; i < splits.size(); ++i)
        j += std::string(i ? ",\n" : "\n") + "    {\"name\": \"" + splits[i].name + "\", \"label\": \"" +
             splitLabel(splits[i].name) + "\", \"timeMs\": " + std::to_string(splits[i].ms) + "}";
    j += "\n  ]\n}\n";
    return j;
}

bool readSplitsJson(const std::string& text, std::vector<Split>& splits, std::string& why) {
    splits.clear();
    if (text.find("\"game\": \"Tumblewick\"") == std::string::npos) {
        why = "is not a Tumblewick run's splits";
        return false;
    }
    if (text.find(std::string("\"version\": \"") + RecordVersion + "\"") == std::string::npos) {
        why = "was made by another version of Tumblewick";
        return false;
    }
    bool finished = false;
    for (size_t at = 0; at < text.size();) {
        const std::string line = nextLine(text, at);
        const size_t n = line.find("{\"name\": \"");
        if (n == std::string::npos) continue;
        const size_t nameStart = n + 10, nameEnd = line.find('"', nameStart);
        const size_t t = line.find("\"timeMs\": ");
        if (nameEnd == std::string::npos || t == std::string::npos) {
            why = "is damaged: a split line cannot be read";
            return false;
        }
        char* stop = nullptr;
        const long long ms = std::strtoll(line.c_str() + t + 10, &stop, 10);
        if (stop == line.c_str() + t + 10 || ms < 0) {
            why = "is damaged: a split's time cannot be read";
            return false;
        }
        splits.push_back({line.substr(nameStart, nameEnd - nameStart), ms});
        finished = finished || splits.back().name == "finish";
    }
    if (!finished) {
        why = "is damaged: it has no finish";
        return false;
    }
    return true;
}
