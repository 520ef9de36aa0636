// What the board's readers cost on a large board (`make board-bench` runs it): a board over SQLite
// or PostgreSQL holding RUNS verified runs under NAMES names (written into its database
// directly, as years of submissions would leave them), each list and page asked for COUNT times.
//   tumblewick-board-lists-bench sqlite|postgresql [RUNS] [NAMES] [COUNT]
// Prints each address's median and slowest answer in milliseconds. PostgreSQL needs a server:
// run it under pg_virtualenv, as the Makefile does.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <pqxx/pqxx>
#include <sqlite3.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "board_support.h"

namespace {

// The runs, each name's in turn, with times and dates spread as a board's are.
std::string seedSql(int runs, int names) {
    std::string sql = "BEGIN;";
    for (int i = 1; i <= runs; ++i) {
        const long long ms = 200000 + (static_cast<long long>(i) * 104729) % 200000;
        char row[512];
        std::snprintf(row, sizeof row,
                      "INSERT INTO runs (digest, name, record, token_hash, address, state, submitted_ms, in_game_ms, real_ms, "
                      "splits, version, rules, record_date, first_game) VALUES ('d%d', 'Player %d', 'r', 'h', '', 'verified', %d, "
                      "%lld, %lld, '[]', 'v0.4', '2', '2026-12-%02d 10:00:00 +0000', 1);",
                      i, (i * 7919) % names, i, ms, ms + 5000, 1 + i % 28);
        sql += row;
    }
    return sql + "COMMIT;";
}

void seed(const Store& store, int runs, int names) {
    const std::string sql = seedSql(runs, names);
    if (store.kind == "sqlite") {
        sqlite3* db = nullptr;
        sqlite3_open(store.where.c_str(), &db);
        sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
        sqlite3_close(db);
    } else {
        pqxx::connection c(store.where);
        pqxx::nontransaction(c).exec(sql);
        pqxx::nontransaction(c).exec("ANALYZE runs");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: tumblewick-board-lists-bench sqlite|postgresql [RUNS] [NAMES] [COUNT]\n");
        return 2;
    }
    const std::string kind = argv[1];
    const int runs = argc > 2 ? std::atoi(argv[2]) : 20000;
    const int names = argc > 3 ? std::atoi(argv[3]) : 2000;
    const int count = argc > 4 ? std::atoi(argv[4]) : 20;
    if ((kind != "sqlite" && kind != "postgresql") || runs < 1 || names < 1 || count < 1) return 2;
    if (kind == "postgresql" && !postgresHere()) {
        std::fprintf(stderr, "tumblewick-board-lists-bench: no PostgreSQL here: run it under pg_virtualenv\n");
        return 2;
    }
    Store store = freshStore(kind);
    // A verifier that names nothing: the board serves, and verifies nothing here.
    const std::string verifier = store.folder + "/idle.sh";
    std::ofstream(verifier) << "#!/bin/sh\nif [ \"$1\" = --identity ]; then echo '{}'; exit 0; fi\nexit 9\n";
    chmod(verifier.c_str(), 0700);
    const std::vector<std::string> options = {"--replay", verifier, "--requests-per-minute", "0"};
    // The first start makes the schema; the runs go in while the board is stopped.
    Board first = startBoard(store.where, options);
    if (first.port == 0) return 1;
    stopBoard(first);
    seed(store, runs, names);
    Board board = startBoard(store.where, options);
    if (board.port == 0) return 1;
    const std::string last = std::to_string(runs - 100);
    const char* const paths[] = {"/?rules=2", "/?rules=2&all=1", "/?rules=2&sort=date", "/api/runs?rules=2",
                                 nullptr, "/api/runs?rules=2&name=player%2012", "/players/Player%2012?rules=2",
                                 "/api/players/Player%2012?rules=2", "/api/runs/1"};
    std::printf("%s: %d runs under %d names, each address asked %d times\n", kind.c_str(), runs, names, count);
    int failed = 0;
    for (const char* p : paths) {
        const std::string path = p ? p : "/api/runs?rules=2&all=1&from=" + last;
        std::vector<double> ms;
        for (int i = 0; i < count; ++i) {
            const auto sent = std::chrono::steady_clock::now();
            const Answer a = request(board, "GET", path);
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent).count());
            failed += a.status != 200;
        }
        std::sort(ms.begin(), ms.end());
        std::printf("%s: %-40s %7.1f ms median, %7.1f ms at most\n", kind.c_str(), path.c_str(), ms[ms.size() / 2], ms.back());
    }
    stopBoard(board);
    dropStore(store);
    return failed > 0 ? 1 : 0;
}
