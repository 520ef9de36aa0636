// The session record, the runs kept in runs/ and the run timer, on the headless backend.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "model/inventory.h"
#include "model/tasks.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/image.h"
#include "platform/key_names.h"
#include "platform/key_record.h"
#include "platform/keys.h"
#include "platform/settings.h"
#include "records/replay.h"
#include "records/rules.h"
#include "records/run_timer.h"
#include "records/session_record.h"
#include "shell/areas.h"
#include "shell/game.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

// Keeps the session's keys for the test's length only.
struct KeptSession {
    KeptSession() { startSessionRecord(false); }
    ~KeptSession() { stopSessionRecord(); }
};

// A walk, the task list, the quit prompt answered no, the run timer, and a timer set from
// outside (as a window's record sets it) before a second game begins and reads it, ending in a
// picture and a dump.
const char* const PlayedScript =
    "wait 50\nhold space 30\nuntil town 1000\nhold down 300\npress f2\nwait 100\nclock 7000000\n"
    "hold right 200\nhold t 20\ntype x\nwait 50\nhold escape 40\nwait 30\ntype n\nwait 200\n"
    "hold escape 40\nwait 30\ntype y\nuntil title 500\nwait 50\nhold space 30\nuntil town 1000\nhold down 300\n"
    "down s\nwait 20\nrelease s\nletgo\ntypecode 9\nwait 300\n";

// The two halves of the round trip below, each in a program of its own (the areas keep state from
// one game to the next within one program, so a session is only itself from a fresh start): in
// the folder named, "play" plays the script and leaves its record; "replay" plays that record.
// Each leaves the game's dump, its start time and (S was held) its screenshot.
TEST(SessionRecord, HalfOfTheRoundTrip) {
    const char* folder = std::getenv("TW_ROUND_TRIP_FOLDER");
    const char* half = std::getenv("TW_ROUND_TRIP_HALF");
    if (!folder || !half) GTEST_SKIP() << "run by SessionRecord.AScriptedSessionAndItsRecordReplayToTheSameStateAndPicture";
    fs::current_path(folder);
    const bool play = std::string(half) == "play";
    {
        KeptSession kept;
        ASSERT_EQ(runScript(play ? PlayedScript : readFileText("record.txt")), 0);
        if (play) writeFileBytes("record.txt", sessionRecordText(false, gameTimeMs()));
    }
    writeFileBytes(std::string(half) + ".json", dumpStateJson());
    writeFileBytes(std::string(half) + "-start.txt", std::to_string(GameStartTime));
    writeFileBytes(std::string(half) + "-timer.txt", RunTimerShown ? "shown" : "hidden");
    fs::rename("screen.bmp", std::string(half) + ".bmp");
}

TEST(SessionRecord, AScriptedSessionAndItsRecordReplayToTheSameStateAndPicture) {
    GameFolder folder;
    for (const char* half : {"play", "replay"}) {
        const std::string command = "TW_ROUND_TRIP_FOLDER=" + folder.path + " TW_ROUND_TRIP_HALF=" + half + " " +
                                    fs::read_symlink("/proc/self/exe").string() +
                                    " --gtest_filter=SessionRecord.HalfOfTheRoundTrip > half.log 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << half << ":\n" << readFileText("half.log");
    }
    const std::string record = readFileText("record.txt");
    EXPECT_EQ(recordProblem(record, true), "") << record;
    for (const char* line : {"\nbest 1200\n", "\nhold space 30\n", "\npress f2\n", "\nclock 7", "\ntype n\n",
                             "\nhold t 20\n", "\ndown s\n", "\nrelease s\n", "\nletgo\n", "\ntypecode 9\n"})
        EXPECT_NE(record.find(line), std::string::npos) << line << " in\n" << record;
    EXPECT_EQ(readFileText("replay.json"), readFileText("play.json"));
    EXPECT_EQ(readFileText("replay-start.txt"), readFileText("play-start.txt"));
    EXPECT_EQ(readFileText("play-timer.txt"), "shown");
    EXPECT_EQ(readFileText("replay-timer.txt"), "shown");
    ASSERT_TRUE(fileExists("play.bmp"));  // S was held, the run timer showing
    EXPECT_TRUE(readFileText("replay.bmp") == readFileText("play.bmp")) << "the replay's screenshot differs";
    EXPECT_FALSE(fileExists("last-session.txt"));  // the runner never writes it

    // And by the runner program in a fresh folder, as a player's record is sent.
    fs::create_directory("again");
    for (const char* data : {"gfx", "maps", "wav"}) fs::create_directory_symlink(fs::absolute(data), fs::path("again") / data);
    writeFileBytes("again/last-session.txt", record);
    const std::string command = "cd again && " + std::string(TW_GAME_DIR) + "/tumblewick-replay last-session.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_TRUE(readFileText("again/screen.bmp") == readFileText("play.bmp")) << "the runner's screen.bmp differs";
}

