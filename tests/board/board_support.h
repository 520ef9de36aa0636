// What the board's tests and its benchmark share: the real tumblewick-board started as a program
// on a free port, requests to it, fresh databases (SQLite in a folder of its own, or a database on
// the PostgreSQL that pg_virtualenv started) and a look into them.
#pragma once

#include <sys/types.h>

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

std::string readText(const std::string& path);
// The record with its end line made anew for its lines as they are now: the check any editor can
// make, so the board must never rest on it.
std::string rechecked(std::string text);
// The record made a different file that plays the same game to its finish: a key held after it.
std::string copyOfRecord(const std::string& record, int copy);

struct Board {
    pid_t pid = -1;
    int port = 0;
    std::string firstLine;  // what it printed first: its address, database, verifier, workers, limits
};
// Starts the board over the database with the options; its port is read from its first line.
// With a log file, what it writes on its standard error goes there.
Board startBoard(const std::string& database, std::vector<std::string> options = {}, const std::string& logFile = "");
// Signals the board and waits for its end; gives its status as waitpid tells it.
int stopBoard(Board& board, int sig = SIGTERM);

struct Answer {
    int status = 0;
    nlohmann::json body;
    httplib::Headers headers;
    std::string text;
};
Answer request(const Board& board, const std::string& method, const std::string& path, const std::string& body = "",
               const httplib::Headers& headers = {});
std::string header(const Answer& answer, const char* name);
// The submission's own answer: queued (202, with its id and token) or, for a record the board
// has judged already, that verdict. The name's key, once a board gave one, goes with it, as the
// board's page sends it (submitFrom too).
Answer submitOnly(const Board& board, const std::string& record, const std::string& name);
// The submission, then its run asked after until it is judged: the verdict with the token the
// submission was given (and the name key, when it gave one), as a client that polls sees it.
Answer submit(const Board& board, const std::string& record, const std::string& name);
// Bytes sent as they are on a connection made from the address `from` (any 127.x.y.z), and
// whatever comes back until the board closes it or `seconds` pass.
std::string rawExchange(const Board& board, const std::string& bytes, const std::string& from = "127.0.0.1", int seconds = 30);
// A connection made from `from` that has sent `bytes` and is left open (its descriptor), or -1.
int openConnection(const Board& board, const std::string& from, const std::string& bytes);
// The status and JSON body of a raw answer.
Answer parsedAnswer(const std::string& raw);
// A submission made from the address `from`, with headers of the caller's (lines ending "\r\n").
Answer submitFrom(const Board& board, const std::string& record, const std::string& name, const std::string& from,
                  const std::string& headers = "");
// Waits until the run is verified or refused (at most five minutes), and gives its answer.
nlohmann::json settledRun(const Board& board, long long id);

struct Store {
    std::string kind;    // "sqlite" or "postgresql"
    std::string where;   // what --database is given
    std::string folder;  // the test's own folder, removed by dropStore
};
bool postgresHere();
Store freshStore(const std::string& kind);
void dropStore(const Store& store);
// A query's rows, as text, read from the database itself.
std::vector<std::vector<std::string>> storeRows(const Store& store, const std::string& sql);
