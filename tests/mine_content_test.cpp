// The shipped mine and shop maps keep the promises the game relies on.
#include <gtest/gtest.h>

#include <map>
#include <queue>
#include <string>
#include <set>
#include <utility>

#include "excursions/mine.h"
#include "excursions/shop.h"
#include "model/grid.h"
#include "model/inventory.h"
#include "model/player.h"
#include "model/tasks.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "shell/game.h"
#include "support.h"
#include "town/town.h"
#include "ui/messages.h"

namespace {

constexpr int MineColumns = 60, MineRows = 39;

int SpikeMarkers = 0;
void countSpikeMarkers(int, int, int red, int green, int blue) { SpikeMarkers += red == 0 && green == 0 && blue == 255; }

std::set<Cell> cellsOfKind(int kind) {
    std::set<Cell> found;
    for (int c = 0; c < MineColumns; ++c)
        for (int r = 0; r < MineRows; ++r)
            if (gridCell(TownGrid, c, r).kind == kind) found.insert({c, r});
    return found;
}

// The shipped mine as a first visit finds it: every diamond there, every spike at its start.
void loadFreshMine() {
    createGrid(TownGrid, GridColumns, GridRows);
    forgetMineDiamonds();
    for (Spike& s : SpikeTable) s = Spike{};
    loadMineMap();
}

TEST(ShippedMine, ItLoadsClosedAllRoundWithNoMoreSpikesThanTheTableHolds) {
    GameFolder folder;
    loadFreshMine();
    for (int c = 0; c < MineColumns; ++c) {
        EXPECT_EQ(gridCell(TownGrid, c, 0).solid, 1) << "top edge at " << c;
        EXPECT_EQ(gridCell(TownGrid, c, MineRows - 1).solid, 1) << "bottom edge at " << c;
    }
    for (int r = 0; r < MineRows; ++r) {
        EXPECT_EQ(gridCell(TownGrid, 0, r).solid, 1) << "left edge at " << r;
        EXPECT_EQ(gridCell(TownGrid, MineColumns - 1, r).solid, 1) << "right edge at " << r;
    }
    SpikeMarkers = 0;
    EXPECT_TRUE(readMapBitmap("maps/mine.bmp", GridColumns, GridRows, countSpikeMarkers));
    EXPECT_GT(SpikeMarkers, 0);
    EXPECT_LE(SpikeMarkers, SpikeCount);
    // No boulder hangs over an open tunnel, to come down the moment its page is shown.
    for (auto [c, r] : cellsOfKind(MineBoulder)) EXPECT_NE(gridCell(TownGrid, c, r + 1).kind, MineEmpty) << c << "," << r;
}

TEST(ShippedMine, EveryHoleHasAnExitBelowItAndEveryExitAHoleAboveIt) {
    GameFolder folder;
    createGrid(TownGrid, GridColumns, GridRows);
    resetTasks(-1);
    loadTownMap();
    std::set<Cell> holes;
    for (int c = 0; c < MineColumns; ++c)
        for (int r = 0; r < MineRows; ++r)
            if (gridCell(TownGrid, c, r).kind == TownMineHole) holes.insert({c, r});
    forgetMineDiamonds();
    loadMineMap();
    const std::set<Cell> exits = cellsOfKind(MineExit);
    EXPECT_EQ(holes, exits);
    EXPECT_TRUE(holes.count({9, 16}));
    EXPECT_TRUE(holes.count({50, 33}));
    // One way up per page, so the player comes back up the hole he climbs down.
    std::set<int> pages;
    for (auto [c, r] : exits) EXPECT_TRUE(pages.insert(c / 20 + 3 * (r / 13)).second) << c << "," << r;
}

TEST(ShippedMine, SeventyDiamondsOrMoreCanBeReachedFromTheExits) {
    GameFolder folder;
    createGrid(TownGrid, GridColumns, GridRows);
    forgetMineDiamonds();
    loadMineMap();
    const std::set<Cell> exits = cellsOfKind(MineExit);
    std::set<Cell> seen(exits.begin(), exits.end());
    std::queue<Cell> next;
    for (const Cell& e : exits) next.push(e);
    while (!next.empty()) {
        auto [c, r] = next.front();
        next.pop();
        for (auto [dc, dr] : {Cell{0, -1}, {0, 1}, {-1, 0}, {1, 0}}) {
            const Cell n{c + dc, r + dr};
            if (gridCell(TownGrid, n.first, n.second).solid || seen.count(n)) continue;
            seen.insert(n);
            next.push(n);
        }
    }
    int reachable = 0, pagesWithDiamonds = 0;
    int perPage[9] = {};
    for (const Cell& d : cellsOfKind(MineDiamond)) {
        if (!seen.count(d)) continue;
        ++reachable;
        ++perPage[d.first / 20 + 3 * (d.second / 13)];
    }
    for (int n : perPage) pagesWithDiamonds += n > 0;
    EXPECT_GE(reachable, 70);
    EXPECT_GE(pagesWithDiamonds, 5);
}

// Spikes roam only open tunnel. Every spike's tunnel lies within its own page, away from the
// page's left column and top row, where a spike is not drawn: no spike comes at the player from
// a page he cannot see, and none is ever unseen on the page he is on.
TEST(ShippedMine, EverySpikeKeepsToATunnelInsideItsPageWhereItIsAlwaysSeen) {
    GameFolder folder;
    loadFreshMine();
    int spikes = 0;
    for (const Spike& s : SpikeTable) {
        if (!s.kind) continue;
        ++spikes;
        const int page = s.x / 20 + 3 * (s.y / 13);
        const auto tunnel = reachable({s.x, s.y}, MineColumns, MineRows, [](int c, int r) {
            return gridCell(TownGrid, c, r).kind == MineEmpty && !gridCell(TownGrid, c, r).solid;
        });
        for (auto [c, r] : tunnel) {
            EXPECT_EQ(c / 20 + 3 * (r / 13), page) << "the spike from " << s.x << "," << s.y << " reaches " << c << "," << r;
            EXPECT_TRUE(c % 20 != 0 && r % 13 != 0) << "the spike from " << s.x << "," << s.y << " rests unseen at " << c
                                                    << "," << r;
        }
    }
    EXPECT_GT(spikes, 0);
}

// A greedy newcomer: from the hole he climbed down, he walks to the nearest diamond he can reach
// without ever standing under a boulder or stepping into a spike's tunnel, and he sees only the
// page he is on. When his page has no such diamond left he crosses into the nearest page he has
// not been on this visit; when there is none, or his bag holds what the shop's goods cost, he
// goes home by the nearest exit he has seen. He plays by the real mine, pass by pass.
struct GreedyNewcomer {
    std::set<int> pagesSeen;
    std::string ending;  // how the last visit ended, for the failure message