TEST(SessionRecord, ADamagedOrForeignRecordIsRefusedWithItsReason) {
    GameFolder folder;
    std::string record;
    {
        KeptSession kept;
        ASSERT_EQ(runScript("wait 50\nhold space 30\nuntil town 1000\nhold down 300\n"), 0);
        record = sessionRecordText(false, gameTimeMs());
    }
    std::string withoutALine = record;
    withoutALine.erase(withoutALine.find("hold space 30\n"), 14);
    std::string otherVersion = record;
    otherVersion.replace(otherVersion.find("v0.4"), 4, "v0.3");
    otherVersion = withCheckLine(otherVersion.substr(0, otherVersion.rfind("# end: check ")));
    std::string otherRules = record;
    const std::string rulesLine = "# rules: " + std::to_string(RulesNumber) + "\n";
    otherRules.replace(otherRules.find(rulesLine), rulesLine.size(), "# rules: 7\n");
    otherRules = withCheckLine(otherRules.substr(0, otherRules.rfind("# end: check ")));
    std::string crlf;
    for (char c : record) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const struct {
        const char* what;
        std::string text;
        bool mustBeRecord;
        std::string problem;  // "" for none
    } cases[] = {
        {"whole", record, true, ""},
        {"its line ends changed on the way", crlf, true, ""},
        {"a line lost", withoutALine, false, "is damaged: its lines do not match"},
        {"cut short", record.substr(0, record.size() / 2), false, "is damaged: its end line is missing"},
        {"another version's of the same rules", otherVersion, false, ""},
        {"of other rules", otherRules, false, "was made under rules 7 (by Tumblewick v0.4), not this build's rules " + std::to_string(RulesNumber)},
        {"a plain script", "wait 10\n", false, ""},
        {"a plain script where a record must be", "wait 10\n", true, "is not a Tumblewick record"},
        {"no version line", "# Tumblewick run record\nwait 10\n", false, "is damaged: its version line is missing"},
    };
    for (const auto& c : cases) {
        const std::string problem = recordProblem(c.text, c.mustBeRecord);
        if (c.problem.empty()) EXPECT_EQ(problem, "") << c.what;
        else EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << c.what << ": " << problem;
    }

    const struct {
        const char* what;
        const char* json;
    } damaged[] = {
        {"not ours", "{\"game\": \"Other\"}"},
        {"another version", "{\"game\": \"Tumblewick\", \"version\": \"v9\"}"},
        {"no finish", "{\"game\": \"Tumblewick\",\n\"version\": \"v0.4\",\n    {\"name\": \"air-stone\", \"timeMs\": 5}\n"},
        {"a time that is no number",
         "{\"game\": \"Tumblewick\",\n\"version\": \"v0.4\",\n    {\"name\": \"finish\", \"timeMs\": x}\n"},
    };
    for (const auto& d : damaged) {
        std::vector<Split> splits;
        std::string why;
        EXPECT_FALSE(readSplitsJson(d.json, splits, why)) << d.what;
        EXPECT_FALSE(why.empty()) << d.what;
    }
    std::vector<Split> splits;
    std::string why;
    ASSERT_TRUE(readSplitsJson(splitsJson({{"air-stone", 1200}, {"finish", 9000}}, "a.txt"), splits, why)) << why;
    ASSERT_EQ(splits.size(), 2u);
    EXPECT_EQ(splits[0].name, "air-stone");
    EXPECT_EQ(splits[1].ms, 9000);
    // Found beside the run, the file says what it is and which file to submit instead.
    EXPECT_EQ(nlohmann::ordered_json::parse(splitsJson({{"finish", 9000}}, "a.txt"))["about"],
              "The splits of the run a.txt, kept beside it for the game's comparisons. This file is not a run record: "
              "to submit the run to a board, send a.txt.");
}

