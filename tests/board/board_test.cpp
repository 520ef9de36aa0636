// The board as its players and operators meet it: the real tumblewick-board started as a program
// on a free port, over SQLite on disk or a PostgreSQL that pg_virtualenv started for this test
// (the Postgres tests run only there), verifying real records with the real replay runner.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

#include "board_support.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

const std::string Runs = TW_BOARD_RUNS;
const std::string Game = TW_GAME_DIR;

// The three walkthrough games' records, in the order they were played.
std::string runRecord(const char* which) { return readText(Runs + "/" + which + ".txt"); }

// The `# took:` line's milliseconds: what the record claims.
long long claimedMs(const std::string& record) {
    const size_t at = record.find("# took: ");
    const size_t open = record.find('(', at);
    return std::stoll(record.substr(open + 1));
}

std::string replacedLine(const std::string& record, const std::string& starts, const std::string& by) {
    const size_t at = record.find("\n" + starts);
    if (at == std::string::npos) return record;
    const size_t end = record.find('\n', at + 1);
    return record.substr(0, at + 1) + by + record.substr(end);
}

std::string withoutLines(std::string record, const std::string& starts) {
    for (size_t at = record.find("\n" + starts); at != std::string::npos; at = record.find("\n" + starts))
        record.erase(at + 1, record.find('\n', at + 1) - at);
    return record;
}

// The record claiming another in-game time, its splits only the finish at that time.
std::string claiming(const std::string& record, const std::string& shown, long long ms) {
    return replacedLine(withoutLines(record, "# split: "), "# in-game: ",
                        "# in-game: " + shown + " (" + std::to_string(ms) + " ms)\n# split: finish " + std::to_string(ms));
}

// The record with its first key line past the middle of its game taken out, or (with `insert`)
// another line put before it: the game then plays on from another place.
std::string editedInTheMiddle(const std::string& record, const std::string& insert = "") {
    const size_t at = record.find("\nhold ", record.size() / 2) + 1;
    if (!insert.empty()) return record.substr(0, at) + insert + "\n" + record.substr(at);
    return record.substr(0, at) + record.substr(record.find('\n', at) + 1);
}

// id -> number of verdicts written, and which board wrote it.
std::map<long long, int> verificationCounts(const Store& s, std::map<long long, std::string>* by = nullptr) {
    std::map<long long, int> counts;
    for (const auto& row : storeRows(s, "SELECT id, verifications, verified_by FROM runs")) {
        counts[std::stoll(row[0])] = std::stoi(row[1]);
        if (by) (*by)[std::stoll(row[0])] = row[2];
    }
    return counts;
}

class BoardOver : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (GetParam() == "postgresql" && !postgresHere()) GTEST_SKIP() << "no PostgreSQL here: run under pg_virtualenv";
        store = freshStore(GetParam());
    }
    void TearDown() override {
        for (auto& b : boards) stopBoard(*b, SIGKILL);
        dropStore(store);
    }
    Board& start(std::vector<std::string> extra = {}) {
        boards.push_back(std::make_unique<Board>(startBoard(store.where, std::move(extra))));
        return *boards.back();
    }
    Store store;
    std::vector<std::unique_ptr<Board>> boards;
};

std::string storeName(const testing::TestParamInfo<std::string>& info) {
    return info.param == "sqlite" ? "Sqlite" : "Postgres";
}

// ---------------------------------------------------------------------------------------------

// The walkthrough's three games are one session's: the first began from a new program's world,
// the other two where the game before left it. The board ranks the first games by default and
// lists every run when asked, each marked, on the page and in the API alike.
TEST_P(BoardOver, FirstGamesAreRankedByDefaultAndEveryRunIsListedWithItsStartWhenAsked) {
    Board& b = start();
    std::map<std::string, long long> ids;
    for (const char* game : {"third", "first", "second"}) {
        const Answer a = submit(b, runRecord(game), std::string("Player ") + game);
        ASSERT_TRUE(a.body.value("accepted", false)) << a.text;
        ids[game] = a.body["id"].get<long long>();
    }
    const struct {
        const char* path;
        std::vector<std::string> names;  // in the order listed
    } lists[] = {
        {"/api/runs", {"Player first"}},
        {"/api/runs?start=first", {"Player first"}},
        {"/api/runs?start=nonsense", {"Player first"}},
        {"/api/runs?start=any", {"Player third", "Player second", "Player first"}},
    };
    for (const auto& l : lists) {
        const Answer list = request(b, "GET", l.path);
        std::vector<std::string> names;
        for (const json& run : list.body["runs"]) {
            names.push_back(run["name"]);
            EXPECT_EQ(run["firstGame"], run["name"] == "Player first") << l.path << ": " << run["name"];
        }
        EXPECT_EQ(names, l.names) << l.path;
    }
    // A first game's place is among the first games, a continued one's among every run.
    const struct {
        const char* game;
        bool first;
        long long rank;
    } runs[] = {{"first", true, 1}, {"second", false, 2}, {"third", false, 1}};
    for (const auto& r : runs) {
        const Answer run = request(b, "GET", "/api/runs/" + std::to_string(ids[r.game]));
        EXPECT_EQ(run.body["firstGame"], r.first) << r.game;
        EXPECT_EQ(run.body["rank"], r.rank) << r.game;
        const Answer page = request(b, "GET", "/runs/" + std::to_string(ids[r.game]));
        EXPECT_NE(page.text.find(r.first ? "Its game: the first of its session." : "Its game: continued"),
                  std::string::npos)
            << r.game;
        // Its splits are compared with the fastest run's (the third game, a continued one), and it
        // says when the two began differently.
        EXPECT_EQ(page.text.find("id=\"other-start\"") != std::string::npos, r.first) << r.game;
    }
    // The page: the first games only, and a way to every run, where each says its start.
    const Answer board = request(b, "GET", "/");
    EXPECT_NE(board.text.find("Player first"), std::string::npos);
    EXPECT_EQ(board.text.find("Player second"), std::string::npos);
    EXPECT_EQ(board.text.find("Player third"), std::string::npos);
    EXPECT_NE(board.text.find("start=any\""), std::string::npos);
    const Answer all = request(b, "GET", "/?start=any");
    const size_t third = all.text.find("Player third"), second = all.text.find("Player second"),
                 first = all.text.find("Player first");
    ASSERT_TRUE(third != std::string::npos && second != std::string::npos && first != std::string::npos);
    EXPECT_LT(third, second);
    EXPECT_LT(second, first);
    EXPECT_NE(all.text.find("<td class=\"start\">continued</td>", third), std::string::npos);
    EXPECT_NE(all.text.find("<td class=\"start\">first game</td>", first), std::string::npos);
    // The database holds the mark itself, one column beside each verdict.
    for (const auto& row : storeRows(store, "SELECT name, first_game FROM runs"))
        EXPECT_EQ(row[1], row[0] == "Player first" ? "1" : "0") << row[0];
}

TEST_P(BoardOver, TheWalkthroughsThreeRunsRankInOrderOfTheirVerifiedTimes) {
    Board& b = start();
    const char* games[] = {"first", "second", "third"};
    for (const char* game : games) {
        const std::string record = runRecord(game);
        const Answer a = submit(b, record, std::string("Player ") + game);
        ASSERT_EQ(a.status, 200) << a.text;
        EXPECT_TRUE(a.body["accepted"].get<bool>()) << a.text;
        EXPECT_EQ(a.body["inGameMs"].get<long long>(), claimedMs(record)) << game;
        EXPECT_EQ(a.body["token"].get<std::string>().size(), 48u);
    }
    // Third is the fastest, second dawdled less than first (to the millisecond), among every run.
    const Answer list = request(b, "GET", "/api/runs?start=any");
    ASSERT_EQ(list.body["runs"].size(), 3u) << list.text;
    const char* order[] = {"Player third", "Player second", "Player first"};
    for (int i = 0; i < 3; ++i) {
        const json& run = list.body["runs"][i];
        EXPECT_EQ(run["name"], order[i]);
        EXPECT_EQ(run["inGameMs"].get<long long>(), claimedMs(runRecord(games[2 - i])));
        EXPECT_EQ(run["version"], "v0.4");
        EXPECT_FALSE(run["splits"].empty());
        EXPECT_EQ(run["splits"].back()["name"], "finish");
        EXPECT_TRUE(run["realMs"].is_number());
    }
    const Answer page = request(b, "GET", "/?start=any");
    EXPECT_LT(page.text.find("Player third"), page.text.find("Player second"));
    EXPECT_LT(page.text.find("Player second"), page.text.find("Player first"));
    // The board says what it verifies against: what the runner that made the records plays.
    const Answer about = request(b, "GET", "/api/board");
    EXPECT_EQ(about.body["game"], "Tumblewick");
    for (const char* line : {"version", "rules", "data"}) {
        const std::string record = runRecord("first"), key = std::string("\n# ") + line + ": ";
        const size_t at = record.find(key) + key.size();
        const std::string said = about.body[line].is_number() ? about.body[line].dump() : about.body[line].get<std::string>();
        EXPECT_EQ(said, record.substr(at, record.find('\n', at) - at)) << line;
    }
    // Its record comes back as it went in.
    const long long best = list.body["runs"][0]["id"].get<long long>();
    EXPECT_EQ(request(b, "GET", "/runs/" + std::to_string(best) + ".txt").text, runRecord("third"));
}

