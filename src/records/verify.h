// A run's record verified by playing it again: headless, as fast as the machine goes, drawing no
// picture (no rule of the game reads one) and writing no file, in the working folder. Used by
// `tumblewick-replay --verify`, whose one line of JSON a leaderboard reads (docs/replay.md).
#pragma once

#include <string>
#include <vector>

#include "records/run_timer.h"
#include "records/session_record.h"

struct Verdict {
    int status = 2;             // 0 verified; 5 refused once played; 2 refused without playing
    std::string reason;         // "" when verified, otherwise one plain sentence
    RecordHeader header;        // what the record says of itself
    bool finished = false;      // its run reached the completion page when played again
    long long inGameMs = -1;    // the replay's own in-game time of the run
    long long realMs = -1;      // the replay's own reading of the completion page's clock
    std::vector<Split> splits;  // the replay's own splits, "finish" last
    // Whether its run's game was the first begun in its session, from a world no earlier game
    // had changed (docs/records.md: what a continued game can reach sooner).
    bool firstGame = false;
    int game = 0;  // which of its session's games it was, 1 the first
};

// How far a run's real time may fall short of its in-game time (a clock read coarsely, as some
// browsers read it): every pause waits at least its length, so no game can do better.
constexpr long long RealTimeSlackMs = 1000;

Verdict verifyRecord(const std::string& path);
// The verdict as the one line --verify prints (without its line end).
std::string verdictJson(const Verdict& verdict);
// What a record must be made by and with to verify here, as --identity prints it: the one line
// {"version", "rules", "data"}, in the words of a record's own header lines.
std::string identityJson();
