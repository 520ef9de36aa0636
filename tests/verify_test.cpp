// Runs verified by playing their records again. The walkthrough's whole play-through (three
// games) is played once for these tests, and the records it leaves are verified as the game wrote
// them and as a forger would edit them: a run counts only if it finishes, as it is played again,
// in the in-game time it claims.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "driver.h"
#include "errands.h"
#include "platform/headless.h"
#include "platform/image.h"
#include "records/replay.h"
#include "records/rules.h"
#include "records/session_record.h"
#include "records/verify.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

class PlayThrough : public testing::Test {
  protected:
    static GameFolder* Folder;
    static std::string Script;  // the play-through as a plain script

    static void SetUpTestSuite() {
        Folder = new GameFolder;
        recordWholeRun();
        Script = recordedScript();
    }
    static void TearDownTestSuite() {
        delete Folder;
        Folder = nullptr;
    }

    void SetUp() override { fs::current_path(Folder->path); }

    // The records of the finished games, by name.
    static std::vector<std::string> runRecords() {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator("runs"))
            if (e.path().filename().string().find("_in-game-") != std::string::npos && e.path().extension() == ".txt")
                names.push_back("runs/" + e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};
GameFolder* PlayThrough::Folder = nullptr;
std::string PlayThrough::Script;

// The text edited and its check made again, as anyone can.
std::string signedAgain(const std::string& text) { return withCheckLine(text.substr(0, text.rfind("# end: check "))); }

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// A line put in after the given share of the record's lines (after 85 in 100: within the run,
// which is the last of the session's three games).
std::string withLineAt(const std::string& text, double share, const std::string& line) {
    size_t lines = 0;
    for (char c : text) lines += c == '\n';
    size_t at = 0;
    for (size_t n = 0; n < static_cast<size_t>(lines * share); ++n) at = text.find('\n', at) + 1;
    return std::string(text).insert(at, line + "\n");
}

std::string headerLine(const std::string& text, const std::string& key) {
    const size_t at = text.find("\n# " + key + ": ");
    return text.substr(at + 1, text.find('\n', at + 1) - at - 1);
}

Verdict verifyText(const std::string& text) {
    writeFileBytes("edited.txt", text);
    return verifyRecord("edited.txt");
}

// The walkthrough's three games are one session's: only the first, the one that begins earliest,
// began from a world no earlier game had changed, and the verifier finds that by playing each.
TEST_F(PlayThrough, EveryRunIsVerifiedAtItsOwnInGameTimeAndSplitsAndOnlyTheFirstAsAFirstGame) {
    std::vector<std::string> records = runRecords();
    ASSERT_EQ(records.size(), 3u);
    records.push_back("runs/best.txt");
    std::vector<std::pair<long long, bool>> starts;  // each game's run-start, and whether it was a first game
    for (const std::string& record : records) {
        const Verdict v = verifyRecord(record);
        if (record != "runs/best.txt") starts.push_back({v.header.runStartMs, v.firstGame});
        EXPECT_EQ(v.header.game, v.game) << record << ": its game line";
        EXPECT_EQ(v.status, 0) << record << ": " << v.reason;
        EXPECT_EQ(v.reason, "") << record;
        EXPECT_TRUE(v.finished) << record;
        EXPECT_EQ(v.inGameMs, v.header.inGameMs) << record;
        EXPECT_EQ(v.realMs, v.header.tookMs) << record;
        EXPECT_TRUE(v.splits == v.header.splits) << record;
        ASSERT_FALSE(v.splits.empty());
        EXPECT_EQ(v.splits.back().name, "finish");
    }
    std::sort(starts.begin(), starts.end());
    for (size_t i = 0; i < starts.size(); ++i) EXPECT_EQ(starts[i].second, i == 0) << "the game begun at " << starts[i].first;
}

// Verifying draws no picture. That changes nothing a rule of the game can see: the play-through
// played again drawing nothing leaves the same dumps at every milestone and the same runs, to the
// millisecond and split for split, as played again drawing everything.
TEST_F(PlayThrough, DrawingNothingChangesNoTimeSplitOrDump) {
    for (const char* copy : {"drawn", "undrawn"}) {
        fs::create_directory(copy);
        for (const char* data : {"gfx", "maps", "wav"}) fs::create_directory_symlink(fs::absolute(data), fs::path(copy) / data);
        fs::current_path(copy);
        startSessionRecord(false);
        skipDrawing(std::string(copy) == "undrawn");
        EXPECT_EQ(runScript(Script), 0) << copy;
        skipDrawing(false);
        stopSessionRecord();
        fs::current_path(Folder->path);
    }
    int dumps = 0;
    for (const auto& e : fs::directory_iterator("drawn")) {
        const std::string name = e.path().filename().string();
        if (name.rfind("walkthrough-", 0) != 0) continue;
        ++dumps;
        EXPECT_TRUE(readFileText("drawn/" + name) == readFileText("undrawn/" + name)) << name;
    }
    EXPECT_GT(dumps, 30);
    for (const char* key : {"in-game", "took", "run-start"}) {
        std::vector<std::string> drawn, undrawn;
        for (const char* copy : {"drawn", "undrawn"})
            for (const auto& e : fs::directory_iterator(std::string(copy) + "/runs"))
                if (e.path().extension() == ".txt")
                    (std::string(copy) == "drawn" ? drawn : undrawn).push_back(headerLine(readFileText(e.path()), key));
        std::sort(drawn.begin(), drawn.end());
        std::sort(undrawn.begin(), undrawn.end());
        EXPECT_EQ(drawn.size(), 4u);
        EXPECT_EQ(drawn, undrawn) << key;
    }
    const auto splits = [](const std::string& record) {
        std::string lines;
        for (size_t at = record.find("\n# split: "); at != std::string::npos; at = record.find("\n# split: ", at + 1))
            lines += record.substr(at, record.find('\n', at + 1) - at);
        return lines;
    };
    EXPECT_EQ(splits(readFileText("drawn/runs/best.txt")), splits(readFileText("undrawn/runs/best.txt")));
    EXPECT_EQ(splits(readFileText("drawn/runs/best.txt")), splits(readFileText("runs/best.txt")));
}

// What a forger might change, and what each change meets: refused without playing (status 2)
// when the record says itself it is not a sound run of this build and data, refused once played
// (status 5) when its game does not do what it claims.
TEST_F(PlayThrough, AnEditedRecordIsRefusedSayingWhy) {
    const std::string best = readFileText("runs/best.txt");
    const RecordHeader header = recordHeaderOf(best);
    const long long ms = header.inGameMs;
    const std::string inGame = headerLine(best, "in-game");
    // The in-game line moved, and every split past the new finish with it, so that the header
    // itself stays sound.
    const auto moved = [&](long long by) {
        const std::string to = std::to_string(ms + by);
        std::string text = replaced(best, inGame, "# in-game: " + runTimeText(ms + by) + " (" + to + " ms)");
        for (const Split& split : header.splits)
            if (split.ms > ms + by || split.name == "finish")
                text = replaced(text, "# split: " + split.name + " " + std::to_string(split.ms) + "\n",
                                "# split: " + split.name + " " + to + "\n");
        return signedAgain(text);
    };
    const std::string clockPutIn = signedAgain(withLineAt(best, 0.85, "clock 1"));
    const std::string sessionHeading = signedAgain(replaced(best, "# Tumblewick run record", "# Tumblewick session record"));
    // The second split, 10 ms earlier: still after the first, so the header itself stays sound.
    const Split& second = header.splits[1];
    ASSERT_GT(second.ms - 10, header.splits[0].ms);
    const std::string splitLine = "# split: " + second.name + " " + std::to_string(second.ms);
    const std::string splitMoved = "# split: " + second.name + " " + std::to_string(second.ms - 10);
    const std::string runStart = "# run-start: " + std::to_string(header.runStartMs);
    const std::string runStartMoved = "# run-start: " + std::to_string(header.runStartMs + 10);
    const std::string cut = best.substr(0, best.rfind('\n', best.size() * 9 / 10) + 1);
    const struct {
        const char* what;
        std::string text;
        int status;
        std::string reason;  // how the reason begins
    } cases[] = {
        {"as the game wrote it", best, 0, ""},
        {"its in-game time 10 s faster", moved(-10000), 5, "Its game has not reached the completion page at"},
        {"its in-game time 10 ms slower", moved(10), 5, "Its game reaches the completion page at"},
        {"a clock line put in during the run", clockPutIn, 5, "Its completion page reads"},
        {"a split moved", signedAgain(replaced(best, splitLine + "\n", splitMoved + "\n")), 5, "Its splits are not the ones"},
        {"its run-start moved", signedAgain(replaced(best, runStart + " ", runStartMoved + " ")), 5, "No game of it begins"},
        {"a continued game said to be its session's first",
         signedAgain(replaced(best, headerLine(best, "game"), "# game: 1 (the first of its session)")), 5,
         "Its game line says it was game 1 of its session"},
        {"cut before its completion page", signedAgain(cut), 5, "Its game never reaches the completion page."},
        {"made under other rules", signedAgain(replaced(best, headerLine(best, "rules"), "# rules: " + std::to_string(RulesNumber + 1))), 2,
         "The record was made under rules " + std::to_string(RulesNumber + 1) + " (by Tumblewick v0.4), not this build's rules " +
             std::to_string(RulesNumber)},
        {"made by another version of the same rules", signedAgain(replaced(best, "# version: v0.4", "# version: v0.3")),
         0, ""},
        // v0.4's records, made before the rules had a number, play by its rules: 1.
        {"made before the rules had a number, by this version",
         signedAgain(replaced(best, headerLine(best, "rules"), "# rules: 8eb6b30008c163d5")), RulesNumber == 1 ? 0 : 2,
         RulesNumber == 1 ? "" : "The record was made under rules 1 (by Tumblewick v0.4), not this build's rules"},
        {"made before the rules had a number, by an earlier version",
         signedAgain(replaced(replaced(best, headerLine(best, "rules"), "# rules: 8eb6b30008c163d5"), "# version: v0.4",
                              "# version: v0.3")),
         2, "The record was made by Tumblewick v0.3 before its rules had a number"},
        {"a rules line that is no number", signedAgain(replaced(best, headerLine(best, "rules"), "# rules: 01")), 2,
         "The record is damaged: its rules line cannot be read"},
        {"a line lost", replaced(best, "\nhold space 30\n", "\n"), 2, "The record is damaged: its lines do not match"},
        {"a dump put in", signedAgain(withLineAt(best, 0.5, "dump state.json")), 2,
         "The record holds a command the game never writes"},
        {"a session's record", sessionHeading, 2, "It is a session's record, not a run's"},
        {"a line longer than any the runner reads", signedAgain(withLineAt(best, 0.5, "# " + std::string(LongestLine + 10, 'x'))),
         2, "The record cannot be played: line "},
        {"a plain script", Script, 2, "It is not a Tumblewick record"},
        {"nothing at all", "", 2, "It is not a Tumblewick record"},
    };
    for (const auto& c : cases) {
        const Verdict v = verifyText(c.text);
        EXPECT_EQ(v.status, c.status) << c.what << ": " << v.reason;
        EXPECT_EQ(v.reason.rfind(c.reason, 0), 0u) << c.what << ": " << v.reason;
        if (c.status == 0) continue;
        EXPECT_EQ(v.reason.find('\n'), std::string::npos) << c.what;
        EXPECT_EQ(v.reason.back(), '.') << c.what << ": " << v.reason;
    }
    EXPECT_TRUE(fileExists("runs/best.txt"));
    EXPECT_FALSE(fileExists("state.json"));
    EXPECT_NE(verifyText(signedAgain(withLineAt(best, 0.5, "# " + std::string(LongestLine + 10, 'x')))).reason.find(
                  "the line is longer than 1024 KB"),
              std::string::npos);

    // A time a millisecond off its game's reads the same to the tenth: both are said to the
    // millisecond, so that the refusal never reads as two equal times.
    const std::string took = headerLine(best, "took");
    const long long tookMs = header.tookMs;
    const struct {
        const char* what;
        std::string text;
        std::string reason;
    } nearly[] = {
        {"its in-game time 1 ms slower", moved(1), "at " + runTimeText(ms) + std::to_string(ms % 100 / 10) +
                                                       std::to_string(ms % 10) + " of in-game time (" + std::to_string(ms) +
                                                       " ms), not the " + runTimeText(ms + 1) +
                                                       std::to_string((ms + 1) % 100 / 10) + std::to_string((ms + 1) % 10) + " it claims."},
        {"its took line 1 ms more", signedAgain(replaced(best, took, "# took: " + runTimeText(tookMs + 1) + " (" +
                                                                        std::to_string(tookMs + 1) + " ms)")),
         "not the " + runTimeText(tookMs + 1) + std::to_string((tookMs + 1) % 100 / 10) +
             std::to_string((tookMs + 1) % 10) + " its took line claims."},
    };
    for (const auto& c : nearly) {
        const Verdict v = verifyText(c.text);
        EXPECT_NE(v.reason.find(c.reason), std::string::npos) << c.what << ": " << v.reason;
    }

    // A clock line put in that makes the completion page read 100 s less than the in-game time,
    // and the took line made to agree: the game would then have taken less real time than its
    // own pauses came to, which no game can. (Played once with the clock set to 1 us, the page
    // reads `early`; every microsecond more on the clock line is one more on the page.)
    const long long early = verifyText(clockPutIn).realMs;
    const long long real = ms - 100000;
    const std::string clockLine = "clock " + std::to_string((real - early) * 1000 + 1);
    ASSERT_EQ(verifyText(signedAgain(withLineAt(best, 0.85, clockLine))).realMs, real);
    const Verdict faster = verifyText(signedAgain(replaced(
        withLineAt(best, 0.85, clockLine), took, "# took: " + runTimeText(real) + " (" + std::to_string(real) + " ms)")));
    EXPECT_EQ(faster.status, 5) << faster.reason;
    EXPECT_NE(faster.reason.find("no game is played faster than its own pauses"), std::string::npos) << faster.reason;
}

// Another data folder: four cells of the forest's map changed. The record names the data it was
// made with, so the runner refuses it, saying which, before anything plays.
TEST_F(PlayThrough, ARecordOfOtherGameDataIsRefusedSayingSo) {
    fs::create_directory("other");
    for (const char* data : {"gfx", "wav"}) fs::create_directory_symlink(fs::absolute(data), fs::path("other") / data);
    fs::copy("maps", "other/maps", fs::copy_options::recursive);
    std::string forest = readFileText("other/maps/forest.bmp");
    for (size_t i = 0; i < 4; ++i) forest[forest.size() - 1 - 3 * 97 * i] ^= 0x10;
    writeFileBytes("other/maps/forest.bmp", forest);
    const std::string command = "cd other && " + std::string(TW_GAME_DIR) + "/tumblewick-replay " + Folder->path +
                                "/runs/best.txt 2> said.txt";
    EXPECT_NE(std::system(command.c_str()), 0);
    const std::string said = readFileText("other/said.txt");
    EXPECT_NE(said.find("best.txt was made with other game data ("), std::string::npos) << said;
    EXPECT_NE(said.find("not this data folder's"), std::string::npos) << said;
}

// The runner as a leaderboard runs it: in an empty folder, its data named, the record's verdict
// as exactly one line of JSON on stdout, the exit status 0, 5 or 2, and no file written.
TEST_F(PlayThrough, TheRunnerSaysItsVerdictAsOneLineOfJsonAndWritesNothing) {
    const std::string best = readFileText("runs/best.txt");
    const std::string inGame = headerLine(best, "in-game");
    writeFileBytes("slower.txt", signedAgain(replaced(best, inGame, "# in-game: 9:59.9 (599900 ms)")));
    writeFileBytes("script.txt", Script);
    fs::create_directory("empty");
    const struct {
        const char* record;
        int status;
        const char* verdict;
        const char* kind;
    } cases[] = {
        {"runs/best.txt", 0, "verified", "run"},
        {"slower.txt", 2, "refused", "run"},  // its finish split no longer agrees: damaged
        {"script.txt", 2, "refused", "script"},
        {"no-such.txt", 2, "refused", "script"},
    };
    const std::vector<std::string> keys = {"verdict", "reason", "record", "finished", "inGameMs", "claimedInGameMs",
                                           "realMs", "splits", "firstGame", "version", "data", "rules", "date"};
    for (const auto& c : cases) {
        const std::string command = "cd empty && " + std::string(TW_GAME_DIR) + "/tumblewick-replay --verify --data " +
                                    std::string(TW_GAME_DIR) + " " + Folder->path + "/" + c.record +
                                    " > ../verdict.json 2> ../said.txt";
        const int status = std::system(command.c_str());
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.status) << c.record << ": " << readFileText("said.txt");
        const std::string out = readFileText("verdict.json");
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << c.record << ": " << out;
        const nlohmann::ordered_json j = nlohmann::ordered_json::parse(out, nullptr, false);
        ASSERT_TRUE(j.is_object()) << c.record << ": " << out;
        std::vector<std::string> got;
        for (const auto& item : j.items()) got.push_back(item.key());
        EXPECT_EQ(got, keys) << c.record;
        EXPECT_EQ(j["verdict"], c.verdict) << c.record;
        EXPECT_EQ(j["record"], c.kind) << c.record;
        EXPECT_EQ(j["reason"].get<std::string>().empty(), c.status == 0) << c.record;
        if (c.status == 0) {
            EXPECT_EQ(j["finished"], true);
            EXPECT_EQ(j["inGameMs"], j["claimedInGameMs"]);
            EXPECT_EQ(j["inGameMs"], recordHeaderOf(best).inGameMs);
            EXPECT_EQ(j["realMs"], recordHeaderOf(best).tookMs);
            EXPECT_EQ(j["splits"].back()["name"], "finish");
            EXPECT_EQ(j["splits"].back()["ms"], j["inGameMs"]);
            EXPECT_TRUE(j["firstGame"].is_boolean());
            EXPECT_EQ(j["version"], "v0.4");
            EXPECT_EQ(j["rules"], recordRules());
            EXPECT_EQ(j["data"], recordData());
        } else if (std::string(c.kind) == "script") {
            EXPECT_TRUE(j["inGameMs"].is_null() && j["claimedInGameMs"].is_null() && j["version"].is_null()) << out;
            EXPECT_TRUE(j["firstGame"].is_null()) << out;
        }
        EXPECT_TRUE(fs::is_empty("empty")) << c.record << ": the runner wrote into its folder";
    }
}

}  // namespace
