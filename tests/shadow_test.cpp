// The shadow: a run's record played again walks beside the player's game, where its run was at
// the same in-game time, and changes nothing of the game. The walkthrough's three games are
// played once for these tests; its runs are raced by one another.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "driver.h"
#include "errands.h"
#include "model/game_state.h"
#include "model/player.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/key_record.h"
#include "records/replay.h"
#include "records/rules.h"
#include "records/run_timer.h"
#include "records/session_record.h"
#include "records/shadow.h"
#include "records/shadow_table.h"
#include "records/verify.h"
#include "support.h"

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

class Shadow : public testing::Test {
  protected:
    static GameFolder* Folder;
    static std::vector<std::string> Runs;  // the three games' records, in the order played

    static void SetUpTestSuite() {
        Folder = new GameFolder;
        recordWholeRun();
        for (const auto& e : fs::directory_iterator("runs"))
            if (e.path().filename().string().find("_in-game-") != std::string::npos && e.path().extension() == ".txt")
                Runs.push_back("runs/" + e.path().filename().string());
        // In the order their games began (their names may share a second of the clock).
        std::sort(Runs.begin(), Runs.end(), [](const std::string& a, const std::string& b) {
            return recordHeaderOf(readFileText(a)).runStartMs < recordHeaderOf(readFileText(b)).runStartMs;
        });
    }
    static void TearDownTestSuite() {
        delete Folder;
        Folder = nullptr;
    }

    void SetUp() override {
        fs::current_path(Folder->path);
        resetShadow();
        setShadowChildStarter(forkShadowChild, true);
    }
    void TearDown() override {
        resetShadow();
        setShadowChildStarter(nullptr, false);
    }
};
GameFolder* Shadow::Folder = nullptr;
std::vector<std::string> Shadow::Runs;

// A record without its heading: a plain script of the same keys, which the runner plays as the
// game would, its shadow raced from each new game.
std::string plainCopy(const std::string& record, const std::string& name) {
    const std::string text = readFileText(record);
    writeFileBytes(name, text.substr(text.find('\n') + 1));
    return name;
}

struct Seen {
    int state, viewX, viewY, x, y;
    bool operator==(const Seen&) const = default;
};

// Plays the script and calls `look` at the end of every pause of the game that begins at
// runStart (every pause once a game is under way, with -1), with its in-game time.
int playLooking(const std::string& path, long long runStart, const std::function<void(long long)>& look) {
    fs::remove("save.dat");  // each play starts from its own best time
    ScriptFile script;
    EXPECT_EQ(openScript(script, path, false), "") << path;
    const int status = runScriptFile(script, [&] {
        if (GameState != StateTitle && (runStart < 0 || runStartMs() == runStart)) look(inGameMs());
    });
    closeLineFile(script.lines);
    return status;
}

// Where the record's own player is at every in-game moment of its run.
std::map<long long, Seen> placesOfItsOwnRun(const std::string& record) {
    const RecordHeader header = recordHeaderOf(readFileText(record));
    std::map<long long, Seen> seen;
    playLooking(record, header.runStartMs, [&](long long ms) {
        if (ms <= header.inGameMs) seen[ms] = {GameState, Player.viewX, Player.viewY, Player.x, Player.y};
    });
    return seen;
}

Json shadowOfTheDump() { return Json::parse(dumpStateJson())["shadow"]; }

