// What the board needs to run as a service a machine keeps: its state folder and the modes of its
// files, the submitters' addresses kept only as keyed hashes, a worker count the machine's memory
// allows, and a log a person reads (journald takes its standard error as it is).
#pragma once

#include <string>

// The folder the service manager gave the board for its state ($STATE_DIRECTORY), or empty.
std::string stateFolder();
// The SQLite file a board uses when none is named: board.sqlite in its state folder, or in the
// working folder when it has none.
std::string defaultDatabase();
// Before an SQLite file is opened: its folder made (0700) when it is not there. After: the file
// and its side files readable by the board's user alone. Empty, or what went wrong.
std::string prepareSqliteFolder(const std::string& file);
void tightenSqliteFiles(const std::string& file);

// The key the addresses are hashed with: address.key in the state folder (or beside the SQLite
// file), made at random the first time; a board with neither keeps a key of its own for as long
// as it runs. Empty, or what went wrong.
std::string loadAddressKey(const std::string& database);
// The address as the database keeps it: a keyed hash, the same for the same address.
std::string addressHash(const std::string& address);

// How many verifiers fit in this machine's memory (or the memory its control group may use),
// each allowed the megabytes given, and in its cores: at least one.
int defaultWorkers(int verifierMegabytes);

// The database as the log names it: a PostgreSQL URL without its password.
std::string databaseShown(const std::string& where);

// A line of the log, on standard error, with the program's name before it.
void logLine(const std::string& text);
// A request refused for the reason named (a rate limit, a body too large): logged at most once a
// minute for each address and reason.
void logRefusal(const std::string& address, const std::string& reason);
