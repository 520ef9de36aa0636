// Finding and walking paths over the live map of the area the player is in.
#pragma once

#include <functional>
#include <vector>

struct Cell {
    int column = 0;
    int row = 0;
    bool operator==(const Cell& other) const { return column == other.column && row == other.row; }
};

// Whether one step from `from` to the neighbouring cell `to` may be taken now.
using StepAllowed = std::function<bool(Cell from, Cell to)>;

// The player's cell in map coordinates.
Cell playerCell();
// The shortest path of single steps (excluding `from`, ending on `to`), or an empty list.
std::vector<Cell> findPath(Cell from, Cell to, int columns, int rows, const StepAllowed& allowed);
// What one step from `from` to the neighbouring cell `to` costs now; negative: it may not be taken.
using StepCost = std::function<int(Cell from, Cell to)>;

// The cheapest path to a cell for which `wanted` holds, or an empty list.
std::vector<Cell> findCheapestPath(Cell from, const std::function<bool(Cell)>& wanted, int columns, int rows,
                                   const StepCost& cost);
// The shortest path to the nearest cell for which `wanted` holds, or an empty list.
std::vector<Cell> findPathToAny(Cell from, const std::function<bool(Cell)>& wanted, int columns, int rows,
                                const StepAllowed& allowed);
// Takes one step onto a neighbouring cell: presses the arrow until the step starts, then waits
// for it to end. Returns false when the step did not start or the game state changed.
bool stepOnto(Cell next);
// Presses the arrow once towards (dx, dy) and waits; for the edges that lead out of an area.
void pressToward(int dx, int dy);

// Walks to the target along a path found afresh before every step (the map changes as the
// player digs and things move). `safe`, when given, is asked before each step and the player
// waits where he stands while it says no. Returns false when no path is left, the game state
// changes on the way, or maxSteps are used up.
bool walkTo(Cell target, int columns, int rows, const StepAllowed& allowed, int maxSteps = 400,
            const std::function<bool(Cell next)>& safe = nullptr);
