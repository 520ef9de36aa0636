// The town: its map's colours, keys and exits, hints, the Space action, the mine hole, the two
// conversations and the walkers; and one walk over the shipped map.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "model/grid.h"
#include "model/inventory.h"
#include "model/player.h"
#include "model/tasks.h"
#include "platform/headless.h"
#include "platform/image.h"
#include "platform/keys.h"
#include "shell/areas.h"
#include "shell/game.h"
#include "support.h"
#include "town/conversations.h"
#include "town/town.h"
#include "town/walkers.h"
#include "ui/messages.h"

namespace {

// Fixture towns are drawn as rows of characters in the shipped map's legend; cells not given
// are grass. '?' is a colour the town does not know.
const std::map<char, unsigned> Legend = {
    {'w', 0xFF80FF}, {'G', 0x008000}, {'O', 0x008040}, {'_', 0x000000}, {'~', 0x0000FF}, {'-', 0x804000},
    {'B', 0x808080}, {'=', 0x004000}, {'|', 0xFF8000}, {'T', 0x00FF00}, {'H', 0xC0C0C0}, {'X', 0xC8C800},
    {'D', 0xFFFF80}, {'%', 0x400080}, {'*', 0x80FFFF}, {'R', 0xFF0000}, {'r', 0x800000}, {'.', 0xFFFFFF},
    {'?', 0x123456},
};

// Tasks must be set before this call, because loadTownMap decides rock piles and the barrier from
// their states. Rows may be short or missing: the image is 60 x 39 whatever is given, and it
// replaces the folder's own copy of the map, not the shipped one.
void loadFixtureTown(const std::vector<std::string>& rows) {
    writeFileBytes("maps/town.bmp", legendMap(Legend, rows, 0xFFFFFF, 60, 39));
    loadTownMap();
}

const MapCell& town(int column, int row) { return gridCell(static_cast<const AreaGrid&>(TownGrid), column, row); }

// The folder is a member, so it is current before SetUp loads art and is removed only after
// TearDown. The town, tasks, bag and state are globals that outlive a test, so SetUp sets them
// anew each time; a test then loads the map it needs.
struct TownTest : ::testing::Test {
    GameFolder folder;
    void SetUp() override {
        openHeadlessScreen();
        createGrid(TownGrid, GridColumns, GridRows);
        createTownImages();
        loadTownArt();
        openTownWays();  // as start-up does: every way out of the town, from the table of areas
        resetTasks(-1);
        resetInventory();
        GameState = StateTown;
    }
    // A hook left by answerEveryWait would go on pressing Escape in the next test.
    void TearDown() override { headlessSetClockHook(nullptr); }
};

TEST_F(TownTest, TheColourTableGivesKindsAndSolidity) {
    // R at column 4 covers columns 4 to 7 and r at column 7 covers 7 to 10, so the houses share
    // column 7, and the second still keeps its kind at its top-left cell. Grass as a kind, as at
    // (5, 8), therefore does not mean that a cell can be walked on.
    loadFixtureTown({"wGO_~-B=|THXD%*.?", "", "", "", "", "....R..r"});
    const struct {
        int kind, solid;
    } expected[] = {{1, 0}, {17, 1}, {18, 1}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 0}, {6, 1},
                    {7, 1}, {8, 0}, {9, 1}, {10, 0}, {11, 1}, {12, 0}, {0, 0}, {0, 0}};
    for (int column = 0; column < 17; ++column) {
        EXPECT_EQ(town(column, 0).kind, expected[column].kind) << "column " << column;
        EXPECT_EQ(town(column, 0).solid, expected[column].solid) << "column " << column;
    }
    // Houses: their kind on the top-left cell, their whole 4 x 4 block solid, nothing beyond.
    EXPECT_EQ(town(4, 5).kind, TownHouseOne);
    EXPECT_EQ(town(7, 5).kind, TownHouseTwo);
    EXPECT_EQ(town(5, 8).kind, TownGrass);
    for (int column = 4; column < 11; ++column)
        for (int row = 5; row < 9; ++row) EXPECT_EQ(town(column, row).solid, 1) << column << "," << row;
    EXPECT_EQ(town(11, 5).solid, 0);
    EXPECT_EQ(town(4, 9).solid, 0);
    // The fixed signs, whatever the map says there.
    EXPECT_EQ(town(34, 8).kind, TownSignShop);
    EXPECT_EQ(town(58, 3).kind, TownSignFishing);
    EXPECT_EQ(town(58, 17).kind, TownSignFishing);
    EXPECT_EQ(town(1, 33).kind, TownSignForest);
    EXPECT_EQ(town(1, 33).solid, 1);
}

