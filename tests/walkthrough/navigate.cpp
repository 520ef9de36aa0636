/*
 * Finds a cheapest path over a grid and walks it by pressing arrow keys. The path finders all end
 * in findCheapestPath, which knows the map only through the callbacks it is given. walkTo
 * searches, takes the first cell of the path through stepOnto and searches again from wherever the
 * player then stands. A change of GameState during a step or a walk ends it as a failure.
 */
#include "navigate.h"

#include <functional>
#include <queue>

#include "driver.h"
#include "model/player.h"
#include "platform/keys.h"
#include "shell/game.h"

Cell playerCell() { return {Player.viewX + Player.x, Player.viewY + Player.y}; }

std::vector<Cell> findPath(Cell from, Cell to, int columns, int rows, const StepAllowed& allowed) {
    if (from == to) return {};
    return findPathToAny(from, [to](Cell c) { return c == to; }, columns, rows, allowed);
}

std::vector<Cell> findPathToAny(Cell from, const std::function<bool(Cell)>& wanted, int columns, int rows,
                                const StepAllowed& allowed) {
    // With each allowed step costing 1, the cheapest path is also the shortest.
    return findCheapestPath(from, wanted, columns, rows, [&allowed](Cell f, Cell t) { return allowed(f, t) ? 1 : -1; });
}

std::vector<Cell> findCheapestPath(Cell from, const std::function<bool(Cell)>& wanted, int columns, int rows,
                                   const StepCost& cost) {
    // Cells are numbered column by column: with 20 rows, {3, 5} is 65, and 65 / 20 and 65 % 20
    // give 3 and 5 back.
    const auto index = [rows](Cell c) { return c.column * rows + c.row; };
    const auto inside = [columns, rows](Cell c) { return c.column >= 0 && c.row >= 0 && c.column < columns && c.row < rows; };
    if (!inside(from)) return {};
    const size_t size = static_cast<size_t>(columns) * rows;
    // -1 marks a cell not reached yet, so a real cost must never be negative.
    std::vector<int> cameFrom(size, -1), spent(size, -1);
    using Entry = std::pair<int, int>;  // cost so far, cell index
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> frontier;
    frontier.push({0, index(from)});
    spent[index(from)] = 0;
    cameFrom[index(from)] = index(from);
    const int dx[4] = {0, 0, -1, 1}, dy[4] = {-1, 1, 0, 0};
    int goal = -1;
    while (!frontier.empty()) {
        const auto [soFar, at] = frontier.top();
        frontier.pop();
        // A cell reached again more cheaply is queued twice; the dearer entry is stale and is
        // dropped here.
        if (soFar != spent[at]) continue;
        const Cell c{at / rows, at % rows};
        // The start never counts as the goal, even if it is wanted, so an empty path always means
        // none was found.
        if (!(c == from) && wanted(c)) {
            goal = at;
            break;
        }
        for (int d = 0; d < 4; ++d) {
            const Cell n{c.column + dx[d], c.row + dy[d]};
            if (!inside(n)) continue;
            const int step = cost(c, n);
            if (step < 0) continue;
            const int total = soFar + step;
            if (spent[index(n)] >= 0 && spent[index(n)] <= total) continue;
            spent[index(n)] = total;
            cameFrom[index(n)] = at;
            frontier.push({total, index(n)});
        }
    }
    if (goal < 0) return {};
    std::vector<Cell> path;
    for (int at = goal; at != index(from); at = cameFrom[at]) path.insert(path.begin(), Cell{at / rows, at % rows});
    return path;
}

namespace {
int arrowFor(int dx, int dy) {
    if (dy < 0) return KeyUp;
    if (dy > 0) return KeyDown;
    if (dx < 0) return KeyLeft;
    return KeyRight;
}
}  // namespace

bool stepOnto(Cell next) {
    const Cell here = playerCell();
    const int state = GameState;
    const int key = arrowFor(next.column - here.column, next.row - here.row);
    pressKey(key);
    long waited = 0;
    do {
        tick();
        // At least one tick and at most six pass before the step counts as refused, as by a
        // blocked cell.
        waited += 10;
    } while (Player.stepX == 0 && Player.stepY == 0 && GameState == state && waited < 60);
    releaseKey(key);
    if (GameState != state) return false;
    if (Player.stepX == 0 && Player.stepY == 0) return false;
    // The wait also ends when the game is waiting, so the cell is compared below: a step that
    // ended elsewhere is a failure.
    tickUntil([state] { return (Player.stepX == 0 && Player.stepY == 0) || GameState != state || gameIsWaiting(); }, 1000,
              "a step never ended");
    return GameState == state && playerCell() == next;
}

void pressToward(int dx, int dy) { holdKey(arrowFor(dx, dy), 30); }

bool walkTo(Cell target, int columns, int rows, const StepAllowed& allowed, int maxSteps,
            const std::function<bool(Cell next)>& safe) {
    const int state = GameState;
    for (int steps = 0; steps < maxSteps && GameState == state; ++steps) {
        const Cell here = playerCell();
        if (here == target) return true;
        const std::vector<Cell> path = findPath(here, target, columns, rows, allowed);
        if (path.empty()) return false;
        // Each wait uses up one of maxSteps, and the path is searched anew after it.
        if (safe && !safe(path.front())) {
            tick();
            continue;
        }
        // The result can be ignored: the next pass reads the player's cell and the state again.
        stepOnto(path.front());
    }
    // The last permitted step may be the one that arrives, after the loop's own check.
    return playerCell() == target && GameState == state;
}
