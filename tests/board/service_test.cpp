// The board as an operator runs it for a community: stopped, it finishes what it was asked and
// leaves its database whole in one file; its files are its own; its log says what it did; it
// answers a health check; its worker count fits the machine. The real tumblewick-board over
// SQLite on disk, or over the PostgreSQL that pg_virtualenv started for this test.
#include <gtest/gtest.h>
#include <signal.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <pqxx/pqxx>
#include <regex>
#include <set>
#include <thread>

#include "board_support.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

const std::string Runs = TW_BOARD_RUNS;
const std::string Game = TW_GAME_DIR;
const int WaitSeconds = 120;

std::string runRecord(const char* which) { return readText(Runs + "/" + which + ".txt"); }

// A verifier written for a test: it names nothing of what it plays when asked, and otherwise does
// what the test says.
std::string verifierScript(const std::string& folder, const std::string& name, const std::string& body) {
    const std::string path = folder + "/" + name;
    std::ofstream out(path);
    out << "#!/bin/sh\nif [ \"$1\" = --identity ]; then echo '{}'; exit 0; fi\n" << body << "\n";
    out.close();
    fs::permissions(path, fs::perms::owner_all);
    return path;
}

// Waits, at most two minutes, until the board says what the test waits for.
template <typename Ready>
bool waitFor(Ready ready) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(WaitSeconds);
    while (!ready()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// What a program prints, and its status.
std::string outputOf(const std::string& command, int* status = nullptr) {
    std::string text;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return text;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) text.append(buffer, n);
    const int s = pclose(p);
    if (status) *status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    return text;
}

int lineCount(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

unsigned modeOf(const std::string& path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class ServiceOver : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (GetParam() == "postgresql" && !postgresHere()) GTEST_SKIP() << "no PostgreSQL here: run under pg_virtualenv";
        store = freshStore(GetParam());
        log = store.folder + "/board.log";
    }
    void TearDown() override {
        for (auto& b : boards) stopBoard(*b, SIGKILL);
        dropStore(store);
    }
    Board& start(std::vector<std::string> extra = {}, const std::string& where = "") {
        boards.push_back(std::make_unique<Board>(startBoard(where.empty() ? store.where : where, std::move(extra), log)));
        return *boards.back();
    }
    Store store;
    std::string log;
    std::vector<std::unique_ptr<Board>> boards;
};

std::string storeName(const testing::TestParamInfo<std::string>& info) {
    return info.param == "sqlite" ? "Sqlite" : "Postgres";
}

// ---------------------------------------------------------------------------------------------

