#include "records/replay.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "model/inventory.h"
#include "model/page.h"
#include "model/player.h"
#include "model/tasks.h"
#include "platform/bmp.h"
#include "platform/data_folders.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/key_names.h"
#include "platform/key_record.h"
#include "platform/keys.h"
#include "platform/settings.h"
#include "platform/window.h"
#include "records/run_timer.h"
#include "records/session_record.h"
#include "records/shadow.h"
#include "shell/areas.h"
#include "shell/game.h"
#include "shell/help.h"
#include "ui/messages.h"


namespace {

// A word or line of the script in a message: in quotes, shown safely.
std::string quoted(const std::string& text) {
    std::string q = "\"";
    q += shownText(text);
    q += '"';
    return q;
}

// Why the keys of a `hold`, `press` or `release` cannot be read, or "" when they can.
std::string keysProblem(const std::string& word, std::vector<int>& keys) {
    std::stringstream in(word);
    std::string name;
    while (std::getline(in, name, '+')) {
        bool known = false;
        for (int i = 0; i < KeyNameCount; ++i)
            if (const KeyName& k = KeyNames[i]; name == k.name) {
                keys.push_back(k.scancode);
                known = true;
            }
        if (name.empty()) return "a key name is missing in " + quoted(word);
        if (!known) return "no key is called " + quoted(name);
    }
    if (keys.empty() || word.back() == '+') return "a key name is missing in " + quoted(word);
    return "";
}

// The largest counts a line takes: milliseconds of a wait (about eleven days), microseconds of
// the clock and milliseconds of a split (each about three years).
constexpr long long LargestCount = LongestScriptWait;
constexpr long long LargestClockUs = 99999999999999;
constexpr long long LargestSplitMs = 99999999999;

// Why a whole number of at most `largest` cannot be read from the word, or "" when it can.
std::string numberProblem(const std::string& word, long long largest, const char* unit, long long& value) {
    bool digits = !word.empty();
    for (char c : word) digits = digits && c >= '0' && c <= '9';
    if (!digits) return quoted(word) + " is not a whole number" + unit;
    value = word.size() <= std::to_string(largest).size() ? std::atoll(word.c_str()) : largest + 1;
    if (value > largest) return shownText(word) + " is out of range (at most " + std::to_string(largest) + ")";
    return "";
}

std::string countProblem(const std::string& word, int& value) {
    long long v = 0;
    const std::string why = numberProblem(word, LargestCount, " of milliseconds", v);
    value = static_cast<int>(v);
    return why;
}

bool parseState(const std::string& word, int& state) {
    if (const AreaOps* area = areaNamed(word)) {
        state = area->state;
        return true;
    }
    return countProblem(word, state).empty() && areaOf(state);
}

// A shot or dump goes into the folder the script plays in, under a name of its own: never a
// path elsewhere, and never one of the game's own files (which a record handed round could
// otherwise turn into a picture or a state).
const char* const GamesOwnFiles[] = {SaveFileName, "save.dat.lock", SettingsFileName, LastSessionName, RunsFolderName};

std::string fileNameProblem(const std::string& name) {
    if (name.find('/') != std::string::npos || name[0] == '.')
        return "a shot or dump takes a plain file name (no folder, no '/', '..' or leading '.'), not " + quoted(name);
    for (const char* own : GamesOwnFiles)
        if (name == own) return quoted(name) + " is one of the game's own files, never written by a script";
    return "";
}

// `device`'s words, by the keys the help page names.
const char* const DeviceNames[KeysDeviceCount] = {"window", "page", "touch"};

// The commands, one row each: the words after the command and what reads them, and whether the
// game's own records hold it (a record may hold nothing else).
enum Arguments { NoArguments, OneCharacter, Time, Keys, KeysAndTime, CharacterCode, ClockReading, Seconds,
                 NameAndTime, FileName, StateAndTime, Check, DeviceName };
struct Command {
    const char* verb;
    ReplayStep::Kind kind;
    Arguments arguments;
    bool writtenByTheGame;
    const char* usage;  // said when the words after it are too few or too many
};
const Command Commands[] = {
    {"wait", ReplayStep::Wait, Time, true, "wait takes one time in milliseconds"},
    {"hold", ReplayStep::Hold, KeysAndTime, true, "hold takes keys and a time in milliseconds"},
    {"press", ReplayStep::Press, Keys, true, "press takes keys"},
    {"release", ReplayStep::Release, Keys, true, "release takes keys"},
    {"down", ReplayStep::Down, Keys, true, "down takes keys"},
    {"type", ReplayStep::Type, OneCharacter, true, "type takes one printable character"},
    {"typecode", ReplayStep::Type, CharacterCode, true, "typecode takes one character code"},
    {"letgo", ReplayStep::LetGo, NoArguments, true, "letgo takes nothing"},
    {"clock", ReplayStep::Clock, ClockReading, true, "clock takes one time in microseconds"},
    {"best", ReplayStep::Best, Seconds, true, "best takes one time in seconds"},
    {"split", ReplayStep::Split, NameAndTime, true, "split takes a name and a time in milliseconds"},
    {"help", ReplayStep::Help, NoArguments, true, "help takes nothing"},
    {"bestgame", ReplayStep::BestGame, Seconds, true, "bestgame takes one number, which of its session's games the best run was"},
    {"shadow", ReplayStep::Shadow, Check, true, "shadow takes one record's check"},
    {"device", ReplayStep::Device, DeviceName, false, "device takes window, page or touch"},
    {"shot", ReplayStep::Shot, FileName, false, "shot takes one file name"},
    {"dump", ReplayStep::Dump, FileName, false, "dump takes one file name"},
    {"until", ReplayStep::Until, StateAndTime, false, "until takes a state and a time in milliseconds"},
};

// How many words follow each kind of command.
int wordsAfter(Arguments arguments) {
    switch (arguments) {
        case NoArguments: return 0;
        case KeysAndTime:
        case NameAndTime:
        case StateAndTime: return 2;
        default: return 1;
    }
}

// Why the words after the command cannot be read into the step, or "" when they can.
std::string readArguments(Arguments arguments, const std::vector<std::string>& w, ReplayStep& step) {
    switch (arguments) {
        case NoArguments: return "";
        case OneCharacter:
            // (Reached when another blank than a space follows `type`: the word after it.)
            if (w[1].size() != 1 || w[1][0] < 32 || w[1][0] > 126)
                return "type takes one printable character, not " + quoted(w[1]);
            step.character = static_cast<unsigned char>(w[1][0]);
            return "";
        case Time: return countProblem(w[1], step.milliseconds);
        case Keys: return keysProblem(w[1], step.keys);
        case KeysAndTime: {
            const std::string why = keysProblem(w[1], step.keys);
            return why.empty() ? countProblem(w[2], step.milliseconds) : why;
        }
        case CharacterCode: {
            const std::string why = numberProblem(w[1], LargestCount, "", step.value);
            step.character = static_cast<int>(step.value);
            if (why.empty() && (step.value < 1 || step.value > 127)) return "a character code is 1 to 127, not " + w[1];
            return why;
        }
        case ClockReading: return numberProblem(w[1], LargestClockUs, "", step.value);
        case Seconds: return numberProblem(w[1], LargestCount, "", step.value);
        case NameAndTime: step.path = w[1]; return numberProblem(w[2], LargestSplitMs, "", step.value);
        case FileName: step.path = w[1]; return fileNameProblem(w[1]);
        case Check:
            step.path = w[1];
            if (w[1].size() != 8 || w[1].find_first_not_of("0123456789abcdef") != std::string::npos)
                return "a record's check is 8 hex digits, not " + quoted(w[1]);
            return "";
        case DeviceName:
            for (int device = 0; device < KeysDeviceCount; ++device)
                if (w[1] == DeviceNames[device]) {
                    step.state = device;
                    return "";
                }
            return "device takes window, page or touch, not " + quoted(w[1]);
        case StateAndTime:
            if (!parseState(w[1], step.state)) return "no state is called " + quoted(w[1]);
            return countProblem(w[2], step.milliseconds);
    }
    return "";
}

// A key goes down, typing its character too unless `quietly`; the window's own keys (the run
// timer's, the best run's) are handed to the player's conveniences, as the window does.
void pressKeys(const std::vector<int>& keys, bool quietly = false) {
    for (int k : keys) {
        if (k == KeyF2 || k == KeyW || k == KeyF3) {
            pressConvenienceKey(k);
            continue;
        }
        headlessPressKey(k);
        int typed = typedCharacterOf(k);
        if (typed >= 0 && !quietly) headlessTypeKey(typed);
    }
}

void releaseKeys(const std::vector<int>& keys) {
    for (int k : keys)
        if (k != KeyF2 && k != KeyW && k != KeyF3) headlessReleaseKey(k);
}

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

bool takesTime(ReplayStep::Kind kind) {
    return kind == ReplayStep::Wait || kind == ReplayStep::Hold || kind == ReplayStep::Until;
}

// `best N`: the game starts from that best time. Never over a best time the folder holds
// already: a record plays in a fresh copy of the game folder, or one whose save.dat says the
// same. (A replay that writes nothing takes the script's best as it is.)
void startFromBestTime(const ReplayStep& s) {
    struct stat saved;
    const bool held = !writingNothing() && stat(savePath(SaveFileName).c_str(), &saved) == 0;
    BestTime = DefaultBestTime;
    if (held) readBestTime();
    if (held && BestTime != s.value) {
        std::fprintf(stderr,
                     "replay: line %d: this folder's save.dat holds a best time of %d s, not the %lld s "
                     "the script starts from; play it in a fresh copy of the game folder\n",
                     s.line, BestTime, s.value);
        throw ProgramExit{2};
    }
    BestTime = static_cast<int>(s.value);
    if (!held) writeBestTime();
    forgetBestSplits();
}

// `shot` and `dump`. What a script asks to keep and cannot be kept ends the run: a test must
// not go on to look at a picture or a state that is not there.
void keepShotOrDump(const ReplayStep& s) {
    std::string why;
    const std::string json = s.kind == ReplayStep::Dump ? dumpStateJson() : "";
    const bool written = s.kind == ReplayStep::Shot ? saveImageBmp(headlessPresentedScreen(), s.path, &why)
                                                    : writeFileAtomically(s.path, json.data(), json.size(), &why);
    if (!written) {
        std::fprintf(stderr, "replay: line %d: cannot write %s: %s\n", s.line, shownText(s.path).c_str(), why.c_str());
        throw ProgramExit{ReplayWriteFailed};
    }
}

// A step that takes no time, done at once.
void act(const ReplayStep& s) {
    switch (s.kind) {
        case ReplayStep::Press: pressKeys(s.keys); break;
        case ReplayStep::Release: releaseKeys(s.keys); break;
        case ReplayStep::Type: headlessTypeKey(s.character); break;
        case ReplayStep::Down: pressKeys(s.keys, true); break;
        case ReplayStep::LetGo: headlessLetGo(); break;
        case ReplayStep::Clock: headlessSetClock(s.value); break;
        case ReplayStep::Best: startFromBestTime(s); break;
        case ReplayStep::Split: setBestSplit(s.path, s.value); break;
        case ReplayStep::Help: makeHelpPageDue(); break;
        case ReplayStep::BestGame: setBestRunGame(s.value <= 1000000000 ? static_cast<int>(s.value) : 0); break;
        case ReplayStep::Shadow: shadowNamedByRecord(s.path); break;
        case ReplayStep::Device: headlessPlayOn(static_cast<KeysDevice>(s.state)); break;
        case ReplayStep::Shot:
        case ReplayStep::Dump: keepShotOrDump(s); break;
        case ReplayStep::Wait:
        case ReplayStep::Hold:
        case ReplayStep::Until: break;  // they take time: the runner's
    }
}

// The script's progress, advanced every time the virtual clock moves. Every time a step waits
// for is counted from the moment the step before it was due to end (its deadline, or for an
// `until` the moment its state came), never from the pause where it happens to start: a shot or
// a dump put in anywhere, at any time, changes nothing of what follows.
struct Runner {
    std::function<bool(ReplayStep&)> nextStep;
    std::function<void()> afterEachPause;
    ReplayStep step = {};
    bool holding = false;  // a step is under way
    bool started = false;
    int64_t due = 0;       // when the last step that took time was due to end
    int64_t deadline = 0;

