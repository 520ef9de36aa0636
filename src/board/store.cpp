// The board's database over SQLite (sqlite3) and PostgreSQL (libpqxx): one schema, brought up
// to date by numbered migrations, and every statement a prepared one from the table below.
#include "board/store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <pqxx/pqxx>
#include <cstdlib>
#include <limits>
#include <stdexcept>

// libpqxx passes a parameter as its text, or as NULL.
namespace pqxx {
template <>
struct string_traits<Param> {
    static constexpr const char* name() noexcept { return "Param"; }
    static constexpr bool has_null() noexcept { return true; }
    static bool is_null(const Param& p) { return p.kind == Param::None; }
    static Param null() { return Param(); }
    static std::string to_string(const Param& p) {
        return p.kind == Param::Number ? std::to_string(p.number) : p.text;
    }
};
}  // namespace pqxx

namespace {

enum { KindSqlite, KindPostgres };

// The queue's own statements, after the public ones.
enum QueueStatement {
    TakeJob = StatementCount,
    SettleJob,
    ReturnJob,
    ResetAbandoned,
    ReleaseJob,
    ParkJob,
    AllStatementCount
};

// Each statement written once with $1, $2 ... for its parameters; SQLite reads them as ?1, ?2.
// Where the two differ, the second text is PostgreSQL's. A statement that writes says so: on
// SQLite it waits its turn among the writers.
enum Access { Reads, Writes };
struct StatementText {
    Access access;
    const char* sql;
    const char* postgres;
};

#define RUN_COLUMNS \
    "id, name, state, reason, in_game_ms, real_ms, splits, version, record_date, submitted_ms, verifications, verified_by, " \
    "first_game, rules"
// A run of the start a statement is given: every run, or only a session's first games.
#define OF_START(n) "(CAST(" n " AS TEXT) = 'any' OR first_game = 1)"

// The runs a list shows ($3 rules, $4 start, $5 "1" for every run, else each name's best only,
// and $6 a part of the names sought, any case), and each one's place: one more than the runs
// of the list with a faster in-game time, so that equal times share a place. The places are
// the whole list's, counted once for all of it before the names are sought, so that a name
// found keeps its place. FIND is the function that finds text in text, which the two databases
// name differently.
// NTH numbers each name's runs from its best; every run's list has no need of it (ListedAllRuns).
#define EACH_NAMES_NTH "ROW_NUMBER() OVER (PARTITION BY name ORDER BY in_game_ms, id)"
#define LISTED(FIND, NTH) \
    "(SELECT *, RANK() OVER (ORDER BY in_game_ms) AS place FROM (SELECT " RUN_COLUMNS ", " \
    NTH " AS nth FROM runs WHERE state = 'verified' " \
    "AND rules = $3 AND (CAST($4 AS TEXT) = 'any' OR first_game = 1)) AS ranked WHERE CAST($5 AS TEXT) = '1' OR nth = 1) " \
    "AS listed WHERE (CAST($6 AS TEXT) = '' OR " FIND "(lower(name), lower(CAST($6 AS TEXT))) > 0)"
#define LISTED_RUNS(FIND, NTH) \
    "SELECT " RUN_COLUMNS ", place, COUNT(*) OVER () FROM " LISTED(FIND, NTH) " " \
    "ORDER BY CASE WHEN CAST($7 AS TEXT) = 'date' THEN record_date END DESC, " \
    "CASE WHEN CAST($7 AS TEXT) = 'date' THEN id END DESC, " \
    "CASE WHEN CAST($7 AS TEXT) = 'clock' THEN real_ms IS NULL END, " \
    "CASE WHEN CAST($7 AS TEXT) = 'clock' THEN real_ms END, in_game_ms, id " \
    "LIMIT $1 OFFSET $2"
// ListedCount is given ListedRuns' parameters but the sort; its first two are not read, but
// each parameter of a prepared statement must be named in it.
#define LISTED_COUNT(FIND, NTH) \
    "SELECT COUNT(*) FROM " LISTED(FIND, NTH) " AND CAST($1 AS TEXT) IS NOT NULL AND CAST($2 AS TEXT) IS NOT NULL"

const StatementText Statements[AllStatementCount] = {
    // SubmitRun: written whole, its client, its game and its turn with it, so that no worker takes
    // a run half written (on PostgreSQL a taken run's row is locked until its verdict, and a second
    // write to it would wait that long). Its turn is how many of its client's runs wait before it,
    // or of its name's (from any address), whichever is more.
    {Writes, "INSERT INTO runs (digest, name, record, token_hash, address, state, submitted_ms, client, game, turn) "
     "VALUES ($1, $2, $3, $4, $5, 'queued', $6, $7, $8, MAX((SELECT COUNT(*) FROM runs AS w WHERE "
     "w.client = $7 AND w.state IN ('queued', 'working')), (SELECT COUNT(*) FROM runs AS w WHERE w.name = $2 AND "
     "w.state IN ('queued', 'working')))) ON CONFLICT (digest) DO NOTHING RETURNING id",
     "INSERT INTO runs (digest, name, record, token_hash, address, state, submitted_ms, client, game, turn) "
     "VALUES ($1, $2, $3, $4, $5, 'queued', $6, $7, $8, GREATEST((SELECT COUNT(*) FROM runs AS w WHERE "
     "w.client = $7 AND w.state IN ('queued', 'working')), (SELECT COUNT(*) FROM runs AS w WHERE w.name = $2 AND "
     "w.state IN ('queued', 'working')))) ON CONFLICT (digest) DO NOTHING RETURNING id"},
    // RunByDigest
    {Reads, "SELECT id FROM runs WHERE digest = $1", nullptr},
    // RunById
    {Reads, "SELECT " RUN_COLUMNS " FROM runs WHERE id = $1", nullptr},
    // RankOf: ties go to the run submitted first.
    {Reads, "SELECT COUNT(*) FROM runs WHERE state = 'verified' AND rules = $3 AND " OF_START("$4") " AND (in_game_ms < $1 "
     "OR (in_game_ms = $1 AND id <= $2))",
     nullptr},
    // BoardRuns
    {Reads, "SELECT " RUN_COLUMNS " FROM runs WHERE state = 'verified' AND rules = $3 AND " OF_START("$4") " ORDER BY in_game_ms, id "
     "LIMIT $1 OFFSET $2",
     nullptr},
    // RecordOf
    {Reads, "SELECT record FROM runs WHERE id = $1", nullptr},
    // DeleteRun
    {Writes, "DELETE FROM runs WHERE id = $1 AND token_hash = $2 RETURNING id", nullptr},
    // WaitingCount
    {Reads, "SELECT COUNT(*) FROM runs WHERE state IN ('queued', 'working')", nullptr},
    // OwnerOfDigest
    {Reads, "SELECT id FROM runs WHERE digest = $1 AND token_hash = $2", nullptr},
    // RulesKept
    {Reads, "SELECT DISTINCT rules FROM runs WHERE state = 'verified'", nullptr},
    // WaitingRuns
    {Reads, "SELECT id, rules, data, version FROM runs WHERE state = 'waiting' ORDER BY id", nullptr},
    // RequeueRefusedForTheirBuild: verifiers before the rules had numbers refused a run of another
    // version, or of another build of its version, though it might play alike.
    {Writes, "UPDATE runs SET state = 'queued', reason = '' WHERE state = 'refused' AND "
     "(reason LIKE 'The record was made by Tumblewick %, not by this %, and would not play the same.' OR "
     "reason LIKE 'The record was made by another build of Tumblewick %') RETURNING id",
     nullptr},
    // RequeueRun
    {Writes, "UPDATE runs SET state = 'queued', reason = '' WHERE id = $1 AND state = 'waiting' RETURNING id",
     nullptr},
    // MarkBoardFault
    {Writes, "UPDATE runs SET board_fault = 1 WHERE id = $1 AND state = 'refused' RETURNING id", nullptr},
    // VerifyAgain
    {Writes, "UPDATE runs SET state = 'queued', attempts = 0, not_before_ms = 0, board_fault = 0, reason = '' "
     "WHERE state = 'refused' AND board_fault = 1 AND id = COALESCE($1, id) RETURNING id",
     nullptr},
    // RunByGame: the first run of that game not refused.
    {Reads, "SELECT id FROM runs WHERE game = $1 AND state <> 'refused' ORDER BY id LIMIT 1", nullptr},
    // TrimRefused
    {Writes, "UPDATE runs SET record = substr(record, 1, $2) WHERE id = $1 AND state = 'refused' "
     "RETURNING id",
     nullptr},
    // ExpireRefused: not a run refused for the board's own fault, nor one refused only as another
    // version's or build's (both are verified again later); their reasons stay.
    {Writes, "UPDATE runs SET record = '' WHERE state = 'refused' AND record <> '' AND board_fault = 0 AND "
     "verified_ms < $1 AND NOT "
     "(reason LIKE 'The record was made by Tumblewick %, not by this %, and would not play the same.' OR "
     "reason LIKE 'The record was made by another build of Tumblewick %') RETURNING id",
     nullptr},
    // ListedRuns
    {Reads, LISTED_RUNS("instr", EACH_NAMES_NTH), LISTED_RUNS("strpos", EACH_NAMES_NTH)},
    // ListedCount
    {Reads, LISTED_COUNT("instr", EACH_NAMES_NTH), LISTED_COUNT("strpos", EACH_NAMES_NTH)},
    // PlaceOf: the names with a faster run, the name's own runs aside.
    {Reads, "SELECT 1 + COUNT(DISTINCT name) FROM runs WHERE state = 'verified' AND rules = $2 AND " OF_START("$3")
     " AND in_game_ms < $1 AND name <> $4",
     nullptr},
    // PlayerRuns: by the dates they were recorded on, then as they came.
    {Reads, "SELECT " RUN_COLUMNS " FROM runs WHERE name = $1 AND state = 'verified' AND rules = $2 ORDER BY record_date, id",
     nullptr},
    // NameKeyOf
    {Reads, "SELECT key_hash FROM names WHERE name = $1", nullptr},
    // ClaimName
    {Writes, "INSERT INTO names (name, key_hash, claimed_ms) VALUES ($1, $2, $3) ON CONFLICT (name) DO NOTHING "
     "RETURNING name",
     nullptr},
    // ReleaseName
    {Writes, "DELETE FROM names WHERE name = $1 AND key_hash = $2 RETURNING name", nullptr},
    // ChangeNameKey
    {Writes, "UPDATE names SET key_hash = $3 WHERE name = $1 AND key_hash = $2 RETURNING name", nullptr},
    // ListedAllRuns
    {Reads, LISTED_RUNS("instr", "1"), LISTED_RUNS("strpos", "1")},
    // ListedAllCount
    {Reads, LISTED_COUNT("instr", "1"), LISTED_COUNT("strpos", "1")},
    // OtherBests
    {Reads, "SELECT MIN(in_game_ms) AS best FROM runs WHERE state = 'verified' AND rules = $1 AND " OF_START("$2")
     " AND name <> $3 GROUP BY name ORDER BY best",
     nullptr},
    // TakeJob: on SQLite, one board owns the file, and a taken run is marked as being worked on;
    // on PostgreSQL the row's lock, held until the verdict is written, is the claim, and other
    // boards pass over it.
    // Runs are taken by their turns, and within a turn in the order they came; the clients in $1
    // and the names in $3 (each between two unit separators, which no name holds) hold their share
    // of the workers already.
    // A run the board could not verify waits its pause ($2, now, against its not_before_ms).
    {Writes, "UPDATE runs SET state = 'working' WHERE id = (SELECT id FROM runs WHERE state = 'queued' AND "
     "instr($1, ',' || client || ',') = 0 AND instr($3, char(31) || name || char(31)) = 0 AND "
     "not_before_ms <= $2 ORDER BY turn, id LIMIT 1) "
     "RETURNING id, record, attempts, client, name",
     "SELECT id, record, attempts, client, name FROM runs WHERE state = 'queued' AND strpos($1, ',' || client || ',') = 0 "
     "AND strpos($3, chr(31) || name || chr(31)) = 0 "
     "AND not_before_ms <= $2 ORDER BY turn, id LIMIT 1 FOR UPDATE SKIP LOCKED"},
    // SettleJob
    {Writes, "UPDATE runs SET state = $2, reason = $3, in_game_ms = $4, "
     "real_ms = $5, splits = $6, version = $7, data = $8, rules = $9, record_date = $10, "
     "cpu_ms = $11, verified_ms = $12, verified_by = $13, "
     "first_game = $14, "
     "verifications = verifications + 1 WHERE id = $1 AND state IN ('queued', 'working') RETURNING id",
     nullptr},
    // ReturnJob
    {Writes, "UPDATE runs SET state = 'queued', attempts = attempts + 1, not_before_ms = $2 "
     "WHERE id = $1 RETURNING id",
     nullptr},
    // ResetAbandoned: what a board on this SQLite file was verifying when it stopped.
    {Writes, "UPDATE runs SET state = 'queued' WHERE state = 'working' RETURNING id", nullptr},
    // ReleaseJob: on SQLite the mark goes; on PostgreSQL the row was never changed, and the
    // transaction's end lets it go.
    {Writes, "UPDATE runs SET state = 'queued' WHERE id = $1 AND state = 'working' RETURNING id", nullptr},
    // ParkJob: no verdict, and no verification counted.
    {Writes, "UPDATE runs SET state = 'waiting', reason = $2, rules = $3, data = $4, version = $5 "
     "WHERE id = $1 AND state IN ('queued', 'working') RETURNING id",
     nullptr},
};

// The schema, one step per version; a database is brought from whatever version it has to the
// last, each step in the transaction that notes it. Never change a step once released: add one.
// The one word the two databases spell differently, a key that counts up and is never used
// again, is written %KEY%.
struct Migration {
    int version;
    const char* sql;
};
const Migration Migrations[] = {
    {1,
     "CREATE TABLE runs (id %KEY%, digest TEXT NOT NULL UNIQUE, name TEXT NOT NULL,"
     " record TEXT NOT NULL, token_hash TEXT NOT NULL, address TEXT NOT NULL, state TEXT NOT NULL,"
     " submitted_ms BIGINT NOT NULL, attempts INTEGER NOT NULL DEFAULT 0, verifications INTEGER NOT NULL DEFAULT 0,"
     " reason TEXT NOT NULL DEFAULT '', in_game_ms BIGINT, real_ms BIGINT, splits TEXT NOT NULL DEFAULT '[]',"
     " version TEXT NOT NULL DEFAULT '', data TEXT NOT NULL DEFAULT '', rules TEXT NOT NULL DEFAULT '',"
     " record_date TEXT NOT NULL DEFAULT '', cpu_ms BIGINT, verified_ms BIGINT, verified_by TEXT NOT NULL DEFAULT '');"
     "CREATE INDEX runs_queue ON runs (state, id);"
     "CREATE INDEX runs_board ON runs (state, in_game_ms, id);"},
    // Submitters' addresses are kept only as keyed hashes: the ones kept as they came are let go.
    {2, "UPDATE runs SET address = ''"},
    // Whether a run's game was the first of its session (1) or a continued one (0); runs verified
    // before have none.
    {3, "ALTER TABLE runs ADD COLUMN first_game INTEGER;"},
    // The board lists a rules number at a time. The runs verified before the rules had numbers
    // were of v0.4, whose rules are number 1.
    {4,
     "CREATE INDEX runs_board_rules ON runs (state, rules, in_game_ms, id);"
     "UPDATE runs SET rules = '1' WHERE version = 'v0.4' AND length(rules) = 16;"},
    // The queue in turns: each client's runs waiting are numbered, and taken by their numbers.
    {5,
     "ALTER TABLE runs ADD COLUMN client TEXT NOT NULL DEFAULT '';"
     "ALTER TABLE runs ADD COLUMN turn INTEGER NOT NULL DEFAULT 0;"
     "CREATE INDEX runs_turns ON runs (state, turn, id);"
     "CREATE INDEX runs_clients ON runs (client, state);"},
    // A run the board could not verify for its own reasons waits a pause before it is tried
    // again; refused at last, it is marked, so that the operator can have it verified again.
    {6,
     "ALTER TABLE runs ADD COLUMN not_before_ms BIGINT NOT NULL DEFAULT 0;"
     "ALTER TABLE runs ADD COLUMN board_fault INTEGER NOT NULL DEFAULT 0;"},
    // The game a record plays (guard.cpp), by which a copy of a run is known for one.
    {7,
     "ALTER TABLE runs ADD COLUMN game TEXT NOT NULL DEFAULT '';"
     "CREATE INDEX runs_games ON runs (game);"},
    // Names that belong to someone: the hash of each claimed name's key (the key itself is only
    // ever in its owner's hands), and the runs found by their names for the players' pages and
    // each name's best.
    {8,
     "CREATE TABLE names (name TEXT PRIMARY KEY, key_hash TEXT NOT NULL, claimed_ms BIGINT NOT NULL);"
     "CREATE INDEX runs_players ON runs (state, rules, name, in_game_ms, id);"},
};
const int SchemaVersion = Migrations[sizeof Migrations / sizeof Migrations[0] - 1].version;

int Kind = KindSqlite;
std::string Where;

// One thread's connection: SQLite's handle and its prepared statements, or PostgreSQL's, with
// the transaction that holds a taken job's row.
struct Connection {
    sqlite3* lite = nullptr;
    sqlite3_stmt* prepared[AllStatementCount] = {};
    std::unique_ptr<pqxx::connection> pg;
    std::unique_ptr<pqxx::work> held;
    ~Connection() {
        held.reset();
        pg.reset();
        for (sqlite3_stmt* s : prepared) sqlite3_finalize(s);
        if (lite) sqlite3_close_v2(lite);
    }
};
thread_local std::unique_ptr<Connection> This;
// A worker keeps a connection of its own (it holds a taken run's row in a transaction); every
// other thread borrows one of PostgreSQL's from a bounded pool for each statement.
thread_local bool OwnsConnection = false;
std::mutex PoolLock;
std::condition_variable PoolFree;
std::vector<std::unique_ptr<Connection>> Pool;
int PoolMade = 0, PoolSize = 8;

std::string sqliteText(const char* sql) {
    std::string text = sql;
    for (char& c : text)
        if (c == '$') c = '?';
    return text;
}

void sqliteExec(sqlite3* db, const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = message ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
        throw std::runtime_error(text);
    }
}