TEST_F(Shadow, ItIsWhereItsRunWasAtTheSameInGameTimeAcrossEverySeam) {
    ASSERT_EQ(Runs.size(), 3u);
    // The third game's run raced while the first game is played again.
    const std::map<long long, Seen> own = placesOfItsOwnRun(Runs[2]);
    const long long finish = recordHeaderOf(readFileText(Runs[2])).inGameMs;
    raceShadowOf(Runs[2], true);
    prepareShadow();
    std::map<long long, Seen> raced;
    const long long firstStart = recordHeaderOf(readFileText(Runs[0])).runStartMs;
    EXPECT_EQ(playLooking(plainCopy(Runs[0], "first.txt"), firstStart,
                          [&](long long ms) {
                              const Json s = shadowOfTheDump();
                              if (!s.is_null())
                                  raced[ms] = {s["state"], s["viewX"], s["viewY"], s["x"], s["y"]};
                          }),
              0);
    ASSERT_GT(raced.size(), 1000u);
    std::set<int> states;
    std::set<std::tuple<int, int, int>> screens;
    int compared = 0;
    for (const auto& [ms, where] : raced) {
        if (ms > finish) {
            // Its run over, it stands where its game ended.
            EXPECT_TRUE(where == own.rbegin()->second) << ms;
            continue;
        }
        const auto it = own.find(ms);
        ASSERT_NE(it, own.end()) << ms;
        EXPECT_TRUE(it->second == where) << "at in-game " << ms;
        states.insert(where.state);
        screens.insert({where.state, where.viewX, where.viewY});
        ++compared;
    }
    EXPECT_GT(compared, 20000);
    // Every area and both of the lake's screens, the mountain's pages and the world after it.
    for (int state : {StateTown, StateMine, StateLake, StateForest, StateShop, StateMountain})
        EXPECT_TRUE(states.count(state)) << state;
    int lakeScreens = 0, mountainScreens = 0;
    for (const auto& [state, viewX, viewY] : screens) {
        lakeScreens += state == StateLake;
        mountainScreens += state == StateMountain;
    }
    EXPECT_EQ(lakeScreens, 2);
    EXPECT_GT(mountainScreens, 3);
}

// The game and its record, with the shadow raced and shown and without it: the same dumps but
// for the shadow, the same run, its keys, times and splits, verified alike.
TEST_F(Shadow, OnOrOffTheGameAndItsRunAreTheSame) {
    const std::string plain = plainCopy(Runs[0], "first.txt");
    // The areas keep what the program's last session left them (the last forest's ghosts, the
    // mine's spikes), so the game is played once first: then on and off begin alike.
    std::vector<std::string> dumps[2];
    std::string records[2];
    for (int on : {0, 1, 0}) {
        dumps[on].clear();
        resetShadow();
        if (on) {
            raceShadowOf(Runs[1], true);
            prepareShadow();
        }
        startSessionRecord(false);
        int n = 0;
        playLooking(plain, -1, [&](long long) {
            if (++n % 997 != 0) return;
            Json j = Json::parse(dumpStateJson());
            EXPECT_EQ(j["shadow"].is_null(), !on);
            j.erase("shadow");
            dumps[on].push_back(j.dump());
        });
        records[on] = sessionRecordText(true, gameTimeMs());
        stopSessionRecord();
    }
    ASSERT_GT(dumps[0].size(), 20u);
    EXPECT_EQ(dumps[0].size(), dumps[1].size());
    for (size_t i = 0; i < dumps[0].size() && i < dumps[1].size(); ++i)
        if (dumps[0][i] != dumps[1][i]) {
            const Json a = Json::parse(dumps[0][i]), b = Json::parse(dumps[1][i]);
            for (const auto& [key, value] : a.items())
                EXPECT_EQ(value, b[key]) << "dump " << i << ": " << key;
            break;
        }
    // The record notes the shadow (F3 shown from the start, the run raced by its check), and
    // nothing else of it differs but the lines that say when it was written.
    const std::string check = recordHeaderOf(readFileText(Runs[1])).check;
    EXPECT_NE(records[1].find("\npress f3\n"), std::string::npos);
    EXPECT_NE(records[1].find("\nshadow " + check + "\n"), std::string::npos);
    // (A wait that a shadow line cut in two is one wait.)
    const auto gameLines = [](const std::string& text) {
        std::string kept;
        long long waited = 0;
        for (size_t at = 0; at < text.size();) {
            const size_t end = text.find('\n', at);
            const std::string line = text.substr(at, end - at);
            at = end + 1;
            if (line == "press f3" || line.rfind("shadow ", 0) == 0 || line.rfind("# date:", 0) == 0 ||
                line.rfind("# played:", 0) == 0 || line.rfind("# end:", 0) == 0)
                continue;
            if (line.rfind("wait ", 0) == 0) {
                waited += std::stoll(line.substr(5));
                continue;
            }
            if (waited) kept += "wait " + std::to_string(waited) + "\n";
            waited = 0;
            kept += line + "\n";
        }
        return kept + "wait " + std::to_string(waited) + "\n";
    };
    EXPECT_EQ(gameLines(records[0]), gameLines(records[1]));
    writeFileBytes("raced.txt", records[1]);
    const Verdict v = verifyRecord("raced.txt");
    EXPECT_EQ(v.status, 0) << v.reason;
    EXPECT_EQ(v.inGameMs, recordHeaderOf(readFileText(Runs[0])).inGameMs);
}