    static int pageOf(Cell c) { return c.first / 20 + 3 * (c.second / 13); }
    static Cell here() { return {Player.viewX + Player.x, Player.viewY + Player.y}; }
    static const MapCell& at(Cell c) { return gridCell(static_cast<const AreaGrid&>(TownGrid), c.first, c.second); }

    // Under a boulder: one above him, or one that only empty cells of his page keep from him.
    static bool underABoulder(Cell c) {
        for (int r = c.second - 1; r >= 0 && pageOf({c.first, r}) == pageOf(c); --r) {
            const int kind = at({c.first, r}).kind;
            if (kind == MineBoulder) return true;
            if (kind != MineEmpty) return false;
        }
        return false;
    }
    // The tunnels roamed by the spikes of the pages he has seen: every empty cell joined to one
    // through empty cells.
    std::set<Cell> spikePaths() const {
        std::set<Cell> paths;
        std::queue<Cell> next;
        for (const Spike& s : SpikeTable)
            if (s.kind && pagesSeen.count(pageOf({s.x, s.y})))
                for (Cell c : {Cell{s.x, s.y}, Cell{s.x + s.stepX, s.y + s.stepY}})
                    if (paths.insert(c).second) next.push(c);
        while (!next.empty()) {
            auto [c, r] = next.front();
            next.pop();
            for (auto [dc, dr] : {Cell{0, -1}, {0, 1}, {-1, 0}, {1, 0}}) {
                const Cell n{c + dc, r + dr};
                if (n.first < 0 || n.second < 0 || n.first >= MineColumns || n.second >= MineRows) continue;
                if (at(n).kind != MineEmpty || at(n).solid || !paths.insert(n).second) continue;
                next.push(n);
            }
        }
        return paths;
    }
    // The first step of the shortest safe way to a cell `wanted` says yes to, over the pages `over`
    // says yes to; {-1, -1} when there is none. Of a page he has not seen he knows nothing: he
    // steps in wherever the rock lets him.
    template <typename Wanted, typename Over>
    Cell firstStep(Wanted wanted, Over over) const {
        const Cell start = here();
        const std::set<Cell> spikes = spikePaths();
        std::map<Cell, Cell> cameFrom{{start, start}};
        std::queue<Cell> next;
        next.push(start);
        while (!next.empty()) {
            const Cell c = next.front();
            next.pop();
            if (c != start && wanted(c)) {
                Cell step = c;
                while (cameFrom[step] != start) step = cameFrom[step];
                return step;
            }
            for (auto [dc, dr] : {Cell{0, -1}, {0, 1}, {-1, 0}, {1, 0}}) {
                const Cell n{c.first + dc, c.second + dr};
                if (n.first < 0 || n.second < 0 || n.first >= MineColumns || n.second >= MineRows) continue;
                if (!over(pageOf(n)) || cameFrom.count(n) || at(n).solid) continue;
                if (pagesSeen.count(pageOf(n)) && (spikes.count(n) || underABoulder(n))) continue;
                if (dr > 0 && at({c.first, c.second - 1}).kind == MineBoulder) continue;  // Down brings it down
                if (dr < 0 && at(c).kind == MineExit) continue;  // Up on an exit climbs out
                cameFrom[n] = c;
                next.push(n);
            }
        }
        return {-1, -1};
    }