// SIGTERM while four submissions wait for their verdicts, one of them being verified: each is
// answered (queued, with its token), the board ends with status 0 saying what it left queued,
// and the database file alone, copied as a backup would copy it, holds every one. Started again
// on that copy, the board verifies each once.
TEST_P(ServiceOver, StoppedWithRequestsInFlightItAnswersThemAndItsFileAloneHoldsEveryRun) {
    const int Waiting = 4;
    const std::string slow = verifierScript(store.folder, "slow.sh", "sleep 600");
    Board& b = start({"--workers", "1", "--replay", slow, "--submits-per-minute", "0"});
    const std::string run = runRecord("first");
    std::vector<Answer> answers(Waiting);
    std::vector<std::thread> clients;
    for (int i = 0; i < Waiting; ++i)
        clients.emplace_back([&, i] { answers[i] = submitOnly(b, copyOfRecord(run, i), "Runner " + std::to_string(i)); });
    const bool allStored = waitFor([&] {
        const auto rows = storeRows(store, "SELECT COUNT(*) FROM runs");
        return !rows.empty() && rows[0][0] == std::to_string(Waiting);
    });
    const int status = stopBoard(b);
    for (std::thread& c : clients) c.join();
    ASSERT_TRUE(allStored) << readText(log);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << ": " << readText(log);
    std::set<long long> ids;
    for (Answer& a : answers) {
        EXPECT_EQ(a.status, 202) << a.text;
        if (!a.body.is_object()) a.body = json::object();
        EXPECT_EQ(a.body.value("state", ""), "queued") << a.text;
        EXPECT_EQ(a.body.value("token", "").size(), 48u) << a.text;
        if (a.body.contains("id")) ids.insert(a.body["id"].get<long long>());
    }
    EXPECT_EQ(ids.size(), static_cast<size_t>(Waiting));
    EXPECT_NE(readText(log).find("stopped by SIGTERM: 4 runs left queued for the next start"), std::string::npos)
        << readText(log);

    std::string again = store.where;
    if (GetParam() == "sqlite") {
        // The log is in the file: a copy of the file alone is the whole board.
        EXPECT_FALSE(fs::exists(store.where + "-wal") && fs::file_size(store.where + "-wal") > 0);
        fs::create_directory(store.folder + "/backup");
        again = store.folder + "/backup/board.sqlite";
        fs::copy_file(store.where, again);
        EXPECT_EQ(outputOf("sqlite3 " + again + " \"SELECT COUNT(*) FROM runs WHERE state = 'queued' AND verifications = 0\""),
                  std::to_string(Waiting) + "\n");
    }
    Board& next = start({"--workers", "2"}, again);
    for (long long id : ids) EXPECT_EQ(settledRun(next, id).value("state", ""), "verified") << id;
    Store copy = store;
    copy.where = again;
    for (const auto& row : storeRows(copy, "SELECT id, verifications FROM runs")) EXPECT_EQ(row[1], "1") << "run " << row[0];
}

// Its health: 200 with what it verifies with and how many runs wait; 503 once the database is gone.
TEST_P(ServiceOver, ItsHealthSaysWhetherItsDatabaseAnswers) {
    Board& b = start({"--workers", "0"});
    const Answer well = request(b, "GET", "/api/health");
    ASSERT_EQ(well.status, 200) << well.text;
    EXPECT_EQ(well.body.value("database", ""), "reachable");
    EXPECT_EQ(well.body.value("queued", -1), 0);
    ASSERT_EQ(well.body["verifiers"].size(), 1u) << well.text;
    EXPECT_EQ(well.body["verifiers"][0].value("version", ""), "v0.4") << well.text;
    EXPECT_EQ(well.body["verifiers"][0].value("program", ""), Game + "/tumblewick-replay") << well.text;
    ASSERT_EQ(submitOnly(b, runRecord("first"), "Waits").status, 202);
    EXPECT_EQ(request(b, "GET", "/api/health").body.value("queued", -1), 1);
    if (GetParam() != "postgresql") return;
    const std::string name = store.where.substr(store.where.rfind('/') + 1);
    pqxx::connection admin("postgresql:///postgres");
    pqxx::nontransaction(admin).exec("DROP DATABASE " + name + " WITH (FORCE)");
    const Answer ill = request(b, "GET", "/api/health");
    EXPECT_EQ(ill.status, 503) << ill.text;
    EXPECT_EQ(ill.body.value("database", ""), "unreachable") << ill.text;
}