TEST(SessionRecord, TheRecordsOwnCommandsAreReadOrRefusedWithTheirLine) {
    expectLinesReadOrRefused({
        {"down s+space", ""},           {"typecode 27", ""},        {"letgo", ""},
        {"clock 123456789012", ""},     {"best 271", ""},           {"split air-stone 159060", ""},
        {"press f2", ""},               {"typecode 0", "line 1: a character code is 1 to 127, not 0"},
        {"typecode 128", "line 1: a character code is 1 to 127"}, {"letgo now", "line 1: letgo takes nothing"},
        {"clock -5", "line 1: \"-5\" is not a whole number"},   {"split finish", "line 1: split takes a name and"},
        {"best 1000000000", "line 1: 1000000000 is out of range"}, {"down", "line 1: down takes keys"},
        {"help", ""},                   {"help me", "line 1: help takes nothing"}, {"press f1", ""},
        {"press w", ""},                {"clock 99999999999999", ""}, {"split finish 99999999999", ""},
        {"type\tq", ""},              {"type\rn", ""},             {"type\t\x01", "line 1: type takes one printable character"},
        {"clock 999999999999999999", "line 1: 999999999999999999 is out of range (at most 99999999999999)"},
        {"split finish 999999999999", "line 1: 999999999999 is out of range (at most 99999999999)"},
    });
}

// A window closed by its close button ends the program inside a pause, its pass played whole:
// the record ends at that pause, so that its last pass (and a screen.bmp of it) replays alike.
// A script's end comes inside a pause the same way.
TEST(SessionRecord, AProgramEndedInsideAPauseEndsItsRecordAtThePassItPlayed) {
    GameFolder folder;
    startSessionRecord(true);
    ASSERT_EQ(runScript("wait 50\nhold space 30\nuntil town 1000\nhold right 230\nwait 37\n"), 0);
    stopSessionRecord();
    forgetSettings();
    const std::string played = dumpStateJson();
    const std::string record = readFileText("last-session.txt");
    ASSERT_EQ(recordProblem(record, true), "");
    ASSERT_EQ(runScript(record), 0);
    EXPECT_EQ(dumpStateJson(), played);
}

TEST(SessionRecord, EveryKeyTheWindowHandlesHasANameInRecordsAndScripts) {
    for (int key : {KeyEscape, KeyT, KeyS, KeySpace, KeyF1, KeyUp, KeyDown, KeyLeft, KeyRight, KeyF2, KeyW})
        EXPECT_FALSE(keyNameOf(key).empty()) << "scancode " << key;
    GameFolder folder;
    KeptSession kept;
    ASSERT_EQ(runScript("wait 50\npress w\nwait 50\n"), 0);
    const std::string record = sessionRecordText(false, gameTimeMs());
    EXPECT_NE(record.find("\npress w\n"), std::string::npos) << record;
    EXPECT_EQ(record.find("without a name"), std::string::npos) << record;
}

TEST(SessionRecord, ARecordNeverWritesOverTheBestTimeAFolderHolds) {
    GameFolder folder;
    const std::string hundred("\x64\x00\x00\x00", 4);
    writeFileBytes("save.dat", hundred);
    testing::internal::CaptureStderr();
    EXPECT_EQ(runScript("best 300\nwait 50\n"), 2);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("save.dat holds a best time of 100 s, not the 300 s"),
              std::string::npos);
    EXPECT_EQ(readFileText("save.dat"), hundred);
    EXPECT_EQ(runScript("best 100\nwait 50\n"), 0);  // the same best: nothing to lose
    EXPECT_EQ(BestTime, 100);
    std::remove("save.dat");
    EXPECT_EQ(runScript("best 300\nwait 50\n"), 0);  // a fresh folder starts from the record's
    EXPECT_EQ(BestTime, 300);
    EXPECT_EQ(readFileText("save.dat"), std::string("\x2c\x01\x00\x00", 4));
}

