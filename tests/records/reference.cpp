// The reference records: each played again as it was recorded, or its results recorded.
//
//   tumblewick-reference --data DIR check RECORD   plays RECORD and holds it to RECORD.expected
//   tumblewick-reference --data DIR record RECORD  plays RECORD and writes RECORD.expected
//   tumblewick-reference --data DIR session SCRIPT OUT
//                                                  plays a plain script and writes the session's
//                                                  record, as the game writes last-session.txt
//   tumblewick-reference --data DIR resign RECORD OUT
//                                                  the same keys under this build's rules number,
//                                                  signed again: a record made in the window or the
//                                                  page, carried over to new rules
//
// What a record plays to is noted as lines, in the order they come: each game finished (its
// start, in-game time and splits), the state every StateEvery of game time (the dump's parts,
// each by a short check, and a check of every pause's whole dump since the one before), the
// picture every PictureEvery, and the last dump. A check compares them line by line and stops at
// the first that differs, saying where and what. Run in an empty folder: the game's own files
// (save.dat, runs/) are written there.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "model/game_state.h"
#include "platform/data_folders.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/key_record.h"
#include "records/replay.h"
#include "records/rules.h"
#include "records/session_record.h"

namespace {

const long long StateEvery = 2000;     // ms of game time between two states noted
const long long PictureEvery = 60000;  // ms of game time between two pictures noted

uint32_t fnv(const std::string& text, uint32_t h = 2166136261u) {
    for (char c : text) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h;
}

std::string hex(uint32_t v, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*x", digits, v & (digits == 8 ? 0xffffffffu : (1u << (4 * digits)) - 1));
    return text;
}

std::string seconds(long long ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%03lld s", ms / 1000, ms % 1000);
    return text;
}

// What is noted as the record plays.
struct Notes {
    std::vector<std::string> lines;
    std::string lastDump;
    uint32_t since = 2166136261u;  // every pause's dump since the last state noted
    long long nextState = StateEvery, nextPicture = PictureEvery;
    int gamesSeen = 0;
    // Checking: the lines expected, and the first that differs.
    const std::vector<std::string>* expected = nullptr;
    std::string differs;
};

// The game's own state in a dump: what the conveniences beside the game show (the shadow of a run
// raced) is no part of how a record plays, and a race must not make one play otherwise.
std::string gameStateOf(const std::string& dump) {
    nlohmann::ordered_json j = nlohmann::ordered_json::parse(dump);
    j.erase("shadow");
    return j.dump();
}

// The dump's parts, each by a short check: "gameState=1a2b player=..." (their names say what
// differs when a check does).
std::string partsOf(const std::string& dump) {
    const nlohmann::ordered_json j = nlohmann::ordered_json::parse(dump);
    std::string parts;
    for (const auto& item : j.items()) {
        if (item.key() == "time" || item.key() == "passes") continue;
        parts += " " + item.key() + "=" + hex(fnv(item.value().dump()), 4);
    }
    return parts;
}

std::string words(const std::string& line, size_t from) {
    std::istringstream in(line);
    std::string word, out;
    for (size_t i = 0; in >> word; ++i)
        if (i >= from) out += (out.empty() ? "" : " ") + word;
    return out;
}

// What differs between a line noted and the line expected, in words.
std::string difference(const std::string& got, const std::string& want) {
    std::istringstream g(got), w(want);
    std::string gotKind, wantKind;
    g >> gotKind;
    w >> wantKind;
    if (gotKind != wantKind)
        return "the recording has \"" + want.substr(0, 60) + "\" here, the replay \"" + got.substr(0, 60) + "\"";
    if (gotKind == "game")
        return "a game finished otherwise: recorded \"" + words(want, 1) + "\", now \"" + words(got, 1) + "\"";
    if (gotKind == "picture") return "the picture differs";
    if (gotKind == "end")
        return words(got, 1) == words(want, 1) ? "" : "the end differs (time, status, last dump and picture: " +
                                                          words(got, 1) + ", recorded " + words(want, 1) + ")";
    // A state: its parts by name.
    std::vector<std::string> gw, ww;
    for (std::string s; g >> s;) gw.push_back(s);
    for (std::string s; w >> s;) ww.push_back(s);
    std::string parts;
    for (size_t i = 3; i < gw.size() && i < ww.size(); ++i)
        if (gw[i] != ww[i]) parts += (parts.empty() ? "" : ", ") + gw[i].substr(0, gw[i].find('='));
    if (!parts.empty()) return "these parts of the game's state differ: " + parts;
    return "the state differed in the pauses before it (every part is as recorded again by then)";
}

void note(Notes& n, const std::string& line) {
    if (n.expected && n.differs.empty()) {
        const size_t at = n.lines.size();
        if (at >= n.expected->size())
            n.differs = "the replay goes on past the end of the recording: " + line.substr(0, 60);
        else if ((*n.expected)[at] != line)
            n.differs = difference(line, (*n.expected)[at]);
        if (!n.differs.empty()) {
            n.differs = "at pass " + std::to_string(LoopPasses) + " (" + seconds(gameTimeMs()) + " of game time" +
                        (line.rfind("state", 0) == 0 ? ", in the " + seconds(StateEvery) + " before it" : "") +
                        "): " + n.differs;
            n.lines.push_back(line);
            throw ProgramExit{0};  // the rest tells nothing more
        }
    }
    n.lines.push_back(line);
}

// The picture the window shows now.
std::string pictureCheck() {
    uint32_t h = 2166136261u;
    for (uint32_t p : headlessPresentedScreen().pixels) h = fnv(std::string(reinterpret_cast<const char*>(&p), 4), h);
    return hex(h, 8);
}

void afterPause(Notes& n) {
    const std::string dump = gameStateOf(dumpStateJson());
    n.lastDump = dump;
    n.since = fnv(dump, n.since);
    const GameFinished& f = lastGameFinished();
    if (f.count > n.gamesSeen) {
        n.gamesSeen = f.count;
        std::string line = "game " + std::to_string(f.startMs) + " " + std::to_string(f.inGameMs);
        for (const Split& s : f.splits) line += " " + s.name + ":" + std::to_string(s.ms);
        note(n, line);
    }
    const long long now = gameTimeMs();
    if (now >= n.nextState) {
        n.nextState += StateEvery;
        note(n, "state " + std::to_string(now) + " " + hex(n.since, 8) + partsOf(dump));
        n.since = 2166136261u;
    }
    if (now >= n.nextPicture) {
        n.nextPicture += PictureEvery;
        note(n, "picture " + std::to_string(now) + " " + pictureCheck());
    }
}

bool readLines(const std::string& path, std::vector<std::string>& lines) {
    std::ifstream in(path);
    if (!in) return false;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') lines.push_back(line);
    return true;
}

// Plays the record, noting what it plays to; its runner's status.
int play(const std::string& path, Notes& notes, std::string& problem) {
    ScriptFile script;
    problem = openScript(script, path, true);
    if (!problem.empty()) return 2;
    startSessionRecord(false);
    int status = 0;
    status = runScriptFile(script, [&notes] { afterPause(notes); });
    closeLineFile(script.lines);
    if (notes.differs.empty())
        note(notes, "end " + std::to_string(gameTimeMs()) + " " + std::to_string(status) + " " +
                        hex(fnv(notes.lastDump), 8) + " " + pictureCheck());
    return status;
}

int usage() {
    std::fprintf(stderr, "usage: tumblewick-reference --data DIR check|record RECORD, or session SCRIPT OUT\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5 || std::strcmp(argv[1], "--data") != 0) return usage();
    nameDataFolder(argv[2]);
    if (!findGameFolders()) return 1;
    const std::string mode = argv[3], path = argv[4];
    if (mode == "session") {
        if (argc < 6) return usage();
        ReplayScript script;
        std::string error;
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        if (!in || !parseReplay(text.str(), script, error)) {
            std::fprintf(stderr, "reference: %s: %s\n", path.c_str(), error.c_str());
            return 2;
        }
        startSessionRecord(false);
        const int status = runReplay(script);
        std::ofstream(argv[5]) << sessionRecordText(false, gameTimeMs());
        return status;
    }
    if (mode == "resign") {
        if (argc < 6) return usage();
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        std::string record = text.str();
        const size_t rules = record.find("\n# rules: "), end = record.rfind("# end: check ");
        if (!in || rules == std::string::npos || end == std::string::npos) {
            std::fprintf(stderr, "reference: %s is no record to sign again\n", path.c_str());
            return 2;
        }
        const size_t lineEnd = record.find('\n', rules + 1);
        record = record.substr(0, rules) + "\n# rules: " + std::to_string(RulesNumber) + record.substr(lineEnd, end - lineEnd);
        std::ofstream(argv[5]) << withCheckLine(record);
        return 0;
    }
    const std::string expectedPath = path.substr(0, path.rfind(".txt")) + ".expected";
    Notes notes;
    std::vector<std::string> expected;
    if (mode == "check") {
        if (!readLines(expectedPath, expected)) {
            std::fprintf(stderr, "reference: %s has no %s: run make records\n", path.c_str(), expectedPath.c_str());
            return 1;
        }
        notes.expected = &expected;
    } else if (mode != "record") {
        return usage();
    }
    std::string problem;
    const int status = play(path, notes, problem);
    if (!problem.empty()) {
        std::fprintf(stderr, "reference: %s %s\n", path.c_str(), problem.c_str());
        return 2;
    }
    if (mode == "record") {
        std::ofstream out(expectedPath);
        out << "# What " << path.substr(path.rfind('/') + 1) << " plays to under rules " << RulesNumber
            << ", as make records noted it: not to be edited.\n";
        for (const std::string& line : notes.lines) out << line << "\n";
        std::printf("reference: %s: %zu lines noted (status %d)\n", expectedPath.c_str(), notes.lines.size(), status);
        return out ? 0 : 1;
    }
    if (notes.differs.empty() && notes.lines.size() < expected.size())
        notes.differs = "the replay ends before the recording does, at " + seconds(gameTimeMs()) + " of game time";
    if (!notes.differs.empty()) {
        std::fprintf(stderr,
                     "reference: %s plays otherwise than it did when it was recorded under rules %d, first %s.\n"
                     "reference: if the game is meant to play records otherwise now, raise RulesNumber in "
                     "src/records/rules.h and run make records; if not, this change plays every record of rules %d "
                     "otherwise, and must not.\n",
                     path.c_str(), RulesNumber, notes.differs.c_str(), RulesNumber);
        return 1;
    }
    std::printf("reference: %s plays as recorded (%zu lines)\n", path.c_str(), notes.lines.size());
    return 0;
}
