#include "navigate.h"

#include <queue>

#include "driver.h"
#include "model/player.h"
#include "platform/platform.h"
#include "shell/game.h"

Cell playerCell() { return {Player.viewX + Player.x, Player.viewY + Player.y}; }

std::vector<Cell> findPath(Cell from, Cell to, int columns, int rows, const StepAllowed& allowed) {
    if (from == to) return {};
    return findPathToAny(from, [to](Cell c) { return c == to; }, columns, rows, allowed);
}

std::vector<Cell> findPathToAny(Cell from, const std::function<bool(Cell)>& wanted, int columns, int rows,
                                const StepAllowed& allowed) {
    const auto index = [rows](Cell c) { return c.column * rows + c.row; };
    const auto inside = [columns, rows](Cell c) { return c.column >= 0 && c.row >= 0 && c.column < columns && c.row < rows; };
    if (!inside(from)) return {};
    std::vector<int> cameFrom(static_cast<size_t>(columns) * rows, -1);
    std::queue<Cell> frontier;
    frontier.push(from);
    cameFrom[index(from)] = index(from);
    const int dx[4] = {0, 0, -1, 1}, dy[4] = {-1, 1, 0, 0};
    bool found = false;
    Cell to = from;
    while (!frontier.empty()) {
        const Cell c = frontier.front();
        frontier.pop();
        if (!(c == from) && wanted(c)) {
            to = c;
            found = true;
            break;
        }
        for (int d = 0; d < 4; ++d) {
            const Cell n{c.column + dx[d], c.row + dy[d]};
            if (!inside(n) || cameFrom[index(n)] >= 0 || !allowed(c, n)) continue;
            cameFrom[index(n)] = index(c);
            frontier.push(n);
        }
    }
    if (!found) return {};
    std::vector<Cell> path;
    for (Cell c = to; !(c == from); c = {cameFrom[index(c)] / rows, cameFrom[index(c)] % rows}) path.insert(path.begin(), c);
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
        waited += 10;
    } while (Player.stepX == 0 && Player.stepY == 0 && GameState == state && waited < 60);
    releaseKey(key);
    if (GameState != state) return false;
    if (Player.stepX == 0 && Player.stepY == 0) return false;
    tickUntil([state] { return (Player.stepX == 0 && Player.stepY == 0) || GameState != state; }, 1000, "a step never ended");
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
        if (safe && !safe(path.front())) {
            tick();
            continue;
        }
        stepOnto(path.front());
    }
    return playerCell() == target && GameState == state;
}
