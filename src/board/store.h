// The board's database: SQLite in one file (the default) or PostgreSQL, with one schema, versioned
// migrations and prepared statements only. Every thread has a connection of its own; a statement
// is named by its row in the statement table and given its parameters with their types.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

using Row = std::vector<std::string>;
using Rows = std::vector<Row>;

// One parameter of a statement: a whole number, a text, or none (NULL), bound as what it is.
struct Param {
    enum Kind { None, Number, Text } kind = None;
    long long number = 0;
    std::string text;
    Param() = default;
    Param(std::nullptr_t) {}
    Param(int n) : kind(Number), number(n) {}
    Param(long long n) : kind(Number), number(n) {}
    Param(std::string t) : kind(Text), text(std::move(t)) {}
    Param(const char* t) : kind(Text), text(t) {}
};
using Params = std::vector<Param>;
// A run's id as the store takes it, from its digits (an address's, or a column's).
long long idParam(const std::string& digits);

// The statements, by their rows in the table (store.cpp). Ids, times and counts are numbers;
// a number column given no number (nullptr) stores NULL.
enum Statement {
    SubmitRun,      // digest, name, record, token hash, address, now, client, game -> id (none when the digest
                    // is known)
    RunByDigest,    // digest -> id
    RunById,        // id -> a RunRecord
    RankOf,         // in-game ms, id, rules, start -> place among the verified runs of those rules and that start
    BoardRuns,      // limit, offset, rules, start -> RunRecords of verified runs of those rules and that start, best first
    RecordOf,       // id -> record
    DeleteRun,      // id, token hash -> id
    WaitingCount,   // -> runs in the queue
    OwnerOfDigest,  // digest, token hash -> id, when the run with that digest was made with that token
    RulesKept,      // -> the rules numbers of the verified runs
    WaitingRuns,    // -> id, rules, data, version of the runs waiting for a verifier of their rules
    RequeueRefusedForTheirBuild,  // -> ids of the runs refused only as another version's or build's, queued again
    RequeueRun,     // id -> id, when it was waiting and is queued again
    MarkBoardFault, // id -> id: its refusal is the board's fault, not the run's
    VerifyAgain,    // id, or none for all -> ids of runs refused for the board's fault, queued again
    RunByGame,      // game -> id of the first run of that game not refused
    TrimRefused,    // id, bytes -> id: a refused run's record cut to its first bytes
    ExpireRefused,  // ms -> ids of the runs refused for their own fault before then whose records are let go
    ListedRuns,     // limit, offset, rules, start, all ("1": every run, else each name's best), name sought
                    // (empty: any), sort ("time", "date" or "clock") -> ListedRuns
    ListedCount,    // any, any, rules, start, all, name sought -> how many runs ListedRuns lists in all
    PlaceOf,        // in-game ms, rules, start, name -> the place of a best run of that time among the names' bests
    PlayerRuns,     // name, rules -> RunRecords of the name's verified runs of those rules, oldest first
    NameKeyOf,      // name -> the hash of its name key, when it has one
    ClaimName,      // name, key hash, now -> name, when the name had no key
    ReleaseName,    // name, key hash -> name: a claim let go
    ChangeNameKey,  // name, old key hash, new key hash -> name, when the old key was the name's
    ListedAllRuns,  // as ListedRuns, for every run's list (all "1"), which it is quicker to read
    ListedAllCount, // as ListedCount, for every run's list
    OtherBests,     // rules, start, name -> the best in-game ms of each other name, fastest first
    StatementCount
};

// Where a run stands: submitted and waiting its turn, being verified, judged either way, or
// waiting for a verifier of its rules. The database keeps each by its name.
enum class RunState { Queued, Working, Verified, Refused, Waiting };
// The state's name, as the database keeps it and the API says it.
const char* stateName(RunState state);

// A run as RunById, BoardRuns and PlayerRuns give it.
struct RunRecord {
    long long id = 0;
    std::string name;
    RunState state = RunState::Queued;
    std::string reason;                 // a refusal's, or why it waits for a verifier
    std::optional<long long> inGameMs;  // none before its verdict
    std::optional<long long> realMs;    // the player's clock; none when the record said none
    std::string splits;                 // the verdict's splits, a JSON array
    std::string version, date;          // the game that recorded it, and when
    long long submittedMs = 0;
    long long verifications = 0;
    std::string verifiedBy;
    std::optional<bool> firstGame;  // its game the first of its session; none for a run verified before the board knew
    std::string rules;              // the rules number it played, as the board keeps it
};
// ListedRuns and ListedAllRuns give each run with its place in the list it is asked for, equal
// in-game times sharing one, and how many runs the whole list holds.
struct ListedRun {
    RunRecord run;
    long long place = 0;
    long long total = 0;
};
// The runs a statement of runs gives (RunById, BoardRuns, PlayerRuns), and of a list.
std::vector<RunRecord> runsOf(Statement statement, const Params& params);
std::vector<ListedRun> listedRunsOf(Statement statement, const Params& params);
// The sorts ListedRuns takes.
extern const char* const ByTime;
extern const char* const ByDate;
extern const char* const ByClock;
// The start a board lists: "first" the runs whose game was the first of its session (the
// board's own order), "any" every run. A RunRecord's firstGame is none for a run verified before
// the board knew.
extern const char* const FirstGames;
extern const char* const AnyStart;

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
    long long id = 0;
    std::string record;
    int attempts = 0;
    std::string client;  // the group of addresses it came from
    std::string name;    // the name it was submitted under
};
bool takeJob(Job& job);
// The same, passing over the runs of the clients named in `passOver` (",A,B,") and of the names
// in `namesPassedOver` (each between two "\x1f"): the queue is taken in turns, each client's and
// each name's first waiting run before any one's second.
bool takeJob(Job& job, const std::string& passOver, const std::string& namesPassedOver);
// Writes the verdict and lets the job go; a verdict is written once only, by the job's holder.
struct VerdictRow {
    RunState state = RunState::Refused;  // verified or refused
    std::string reason, splits, version, data, rules, date;
    std::optional<long long> inGameMs, realMs;  // a verified run's; the clock none when not said
    long long cpuMs = 0;
    std::optional<bool> firstGame;  // none when the record did not say
};
void settleJob(const Job& job, const VerdictRow& verdict, const std::string& worker);
// Lets the job go unjudged, to be tried again (a verifier stopped from outside), not before the
// time given (milliseconds since 1970; 0: at once).
void returnJob(const Job& job);
void returnJob(const Job& job, long long notBeforeMs);
// Lets the job go unjudged and untried, as it was before it was taken (the board is stopping).
void releaseJob(const Job& job);
// The board's last word to its database, once every other thread is done with it: SQLite's
// write-ahead log is copied into the database file, so that the file alone is the whole board.
// Returns an empty string or what went wrong.
std::string closeStore();
// Lets the job go to wait, unjudged, for a verifier of its rules: the reason, and the rules, data
// and version its record names.
void parkJob(const Job& job, const std::string& reason, const std::string& rules, const std::string& data,
             const std::string& version);
// Drops this thread's connection (after an error), so the next statement connects anew.
void dropConnection();