// The log: a line at the start saying what the board is, one for each verdict with what it cost,
// one for a refused kind of request from one address however often it comes within a minute, and
// one at the stop.
TEST_P(ServiceOver, ItsLogSaysWhatItDid) {
    Board& b = start({"--workers", "1", "--submits-per-minute", "3", "--max-record", "64"});
    EXPECT_NE(b.firstLine.find("(" + GetParam() + " " + store.where + ";"), std::string::npos) << b.firstLine;
    for (const char* part : {"plays v0.4, rules ", "; 1 worker;", "20 s of processor time, 60 s on the clock, 1024 MB",
                             "records up to 64 KB", "3 submissions and 600 requests a minute"})
        EXPECT_NE(b.firstLine.find(part), std::string::npos) << part << " is not in " << b.firstLine;
    const Answer a = submit(b, runRecord("first"), "Quorrel");
    ASSERT_EQ(a.status, 200) << a.text;
    const std::string large(100 * 1024, 'x');
    EXPECT_EQ(submit(b, "# Tumblewick run record\n" + large, "Big").status, 413);
    EXPECT_EQ(submit(b, "# Tumblewick run record\n" + large, "Big").status, 413);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(submit(b, "junk", "Many").status, 429);
    stopBoard(b);
    const std::string text = readText(log);
    const long long ms = a.body["inGameMs"].get<long long>();
    char shown[32];
    std::snprintf(shown, sizeof shown, "%lld:%02lld\\.%lld", ms / 60000, ms % 60000 / 1000, ms % 1000 / 100);
    const std::regex verdict("run " + std::to_string(a.body["id"].get<long long>()) + " \"Quorrel\" verified: " + shown +
                             " of in-game time \\(" + std::to_string(ms) +
                             " ms\\); the verifier took [0-9]+ ms of processor time, [0-9]+ ms on the clock\n");
    EXPECT_TRUE(std::regex_search(text, verdict)) << text;
    EXPECT_EQ(lineCount(text, "127.0.0.1 sent a record larger than the board takes (answered 413)"), 1) << text;
    EXPECT_EQ(lineCount(text, "127.0.0.1 is past its rate limit (answered 429)"), 1) << text;
    EXPECT_NE(text.find("stopped by SIGTERM: no run left queued\n"), std::string::npos) << text;
}

// Each verdict names the worker that wrote it, and the board: host:process/worker.
TEST_P(ServiceOver, AVerdictNamesTheWorkerThatWroteIt) {
    Board& b = start({"--workers", "1"});
    ASSERT_EQ(submit(b, runRecord("first"), "Named").status, 200);
    const auto rows = storeRows(store, "SELECT verified_by FROM runs");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(std::regex_match(rows[0][0], std::regex(".+:" + std::to_string(b.pid) + "/0"))) << rows[0][0];
}

// The database keeps no submitter's address as it came: only a keyed hash, the same for the same
// address, whose key is in the state folder, not in the database.
TEST_P(ServiceOver, TheDatabaseKeepsNoAddressAsItCame) {
    Board& b = start({"--workers", "0"});
    ASSERT_EQ(submitOnly(b, copyOfRecord(runRecord("first"), 1), "One").status, 202);
    ASSERT_EQ(submitOnly(b, copyOfRecord(runRecord("first"), 2), "Two").status, 202);
    const auto rows = storeRows(store, "SELECT address FROM runs ORDER BY id");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0], rows[1][0]);
    EXPECT_TRUE(std::regex_match(rows[0][0], std::regex("[0-9a-f]{32}"))) << rows[0][0];
}

// The verifier has none of the board's files open: not its sockets, not its database. (It writes
// what it saw beside the database, which Landlock would keep it from: its board leaves that out.)
TEST_P(ServiceOver, AVerifierHoldsNoneOfTheBoardsFiles) {
    const std::string seen = store.folder + "/open";
    const std::string look = verifierScript(store.folder, "look.sh",
                                            "for f in /proc/$$/fd/*; do readlink \"$f\"; done > " + seen +
                                                "\necho '{\"verdict\": \"refused\", \"reason\": \"Looked.\"}'; exit 5");
    Board& b = start({"--workers", "1", "--replay", look, "--confine", "network,seccomp"});
    const Answer a = submit(b, "# Tumblewick run record\n# looked at\n", "Look");
    EXPECT_EQ(a.body.value("reason", ""), "Looked.") << a.text;
    const std::string open = readText(seen);
    EXPECT_NE(open.find("/dev/null"), std::string::npos) << open;
    EXPECT_EQ(open.find("socket:"), std::string::npos) << open;
    EXPECT_EQ(open.find("board.sqlite"), std::string::npos) << open;
}

INSTANTIATE_TEST_SUITE_P(Store, ServiceOver, testing::Values("sqlite", "postgresql"), storeName);

// ---------------------------------------------------------------------------------------------