sqlite3* openSqlite() {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(Where.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        const std::string text = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close_v2(db);
        throw std::runtime_error(text);
    }
    // Write-ahead logging lets the pages read while a verdict is written; every accepted
    // submission is on the disk before it is answered.
    sqlite3_busy_timeout(db, 10000);
    sqliteExec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; PRAGMA cache_size = -256;");
    return db;
}

std::string statementName(int statement) { return "tw" + std::to_string(statement); }

void preparePostgres(pqxx::connection& pg) {
    for (int i = 0; i < AllStatementCount; ++i)
        pg.prepare(statementName(i), Statements[i].postgres ? Statements[i].postgres : Statements[i].sql);
}

Connection& connection() {
    if (!This) {
        auto made = std::make_unique<Connection>();
        if (Kind == KindSqlite)
            made->lite = openSqlite();
        else {
            made->pg = std::make_unique<pqxx::connection>(Where);
            preparePostgres(*made->pg);
        }
        This = std::move(made);
    }
    return *This;
}

Rows sqliteRun(Connection& c, int statement, const Params& params) {
    sqlite3_stmt*& s = c.prepared[statement];
    if (!s) {
        const std::string sql = sqliteText(Statements[statement].sql);
        if (sqlite3_prepare_v3(c.lite, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(c.lite));
    }
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    for (size_t i = 0; i < params.size(); ++i) {
        const Param& p = params[i];
        const int at = static_cast<int>(i + 1);
        if (p.kind == Param::Number)
            sqlite3_bind_int64(s, at, p.number);
        else if (p.kind == Param::Text)
            sqlite3_bind_text(s, at, p.text.data(), static_cast<int>(p.text.size()), SQLITE_TRANSIENT);
        else
            sqlite3_bind_null(s, at);
    }
    Rows rows;
    for (;;) {
        const int step = sqlite3_step(s);
        if (step == SQLITE_DONE) break;
        if (step != SQLITE_ROW) {
            const std::string text = sqlite3_errmsg(c.lite);
            sqlite3_reset(s);
            throw std::runtime_error(text);
        }
        Row row;
        for (int col = 0; col < sqlite3_column_count(s); ++col) {
            const unsigned char* text = sqlite3_column_text(s, col);
            row.emplace_back(text ? reinterpret_cast<const char*>(text) : "",
                             text ? static_cast<size_t>(sqlite3_column_bytes(s, col)) : 0);
        }
        rows.push_back(std::move(row));
    }
    sqlite3_reset(s);
    return rows;
}

Rows postgresRows(const pqxx::result& result) {
    Rows rows;
    for (const auto& r : result) {
        Row row;
        for (const auto& field : r) row.push_back(field.is_null() ? std::string() : field.c_str());
        rows.push_back(std::move(row));
    }
    return rows;
}

Rows postgresRun(Connection& c, int statement, const Params& params) {
    const std::string name = statementName(statement);
    if (c.held) return postgresRows(c.held->exec_prepared(name, pqxx::prepare::make_dynamic_params(params)));
    pqxx::work work(*c.pg);
    pqxx::result result = work.exec_prepared(name, pqxx::prepare::make_dynamic_params(params));
    work.commit();
    return postgresRows(result);
}

// SQLite lets one connection write at a time and makes the others wait in sleeps that grow; the
// board's threads take turns here instead, so a write waits only as long as the one before it.
std::mutex SqliteWriter;

Rows pooledRun(int statement, const Params& params) {
    std::unique_ptr<Connection> c;
    {
        std::unique_lock<std::mutex> hold(PoolLock);
        PoolFree.wait(hold, [] { return !Pool.empty() || PoolMade < PoolSize; });
        if (!Pool.empty()) {
            c = std::move(Pool.back());
            Pool.pop_back();
        } else {
            ++PoolMade;
        }
    }
    try {
        if (!c) {
            c = std::make_unique<Connection>();
            c->pg = std::make_unique<pqxx::connection>(Where);
            preparePostgres(*c->pg);
        }
        Rows rows = postgresRun(*c, statement, params);
        {
            std::lock_guard<std::mutex> hold(PoolLock);
            Pool.push_back(std::move(c));
        }
        PoolFree.notify_one();
        return rows;
    } catch (...) {
        // A connection that failed is not given back: the next borrower makes a new one.
        {
            std::lock_guard<std::mutex> hold(PoolLock);
            --PoolMade;
        }
        PoolFree.notify_one();
        throw;
    }
}

Rows run(int statement, const Params& params) {
    if (Kind == KindPostgres && !OwnsConnection) return pooledRun(statement, params);
    Connection& c = connection();
    if (Kind == KindPostgres) return postgresRun(c, statement, params);
    if (Statements[statement].access == Reads) return sqliteRun(c, statement, params);
    std::lock_guard<std::mutex> turn(SqliteWriter);
    return sqliteRun(c, statement, params);
}

// Brings the schema up to date under the database's own lock, so boards starting together on one
// PostgreSQL migrate it once.
std::string migrate() {
    const char* const SchemaTable = "CREATE TABLE IF NOT EXISTS board_schema (version INTEGER NOT NULL)";
    int found = 0;
    auto steps = [&](auto exec, auto current, auto note) {
        exec(SchemaTable);
        found = current();
        if (found > SchemaVersion) return;
        for (const Migration& m : Migrations) {
            if (m.version <= found) continue;
            std::string sql = m.sql;
            const size_t key = sql.find("%KEY%");
            if (key != std::string::npos)
                sql.replace(key, 5, Kind == KindSqlite ? "INTEGER PRIMARY KEY AUTOINCREMENT" : "BIGSERIAL PRIMARY KEY");
            exec(sql);
            note(m.version);
        }
    };
    if (Kind == KindSqlite) {
        sqlite3* db = connection().lite;
        sqliteExec(db, "BEGIN IMMEDIATE");
        try {
            steps([&](const std::string& sql) { sqliteExec(db, sql); },
                  [&] {
                      int version = 0;
                      sqlite3_stmt* s = nullptr;
                      sqlite3_prepare_v2(db, "SELECT COALESCE(MAX(version), 0) FROM board_schema", -1, &s, nullptr);
                      if (s && sqlite3_step(s) == SQLITE_ROW) version = sqlite3_column_int(s, 0);
                      sqlite3_finalize(s);
                      return version;
                  },
                  [&](int version) {
                      sqlite3_stmt* s = nullptr;
                      sqlite3_prepare_v2(db, "INSERT INTO board_schema (version) VALUES (?1)", -1, &s, nullptr);
                      sqlite3_bind_int(s, 1, version);
                      const int step = s ? sqlite3_step(s) : SQLITE_ERROR;
                      sqlite3_finalize(s);
                      if (step != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
                  });
            sqliteExec(db, "COMMIT");
        } catch (...) {
            sqliteExec(db, "ROLLBACK");
            throw;
        }
    } else {
        pqxx::work work(*connection().pg);
        // The lock's number is the board's own, any fixed one: it is let go with the transaction.
        work.exec("SELECT pg_advisory_xact_lock(7470331)");
        steps([&](const std::string& sql) { work.exec(sql); },
              [&] { return work.exec("SELECT COALESCE(MAX(version), 0) FROM board_schema")[0][0].as<int>(); },
              [&](int version) { work.exec_params("INSERT INTO board_schema (version) VALUES ($1)", version); });
        work.commit();
    }
    if (found > SchemaVersion)
        return "its schema is version " + std::to_string(found) + ", made by a newer board than this one (version " +
               std::to_string(SchemaVersion) + ")";
    return "";
}

// One board process per SQLite file: its own lock on the file, held until it ends, so a second
// board cannot take runs from under the first (PostgreSQL's row locks share the work instead).
std::string takeSqliteFile() {
    const int fd = open(Where.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "it cannot be opened";
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return "another board is using it: run one board per SQLite file, or share a PostgreSQL database";
    }
    return "";  // the descriptor stays open for the life of the program, and its lock with it
}

}  // namespace

long long idParam(const std::string& digits) {
    // The addresses take at most 18 digits, and the columns hold what the database counted.
    long long id = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9' || id > (std::numeric_limits<long long>::max() - 9) / 10) return -1;
        id = id * 10 + (c - '0');
    }
    return digits.empty() ? -1 : id;
}