    void advance() {
        if (afterEachPause) afterEachPause();
        apply();
    }

    // Every step due by now, in order, up to one whose time is not up yet.
    void apply() {
        const int64_t now = headlessNowMs();
        for (;;) {
            if (!holding) {
                if (!nextStep(step)) throw ProgramExit{0};  // the script is over
                holding = true;
                started = false;
            }
            if (takesTime(step.kind)) {
                if (!started) begin(step);
                if (!over(step, now)) return;
            } else {
                act(step);
            }
            holding = false;
        }
    }

    // A step that takes time begins: its deadline counted from when the one before was due.
    void begin(const ReplayStep& s) {
        started = true;
        deadline = due + s.milliseconds;
        if (s.kind == ReplayStep::Hold) pressKeys(s.keys);
    }

    // Whether the step that takes time is over by now; an `until` whose state has not come by
    // its deadline ends the run.
    bool over(const ReplayStep& s, int64_t now) {
        if (s.kind == ReplayStep::Until) {
            if (GameState == s.state) {
                due = now;
                return true;
            }
            if (now < deadline) return false;
            std::fprintf(stderr, "replay: line %d: gameState is %d, not %d, after %d ms\n", s.line, GameState, s.state,
                         s.milliseconds);
            throw ProgramExit{3};
        }
        if (now < deadline) return false;
        if (s.kind == ReplayStep::Hold) releaseKeys(s.keys);
        due = deadline;
        return true;
    }
};

}  // namespace

