#include "model/grid.h"

#include <cstdint>

#include "platform/platform.h"

AreaGrid TownGrid;

namespace {
const MapCell OutsideCell{0, 0, 0, 1, 0, 0, 0, 0};
MapCell Scratch;
}  // namespace

void createGrid(AreaGrid& grid, int columns, int rows) {
    grid.columns = columns > 0 ? columns : 0;
    grid.rows = rows > 0 ? rows : 0;
    grid.cells.assign(static_cast<size_t>(grid.columns) * grid.rows, MapCell{});
}

bool insideGrid(const AreaGrid& grid, int column, int row) {
    return column >= 0 && row >= 0 && column < grid.columns && row < grid.rows;
}

MapCell& gridCell(AreaGrid& grid, int column, int row) {
    if (!insideGrid(grid, column, row)) {
        Scratch = OutsideCell;
        return Scratch;
    }
    return grid.cells[static_cast<size_t>(column) * grid.rows + row];
}

const MapCell& gridCell(const AreaGrid& grid, int column, int row) {
    if (!insideGrid(grid, column, row)) return OutsideCell;
    return grid.cells[static_cast<size_t>(column) * grid.rows + row];
}

void clearGridKeepTaken(AreaGrid& grid) {
    for (MapCell& c : grid.cells) {
        c.kind = 0;
        c.reservedA = 0;
        c.reservedB = 0;
        c.solid = 0;
    }
}

namespace {

int32_t le32(const uint8_t* b) {
    return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                                static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
}

// Sequential reads through a buffer, three bytes at a time.
struct PixelReader {
    BinaryFile& file;
    uint8_t buffer[3 * 4096];
    size_t filled = 0, at = 0;
    bool next(uint8_t pixel[3]) {
        for (int i = 0; i < 3; ++i) {
            if (at == filled) {
                filled = readBytes(file, buffer, sizeof buffer);
                at = 0;
                if (filled == 0) return false;
            }
            pixel[i] = buffer[at++];
        }
        return true;
    }
};

}  // namespace

bool readMapBitmap(const std::string& path, int columns, int rows, MapClassifier classify) {
    BinaryFile file;
    if (!openForReading(file, path)) return false;
    uint8_t header[54];
    if (readBytes(file, header, sizeof header) == sizeof header) {
        const int32_t width = le32(header + 18);
        const int32_t height = le32(header + 22);
        PixelReader reader{file, {}, 0, 0};
        uint8_t bgr[3];
        bool more = width > 0 && height > 0;
        for (int32_t row = 0; more && row < height; ++row) {
            const int64_t cellRow = static_cast<int64_t>(height) - 1 - row;
            for (int32_t column = 0; column < width; ++column) {
                if (!reader.next(bgr)) {
                    more = false;
                    break;
                }
                if (column < columns && cellRow < rows)
                    classify(column, static_cast<int>(cellRow), bgr[2], bgr[1], bgr[0]);
            }
        }
    }
    closeFile(file);
    return true;
}