void setStorePool(int connections) { PoolSize = std::max(1, connections); }

std::string openStore(const std::string& where) {
    Where = where;
    Kind = where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0 ? KindPostgres : KindSqlite;
    try {
        connection();
        if (Kind == KindSqlite) {
            if (std::string problem = takeSqliteFile(); !problem.empty()) return problem;
        }
        if (std::string problem = migrate(); !problem.empty()) return problem;
        if (Kind == KindSqlite) run(ResetAbandoned, {});
    } catch (const std::exception& e) {
        This.reset();
        return e.what();
    }
    return "";
}

const char* storeKind() { return Kind == KindSqlite ? "sqlite" : "postgresql"; }

const char* const FirstGames = "first";
const char* const AnyStart = "any";
const char* const ByTime = "time";
const char* const ByDate = "date";
const char* const ByClock = "clock";

void dropConnection() { This.reset(); }

Rows runStatement(Statement statement, const Params& params) {
    // A PostgreSQL connection the server closed (a restart, a fail-over) is made anew, once.
    try {
        return run(statement, params);
    } catch (const pqxx::broken_connection&) {
        This.reset();
        return run(statement, params);
    } catch (const pqxx::in_doubt_error&) {
        // The connection went while its commit was answered: the submission may be written or
        // not. It is written again, which finds the first if it was (a digest is written once),
        // and the caller knows it by its token.
        This.reset();
        if (statement != SubmitRun) throw;
        return run(statement, params);
    }
}