TEST_P(BoardOver, TheSameRecordTwiceIsOneRunAndOnlyItsFirstSubmitterHasTheToken) {
    Board& b = start();
    const std::string record = runRecord("first");
    const Answer first = submit(b, record, "Ann");
    std::string crlf;
    for (char c : record) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    for (const std::string& again : {record, crlf}) {
        const Answer a = submit(b, again, "Bob");
        EXPECT_EQ(a.body["id"], first.body["id"]);
        EXPECT_FALSE(a.body.contains("token"));
    }
    const Answer list = request(b, "GET", "/api/runs");
    ASSERT_EQ(list.body["runs"].size(), 1u);
    EXPECT_EQ(list.body["runs"][0]["name"], "Ann");
    EXPECT_EQ(verificationCounts(store).begin()->second, 1);

    // The token removes that run, and nothing else does.
    const std::string path = "/api/runs/" + std::to_string(first.body["id"].get<long long>());
    EXPECT_EQ(request(b, "DELETE", path).status, 401);
    EXPECT_EQ(request(b, "DELETE", path, "", {{"X-Run-Token", std::string(48, '0')}}).status, 403);
    EXPECT_EQ(request(b, "DELETE", path, "", {{"X-Run-Token", first.body["token"]}}).status, 200);
    EXPECT_EQ(request(b, "GET", path).status, 404);
    EXPECT_EQ(request(b, "DELETE", path, "", {{"X-Run-Token", first.body["token"]}}).status, 404);
}

// Every bad submission: a 4xx with a reason, or a refused verdict with one, and nothing ranked.
TEST_P(BoardOver, EveryBadInputIsAnsweredWithOneReasonAndNothingIsRanked) {
    Board& b = start({"--max-record", "256", "--verify-cpu", "3", "--verify-wall", "30", "--submits-per-minute", "0"});
    const std::string run = runRecord("first");
    const std::string session =
        rechecked(replacedLine("\n" + run, "# Tumblewick run record", "# Tumblewick session record").substr(1));
    // Long waits in which no game begins: the verifier knows at the run's start that it is none.
    std::string waits = run.substr(0, run.find("\nbest ") + 1);
    for (int i = 0; i < 40; ++i) waits += "wait 999999999\n";
    // A game begun that goes on for ever, claiming to finish in seven hours (less than the most
    // game time this board plays): the verifier plays until its processor limit stops it. One
    // that claims eleven days is refused before anything is played.
    std::string endless = claiming(run.substr(0, run.find("\nhold space ") + 1), "420:00.0", 25200000LL);
    endless += "hold space 30\n";
    for (int i = 0; i < 40; ++i) endless += "wait 999999999\n";
    struct Case {
        const char* what;
        std::string name, body;
        int status;            // a 4xx, or 200 for a verdict
        const char* reason;    // a part of the reason
    };
    const Case cases[] = {
        {"a body over the size cap", "Big", run + std::string(300 * 1024, '#'), 413, "larger"},
        {"binary junk", "Junk", std::string("\x7f" "ELF\x02\x01\x01\0\0\0", 10) + "\xff\xfe", 422, "not a text file"},
        {"a plain script", "Plain", "wait 10\nhold space 30\n", 422, "not a run record"},
        {"a session record, not a run", "Session", session, 422, "session record"},
        {"no name", "", run, 400, "name"},
        {"a name over 24 characters", std::string(25, 'x'), run, 400, "24"},
        {"a name with a control character", "Ann\x1b[2J", run, 400, "cannot be shown"},
        {"a name turned around by a direction mark", "Ann\u202Eevil", run, 400, "cannot be shown"},
        {"a name that is not UTF-8", "Ann\xff", run, 400, "UTF-8"},
        {"a name of fillers that show nothing", "\u3164\u2800\u3000", run, 400, "only blanks"},
        {"a name with a tag character", "Ann\U000E0041", run, 400, "cannot be shown"},
        {"a name with an Arabic letter mark", "Ann\u061C", run, 400, "cannot be shown"},
        {"a name with a Mongolian vowel separator", "Ann\u180E", run, 400, "cannot be shown"},
        {"a broken check line", "Broken", replacedLine(run, "# end: check ", "# end: check 00000000"), 200, "damaged"},
        {"a key line taken out", "Missing", rechecked(editedInTheMiddle(run)), 200, "completion page"},
        {"a key line added", "Added", rechecked(editedInTheMiddle(run, "hold left 500")), 200, "completion page"},
        {"an added clock line", "Clock", rechecked(editedInTheMiddle(run, "clock 1000000")), 200, "clock lines"},
        {"a claimed real time that is not its clock's", "Took",
         rechecked(replacedLine(run, "# took: ", "# took: 4:00.0 (240000 ms)")), 200, "took line"},
        {"a claimed in-game time faster than the replay's", "Faster",
         rechecked(claiming(run, "5:00.0", 300000)), 200, "the time it claims"},
        {"a record that never finishes", "Short", rechecked(run.substr(0, run.rfind('\n', run.size() / 2) + 1)), 200,
         "completion page"},
        {"a record of long waits in which no game begins", "Waits", rechecked(waits), 200, "No game of it begins"},
        {"a record that plays for ever", "Endless", rechecked(endless), 200, "processor time"},
        {"a date line that is no date", "Date",
         rechecked(replacedLine(run, "# date: ", "# date: \u202E" + std::string(1000, 'x'))), 200, "date line"},
        {"a record that claims eleven days of game time", "Days",
         rechecked(claiming(endless, "15840:00.0", 950400000LL)), 422, "at most 8 h of game time"},
    };
    for (const Case& c : cases) {
        Answer a = submit(b, c.body, c.name);
        if (a.status == 202) a.body = settledRun(b, a.body["id"]);
        EXPECT_EQ(a.status == 202 ? 200 : a.status, c.status) << c.what << ": " << a.text;
        EXPECT_FALSE(a.body.value("accepted", true)) << c.what << ": " << a.text;
        const std::string reason = a.body.value("reason", "");
        EXPECT_FALSE(reason.empty()) << c.what;
        EXPECT_EQ(reason.find('\n'), std::string::npos) << c.what << ": " << reason;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.what << ": " << reason;
    }
    // A record sent as a form's file, whether the form reads or not, is told how to send it.
    const std::string part = "--xyz\r\nContent-Disposition: form-data; name=\"file\"; filename=\"best.txt\"\r\n"
                             "Content-Type: text/plain\r\n\r\n# Tumblewick run record\r\n--xyz--\r\n";
    for (const std::string& form : {part, std::string("# Tumblewick run record\n")}) {
        const Answer a = parsedAnswer(rawExchange(b, "POST /api/runs?name=Form HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
                                                     "Content-Type: multipart/form-data; boundary=xyz\r\nContent-Length: " +
                                                         std::to_string(form.size()) + "\r\n\r\n" + form));
        EXPECT_EQ(a.status, 415) << a.text;
        EXPECT_NE(a.body.value("reason", "").find("as text/plain"), std::string::npos) << a.text;
    }
    EXPECT_TRUE(request(b, "GET", "/api/runs").body["runs"].empty());
    EXPECT_NE(request(b, "GET", "/").text.find("id=\"no-runs\""), std::string::npos);
    // A refused record keeps its reason and its beginning only.
    for (const auto& row : storeRows(store, "SELECT LENGTH(record) FROM runs WHERE state = 'refused'"))
        EXPECT_LE(std::stoll(row[0]), 16 * 1024);
}

