// The board's speed (`make board-bench`): a board over SQLite or PostgreSQL on 127.0.0.1, fifty
// clients submitting different records of one run at once, each waiting for its verdict.
//   tumblewick-board-bench RECORD sqlite|postgresql [CLIENTS] [RUNS] [SECONDS] [VERIFIER] [HOSTILE]
// Prints the verifications per second per core (from the processor time each verification took),
// the whole board's verdicts per second, and the submit-to-verdict latency, median and 99th
// percentile. Bounded: RUNS submissions in all (200), and it stops after SECONDS (300) whatever
// is left. PostgreSQL needs a server: run it under pg_virtualenv, as the Makefile does. With
// VERIFIER (instant_verifier.sh, which answers at once) it measures the board's own cost alone.
// With HOSTILE, that many hostile clients, each from an address of its own, run beside the
// honest ones until they are done: records that never finish claiming seven hours, headers sent
// a line a second, and chunked bodies larger than a record, over and over.
// It also reports the board's resident memory: at rest after its start, at its peak, and once
// the load is over and the board has been idle a few seconds.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "board_support.h"

#include <sys/socket.h>
#include <unistd.h>

namespace {

// A line of the board's /proc status ("VmRSS", "VmHWM") in megabytes, or -1.
double statusMegabytes(pid_t pid, const char* field) {
    const std::string status = readText("/proc/" + std::to_string(pid) + "/status");
    const size_t at = status.find(std::string(field) + ":");
    return at == std::string::npos ? -1 : std::atof(status.c_str() + at + std::strlen(field) + 1) / 1024;
}

// A game begun that goes on, claiming to finish seven hours later: it is played until its claim.
std::string endlessRecord(const std::string& record, int copy) {
    std::string text = record.substr(0, record.find("\nhold space ") + 1);
    const size_t at = text.find("# in-game: "), end = text.find('\n', at);
    text = text.substr(0, at) + "# in-game: 420:00.0 (25200000 ms)\n# split: finish 25200000" + text.substr(end);
    for (size_t split = text.find("\n# split: ", at + 50); split != std::string::npos; split = text.find("\n# split: ", at + 50))
        text.erase(split + 1, text.find('\n', split + 1) - split);
    text += "hold space 30\nwait " + std::to_string(1000 + copy) + "\n";
    for (int i = 0; i < 30; ++i) text += "wait 999999999\n";
    return rechecked(text);
}

void hostile(const Board& board, const std::string& record, int which, const std::atomic<bool>& done) {
    const std::string from = "127.0.1." + std::to_string(1 + which);
    for (int round = 0; !done; ++round) {
        switch (round % 3) {
        case 0:
            submitFrom(board, endlessRecord(record, which * 100000 + round), "Hostile", from);
            break;
        case 1: {
            const int fd = openConnection(board, from, "GET / HTTP/1.1\r\n");
            for (int i = 0; i < 15 && !done && fd >= 0; ++i) {
                std::this_thread::sleep_for(std::chrono::seconds(1));
                if (send(fd, "X-Slow: 1\r\n", 11, MSG_NOSIGNAL) <= 0) break;
            }
            if (fd >= 0) close(fd);
            break;
        }
        default: {
            std::string body = "POST /api/runs?name=Big HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n";
            for (int i = 0; i < 1300; ++i) body += "1000\r\n" + std::string(4096, '#') + "\r\n";
            rawExchange(board, body, from, 10);
        }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: tumblewick-board-bench RECORD sqlite|postgresql [CLIENTS] [RUNS] [SECONDS]\n");
        return 2;
    }
    const std::string record = readText(argv[1]), kind = argv[2];
    const int clients = argc > 3 ? std::atoi(argv[3]) : 50;
    const int runs = argc > 4 ? std::atoi(argv[4]) : 200;
    const int seconds = argc > 5 ? std::atoi(argv[5]) : 300;
    const std::string verifier = argc > 6 ? argv[6] : "";
    const int hostiles = argc > 7 ? std::atoi(argv[7]) : 0;
    if (record.empty() || (kind != "sqlite" && kind != "postgresql") || clients < 1 || runs < 1) return 2;
    if (kind == "postgresql" && !postgresHere()) {
        std::fprintf(stderr, "tumblewick-board-bench: no PostgreSQL here: run it under pg_virtualenv\n");
        return 2;
    }
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    Store store = freshStore(kind);
    std::vector<std::string> options = {"--submits-per-minute", "0", "--requests-per-minute", "0", "--connections-per-address", "1000",
                                        "--max-game-time", "1000",
                                        "--workers", std::to_string(cores)};
    if (!verifier.empty()) options.insert(options.end(), {"--replay", verifier});
    Board board = startBoard(store.where, options);
    if (board.port == 0) return 1;
    const double atRest = statusMegabytes(board.pid, "VmRSS");

    const auto start = std::chrono::steady_clock::now(), deadline = start + std::chrono::seconds(seconds);
    std::atomic<int> next{0}, refused{0};
    std::mutex lock;
    std::vector<double> latencies;
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&] {
            for (int i = next++; i < runs && std::chrono::steady_clock::now() < deadline; i = next++) {
                const std::string copy = copyOfRecord(record, i);
                const auto sent = std::chrono::steady_clock::now();
                Answer a = submit(board, copy, "Bench " + std::to_string(i));
                if (a.status == 202) a.body = settledRun(board, a.body["id"]);
                const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent).count();
                if (!a.body.is_object() || !a.body.value("accepted", false)) {
                    if (refused++ == 0) std::fprintf(stderr, "%s: the first refused: %d %s\n", kind.c_str(), a.status, a.text.c_str());
                }
                std::lock_guard<std::mutex> hold(lock);
                latencies.push_back(ms);
            }
        });
    std::atomic<bool> done{false};
    std::vector<std::thread> hostileThreads;
    for (int h = 0; h < hostiles; ++h) hostileThreads.emplace_back([&, h] { hostile(board, record, h, done); });
    for (std::thread& t : threads) t.join();
    // The honest clients' time: the hostile ones end after it.
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    done = true;
    for (std::thread& t : hostileThreads) t.join();
    const double peak = statusMegabytes(board.pid, "VmHWM");
    const int IdleSeconds = 5;
    std::this_thread::sleep_for(std::chrono::seconds(IdleSeconds));
    const double after = statusMegabytes(board.pid, "VmRSS");
    stopBoard(board);

    const auto cpu = storeRows(store, "SELECT COUNT(*), SUM(cpu_ms) FROM runs WHERE state IN ('verified', 'refused') AND name <> 'Hostile'");
    dropStore(store);
    const double verdicts = std::atof(cpu[0][0].c_str()), cpuSeconds = std::atof(cpu[0][1].c_str()) / 1000;
    std::sort(latencies.begin(), latencies.end());
    auto percentile = [&](double p) {
        return latencies.empty() ? 0.0 : latencies[std::min(latencies.size() - 1, static_cast<size_t>(p * latencies.size()))];
    };
    // The game time one verification plays: the record's own in-game line.
    const size_t line = record.find("\n# in-game: "), shownEnd = record.find(" (", line);
    const std::string played = line == std::string::npos ? "?" : record.substr(line + 12, shownEnd - line - 12);
    std::printf("%s: %zu runs of %zu bytes (%s of game time) by %d clients, %d workers on %d cores, %.1f s; %d refused%s\n",
                kind.c_str(), latencies.size(), record.size(), played.c_str(), clients, cores, cores, wall, refused.load(),
                verifier.empty() ? "" : " (a verifier that answers at once: the board's own cost)");
    if (hostiles > 0) std::printf("%s: beside %d hostile clients\n", kind.c_str(), hostiles);
    std::printf("%s: %.2f verifications per second per core (%.0f ms of processor time each); %.1f verdicts per second\n",
                kind.c_str(), cpuSeconds > 0 ? verdicts / cpuSeconds : 0.0, verdicts > 0 ? cpuSeconds * 1000 / verdicts : 0.0,
                verdicts / wall);
    std::printf("%s: submit to verdict %.0f ms median, %.0f ms at the 99th percentile\n", kind.c_str(), percentile(0.5),
                percentile(0.99));
    std::printf("%s: the board's memory %.0f MB at rest, %.0f MB at its peak, %.0f MB %d s after the load\n", kind.c_str(),
                atRest, peak, after, IdleSeconds);
    return refused > 0 || latencies.size() < static_cast<size_t>(runs) ? 1 : 0;
}