namespace {
Param numberOrNone(const std::optional<long long>& n) {
    if (!n) return nullptr;
    return *n;
}

// The run columns as the statements give them (RUN_COLUMNS), in this order.
enum RunColumn {
    ColId, ColName, ColState, ColReason, ColInGameMs, ColRealMs, ColSplits, ColVersion, ColDate,
    ColSubmittedMs, ColVerifications, ColVerifiedBy, ColFirstGame, ColRules, RunColumnCount
};

const char* const StateNames[] = {"queued", "working", "verified", "refused", "waiting"};
const int StateCount = sizeof StateNames / sizeof StateNames[0];

RunState stateOf(const std::string& name) {
    for (int i = 0; i < StateCount; ++i)
        if (name == StateNames[i]) return static_cast<RunState>(i);
    return RunState::Queued;  // the board writes no other
}

std::optional<long long> numberOf(const std::string& text) {
    if (text.empty()) return std::nullopt;
    return std::stoll(text);
}

RunRecord runOf(const Row& row) {
    RunRecord r;
    r.id = std::stoll(row[ColId]);
    r.name = row[ColName];
    r.state = stateOf(row[ColState]);
    r.reason = row[ColReason];
    r.inGameMs = numberOf(row[ColInGameMs]);
    r.realMs = numberOf(row[ColRealMs]);
    r.splits = row[ColSplits];
    r.version = row[ColVersion];
    r.date = row[ColDate];
    r.submittedMs = numberOf(row[ColSubmittedMs]).value_or(0);
    r.verifications = numberOf(row[ColVerifications]).value_or(0);
    r.verifiedBy = row[ColVerifiedBy];
    if (!row[ColFirstGame].empty()) r.firstGame = row[ColFirstGame] == "1";
    r.rules = row[ColRules];
    return r;
}
}  // namespace

