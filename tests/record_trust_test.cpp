// Records handed from one player to another: a record is data, never a program. Whatever a
// record says, it cannot write a file of the player's, and what claims to be a record is checked
// as one by the runner and the watch alike, however it is dressed or wherever it is read from.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/key_record.h"
#include "records/replay.h"
#include "records/session_record.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

// A short session's record, as the game writes it.
std::string genuineRecord() {
    startSessionRecord(false);
    EXPECT_EQ(runScript("wait 50\nhold space 30\nuntil town 1000\nhold down 300\n"), 0);
    const std::string record = sessionRecordText(false, gameTimeMs());
    stopSessionRecord();
    return record;
}

// The record with `line` put in after its first key and its check made again, as anyone can.
std::string forged(const std::string& record, const std::string& line) {
    std::string body = record.substr(0, record.rfind("# end: check "));
    body.insert(body.find("hold space 30\n") + 14, line + "\n");
    return withCheckLine(body);
}

const std::string PlayersBest("\x2c\x01\x00\x00", 4);  // 300 s
const std::string PlayersSettings = "timer=1\nhelp-shown=1\n";

// A folder holding the player's own files beside the game's data.
void putPlayersFiles() {
    writeFileBytes("save.dat", PlayersBest);
    writeFileBytes("settings.ini", PlayersSettings);
}

// One of the game's programs on a file, its status; what it said is left in said.txt.
int runProgram(const std::string& program, const std::string& file) {
    const std::string command = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout 60 " + std::string(TW_GAME_DIR) +
                                "/" + program + " '" + file + "' > said.txt 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(RecordsAreData, ARecordHoldingAnythingButTheGamesOwnCommandsIsRefusedNamingIt) {
    GameFolder folder;
    const std::string record = genuineRecord();
    const std::string absolute = fs::absolute("save.dat").string();
    for (const std::string& line : {std::string("dump save.dat"), std::string("shot settings.ini"),
                                    "dump " + absolute, std::string("until title 100"), std::string("shot fine.bmp")}) {
        const std::string problem = scriptProblem(forged(record, line), false);
        EXPECT_NE(problem.find("holds a command the game never writes"), std::string::npos) << line << ": " << problem;
        EXPECT_NE(problem.find("\"" + line + "\""), std::string::npos) << line << ": " << problem;
    }
    EXPECT_EQ(scriptProblem(record, true), "");
    EXPECT_EQ(scriptProblem("wait 10\nshot fine.bmp\n", false), "");  // a plain script may
}

// Through the runner (as runs/best.txt or last-session.txt, the README's fault report) and through
// W's program: refused before anything plays, and the player's files are as they were.
TEST(RecordsAreData, AForgedRecordThroughTheRunnerOrTheWatchTouchesNoFileOfThePlayers) {
    GameFolder folder;
    const std::string record = genuineRecord();
    fs::create_directory("runs");
    const struct {
        const char* program;
        const char* path;
        std::string line;
    } cases[] = {
        {"tumblewick-replay", "runs/best.txt", "dump save.dat"},
        {"tumblewick-replay", "last-session.txt", "shot settings.ini"},
        {"tumblewick-replay", "runs/best.txt", "dump " + fs::absolute("save.dat").string()},
        {"tumblewick-watch", "runs/best.txt", "dump save.dat"},
        {"tumblewick-watch", "runs/best.txt", "shot " + fs::absolute("settings.ini").string()},
    };
    for (const auto& c : cases) {
        putPlayersFiles();
        writeFileBytes(c.path, forged(record, c.line));
        EXPECT_EQ(runProgram(c.program, c.path), 2) << c.program << " " << c.line << ":\n" << readFileText("said.txt");
        EXPECT_NE(readFileText("said.txt").find("holds a command the game never writes"), std::string::npos)
            << c.program << " " << c.line << ":\n" << readFileText("said.txt");
        EXPECT_EQ(readFileText("save.dat"), PlayersBest) << c.program << " " << c.line;
        EXPECT_EQ(readFileText("settings.ini"), PlayersSettings) << c.program << " " << c.line;
    }
}