// The record of a session that raced a run shows the same shadow when played again with that
// run at hand, and says so once when it is not.
TEST_F(Shadow, ARecordThatRacedARunRacesItAgainWhenItIsAtHand) {
    raceShadowOf(Runs[1], true);
    prepareShadow();
    startSessionRecord(false);
    std::vector<std::string> first;
    int n = 0;
    const auto look = [&](std::vector<std::string>& into) {
        return [&into, &n](long long) {
            if (++n % 1009 == 0) into.push_back(shadowOfTheDump().dump());
        };
    };
    playLooking(plainCopy(Runs[0], "first.txt"), -1, look(first));
    writeFileBytes("raced.txt", sessionRecordText(true, gameTimeMs()));
    stopSessionRecord();
    for (bool atHand : {true, false}) {
        resetShadow();
        shadowFollowsRecord(true);
        if (atHand) {
            raceShadowOf(Runs[1], false);
            prepareShadow();
        } else {
            raceShadowOf("no-such-run.txt", false);
        }
        std::vector<std::string> again;
        n = 0;
        testing::internal::CaptureStderr();
        playLooking("raced.txt", -1, look(again));
        const std::string said = testing::internal::GetCapturedStderr();
        if (atHand) {
            EXPECT_TRUE(again == first);
            EXPECT_EQ(said, "");
        } else {
            EXPECT_EQ(std::count(again.begin(), again.end(), "null"), static_cast<long>(again.size()));
            EXPECT_NE(said.find("which is not at hand"), std::string::npos) << said;
        }
    }
}

// The watch races only the run it is given: with it, the same shadow the game showed; without
// it, nothing of a shadow on its screen (its folder of its own has no best run to speak of), and
// one line on stderr that the run raced is not at hand.
TEST_F(Shadow, TheWatchRacesTheRunItIsGivenAndWithoutOneShowsNoShadow) {
    raceShadowOf(Runs[1], true);
    prepareShadow();
    startSessionRecord(false);
    std::vector<std::string> first;
    int n = 0;
    playLooking(plainCopy(Runs[0], "first.txt"), -1, [&](long long) {
        if (++n % 1009 == 0) first.push_back(shadowOfTheDump().dump());
    });
    writeFileBytes("raced.txt", sessionRecordText(true, gameTimeMs()));
    stopSessionRecord();
    ASSERT_NE(readFileText("raced.txt").find("\npress f3\n"), std::string::npos);
    // The watch plays where no best run is kept.
    fs::rename("runs/best.txt", "runs/best.kept");
    for (bool given : {true, false}) {
        resetShadow();
        watchRacesShadowOf(given ? Runs[1] : "");
        std::vector<std::string> again;
        std::set<std::string> lines;
        n = 0;
        testing::internal::CaptureStderr();
        fs::remove("save.dat");
        ScriptFile script;
        ASSERT_EQ(openScript(script, "raced.txt", false), "");
        runScriptFile(script, [&] {
            if (!shadowLineShown().empty()) lines.insert(shadowLineShown());
            if (GameState != StateTitle && ++n % 1009 == 0) again.push_back(shadowOfTheDump().dump());
        });
        closeLineFile(script.lines);
        const std::string said = testing::internal::GetCapturedStderr();
        if (given) {
            EXPECT_TRUE(again == first);
            EXPECT_EQ(said, "");
        } else {
            EXPECT_EQ(std::count(again.begin(), again.end(), "null"), static_cast<long>(again.size()));
            EXPECT_TRUE(lines.empty()) << *lines.begin();
            EXPECT_EQ(said.find("best run"), std::string::npos) << said;
            EXPECT_NE(said.find("which is not at hand"), std::string::npos) << said;
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        }
    }
    fs::rename("runs/best.kept", "runs/best.txt");
}