TEST_F(TownTest, RockPilesAndTheBarrierFollowTheTasks) {
    const std::vector<std::string> rows = {"X%"};
    loadFixtureTown(rows);
    EXPECT_EQ(town(0, 0).kind, TownRockPile);
    EXPECT_EQ(town(1, 0).kind, TownBarrier);
    // The map takes the states at loading, so each change here is followed by a reload. With both
    // tasks active the rock pile is gone but the barrier stands; it opens once the sweets task is
    // completed.
    TaskLog[TaskSweets].state = TaskActive;
    TaskLog[TaskAncientArtifacts].state = TaskActive;
    loadFixtureTown(rows);
    EXPECT_EQ(town(0, 0).kind, TownGrass);
    EXPECT_EQ(town(0, 0).solid, 0);
    EXPECT_EQ(town(1, 0).kind, TownBarrier);
    TaskLog[TaskSweets].state = TaskCompleted;
    loadFixtureTown(rows);
    EXPECT_EQ(town(1, 0).kind, TownGrass);
    EXPECT_EQ(town(1, 0).solid, 0);
}

TEST_F(TownTest, SignsNeedAMapWithPixelsAndAMissingMapIsAnOpenField) {
    // A header for 60 x 39 cells with no pixels behind it: (34, 8) stays grass, so the sign is not
    // put there without pixel data.
    writeFileBytes("maps/town.bmp", mapBitmap(60, 39, 0, [](int, int) { return 0xFFFFFFu; }));
    loadTownMap();
    EXPECT_EQ(town(34, 8).kind, TownGrass);
    std::remove("maps/town.bmp");
    loadTownMap();
    for (const MapCell& c : TownGrid.cells) ASSERT_EQ(c.kind | c.solid, 0);
}

TEST_F(TownTest, KeysAreReadInOrderAndEdgesLeaveAtOnce) {
    loadFixtureTown({"", "", "", "", ".....T"});
    gridCell(TownGrid, 58, 20).solid = 1;  // beside the right edge: it changes nothing
    // Map position is view plus screen position: 40 + 19 is column 59, the last, and 20 + 3 is
    // column 23 on the top row. The solid cell at (5, 4) blocks Up for a player at (5, 5), while
    // from (6, 5) Up is free.
    const struct {
        const char* what;
        int viewX, viewY, x, y;
        std::initializer_list<int> keys;
        int state, stepX, stepY;
    } cases[] = {
        {"Up on row 0 leaves for the mountain", 20, 0, 3, 0, {KeyUp}, StateMountain, 0, 0},
        {"Left on column 0 leaves for the forest", 0, 26, 0, 5, {KeyLeft}, StateForest, 0, 0},
        {"Right on column 59 leaves for the lake", 40, 13, 19, 7, {KeyRight}, StateLake, 0, 0},
        {"Up blocked passes on to Left", 0, 0, 5, 5, {KeyUp, KeyLeft}, StateTown, -1, 0},
        {"Up comes before Left", 0, 0, 6, 5, {KeyUp, KeyLeft}, StateTown, 0, -1},
        {"Down comes before Right", 0, 0, 6, 5, {KeyDown, KeyRight}, StateTown, 0, 1},
        {"a blocked key alone does nothing", 0, 0, 5, 5, {KeyUp}, StateTown, 0, 0},
    };
    for (const auto& c : cases) {
        GameState = StateTown;
        placePlayer(c.viewX, c.viewY, c.x, c.y);
        holdOnly(c.keys);
        townInputStep();
        EXPECT_EQ(GameState, c.state) << c.what;
        EXPECT_EQ(Player.stepX, c.stepX) << c.what;
        EXPECT_EQ(Player.stepY, c.stepY) << c.what;
        // A step that starts also moves its first 2 pixels in the same call; a case that leaves
        // the town or is blocked moves none.
        EXPECT_EQ(Player.offsetX + Player.offsetY, 2 * (c.stepX + c.stepY)) << c.what;  // already moving
    }
    // While a step is under way no key is read.
    placePlayer(0, 0, 6, 6);
    holdOnly({KeyDown});
    townInputStep();
    holdOnly({KeyLeft});
    // Left is held from the second call on, yet the 15 calls so far only carry the player from row
    // 6 to row 7; the sixteenth is the first to take the key.
    for (int i = 0; i < 14; ++i) townInputStep();
    EXPECT_EQ(Player.x, 6);
    EXPECT_EQ(Player.y, 7);
    townInputStep();
    EXPECT_EQ(Player.stepX, -1);
}

