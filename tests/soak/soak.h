// The soak: a restless player, as a seeded generator of key presses with human hold times,
// plays the real game on the headless backend for a given number of main-loop passes: walking
// the town towards its exits, wandering every area, answering conversations, opening the quit
// prompt and the task list, quitting to the title, starting new games and now and then ending
// the program from the title (which is started again). Every pass is checked; the heap is
// measured after a warm-up and at the end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SoakReport {
    long passes = 0;
    std::vector<long> passesIn;  // passes begun in each game state, by its code
    std::vector<long> entries;   // times each area was entered from the town, by its code
    long mishaps = 0;        // returns to the town from an area after a red mishap notice
    long quitsToTitle = 0;
    long newGames = 0;
    long gamesFinished = 0;
    long programRestarts = 0;  // Escape on the title ended the program, which then started again
    long waitsAnswered = 0;    // conversations, notices, prompts and task lists let go
    long heapAtWarmUp = 0, heapAtEnd = 0;  // bytes allocated
    long rssAtWarmUp = 0, rssAtEnd = 0;    // bytes resident
    std::string fault;       // what went wrong, or empty
};

// Plays `passes` passes from start-up in the current folder, which must hold the game's data
// (it writes save.dat there). The warm-up, after which the heap is first measured, is a tenth.
SoakReport runSoak(long passes, uint32_t seed);
// The report as a few lines of text.
std::string describeSoak(const SoakReport& report);