bool parseReplayLine(const std::string& line, ReplayStep& step, bool& blank, std::string& why) {
    step = ReplayStep{};
    blank = true;
    std::string raw = line;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    const size_t first = raw.find_first_not_of(" \t");
    if (first == std::string::npos || raw[first] == '#') return true;
    std::string rest = raw.substr(first);
    // `type` takes the one character after it literally, '#' and blank included.
    if (rest.rfind("type ", 0) == 0) {
        std::string c = rest.substr(5);
        while (c.size() > 1 && (c.back() == ' ' || c.back() == '\t')) c.pop_back();
        if (c.size() != 1 || c[0] < 32 || c[0] > 126) {
            why = "type takes one printable character, not " + quoted(c);
            return false;
        }
        blank = false;
        step.kind = ReplayStep::Type;
        step.character = static_cast<unsigned char>(c[0]);
        return true;
    }
    // Elsewhere a '#' after a blank starts a comment.
    size_t comment = rest.find(" #");
    if (comment == std::string::npos) comment = rest.find("\t#");
    if (comment != std::string::npos) rest = rest.substr(0, comment);
    std::stringstream words(rest);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.empty()) return true;  // only other blanks (a vertical tab, a stray carriage return): a blank line
    for (const Command& c : Commands) {
        if (w[0] != c.verb) continue;
        step.kind = c.kind;
        step.writtenByTheGame = c.writtenByTheGame;
        why = w.size() != static_cast<size_t>(wordsAfter(c.arguments)) + 1 ? c.usage : readArguments(c.arguments, w, step);
        if (!why.empty()) {
            why += ", in " + quoted(rest);
            return false;
        }
        blank = false;
        return true;
    }
    why = "no command is called " + quoted(w[0]) + ", in " + quoted(rest);
    return false;
}

