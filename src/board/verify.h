// Verifying a run: the record replayed by `tumblewick-replay --verify` in a process of its own,
// in an empty folder of its own, under limits on processor time, memory and wall time. The
// verifier's one line of JSON, or the way it ended, becomes the verdict.
#pragma once

#include <string>
#include <vector>

struct VerifyLimits {
    std::string program;        // the replay runner
    std::string dataFolder;     // the game data it plays with; empty: the runner finds its own
    int cpuSeconds = 20;
    int wallSeconds = 60;
    int memoryMegabytes = 1024;
};

// The verifier's confinements, by their --confine names.
enum ConfineLayer { ConfineNetwork = 1, ConfineLandlock = 2, ConfineSeccomp = 4, ConfineAll = 7 };
// A --confine list ("network,landlock,seccomp", or "none") as layers; -1 when it names another.
int confineLayers(const std::string& list);

enum VerdictOutcome { OutcomeVerified, OutcomeRefused, OutcomeTryAgain, OutcomeStopped };

struct Verdict {
    int outcome = OutcomeRefused;
    std::string reason;                 // one plain sentence when not verified
    long long inGameMs = -1, realMs = -1;
    std::string splits = "[]";          // [{"name": ..., "ms": ...}, ...] as the verifier gave them
    std::string version, data, rules, date;
    int firstGame = -1;                 // 1 the first game of its session, 0 a continued one, -1 not said
    long long cpuMs = 0;                // processor time the verification took
    long long wallMs = 0;               // and its time on the clock
};

Verdict verifyRecord(const std::string& record, const VerifyLimits& limits);
// The board is stopping: every verifier running is killed, and so is any started from now on;
// their verdicts say OutcomeStopped, and their runs stay queued.
void stopVerifiers();
// Finds which of the wanted confinements this system allows (a network of its own, Landlock, a
// seccomp filter against sockets), which every verifier from now on is given; a sentence for each
// wanted one it does not, and for each left out. Until it is called, verifiers are not confined.
std::vector<std::string> confineVerifiers(int wanted = ConfineAll);
// What the verifiers are confined by, for the board's start line.
std::string confinementSummary();
// Removes the verifiers' folders that boards killed mid-verification left in the temporary
// folder; the number removed.
int removeAbandonedFolders();

// The version, rules and data of the game the verifier plays, as its --identity names them.
// Empty fields when it does not say; a problem when it cannot verify at all.
struct VerifierIdentity {
    std::string version, rules, data, problem;
    std::vector<std::string> unnumbered;  // versions whose records made before rules had numbers it plays
};
VerifierIdentity askVerifier(const VerifyLimits& limits);
