// The session record, the runs kept in runs/ and the run timer, on the headless backend.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "model/tasks.h"
#include "platform/headless.h"
#include "shell/game.h"
#include "shell/replay.h"
#include "shell/run_timer.h"
#include "shell/session_record.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

// Keeps the session's keys for the test's length only.
struct KeptSession {
    KeptSession() { startSessionRecord(false); }
    ~KeptSession() { stopSessionRecord(); }
};

// A walk, the task list, the quit prompt answered no, the run timer, and a timer set from
// outside (as a window's record sets it), ending in a picture and a dump.
const char* const PlayedScript =
    "wait 50\nhold space 30\nuntil town 1000\nhold down 300\npress f2\nwait 100\nclock 7000000\n"
    "hold right 200\nhold t 20\ntype x\nwait 50\nhold escape 40\nwait 30\ntype n\nwait 200\n"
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
    for (const char* line : {"\nbest 1200\n", "\nhold space 30\n", "\npress f2\n", "\nclock 7000000\n", "\ntype n\n",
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
    std::string crlf;
    for (char c : record) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const struct {
        const char* what;
        std::string text;
        bool mustBeRecord;
        const char* problem;  // "" for none
    } cases[] = {
        {"whole", record, true, ""},
        {"its line ends changed on the way", crlf, true, ""},
        {"a line lost", withoutALine, false, "is damaged: its lines do not match"},
        {"cut short", record.substr(0, record.size() / 2), false, "is damaged: its end line is missing"},
        {"another version's", otherVersion, false, "was made by Tumblewick v0.3, not by this v0.4"},
        {"a plain script", "wait 10\n", false, ""},
        {"a plain script where a record must be", "wait 10\n", true, "is not a Tumblewick record"},
        {"no version line", "# Tumblewick run record\nwait 10\n", false, "is damaged: its version line is missing"},
    };
    for (const auto& c : cases) {
        const std::string problem = recordProblem(c.text, c.mustBeRecord);
        if (*c.problem == 0) EXPECT_EQ(problem, "") << c.what;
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
}

TEST(SessionRecord, TheRecordsOwnCommandsAreReadOrRefusedWithTheirLine) {
    const struct {
        const char* line;
        const char* error;  // "" when the line reads
    } cases[] = {
        {"down s+space", ""},           {"typecode 27", ""},        {"letgo", ""},
        {"clock 123456789012", ""},     {"best 271", ""},           {"split air-stone 159060", ""},
        {"press f2", ""},               {"typecode 0", "line 1: a character code is 1 to 127, not 0"},
        {"typecode 128", "line 1: a character code is 1 to 127"}, {"letgo now", "line 1: letgo takes nothing"},
        {"clock -5", "line 1: \"-5\" is not a whole number"},   {"split finish", "line 1: split takes a name and"},
        {"best 1000000000", "line 1: 1000000000 is out of range"}, {"down", "line 1: down takes keys"},
        {"help", ""},                   {"help me", "line 1: help takes nothing"}, {"press f1", ""},
    };
    for (const auto& c : cases) {
        ReplayScript script;
        std::string error;
        const bool read = parseReplay(std::string(c.line) + "\n", script, error);
        EXPECT_EQ(read, *c.error == 0) << c.line << ": " << error;
        if (!read) {
            EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.line << ": " << error;
        }
    }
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

// From the title: a new game, Mr Oldman's task begun at once, `ms` of play, then the ending and
// the completion page answered.
void playAGameTaking(int ms) {
    answerEveryWait(KeySpace);
    runPass();  // the title: Space starts a new game
    headlessSetClockHook(nullptr);
    ASSERT_EQ(GameState, StateTown);
    TaskLog[TaskBreakfast].state = TaskActive;
    runPass();
    pause(ms);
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
        if (name.find("_took-0m0") != std::string::npos && name.size() > 4 && name.substr(name.size() - 4) == ".txt") {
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
    EXPECT_NE(said.find("the best run is refused: runs/best.json is damaged"), std::string::npos) << said;
    EXPECT_EQ(readFileText("runs/best-refused.txt"), "not a record at all\n");
    EXPECT_EQ(runTook(readFileText("runs/best.txt")), "0:03.0");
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
