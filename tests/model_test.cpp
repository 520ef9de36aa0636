// The player's step, map reading, the inventory and the task log.
#include <gtest/gtest.h>

#include <vector>

#include "model/grid.h"
#include "model/inventory.h"
#include "model/player.h"
#include "model/tasks.h"
#include "platform/headless.h"
#include "support.h"
#include "ui/step_rule.h"

namespace {

// ---------------------------------------------------------------------------------------------
TEST(Step, FramesAndScreenFlips) {
    // Each start row lists frame, x, y, offsetX, offsetY, stepX, stepY, viewX, viewY. A screen is
    // 20 columns by 13 rows, so a step right from x = 19 with viewX = 20 ends at x = 0 with viewX
    // = 40. At viewX = 0 there is no screen further left to turn to: the view stays and x becomes
    // -1, because stepPlayer itself does not stop at the map's edge.
    struct Case {
        const char* what;
        PlayerRecord start;
        std::vector<int> frames;  // the frame after each of the 15 updates
        int x, y, viewX, viewY;   // where the step ends
    } cases[] = {
        {"right over the screen edge", {0, 19, 5, 0, 0, 1, 0, 20, 13},
         {5, 5, 5, 5, 5, 5, 5, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 5, 40, 13},
        {"left over the screen edge", {0, 0, 5, 0, 0, -1, 0, 20, 0},
         {6, 6, 6, 6, 6, 6, 6, 1, 1, 1, 1, 1, 1, 1, 1}, 19, 5, 0, 0},
        {"left on the map's edge", {0, 0, 5, 0, 0, -1, 0, 0, 0},
         {6, 6, 6, 6, 6, 6, 6, 1, 1, 1, 1, 1, 1, 1, 1}, -1, 5, 0, 0},
        {"up over the screen edge", {0, 4, 0, 0, 0, 0, -1, 0, 13},
         {2, 2, 2, 2, 2, 2, 2, 7, 7, 7, 7, 7, 7, 7, 7}, 4, 12, 0, 0},
        {"down within the screen", {0, 4, 3, 0, 0, 0, 1, 0, 0},
         {3, 3, 3, 3, 3, 3, 3, 8, 8, 8, 8, 8, 8, 8, 8}, 4, 4, 0, 0},
        {"down over the screen edge", {0, 4, 12, 0, 0, 0, 1, 0, 13},
         {3, 3, 3, 3, 3, 3, 3, 8, 8, 8, 8, 8, 8, 8, 8}, 4, 0, 0, 26},
    };
    for (const Case& c : cases) {
        Player = c.start;
        for (int update = 0; update < 15; ++update) {
            stepPlayer();
            EXPECT_EQ(Player.frame, c.frames[update]) << c.what << ", update " << update + 1;
            // One step takes 15 updates. The offset grows by 2 an update, from 2 after the first
            // to 28 after the fourteenth; the fifteenth moves the player into the new cell and
            // clears the offset, so it is checked after the loop. Only one axis moves in a case,
            // so the sum is that axis, and abs covers left and up.
            if (update < 14) {
                EXPECT_EQ(std::abs(Player.offsetX + Player.offsetY), 2 * (update + 1)) << c.what;
            }
        }
        EXPECT_EQ(Player.offsetX, 0) << c.what;
        EXPECT_EQ(Player.offsetY, 0) << c.what;
        // The OR is zero only when both are zero. A step left set here would make the next
        // stepPlayer walk on.
        EXPECT_EQ(Player.stepX | Player.stepY, 0) << c.what;
        EXPECT_EQ(Player.x, c.x) << c.what;
        EXPECT_EQ(Player.y, c.y) << c.what;
        EXPECT_EQ(Player.viewX, c.viewX) << c.what;
        EXPECT_EQ(Player.viewY, c.viewY) << c.what;
        stepPlayer();  // standing still, nothing moves
        EXPECT_EQ(Player.x, c.x) << c.what;
    }
}

TEST(Step, ResetPlayerStandsAtTheStartWithNoOffsets) {
    // Every field starts away from its reset value, so a field that resetPlayer forgot would show.
    Player = {7, 3, 3, 12, -8, 1, 0, 40, 26};
    resetPlayer();
    EXPECT_EQ(Player.frame, 0);
    EXPECT_EQ(Player.x, 8);
    EXPECT_EQ(Player.y, 8);
    EXPECT_EQ(Player.viewX | Player.viewY | Player.stepX | Player.stepY | Player.offsetX | Player.offsetY, 0);
}

// ---------------------------------------------------------------------------------------------
AreaGrid TestGrid;
int CellsWritten = 0;

// Packs the colour back into one number, so a cell can be compared with positionColour: column 5,
// row 3 gives 0x050307. The solid flag marks the cell as written, which tells a black pixel from
// an untouched cell. The counter also rises for a position outside the grid, where the write
// itself would vanish.
void recordCell(int column, int row, int red, int green, int blue) {
    MapCell& cell = gridCell(TestGrid, column, row);
    cell.kind = red << 16 | green << 8 | blue;
    cell.solid = 1;
    ++CellsWritten;
}

// Every pixel carries its own cell position as its colour: red = column, green = row.
unsigned positionColour(int column, int row) { return static_cast<unsigned>(column << 16 | row << 8 | 7); }

// Starts from a new grid and a zero count, so results do not carry over between calls in one test.
// Damaged files must also be reported as read; only the count shows how much was usable.
int readIntoTestGrid(const std::string& bytes) {
    writeFileBytes("map.bmp", bytes);
    createGrid(TestGrid, GridColumns, GridRows);
    CellsWritten = 0;
    EXPECT_TRUE(readMapBitmap("map.bmp", GridColumns, GridRows, recordCell));
    return CellsWritten;
}

// The step rule: the arrows read Up, Down, Left, Right; the first held one that leads out, or
// whose cell is open, is taken, and a held arrow into a closed cell gives way to the next.
TEST(Step, TheFirstHeldArrowThatLeadsOutOrIntoAnOpenCellIsTaken) {
    const struct {
        const char* what;
        std::vector<int> held;
        bool upLeadsOut, upOpen;
        bool taken;
        int stepX, stepY;
    } cases[] = {
        {"no arrow", {}, false, true, false, 0, 0},
        {"up into an open cell", {KeyUp}, false, true, true, 0, -1},
        {"up and right: up is read first", {KeyUp, KeyRight}, false, true, true, 0, -1},
        {"up closed gives way to right", {KeyUp, KeyRight}, false, false, true, 1, 0},
        {"up closed and nothing else", {KeyUp}, false, false, false, 0, 0},
        {"up leading out, whatever its cell", {KeyUp, KeyDown}, true, false, true, 0, 0},
    };
    for (const auto& c : cases) {
        holdOnly({});
        for (int key : c.held) headlessPressKey(key);
        Player.stepX = Player.stepY = 0;
        const bool upLeadsOut = c.upLeadsOut, upOpen = c.upOpen;
        const bool taken = stepByArrows([upLeadsOut](const Arrow& arrow) { return upLeadsOut && arrow.key == KeyUp; },
                                        [upOpen](int, int stepY) { return stepY != -1 || upOpen; });
        EXPECT_EQ(taken, c.taken) << c.what;
        EXPECT_EQ(Player.stepX, c.stepX) << c.what;
        EXPECT_EQ(Player.stepY, c.stepY) << c.what;
    }
    holdOnly({});
}

TEST(MapBitmap, ASixtyByThirtyNineMapFillsItsCellsTheWayItLooks) {
    GameFolder folder;
    EXPECT_EQ(readIntoTestGrid(mapBitmap(60, 39, 60 * 39, positionColour)), 60 * 39);
    // Bitmaps normally store the bottom row first. The corners would expose a flipped or mirrored
    // picture, since (0, 0) and (0, 38) carry different colours.
    for (auto [column, row] : {std::pair{0, 0}, {0, 38}, {59, 0}, {59, 38}, {17, 23}})
        EXPECT_EQ(gridCell(TestGrid, column, row).kind, static_cast<int>(positionColour(column, row)));
    // Column 60 and row 39 are the first ones past the picture but still inside the 65 x 65 grid,
    // so they must stay untouched.
    EXPECT_EQ(gridCell(TestGrid, 60, 0).solid, 0);
    EXPECT_EQ(gridCell(TestGrid, 0, 39).solid, 0);
    EXPECT_EQ(gridCell(TestGrid, 64, 64).kind, 0);
}

TEST(MapBitmap, OversizedTruncatedAndEmptyHeadersStayInsideTheGrid) {
    GameFolder folder;
    // 80 x 70: the top-left 65 x 65 of the picture is read, the rest skipped.
    EXPECT_EQ(readIntoTestGrid(mapBitmap(80, 70, 80 * 70, positionColour)), 65 * 65);
    EXPECT_EQ(gridCell(TestGrid, 64, 64).kind, static_cast<int>(positionColour(64, 64)));
    // A header that promises 60 x 39 with only 100 pixels behind it: the bottom row and 40 cells
    // of the row above are read, and nothing else.
    EXPECT_EQ(readIntoTestGrid(mapBitmap(60, 39, 100, positionColour)), 100);
    // 100 pixels are the 60 of row 38 plus 40 of row 37, so column 39 is the last one read and
    // column 40 the first one missing.
    EXPECT_EQ(gridCell(TestGrid, 59, 38).solid, 1);
    EXPECT_EQ(gridCell(TestGrid, 39, 37).solid, 1);
    EXPECT_EQ(gridCell(TestGrid, 40, 37).solid, 0);
    // Absurd, negative and zero sizes.
    EXPECT_EQ(readIntoTestGrid(mapBitmap(0x7FFFFFF0, 2, 10, positionColour)), 10);  // the 10 pixels there
    // A height below zero is a map stored top-down (as paint programs may save it): its first
    // row is the top one. 400 bytes hold 133 of its pixels.
    EXPECT_EQ(readIntoTestGrid(mapBitmap(4, -39, 0, positionColour) + std::string(400, '\x01')), 133);
    EXPECT_EQ(gridCell(TestGrid, 0, 0).kind, 0x010101);
    // Four pixels of 3 bytes make a 12-byte row without padding. 133 pixels are 33 full rows and
    // one more pixel, so row 33 has only column 0.
    EXPECT_EQ(gridCell(TestGrid, 0, 33).solid, 1);
    EXPECT_EQ(gridCell(TestGrid, 1, 33).solid, 0);
    EXPECT_EQ(readIntoTestGrid(mapBitmap(0, 39, 0, positionColour) + std::string(400, '\x01')), 0);
    EXPECT_EQ(readIntoTestGrid(std::string(20, 'B')), 0);  // shorter than a header
    EXPECT_FALSE(readMapBitmap("no-such-map.bmp", GridColumns, GridRows, recordCell));
}

TEST(Grid, OutsideCellsReadSolidAndEmptyAndIgnoreWrites) {
    AreaGrid grid;
    createGrid(grid, GridColumns, GridRows);
    // One step beyond each side, then a position far outside on both axes.
    for (auto [column, row] : {std::pair{-1, 0}, {0, -1}, {65, 3}, {3, 65}, {-100000, 100000}}) {
        gridCell(grid, column, row).kind = 18;
        const AreaGrid& view = grid;
        EXPECT_EQ(gridCell(view, column, row).kind, 0);
        EXPECT_EQ(gridCell(view, column, row).solid, 1);
        EXPECT_EQ(gridCell(grid, column, row).kind, 0);  // the write is forgotten
    }
    // An index computed without a range check could put (65, 3) or (3, 65) into a neighbouring row
    // or column, so the whole grid is searched for a stray write.
    for (const MapCell& c : grid.cells) EXPECT_EQ(c.kind, 0);
    gridCell(grid, 3, 4).taken = 1;
    gridCell(grid, 3, 4).kind = 5;
    clearGridKeepTaken(grid);
    EXPECT_EQ(gridCell(grid, 3, 4).kind, 0);
    EXPECT_EQ(gridCell(grid, 3, 4).taken, 1);
}

// ---------------------------------------------------------------------------------------------
TEST(Inventory, SlotsKeepArrivalOrderAndReuseFreedSlotsFromTheFront) {
    resetInventory();
    // Equal names share one slot and raise its count.
    for (int i = 0; i < 3; ++i) addItem("Diamond");
    addItem("Milk");
    EXPECT_EQ(Inventory[0].name, "Diamond");
    EXPECT_EQ(Inventory[0].count, 3);
    EXPECT_EQ(Inventory[1].name, "Milk");
    removeItems("Diamond", 3);
    EXPECT_EQ(Inventory[0].name, "");
    addItem("Oats");
    EXPECT_EQ(Inventory[0].name, "Oats");
    // Freeing slot 0 does not move the later slots up.
    EXPECT_EQ(Inventory[1].name, "Milk");
    addItem("Fish");
    EXPECT_EQ(hasItems("Fish", 2), 0);
    addItem("Fish");
    EXPECT_EQ(hasItems("Fish", 2), 1);
    EXPECT_EQ(hasItems("fish", 1), 0);  // names are exact, case included
    EXPECT_EQ(itemCount("Sweets"), 0);
    removeItems("Sweets", 1);  // none held: nothing changes
    removeItems("Milk", 5);    // more than held: the slot is freed
    EXPECT_EQ(Inventory[1].name, "");
    EXPECT_EQ(itemCount("Milk"), 0);
}

TEST(Inventory, SnapshotRestoresEverythingAndAFullInventoryDropsNewNames) {
    resetInventory();
    addItem("Apple");
    snapshotInventory();
    addItem("Apple");
    addItem("Cherry");
    restoreInventory();
    EXPECT_EQ(itemCount("Apple"), 1);
    EXPECT_EQ(itemCount("Cherry"), 0);
    // Apple holds slot 0, so Thing0 goes to slot 1 and Thing19 to slot 20, the last one. Thing20
    // finds no slot and is dropped.
    for (int i = 0; i < InventorySize; ++i) addItem(std::string("Thing").append(std::to_string(i)));
    EXPECT_EQ(Inventory[20].name, "Thing19");
    EXPECT_EQ(itemCount(std::string("Thing20")), 0);
}

// ---------------------------------------------------------------------------------------------
TEST(Tasks, CompleteTaskChecksEveryItemAndTakesNothing) {
    resetTasks(TaskBreakfast);
    EXPECT_EQ(TaskLog[TaskBreakfast].state, TaskActive);
    EXPECT_EQ(TaskLog[TaskSweets].state, TaskNotStarted);
    resetInventory();
    for (const char* item : {"Fish", "Apple", "Apple", "Cherry", "Cherry", "Oats", "Milk"}) addItem(item);
    // A refused completion must leave the task active, so it can be tried again once the items are
    // there.
    EXPECT_EQ(completeTask(TaskBreakfast), 0);  // one fish too few
    EXPECT_EQ(TaskLog[TaskBreakfast].state, TaskActive);
    addItem("Fish");
    EXPECT_EQ(completeTask(TaskBreakfast), 1);
    EXPECT_EQ(TaskLog[TaskBreakfast].state, TaskCompleted);
    // Both fish are still held: completing a task only checks the items.
    EXPECT_EQ(itemCount("Fish"), 2);
    EXPECT_EQ(TaskLog[QuestCount].title, "");
    EXPECT_EQ(completeTask(QuestCount), 1);  // no requirements: completed at once
    // With -1 no task becomes active. The loop covers the quests below QuestCount and leaves out
    // the extra entry at that index.
    resetTasks(-1);
    for (int t = 0; t < QuestCount; ++t) EXPECT_EQ(TaskLog[t].state, TaskNotStarted);
}

}  // namespace