// tumblewick-watch itself, on a short session that raced a run: without --shadow one line on
// stderr that the run raced is not at hand, nothing of a best run; with it, nothing to say.
TEST_F(Shadow, TumblewickWatchSaysOnlyThatTheRunRacedIsNotAtHandUnlessItIsGiven) {
    raceShadowOf(Runs[1], true);
    prepareShadow();
    startSessionRecord(false);
    ASSERT_EQ(runScript("wait 100\nhold space 30\nuntil town 1000\nwait 1500\n"), 0);
    const std::string record = sessionRecordText(true, gameTimeMs());
    stopSessionRecord();
    ASSERT_NE(record.find("\nshadow " + recordHeaderOf(readFileText(Runs[1])).check + "\n"), std::string::npos) << record;
    writeFileBytes("short.txt", record);
    for (bool given : {false, true}) {
        const std::string command = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout 60 " + std::string(TW_GAME_DIR) +
                                    "/tumblewick-watch " + (given ? "--shadow '" + Runs[1] + "' " : "") +
                                    "short.txt > said.txt 2>&1";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << command;
        EXPECT_EQ(WEXITSTATUS(status), 0) << readFileText("said.txt");
        const std::string said = readFileText("said.txt");
        EXPECT_EQ(said.find("best run"), std::string::npos) << said;
        if (given) {
            EXPECT_EQ(said, "");
        } else {
            EXPECT_NE(said.find("which is not at hand"), std::string::npos) << said;
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        }
    }
}

// F3 with no run named: a new game races the best run, runs/best.txt, which the record names.
TEST_F(Shadow, F3RacesTheBestRunFromTheNextGame) {
    const std::string text = readFileText(plainCopy(Runs[0], "first.txt"));
    writeFileBytes("f3.txt", "press f3\n" + text);
    startSessionRecord(false);
    std::vector<Json> seen;
    playLooking("f3.txt", -1, [&seen](long long) {
        if (seen.size() < 3) seen.push_back(shadowOfTheDump());
    });
    const std::string record = sessionRecordText(true, gameTimeMs());
    stopSessionRecord();
    const std::string best = recordHeaderOf(readFileText("runs/best.txt")).check;
    EXPECT_NE(record.find("\nshadow " + best + "\n"), std::string::npos);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_FALSE(seen.back().is_null());
}

// The title waits for the player and draws nothing meanwhile: F3 there says at once what it did.
TEST_F(Shadow, F3OnTheTitleSaysAtOnceWhatItDid) {
    EXPECT_EQ(runScript("wait 100\npress f3\nwait 100\n"), 0);
    EXPECT_EQ(shadowLineShown(), "Shadow on: a new game races your best run");
    EXPECT_TRUE(ShadowShown);
    EXPECT_EQ(runScript("wait 100\npress f3\nwait 100\n"), 0);
    EXPECT_EQ(shadowLineShown(), "Shadow off");
}

TEST_F(Shadow, WithNoShadowTheDumpSaysNull) {
    EXPECT_EQ(runScript("wait 100\nhold space 30\nuntil town 1000\ndump plain.json\n"), 0);
    EXPECT_TRUE(Json::parse(readFileText("plain.json"))["shadow"].is_null());
}

