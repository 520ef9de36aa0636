// The shipped maps keep the promises the rest of the game relies on.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>

#include "model/game_state.h"
#include "model/grid.h"
#include "model/player.h"
#include "model/tasks.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "shell/areas.h"
#include "shell/game.h"
#include "support.h"
#include "town/town.h"

namespace {

// Every cell the player can walk to from the start, over the 60 x 39 town.
std::set<Cell> reachableFromStart() {
    // Walkable means solid is 0, read from TownGrid as it stands, so the result belongs to the map
    // loaded last and must be taken again after a reload.
    return reachable({8, 8}, 60, 39, [](int c, int r) {
        return gridCell(static_cast<const AreaGrid&>(TownGrid), c, r).solid == 0;
    });
}

// Searches column by column, so of several matches it gives the leftmost, and the topmost within
// that column. A missing kind gives {-1, -1}, a place outside the town.
Cell findKind(int kind) {
    for (int c = 0; c < 60; ++c)
        for (int r = 0; r < 39; ++r)
            if (gridCell(TownGrid, c, r).kind == kind) return {c, r};
    return {-1, -1};
}

// No cell the player can reach lies on an edge of the town that no area's way in is.
void expectEdgesClosedButTheWaysIn(const std::set<Cell>& reach) {
    std::set<int> waysIn;
    for (const AreaOps& area : areaRows()) waysIn.insert(area.wayIn.edge);
    for (int edge : {TownTopEdge, TownLeftEdge, TownRightEdge, TownBottomEdge}) {
        if (waysIn.count(edge)) continue;
        for (auto [c, r] : reach) EXPECT_FALSE(onTownEdge(edge, c, r)) << "edge " << edge << " open at " << c << "," << r;
    }
}

// The callback gets only a pixel's place and colour, so the count lives out here and must be set
// to 0 before a map is read.
int WalkerPixels = 0;
void countWalkers(int, int, int red, int green, int blue) {
    // The comparisons join into one truth value, added as 0 or 1: only a pixel matching in all
    // three parts counts.
    WalkerPixels += red == 0xFF && green == 0x80 && blue == 0xFF;
}

TEST(ShippedTown, EveryQuestPlaceIsReachableAndEveryEdgeIsClosedButItsExits) {
    GameFolder folder;
    createGrid(TownGrid, GridColumns, GridRows);
    resetTasks(-1);
    loadTownMap();
    const auto reach = reachableFromStart();
    EXPECT_EQ(gridCell(TownGrid, 8, 8).solid, 0);
    auto [oldmanX, oldmanY] = findKind(TownOldman);
    auto [guardX, guardY] = findKind(TownGuard);
    EXPECT_TRUE(reach.count({oldmanX, oldmanY + 1})) << "below Mr Oldman";
    EXPECT_TRUE(reach.count({guardX, guardY + 1})) << "below the guard";
    EXPECT_TRUE(reach.count(findKind(TownShopDoor))) << "the shop";
    EXPECT_TRUE(reach.count(findKind(TownMineHole))) << "a mine hole";
    bool forest = false, fishLake = false;
    for (auto [c, r] : reach) {
        EXPECT_NE(r, 0) << "the mountain before the sweets, at column " << c;
        if (c == 0) {
            EXPECT_GE(r, 26) << "column 0 off the forest's screen";
            forest = true;
        }
        if (c == 59) {
            EXPECT_TRUE(r >= 13 && r < 26) << "column 59 at row " << r;
            fishLake = true;
        }
    }
    EXPECT_TRUE(forest);
    EXPECT_TRUE(fishLake);
    expectEdgesClosedButTheWaysIn(reach);

    // With the sweets given and the last quest started, the mountain and the jellyfish lake open.
    TaskLog[TaskSweets].state = TaskCompleted;
    TaskLog[TaskAncientArtifacts].state = TaskActive;
    loadTownMap();
    bool mountain = false, jellyfishLake = false;
    expectEdgesClosedButTheWaysIn(reachableFromStart());
    for (auto [c, r] : reachableFromStart()) {
        mountain |= r == 0;
        jellyfishLake |= c == 59 && r < 13;
    }
    EXPECT_TRUE(mountain);
    EXPECT_TRUE(jellyfishLake);
}

TEST(ShippedTown, HousesSitWithinOneScreenAndWalkersAreAtMostEleven) {
    GameFolder folder;
    createGrid(TownGrid, GridColumns, GridRows);
    resetTasks(-1);
    loadTownMap();
    int houses = 0;
    for (int c = 0; c < 60; ++c)
        for (int r = 0; r < 39; ++r) {
            const int kind = gridCell(TownGrid, c, r).kind;
            if (kind != TownHouseOne && kind != TownHouseTwo) continue;
            ++houses;
            // The remainder is the column within a 20-wide screen, and 16 leaves three more
            // columns to its right. Column 36 gives 16 and passes, column 37 gives 17 and fails.
            // Rows work alike with 13 and 9: row 22 passes, row 23 fails.
            EXPECT_LE(c % 20, 16) << "a house cut by a screen edge at " << c << "," << r;
            EXPECT_LE(r % 13, 9) << "a house cut by a screen edge at " << c << "," << r;
        }
    // Without this the checks above would pass on a map with no houses at all.
    EXPECT_GE(houses, 3);
    WalkerPixels = 0;
    // Walkers are counted in the bitmap itself, not in the loaded grid.
    readMapBitmap("maps/town.bmp", GridColumns, GridRows, countWalkers);
    EXPECT_GT(WalkerPixels, 0);
    EXPECT_LE(WalkerPixels, 11);
}

}  // namespace

