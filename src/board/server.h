// The board's server: the HTTP API and pages over the database, and the workers that verify the
// queued runs.
#pragma once

#include <cstddef>
#include <string>

#include "board/guard.h"
#include "board/verify.h"

struct BoardOptions {
    std::string host = "127.0.0.1";
    int port = 8080;
    std::string database = "board.sqlite";
    std::string web;                  // the web build served under /play/; empty: none
    VerifyLimits verify;              // the limits of a verification (its program: each runner's in turn)
    std::vector<std::string> runners; // the verifiers, each a replay runner of a rules number
    // Threads verifying runs; 0: it only serves. The program gives as many as memory and cores
    // allow (defaultWorkers) unless --workers says otherwise.
    int workers = 0;
    int submitsPerMinute = 12;        // per address, submissions and removals; 0: no limit
    int requestsPerMinute = 600;      // per address, every request; 0: no limit
    size_t maxRecordBytes = 4u << 20;
    ClientRules clients;              // who a client is: its address's group, a proxy's word
    int connectionsPerClient = 16;    // connections one client may hold open at once
    int headerSeconds = 10;           // how long a request's whole header may take to arrive
    int retryPauseSeconds = 10;       // before a run the board could not verify is tried again, doubling
    bool verifyAgain = false;         // at the start, queue again every run refused for the board's fault
    int databaseConnections = 8;      // PostgreSQL connections the HTTP threads share
    int maxPlayHours = 8;             // game time one record may have played, from its session's start
    double keepRefusedDays = 30;      // a refused run's record is let go this long after its verdict
    int confine = ConfineAll;         // the verifier's confinements wanted, where the system allows them
};

// Opens the database, asks the verifier what it plays, starts the workers and serves until
// SIGINT or SIGTERM. Returns the program's exit status.
int runBoard(const BoardOptions& options);
