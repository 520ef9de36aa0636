// The board's database: SQLite in one file (the default) or PostgreSQL, with one schema, versioned
// migrations and prepared statements only. Every thread has a connection of its own; a statement
// is named by its row in the statement table and given its parameters as text.
#pragma once

#include <string>
#include <vector>

using Row = std::vector<std::string>;
using Rows = std::vector<Row>;
using Params = std::vector<std::string>;

// The statements, by their rows in the table (store.cpp). Empty text in a parameter that feeds
// a number column stores NULL.
enum Statement {
    SubmitRun,      // digest, name, record, token hash, address, now -> id (none when the digest is known)
    RunByDigest,    // digest -> id
    RunById,        // id -> RunColumns
    RankOf,         // in-game ms, id -> place among the verified runs
    BoardRuns,      // limit, offset -> RunColumns of verified runs, best first
    RecordOf,       // id -> record
    DeleteRun,      // id, token hash -> id
    WaitingCount,   // -> runs in the queue
    SetTurn,        // id, client, game -> its client, its game and its turn among that client's runs waiting
    MarkBoardFault, // id -> id: its refusal is the board's fault, not the run's
    VerifyAgain,    // id, or empty for all -> ids of runs refused for the board's fault, queued again
    RunByGame,      // game -> id of the first run of that game not refused
    TrimRefused,    // id, bytes -> id: a refused run's record cut to its first bytes
    StatementCount
};

// The columns RunById and BoardRuns give, in this order.
enum RunColumn {
    ColId, ColName, ColState, ColReason, ColInGameMs, ColRealMs, ColSplits, ColVersion, ColDate,
    ColSubmittedMs, ColVerifications, ColVerifiedBy, RunColumnCount
};

// Opens the database named on the command line (a file for SQLite, postgresql://... for
// PostgreSQL), brings its schema up to date and, for SQLite, takes the file for this board alone.
// Returns an empty string or the one line that says why it cannot be used.
std::string openStore(const std::string& where);
// How many PostgreSQL connections the threads that serve requests share (workers keep one each).
void setStorePool(int connections);
// "sqlite" or "postgresql".
const char* storeKind();
Rows runStatement(Statement statement, const Params& params);

// The queue. A job is a queued run taken by this thread for verification; it stays queued in the
// database until its verdict is written, so a worker that dies with it loses nothing.
struct Job {
    std::string id;
    std::string record;
    int attempts = 0;
    std::string client;  // the group of addresses it came from
};
bool takeJob(Job& job);
// The same, passing over the runs of the clients named in `passOver` (",A,B,"): the queue is
// taken in turns, each client's first waiting run before any client's second.
bool takeJob(Job& job, const std::string& passOver);
// Writes the verdict and lets the job go; a verdict is written once only, by the job's holder.
struct VerdictRow {
    std::string state;   // "verified" or "refused"
    std::string reason, inGameMs, realMs, splits, version, data, rules, date, cpuMs;
};
void settleJob(const Job& job, const VerdictRow& verdict, const std::string& worker);
// Lets the job go unjudged, to be tried again (a verifier stopped from outside), not before the
// time given (milliseconds since 1970; 0: at once).
void returnJob(const Job& job);
void returnJob(const Job& job, long long notBeforeMs);
// Drops this thread's connection (after an error), so the next statement connects anew.
void dropConnection();
