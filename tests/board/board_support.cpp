// The board's test and benchmark helpers (board_support.h).
#include "board_support.h"

#include <fcntl.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sqlite3.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <pqxx/pqxx>
#include <sstream>
#include <thread>

#include "records/session_record.h"

namespace {
// Seconds. It bounds two separate waits: the read timeout of one request, and the whole of
// settledRun's polling.
const int WaitSeconds = 300;
}

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string rechecked(std::string text) {
    // Searching from the back finds the last end line, and the cut takes everything from it on. A
    // record without one keeps all its text.
    const size_t end = text.rfind("# end: check ");
    if (end != std::string::npos) text.erase(end);
    return withCheckLine(text);
}

std::string copyOfRecord(const std::string& record, int copy) {
    // A key after the finish, which the game never reads: the board knows no finish, so it takes
    // this for another game (a comment or a split wait it would know for the same one).
    const size_t end = record.rfind("# end: check ");
    // The number makes each copy a different game: copy 0 adds "hold left 10", copy 7 adds "hold
    // left 17". The old end line is left out because rechecked makes a new one after the added
    // key.
    return rechecked(record.substr(0, end) + "hold left " + std::to_string(10 + copy) + "\n");
}

Board startBoard(const std::string& database, std::vector<std::string> options, const std::string& logFile) {
    std::vector<std::string> args = {std::string(TW_GAME_DIR) + "/tumblewick-board", "--listen", "127.0.0.1:0",
                                     "--database", database, "--web", "none"};
    args.insert(args.end(), options.begin(), options.end());
    int out[2];
    // A board that could not start keeps pid -1, which stopBoard takes without signalling
    // anything.
    if (pipe(out) != 0) return {};
    Board b;
    b.pid = fork();
    if (b.pid == 0) {
        // The setting survives execv. Linux ties it to the thread that forked, so call startBoard
        // from a thread that outlives the board.
        prctl(PR_SET_PDEATHSIG, SIGKILL);  // a test or benchmark that dies leaves no board behind
        dup2(out[1], 1);
        close(out[0]);
        if (!logFile.empty()) {
            const int log = open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            if (log >= 0) dup2(log, 2);
        }
        // These pointers borrow the strings in args, which must stay unchanged until execv; the
        // list has to end with a null pointer.
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and stream buffers copied
        // from the test; the parent then reads an empty first line and port stays 0.
        _exit(127);
    }
    // The parent must give up its own write end before reading, or a board that dies without
    // printing would never show as end of file.
    close(out[1]);
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    const size_t at = line.find("127.0.0.1:");
    if (at != std::string::npos) b.port = std::atoi(line.c_str() + at + 10);
    b.firstLine = line;
    return b;
}

int stopBoard(Board& b, int sig) {
    // This makes a second stop harmless, as when TearDown meets a board its test already stopped.
    // Without it, kill with pid -1 would signal every process the user may signal.
    if (b.pid <= 0) return -1;
    kill(b.pid, sig);
    int status = 0;
    waitpid(b.pid, &status, 0);
    b.pid = -1;
    return status;
}

Answer request(const Board& b, const std::string& method, const std::string& path, const std::string& body,
               const httplib::Headers& headers) {
    httplib::Client client("127.0.0.1", b.port);
    client.set_read_timeout(WaitSeconds, 0);
    // Any method other than POST and DELETE goes out as GET, and only POST sends the body.
    httplib::Result r = method == "POST"     ? client.Post(path, headers, body, "text/plain")
                        : method == "DELETE" ? client.Delete(path, headers)
                                             : client.Get(path, headers);
    Answer a;
    // With no HTTP answer the status stays 0 and the body null; settledRun counts on that 0 to ask
    // again.
    if (!r) {
        a.text = "no answer: " + httplib::to_string(r.error());
        return a;
    }
    a.status = r->status;
    a.headers = r->headers;
    a.text = r->body;
    // With exceptions off, a page or a plain record gives a discarded value instead of throwing,
    // so check the body's type before indexing it.
    a.body = nlohmann::json::parse(r->body, nullptr, false);
    return a;
}

std::string header(const Answer& a, const char* name) {
    const auto it = a.headers.find(name);
    return it == a.headers.end() ? "" : it->second;
}