TEST(SessionRecord, AScriptsBestHoldsForItsOwnRunAndNoSessionAfterIt) {
    GameFolder folder;
    EXPECT_EQ(runScript("best 300\nwait 50\n"), 0);
    EXPECT_FALSE(bestSplitsGiven());
}

// From the title: a new game, Mr Oldman's task begun at once, `ms` of play, then the ending and
// the completion page answered. Halfway the clock may be set back, as a `clock` line edited into
// a record sets it.
void playAGameTaking(int ms, int clockBackMs = 0) {
    answerEveryWait(KeySpace);
    runPass();  // the title: Space starts a new game
    headlessSetClockHook(nullptr);
    ASSERT_EQ(GameState, StateTown);
    TaskLog[TaskBreakfast].state = TaskActive;
    runPass();
    pause(ms / 2);
    if (clockBackMs) headlessSetClock(std::llround(timerSeconds() * 1e6) - clockBackMs * 1000ll);
    pause(ms - ms / 2);
    GameState = StateFinished;
    answerEveryWait(KeySpace);
    runPass();
    headlessSetClockHook(nullptr);
    ASSERT_EQ(GameState, StateTitle);
}

std::vector<std::string> runFiles() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator("runs")) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string runTook(const std::string& text) {
    const size_t at = text.find("# took: ");
    return at == std::string::npos ? "" : text.substr(at + 8, text.find(' ', at + 8) - at - 8);
}

TEST(Runs, EveryFinishedGameLeavesItsRecordAndSplitsAndOnlyAFasterOneBecomesTheBest) {
    GameFolder folder;
    KeptSession kept;
    openHeadlessScreen();
    startUp();
    const struct {
        int ms;
        const char* best;  // the best run's time after it
    } games[] = {{5000, "0:05.0"}, {9000, "0:05.0"}, {4000, "0:04.0"}, {4000, "0:04.0"}};
    size_t count = 0;
    for (const auto& g : games) {
        playAGameTaking(g.ms);
        ++count;
        const std::vector<std::string> names = runFiles();
        ASSERT_EQ(names.size(), 2 * count + 2);
        EXPECT_EQ(runTook(readFileText("runs/best.txt")), g.best) << g.ms;
        std::vector<Split> best;
        std::string why;
        ASSERT_TRUE(readSplitsJson(readFileText("runs/best.json"), best, why)) << why;
        EXPECT_EQ(best.front().name, "task-1-started");
        EXPECT_EQ(best.back().name, "finish");
        EXPECT_EQ(runTimeText(best.back().ms), g.best);
        EXPECT_EQ(recordProblem(readFileText("runs/best.txt"), true), "");
    }
    // Each run's own record and splits, named by its date, time and completion time.
    size_t records = 0;
    for (const std::string& name : runFiles())
        if (name.find("_in-game-0m0") != std::string::npos && name.size() > 4 && name.substr(name.size() - 4) == ".txt") {
            ++records;
            EXPECT_TRUE(fileExists("runs/" + name.substr(0, name.size() - 4) + ".json")) << name;
        }
    EXPECT_EQ(records, 4u);
}

TEST(Runs, ADamagedBestRunIsSaidSoAndSetAsideForTheNextOne) {
    GameFolder folder;
    KeptSession kept;
    fs::create_directory("runs");
    writeFileBytes("runs/best.txt", "not a record at all\n");
    writeFileBytes("runs/best.json", "{\"game\": \"Tumblewick\", \"version\": \"v0.4\"}\n");
    openHeadlessScreen();
    testing::internal::CaptureStderr();
    startUp();
    playAGameTaking(3000);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("the best run is refused: runs/best.txt is not a Tumblewick record"), std::string::npos) << said;
    EXPECT_EQ(readFileText("runs/best-refused.txt"), "not a record at all\n");
    EXPECT_EQ(runTook(readFileText("runs/best.txt")), "0:03.0");
}

// The best run's time as its splits file gives it.
long long bestJsonMs() {
    std::vector<Split> splits;
    std::string why;
    EXPECT_TRUE(readSplitsJson(readFileText("runs/best.json"), splits, why)) << why;
    return splits.empty() ? -1 : splits.back().ms;
}