// A board started on a file in a folder not yet there makes the folder its user's alone, and
// every file it keeps there, the database's side files and the address key too, is 0600; a file
// an older board made readable by all is made its own.
TEST(ServiceSqlite, ItsFilesAreItsUsersAlone) {
    Store s = freshStore("sqlite");
    const std::string folder = s.folder + "/state";
    const std::string file = folder + "/board.sqlite";
    Board b = startBoard(file, {"--workers", "0"});
    ASSERT_EQ(submitOnly(b, runRecord("first"), "Kept").status, 202);
    EXPECT_EQ(modeOf(folder), 0700u);
    for (const char* name : {"board.sqlite", "board.sqlite-wal", "board.sqlite-shm", "address.key"})
        EXPECT_EQ(modeOf(folder + "/" + name), 0600u) << name;
    stopBoard(b);
    chmod(file.c_str(), 0644);
    b = startBoard(file, {"--workers", "0"});
    EXPECT_EQ(modeOf(file), 0600u);
    stopBoard(b);
    dropStore(s);
}

// A second signal while the first stop waits (here for a client that sends half a request) ends
// the board at once.
TEST(ServiceSqlite, ASecondSignalStopsItAtOnce) {
    Store s = freshStore("sqlite");
    const std::string log = s.folder + "/board.log";
    Board b = startBoard(s.where, {"--workers", "0"}, log);
    const int client = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(b.port));
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    const std::string half = "POST /api/runs?name=Slow HTTP/1.1\r\nHost: x\r\nContent-Length: 1000\r\n\r\n# Tum";
    ASSERT_EQ(write(client, half.data(), half.size()), static_cast<ssize_t>(half.size()));
    // The board has the request when it counts it against the address: a health check after it
    // is answered by another of its threads.
    ASSERT_EQ(request(b, "GET", "/api/health").status, 200);
    kill(b.pid, SIGTERM);
    const int status = stopBoard(b, SIGINT);
    close(client);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_NE(readText(log).find("stopped at once by a second SIG"), std::string::npos) << readText(log);
    dropStore(s);
}

// A kernel that will not give the random bytes of a token: the submission is answered that the
// board cannot take it now, and the board goes on serving (it does not ask again for ever).
TEST(ServiceSqlite, NoRandomBytesForATokenIsTheBoardsOwnPassingFault) {
    Store s = freshStore("sqlite");
    setenv("LD_PRELOAD", TW_FAILING_RANDOM, 1);
    Board b = startBoard(s.where, {"--workers", "0"});
    unsetenv("LD_PRELOAD");
    const Answer a = submitOnly(b, runRecord("first"), "Unlucky");
    EXPECT_EQ(a.status, 503) << a.text;
    EXPECT_EQ(storeRows(s, "SELECT COUNT(*) FROM runs")[0][0], "0");
    EXPECT_EQ(request(b, "GET", "/api/health").status, 200);
    stopBoard(b);
    dropStore(s);
}

// An exception in a worker's verification is the board's own fault: the run is tried again and
// then refused saying so, and the board goes on.
TEST(ServiceSqlite, AnExceptionInAVerificationEndsNeitherTheBoardNorTheRun) {
    Store s = freshStore("sqlite");
    setenv("LD_PRELOAD", TW_THROWING_OPEN, 1);
    Board b = startBoard(s.where, {"--workers", "1", "--retry-pause", "0"});
    unsetenv("LD_PRELOAD");
    const Answer a = submit(b, runRecord("first"), "Unlucky");
    EXPECT_EQ(a.status, 200) << a.text;
    EXPECT_NE(a.text.find("The board could not verify it"), std::string::npos) << a.text;
    EXPECT_EQ(request(b, "GET", "/api/health").status, 200);
    stopBoard(b);
    dropStore(s);
}