TEST_F(TownTest, TheStatusLineHints) {
    loadFixtureTown({"......", ".O....", ".H.G..", ".H.H..", ".D"});
    // A leading # marks a way out or something to do here; a line without it is just the name of
    // the screen. Screens are 20 x 13 cells, so views start at columns 0, 20, 40 and rows 0, 13,
    // 26. Row 39 lies below the map and gives Nothing, as does the far-off view of the last case.
    const struct {
        int viewX, viewY, x, y;
        const char* status;
    } cases[] = {
        {0, 0, 1, 2, "#Press Space to talk to Mr Oldman!"},  // below him, on a hole: the talk wins
        {0, 0, 3, 3, "#Press Space to talk to the guard!"},
        {0, 0, 2, 1, "Mr Oldman"},  // beside him
        {0, 0, 1, 0, "#Across the river to the Dark Mountains!"},  // above him, on row 0
        {0, 0, 1, 3, "#Press Space to climb down the hole!"},
        {0, 0, 1, 4, "#Press Space enter this shop!"},
        {0, 0, 5, 5, "Mr Oldman"},
        {20, 0, 5, 5, "Shop / Mountain path"},
        {0, 26, 0, 5, "#Onward to the Haunted Fruit Forest!"},
        {40, 13, 19, 4, "#To The Great Fishing Lake!"},
        {40, 0, 19, 0, "#To The Great Fishing Lake!"},  // the lake wins over the mountain
        {40, 26, 5, 5, "Odd stone arrangement"},
        {0, 39, 5, 5, "Nothing"},
        {100, 300, 200, 150, "Nothing"},  // the lake's pixel position after a quit: looked up safely
    };
    for (const auto& c : cases) {
        placePlayer(c.viewX, c.viewY, c.x, c.y);
        drawTown();
        EXPECT_EQ(StatusLine, c.status) << c.viewX << "," << c.viewY << " " << c.x << "," << c.y;
    }
}

TEST_F(TownTest, SpaceActsOnItsReleaseWhenNoDirectionActs) {
    loadFixtureTown({"....", ".H..", "....", "..D."});
    placePlayer(0, 0, 1, 1);
    holdOnly({KeySpace});
    for (int i = 0; i < 5; ++i) townInputStep();
    EXPECT_EQ(GameState, StateTown);  // held: nothing yet
    // holdOnly forgets the key layer's press of Space, but the town has already seen it down and
    // keeps the release pending through the whole step to the right.
    holdOnly({KeyRight});             // released, but Right acts first
    townInputStep();
    EXPECT_EQ(GameState, StateTown);
    EXPECT_EQ(Player.stepX, 1);
    holdOnly({});
    for (int i = 0; i < 14; ++i) townInputStep();
    Player.x = 1;  // back on the hole, standing still: the latched release acts now
    Player.y = 1;
    townInputStep();
    EXPECT_EQ(GameState, StateMine);
    EXPECT_EQ(Player.x, 1) << "the town hands over where the player stands";

    // The shop's door enters the shop.
    GameState = StateTown;
    placePlayer(0, 0, 2, 3);
    holdOnly({KeySpace});
    townInputStep();
    holdOnly({});
    townInputStep();
    EXPECT_EQ(GameState, StateShop);
}

