// The shipped mine and shop maps keep the promises the game relies on.
#include <gtest/gtest.h>

#include <queue>
#include <set>
#include <utility>

#include "excursions/mine.h"
#include "excursions/shop.h"
#include "model/grid.h"
#include "model/inventory.h"
#include "model/tasks.h"
#include "support.h"
#include "town/town.h"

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

TEST(ShippedMine, ItLoadsClosedAllRoundWithNoMoreSpikesThanTheTableHolds) {
    GameFolder folder;
    createGrid(TownGrid, 65, 65);
    forgetMineDiamonds();
    for (Spike& s : SpikeTable) s = Spike{};
    loadMineMap();
    for (int c = 0; c < MineColumns; ++c) {
        EXPECT_EQ(gridCell(TownGrid, c, 0).solid, 1) << "top edge at " << c;
        EXPECT_EQ(gridCell(TownGrid, c, MineRows - 1).solid, 1) << "bottom edge at " << c;
    }
    for (int r = 0; r < MineRows; ++r) {
        EXPECT_EQ(gridCell(TownGrid, 0, r).solid, 1) << "left edge at " << r;
        EXPECT_EQ(gridCell(TownGrid, MineColumns - 1, r).solid, 1) << "right edge at " << r;
    }
    SpikeMarkers = 0;
    EXPECT_TRUE(readMapBitmap("maps/mine.bmp", 65, 65, countSpikeMarkers));
    EXPECT_GT(SpikeMarkers, 0);
    EXPECT_LE(SpikeMarkers, SpikeCount);
    // No boulder hangs over an open tunnel, to come down the moment its page is shown.
    for (auto [c, r] : cellsOfKind(MineBoulder)) EXPECT_NE(gridCell(TownGrid, c, r + 1).kind, MineEmpty) << c << "," << r;
}

TEST(ShippedMine, EveryHoleHasAnExitBelowItAndEveryExitAHoleAboveIt) {
    GameFolder folder;
    createGrid(TownGrid, 65, 65);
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
    createGrid(TownGrid, 65, 65);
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