// Starting the game again in the same folder, as a player's next session does.
void startAgain() {
    stopSessionRecord();
    startSessionRecord(false);
    openHeadlessScreen();
    startUp();
}

// A clock set back during a game makes its completion page read less, but its in-game time is
// what the game's pauses came to, and that decides the best run.
TEST(Runs, TheInGameTimeDecidesTheBestRunWhateverTheClockSays) {
    GameFolder folder;
    KeptSession kept;
    openHeadlessScreen();
    startUp();
    playAGameTaking(5000, 4000);  // the page reads about a second, the game took five
    EXPECT_NEAR(bestJsonMs(), 5000, 100);
    playAGameTaking(4000);
    EXPECT_NEAR(bestJsonMs(), 4000, 100);  // faster in game: the new best
    playAGameTaking(4500, 4000);
    EXPECT_NEAR(bestJsonMs(), 4000, 100);  // slower in game, whatever its page read
}

// A best.json whose time is none at all, or one re-saved by another tool in its own layout:
// the best run is runs/best.txt, and neither locks it nor loses it.
TEST(Runs, ABestJsonOfNoTimeOrResavedByAnotherToolNeitherLocksNorLosesTheBestRun) {
    const struct {
        const char* what;
        std::string (*edit)(const std::string& json);
        int next;       // the next game's time
        int bestAfter;  // the best run's after it
    } cases[] = {
        {"its time made 0", [](const std::string& json) {
             // Every "timeMs" of the finish's, as a player's editor would change them.
             const std::string finish = "\"timeMs\": " + std::to_string(bestJsonMs());
             std::string edited = json;
             for (size_t at = edited.find(finish); at != std::string::npos; at = edited.find(finish, at))
                 edited.replace(at, finish.size(), "\"timeMs\": 0");
             return edited;
         }, 3000, 3000},
        {"re-saved compact", [](const std::string& json) { return nlohmann::ordered_json::parse(json).dump(); }, 7000,
         5000},
        {"re-saved indented by four", [](const std::string& json) { return nlohmann::ordered_json::parse(json).dump(4); },
         7000, 5000},
    };
    for (const auto& c : cases) {
        GameFolder folder;
        KeptSession kept;
        openHeadlessScreen();
        startUp();
        playAGameTaking(5000);
        writeFileBytes("runs/best.json", c.edit(readFileText("runs/best.json")));
        testing::internal::CaptureStderr();
        startAgain();
        playAGameTaking(c.next);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said.find("refused"), std::string::npos) << c.what << ": " << said;
        EXPECT_NEAR(bestJsonMs(), c.bestAfter, 100) << c.what;
        EXPECT_FALSE(fileExists("runs/best-refused.txt")) << c.what;
    }
}

// A best run of the version before, or of other rules, stays the best run after a start: its
// splits are what the run timer compares with, it is never set aside as refused, and only a faster
// game takes its place. W plays the one of this build's rules, and says in one line why it cannot
// play the other.
TEST(Runs, ABestRunOfAnEarlierVersionOrOtherRulesStaysTheBestRunUntilAFasterGame) {
    const struct {
        const char* what;
        std::string line;    // its header line...
        std::string edited;  // ...as the other build wrote it
        std::string note;    // W's, "" where W plays it
    } cases[] = {
        {"the version before, of the same rules", "# version: v0.4\n", "# version: v0.3\n", ""},
        {"another rules number", "# rules: " + std::to_string(RulesNumber) + "\n", "# rules: 7\n",
         "%W cannot play the best run: it is of rules 7, and this build plays rules " + std::to_string(RulesNumber) + "."},
    };
    for (const auto& c : cases) {
        GameFolder folder;
        KeptSession kept;
        openHeadlessScreen();
        startUp();
        playAGameTaking(5000);
        std::string best = readFileText("runs/best.txt");
        best.replace(best.find(c.line), std::string(c.line).size(), c.edited);
        best = withCheckLine(best.substr(0, best.rfind("# end: check ")));
        writeFileBytes("runs/best.txt", best);
        testing::internal::CaptureStderr();
        startAgain();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said.find("refused"), std::string::npos) << c.what << ": " << said;
        EXPECT_EQ(bestSplits(), recordHeaderOf(best).splits) << c.what;
        EXPECT_EQ(bestRunUnplayable(), c.note) << c.what;
        // Its splits file, written again for it, names the version that made it.
        EXPECT_EQ(nlohmann::ordered_json::parse(readFileText("runs/best.json"))["version"], recordHeaderOf(best).version)
            << c.what;
        playAGameTaking(6000);
        EXPECT_EQ(readFileText("runs/best.txt"), best) << c.what << ": a slower game took its place";
        playAGameTaking(4000);
        EXPECT_NEAR(bestJsonMs(), 4000, 100) << c.what;
        EXPECT_EQ(bestRunUnplayable(), "") << c.what;
        EXPECT_FALSE(fileExists("runs/best-refused.txt")) << c.what;
    }
}