TEST_F(TownTest, SpaceBelowACharacterTalksToIt) {
    loadFixtureTown({".G.O", "...."});
    // A conversation opens a page that waits for a key, so without these answers the test would
    // not come back.
    answerEveryWait();
    const struct {
        int x;
        const char* firstLine;
    } cases[] = {{1, "Sorry I can't let you pass!"}, {3, "Ah, hello there, young one!"}, {2, ""}};
    for (const auto& c : cases) {
        MessageLines[0] = "left over";
        placePlayer(0, 0, c.x, 1);
        holdOnly({KeySpace});
        townInputStep();
        holdOnly({});
        townInputStep();
        EXPECT_EQ(MessageLines[0], c.firstLine) << c.x;  // the action always clears the lines first
    }
}

TEST_F(TownTest, BackFromTheMineThePlayerStandsOnTheScreensLastHole) {
    // The view at (0, 0) shows rows 0 to 12, with holes at (3, 3), (1, 9) and (12, 9); the last is
    // chosen. The hole at (0, 14) is past the screen's bottom and must not count.
    loadFixtureTown({"", "", "", "...H", "", "", "", "", "", ".H..........H", "", "", "", "", "H"});
    placePlayer(20, 0, 4, 4);
    saveTownPosition();
    placePlayer(0, 0, 0, 0);
    // A half-done step must not survive the return, or the player would slide off the hole.
    Player.stepY = 1;
    Player.offsetY = 12;
    placeAtMineHole();
    EXPECT_EQ(Player.x, 12);
    EXPECT_EQ(Player.y, 9);
    EXPECT_EQ(Player.offsetY | Player.stepY, 0);
    placePlayer(20, 13, 7, 7);  // no hole on this screen: back where the mine was entered
    placeAtMineHole();
    EXPECT_EQ(Player.viewX, 20);
    EXPECT_EQ(Player.viewY, 0);
    EXPECT_EQ(Player.x, 4);
}

TEST_F(TownTest, TheGuardWaitsForMrOldmansTaskAndOpensTheBarrierForSweets) {
    loadFixtureTown({"..%", ".G.", "..."});
    answerEveryWait();
    // Twice, since asking again must not start the sweets task: that waits for Mr Oldman's task to
    // be completed.
    for (int time = 0; time < 2; ++time) {
        clearMessages();
        talkToGuard();
        EXPECT_EQ(MessageLines[0], "Sorry I can't let you pass!");
        EXPECT_EQ(MessageLines[1][0], '%');
        EXPECT_EQ(MessageLines[7], "");
        EXPECT_EQ(TaskLog[TaskSweets].state, TaskNotStarted);
    }
    TaskLog[TaskBreakfast].state = TaskCompleted;
    clearMessages();
    talkToGuard();
    EXPECT_EQ(MessageLines[7], "Guarding is sooo boring, I wish I had some sweets to ");
    EXPECT_EQ(MessageLines[9], "%*Hmmm... so the guard wants some sweets?....*");
    EXPECT_EQ(TaskLog[TaskSweets].state, TaskActive);

    clearMessages();
    talkToGuard();  // no sweets yet
    EXPECT_EQ(MessageLines[2], "Guarding is sooo boring, I wish I had some sweets to ");
    EXPECT_EQ(TaskLog[TaskSweets].state, TaskActive);
    loadTownMap();
    EXPECT_EQ(town(2, 0).kind, TownBarrier);  // every reload before the sweets restores it

    for (int i = 0; i < 3; ++i) addItem("Sweets");
    clearMessages();
    talkToGuard();
    EXPECT_EQ(MessageLines[2], "%(You give the guard the sweets)");
    EXPECT_EQ(itemCount("Sweets"), 2);
    EXPECT_EQ(TaskLog[TaskSweets].state, TaskCompleted);
    // No reload has happened since the talk: the conversation itself opens the cell in the grid.
    // The reload below gives the same result from the completed state.
    EXPECT_EQ(town(2, 0).kind, TownGrass);
    EXPECT_EQ(town(2, 0).solid, 0);
    placePlayer(0, 0, 2, 2);
    drawTown();  // the next frame shows grass where the barrier stood
    // Pixel (80, 16) is the middle of the barrier's cell (2, 0) at 32 pixels a cell; the player
    // stands at (2, 2), clear of it.
    EXPECT_EQ(pixelAt(Screen, 64 + 16, 16), pixelAt(TownImages[TownGrass], 16, 16));
    loadTownMap();
    EXPECT_EQ(town(2, 0).kind, TownGrass);

    clearMessages();
    talkToGuard();
    EXPECT_NE(MessageLines[0], "");
    EXPECT_EQ(MessageLines[1], "");
    EXPECT_EQ(itemCount("Sweets"), 2);
}

