// Every state the game can be in, one row each: the title page, the six areas and the completion
// page, with the operations the main loop calls on it and everything else that other parts of the
// game look up about it (its name, its map file, its way in from the town, its part of a dump).
// The main loop, the replay runner, the benchmarks, the fuzz targets and the soak all walk the
// areas through this one table; an area joins the game by its file pair and one row here
// (docs/architecture.md).
#pragma once

#include <span>
#include <string>
#include <vector>

#include "model/game_state.h"
#include "town/town.h"

// A row's code when it names none: its place in the table.
constexpr int CodeOfItsRow = -1;

// When a way out of the town opens: the task that must have got so far first.
enum TownWayOpens : int {
    OpenFromTheStart,
    OpenOnceTheGuardHasHisSweets,      // the barrier goes when the sweets' task is completed
    OpenOnceTheProfessorAsksForStones, // the rock piles go when the ancient artifacts' task has started
};

// A way into an area as the help page's ways panel tells it: the town screen it is on (0 at the
// top left, three across), the place's name there, its letter in the town's picture, when it
// opens, and where on its screen it is when the screen hides it (its last word is a word of that
// screen's description in the status line: "inside the hedge maze", "Maze with a hole"). The
// page takes the edge or tile from the row's wayIn.
struct HelpWay {
    int screen = 0;
    const char* leadsTo = nullptr;
    char letter = '?';
    int opens = OpenFromTheStart;
    const char* where = nullptr;
};

// Its way back as the ways-back panel tells it: the key ("Left"), then where it is pressed ("at the
// shop's"); the areas left by the same key are told together ("Left at the lake's and at the
// shop's").
struct HelpWayBack {
    const char* key = nullptr;
    const char* where = nullptr;
};

// What a hit costs in it, as that panel tells it: a paragraph of its own ("Mine: a spike..."), or,
// where nothing hurts, its name in the panel's last sentence ("Nothing in the lake or the shop can
// hurt you") and what may still go wrong there ("but a jellyfish sends the hook back up...").
struct HelpHit {
    const char* costs = nullptr;
    const char* harmless = nullptr;
    const char* but = nullptr;
};

// An area's place in the order of each of the page's own panels: the ways out, the ways back and
// what a hit costs.
struct HelpPlaces {
    int ways = 0, back = 0, hit = 0;
};

// What the help page tells of an area, in one of two ways. The areas the game began with are told
// on the page's own panels, each with its ways in, its way back and what a hit costs; `told` says
// its place on each of those panels (ways, back, hit), which keep the order they have always had.
// A new area is told on a panel of further places, one sentence each: its way in (the town screen,
// its name there, its letter, when it opens) and its way back.
struct AreaHelp {
    int screen = 0;
    const char* leadsTo = nullptr;
    char letter = '?';
    int opens = 0;
    const char* back = "";
    // Told on the page's own panels (leadsTo left out).
    std::span<const HelpWay> ways = {};
    HelpWayBack wayBack = {};
    HelpHit hit = {};
    HelpPlaces told = {};
};

// A row names only what its area has; an operation left out is nothing to do.
struct AreaOps {
    // Its GameState code, which is its place in the table: the rows the game's rules name give
    // their code (game_state.h) and the table stops the build if one is not at it; a new area's
    // row names none and takes the code of its place.
    int state = CodeOfItsRow;
    const char* name;  // as replay scripts, dumps, benchmarks and fuzz targets name it
    // Its map, "maps/<name>.bmp", read by loadMap (and the file its fuzz reader is fed as).
    const char* mapFile = nullptr;
    // Its map's size in cells, as loadMap reads it (a shipped map is exactly this, ShippedMaps).
    int mapColumns = 0, mapRows = 0;
    // The colours its map may hold (a shipped map's others are a slip, ShippedMaps).
    std::vector<int> (*mapColours)() = nullptr;
    bool page = false;                // a page shown over the world (title, completion), not a place
    bool drawsPlayer = false;         // the loop draws the player over the area's picture
    bool snapshotsInventory = false;  // entering keeps a copy of the bag, for what a hit takes back
    // Where the town leads here from (an area has one; the town and the pages none), and whether
    // entering keeps the player's place in the town, which the way back gives him again.
    TownWay wayIn = {};
    bool savesTownPosition = false;
    // Its lines on the help page (none without ways or a leadsTo).
    AreaHelp help = {};
    // Start-up: its pictures read; a new game: what earlier games took from it is back.
    void (*loadArt)() = nullptr;
    void (*forget)() = nullptr;
    // The town has just handed over to it: its map read, then the player placed on its start.
    void (*loadMap)() = nullptr;
    void (*enter)() = nullptr;
    // One pass: its picture, then what the keys do, then what moves by itself.
    void (*draw)() = nullptr;
    void (*inputStep)() = nullptr;
    void (*worldStep)() = nullptr;
    // Its way back to the town: what it does before the town's map is read again, and after it
    // where the player stands (placeInTown; without it, the kept town position is given back).
    void (*leave)() = nullptr;
    void (*placeInTown)() = nullptr;
    // A quit to the title from it: what it leaves set for the title's picture of the town.
    void (*quitToTitle)() = nullptr;
    // Its part of a replay's dump: the kind of each cell of the page the player sees (the dump's
    // "screen", nothing where it has no grid), and a part of its own under its own name, written
    // in every state after the parts of the rows before it (or after the row dumpAfter names).
    int (*pageKind)(int column, int row) = nullptr;
    const char* dumpName = nullptr;
    std::string (*dumpPart)() = nullptr;
    int dumpAfter = -1;
};

// As many codes as the table has rows: 0 .. StateCount - 1.
extern const int StateCount;
std::span<const AreaOps> areaRows();

// The row of a state code, or nullptr for a code the game does not have.
const AreaOps* areaOf(int state);
// The row of that name, or nullptr.
const AreaOps* areaNamed(const std::string& name);
// Whether the town leads into it: an area, not the town itself or a page.
bool reachedFromTown(const AreaOps& area);
// The rows whose parts a dump writes, in the order it writes them.
std::vector<const AreaOps*> dumpedAreas();
// The town's ways out, from the rows that name one.
void openTownWays();
// A new game: what earlier games took from every area is back.
void forgetAreas();
