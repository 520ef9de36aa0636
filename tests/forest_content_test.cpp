// The shipped forest keeps its promises: it loads within the ghost table, it is open on its
// right edge exactly where the town's forest exit leads, closed everywhere else, and its fruit
// and the Earth Stone can be reached as the quests need them.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "excursions/forest.h"
#include "model/grid.h"
#include "model/tasks.h"
#include "support.h"
#include "town/town.h"

namespace {

const MapCell& forest(int column, int row) { return gridCell(static_cast<const AreaGrid&>(ForestGrid), column, row); }

// Every cell reachable from `start` over the 60 x 39 forest; `passable` decides a cell.
std::set<Cell> reachableInForest(Cell start, bool (*passable)(int, int)) { return reachable(start, 60, 39, passable); }

bool walkable(int c, int r) { return forest(c, r).solid == 0; }
bool ghostWalkable(int c, int r) { return forest(c, r).solid == 0 && forest(c, r).kind != ForestGrass2; }

int MarkerPixels = 0;
void countGhostMarkers(int, int, int red, int green, int blue) {
    const int rgb = red << 16 | green << 8 | blue;
    MarkerPixels += rgb == 0xFFFF00 || rgb == 0x8000FF;
}

struct ShippedForest : ::testing::Test {
    GameFolder folder;
    void SetUp() override {
        forgetForestPickings();
        resetTasks(-1);
        loadForestMap();
    }
};

TEST_F(ShippedForest, LoadsWithinTheGhostTableAndHoldsEnoughFruit) {
    MarkerPixels = 0;
    readMapBitmap("maps/forest.bmp", GridColumns, GridRows, countGhostMarkers);
    EXPECT_GT(MarkerPixels, 0);
    EXPECT_LE(MarkerPixels, GhostCount);
    int hunters = 0, apples = 0, cherries = 0, stones = 0, boulders = 0;
    for (const Ghost& g : GhostTable) hunters += g.kind == GhostHunter;
    for (int c = 0; c < 60; ++c)
        for (int r = 0; r < 39; ++r) {
            const int kind = forest(c, r).kind;
            apples += kind == ForestRedApple;
            cherries += kind == ForestCherry;
            stones += kind == ForestEarthStone;
            boulders += kind == ForestBoulder;
        }
    EXPECT_GE(hunters, 1);
    EXPECT_GE(apples, 4);
    EXPECT_GE(cherries, 4);
    EXPECT_EQ(stones, 1);
    EXPECT_EQ(boulders, 1);
}

TEST_F(ShippedForest, ItsRightEdgeIsOpenExactlyWhereTheTownsForestExitLeads) {
    createGrid(TownGrid, GridColumns, GridRows);
    loadTownMap();
    std::set<int> townExitRows;
    for (int r = 0; r < 39; ++r)
        if (!gridCell(TownGrid, 0, r).solid) townExitRows.insert(r);
    ASSERT_FALSE(townExitRows.empty());
    for (int r = 0; r < 39; ++r) EXPECT_EQ(forest(59, r).solid == 0, townExitRows.count(r) == 1) << "row " << r;
    for (int c = 0; c < 60; ++c) {
        EXPECT_EQ(forest(c, 0).solid, 1) << "top edge, column " << c;
        EXPECT_EQ(forest(c, 38).solid, 1) << "bottom edge, column " << c;
    }
    for (int r = 0; r < 39; ++r) EXPECT_EQ(forest(0, r).solid, 1) << "left edge, row " << r;
}

TEST_F(ShippedForest, FruitIsReachableFromTheWayInAndTheEarthStoneOnlyPastTheBoulder) {
    for (int row : {31, 32}) {
        const auto reach = reachableInForest({59, row}, walkable);
        int apples = 0, cherries = 0;
        for (auto [c, r] : reach) {
            apples += forest(c, r).kind == ForestRedApple;
            cherries += forest(c, r).kind == ForestCherry;
            EXPECT_NE(forest(c, r).kind, ForestEarthStone) << "the stone before the boulder opens";
        }
        EXPECT_GE(apples, 2) << row;
        EXPECT_GE(cherries, 2) << row;
    }
    TaskLog[TaskAncientArtifacts].state = TaskActive;
    loadForestMap();
    bool stone = false;
    for (auto [c, r] : reachableInForest({59, 31}, walkable)) stone |= forest(c, r).kind == ForestEarthStone;
    EXPECT_TRUE(stone);
    // No ghost can get to it, and none can reach the way out.
    for (const Ghost& g : GhostTable) {
        if (g.kind == GhostFree) continue;
        for (auto [c, r] : reachableInForest({g.x, g.y}, ghostWalkable)) {
            ASSERT_NE(forest(c, r).kind, ForestEarthStone) << "ghost from " << g.x << "," << g.y;
            ASSERT_LT(c, 59) << "ghost from " << g.x << "," << g.y;
        }
    }
}

// Ghosts never tread on the mossy trail, and a ghost touches only by coming into the player's
// cell. So a page change between two mossy cells can never bring the player into a ghost's
// reach before he has seen the page; and with every page's left column and top row tree or moss,
// no ghost is ever in the one place of a page where it is not drawn.
TEST_F(ShippedForest, EveryPageChangeIsFromMossToMossAndNoGhostCanHideOnAPagesEdge) {
    for (int task2 : {TaskNotStarted, TaskActive}) {
        TaskLog[TaskAncientArtifacts].state = task2;
        loadForestMap();
        auto page = [](Cell c) { return c.first / 20 + 3 * (c.second / 13); };
        auto moss = [](Cell c) { return forest(c.first, c.second).kind == ForestGrass2; };
        int changes = 0;
        for (auto [c, r] : reachableInForest({59, 31}, walkable))
            for (auto [dc, dr] : {Cell{1, 0}, Cell{0, 1}, Cell{-1, 0}, Cell{0, -1}}) {
                const Cell to{c + dc, r + dr};
                if (to.first > 59 || !walkable(to.first, to.second) || page(to) == page({c, r})) continue;
                ++changes;
                EXPECT_TRUE(moss({c, r}) && moss(to)) << "the step from " << c << "," << r << " to " << to.first
                                                       << "," << to.second << " (task 2 state " << task2 << ")";
            }
        EXPECT_GE(changes, 2 * 9) << "the gates between the pages, both ways";
        for (int c = 0; c < 60; ++c)
            for (int r = 0; r < 39; ++r) {
                if (c % 20 != 0 && r % 13 != 0) continue;
                EXPECT_TRUE(forest(c, r).solid || moss({c, r})) << "a ghost could rest unseen at " << c << "," << r;
            }
    }
    // The town's forest exit leads onto the porch: moss, out of every ghost's reach.
    for (int row : {31, 32}) EXPECT_TRUE(forest(59, row).kind == ForestGrass2) << row;
}

}  // namespace
