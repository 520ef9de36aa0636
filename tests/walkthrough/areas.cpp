#include "areas.h"

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>

#include "driver.h"
#include "excursions/forest.h"
#include "excursions/lake.h"
#include "excursions/mine.h"
#include "excursions/shop.h"
#include "model/grid.h"
#include "model/inventory.h"
#include "model/player.h"
#include "mountain/mountain.h"
#include "platform/keys.h"
#include "shell/game.h"

namespace {

int manhattan(Cell a, Cell b) { return std::abs(a.column - b.column) + std::abs(a.row - b.row); }

// A hit stops the game on a notice until Space: answer it; the player is then back in the town.
bool answeredHit() {
    if (!gameIsWaiting()) return false;
    answerWaits(3);
    return true;
}

// How many cells away the nearest moving danger is (a spike, a ghost); large when there is none.
using Danger = std::function<int(Cell)>;

// Walks a path found afresh before every step towards the cheapest cell that `wanted` picks.
// `allowed` is the map's rule; `cost` prices each step by how dangerous it is just now (negative:
// not now). The player steps on while the next cell is at least `keepAway` from every danger;
// otherwise he steps aside, away from it, if that helps, or waits. Returns false when nothing
// wanted can be reached, or the player was hit on the way.
bool walkToNearest(const std::function<bool(Cell)>& wanted, int columns, int rows, const StepAllowed& allowed,
                   const StepCost& cost, const Danger& danger, int keepAway, int maxTicks = 60000) {
    const int state = GameState;
    const int dx[4] = {0, 0, -1, 1}, dy[4] = {-1, 1, 0, 0};
    Cell target{-1, -1};  // the wanted cell chosen; taking what lies there may change it
    for (int ticks = 0; ticks < maxTicks && GameState == state;) {
        if (answeredHit()) return false;
        const Cell here = playerCell();
        if (here == target || wanted(here)) return true;
        std::vector<Cell> path;
        if (target.column >= 0) path = findCheapestPath(here, [target](Cell c) { return c == target; }, columns, rows, cost);
        if (path.empty() || !wanted(target)) {
            path = findCheapestPath(here, wanted, columns, rows, cost);
            target = path.empty() ? Cell{-1, -1} : path.back();
        }
        if (std::getenv("TW_WALK_TRACE"))
            std::fprintf(stderr, "at (%d,%d) path %zu to (%d,%d), danger %d\n", here.column, here.row, path.size(),
                         path.empty() ? -1 : path.back().column, path.empty() ? -1 : path.back().row, danger(here));
        if (path.empty() && findPathToAny(here, wanted, columns, rows, allowed).empty()) return false;
        if (!path.empty() && danger(path.front()) >= keepAway) {
            stepOnto(path.front());
            ticks += 15;
            continue;
        }
        Cell aside = here;
        if (danger(here) < keepAway)
            for (int d = 0; d < 4; ++d) {
                const Cell n{here.column + dx[d], here.row + dy[d]};
                if (allowed(here, n) && danger(n) > danger(aside)) aside = n;
            }
        if (aside == here) {
            tick();
            ++ticks;
        } else {
            stepOnto(aside);
            ticks += 15;
        }
    }
    return GameState == state && wanted(playerCell());
}

// ---------------------------------------------------------------------------------------------
// The mine: the town's grid holds it while the player is down there.
const MapCell& mineCell(Cell c) { return gridCell(static_cast<const AreaGrid&>(TownGrid), c.column, c.row); }

// A boulder above an empty cell falls into it: on the shown page at once, on the page above as
// soon as it is shown.
bool boulderWouldFallInto(Cell c) {
    if (mineCell(c).kind != MineEmpty && mineCell(c).kind != MineExit) return false;
    for (int row = c.row - 1; row >= 0 && row >= c.row - 13; --row) {
        const int kind = mineCell({c.column, row}).kind;
        if (kind == MineBoulder) return true;
        if (kind != MineEmpty) return false;
    }
    return false;
}

bool mineStep(Cell from, Cell to) {
    if (mineCell(to).solid) return false;
    const bool boulderOverFrom = mineCell({from.column, from.row - 1}).kind == MineBoulder;
    if (to.row > from.row && boulderOverFrom) return false;  // Down under a boulder brings it down
    if (to.row < from.row && mineCell({to.column, to.row - 1}).kind == MineBoulder) return false;  // a trap
    return !boulderWouldFallInto(to);
}

int spikeDistance(Cell c) {
    int nearest = 99;
    for (const Spike& s : SpikeTable)
        if (s.kind) nearest = std::min({nearest, manhattan(c, {s.x, s.y}), manhattan(c, {s.x + s.stepX, s.y + s.stepY})});
    return nearest;
}

// Spikes roam only the open tunnels, so digging through earth is the safer way; a cell under a
// boulder is passed only when it must be, as leaving it brings the boulder down behind.
int mineCost(Cell from, Cell to) {
    if (!mineStep(from, to)) return -1;
    const int nearestSpike = spikeDistance(to);
    if (nearestSpike <= 1) return -1;
    int cost = 1;
    if (mineCell(to).kind == MineEmpty) cost += 3;
    if (nearestSpike == 2) cost += 20;
    if (mineCell({to.column, to.row - 1}).kind == MineBoulder) cost += 40;
    return cost;
}

// ---------------------------------------------------------------------------------------------
// The shop: one row to walk along.
int wareKind(const char* item) {
    if (std::strcmp(item, "Milk") == 0) return ShopMilk;
    if (std::strcmp(item, "Oats") == 0) return ShopOats;
    if (std::strcmp(item, "Sweets") == 0) return ShopSweets;
    return ShopFireStone;
}

void walkShopTo(int column) {
    while (Player.x != column) {
        const int next = Player.x + (column > Player.x ? 1 : -1);
        check(shopCell(next, Player.y) == ShopFloor, "the shop's walkway is blocked at column " + std::to_string(next));
        check(stepOnto({next, Player.y}), "could not step along the shop");
    }
}

// ---------------------------------------------------------------------------------------------
// The forest.
const MapCell& forestCell(Cell c) { return gridCell(static_cast<const AreaGrid&>(ForestGrid), c.column, c.row); }

bool forestStep(Cell, Cell to) { return !forestCell(to).solid; }

bool onHuntingPage(Cell c) {
    return c.column >= HuntingViewX && c.column < HuntingViewX + 20 && c.row >= HuntingViewY && c.row < HuntingViewY + 13;
}

// How near the nearest ghost is to a cell (or to where it is heading), counting only hunters
// or only wanderers. Grass2 keeps them off, so a trail cell is always safe.
int ghostDistance(Cell c, bool hunters) {
    if (forestCell(c).kind == ForestGrass2) return 99;
    int nearest = 99;
    for (const Ghost& g : GhostTable) {
        if (g.kind == GhostFree || (g.kind == GhostHunter) != hunters) continue;
        nearest = std::min({nearest, manhattan(c, {g.x, g.y}), manhattan(c, {g.x + g.stepX, g.y + g.stepY})});
    }
    return nearest;
}

int nearestGhost(Cell c) { return std::min(ghostDistance(c, true), ghostDistance(c, false)); }

// Ghosts drift a pixel a pass and the player walks two. Paths keep off the cells next to a ghost
// and go round the hunters' page when they can.
int forestCost(Cell from, Cell to) {
    if (!forestStep(from, to)) return -1;
    const int nearest = nearestGhost(to);
    if (nearest <= 1) return -1;
    int cost = 1;
    if (nearest == 2) cost += 10;
    if (onHuntingPage(to)) cost += 30;
    return cost;
}

// ---------------------------------------------------------------------------------------------
// The mountain, seen from the side.
const MapCell& mountainCell(Cell c) { return gridCell(static_cast<const AreaGrid&>(MountainGrid), c.column, c.row); }

bool mountainStep(Cell from, Cell to) {
    if (to.row > 51 || to.column > 79) return false;
    const MapCell& target = mountainCell(to);
    if (to.column == from.column) return target.kind == MountainLadder || target.kind == MountainPath;
    if (target.kind == MountainPath) return true;
    if (target.solid) return false;
    const MapCell& below = mountainCell({to.column, to.row + 1});
    if (mountainCell(from).kind == MountainLadder) return below.solid != 0;
    return below.solid != 0 || below.kind == MountainLadder;
}

// The monsters move by fixed rules, so where they will be can be worked out: copies of them are
// moved forward frame by frame beside the player's planned path.
struct MonsterCopy {
    int x, y, stepX, offsetX, offsetY;
};

std::vector<MonsterCopy> monstersNow() {
    std::vector<MonsterCopy> copies;
    for (const Spider& s : SpiderTable)
        if (s.kind) copies.push_back({s.x, s.y, s.stepX, s.offsetX, s.offsetY});
    return copies;
}

void moveMonster(MonsterCopy& m) {
    m.offsetX += m.stepX;
    if (std::abs(m.offsetX) == 32) {
        m.offsetX = 0;
        m.x += m.stepX;
    }
    if (m.offsetX == 0 && m.offsetY == 0) {
        const MapCell& ahead = mountainCell({m.x + m.stepX, m.y});
        const MapCell& ground = mountainCell({m.x + m.stepX, m.y + 1});
        if (ahead.solid || ground.kind == MountainEmpty || ground.kind == MountainCaveWall) m.stepX = -m.stepX;
    }
}

bool touches(const MonsterCopy& m, int px, int py) {
    const int sx = m.x * 32 + m.offsetX + 8, sy = m.y * 32 + m.offsetY;
    return std::abs(px - sx) <= 16 && std::abs(py - sy) <= 31;
}

// Whether walking `path` from now on (15 frames a step), then standing at its end for `linger`
// frames, keeps clear of every monster.
bool pathIsClear(Cell from, const std::vector<Cell>& path, int linger) {
    std::vector<MonsterCopy> monsters = monstersNow();
    Cell at = from;
    const auto clearAt = [&monsters](int px, int py) {
        for (MonsterCopy& m : monsters) moveMonster(m);
        for (const MonsterCopy& m : monsters)
            if (touches(m, px, py)) return false;
        return true;
    };
    for (const Cell& next : path) {
        for (int frame = 1; frame <= 15; ++frame) {
            const int offset = frame == 15 ? 32 : 2 * frame;
            const int px = at.column * 32 + (next.column - at.column) * offset + 8;
            const int py = at.row * 32 + (next.row - at.row) * offset;
            if (!clearAt(px, py)) return false;
        }
        at = next;
    }
    for (int frame = 0; frame < linger; ++frame)
        if (!clearAt(at.column * 32 + 8, at.row * 32)) return false;
    return true;
}

// Goes along the path while the monsters allow it: the next few steps and a short rest after
// them must be clear; else the player waits where he is if that is clear, or steps back.
bool climbAlong(const std::function<bool(Cell)>& wanted) {
    Cell previous = playerCell();
    for (int ticks = 0; ticks < 60000 && GameState == StateMountain;) {
        if (answeredHit()) return false;
        const Cell here = playerCell();
        if (wanted(here)) return true;
        std::vector<Cell> path = findPathToAny(here, wanted, 97, 65, mountainStep);
        if (path.empty()) return false;
        std::vector<Cell> ahead(path.begin(), path.begin() + std::min<size_t>(path.size(), 4));
        if (pathIsClear(here, ahead, ahead.size() == path.size() ? 60 : 24)) {
            previous = here;
            stepOnto(path.front());
            ticks += 15;
            // The monsters' ledges above the caves: a picture of the climb's hardest screen.
            constexpr int LedgesViewX = 60, LedgesViewY = 26;
            if (Player.viewX == LedgesViewX && Player.viewY == LedgesViewY &&
                !(here.column >= LedgesViewX && here.row >= LedgesViewY && here.row < LedgesViewY + 13)) {
                tick();
                ++ticks;
                shotNow("mountain-ledges");
            }
        } else if (pathIsClear(here, {}, 24)) {
            tick();
            ++ticks;
        } else if (!(previous == here) && mountainStep(here, previous) && pathIsClear(here, {previous}, 24)) {
            stepOnto(previous);
            previous = here;
            ticks += 15;
        } else {
            tick();
            ++ticks;
        }
    }
    return GameState == StateMountain && wanted(playerCell());
}

bool besideProfessor(Cell c) {
    for (int dx = -1; dx <= 1; ++dx)
        if (mountainCell({c.column + dx, c.row}).kind == MountainProfessor) return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// The lake: nothing there moves at random, so a drop can be tried out on copies first.
struct LakeCopy {
    LakeCreature creatures[LakeCreatureCount];
    int caught[LakeCreatureCount];
    WaterStoneRecord stone;
};

LakeCopy lakeNow() {
    LakeCopy copy{};
    for (int i = 0; i < LakeCreatureCount; ++i) {
        copy.creatures[i] = LakeCreatures[i];
        copy.caught[i] = FishCaught[i];
    }
    copy.stone = WaterStone;
    return copy;
}

void swim(int& x, int& direction) {
    x += direction;
    if (x <= 0) direction = 1;
    if (x >= 608) direction = -1;
}

bool hookTouches(int hookX, int hookY, int x, int y) {
    const int cx = hookX + 8, cy = hookY + 8;
    return cx > x && cx < x + 32 && cy > y && cy < y + 32;
}

int creaturesInLake() { return LakeMode == LakeFish ? 6 : LakeCreatureCount; }

// Moves every swimmer one frame; with the hook in the water, tests what it touches. Returns what
// was hooked this frame: fish counted, and 100 for the stone.
int lakeFrame(LakeCopy& lake, bool hookIn, int hookX, int hookY, int& speedY) {
    int hooked = 0;
    for (int i = 0; i < creaturesInLake(); ++i) {
        LakeCreature& c = lake.creatures[i];
        if (LakeMode == LakeFish && lake.caught[i] != FishSwimming) continue;
        swim(c.x, c.direction);
        if (hookIn && hookTouches(hookX, hookY, c.x, c.y)) {
            speedY = -2;
            if (LakeMode == LakeFish) {
                lake.caught[i] = FishOnHook;
                ++hooked;
            }
        }
    }
    if (LakeMode == LakeJellyfish && !lake.stone.taken && !lake.stone.hooked) {
        swim(lake.stone.x, lake.stone.direction);
        if (hookIn && hookTouches(hookX, hookY, lake.stone.x, lake.stone.y)) {
            speedY = -2;
            lake.stone.hooked = 1;
            hooked += 100;
        }
    }
    return hooked;
}

// What a drop from boat position boatX catches, the lake being `lake` when Space goes down now:
// the next pass arms the drop, the one after drops the hook.
int catchOfDrop(LakeCopy lake, int boatX, int waitFrames) {
    int speedY = 2;
    for (int f = 0; f < waitFrames + 1; ++f) lakeFrame(lake, false, 0, 0, speedY);
    const int boatY = Player.y;
    int hookX = boatX + 48, hookY = boatY + 8, hooked = 0;
    for (int f = 0; f < 1000; ++f) {
        hooked += lakeFrame(lake, true, hookX, hookY, speedY);
        hookY += speedY;
        if (hookY >= 416) speedY = -2;
        if (hookY == boatY + 8) break;
    }
    return hooked;
}

void holdOnlyArrow(int arrow) {
    for (int key : {KeyLeft, KeyRight})
        if (key != arrow && keyIsPressed(key)) releaseKey(key);
    if (arrow && !keyIsPressed(arrow)) pressKey(arrow);
}

// Rows to where a drop will catch something and drops the hook there; waits for it to come back.
void dropForCatch(int worthwhile) {
    for (int attempt = 0; attempt < 40; ++attempt) {
        // The nearest place from which a drop, made on arrival, catches enough.
        int target = -1;
        for (int distance = 0; distance <= 576 && target < 0; distance += 2)
            for (int sign : {1, -1}) {
                const int x = Player.x + sign * distance;
                if (x < 2 || x > 576) continue;
                if (catchOfDrop(lakeNow(), x, distance / 2) >= worthwhile) {
                    target = x;
                    break;
                }
            }
        if (target < 0) {
            tickFor(100);
            continue;
        }
        while (Player.x != target) {
            holdOnlyArrow(Player.x < target ? KeyRight : KeyLeft);
            tick();
            if (std::abs(Player.x - target) < 2) break;
        }
        holdOnlyArrow(0);
        if (catchOfDrop(lakeNow(), Player.x, 0) < worthwhile) continue;
        pressKey(KeySpace);
        tick();
        releaseKey(KeySpace);
        tickUntil([] { return HookDown == 1; }, 200, "the hook did not drop");
        tickUntil([] { return HookDown == 0; }, 5000, "the hook never came back");
        tick();
        return;
    }
    throw WalkthroughFailure{"nothing to catch in the lake"};
}

void rowAway() {
    holdOnlyArrow(KeyLeft);
    tickUntil([] { return GameState != StateLake; }, 10000, "Left at the edge did not leave the lake");
    holdOnlyArrow(0);
    tickFor(30);
}

}  // namespace

void fishInLake(int fish) {
    check(GameState == StateLake && LakeMode == LakeFish, "not at the fish lake");
    while (itemCount("Fish") < fish) dropForCatch(1);
    rowAway();
}

void hookWaterStone() {
    check(GameState == StateLake && LakeMode == LakeJellyfish, "not at the jellyfish lake");
    while (itemCount("Water_Stone") == 0) dropForCatch(100);
    rowAway();
}

bool collectMineDiamonds(int wanted) {
    const auto isDiamond = [](Cell c) { return mineCell(c).kind == MineDiamond; };
    while (GameState == StateMine && itemCount("Diamond") < wanted) {
        if (!walkToNearest(isDiamond, 60, 39, mineStep, mineCost, spikeDistance, 3)) break;
    }
    if (GameState != StateMine) return false;
    const auto isExit = [](Cell c) { return mineCell(c).kind == MineExit; };
    check(walkToNearest(isExit, 60, 39, mineStep, mineCost, spikeDistance, 3) || GameState != StateMine,
          "no way back to an exit");
    if (GameState != StateMine) return false;
    pressToward(0, -1);
    tickUntil([] { return GameState != StateMine; }, 500, "Up on the exit did not leave the mine");
    tickFor(30);
    return GameState == StateTown;
}

void buyInShop(const char* item) {
    check(GameState == StateShop, "not in the shop");
    tickUntil([] { return Player.stepX == 0; }, 1000, "the first step into the shop never ended");
    const int kind = wareKind(item);
    int column = -1;
    for (int x = 0; x < ShopColumns; ++x)
        if (shopCell(x, 12) == ShopPlatform && shopCell(x, 8) == kind) column = x;
    check(column >= 0, std::string("the shop sells no ") + item);
    walkShopTo(column);
    const int before = itemCount(item);
    holdKey(KeySpace, 20);
    tickFor(30);
    check(itemCount(item) == before + 1, std::string("could not buy ") + item);
}

void leaveShop() {
    tickUntil([] { return Player.stepX == 0; }, 1000, "a step in the shop never ended");
    walkShopTo(0);
    pressToward(-1, 0);
    tickUntil([] { return GameState == StateTown; }, 500, "Left at the door did not leave the shop");
    tickFor(30);
}

bool gatherInForest(int apples, int cherries, bool earthStone) {
    const auto wantedHere = [&](Cell c) {
        const int kind = forestCell(c).kind;
        return (kind == ForestRedApple && itemCount("Apple") < apples) ||
               (kind == ForestCherry && itemCount("Cherry") < cherries) ||
               (kind == ForestEarthStone && earthStone && itemCount("Earth_Stone") == 0);
    };
    while (GameState == StateForest) {
        if (!walkToNearest(wantedHere, 60, 39, forestStep, forestCost, nearestGhost, 2)) break;
    }
    if (GameState != StateForest) return false;
    const auto isExit = [](Cell c) { return c.column == 59 && !forestCell(c).solid; };
    walkToNearest(isExit, 60, 39, forestStep, forestCost, nearestGhost, 2);
    if (GameState != StateForest) return false;
    pressToward(1, 0);
    tickUntil([] { return GameState != StateForest; }, 500, "Right on the edge did not leave the forest");
    tickFor(30);
    return GameState == StateTown;
}

bool climbToProfessor() {
    check(GameState == StateMountain, "not on the mountain");
    return climbAlong(besideProfessor);
}

int talkToTheProfessor() {
    check(besideProfessor(playerCell()), "the professor is not here");
    holdKey(KeySpace, 20);
    return answerWaits(40);
}

bool climbDownHome() {
    const auto bottom = [](Cell c) { return c.row == 51; };
    if (!climbAlong(bottom)) return false;
    pressToward(0, 1);
    tickUntil([] { return GameState != StateMountain; }, 500, "Down on the bottom row did not lead home");
    tickFor(30);
    return GameState == StateTown;
}