// A system that allows none of the verifier's confinements still has a board: it says once for
// each what its verifiers are not kept from, and verifies as before.
TEST(ServiceSqlite, ABoardWhoseSystemAllowsNoConfinementSaysSoAndVerifies) {
    Store s = freshStore("sqlite");
    const std::string log = s.folder + "/log";
    setenv("LD_PRELOAD", TW_NO_CONFINEMENT, 1);
    Board b = startBoard(s.where, {"--workers", "1"}, log);
    unsetenv("LD_PRELOAD");
    EXPECT_NE(b.firstLine.find("verifiers unconfined"), std::string::npos) << b.firstLine;
    const Answer a = submit(b, runRecord("first"), "Bare");
    EXPECT_TRUE(a.body.value("accepted", false)) << a.text;
    stopBoard(b);
    const std::string said = readText(log);
    for (const char* layer : {"share the board's network: this system gives them no network of their own",
                              "its database included: this system gives them no Landlock",
                              "may open sockets: this system takes no seccomp filter"}) {
        const size_t at = said.find(layer);
        EXPECT_NE(at, std::string::npos) << layer << "\n" << said;
        EXPECT_EQ(said.find(layer, at + 1), std::string::npos) << layer << " is said twice";
    }
    dropStore(s);
}

// Unless told, a board starts as many workers as the memory allows each verifier, not only one a
// core: one verifier allowed all the machine's memory leaves room for one worker.
TEST(ServiceSqlite, TheWorkersFitTheMachinesMemory) {
    Store s = freshStore("sqlite");
    const long long megabytes = static_cast<long long>(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGESIZE) / (1024 * 1024);
    Board b = startBoard(s.where, {"--verify-memory", std::to_string(std::min(65536LL, megabytes))});
    if (megabytes <= 65536) {
        EXPECT_NE(b.firstLine.find("; 1 worker;"), std::string::npos) << b.firstLine;
    }
    stopBoard(b);
    dropStore(s);
}

// Every option can come from the environment (a service's configuration file), the command line
// winning; a value that is not right there is refused as on the command line. A database's
// password is never printed.
TEST(ServiceSqlite, OptionsComeFromTheEnvironmentAndNoPasswordIsPrinted) {
    Store s = freshStore("sqlite");
    setenv("TUMBLEWICK_BOARD_WORKERS", "3", 1);
    setenv("TUMBLEWICK_BOARD_MAX_RECORD", "100", 1);
    Board b = startBoard(s.where, {"--max-record", "200"});
    unsetenv("TUMBLEWICK_BOARD_WORKERS");
    unsetenv("TUMBLEWICK_BOARD_MAX_RECORD");
    EXPECT_NE(b.firstLine.find("; 3 workers;"), std::string::npos) << b.firstLine;
    EXPECT_NE(b.firstLine.find("records up to 200 KB"), std::string::npos) << b.firstLine;
    stopBoard(b);
    int status = 0;
    const std::string board = Game + "/tumblewick-board --listen 127.0.0.1:0 --web none";
    outputOf("TUMBLEWICK_BOARD_WORKERS=many timeout 20 " + board + " 2>&1", &status);
    EXPECT_EQ(status, 2);
    const std::string said =
        outputOf("timeout 20 " + board + " --database postgresql://quorrel:hunter2@127.0.0.1:1/board 2>&1", &status);
    EXPECT_EQ(status, 1) << said;
    EXPECT_EQ(said.find("hunter2"), std::string::npos) << said;
    EXPECT_NE(said.find("postgresql://quorrel@127.0.0.1:1/board"), std::string::npos) << said;
    dropStore(s);
}

// A go-between on 127.0.0.1 for the PostgreSQL that pg_virtualenv started, which passes every
// byte on except one: the server's answer to the commit of the first submission written, where
// it drops the connection instead, as a network that fails at that moment would.
struct LosingProxy {
    int listener = -1;
    int port = 0;
    std::atomic<bool> lost{false};
    std::atomic<bool> ending{false};
    std::thread acceptor;
    std::vector<std::thread> carriers;  // the acceptor's alone until it is joined

