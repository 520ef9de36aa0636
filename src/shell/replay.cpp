/*
 * Reads replay scripts and plays them against the real game on a virtual clock. parseReplay turns
 * the text into a list of steps, and runReplay gives them to a Runner that the headless clock
 * calls back each time it moves. The Runner presses keys, waits, checks states and writes pictures
 * or dumps from inside the game's own loop, so it stops the game by throwing ProgramExit, which
 * runReplay turns into a status. The problem functions return a message, with an empty one meaning
 * success.
 */
#include "shell/replay.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "model/inventory.h"
#include "model/page.h"
#include "model/player.h"
#include "model/tasks.h"
#include "platform/headless.h"
#include "shell/areas.h"
#include "shell/game.h"
#include "shell/help.h"
#include "shell/key_names.h"
#include "shell/run_timer.h"
#include "shell/session_record.h"
#include "ui/messages.h"

// The limit is tested before each byte, so a text of exactly `longest` printable characters is
// shown whole, while 200 letters under a limit of 80 give 80 of them and "... (200 bytes)". An
// escape counts as four characters and is not split: one begun at 79 ends at 83.
std::string shownText(const std::string& text, size_t longest) {
    std::string shown;
    for (size_t i = 0; i < text.size(); ++i) {
        if (shown.size() >= longest) return shown + "... (" + std::to_string(text.size()) + " bytes)";
        // Where char is signed, a byte from 0x80 up would be negative, and %02x would then print
        // eight digits instead of two.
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
    // getline gives no empty last piece for "up+", so the trailing '+' needs a test of its own.
    // keys.empty() comes first because back() must not be called on an empty word.
    if (keys.empty() || word.back() == '+') return "a key name is missing in " + quoted(word);
    return "";
}

constexpr int LargestCount = 999999999;

// Why a time in milliseconds (or a state's number) cannot be read, or "" when it can.
std::string countProblem(const std::string& word, int& value) {
    bool digits = !word.empty();
    for (char c : word) digits = digits && c >= '0' && c <= '9';
    if (!digits) return quoted(word) + " is not a whole number of milliseconds";
    if (word.size() > 9) return shownText(word) + " is out of range (at most " + std::to_string(LargestCount) + ")";
    value = std::atoi(word.c_str());
    return "";
}

bool parseCount(const std::string& word, int& value) { return countProblem(word, value).empty(); }

// Why a count of up to 18 digits (the clock's microseconds, a split's milliseconds) cannot be
// read, or "" when it can.
std::string longProblem(const std::string& word, long long& value) {
    bool digits = !word.empty();
    for (char c : word) digits = digits && c >= '0' && c <= '9';
    if (!digits) return quoted(word) + " is not a whole number";
    if (word.size() > 18) return shownText(word) + " is out of range (at most 18 digits)";
    value = std::atoll(word.c_str());
    return "";
}

// A name is tried first, then a number, which must also belong to an area. state may be changed by
// a number that is then refused, so it counts only after true.
bool parseState(const std::string& word, int& state) {
    if (const AreaOps* area = areaNamed(word)) {
        state = area->state;
        return true;
    }
    return parseCount(word, state) && areaOf(state);
}

// A key goes down, typing its character too unless `quietly`; the run timer's key is handed to
// the player's conveniences, as the window does.
void pressKeys(const std::vector<int>& keys, bool quietly = false) {
    // F2 never reaches the virtual keyboard, with or without `quietly`, and releaseKeys skips it
    // for the same reason: a release would have no press to match. A negative typed character
    // means the key types nothing.
    for (int k : keys) {
        if (k == KeyF2) {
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
        if (k != KeyF2) headlessReleaseKey(k);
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

// The script's progress, advanced every time the virtual clock moves.
struct Runner {
    std::vector<ReplayStep> steps;
    size_t next = 0;
    bool started = false;
    int64_t deadline = 0;

    // Plays as many steps as it can at the present moment and returns only when one has to wait.
    // With `hold up 200` reached at 1000, the key goes down with a deadline of 1200, a call at
    // 1100 returns, and the call at 1200 lets it go and moves on to the next step at once.
    void advance() {
        const int64_t now = headlessNowMs();
        while (next < steps.size()) {
            const ReplayStep& s = steps[next];
            // Runs once for each timed step, since `started` stays true until the step is over.
            // The time counts from the present clock, not from the last deadline: if the clock
            // jumped to 1217 past a deadline of 1200, the next wait starts at 1217. A hold of 0 ms
            // presses and releases in the same call.
            if (!started && (s.kind == ReplayStep::Wait || s.kind == ReplayStep::Hold || s.kind == ReplayStep::Until)) {
                started = true;
                deadline = now + s.milliseconds;
                if (s.kind == ReplayStep::Hold) pressKeys(s.keys);
            }
            switch (s.kind) {
                case ReplayStep::Wait:
                    if (now < deadline) return;
                    break;
                case ReplayStep::Hold:
                    if (now < deadline) return;
                    releaseKeys(s.keys);
                    break;
                case ReplayStep::Until:
                    // The state is looked at before the deadline, so a state reached in the very
                    // call in which the time runs out still passes, and a time of 0 checks the
                    // state once.
                    if (GameState != s.state) {
                        if (now < deadline) return;
                        std::fprintf(stderr, "replay: line %d: gameState is %d, not %d, after %d ms\n", s.line,
                                     GameState, s.state, s.milliseconds);
                        // Thrown from within the clock hook, through the running game, up to the
                        // catch in runReplay.
                        throw ProgramExit{3};
                    }
                    break;
                case ReplayStep::Press: pressKeys(s.keys); break;
                case ReplayStep::Release: releaseKeys(s.keys); break;
                case ReplayStep::Type: headlessTypeKey(s.character); break;
                // Unlike press, this types no character; a script that wants one adds it with type
                // or typecode.
                case ReplayStep::Down: pressKeys(s.keys, true); break;
                case ReplayStep::LetGo: headlessLetGo(); break;
                case ReplayStep::Clock: headlessSetClock(s.value); break;
                case ReplayStep::Best: {
                    // Never over a best time the folder holds already: a record plays in a
                    // fresh copy of the game folder, or one whose save.dat says the same.
                    struct stat saved;
                    const bool held = stat(savePath(SaveFileName).c_str(), &saved) == 0;
                    // Set before reading, so that a value left from earlier cannot be taken for
                    // the one in the file.
                    BestTime = DefaultBestTime;
                    if (held) readBestTime();
                    if (held && BestTime != s.value) {
                        std::fprintf(stderr,
                                     "replay: line %d: this folder's save.dat holds a best time of %d s, not the %lld s "
                                     "the script starts from; play it in a fresh copy of the game folder\n",
                                     s.line, BestTime, s.value);
                        throw ProgramExit{2};
                    }
                    // The cast loses nothing: parseReplay refuses a best time above LargestCount.
                    BestTime = static_cast<int>(s.value);
                    if (!held) writeBestTime();
                    // Empties the reference splits, so the script's split steps must come after
                    // best; any before it are lost here.
                    forgetBestSplits();
                    break;
                }
                case ReplayStep::Split: setBestSplit(s.path, s.value); break;
                case ReplayStep::Help: makeHelpPageDue(); break;
                case ReplayStep::Shot:
                case ReplayStep::Dump: {
                    // What a script asks to keep and cannot be kept ends the run: a test must not
                    // go on to look at a picture or a state that is not there.
                    std::string why;
                    // The state is gathered only for a dump. The string is kept in a variable
                    // because writeFileAtomically is given a pointer into it.
                    const std::string json = s.kind == ReplayStep::Dump ? dumpStateJson() : "";
                    const bool written = s.kind == ReplayStep::Shot
                                             ? saveImageBmp(headlessPresentedScreen(), s.path, &why)
                                             : writeFileAtomically(s.path, json.data(), json.size(), &why);
                    if (!written) {
                        std::fprintf(stderr, "replay: line %d: cannot write %s: %s\n", s.line,
                                     shownText(s.path).c_str(), why.c_str());
                        throw ProgramExit{ReplayWriteFailed};
                    }
                    break;
                }
            }
            // Reached only when the step is done; a step that still has to wait has returned
            // above, leaving `next` and `started` for the coming call.
            ++next;
            started = false;
        }
        // This ends the game in the same call that finishes the last step, so a script that wants
        // the game to run on needs a wait at its end. A script with no steps ends here before the
        // game starts.
        throw ProgramExit{0};  // the script is over
    }
};

}  // namespace

// text is changed only when the whole file could be read; otherwise why holds the reason.
bool readReplayFile(const std::string& path, std::string& text, std::string& why) {
    std::vector<uint8_t> bytes;
    if (!readWholeFile(path, LargestScript, bytes, why)) return false;
    text.assign(bytes.begin(), bytes.end());
    return true;
}

// Reads a line at a time, and its first word picks the kind of step. "  hold up+space 200 # go"
// loses its indent and its comment, splits into three words, and gives a Hold with two keys and
// 200 ms. On failure script keeps the steps before the bad line, so a caller must not play it.
bool parseReplay(const std::string& text, ReplayScript& script, std::string& error) {
    script.steps.clear();
    // A byte-order mark, as some editors put before the first line, is not part of it.
    const size_t bom = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    std::stringstream in(text.substr(bom));
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        // Blank and comment lines are counted too, so the number in a message is the one an editor
        // shows.
        ++number;
        // Files with CR LF line ends leave a '\r' here, which would make "type a" look like two
        // characters.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        // Returns false itself, so that a bad line can leave the parser with `return fail(...)`.
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        };
        size_t first = raw.find_first_not_of(" \t");
        if (first == std::string::npos || raw[first] == '#') continue;
        ReplayStep step;
        step.line = number;
        std::string rest = raw.substr(first);
        // `type` takes the one character after it literally, '#' and blank included.
        if (rest.rfind("type ", 0) == 0) {
            // Trailing blanks go, but one character always stays, so `type` followed by two blanks
            // types a space.
            std::string c = rest.substr(5);
            while (c.size() > 1 && (c.back() == ' ' || c.back() == '\t')) c.pop_back();
            // Where char is signed, bytes from 0x80 up are negative and fail the first comparison
            // with 32; where it is not, they fail the one with 126.
            if (c.size() != 1 || c[0] < 32 || c[0] > 126)
                return fail("type takes one printable character, not " + quoted(c));
            step.kind = ReplayStep::Type;
            step.character = static_cast<unsigned char>(c[0]);
            script.steps.push_back(step);
            continue;
        }
        // Elsewhere a '#' after a blank starts a comment.
        size_t comment = rest.find(" #");
        if (comment == std::string::npos) comment = rest.find("\t#");
        if (comment != std::string::npos) rest = rest.substr(0, comment);
        std::stringstream words(rest);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty()) continue;  // only other blanks (a vertical tab, a stray carriage return): a blank line
        const std::string& verb = w[0];
        std::string why;
        if (verb == "wait") {
            step.kind = ReplayStep::Wait;
            why = w.size() != 2 ? "wait takes one time in milliseconds" : countProblem(w[1], step.milliseconds);
        } else if (verb == "hold") {
            step.kind = ReplayStep::Hold;
            why = w.size() != 3 ? "hold takes keys and a time in milliseconds" : keysProblem(w[1], step.keys);
            // An empty why proves there are three words, so w[2] exists. The same guard protects
            // the later checks of typecode and best.
            if (why.empty()) why = countProblem(w[2], step.milliseconds);
        } else if (verb == "press" || verb == "release") {
            step.kind = verb == "press" ? ReplayStep::Press : ReplayStep::Release;
            why = w.size() != 2 ? verb + " takes keys" : keysProblem(w[1], step.keys);
        } else if (verb == "down") {
            step.kind = ReplayStep::Down;
            why = w.size() != 2 ? "down takes keys" : keysProblem(w[1], step.keys);
        } else if (verb == "typecode") {
            step.kind = ReplayStep::Type;
            why = w.size() != 2 ? "typecode takes one character code" : longProblem(w[1], step.value);
            // Wider than type, which takes 32 to 126: control characters such as 13 can be given
            // here. Both commands make the same kind of step.
            if (why.empty() && (step.value < 1 || step.value > 127)) why = "a character code is 1 to 127, not " + w[1];
            step.character = static_cast<int>(step.value);
        } else if (verb == "help") {
            step.kind = ReplayStep::Help;
            if (w.size() != 1) why = "help takes nothing";
        } else if (verb == "letgo") {
            step.kind = ReplayStep::LetGo;
            if (w.size() != 1) why = "letgo takes nothing";
        } else if (verb == "clock") {
            step.kind = ReplayStep::Clock;
            why = w.size() != 2 ? "clock takes one time in microseconds" : longProblem(w[1], step.value);
        } else if (verb == "best") {
            step.kind = ReplayStep::Best;
            why = w.size() != 2 ? "best takes one time in seconds" : longProblem(w[1], step.value);
            if (why.empty() && step.value > LargestCount) why = w[1] + " is out of range (at most " + std::to_string(LargestCount) + ")";
        } else if (verb == "split") {
            step.kind = ReplayStep::Split;
            why = w.size() != 3 ? "split takes a name and a time in milliseconds" : longProblem(w[2], step.value);
            // The name is taken as it is; only the number of words and the time are checked.
            if (w.size() == 3) step.path = w[1];
        } else if (verb == "shot" || verb == "dump") {
            // The words were split at blanks, so a path cannot hold one.
            step.kind = verb == "shot" ? ReplayStep::Shot : ReplayStep::Dump;
            if (w.size() == 2) step.path = w[1];
            else why = verb + " takes one path";
        } else if (verb == "until") {
            step.kind = ReplayStep::Until;
            if (w.size() != 3) why = "until takes a state and a time in milliseconds";
            else if (!parseState(w[1], step.state)) why = "no state is called " + quoted(w[1]);
            else why = countProblem(w[2], step.milliseconds);
        } else {
            why = "no command is called " + quoted(verb);
        }
        // The failures of the verbs above all meet here, so a step enters the script only when its
        // line was read without a problem.
        if (!why.empty()) return fail(why + ", in " + quoted(rest));
        script.steps.push_back(step);
    }
    return true;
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

// Writes the JSON by hand in a fixed order of keys. Texts that may hold any character go through
// jsonString; the numbers are written directly.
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
    // An area adds one member of its own. Its name is not escaped, and dumpPart must return a
    // complete JSON value, or the whole dump stops being JSON.
    for (const AreaOps* area : dumpedAreas()) j << ",\n  \"" << area->dumpName << "\": " << area->dumpPart();
    j << "\n}\n";
    return j.str();
}