TEST(RecordsAreData, AByteOrderMarkNeverHidesADamagedRecord) {
    GameFolder folder;
    std::string damaged = genuineRecord();
    damaged.erase(damaged.find("hold down 300\n"), 14);
    EXPECT_EQ(recordProblem("\xEF\xBB\xBF" + damaged, false).rfind("is damaged", 0), 0u);
    EXPECT_EQ(recordProblem("\xEF\xBB\xBF" + genuineRecord(), true), "");  // a sound one stays sound
    writeFileBytes("marked.txt", "\xEF\xBB\xBF" + damaged);
    for (const char* program : {"tumblewick-replay", "tumblewick-watch"}) {
        EXPECT_EQ(runProgram(program, "marked.txt"), 2) << program << ":\n" << readFileText("said.txt");
        EXPECT_NE(readFileText("said.txt").find("marked.txt is damaged"), std::string::npos)
            << program << ":\n" << readFileText("said.txt");
    }
}

// The watch plays in a folder of its own under TMPDIR, which it removes when it ends; the folders
// that watches killed before left there (their process gone) go at its start, others' stay.
TEST(RecordsAreData, TheWatchPlaysInAFolderOfItsOwnUnderTmpdirAndLeavesNone) {
    GameFolder folder;
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    fs::create_directories("tmp/tumblewick-watch-" + std::to_string(child) + "-AbCdEf/inside");
    fs::create_directories("tmp/tumblewick-watch-1-XyZabc");  // a process that is there
    writeFileBytes("record.txt", genuineRecord());
    const std::string command = "TMPDIR=" + fs::absolute("tmp").string() +
                                " SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout 60 " + TW_GAME_DIR +
                                "/tumblewick-watch record.txt > said.txt 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << readFileText("said.txt");
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator("tmp")) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"tumblewick-watch-1-XyZabc"});
    EXPECT_FALSE(fileExists("save.dat"));  // the record's best time went to the watch's own folder
}

// A session lasts as long as its player likes: a record of more than eight megabytes (held chords,
// or a day and more of play) still plays, read a line at a time.
TEST(RecordsAreData, ARecordLargerThanEightMegabytesStillPlays) {
    GameFolder folder;
    const std::string record = genuineRecord();
    std::string body = record.substr(0, record.rfind("# end: check "));
    std::string many;
    while (many.size() < 9u * 1024 * 1024) many += "letgo\n";
    body.insert(body.find("hold space 30\n"), many);
    writeFileBytes("long.txt", withCheckLine(body));
    EXPECT_EQ(runProgram("tumblewick-replay", "long.txt"), 0) << readFileText("said.txt");
}

// A FIFO would wait for a writer for ever, /dev/zero never ends, a sparse file of 2 GB is no
// record: the watch refuses each at once with a line, as the runner does.
TEST(RecordsAreData, TheWatchRefusesWhatIsNotARecordFileAtOnce) {
    GameFolder folder;
    ASSERT_EQ(mkfifo("fifo.txt", 0644), 0);
    fs::create_symlink("/dev/zero", "zero.txt");
    writeFileBytes("sparse.txt", "# Tumblewick run record\n");
    fs::resize_file("sparse.txt", 2ull * 1024 * 1024 * 1024);
    const struct {
        const char* path;
        const char* why;
    } cases[] = {
        {"fifo.txt", "it is a pipe (FIFO), not a file"},
        {"zero.txt", "it is a device, not a file"},
        {"sparse.txt", "larger than"},
        {"missing.txt", "it is not there"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(runProgram("tumblewick-watch", c.path), 2) << c.path << ":\n" << readFileText("said.txt");
        const std::string said = readFileText("said.txt");
        EXPECT_NE(said.find(std::string("cannot read ") + c.path + ": "), std::string::npos) << said;
        EXPECT_NE(said.find(c.why), std::string::npos) << said;
    }
}

}  // namespace
