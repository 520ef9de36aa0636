/*
 * Keeps an area's cells in one flat vector and reads map bitmaps pixel by pixel. createGrid gives
 * a grid its size; until then it has no cells and every coordinate counts as outside.
 * readMapBitmap touches no grid itself: the classify callback decides what each pixel becomes and
 * where it is stored.
 */
#include "model/grid.h"

#include "platform/bmp.h"
#include "platform/files.h"

#include <cstdint>
#include <string>
#include <vector>


AreaGrid TownGrid;

namespace {
const MapCell OutsideCell{.kind = 0, .solid = 1, .taken = 0};
MapCell Scratch;
}  // namespace

void createGrid(AreaGrid& grid, int columns, int rows) {
    grid.columns = columns > 0 ? columns : 0;
    grid.rows = rows > 0 ? rows : 0;
    // Every cell is replaced, so taken is lost here too, unlike in clearGridKeepTaken.
    grid.cells.assign(static_cast<size_t>(grid.columns) * grid.rows, MapCell{});
}

bool insideGrid(const AreaGrid& grid, int column, int row) {
    return column >= 0 && row >= 0 && column < grid.columns && row < grid.rows;
}

MapCell& gridCell(AreaGrid& grid, int column, int row) {
    if (!insideGrid(grid, column, row)) {
        // Refilled on each outside access, so an earlier stray write is never read back as map
        // data.
        Scratch = OutsideCell;
        return Scratch;
    }
    // With 65 rows, column 2, row 3 is index 2 * 65 + 3 = 133.
    return grid.cells[static_cast<size_t>(column) * grid.rows + row];
}

const MapCell& gridCell(const AreaGrid& grid, int column, int row) {
    if (!insideGrid(grid, column, row)) return OutsideCell;
    return grid.cells[static_cast<size_t>(column) * grid.rows + row];
}

void clearGridKeepTaken(AreaGrid& grid) {
    for (MapCell& c : grid.cells) {
        c.kind = 0;
        c.solid = 0;
    }
}

bool readMapBitmap(const std::string& path, int columns, int rows, MapClassifier classify) {
    // Read as every picture is read: the header says where the pixels start, which way up they
    // are stored and how many bits each takes, so a map saved again by a paint program is the
    // same map.
    std::vector<uint8_t> bytes;
    std::string why;
    if (!readBmpFile(path, bytes, why)) {
        warnAboutFile(path, "no map: " + why);
        return false;
    }
    BmpHeader header;
    if (!parseBmpHeader(bytes, header, why)) {
        warnAboutFile(path, "no map: " + why);
        // Still true, since the file was read; classify has not been called.
        return true;
    }
    const bool whole = decodeBmpPixels(bytes, header, false, [&](int column, int row, uint32_t rgb) {
        if (column < columns && row >= 0 && row < rows)
            classify(column, row, static_cast<int>(rgb >> 16), static_cast<int>((rgb >> 8) & 0xFF),
                     static_cast<int>(rgb & 0xFF));
    });
    if (!whole) warnAboutFile(path, "the map ends early; the cells it does not reach stay empty");
    return true;
}