// Each refused best run is set aside under a name of its own: none is written over.
TEST(Runs, EveryRefusedBestRunIsSetAsideUnderANumberOfItsOwn) {
    GameFolder folder;
    KeptSession kept;
    fs::create_directory("runs");
    openHeadlessScreen();
    startUp();
    testing::internal::CaptureStderr();
    for (const char* damage : {"first damage\n", "second damage\n", "third damage\n"}) {
        writeFileBytes("runs/best.txt", damage);
        playAGameTaking(3000);
    }
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(readFileText("runs/best-refused.txt"), "first damage\n");
    EXPECT_EQ(readFileText("runs/best-refused-2.txt"), "second damage\n");
    EXPECT_EQ(readFileText("runs/best-refused-3.txt"), "third damage\n");
}

// What stands where runs/best.txt should be is said for what it is, never "missing".
TEST(Runs, ABestRunThatIsNotAFileIsSaidForWhatItIs) {
    const struct {
        const char* what;
        void (*make)();
        const char* said;
    } cases[] = {
        {"a folder", [] { fs::create_directories("runs/best.txt/inside"); }, "runs/best.txt: it is a folder, not a file"},
        {"a FIFO", [] { mkfifo("runs/best.txt", 0644); }, "runs/best.txt: it is a pipe (FIFO), not a file"},
        {"a link to /dev/zero", [] { fs::create_symlink("/dev/zero", "runs/best.txt"); },
         "runs/best.txt: it is a device, not a file"},
        {"a file of 2 GB", [] {
             writeFileBytes("runs/best.txt", "# Tumblewick run record\n");
             fs::resize_file("runs/best.txt", 2ull << 30);
         }, "runs/best.txt: it is larger than 1 GB (2147483648 bytes)"},
    };
    for (const auto& c : cases) {
        GameFolder folder;
        KeptSession kept;
        fs::create_directory("runs");
        c.make();
        openHeadlessScreen();
        testing::internal::CaptureStderr();
        startUp();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(std::string("the best run is refused: ") + c.said), std::string::npos) << c.what << ": " << said;
        EXPECT_EQ(said.find("missing"), std::string::npos) << c.what << ": " << said;
    }
}

// A best run whose splits file belongs to another run (a game killed between the two writes): the
// record is the best run, and its splits file is made again from it.
TEST(Runs, ABestRunTornFromItsSplitsFileIsMadeWholeAtTheNextStart) {
    GameFolder folder;
    KeptSession kept;
    openHeadlessScreen();
    startUp();
    playAGameTaking(5000);
    const std::string older = readFileText("runs/best.json");
    playAGameTaking(4000);
    writeFileBytes("runs/best.json", older);  // the new record, the old splits
    testing::internal::CaptureStderr();
    startAgain();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("runs/best.json was not runs/best.txt's (it belongs to another run): written again from it"),
              std::string::npos) << said;
    EXPECT_NEAR(bestJsonMs(), 4000, 100);
    EXPECT_EQ(bestRunMs(), bestJsonMs());  // what the run timer compares with
    playAGameTaking(4500);
    EXPECT_NEAR(bestJsonMs(), 4000, 100);
}