TEST_F(TownTest, MrOldmanGivesTheListThenTakesItAndGivesTheAirStone) {
    answerEveryWait();
    clearMessages();
    talkToOldman();
    EXPECT_EQ(MessageLines[10], "Some milk, oats, fish, fruit. If you press [T]");
    EXPECT_EQ(MessageLines[12][0], '%');
    EXPECT_EQ(TaskLog[TaskBreakfast].state, TaskActive);

    // Enough of everything but milk, and one fish too many. Nothing may be taken while an item is
    // missing, so all three fish remain; with the milk, only the two asked for go.
    for (const char* item : {"Fish", "Fish", "Fish", "Apple", "Apple", "Cherry", "Cherry", "Oats"}) addItem(item);
    clearMessages();
    talkToOldman();  // no milk
    EXPECT_EQ(MessageLines[0], "Have you got my stuff yet?");
    EXPECT_EQ(MessageLines[1], "Press [T] if you need a reminder...");
    EXPECT_EQ(itemCount("Fish"), 3);
    EXPECT_EQ(TaskLog[TaskBreakfast].state, TaskActive);

    addItem("Milk");
    clearMessages();
    talkToOldman();
    EXPECT_EQ(MessageLines[7], "Some ancient thing, I think it's called an 'Air Stone'");
    EXPECT_EQ(MessageLines[10], "Have you been to the mountains? I've heard some ");
    EXPECT_EQ(TaskLog[TaskBreakfast].state, TaskCompleted);
    EXPECT_EQ(itemCount("Air_Stone"), 1);
    EXPECT_EQ(itemCount("Fish"), 1);  // the third fish stays
    for (const char* item : {"Apple", "Cherry", "Oats", "Milk"}) EXPECT_EQ(itemCount(item), 0) << item;

    clearMessages();
    talkToOldman();
    EXPECT_EQ(MessageLines[0], "Thanks for fetching my food earlier!");
}