// The name keys the boards gave, by name, as a player's page keeps them: sent with each later
// submission under that name. A board that never gave one (a fresh database) lets it go unread.
std::mutex NameKeysLock;
// One map serves every board this process starts. Touch it only under NameKeysLock, since tests
// submit from many threads at once.
std::map<std::string, std::string> NameKeys;

std::string nameKeyOf(const std::string& name) {
    std::lock_guard<std::mutex> hold(NameKeysLock);
    const auto it = NameKeys.find(name);
    return it == NameKeys.end() ? "" : it->second;
}

// Passes the answer through unchanged, so it can wrap a request. A newer key for the same name
// replaces the older one.
Answer keptKey(Answer a, const std::string& name) {
    if (a.body.is_object() && a.body.contains("nameKey") && a.body["nameKey"].is_string()) {
        std::lock_guard<std::mutex> hold(NameKeysLock);
        NameKeys[name] = a.body["nameKey"];
    }
    return a;
}

Answer submitOnly(const Board& b, const std::string& record, const std::string& name) {
    const std::string key = nameKeyOf(name);
    httplib::Headers headers;
    if (!key.empty()) headers.emplace("X-Name-Key", key);
    return keptKey(request(b, "POST", "/api/runs?name=" + httplib::detail::encode_query_param(name), record, headers),
                   name);
}

Answer submit(const Board& b, const std::string& record, const std::string& name) {
    Answer a = submitOnly(b, record, name);
    // The order of these checks matters: indexing by "id" is only valid once the body is known to
    // be an object.
    if (a.status != 202 || !a.body.is_object() || !a.body["id"].is_number_integer()) return a;
    // Both are read before the next line replaces the body with the run's own answer, then put
    // back into it.
    const std::string token = a.body.value("token", ""), nameKey = a.body.value("nameKey", "");
    a.body = settledRun(b, a.body["id"].get<long long>());
    if (!token.empty()) a.body["token"] = token;
    if (!nameKey.empty()) a.body["nameKey"] = nameKey;
    // 202 here means the wait ran out with the run still queued. Any other state gives 200, a
    // refused verdict included.
    a.status = a.body.value("state", "") == "queued" ? 202 : 200;
    a.text = a.body.dump();
    return a;
}

int openConnection(const Board& b, const std::string& from, const std::string& bytes) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in mine{}, board{};
    mine.sin_family = board.sin_family = AF_INET;
    inet_pton(AF_INET, from.c_str(), &mine.sin_addr);
    inet_pton(AF_INET, "127.0.0.1", &board.sin_addr);
    board.sin_port = htons(static_cast<uint16_t>(b.port));
    if (bind(fd, reinterpret_cast<sockaddr*>(&mine), sizeof mine) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&board), sizeof board) != 0) {
        close(fd);
        return -1;
    }
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        // A board may refuse and close before taking all the bytes. MSG_NOSIGNAL turns that into
        // an error rather than SIGPIPE, and the descriptor is still returned so the answer can be
        // read.
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    return fd;
}

std::string rawExchange(const Board& b, const std::string& bytes, const std::string& from, int seconds) {
    const int fd = openConnection(b, from, bytes);
    if (fd < 0) return "";
    std::string got;
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        for (;;) {
            // Worked out anew each round against one deadline, so an answer that trickles in
            // cannot stretch the exchange: with 8 seconds given and 3 gone, poll waits at most
            // 5000 ms.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            pollfd p{fd, POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
            char buffer[65536];
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            got.append(buffer, static_cast<size_t>(n));
        }
    }
    close(fd);
    return got;
}

Answer parsedAnswer(const std::string& raw) {
    Answer a;
    // In "HTTP/1.1 429 ..." the status begins at index 9.
    if (raw.rfind("HTTP/1.", 0) == 0 && raw.size() > 12) a.status = std::atoi(raw.c_str() + 9);
    const size_t end = raw.find("\r\n\r\n");
    a.text = end == std::string::npos ? raw : raw.substr(end + 4);
    // Each round starts at the line break before a header and ends at the blank line. For
    // "Retry-After: 30" the name is the 11 characters after that break and the value the 2 after
    // the colon and space. Lines without ": " are skipped.
    for (size_t at = raw.find("\r\n"); at != std::string::npos && at < end; at = raw.find("\r\n", at + 2)) {
        const size_t colon = raw.find(": ", at), next = raw.find("\r\n", at + 2);
        if (colon != std::string::npos && colon < next) a.headers.emplace(raw.substr(at + 2, colon - at - 2), raw.substr(colon + 2, next - colon - 2));
    }
    a.body = nlohmann::json::parse(a.text, nullptr, false);
    return a;
}

