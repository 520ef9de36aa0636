// Every state the game can be in, one row each: the title page, the six areas and the completion
// page, with the operations the main loop calls on it. The main loop, the benchmarks and the fuzz
// targets all walk the areas through this one table; an area joins the game by its file pair and
// one row here.
#pragma once

#include "model/game_state.h"

// A row names only what its area has; an operation left out is nothing to do.
struct AreaOps {
    int state;                        // its GameState code, also its row in the table
    const char* name;                 // as replay scripts, benchmarks and fuzz targets name it
    bool page = false;                // a page shown over the world (title, completion), not a place
    bool drawsPlayer = false;         // the loop draws the player over the area's picture
    bool snapshotsInventory = false;  // entering keeps a copy of the bag, for what a hit takes back
    // Start-up: its pictures read; a new game: what earlier games took from it is back.
    void (*loadArt)() = nullptr;
    void (*forget)() = nullptr;
    // The town has just handed over to it: its map read, then the player placed on its start
    // (and the town position kept, where the area keeps one).
    void (*loadMap)() = nullptr;
    void (*enter)() = nullptr;
    // One pass: its picture, then what the keys do, then what moves by itself.
    void (*draw)() = nullptr;
    void (*inputStep)() = nullptr;
    void (*worldStep)() = nullptr;
    // Its way back to the town: what it does before the town's map is read again (the town
    // position written back), and after (the player put where the map says).
    void (*leave)() = nullptr;
    void (*placeInTown)() = nullptr;
};

extern const AreaOps AreaTable[StateCount];

// The row of a state code, or nullptr for a code the game does not have.
const AreaOps* areaOf(int state);
// The row of that name, or nullptr.
const AreaOps* areaNamed(const char* name);
// A new game: what earlier games took from every area is back.
void forgetAreas();