bool parseReplay(const std::string& text, ReplayScript& script, std::string& error) {
    script.steps.clear();
    // A byte-order mark, as some editors put before the first line, is not part of it.
    const size_t bom = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    int number = 0;
    for (size_t at = bom; at < text.size();) {
        const size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        ++number;
        ReplayStep step;
        bool blank = true;
        std::string why;
        if (!parseReplayLine(line, step, blank, why)) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        }
        step.line = number;
        if (!blank) script.steps.push_back(step);
    }
    return true;
}

namespace {
// The checks of a script made a line at a time, whether it is read from a file or from memory.
struct ScriptScan {
    RecordScan record;
    int number = 0;
    std::string malformed;  // "line N: why", for the first malformed line
    std::string foreign;    // a record's first line holding a command the game never writes
    std::string tooLong;    // "line N: why", for a line too long to read, where the scan stopped
};

void scanScriptLine(ScriptScan& scan, const std::string& line, bool cut) {
    scanRecordLine(scan.record, line);
    ++scan.number;
    ReplayStep step;
    bool blank = true;
    std::string why;
    if (cut) why = "the line is longer than " + std::to_string(LongestLine / 1024) + " KB, far more than any command";
    else parseReplayLine(line, step, blank, why);
    // (A command the game never writes is named whether its words read or not.)
    if (!step.writtenByTheGame && scan.foreign.empty()) {
        std::string shown = line;
        while (!shown.empty() && shown.back() == '\r') shown.pop_back();
        scan.foreign = quoted(shown) + " (line " + std::to_string(scan.number) + ")";
    }
    if (!why.empty() && scan.malformed.empty()) scan.malformed = "line " + std::to_string(scan.number) + ": " + why;
    if (cut) scan.tooLong = scan.malformed;
}

// Why the scanned script may not play, as said after its name: a record's problem first (a
// damaged record is damaged whatever its lines say), then its first malformed line.
std::string scanProblem(const ScriptScan& scan, bool mustBeRecord, const std::string& name) {
    const std::string lead = name.empty() ? "" : name + " ";
    // Nothing past a line too long was read: what it is, not what the lines after it would show.
    if (!scan.tooLong.empty()) return (name.empty() ? "" : name + ": ") + scan.tooLong;
    if (const std::string p = recordScanProblem(scan.record, mustBeRecord); !p.empty()) return lead + p;
    if (scan.record.header.kind != NotARecord && !scan.foreign.empty())
        return lead + "holds a command the game never writes: " + scan.foreign +
               "; a record holds only keys, times and the game's own notes";
    if (!scan.malformed.empty()) return (name.empty() ? "" : name + ": ") + scan.malformed;
    return "";
}
}  // namespace