// A run that cannot be raced is said in one line on the title, and the game plays without it.
TEST_F(Shadow, ARunThatCannotBeRacedIsSaidOnTheTitle) {
    const std::string best = readFileText(Runs[0]);
    const size_t rules = best.find("# rules: ");
    std::string other = best;
    other.replace(rules, best.find('\n', rules) - rules, "# rules: " + std::to_string(RulesNumber + 1));
    other = withCheckLine(other.substr(0, other.rfind("# end: check ")));
    std::string session = best;
    session.replace(0, session.find('\n'), "# Tumblewick session record");
    session = withCheckLine(session.substr(0, session.rfind("# end: check ")));
    const struct {
        const char* what;
        std::string text;
        const char* said;
    } cases[] = {
        {"other rules", other, "was made under rules "},
        {"damaged", best.substr(0, best.size() / 2), "is damaged"},
        {"a session's record", session, "is a session's record, not a run's"},
    };
    for (const auto& c : cases) {
        resetShadow();
        writeFileBytes("other.txt", c.text);
        raceShadowOf("other.txt", true);
        testing::internal::CaptureStderr();
        EXPECT_EQ(runScript("wait 100\n"), 0);
        EXPECT_NE(shadowLineShown().find(c.said), std::string::npos) << c.what << ": " << shadowLineShown();
        EXPECT_EQ(shadowLineShown().rfind("No shadow: ", 0), 0u) << c.what;
        EXPECT_EQ(runScript("wait 100\nhold space 30\nuntil town 1000\nwait 500\ndump town.json\n"), 0);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(c.said), std::string::npos) << c.what << ": " << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << c.what << ": " << said;
        EXPECT_EQ(shadowLineShown(), "") << c.what;
        EXPECT_TRUE(Json::parse(readFileText("town.json"))["shadow"].is_null()) << c.what;
    }
}

TEST(ShadowTable, WhatIsNotASoundTableIsRefused) {
    const std::string good = "shadow-table 1\ncheck 0123abcd\nin-game 1000\nplace 10 1 0 8 8 0 0 0 0\n"
                             "place 20 1 0 8 7 0 -2 0 0\nend 2\n";
    ShadowTable table;
    std::string why;
    EXPECT_TRUE(readShadowTable(good, table, why)) << why;
    EXPECT_EQ(table.places.size(), 2u);
    EXPECT_EQ(shadowTableText(table), good);
    EXPECT_EQ(shadowPlaceAt(table, 5), nullptr);
    EXPECT_EQ(shadowPlaceAt(table, 15)->y, 8);
    EXPECT_EQ(shadowPlaceAt(table, 5000)->y, 7);
    const struct {
        std::string text;
        const char* why;
    } cases[] = {
        {"", "it is not a shadow's table"},
        {good.substr(0, good.size() - 6), "it is cut short"},
        {"shadow-table 1\ncheck 0123ABCD\n", "its check cannot be read"},
        {"shadow-table 1\ncheck 0123abcd\nin-game 99999999999\n", "its in-game time cannot be read"},
        {"shadow-table 1\ncheck 0123abcd\nin-game 1000\nplace 10 9 0 8 8 0 0 0 0\nend 1\n", "a place is out of its bounds"},
        {"shadow-table 1\ncheck 0123abcd\nin-game 1000\nplace 20 1 0 8 8 0 0 0 0\nplace 10 1 0 8 8 0 0 0 0\nend 2\n",
         "a place is out of its bounds"},
        {"shadow-table 1\ncheck 0123abcd\nin-game 1000\nplace 10 1 0 8 8 0 0 0\nend 1\n", "a place cannot be read"},
        {"shadow-table 1\ncheck 0123abcd\nin-game 1000\nend 3\n", "it is cut short"},
    };
    // Read a place at a time, as the page reads its answers: the same table, the same refusals.
    const auto readByPlaces = [](const std::string& text, ShadowTable& into, std::string& said) {
        ShadowTableReading reading;
        int read = 0, pieces = 0;
        while ((read = readShadowTableSome(text, reading, 1, said)) == 0) ++pieces;
        into = reading.table;
        return std::make_pair(read, pieces);
    };
    ShadowTable byPlaces;
    EXPECT_EQ(readByPlaces(good, byPlaces, why), std::make_pair(1, 2));
    EXPECT_EQ(shadowTableText(byPlaces), good);
    for (const auto& c : cases) {
        EXPECT_FALSE(readShadowTable(c.text, table, why)) << c.text;
        EXPECT_EQ(why, c.why) << c.text;
        EXPECT_EQ(readByPlaces(c.text, byPlaces, why).first, -1) << c.text;
        EXPECT_EQ(why, c.why) << c.text;
    }
}

TEST(ShadowKey, F3IsAKeyOfScriptsAndAShadowLineReads) {
    expectLinesReadOrRefused({
        {"press f3", ""},
        {"shadow 0123abcd", ""},
        {"shadow 0123ABCD", "line 1: a record's check is 8 hex digits"},
        {"shadow", "line 1: shadow takes one record's check"},
    });
}

}  // namespace