TEST_F(TownTest, WalkersTurnAtDeadEndsStopWhenStrandedAndNumberAtMostEleven) {
    loadFixtureTown({"", "", "..____", "", "", "", "", "", "", "", "....._"});
    // Whatever walkers were there are wiped, so that slots 0 and 1 belong to the two placed next.
    for (Walker& w : TownWalkers) w = Walker{};
    WalkersPlacedCount = 0;
    placeWalker(4, 2);
    placeWalker(5, 10);  // a path cell with no path around it
    int leftmost = 4, rightmost = 4;
    // The first walker's path runs over columns 2 to 5 of row 2; reaching both ends from column 4
    // needs at least one turn, and the row must not change on the way.
    for (int update = 0; update < 32 * 12; ++update) {
        townWorldStep();
        leftmost = std::min(leftmost, TownWalkers[0].x);
        rightmost = std::max(rightmost, TownWalkers[0].x);
        ASSERT_EQ(TownWalkers[0].y, 2);
        ASSERT_EQ(TownWalkers[0].offsetY, 0);
    }
    EXPECT_EQ(leftmost, 2);
    EXPECT_EQ(rightmost, 5);
    EXPECT_EQ(TownWalkers[1].x, 5);
    EXPECT_EQ(TownWalkers[1].y, 10);
    EXPECT_EQ(TownWalkers[1].stepX | TownWalkers[1].stepY | TownWalkers[1].offsetX, 0);
    // With the two above this makes 14 placements; the count stops at WalkerCount.
    for (int i = 0; i < 12; ++i) placeWalker(2, 2);
    EXPECT_EQ(WalkersPlacedCount, WalkerCount);
}

TEST_F(TownTest, WalkersAreDrawnOnlyWithTheirTopLeftOnTheScreenAbovePixelRow400) {
    loadWalkerArt();
    for (Walker& w : TownWalkers) w = Walker{};
    // The top-left corner decides, in pixels: row 12 with offset 15 is 12 x 32 + 15 = 399 and
    // drawn, while offset 16 gives 400 and is not. One pixel left of the screen hides the whole
    // picture, and column 20 starts at 640, past the right edge.
    const struct {
        int column, row, offsetX, offsetY;
        bool drawn;
    } cases[] = {
        {0, 0, 0, 0, true}, {0, 0, -1, 0, false}, {19, 12, 0, 15, true}, {19, 12, 0, 16, false}, {20, 5, 0, 0, false},
    };
    placePlayer(0, 0, 0, 0);
    for (const auto& c : cases) {
        TownWalkers[0] = Walker{};
        TownWalkers[0].kind = WalkerPlaced;
        TownWalkers[0].x = c.column;
        TownWalkers[0].y = c.row;
        TownWalkers[0].offsetX = c.offsetX;
        TownWalkers[0].offsetY = c.offsetY;
        TownWalkers[0].image = 6;
        createImage(Screen, ScreenWidth, ScreenHeight, 0xFF000000);
        drawWalkers();
        int painted = 0;
        for (uint32_t p : Screen.pixels) painted += p != 0xFF000000;
        EXPECT_EQ(painted > 0, c.drawn) << c.column << "," << c.row << " +" << c.offsetX << "," << c.offsetY;
    }
}

TEST(TownReplay, ANewGameWalksToMrOldmanAndTakesOnHisTask) {
    GameFolder folder;
    // A step takes 150 units of holding, so 300 gives two and 450 three. The dumps land in the
    // test's own folder. The second is taken after the page is closed, and the message lines still
    // hold the talk.
    const int status = runScript(
        "hold space 30\n"
        "until town 1000\n"
        "hold up 300\n"      // two steps up, to (8, 6)
        "hold right 450\n"   // three steps right, below Mr Oldman at (11, 5)
        "wait 20\n"
        "dump below.json\n"
        "hold space 30\n"    // talk
        "wait 200\n"
        "hold space 30\n"    // and close the page
        "wait 50\n"
        "dump after.json\n");
    EXPECT_EQ(status, 0);
    const std::string below = readFileText("below.json");
    EXPECT_NE(below.find("\"x\": 11, \"y\": 6"), std::string::npos) << below;
    EXPECT_NE(below.find("#Press Space to talk to Mr Oldman!"), std::string::npos);
    const std::string after = readFileText("after.json");
    EXPECT_NE(after.find("\"tasks\": [{\"state\": 1}, {\"state\": 0}"), std::string::npos) << after;
    EXPECT_NE(after.find("Some milk, oats, fish, fruit. If you press [T]"), std::string::npos);
    EXPECT_EQ(TaskLog[TaskBreakfast].state, TaskActive);
}

}  // namespace