// A game killed while writing leaves its temporary file; the next start removes those whose
// writer is gone, and no other file.
TEST(Runs, AStartRemovesTheTemporaryFilesOfGamesThatAreGone) {
    GameFolder folder;
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);  // a process that is gone
    const std::string gone = std::to_string(child), alive = std::to_string(getpid());
    fs::create_directory("runs");
    const struct {
        std::string path;
        bool stays;
    } files[] = {
        {"save.dat.tmp." + gone + ".1.123456", false},
        {"runs/best.txt.tmp." + gone + ".7.99", false},
        {"settings.ini.tmp." + alive + ".2.5", true},  // a write under way
        {"notes.tmp." + gone, true},                 // not a name the game writes
        {"save.dat.tmp." + gone + ".1.x", true},
        {"keep.txt", true},
    };
    for (const auto& f : files) writeFileBytes(f.path, "x");
    KeptSession kept;
    openHeadlessScreen();
    startUp();
    for (const auto& f : files) EXPECT_EQ(fileExists(f.path), f.stays) << f.path;
}

// The split of an elemental stone is the moment it is held for good: the last time it came into
// the bag before the player was back in the town with it. A stone lost to a ghost and found again
// counts from the second find; the first, which did not count, is no split at all.
TEST(RunTimer, AStonesSplitIsItsLastFindBeforeTheTownWithIt) {
    GameFolder folder;
    openHeadlessScreen();
    startUp();
    resetInventory();
    GameState = StateTown;
    GameStartTime = timerSeconds();
    startRunSplits();
    const auto passFor = [](int ms, int state) {
        pause(ms);
        GameState = state;
        watchForSplits();
    };
    passFor(1000, StateForest);
    snapshotInventory();
    addItem("Earth_Stone");
    passFor(2000, StateForest);  // found at 3 s...
    restoreInventory();          // ...and lost to a ghost, sent home without it
    passFor(1000, StateTown);
    passFor(1000, StateForest);
    snapshotInventory();
    passFor(2000, StateForest);
    addItem("Earth_Stone");
    passFor(3000, StateForest);  // found again at 10 s
    passFor(4000, StateTown);    // and carried out at 14 s
    passFor(1000, StateTown);
    ASSERT_EQ(runSplits().size(), 1u);
    EXPECT_EQ(runSplits()[0].name, "earth-stone");
    EXPECT_EQ(runSplits()[0].ms, 10000);
}

TEST(RunTimer, TimesReadAsMinutesSecondsAndTenths) {
    const struct {
        long long ms;
        const char* text;
    } cases[] = {{0, "0:00.0"}, {99, "0:00.0"}, {59999, "0:59.9"}, {61234, "1:01.2"}, {3600000, "60:00.0"}, {-5, "0:00.0"}};
    for (const auto& c : cases) EXPECT_EQ(runTimeText(c.ms), c.text) << c.ms;
}

