// Map grids: every walking area's map is a grid of cells read from a map bitmap. Cells are
// reached only through gridCell(), which keeps every access inside the grid.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct MapCell {
    int kind = 0;   // tile kind, area-specific; 0 is the empty cell
    int solid = 0;  // non-zero: the player cannot step onto the cell
    int taken = 0;  // forest and mine: 0 nothing collected, 2 this visit, 1 for good
};

// A tile kind, as an area's table of kinds has it: one row per kind, at its kind (a cell's kind
// is also the index of its picture; a row with no colour is a picture of the area that no map
// cell is). The town and the shop add columns of their own in tables of their own.
constexpr int NoColour = -1;
struct TileKind {
    int kind;
    const char* picture = nullptr;  // nullptr: the slot keeps its fill colour
    int colour = NoColour;          // 0xRRGGBB in the map
    bool solid = false;
    const char* hint = "";          // the status line's, where the area's rule shows it
    const char* item = nullptr;     // what a step that ends on it picks up
    bool (*stands)() = nullptr;     // a kind the quests take away: whether it stands now
    int otherwise = 0;              // what the cell is while it does not
};

// The row whose colour the pixel has, or nullptr; and the kind it makes the cell now.
template <size_t Count>
const TileKind* tileOfColour(const TileKind (&rows)[Count], int rgb) {
    for (const TileKind& row : rows)
        if (row.colour == rgb) return &row;
    return nullptr;
}
inline int kindNow(const TileKind& row) { return !row.stands || row.stands() ? row.kind : row.otherwise; }

// Whether each row of an area's table sits at its kind.
template <typename Row, size_t Count>
constexpr bool rowsAtTheirKinds(const Row (&rows)[Count]) {
    for (size_t i = 0; i < Count; ++i)
        if (rows[i].kind != static_cast<int>(i)) return false;
    return true;
}

struct AreaGrid {
    int columns = 0;
    int rows = 0;
    std::vector<MapCell> cells;  // column-major: (column, row) at column * rows + row
};

// The town's, the mine's and the forest's grids are this size whatever their maps hold (the
// mountain's is wider): a fixed size of the game, not of a map.
constexpr int GridColumns = 65;
constexpr int GridRows = 65;

// The town's grid; the mine loads its map into it too.
extern AreaGrid TownGrid;

void createGrid(AreaGrid& grid, int columns, int rows);
// A cell outside the grid reads as a solid, empty cell that is nothing else (no character, no
// exit, no item); writes to it go to a scratch cell that is forgotten at once.
MapCell& gridCell(AreaGrid& grid, int column, int row);
const MapCell& gridCell(const AreaGrid& grid, int column, int row);
bool insideGrid(const AreaGrid& grid, int column, int row);
// Clears kind and solid of every cell; taken is kept (collection memory).
void clearGridKeepTaken(AreaGrid& grid);

// Reads a map bitmap as every picture is read (the header's pixel offset, bottom-up or top-down,
// 24 or 32 bits or a palette; the shipped maps are 24-bit bottom-up) and hands each pixel that
// falls inside columns x rows to classify(column, row, red, green, blue); the picture's top-left
// pixel is cell (0, 0). Pixels outside the grid are skipped, a short file stops where it ends, and
// what is not a map image reads nothing; each says so in one warning naming the file. Returns
// whether the file could be opened.
using MapClassifier = void (*)(int column, int row, int red, int green, int blue);
bool readMapBitmap(const std::string& path, int columns, int rows, MapClassifier classify);
