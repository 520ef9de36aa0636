// Every state the game can be in, one row each: the title page, the six areas and the completion
// page, with the operations the main loop calls on it. The main loop, the benchmarks and the fuzz
// targets all walk the areas through this one table; an area joins the game by its file pair and
// one row here.
#pragma once

#include "model/game_state.h"

struct AreaOps {
    int state;                // its GameState code, also its row in the table
    const char* name;         // as benchmarks and fuzz targets name it
    bool page;                // a page shown over the world (title, completion), not a place
    bool drawsPlayer;         // the loop draws the player over the area's picture
    bool snapshotsInventory;  // entering keeps a copy of the inventory, for what a hit takes back
    // Start-up: its pictures read; a new game: what earlier games took from it is back.
    void (*loadArt)();
    void (*forget)();
    // The town has just handed over to it: its map read and the player placed on its start.
    void (*enter)();
    // One pass: its picture, then what the keys do, then what moves by itself.
    void (*draw)();
    void (*inputStep)();
    void (*worldStep)();
    // Its way back to the town: the town's map read again and the player where the town expects.
    void (*returnToTown)();
};

extern const AreaOps AreaTable[StateCount];

// The row of a state code, or nullptr for a code the game does not have.
const AreaOps* areaOf(int state);
// The row of that name, or nullptr.
const AreaOps* areaNamed(const char* name);
// A new game: what earlier games took from every area is back.
void forgetAreas();