TEST_P(BoardOver, NamesAreTextOnEveryPageAndEveryPageHasItsPolicy) {
    Board& b = start();
    const std::string name = "<script>x()</script>";
    const Answer a = submit(b, runRecord("first"), name);
    ASSERT_TRUE(a.body.value("accepted", false)) << a.text;
    const std::string id = std::to_string(a.body["id"].get<long long>());
    for (const std::string& path : std::vector<std::string>{"/", "/runs/" + id}) {
        const Answer page = request(b, "GET", path);
        EXPECT_EQ(page.text.find(name), std::string::npos) << path;
        EXPECT_NE(page.text.find("&lt;script&gt;x()&lt;/script&gt;"), std::string::npos) << path;
    }
    // A board that serves no game's page offers neither Watch nor Race on a run's page.
    const std::string runPage = request(b, "GET", "/runs/" + id).text;
    EXPECT_EQ(runPage.find("/play/?watch="), std::string::npos);
    EXPECT_EQ(runPage.find("/play/?shadow="), std::string::npos);
    for (const std::string& path : std::vector<std::string>{"/", "/runs/" + id, "/runs/" + id + ".txt", "/api/runs",
                                                            "/api/runs/" + id, "/board/board.js", "/no/such/page",
                                                            "/runs/999999"}) {
        const Answer page = request(b, "GET", path);
        const std::string policy = header(page, "Content-Security-Policy");
        EXPECT_NE(policy.find("default-src 'none'"), std::string::npos) << path << " has " << policy;
        EXPECT_EQ(header(page, "X-Content-Type-Options"), "nosniff") << path;
    }
}

TEST_P(BoardOver, AnAddressPastItsRateIsToldWhenToComeBack) {
    Board& b = start({"--submits-per-minute", "2"});
    EXPECT_NE(submit(b, "junk", "A").status, 429);
    EXPECT_NE(submit(b, "junk", "A").status, 429);
    const Answer a = submit(b, "junk", "A");
    EXPECT_EQ(a.status, 429);
    const int after = std::atoi(header(a, "Retry-After").c_str());
    EXPECT_GE(after, 1);
    EXPECT_LE(after, 30);
    EXPECT_EQ(request(b, "GET", "/api/runs").status, 200);  // reading is another, larger budget
}

// Killed while it verifies, the board loses nothing: after a restart every accepted submission is
// there and each is verified exactly once.
TEST_P(BoardOver, KilledWhileVerifyingNothingIsLostOrVerifiedTwice) {
    Board& first = start({"--workers", "1"});
    std::vector<long long> ids;
    for (const char* game : {"first", "second", "third"}) {
        const Answer a = submitOnly(first, runRecord(game), game);
        ASSERT_EQ(a.status, 202) << a.text;
        ids.push_back(a.body["id"]);
    }
    stopBoard(first, SIGKILL);  // the first run is being verified now
    Board& again = start({"--workers", "2"});
    for (long long id : ids) EXPECT_EQ(settledRun(again, id).value("state", ""), "verified") << id;
    for (const auto& [id, count] : verificationCounts(store)) EXPECT_EQ(count, 1) << "run " << id;
    EXPECT_EQ(verificationCounts(store).size(), 3u);
}

// A verifier that misbehaves as the table says, written for the test: whatever it does becomes a
// refused verdict with its reason, or (killed from outside) a run tried again. It refuses the
// board asks what it plays with at its start without naming anything, and notes the folder each
// case ran in.
// It keeps its notes in the test's folder, outside its own, which Landlock would keep it from: the
// boards that run it are confined otherwise.
const char* const KeepsNotes = "network,seccomp";
std::string faultyVerifier(const std::string& folder, const std::string& fault) {
    const std::string path = folder + "/verifier.sh";
    std::ofstream out(path);
    std::string body = fault;
    for (size_t at = body.find("%FOLDER%"); at != std::string::npos; at = body.find("%FOLDER%"))
        body.replace(at, 8, folder);
    out << "#!/bin/sh\n"
           "if [ \"$1\" = --identity ]; then echo '{}'; exit 0; fi\n"
           "{ pwd; ls -A | wc -l; } >> " << folder << "/folders\n"
        << body << "\n";
    out.close();
    fs::permissions(path, fs::perms::owner_all);
    return path;
}

const char* const VerifiedLine =
    "echo '{\"verdict\": \"verified\", \"reason\": \"\", \"record\": \"run\", \"finished\": true, \"inGameMs\": 60000, "
    "\"claimedInGameMs\": 60000, \"realMs\": 61000, \"splits\": [{\"name\": \"finish\", \"ms\": 60000}], "
    "\"version\": \"v0.4\", \"data\": \"bbbb\", \"rules\": \"aaaa\", \"date\": \"2026-12-21\"}'";