const char* stateName(RunState state) {
    const int i = static_cast<int>(state);
    return i >= 0 && i < StateCount ? StateNames[i] : StateNames[0];
}

std::vector<RunRecord> runsOf(Statement statement, const Params& params) {
    std::vector<RunRecord> runs;
    for (const Row& row : runStatement(statement, params)) runs.push_back(runOf(row));
    return runs;
}

std::vector<ListedRun> listedRunsOf(Statement statement, const Params& params) {
    std::vector<ListedRun> runs;
    for (const Row& row : runStatement(statement, params))
        runs.push_back({runOf(row), std::stoll(row[RunColumnCount]), std::stoll(row[RunColumnCount + 1])});
    return runs;
}

bool takeJob(Job& job) { return takeJob(job, "", ""); }

bool takeJob(Job& job, const std::string& passOver, const std::string& namesPassedOver) {
    OwnsConnection = true;
    Connection& c = connection();
    if (Kind == KindPostgres) c.held = std::make_unique<pqxx::work>(*c.pg);
    try {
        const long long now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::system_clock::now().time_since_epoch()).count();
        const Rows rows = run(TakeJob, {passOver, now, namesPassedOver});
        if (rows.empty()) {
            if (c.held) c.held->commit();
            c.held.reset();
            return false;
        }
        job.id = std::stoll(rows[0][0]);
        job.record = rows[0][1];
        job.attempts = std::atoi(rows[0][2].c_str());
        job.client = rows[0][3];
        job.name = rows[0][4];
        return true;
    } catch (...) {
        This.reset();
        throw;
    }
}