// Whether any pixel of the status bar's corner right of the bag has the colour.
bool cornerHolds(uint32_t colour) {
    const Image& shown = headlessPresentedScreen();
    for (int y = ScreenHeight - 48; y < ScreenHeight; ++y)
        for (int x = 446; x < ScreenWidth; ++x)
            if ((pixelAt(shown, x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) return true;
    return false;
}

bool cornerIsBlack() {
    const Image& shown = headlessPresentedScreen();
    for (int y = ScreenHeight - 47; y < ScreenHeight; ++y)
        for (int x = 446; x < ScreenWidth; ++x)
            if ((pixelAt(shown, x, y) & 0xFFFFFF) != 0) return false;
    return true;
}

// Every state of a game watches for its splits (all but the title: the last task ends as the
// completion page comes), and every place shows the timer (not the title or the completion
// page), whatever its row: a new area gets both.
TEST(RunTimer, EveryStateOfAGameWatchesItsSplitsAndEveryPlaceShowsTheTimer) {
    GameFolder folder;
    openHeadlessScreen();
    resetInventory();
    RunTimerShown = true;
    for (const AreaOps& area : areaRows()) {
        resetTasks(-1);
        GameState = area.state;
        startRunSplits();
        TaskLog[TaskBreakfast].state = TaskActive;
        watchForSplits();
        EXPECT_EQ(runSplits().size(), area.state == StateTitle ? 0u : 1u) << area.name;
        std::fill(Screen.pixels.begin(), Screen.pixels.end(), 0xFF000000);
        drawRunTimer();
        EXPECT_EQ(std::count(Screen.pixels.begin(), Screen.pixels.end(), 0xFFFFFFFF) > 0, !area.page) << area.name;
    }
    RunTimerShown = false;
}

TEST(RunTimer, F2ShowsItInTheBarsEmptyCornerNeverReachingTheGamesKeys) {
    GameFolder folder;
    ASSERT_EQ(runScript("wait 50\nhold space 30\nuntil town 1000\nwait 100\n"), 0);
    EXPECT_TRUE(cornerIsBlack());  // off: nothing of it is drawn
    ASSERT_EQ(runScript("wait 50\nhold space 30\nuntil town 1000\npress f2\nwait 100\n"), 0);
    EXPECT_TRUE(RunTimerShown);
    EXPECT_TRUE(cornerHolds(0xFFFFFFFF));
    EXPECT_FALSE(keyDown(KeyF2));
    ASSERT_EQ(runScript("wait 50\nhold space 30\nuntil town 1000\nhold f2 20\nwait 20\nhold f2 30\nwait 100\n"), 0);
    EXPECT_FALSE(RunTimerShown);  // pressed twice: hidden again
    EXPECT_TRUE(cornerIsBlack());
    EXPECT_FALSE(fileExists("settings.ini"));  // the runner leaves the player's settings alone
}

// Set against a best run that began otherwise (a continued game's, here in the session's first
// game), a split says which the best run was in place of ahead or behind; a record of the session
// carries the best run's game, so it replays with the same line.
TEST(RunTimer, ASplitSetAgainstABestRunThatBeganOtherwiseSaysSo) {
    const struct {
        const char* bestGame;  // the script's line, or none
        int game;              // what the run timer takes from it
        const char* says;
    } cases[] = {{"", 0, "behind"},
                 {"bestgame 1\n", 1, "behind"},
                 {"bestgame 2\n", 2, "vs continued"},
                 {"bestgame 0\n", 0, "behind"}};
    for (const auto& c : cases) {
        GameFolder folder;
        const std::string script = "split task-1-started 10\nsplit finish 900000\n" + std::string(c.bestGame) +
                                   "press f2\nwait 50\nhold space 30\nuntil town 1000\nwait 50\n";
        ASSERT_EQ(runScript(script), 0);
        TaskLog[TaskBreakfast].state = TaskActive;
        runPass();
        runPass();
        ASSERT_EQ(runSplits().size(), 1u);
        const Image& shown = headlessPresentedScreen();
        std::string line = "+" + runTimeText(runSplits()[0].ms - 10) + " " + c.says;
        EXPECT_TRUE(textShownAt(shown, 448, ScreenHeight - 46 + 30, line, 0xFFC80000, true)) << c.bestGame << line;
        EXPECT_EQ(bestRunGame(), c.game) << c.bestGame;
    }
    RunTimerShown = false;
}

TEST(RunTimer, ASplitShowsHowFarAheadOrBehindTheBestRunItCame) {
    const struct {
        long long bestMs;
        uint32_t colour;  // green ahead, red behind
    } cases[] = {{600000, 0xFF00C800}, {10, 0xFFC80000}};
    for (const auto& c : cases) {
        GameFolder folder;
        const std::string script = "split task-1-started " + std::to_string(c.bestMs) +
                                   "\nsplit finish 900000\npress f2\nwait 50\nhold space 30\nuntil town 1000\nwait 50\n";
        ASSERT_EQ(runScript(script), 0);
        EXPECT_FALSE(cornerHolds(0xFFFFC800));
        TaskLog[TaskBreakfast].state = TaskActive;
        runPass();
        runPass();
        ASSERT_EQ(runSplits().size(), 1u);
        EXPECT_EQ(runSplits()[0].name, "task-1-started");
        EXPECT_TRUE(cornerHolds(0xFFFFC800)) << c.bestMs;  // the split's name and time
        EXPECT_TRUE(cornerHolds(c.colour)) << c.bestMs;
    }
}

}  // namespace