Answer submitFrom(const Board& b, const std::string& record, const std::string& name, const std::string& from,
                  const std::string& headers) {
    const std::string key = nameKeyOf(name);
    // "Connection: close" lets rawExchange end when the board closes, not after its 30 seconds.
    // The caller's headers are pasted in as they are, so each needs its own line ending.
    return keptKey(parsedAnswer(rawExchange(b,
                                            "POST /api/runs?name=" + httplib::detail::encode_query_param(name) +
                                                " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(b.port) +
                                                "\r\nContent-Type: text/plain\r\nConnection: close\r\n" +
                                                (key.empty() ? "" : "X-Name-Key: " + key + "\r\n") + headers +
                                                "Content-Length: " + std::to_string(record.size()) + "\r\n\r\n" + record,
                                            from)),
                   name);
}

nlohmann::json settledRun(const Board& b, long long id) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(WaitSeconds);
    for (;;) {
        const Answer a = request(b, "GET", "/api/runs/" + std::to_string(id));
        // Every state but "queued" ends the wait, "waiting" for a runner included. Past the
        // deadline the last body is returned whatever it says, so callers check the state.
        if ((a.status == 200 && a.body.value("state", "") != "queued") || std::chrono::steady_clock::now() > until)
            return a.body;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// libpq reads these same variables, which is why the connection strings in freshStore name no
// host.
bool postgresHere() { return std::getenv("PGHOST") != nullptr && std::getenv("PGPORT") != nullptr; }

Store freshStore(const std::string& kind) {
    Store s;
    s.kind = kind;
    // mkdtemp writes the folder's name over the X's, so this must be a writable array.
    char pattern[] = "/tmp/tw-board-test-XXXXXX";
    s.folder = mkdtemp(pattern);
    if (kind == "sqlite") {
        s.where = s.folder + "/board.sqlite";
    } else {
        static int made = 0;
        // The process id keeps test programs running side by side apart, the counter the stores
        // within one: board_4711_1, then board_4711_2.
        const std::string name = "board_" + std::to_string(getpid()) + "_" + std::to_string(++made);
        pqxx::connection admin("postgresql:///postgres");
        // PostgreSQL refuses CREATE DATABASE inside a transaction block, hence nontransaction.
        pqxx::nontransaction(admin).exec("CREATE DATABASE " + name);
        s.where = "postgresql:///" + name;
    }
    return s;
}

void dropStore(const Store& s) {
    std::error_code ignored;
    // The error code overload keeps a failed removal from throwing during teardown. Only the
    // folder goes; a PostgreSQL database is not dropped here.
    std::filesystem::remove_all(s.folder, ignored);
}

std::vector<std::vector<std::string>> storeRows(const Store& s, const std::string& sql) {
    std::vector<std::vector<std::string>> rows;
    if (s.kind == "sqlite") {
        sqlite3* db = nullptr;
        sqlite3_open_v2(s.where.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
        // A query that fails to prepare leaves st null and gives no rows.
        while (st && sqlite3_step(st) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                const unsigned char* text = sqlite3_column_text(st, i);
                // SQL NULL becomes an empty string, as in the PostgreSQL branch, so tests compare
                // both kinds alike.
                row.push_back(text ? reinterpret_cast<const char*>(text) : "");
            }
            rows.push_back(row);
        }
        // The statement goes first: sqlite3_close refuses a connection that still has one.
        sqlite3_finalize(st);
        sqlite3_close(db);
    } else {
        pqxx::connection c(s.where);
        for (const auto& r : pqxx::nontransaction(c).exec(sql)) {
            std::vector<std::string> row;
            for (const auto& field : r) row.push_back(field.is_null() ? "" : field.c_str());
            rows.push_back(row);
        }
    }
    return rows;
}