void settleJob(const Job& job, const VerdictRow& v, const std::string& worker) {
    const long long now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    try {
        const Param firstGame = v.firstGame ? Param(*v.firstGame ? 1 : 0) : Param();
        run(SettleJob, {job.id, stateName(v.state), v.reason, numberOrNone(v.inGameMs), numberOrNone(v.realMs),
                        v.splits, v.version, v.data, v.rules, v.date, v.cpuMs, now, worker, firstGame});
        if (This->held) This->held->commit();
        This->held.reset();
    } catch (...) {
        This.reset();  // on PostgreSQL the transaction goes with it, and the run stays queued
        throw;
    }
}

void parkJob(const Job& job, const std::string& reason, const std::string& rules, const std::string& data,
             const std::string& version) {
    try {
        run(ParkJob, {job.id, reason, rules, data, version});
        if (This->held) This->held->commit();
        This->held.reset();
    } catch (...) {
        This.reset();
        throw;
    }
}

void returnJob(const Job& job) { returnJob(job, 0); }

void returnJob(const Job& job, long long notBeforeMs) {
    try {
        run(ReturnJob, {job.id, notBeforeMs});
        if (This->held) This->held->commit();
        This->held.reset();
    } catch (...) {
        This.reset();
        throw;
    }
}

void releaseJob(const Job& job) {
    try {
        if (Kind == KindSqlite) run(ReleaseJob, {job.id});
        if (This->held) This->held->abort();
        This->held.reset();
    } catch (...) {
        This.reset();  // on PostgreSQL the transaction goes with it, and the run stays queued
        throw;
    }
}

std::string closeStore() {
    std::string problem;
    try {
        if (Kind == KindSqlite) {
            std::lock_guard<std::mutex> turn(SqliteWriter);
            sqlite3* db = connection().lite;
            int logFrames = 0, copied = 0;
            const int done = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logFrames, &copied);
            if (done != SQLITE_OK) problem = sqlite3_errmsg(db);
        }
    } catch (const std::exception& e) {
        problem = e.what();
    }
    This.reset();
    return problem;
}