std::string openScript(ScriptFile& script, const std::string& path, bool mustBeRecord) {
    std::string why;
    script.header = RecordHeader{};
    if (!openLineFile(script.lines, path, LargestScript, why)) {
        script.problem = "cannot be read: " + why;
        return "cannot read " + shownText(path) + ": " + why;
    }
    ScriptScan scan;
    for (std::string line; readLine(script.lines, line);) {
        scanScriptLine(scan, line, script.lines.cut);
        if (script.lines.cut) break;
    }
    script.header = scan.record.header;
    rewindLineFile(script.lines);
    script.lineNumber = 0;
    script.problem = scanProblem(scan, mustBeRecord, "");
    if (!script.problem.empty() && script.problem.rfind("line ", 0) == 0) script.problem = "cannot be played: " + script.problem;
    return scanProblem(scan, mustBeRecord, shownText(path));
}

std::string scriptProblem(const std::string& text, bool mustBeRecord) {
    ScriptScan scan;
    const size_t bom = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    for (size_t at = bom; at < text.size();) {
        const size_t end = text.find('\n', at);
        scanScriptLine(scan, text.substr(at, end == std::string::npos ? std::string::npos : end - at), false);
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return scanProblem(scan, mustBeRecord, "");
}

namespace {

// The kinds of the cells of the page the player sees, from the active area's own grid, as a
// list of rows of integers; an empty list where it has none.
std::string screenJson() {
    const AreaOps* area = areaOf(GameState);
    if (!area || !area->pageKind) return "[]";
    std::ostringstream j;
    j << "[";
    for (int row = 0; row < PageRows; ++row) {
        j << (row ? ",\n    [" : "\n    [");
        for (int column = 0; column < PageColumns; ++column) j << (column ? ", " : "") << area->pageKind(column, row);
        j << "]";
    }
    j << "\n  ]";
    return j.str();
}

}  // namespace

std::string dumpStateJson() {
    std::ostringstream j;
    j << "{\n  \"time\": " << headlessNowMs() << ",\n  \"passes\": " << LoopPasses << ",\n  \"gameState\": " << GameState
      << ",\n  \"player\": {\"frame\": " << Player.frame << ", \"x\": " << Player.x << ", \"y\": " << Player.y
      << ", \"offsetX\": " << Player.offsetX << ", \"offsetY\": " << Player.offsetY << ", \"stepX\": " << Player.stepX
      << ", \"stepY\": " << Player.stepY << ", \"viewX\": " << Player.viewX << ", \"viewY\": " << Player.viewY
      << "},\n  \"inventory\": [";
    for (int i = 0; i < InventorySize; ++i)
        j << (i ? ", " : "") << "{\"name\": " << jsonString(Inventory[i].name) << ", \"count\": " << Inventory[i].count
          << "}";
    j << "],\n  \"tasks\": [";
    for (int i = 0; i < TaskCount; ++i) j << (i ? ", " : "") << "{\"state\": " << TaskLog[i].state << "}";
    j << "],\n  \"statusLine\": " << jsonString(StatusLine) << ",\n  \"messageLines\": [";
    for (int i = 0; i < MessageLineCount; ++i) j << (i ? ", " : "") << jsonString(MessageLines[i]);
    j << "],\n  \"bestTime\": " << BestTime << ",\n  \"sounds\": [";
    const auto& plays = headlessSoundPlays();
    for (size_t i = 0; i < plays.size(); ++i)
        j << (i ? ", " : "") << "{\"time\": " << plays[i].timeMs << ", \"sample\": " << plays[i].sample << "}";
    j << "],\n  \"screen\": " << screenJson();
    for (const AreaOps* area : dumpedAreas()) j << ",\n  \"" << area->dumpName << "\": " << area->dumpPart();
    j << ",\n  \"shadow\": " << shadowDumpJson();
    j << "\n}\n";
    return j.str();
}

void pressReplayKeys(const std::vector<int>& keys) { pressKeys(keys); }
void releaseReplayKeys(const std::vector<int>& keys) { releaseKeys(keys); }

std::string replayKeyName(int scancode) { return keyNameOf(scancode); }

namespace {
void showOrHideRunTimer(int scancode) {
    if (scancode == KeyF2) runTimerKey();
    if (scancode == KeyF3) shadowKeyPressed();
}

int run(const std::function<bool(ReplayStep&)>& nextStep, const std::function<void()>& afterEachPause) {
    headlessReset();
    // The conveniences as a game starts with them off: timer hidden, no best run to compare with.
    resetRunTimer();
    setConvenienceKeyHandler(showOrHideRunTimer);
    headlessKeepPresentedCopy(false);  // the script looks only between passes
    Runner runner{nextStep, afterEachPause};
    headlessSetClockHook([&runner] { runner.advance(); });
    int status = 0;
    try {
        runner.apply();  // what the script does at time 0, before the game starts
        status = runGame();
    } catch (const ProgramExit& exit) {
        status = exit.status;
    }
    headlessSetClockHook(nullptr);
    sessionEnded();
    endGivenBestSplits();
    return status;
}
}  // namespace

int runReplay(const ReplayScript& script) {
    size_t next = 0;
    return run(
        [&script, &next](ReplayStep& step) {
            if (next >= script.steps.size()) return false;
            step = script.steps[next++];
            return true;
        },
        nullptr);
}

int runScriptFile(ScriptFile& script, const std::function<void()>& afterEachPause) {
    // The file was checked whole when it was opened; each line is read again as it plays, under
    // the same rules, so that a file changed meanwhile can still make a record do nothing else.
    const bool record = script.header.kind != NotARecord;
    return run(
        [&script, record](ReplayStep& step) {
            for (std::string line; readLine(script.lines, line);) {
                ++script.lineNumber;
                bool blank = true;
                std::string why;
                if (script.lines.cut || !parseReplayLine(line, step, blank, why) || (record && !blank && !step.writtenByTheGame)) {
                    std::fprintf(stderr, "replay: line %d changed while it played; it stops there\n", script.lineNumber);
                    throw ProgramExit{2};
                }
                step.line = script.lineNumber;
                if (!blank) return true;
            }
            return false;
        },
        afterEachPause);
}