TEST_P(BoardOver, WhateverTheVerifierDoesBecomesAVerdictWithItsReason) {
    struct Case {
        const char* what;
        std::string fault;
        const char* state;
        const char* reason;
    };
    const Case cases[] = {
        {"it answers verified", VerifiedLine, "verified", ""},
        {"it runs past the wall time", "sleep 30", "refused", "longer than 2 s"},
        {"it crashes", "kill -SEGV $$", "refused", "SIGSEGV"},
        {"it prints no JSON", "echo 'all fine'; exit 0", "refused", "without a verdict"},
        {"it prints without end", "yes '{}' | head -c 200000; exit 0", "refused", "more than a verdict"},
        {"it says verified but fails", std::string(VerifiedLine) + "; exit 5", "refused", "status 5"},
        {"it verifies a run that does not finish",
         "echo '{\"verdict\": \"verified\", \"record\": \"run\", \"finished\": false, \"inGameMs\": 5}'", "refused",
         "completion page"},
        {"it refuses, saying why", "echo '{\"verdict\": \"refused\", \"reason\": \"Its rules differ.\"}'; exit 5",
         "refused", "Its rules differ."},
        {"it is killed from outside once", std::string("if [ ! -e %FOLDER%/once ]; then touch %FOLDER%/once; kill -KILL $$; fi; ") +
             VerifiedLine, "verified", ""},
        {"it is killed from outside every time", "kill -KILL $$", "refused", "stopped from outside"},
        {"it holds none of the board's connections",
         "if ls -l /proc/$$/fd | grep -q socket:; then echo '{\"verdict\": \"refused\", \"reason\": \"A socket.\"}'; exit 5; fi; " +
             std::string(VerifiedLine), "verified", ""},
        {"it is stopped from outside by SIGTERM once", std::string("if [ ! -e %FOLDER%/once ]; then touch %FOLDER%/once; kill -TERM $$; fi; ") +
             VerifiedLine, "verified", ""},
        {"it finds no game data (the board's fault, not the run's: tried again, then refused)",
         "echo '{\"verdict\": \"refused\", \"reason\": \"No data.\"}'; exit 1", "refused", "no game data"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string folder = store.folder + "/case" + std::to_string(++n);
        fs::create_directory(folder);
        Board& b = start({"--confine", KeepsNotes, "--replay", faultyVerifier(folder, c.fault), "--verify-wall", "2", "--workers", "1", "--retry-pause", "0"});
        // Each case's own record, so that none is the run of an earlier one.
        const Answer a = submit(b, "# Tumblewick run record\n# case " + std::to_string(n) + "\nwait " + std::to_string(n) + "\n", "Case");
        const json verdict = a.status == 202 ? settledRun(b, a.body["id"]) : a.body;
        EXPECT_EQ(verdict.value("state", ""), c.state) << c.what << ": " << verdict.dump();
        EXPECT_NE(verdict.value("reason", "").find(c.reason), std::string::npos) << c.what << ": " << verdict.dump();
        stopBoard(b);
        // It ran in an empty folder of its own, which is gone.
        for (const std::string& line : std::vector<std::string>{readText(folder + "/folders")}) {
            std::istringstream lines(line);
            std::string where, count;
            while (std::getline(lines, where) && std::getline(lines, count)) {
                EXPECT_EQ(count, "0") << c.what << ": the folder held something";
                EXPECT_FALSE(fs::exists(where)) << c.what << ": " << where << " is left";
            }
        }
    }
}

// A verifier of another rules number, as another release's runner answers: it names what it plays
// and verifies every run it is given at the in-game time RULES007 ms, so a test sees which one did.
// The rules number the game's own runner plays.
int gameRules() {
    FILE* p = popen((Game + "/tumblewick-replay --identity").c_str(), "r");
    std::string text;
    for (int c; p && (c = std::fgetc(p)) != EOF;) text += static_cast<char>(c);
    if (p) pclose(p);
    return json::parse(text, nullptr, false).value("rules", 0);
}

// A runner of the rules given (and, where named, of one version made before the rules had numbers).
std::string runnerOfRules(const std::string& path, int rules, const std::string& data, const std::string& unnumbered = "") {
    const std::string n = std::to_string(rules), ms = std::to_string(rules * 1000 + 7);
    const std::string made = path + ".new";
    std::ofstream out(made);
    out << "#!/bin/sh\n"
           "if [ \"$1\" = --identity ]; then echo '{\"version\": \"v9." << n << "\", \"rules\": " << n
        << ", \"data\": \"" << data << "\", \"unnumbered\": [" << (unnumbered.empty() ? "" : "\"" + unnumbered + "\"") << "]}'; exit 0; fi\n"
           "echo '{\"verdict\": \"verified\", \"reason\": \"\", \"record\": \"run\", \"finished\": true, \"inGameMs\": "
        << ms << ", \"realMs\": " << ms << ", \"splits\": [{\"name\": \"finish\", \"ms\": " << ms
        << "}], \"firstGame\": true, \"version\": \"v9." << n << "\", \"data\": \"" << data << "\", \"rules\": " << n
        << ", \"date\": \"2027-01-05\"}'\n";
    out.close();
    fs::permissions(made, fs::perms::owner_all);
    fs::rename(made, path);  // as a package puts a program in place
    return path;
}

// The first run's record as a build of another rules number would have made it: another copy of it
// for each `copy`, so that each is a run of its own.
std::string runOfRules(int rules, int copy = 0) {
    return rechecked(copyOfRecord(replacedLine(runRecord("first"), "# rules: ", "# rules: " + std::to_string(rules)), copy));
}

std::string dataOfRuns() {
    const std::string run = runRecord("first");
    const size_t at = run.find("\n# data: ") + 9;
    return run.substr(at, run.find('\n', at) - at);
}

// Waits until the run is verified or refused (a run waiting for its rules is neither).
json verdictOf(const Board& b, const json& id) {
    json run;
    for (int i = 0; i < 1200; ++i) {
        run = request(b, "GET", "/api/runs/" + std::to_string(id.get<long long>())).body;
        if (run.value("state", "") == "verified" || run.value("state", "") == "refused") break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return run;
}

// A board with two runners verifies the runs of both rules numbers, each with its own, and lists
// them a rules number at a time; a run of a third waits, said on its page and in the API, and is
// verified once a board with a runner of its rules starts on the same database.
TEST_P(BoardOver, EachRulesNumberIsVerifiedByItsRunnerAndARunOfNoneHereWaitsForOne) {
    const std::string data = dataOfRuns();
    // The game's own runner plays its rules; beside it, one of the first rules (which also plays
    // v0.4's records, made before the rules had numbers), and one of the rules to come.
    const int ours = gameRules(), next = ours + 1, later = ours + 2;
    ASSERT_GT(ours, 1);
    const std::string first = runnerOfRules(store.folder + "/replay-rules-1", 1, data, "v0.4");
    const std::string coming = runnerOfRules(store.folder + "/replay-rules-next", next, data);
    Board& b = start({"--replay", Game + "/tumblewick-replay", "--replay", first});
    const Answer own = submit(b, runRecord("first"), "Ann");
    const Answer older = submit(b, runOfRules(1), "Bob");
    const Answer old = submit(b, rechecked(copyOfRecord(replacedLine(runRecord("first"), "# rules: ", "# rules: 8eb6b30008c163d5"), 1)), "Old");
    const Answer third = submitOnly(b, runOfRules(next), "Cy");
    EXPECT_EQ(verdictOf(b, own.body["id"])["inGameMs"], claimedMs(runRecord("first"))) << own.text;
    EXPECT_EQ(verdictOf(b, older.body["id"])["inGameMs"], 1007) << older.text;
    EXPECT_EQ(verdictOf(b, old.body["id"])["inGameMs"], 1007) << old.text;
    EXPECT_EQ(third.status, 202) << third.text;
    const std::string waitingFor = "No verifier for rules " + std::to_string(next) + " here yet.";
    const json waiting = settledRun(b, third.body["id"]);
    EXPECT_EQ(waiting["state"], "waiting") << waiting.dump();
    EXPECT_EQ(waiting["reason"], waitingFor) << waiting.dump();
    EXPECT_EQ(waiting["rules"], next) << waiting.dump();
    const std::string page = "/runs/" + std::to_string(third.body["id"].get<long long>());
    EXPECT_NE(request(b, "GET", page).text.find(waitingFor), std::string::npos);
    // The newest rules number by default, any other asked for.
    const json newest = request(b, "GET", "/api/runs").body["runs"];
    ASSERT_EQ(newest.size(), 1u) << newest.dump();
    EXPECT_EQ(newest[0]["name"], "Ann");
    EXPECT_EQ(newest[0]["rules"], ours);
    const json ones = request(b, "GET", "/api/runs?rules=1").body["runs"];
    ASSERT_EQ(ones.size(), 2u) << ones.dump();
    EXPECT_EQ(ones[0]["name"], "Bob");
    EXPECT_EQ(ones[0]["rules"], 1);
    EXPECT_EQ(ones[1]["name"], "Old");
    EXPECT_NE(request(b, "GET", "/?rules=1").text.find(">Old</a>"), std::string::npos);
    EXPECT_EQ(request(b, "GET", "/").text.find(">Old</a>"), std::string::npos);
    EXPECT_EQ(request(b, "GET", "/api/board").body["runners"].size(), 2u);
    // A version line of any text is shown as far as the board keeps it, whole characters only.
    std::string named = "# version: v";
    for (int i = 0; i < 40; ++i) named += "\xc3\xa9";
    const Answer odd = submitOnly(b, rechecked(replacedLine(runOfRules(later), "# version: ", named)), "Odd");
    EXPECT_EQ(odd.status, 202) << odd.text;
    settledRun(b, odd.body["id"]);
    const Answer oddRun = request(b, "GET", "/api/runs/" + std::to_string(odd.body.value("id", 0LL)));
    EXPECT_EQ(oddRun.status, 200) << oddRun.text;
    EXPECT_EQ(oddRun.body.value("reason", ""), "No verifier for rules " + std::to_string(later) + " here yet.") << oddRun.text;
    stopBoard(b);

    Board& then = start({"--replay", coming});
    EXPECT_EQ(verdictOf(then, third.body["id"])["inGameMs"], next * 1000 + 7);
    EXPECT_EQ(request(then, "GET", "/api/runs?rules=1").body["runs"].size(), 2u);
    for (const auto& [id, count] : verificationCounts(store)) EXPECT_EQ(count, id == odd.body.value("id", 0LL) ? 0 : 1) << "run " << id;
}

// A folder given to --replay is a runner for each program in it, as an operator keeps every
// release's runner in one place.
TEST_P(BoardOver, AFolderOfRunnersVerifiesTheRulesOfEachOfItsPrograms) {
    const std::string data = dataOfRuns(), folder = store.folder + "/runners";
    fs::create_directory(folder);
    runnerOfRules(folder + "/tumblewick-replay-2", 2, data);
    runnerOfRules(folder + "/tumblewick-replay-3", 3, data);
    Board& b = start({"--replay", folder});
    EXPECT_EQ(verdictOf(b, submit(b, runOfRules(3), "Three").body["id"])["inGameMs"], 3007);
    EXPECT_EQ(verdictOf(b, submit(b, runOfRules(2), "Two").body["id"])["inGameMs"], 2007);
}

// A runner replaced on disk while the board runs (a package upgrade) is asked again before the
// board verifies another run: the runs of its new rules are verified by it, those waiting for them
// included, and those of its old rules wait.
TEST_P(BoardOver, ARunnerReplacedWhileTheBoardRunsIsAskedAgain) {
    const std::string data = dataOfRuns(), runner = store.folder + "/tumblewick-replay";
    runnerOfRules(runner, 5, data);
    Board& b = start({"--replay", runner, "--workers", "1"});
    EXPECT_EQ(verdictOf(b, submit(b, runOfRules(5), "Five").body["id"])["inGameMs"], 5007);
    const Answer early = submit(b, runOfRules(6), "Early");
    EXPECT_EQ(settledRun(b, early.body["id"])["state"], "waiting");
    runnerOfRules(runner, 6, data);
    EXPECT_EQ(verdictOf(b, submit(b, runOfRules(6, 1), "Six").body["id"])["inGameMs"], 6007);
    EXPECT_EQ(verdictOf(b, early.body["id"])["inGameMs"], 6007);
    const json late = settledRun(b, submit(b, runOfRules(5, 1), "Late").body["id"]);
    EXPECT_EQ(late["state"], "waiting") << late.dump();
    EXPECT_EQ(request(b, "GET", "/api/board").body["rules"], 6);
}

// A run an earlier verifier refused only as another version's (a board upgraded in place, before
// the rules had numbers) is not refused for ever: a board that starts on it verifies it again.
TEST_P(BoardOver, ARunRefusedOnlyForTheVersionThatMadeItIsVerifiedAgainAtTheNextStart) {
    fs::create_directory(store.folder + "/old");
    Board& old = start({"--confine", KeepsNotes, "--replay", faultyVerifier(store.folder + "/old",
                                                   "echo '{\"verdict\": \"refused\", \"reason\": \"The record was made by "
                                                   "Tumblewick v0.4, not by this v0.5, and would not play the same.\"}'; exit 2")});
    const Answer a = submit(old, runRecord("first"), "Ann");
    EXPECT_EQ(a.body.value("state", ""), "refused") << a.text;
    stopBoard(old);
    Board& now = start();
    EXPECT_EQ(verdictOf(now, a.body["id"])["inGameMs"], claimedMs(runRecord("first")));
}

// No request waits for a verdict: with the verifier held up, seventy submissions are each
// answered queued with their token, and a reader is served beside them, while the first
// verification still waits (it gives up by itself after a minute and says so, which a board
// that made each submission wait for its verdict would let it do; the seventy answers, however
// slow the machine, come long before).
TEST_P(BoardOver, SubmissionsAreAnsweredAtOnceAndReadersServedWhileAVerifierIsHeldUp) {
    const int Submissions = 70;
    const std::string folder = store.folder + "/held";
    fs::create_directory(folder);
    const std::string fault = "i=0; while [ ! -e %FOLDER%/release ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i + 1)); done; "
                              "[ -e %FOLDER%/release ] || touch %FOLDER%/gave-up; " + std::string(VerifiedLine);
    Board& b = start({"--confine", KeepsNotes, "--replay", faultyVerifier(folder, fault), "--workers", "1", "--submits-per-minute", "0",
                      "--requests-per-minute", "0", "--connections-per-address", "100"});
    std::vector<Answer> answers(Submissions);
    std::vector<std::thread> clients;
    // Each under a name of its own: seventy players, not one name claimed by the first of them.
    for (int i = 0; i < Submissions; ++i)
        clients.emplace_back([&, i] { answers[i] = submitOnly(b, "# Tumblewick run record\n# held " + std::to_string(i) + "\nwait " + std::to_string(i + 1) + "\n", "Held " + std::to_string(i)); });
    for (std::thread& t : clients) t.join();
    const Answer page = request(b, "GET", "/");
    EXPECT_FALSE(fs::exists(folder + "/gave-up")) << "the answers waited for the verifier";
    std::ofstream(folder + "/release").close();
    EXPECT_EQ(page.status, 200);
    for (const Answer& a : answers) {
        ASSERT_EQ(a.status, 202) << a.text;
        EXPECT_EQ(a.body.value("state", ""), "queued");
        EXPECT_EQ(a.body.value("token", "").size(), 48u);
        EXPECT_EQ(settledRun(b, a.body["id"]).value("state", ""), "verified");
    }
}

// A record whose header claims some game time, verified at once by the test's verifier.
// Each one another game: a wait of its own.
std::string claimingRecord(const std::string& what, long long playMs) {
    static int made = 0;
    return "# Tumblewick run record\n# run-start: 0\n# in-game: 0:00.0 (" + std::to_string(playMs) + " ms)\n# " + what +
           "\nwait " + std::to_string(++made) + "\n";
}

// What a client's records make the verifier play is bounded by what one player could have played:
// past three times the most for one record in an hour, it is told when to come back, and another
// address is not.
TEST_P(BoardOver, AClientsRecordsArePlayedNoLongerThanItCouldHavePlayedThem) {
    const std::string folder = store.folder + "/budget";
    fs::create_directory(folder);
    Board& b = start({"--confine", KeepsNotes, "--replay", faultyVerifier(folder, VerifiedLine), "--max-game-time", "1", "--submits-per-minute", "0"});
    const long long FiftyMinutes = 50 * 60 * 1000;
    // Taken: queued, or judged already by a quick verifier.
    const auto taken = [](const Answer& a) { return a.status == 202 || a.status == 200; };
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(taken(submitOnly(b, claimingRecord("run " + std::to_string(i), FiftyMinutes), "A")));
    const Answer past = submitOnly(b, claimingRecord("run 3", FiftyMinutes), "A");
    EXPECT_EQ(past.status, 429) << past.text;
    EXPECT_GE(std::atoi(header(past, "Retry-After").c_str()), 60);
    EXPECT_TRUE(taken(submitFrom(b, claimingRecord("run 3", FiftyMinutes), "B", "127.0.0.2")));
    EXPECT_EQ(submitOnly(b, claimingRecord("two hours", 2 * 3600000LL), "A").status, 422);
}

// One submitter's queue never stands before another's run: with two workers and four slow runs
// waiting, of one client or of one name sent from four addresses, another's run is verified while
// the slow ones are still held up (each gives up by itself after a while and says so).
TEST_P(BoardOver, AnotherClientsRunIsVerifiedWhileOneClientsQueueWaits) {
    const std::string fault = "for record; do :; done; if grep -q slow \"$record\"; then i=0; "
                              "while [ ! -e %FOLDER%/release ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i + 1)); done; "
                              "[ -e %FOLDER%/release ] || touch %FOLDER%/gave-up; fi; " + std::string(VerifiedLine);
    for (const bool oneName : {false, true}) {
        const std::string folder = store.folder + (oneName ? "/fair-name" : "/fair");
        fs::create_directory(folder);
        Board& b = start({"--confine", KeepsNotes, "--replay", faultyVerifier(folder, fault), "--workers", "2",
                          "--verify-wall", "90", "--submits-per-minute", "0"});
        std::vector<long long> slow;
        for (int i = 0; i < 4; ++i) {
            const std::string record = claimingRecord("slow " + std::to_string(i) + (oneName ? " by name" : ""), 1000);
            const Answer a = oneName ? submitFrom(b, record, "A", "127.0.3." + std::to_string(i + 1)) : submitOnly(b, record, "A");
            ASSERT_EQ(a.status, 202) << a.text;
            slow.push_back(a.body["id"]);
        }
        const Answer other = submitFrom(b, claimingRecord(oneName ? "quick by name" : "quick", 1000), "B", "127.0.0.2");
        // Queued, or (a free worker being quicker than the answer) verified already.
        ASSERT_TRUE(other.status == 202 || other.status == 200) << other.text;
        EXPECT_EQ(settledRun(b, other.body["id"]).value("state", ""), "verified");
        EXPECT_FALSE(fs::exists(folder + "/gave-up"))
            << "the other's run waited for the first " << (oneName ? "name's" : "client's");
        std::ofstream(folder + "/release").close();
        for (long long id : slow) EXPECT_EQ(settledRun(b, id).value("state", ""), "verified");
        stopBoard(b);
    }
}

// Behind a reverse proxy the operator names, each client counts alone, by the address the proxy
// gives; IPv6 addresses count by their /64, and IPv4 by the prefix the operator sets. Anyone
// else's X-Forwarded-For changes nothing.
TEST_P(BoardOver, ClientsAreCountedByTheirAddressGroupAndTrustedProxiesOnly) {
    Board& b = start({"--submits-per-minute", "1", "--trusted-proxy", "127.0.0.3", "--ipv4-prefix", "24",
                      "--requests-per-minute", "0"});
    const auto from = [&](const std::string& peer, const std::string& forwarded) {
        return submitFrom(b, "junk", "A", peer, forwarded.empty() ? "" : "X-Forwarded-For: " + forwarded + "\r\n").status;
    };
    EXPECT_NE(from("127.0.0.1", ""), 429);
    EXPECT_EQ(from("127.0.0.2", ""), 429) << "127.0.0.2 is in 127.0.0.1's /24";
    EXPECT_EQ(from("127.0.0.2", "198.51.100.1"), 429) << "an untrusted peer's X-Forwarded-For was believed";
    EXPECT_NE(from("127.0.0.3", "198.51.100.1"), 429);
    EXPECT_NE(from("127.0.0.3", "198.51.100.1, 198.51.101.1"), 429) << "the proxy's last address is the client";
    EXPECT_NE(from("127.0.0.3", "2001:db8:0:1::1"), 429);
    EXPECT_EQ(from("127.0.0.3", "2001:db8:0:1::2"), 429) << "one /64 is one client";
    EXPECT_NE(from("127.0.0.3", "2001:db8:0:2::1"), 429);
}

// What a request may hold is bounded as it arrives: a chunked body past the largest record is
// refused while it is still coming, a Content-Length past it with no body at once, a header of
// too many lines, and a header that trickles in past its time.
TEST_P(BoardOver, BodiesAndHeadersAreRefusedAtTheirLimitsAsTheyArrive) {
    Board& b = start({"--max-record", "16", "--header-wait", "2", "--submits-per-minute", "0", "--requests-per-minute", "0"});
    const std::string post = "POST /api/runs?name=A HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/plain\r\n";
    // A chunked body of 100 KB, never finished: the board answers without waiting for its end.
    std::string chunked = post + "Transfer-Encoding: chunked\r\n\r\n";
    for (int i = 0; i < 25; ++i) chunked += "1000\r\n" + std::string(4096, '#') + "\r\n";
    const Answer big = parsedAnswer(rawExchange(b, chunked, "127.0.0.1", 8));
    EXPECT_EQ(big.status, 413) << big.text;
    EXPECT_NE(big.body.value("reason", "").find("16 KB"), std::string::npos) << big.text;
    // A Content-Length of 100 MB and no body.
    const Answer declared = parsedAnswer(rawExchange(b, post + "Content-Length: 100000000\r\n\r\n", "127.0.0.1", 5));
    EXPECT_EQ(declared.status, 413) << declared.text;
    // Five hundred header lines.
    std::string lines = "GET /api/board HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    for (int i = 0; i < 500; ++i) lines += "X-Line-" + std::to_string(i) + ": " + std::string(100, 'x') + "\r\n";
    EXPECT_EQ(parsedAnswer(rawExchange(b, lines + "\r\n", "127.0.0.1", 8)).status, 431);
    // A header line every half second, for up to eight seconds: the board gives up on it first.
    const int slow = openConnection(b, "127.0.0.1", "GET /api/board HTTP/1.1\r\n");
    ASSERT_GE(slow, 0);
    std::string answer;
    for (int i = 0; i < 16 && answer.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        send(slow, "X-Slow: 1\r\n", 11, MSG_NOSIGNAL);
        char buffer[4096];
        const ssize_t n = recv(slow, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) answer.assign(buffer, static_cast<size_t>(n));
        if (n == 0) answer = "closed";
    }
    close(slow);
    EXPECT_EQ(answer.rfind("HTTP/1.1 408", 0), 0u) << answer;
    // And the board still answers.
    EXPECT_EQ(request(b, "GET", "/api/board").status, 200);
}

// One client holds so many connections at once and no more: the next is refused at once, and
// another client is served as before.
TEST_P(BoardOver, OneClientsIdleConnectionsStopNoOne) {
    Board& b = start({"--connections-per-address", "4", "--header-wait", "60"});
    std::vector<int> idle;
    for (int i = 0; i < 4; ++i) idle.push_back(openConnection(b, "127.0.0.5", "GET / HTTP/1.1\r\n"));
    // One of the five is refused: the last, or, when the board took that one first, an idle one.
    const Answer more = parsedAnswer(rawExchange(b, "GET /api/board HTTP/1.1\r\nHost: a\r\n\r\n", "127.0.0.5", 10));
    int refused = more.status == 429;
    for (int fd : idle) {
        pollfd p{fd, POLLIN, 0};
        char buffer[512] = "";
        if (more.status != 429 && poll(&p, 1, 1000) > 0 && recv(fd, buffer, sizeof buffer - 1, MSG_DONTWAIT) > 0)
            refused += std::string(buffer).rfind("HTTP/1.1 429", 0) == 0;
    }
    EXPECT_EQ(refused, 1) << more.text;
    const Answer other = parsedAnswer(rawExchange(b, "GET /api/board HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n", "127.0.0.6", 10));
    EXPECT_EQ(other.status, 200) << other.text;
    for (int fd : idle) close(fd);
}

// Another site's page cannot make its visitors submit or remove runs: what a browser says of a
// request's origin is refused unless it is the board's own; a program that says nothing is
// taken, as a browser on the board's own page is.
TEST_P(BoardOver, SubmissionsFromAnotherSitesPageAreRefused) {
    Board& b = start({"--submits-per-minute", "0"});
    const std::string own = "http://127.0.0.1:" + std::to_string(b.port);
    struct Case {
        const char* what;
        std::string headers;
        bool taken;
    };
    const Case cases[] = {
        {"another site, as a browser says it", "Origin: https://evil.example\r\nSec-Fetch-Site: cross-site\r\n", false},
        {"a sibling site", "Origin: https://other.127.0.0.1\r\nSec-Fetch-Site: same-site\r\n", false},
        {"another site, from an older browser", "Origin: https://evil.example\r\n", false},
        {"a page with no origin", "Origin: null\r\n", false},
        {"the board's own page", "Origin: " + own + "\r\nSec-Fetch-Site: same-origin\r\n", true},
        {"the board's own page, from an older browser", "Origin: " + own + "\r\n", true},
        {"a program", "", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        const Answer a = submitFrom(b, "# Tumblewick run record\n# site " + std::to_string(++n) + "\nwait " + std::to_string(n) + "\n", "A", "127.0.0.1", c.headers);
        if (c.taken)
            EXPECT_TRUE(a.status == 202 || a.status == 200) << c.what << ": " << a.text;
        else
            EXPECT_EQ(a.status, 403) << c.what << ": " << a.text;
    }
}

// A list of ranges is answered with the whole record, once, never with a part for each range.
TEST_P(BoardOver, ARangeRequestAnswersOnceAtMost) {
    Board& b = start();
    const std::string record = runRecord("first");
    const Answer a = submit(b, record, "Ann");
    std::string ranges = "bytes=0-";
    for (int i = 1; i < 200; ++i) ranges += ",0-";
    const Answer many = request(b, "GET", "/runs/" + std::to_string(a.body["id"].get<long long>()) + ".txt", "",
                                {{"Range", ranges}});
    EXPECT_LE(many.text.size(), record.size());
    const Answer one = request(b, "GET", "/runs/" + std::to_string(a.body["id"].get<long long>()) + ".txt", "",
                               {{"Range", "bytes=0-9"}});
    EXPECT_EQ(one.status, 206);
    EXPECT_EQ(one.text, record.substr(0, 10));
}

// A verifier the board could not run to its end (stopped from outside, as the machine's memory
// running out would) is the board's fault, never the run's: the run stays queued and waits a
// pause before it is tried again; refused after many tries, it is verified again when it is
// sent again, or when the operator asks for every such run at the board's start.
TEST_P(BoardOver, ARunTheBoardCouldNotVerifyIsTriedAgainNotRefused) {
    const std::string folder = store.folder + "/outside";
    fs::create_directory(folder);
    std::ofstream(folder + "/broken").close();
    const std::string fault = "if [ -e %FOLDER%/broken ]; then kill -TERM $$; fi; " + std::string(VerifiedLine);
    const std::string verifier = faultyVerifier(folder, fault);
    const std::string record = claimingRecord("outside", 1000), second = claimingRecord("outside again", 1000);
    long long id = 0;
    {
        Board& b = start({"--confine", KeepsNotes, "--replay", verifier, "--workers", "1", "--retry-pause", "60"});
        const Answer a = submitOnly(b, record, "A");
        ASSERT_EQ(a.status, 202) << a.text;
        const std::string id = std::to_string(a.body["id"].get<long long>());
        // Tried once (each try notes its folder), then left to wait its pause.
        for (int i = 0; i < 600 && readText(folder + "/folders").empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_EQ(request(b, "GET", "/api/runs/" + id).body.value("state", ""), "queued");
        const auto row = storeRows(store, "SELECT attempts, not_before_ms, verifications FROM runs WHERE id = " + id);
        ASSERT_EQ(row.size(), 1u);
        EXPECT_EQ(row[0][0], "1");
        EXPECT_GT(std::stoll(row[0][1]), std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::system_clock::now().time_since_epoch()).count() + 30000);
        stopBoard(b);
    }
    {
        // Without pauses it is tried until the board gives up on it.
        Board& b = start({"--confine", KeepsNotes, "--replay", verifier, "--workers", "1", "--retry-pause", "0"});
        const json refused = settledRun(b, submitOnly(b, second, "A").body["id"]);
        EXPECT_EQ(refused.value("state", ""), "refused");
        EXPECT_NE(refused.value("reason", "").find("stopped from outside (SIGTERM)"), std::string::npos) << refused.dump();
        // Sent again while the board's fault lasts, it is tried again, not answered with the refusal.
        const Answer again = submitOnly(b, second, "A");
        EXPECT_EQ(again.status, 202) << again.text;
        id = again.body["id"].get<long long>();
        EXPECT_EQ(settledRun(b, id).value("state", ""), "refused");
        stopBoard(b);
    }
    fs::remove(folder + "/broken");
    Board& b = start({"--confine", KeepsNotes, "--replay", verifier, "--workers", "1", "--verify-again"});
    EXPECT_EQ(settledRun(b, id).value("state", ""), "verified");
}

// A record with a byte-order mark before it is a record, as the runner takes it.
TEST_P(BoardOver, ARecordWithAByteOrderMarkIsVerified) {
    Board& b = start();
    const Answer a = submit(b, "\xEF\xBB\xBF" + runRecord("second"), "Ann");
    EXPECT_TRUE(a.body.value("accepted", false)) << a.text;
}

// The runs' list answers a page of a hundred unless it is asked for more.
TEST_P(BoardOver, TheRunsListAnswersAHundredUnlessAskedForMore) {
    const std::string folder = store.folder + "/list";
    fs::create_directory(folder);
    // Runs of one rules number, so that the list of that number holds them all.
    std::string verified = VerifiedLine;
    verified.replace(verified.find("\"rules\": \"aaaa\""), 15, "\"rules\": 2");
    Board& b = start({"--confine", KeepsNotes, "--replay", faultyVerifier(folder, verified), "--submits-per-minute", "0", "--requests-per-minute", "0"});
    std::vector<long long> ids;
    for (int i = 0; i < 101; ++i) ids.push_back(submitOnly(b, claimingRecord("list " + std::to_string(i), 1000), "A").body["id"]);
    for (long long id : ids) settledRun(b, id);
    // Every run, not each name's best (one player's here).
    EXPECT_EQ(request(b, "GET", "/api/runs?rules=2&start=any&all=1").body["runs"].size(), 100u);
    EXPECT_EQ(request(b, "GET", "/api/runs?rules=2&start=any&all=1&limit=1000").body["runs"].size(), 101u);
}

// Sameness is the game played, not the file's bytes: a comment line added, blank lines after
// the end, or a wait split in two make another file of the same game, which answers the run it
// copies, under that run's name and without a token.
TEST_P(BoardOver, AnotherFileOfTheSameGameIsACopyOfItsRun) {
    Board& b = start({"--submits-per-minute", "0"});
    const std::string run = runRecord("first");
    const Answer first = submit(b, run, "Ann");
    ASSERT_TRUE(first.body.value("accepted", false)) << first.text;
    const long long id = first.body["id"].get<long long>();
    const size_t wait = run.find("\nwait ", run.size() / 2) + 1, end = run.find('\n', wait);
    const long long ms = std::stoll(run.substr(wait + 5, end - wait - 5));
    const std::string copies[] = {
        rechecked(run.substr(0, run.find("\n# Plays again with") + 1) + "# mine now\n" +
                                                      run.substr(run.find("\n# Plays again with") + 1)),
        run + "\n\n\n",
        rechecked(run.substr(0, wait) + "wait " + std::to_string(ms / 2) + "\nwait " + std::to_string(ms - ms / 2) + run.substr(end)),
    };
    for (const std::string& copy : copies) {
        const Answer a = submitOnly(b, copy, "Bob");
        EXPECT_EQ(a.body.value("copyOf", 0LL), id) << a.text;
        EXPECT_EQ(a.body.value("id", 0LL), id) << a.text;
        EXPECT_FALSE(a.body.contains("token"));
    }
    const Answer list = request(b, "GET", "/api/runs");
    ASSERT_EQ(list.body["runs"].size(), 1u) << list.text;
    EXPECT_EQ(list.body["runs"][0]["name"], "Ann");
}

// A run refused for its own fault keeps its record for --keep-refused days only, then its reason
// alone; one refused for the board's fault, or only as another build's, keeps it, to be verified
// again.
TEST_P(BoardOver, ARefusedRunsRecordIsLetGoAfterItsTimeButOneToBeVerifiedAgainIsNot) {
    const std::string folder = store.folder + "/expiry";
    fs::create_directory(folder);
    const std::string fault =
        "for last; do :; done; "
        "if grep -q fault \"$last\"; then kill -TERM $$; fi; "
        "if grep -q build \"$last\"; then echo '{\"verdict\": \"refused\", \"reason\": \"The record was made by another build "
        "of Tumblewick v0.4 (0123), not by this one.\"}'; exit 5; fi; "
        "echo '{\"verdict\": \"refused\", \"reason\": \"Its replay does not match what it claims.\"}'; exit 5";
    // A fiftieth of a day is 1728 s; this is some two seconds.
    Board& b = start({"--confine", KeepsNotes, "--replay", faultyVerifier(folder, fault), "--workers", "1", "--retry-pause", "0",
                      "--keep-refused", "0.00002", "--submits-per-minute", "0", "--requests-per-minute", "0"});
    EXPECT_NE(b.firstLine.find("refused records kept 2e-05 days"), std::string::npos) << b.firstLine;
    const auto refused = [&](const std::string& what) {
        const Answer a = submit(b, "# Tumblewick run record\n# " + what + "\nwait 1\n", "Kept");
        EXPECT_EQ(a.body.value("state", ""), "refused") << what << ": " << a.text;
        return a.body.value("id", 0LL);
    };
    const long long boardsFault = refused("fault"), otherBuild = refused("build"), itsOwn = refused("its own");
    const std::string own = "/runs/" + std::to_string(itsOwn) + ".txt";
    Answer record = request(b, "GET", own);
    for (int i = 0; i < 600 && record.status == 200; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        record = request(b, "GET", own);
    }
    EXPECT_EQ(record.status, 410) << record.text;
    EXPECT_NE(record.text.find("no longer kept"), std::string::npos) << record.text;
    const json run = request(b, "GET", "/api/runs/" + std::to_string(itsOwn)).body;
    EXPECT_EQ(run.value("reason", ""), "Its replay does not match what it claims.") << run.dump();
    // The sweep that let that one go passed over the two before it.
    for (const auto& [id, what] : {std::pair{boardsFault, "fault"}, std::pair{otherBuild, "build"}}) {
        const Answer kept = request(b, "GET", "/runs/" + std::to_string(id) + ".txt");
        EXPECT_EQ(kept.status, 200) << what;
        EXPECT_EQ(kept.text, "# Tumblewick run record\n# " + std::string(what) + "\nwait 1\n") << what;
    }
}

INSTANTIATE_TEST_SUITE_P(Store, BoardOver, testing::Values("sqlite", "postgresql"), storeName);

// ---------------------------------------------------------------------------------------------

TEST(BoardSqlite, ASecondBoardOnTheSameFileIsRefusedAndANewerSchemaIsNotTouched) {
    Store s = freshStore("sqlite");
    Board b = startBoard(s.where);
    const int status = std::system(("timeout 20 " + Game + "/tumblewick-board --listen 127.0.0.1:0 --database " + s.where +
                                    " --web none 2>&1 > /dev/null | grep -q 'another board is using it'")
                                       .c_str());
    EXPECT_EQ(status, 0);
    stopBoard(b);
    sqlite3* db = nullptr;
    sqlite3_open(s.where.c_str(), &db);
    sqlite3_exec(db, "INSERT INTO board_schema (version) VALUES (99)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    EXPECT_EQ(std::system(("timeout 20 " + Game + "/tumblewick-board --listen 127.0.0.1:0 --database " + s.where +
                           " --web none 2>&1 | grep -q 'schema is version 99, made by a newer board'")
                              .c_str()),
              0);
    dropStore(s);
}

// Clients arriving at once wait in the listening socket's queue until the board takes them: a
// queue of a few drops or resets the rest when fifty come together (ss reads the queue's length).
TEST(BoardSqlite, ClientsArrivingAtOnceAreQueuedNotDropped) {
    Store s = freshStore("sqlite");
    Board b = startBoard(s.where);
    const std::string command = "ss -ltnH 'sport = :" + std::to_string(b.port) + "'";
    FILE* ss = popen(command.c_str(), "r");
    char line[512] = "";
    const bool read = ss && std::fgets(line, sizeof line, ss);
    if (ss) pclose(ss);
    ASSERT_TRUE(read) << command << " says nothing";
    std::istringstream fields(line);
    std::string state;
    long waiting = 0, queue = 0;
    fields >> state >> waiting >> queue;
    EXPECT_EQ(state, "LISTEN") << line;
    EXPECT_GE(queue, 128) << line;
    stopBoard(b);
    dropStore(s);
}

// A board killed mid-verification leaves its verifier's folder: the next board to start removes
// every such folder whose board is gone, and no other.
TEST(BoardSqlite, FoldersLeftByAKilledBoardAreRemovedAtTheStart) {
    Store s = freshStore("sqlite");
    const char* tmp = std::getenv("TMPDIR");
    const std::string root = tmp && *tmp ? tmp : "/tmp";
    const std::string gone = root + "/tumblewick-verify-999999999-test" + std::to_string(getpid());
    const std::string alive = root + "/tumblewick-verify-" + std::to_string(getpid()) + "-test";
    for (const std::string& folder : {gone, alive}) fs::create_directories(folder + "/work");
    Board b = startBoard(s.where);
    EXPECT_FALSE(fs::exists(gone));
    EXPECT_TRUE(fs::exists(alive));
    stopBoard(b);
    fs::remove_all(alive);
    fs::remove_all(gone);
    dropStore(s);
}

// A verifier gets no more than it needs: no socket, no way to the board, nothing written outside
// its own folder, not the board's database; and each confinement holds on its own, so that a
// system that allows only some still has them. Without any, the same verifier reaches them all.
TEST(BoardSqlite, AVerifierReachesNoNetworkNoDatabaseAndWritesOnlyInItsFolder) {
    struct Case {
        const char* confine;
        const char* layer;  // what the start line names for it
        std::vector<const char*> said;
    };
    const std::vector<Case> cases = {
        {"none", "verifiers unconfined", {"socket:made", "loopback:reached", "outside:written", "database:read", "own:written"}},
        {"network", "a network of their own", {"socket:made", "loopback:not-reached", "outside:written", "own:written"}},
        {"landlock", "Landlock", {"outside:refused", "database:refused", "own:written"}},
        {"seccomp", "no sockets", {"socket:refused", "loopback:not-reached", "outside:written", "own:written"}},
        {"network,landlock,seccomp", "a network of their own, Landlock",
         {"socket:refused", "loopback:not-reached", "outside:refused", "database:refused", "own:written"}},
    };
    // Where the verifier tries to connect: a port listening on this machine's loopback.
    const int listening = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    ASSERT_EQ(bind(listening, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    ASSERT_EQ(listen(listening, 16), 0);
    ASSERT_EQ(getsockname(listening, reinterpret_cast<sockaddr*>(&at), &size), 0);
    setenv("TW_PRY_PORT", std::to_string(ntohs(at.sin_port)).c_str(), 1);
    int n = 0;
    for (const Case& c : cases) {
        Store s = freshStore("sqlite");
        const std::string outside = s.folder + "/outside";
        setenv("TW_PRY_OUTSIDE", outside.c_str(), 1);
        setenv("TW_PRY_DATABASE", s.where.c_str(), 1);
        Board b = startBoard(s.where, {"--replay", TW_PRYING_REPLAY, "--workers", "1", "--confine", c.confine,
                                       "--submits-per-minute", "0"});
        if (b.firstLine.find(c.layer) == std::string::npos) {
            stopBoard(b);
            dropStore(s);
            std::printf("this system does not allow --confine %s: %s\n", c.confine, b.firstLine.c_str());
            continue;
        }
        const Answer a = submit(b, "# Tumblewick run record\n# pry " + std::to_string(++n) + "\nwait 1\n", "Pry");
        const std::string reason = a.body.value("reason", "");
        for (const char* said : c.said) EXPECT_NE(reason.find(said), std::string::npos) << c.confine << ": " << reason;
        if (std::string(c.confine).find("landlock") != std::string::npos) EXPECT_FALSE(fs::exists(outside)) << c.confine;
        stopBoard(b);
        dropStore(s);
    }
    close(listening);
    for (const char* name : {"TW_PRY_OUTSIDE", "TW_PRY_DATABASE", "TW_PRY_PORT"}) unsetenv(name);
}

// Listening on an IPv6 address, the board names it as a browser takes it: in brackets.
TEST(BoardSqlite, AnIPv6AddressIsNamedInBrackets) {
    Store s = freshStore("sqlite");
    const std::string command = "timeout 10 " + Game + "/tumblewick-board --listen '[::1]:0' --database " + s.where +
                                " --web none 2>/dev/null | head -n 1";
    FILE* out = popen(command.c_str(), "r");
    char line[512] = "";
    const bool read = out && std::fgets(line, sizeof line, out);
    if (out) pclose(out);
    dropStore(s);
    if (!read) GTEST_SKIP() << "no IPv6 loopback here";
    EXPECT_NE(std::string(line).find("http://[::1]:"), std::string::npos) << line;
}

// A board's requests share a few PostgreSQL connections, however many come at once: a server's
// connections are for many boards (each worker keeps one; the board's start keeps one).
TEST(BoardPostgres, ManyReadersAtOnceShareAFewConnections) {
    if (!postgresHere()) GTEST_SKIP() << "no PostgreSQL here: run under pg_virtualenv";
    Store s = freshStore("postgresql");
    Board b = startBoard(s.where, {"--workers", "2", "--database-connections", "3", "--requests-per-minute", "0",
                                   "--connections-per-address", "200"});
    std::vector<std::thread> readers;
    std::atomic<int> answered{0};
    for (int i = 0; i < 80; ++i)
        readers.emplace_back([&] { answered += request(b, "GET", "/").status == 200; });
    for (std::thread& t : readers) t.join();
    EXPECT_EQ(answered.load(), 80);
    const std::string name = s.where.substr(s.where.rfind('/') + 1);
    const auto open = storeRows(s, "SELECT COUNT(*) FROM pg_stat_activity WHERE datname = '" + name + "'");
    // Its own, the workers' two, the start's one, and the test's own for this question.
    EXPECT_LE(std::stoi(open[0][0]), 3 + 2 + 1 + 1);
    stopBoard(b);
}

// Two boards on one PostgreSQL divide 200 queued runs between them, one of them killed and
// started again on the way, and no run is verified twice.
TEST(BoardPostgres, TwoBoardsShareTwoHundredQueuedRunsAndVerifyEachOnce) {
    if (!postgresHere()) GTEST_SKIP() << "no PostgreSQL here: run under pg_virtualenv";
    const int RunsQueued = 200;
    Store s = freshStore("postgresql");
    Board feeder = startBoard(s.where, {"--workers", "0", "--submits-per-minute", "0"});
    // Two hundred different records of one game.
    const std::string run = runRecord("first");
    std::set<long long> ids;
    for (int i = 0; i < RunsQueued; ++i) {
        const Answer a = submitOnly(feeder, copyOfRecord(run, i), "Copy " + std::to_string(i));
        ASSERT_EQ(a.status, 202) << a.text;
        ids.insert(a.body["id"].get<long long>());
    }
    ASSERT_EQ(ids.size(), static_cast<size_t>(RunsQueued));
    Board one = startBoard(s.where, {"--workers", "4"});
    Board two = startBoard(s.where, {"--workers", "4"});
    // One board killed while both verify, and started again.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    stopBoard(one, SIGKILL);
    one = startBoard(s.where, {"--workers", "4"});
    for (long long id : ids) EXPECT_EQ(settledRun(feeder, id).value("state", ""), "verified") << "run " << id;
    std::map<long long, std::string> by;
    const auto counts = verificationCounts(s, &by);
    EXPECT_EQ(counts.size(), static_cast<size_t>(RunsQueued));
    std::set<std::string> boards;
    for (const auto& [id, count] : counts) {
        EXPECT_EQ(count, 1) << "run " << id;
        boards.insert(by[id].substr(0, by[id].find('/')));
    }
    EXPECT_GE(boards.size(), 2u) << "the work was not shared";
    for (Board* b : {&feeder, &one, &two}) stopBoard(*b);
}

}  // namespace