void pressReplayKeys(const std::vector<int>& keys) { pressKeys(keys); }
void releaseReplayKeys(const std::vector<int>& keys) { releaseKeys(keys); }

std::string replayKeyName(int scancode) { return keyNameOf(scancode); }

namespace {
void showOrHideRunTimer(int scancode) {
    if (scancode == KeyF2) toggleRunTimer();
}
}  // namespace

// The reset comes first, so nothing of an earlier replay in the same process stays on the headless
// side. The Runner works on its own copy of the steps.
int runReplay(const ReplayScript& script) {
    headlessReset();
    // The conveniences as a game starts with them off: timer hidden, no best run to compare with.
    resetRunTimer();
    setConvenienceKeyHandler(showOrHideRunTimer);
    headlessKeepPresentedCopy(false);  // the script looks only between passes
    Runner runner{script.steps};
    headlessSetClockHook([&runner] { runner.advance(); });
    int status = 0;
    try {
        // Inside the try because a script can already end or fail here, in which case runGame is
        // not called.
        runner.advance();  // what the script does at time 0, before the game starts
        status = runGame();
    } catch (const ProgramExit& exit) {
        status = exit.status;
    }
    // The hook refers to the local runner, so it must be gone before this function returns.
    headlessSetClockHook(nullptr);
    sessionEnded();
    return status;
}