    void start() {
        listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        inet_pton(AF_INET, "127.0.0.1", &at.sin_addr);
        bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at);
        listen(listener, 16);
        socklen_t size = sizeof at;
        getsockname(listener, reinterpret_cast<sockaddr*>(&at), &size);
        port = ntohs(at.sin_port);
        acceptor = std::thread([this] { accepting(); });
    }
    void accepting() {
        while (!ending) {
            pollfd p{listener, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            const int client = accept(listener, nullptr, nullptr);
            if (client < 0) continue;
            carriers.emplace_back([this, client] { carry(client); });
        }
    }
    void carry(int client) {
        // PGHOST a folder: its socket there; a host name: its port on this machine.
        const std::string host = std::getenv("PGHOST");
        const bool local = !host.empty() && host[0] == '/';
        const int server = socket(local ? AF_UNIX : AF_INET, SOCK_STREAM, 0);
        sockaddr_un path{};
        sockaddr_in tcp{};
        path.sun_family = AF_UNIX;
        std::snprintf(path.sun_path, sizeof path.sun_path, "%s/.s.PGSQL.%s", host.c_str(), std::getenv("PGPORT"));
        tcp.sin_family = AF_INET;
        tcp.sin_port = htons(static_cast<uint16_t>(std::atoi(std::getenv("PGPORT"))));
        inet_pton(AF_INET, "127.0.0.1", &tcp.sin_addr);
        if (connect(server, local ? reinterpret_cast<sockaddr*>(&path) : reinterpret_cast<sockaddr*>(&tcp),
                    local ? sizeof path : sizeof tcp) != 0) {
            close(client);
            close(server);
            return;
        }
        // The submission's statement is the board's first prepared one, bound by its name.
        const std::string submitting("\0tw0\0", 5), committed("COMMIT\0", 7);
        bool armed = false;
        pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        while (!ending) {
            if (poll(fds, 2, 100) <= 0) continue;
            char buffer[65536];
            bool done = false;
            for (int i = 0; i < 2 && !done; ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
                if (n <= 0) {
                    done = true;
                    break;
                }
                const std::string chunk(buffer, static_cast<size_t>(n));
                if (i == 0 && !lost && chunk.find(submitting) != std::string::npos) armed = true;
                if (i == 1 && armed && !lost && chunk.find(committed) != std::string::npos) {
                    lost = true;
                    done = true;
                    break;
                }
                if (write(fds[1 - i].fd, buffer, static_cast<size_t>(n)) != n) done = true;
            }
            if (done) break;
        }
        close(client);
        close(server);
    }
    ~LosingProxy() {
        ending = true;
        if (acceptor.joinable()) acceptor.join();
        for (std::thread& t : carriers) t.join();
        if (listener >= 0) close(listener);
    }
};

// PostgreSQL commits a submission and its answer is lost on the way: the board writes it again,
// finds it written and answers with its token, so its submitter may still remove his run.
TEST(ServicePostgres, ASubmissionWhoseCommitAnswerIsLostKeepsItsToken) {
    if (!postgresHere()) GTEST_SKIP() << "no PostgreSQL here: run under pg_virtualenv";
    Store s = freshStore("postgresql");
    const std::string name = s.where.substr(s.where.rfind('/') + 1);
    LosingProxy proxy;
    proxy.start();
    Board b = startBoard("postgresql://127.0.0.1:" + std::to_string(proxy.port) + "/" + name +
                             "?sslmode=disable&gssencmode=disable",
                         {"--workers", "0"});
    ASSERT_GT(b.port, 0) << b.firstLine;
    const Answer a = submitOnly(b, runRecord("first"), "Unlucky");
    EXPECT_TRUE(proxy.lost) << "the commit's answer was not lost";
    EXPECT_EQ(a.status, 202) << a.text;
    const std::string token = a.body.is_object() ? a.body.value("token", "") : "";
    EXPECT_EQ(token.size(), 48u) << a.text;
    EXPECT_EQ(storeRows(s, "SELECT COUNT(*) FROM runs")[0][0], "1");
    if (a.body.is_object() && a.body.contains("id")) {
        const Answer removed = request(b, "DELETE", "/api/runs/" + std::to_string(a.body["id"].get<long long>()), "",
                                       {{"X-Run-Token", token}});
        EXPECT_EQ(removed.status, 200) << removed.text;
    }
    stopBoard(b);
    dropStore(s);
}

}  // namespace