namespace {

// Each shipped map is the size its row says (AreaOps::mapColumns, mapRows), and its colours are
// its row's (AreaOps::mapColours): those its loader reads, and the one it leaves as nothing (grass,
// floor, tunnel, empty background). Any other colour in a shipped map is a slip of the pen that the
// loader would quietly read as nothing.
std::map<unsigned, int> ColoursSeen;
int PixelsSeen = 0;
void countColour(int, int, int red, int green, int blue) {
    // Red 255, green 128, blue 0 packs to 0xFF8000. A colour's first pixel creates its entry at 0
    // before the increment.
    ++ColoursSeen[static_cast<unsigned>(red << 16 | green << 8 | blue)];
    ++PixelsSeen;
}

}  // namespace

TEST(ShippedMaps, EveryPixelOfEveryMapIsAColourItsAreaReads) {
    GameFolder folder;
    for (const AreaOps& area : areaRows()) {
        if (!area.mapFile) continue;
        SCOPED_TRACE(area.name);
        ASSERT_NE(area.mapColours, nullptr) << "a row with a map says the colours it reads";
        std::set<unsigned> known;
        for (int colour : area.mapColours()) known.insert(static_cast<unsigned>(colour));
        ColoursSeen.clear();
        PixelsSeen = 0;
        ASSERT_TRUE(readMapBitmap(area.mapFile, 97, 97, countColour)) << area.mapFile;
        ASSERT_GT(area.mapColumns * area.mapRows, 0) << "a row with a map says its size";
        EXPECT_EQ(PixelsSeen, area.mapColumns * area.mapRows)
            << area.mapFile << " is not " << area.mapColumns << " x " << area.mapRows;
        for (const auto& [colour, count] : ColoursSeen)
            EXPECT_TRUE(known.count(colour)) << area.mapFile << ": " << count << " cells of colour " << std::hex << colour
                                             << " that the area does not read";
    }
}

// A new game keeps the town as the title last loaded it, with the tasks of the game before: after
// a game in which the guard had his sweets and the professor asked for the stones, the next game
// starts with the barrier and the rock piles gone, so its mountain and its jellyfish lake are
// open from the start, until the town is loaded again (docs/records.md).
TEST(ShippedTown, AContinuedGameStartsWithTheWaysTheGameBeforeOpenedUntilTheTownIsLoadedAgain) {
    GameFolder folder;
    startUpWithTheFirstTaskDone();
    TaskLog[TaskAncientArtifacts].state = TaskActive;
    GameState = StateTitle;
    answerEveryWait(KeySpace);
    runPass();  // the title over the town as the last game left it, and Space starts a new one
    headlessSetClockHook(nullptr);
    ASSERT_EQ(GameState, StateTown);
    EXPECT_EQ(TaskLog[TaskSweets].state, TaskNotStarted);
    EXPECT_EQ(TaskLog[TaskAncientArtifacts].state, TaskNotStarted);
    const auto opened = [] {
        bool mountain = false, jellyfishLake = false;
        for (auto [c, r] : reachableFromStart()) {
            mountain |= r == 0;
            jellyfishLake |= c == 59 && r < 13;
        }
        return std::make_pair(mountain, jellyfishLake);
    };
    EXPECT_EQ(opened(), std::make_pair(true, true)) << "at the new game's start";
    loadTownMap();  // the first way back into the town
    EXPECT_EQ(opened(), std::make_pair(false, false)) << "once the town is loaded again";
}