    // One step onto a neighbouring cell: the arrow held for one pass, then the step runs out.
    static void stepTo(Cell to) {
        const Cell from = here();
        const int key = to.second < from.second ? KeyUp : to.second > from.second ? KeyDown
                        : to.first < from.first ? KeyLeft : KeyRight;
        holdOnly({key});
        frame();
        holdOnly({});
        for (int n = 0; n < 40 && GameState == StateMine && (Player.stepX || Player.stepY); ++n) frame();
    }
    static void frame() {
        mineInputStep();
        mineWorldStep();
    }

    // One visit from the hole over `exit`; returns the diamonds in the bag when he is back up.
    int visit(Cell exit, int enough) {
        placePlayer(exit.first / 20 * 20, exit.second / 13 * 13, exit.first % 20, exit.second % 13);
        snapshotInventory();
        loadMineMap();
        placeAtMineExit();
        GameState = StateMine;
        pagesSeen = {pageOf(here())};
        ending.clear();
        for (int steps = 0; steps < 3000 && GameState == StateMine; ++steps) {
            const int page = pageOf(here());
            pagesSeen.insert(page);
            Cell step{-1, -1};
            if (itemCount("Diamond") < enough) {
                step = firstStep([](Cell c) { return at(c).kind == MineDiamond; },
                                 [page](int p) { return p == page; });
                if (step.first < 0)
                    step = firstStep([this](Cell c) { return !pagesSeen.count(pageOf(c)); },
                                     [this, page](int p) { return p == page || !pagesSeen.count(p); });
            }
            if (step.first < 0) {
                if (at(here()).kind == MineExit) {
                    holdOnly({KeyUp});
                    frame();
                    holdOnly({});
                    break;
                }
                step = firstStep([](Cell c) { return at(c).kind == MineExit; },
                                 [this](int p) { return pagesSeen.count(p) > 0; });
            }
            if (step.first < 0) break;  // nowhere safe to go: he is stuck down here
            const int before = itemCount("Diamond");
            stepTo(step);
            if (GameState != StateMine && itemCount("Diamond") <= before && ending.empty())
                ending = StatusLine + " at " + std::to_string(step.first) + "," + std::to_string(step.second);
        }
        if (GameState == StateMine) {
            ending = "stuck at " + std::to_string(here().first) + "," + std::to_string(here().second);
            // Stuck: he gives up the visit as a hit would.
            restoreInventory();
            settleMineDiamonds(0);
            GameState = StateTown;
        }
        return itemCount("Diamond");
    }
};

// The first holes a newcomer meets are the three on the screens his first errands cross: the
// maze's, just south of Mr Oldman's cottage; the main street's, on the way to the fish lake; and
// the woods', over the path into the forest. In whatever order he takes them, three visits
// bring home what the shop's goods cost, and no visit ends in a hit.
TEST(ShippedMine, AGreedyNewcomerBringsHomeWhatTheShopAsksInThreeVisitsFromTheFirstHoles) {
    GameFolder folder;
    openHeadlessScreen();
    answerEveryWait(KeySpace);
    createGrid(TownGrid, GridColumns, GridRows);
    loadMineArt();
    const int price = 5 + 5 + 5 + 40;  // milk, oats, sweets and the Fire Stone
    const Cell firstHoles[] = {{9, 16}, {25, 16}, {13, 29}};
    for (Cell a : firstHoles)
        for (Cell b : firstHoles)
            for (Cell c : firstHoles) {
                forgetMineDiamonds();
                for (Spike& s : SpikeTable) s = Spike{};
                resetInventory();
                GreedyNewcomer newcomer;
                std::string trips;
                for (Cell hole : {a, b, c}) {
                    const int before = itemCount("Diamond");
                    if (before >= price) break;
                    const int after = newcomer.visit(hole, price);
                    trips += " " + std::to_string(hole.first) + "," + std::to_string(hole.second) + ": " +
                             std::to_string(after - before);
                    if (!newcomer.ending.empty()) trips += " (" + newcomer.ending + ")";
                    trips += ";";
                    EXPECT_EQ(newcomer.ending, "") << "a careful newcomer came to grief, visits" << trips;
                }
                EXPECT_GE(itemCount("Diamond"), price) << "visits" << trips;
            }
    headlessSetClockHook(nullptr);
}

TEST(ShippedShop, ItFitsOneScreenAndSellsEveryWareFromAPlatformOnABoundedWalkway) {
    GameFolder folder;
    const std::string bytes = readFileText("maps/shop.bmp");
    ASSERT_GE(bytes.size(), 54u);
    auto le32 = [&bytes](size_t at) {
        return int(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8 | uint8_t(bytes[at + 2]) << 16 |
                   uint8_t(bytes[at + 3]) << 24);
    };
    EXPECT_LE(le32(18), 20);
    EXPECT_LE(le32(22), 13);
    resetInventory();
    loadShopMap();
    // The walkway: open from the door at column 0, closed before the screen's right edge.
    int end = 0;
    while (end < 19 && shopCell(end + 1, 11) == ShopFloor) ++end;
    EXPECT_GE(end, 1);
    EXPECT_LT(end, 19);
    std::set<int> wares;
    for (int x = 0; x <= end; ++x) {
        const int ware = shopCell(x, 8);
        if (ware < ShopMilk || ware > ShopFireStone) continue;
        EXPECT_EQ(shopCell(x, 12), ShopPlatform) << "no platform under the ware at " << x;
        wares.insert(ware);
    }
    EXPECT_EQ(wares, (std::set<int>{ShopMilk, ShopOats, ShopSweets, ShopFireStone}));
    for (int x = 0; x < 20; ++x)
        for (int y = 0; y < 13; ++y) EXPECT_LE(shopCell(x, y), ShopSeeThrough) << x << "," << y;
}

}  // namespace
