// The board run in the test's own process, as a library: its options given as the program
// would give them, over a real SQLite file in a folder of the test's own, on a free loopback
// port, stopped by the signal that stops the program.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "board/server.h"
#include "board_support.h"

namespace {

// A port no one listens on now, from the system.
int freeLoopbackPort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&at), &size) != 0) {
        if (s >= 0) close(s);
        return -1;
    }
    close(s);
    return ntohs(at.sin_port);
}

}  // namespace

TEST(BoardSqliteInProcess, ABoardInTheTestsOwnProcessVerifiesASubmissionAndListsIt) {
    // The board takes SIGINT and SIGTERM on a thread of its own: every thread of this process
    // leaves them to it, this one too.
    sigset_t stopping;
    sigemptyset(&stopping);
    sigaddset(&stopping, SIGINT);
    sigaddset(&stopping, SIGTERM);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &stopping, nullptr), 0);

    const Store store = freshStore("sqlite");
    BoardOptions options;
    options.port = freeLoopbackPort();
    ASSERT_GT(options.port, 0);
    options.database = store.where;
    options.runners = {std::string(TW_GAME_DIR) + "/tumblewick-replay"};
    options.workers = 1;
    int status = -1;
    std::thread board([&] { status = runBoard(options); });

    Board b;
    b.port = options.port;
    // It answers once it listens (at most a minute).
    bool up = false;
    for (int i = 0; i < 600 && !up; ++i) {
        up = request(b, "GET", "/api/health").status == 200;
        if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(up);
    if (up) {
        const Answer verdict = submit(b, readText(std::string(TW_BOARD_RUNS) + "/first.txt"), "Ann");
        EXPECT_EQ(verdict.body.value("state", ""), "verified") << verdict.text;
        const Answer list = request(b, "GET", "/api/runs");
        ASSERT_EQ(list.body["runs"].size(), 1u) << list.text;
        EXPECT_EQ(list.body["runs"][0]["name"], "Ann");
        EXPECT_EQ(list.body["runs"][0]["id"], verdict.body["id"]);
        EXPECT_EQ(list.body["runs"][0]["place"], 1);
        EXPECT_NE(request(b, "GET", "/").text.find(">Ann</a>"), std::string::npos);
    }

    kill(getpid(), SIGTERM);
    board.join();
    EXPECT_EQ(status, 0);
    // The file alone is the whole board once it has stopped.
    EXPECT_EQ(storeRows(store, "SELECT name, state FROM runs"),
              (std::vector<std::vector<std::string>>{{"Ann", "verified"}}));
    dropStore(store);
}
