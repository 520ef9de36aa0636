// The Dark Mountain: its colour table, arrival and way home, the climbing rules, the status
// line, the two skies, the monsters' beats and touches, the water; and one trip over the shipped
// map through the real loop.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "model/grid.h"
#include "model/inventory.h"
#include "model/player.h"
#include "model/tasks.h"
#include "mountain/mountain.h"
#include "platform/headless.h"
#include "platform/image.h"
#include "platform/keys.h"
#include "records/replay.h"
#include "shell/game.h"
#include "support.h"
#include "town/town.h"
#include "ui/messages.h"

namespace {

// Fixture mountains are drawn in the shipped map's legend; cells not given are empty.
const std::map<char, unsigned> Legend = {
    {'.', 0x404040}, {'X', 0x000000}, {'H', 0x00FFFF}, {'~', 0x0000FF}, {'=', 0xFFFF00},
    {'T', 0xFF8000}, {'I', 0x808080}, {'P', 0xFF00FF}, {'M', 0xFF0000}, {'O', 0x004040},
    {':', 0xFFFF80}, {'_', 0x0080FF}, {'g', 0x80FF00}, {'w', 0x004080}, {'?', 0x123456},
};
std::vector<std::string> Rows;

// Writes the texts at their places into an 80 x 52 map and loads it.
void loadFixture(std::initializer_list<std::pair<std::pair<int, int>, std::string>> texts) {
    Rows.assign(52, std::string(80, '.'));
    for (const auto& [at, text] : texts) Rows[at.second].replace(at.first, text.size(), text);
    writeFileBytes("maps/mountain.bmp", legendMap(Legend, Rows, 0x404040, 80, 52));
    loadMountainMap();
}

const MapCell& mountain(int column, int row) { return gridCell(static_cast<const AreaGrid&>(MountainGrid), column, row); }

void standAt(int column, int row) { placePlayer(column / 20 * 20, row / 13 * 13, column % 20, row % 13); }

// Whether every opaque pixel of the picture is on the screen at (x, y).
bool shows(const Image& picture, int x, int y) { return shows(Screen, picture, x, y); }

struct MountainTest : ::testing::Test {
    GameFolder folder;
    void SetUp() override {
        openHeadlessScreen();
        createMountainImages();
        loadMountainArt();
        resetTasks(-1);
        resetInventory();
        for (Spider& s : SpiderTable) s = Spider{};
        GameState = StateMountain;
    }
    void TearDown() override { headlessSetClockHook(nullptr); }
};

TEST_F(MountainTest, TheColourTableGivesKindsAndSolidityAndPlacesMonsters) {
    loadFixture({{{1, 0}, "X:H~=TIPO_gw.?"}, {{0, 2}, "M:MHMXM"}, {{0, 4}, "MMMMMMMM"}});
    const struct {
        int kind, solid;
    } expected[] = {{1, 1},  {14, 0}, {2, 0},  {3, 0},  {4, 0},  {5, 0}, {7, 0},
                    {8, 0},  {13, 1}, {15, 1}, {16, 1}, {10, 1}, {0, 0}};
    for (int i = 0; i < 13; ++i) {
        EXPECT_EQ(mountain(1 + i, 0).kind, expected[i].kind) << "column " << 1 + i;
        EXPECT_EQ(mountain(1 + i, 0).solid, expected[i].solid) << "column " << 1 + i;
    }
    // A monster cell shows what its left neighbour shows and is never solid; in column 0 the
    // neighbour is outside and shows nothing.
    const int copied[] = {0, 14, 14, 2, 2, 1, 1};
    for (int column = 0; column < 7; ++column) EXPECT_EQ(mountain(column, 2).kind, copied[column]) << column;
    EXPECT_EQ(mountain(6, 2).solid, 0);
    // Twelve monster pixels fill the eleven entries in the file's order, bottom row first; the
    // last one read is only scenery.
    const int expectedX[] = {0, 1, 2, 3, 4, 5, 6, 7, 0, 2, 4};
    for (int i = 0; i < SpiderCount; ++i) {
        const Spider& s = SpiderTable[i];
        EXPECT_EQ(s.kind, SpiderPlaced);
        EXPECT_EQ(s.x, expectedX[i]) << i;
        EXPECT_EQ(s.y, i < 8 ? 4 : 2) << i;
        EXPECT_EQ(s.image, MountainSpider);
        EXPECT_EQ(s.stepX, 1);
        EXPECT_EQ(s.stepY | s.offsetX | s.offsetY, 0);
    }
    // Once the last quest has started the boulders are not put back.
    TaskLog[TaskAncientArtifacts].state = TaskActive;
    loadFixture({{{1, 0}, "X:H~=TIPO"}});
    EXPECT_EQ(mountain(9, 0).kind, 0);
    EXPECT_EQ(mountain(9, 0).solid, 0);
}

TEST_F(MountainTest, AMissingMapLeavesAnEmptyGridAndTheMonstersAsTheyWere) {
    loadFixture({{{3, 5}, "_M_"}, {{3, 6}, "XXX"}});
    SpiderTable[0].offsetX = 7;
    std::remove("maps/mountain.bmp");
    loadMountainMap();
    for (const MapCell& c : MountainGrid.cells) ASSERT_EQ(c.kind | c.solid, 0);
    EXPECT_EQ(SpiderTable[0].kind, 1);
    EXPECT_EQ(SpiderTable[0].offsetX, 7);
    standAt(8, 51);
    drawMountain();
    EXPECT_EQ(StatusLine, "Bridge to the Dark Mountain");
}

TEST_F(MountainTest, ArrivalKeepsTheTownColumnAndDownOnRow51GoesHomeInTheColumnWalkedOutIn) {
    loadFixture({{{8, 50}, "H"}, {{8, 51}, "H"}, {{7, 51}, "="}});
    Player = PlayerRecord{};
    Player.viewX = 20;
    Player.x = 8;
    Player.frame = 2;
    Player.offsetX = 0;
    enterArea(StateMountain);
    EXPECT_EQ(Player.x, 8);
    EXPECT_EQ(Player.y, 12);
    EXPECT_EQ(Player.viewX, 0);
    EXPECT_EQ(Player.viewY, 39);
    EXPECT_EQ(Player.frame, 2);
    drawMountain();
    EXPECT_EQ(StatusLine, "Bridge to the Dark Mountain");

    // Down on the bottom row leaves at once, whatever lies below, in any column.
    for (int column : {8, 7}) {
        GameState = StateMountain;
        standAt(column, 51);
        holdOnly({KeyDown, KeyLeft});
        mountainInputStep();
        EXPECT_EQ(GameState, StateTown) << column;
        EXPECT_EQ(Player.stepX, 0) << column;
        returnToTown(StateMountain);
        EXPECT_EQ(Player.x, column % 20);
        EXPECT_EQ(Player.y, 0);
        EXPECT_EQ(Player.viewX, 20);
        EXPECT_EQ(Player.viewY, 0);
    }
    // One row higher, Down climbs down the ladder instead.
    GameState = StateMountain;
    standAt(8, 50);
    holdOnly({KeyDown});
    mountainInputStep();
    EXPECT_EQ(GameState, StateMountain);
    EXPECT_EQ(Player.stepY, 1);
}

TEST_F(MountainTest, StepsNeedGroundBelowLaddersAndPathsToClimbAndNeverEnterRock) {
    const struct {
        const char* what;
        const char* above;  // rows 40, 41 and 42 from column 10; the player stands at (10, 41)
        const char* here;
        const char* below;
        std::initializer_list<int> keys;
        int stepX, stepY;
    } cases[] = {
        {"level ground onto a ladder top", "..", "..", "XH", {KeyRight}, 1, 0},
        {"from a ladder onto a ladder top", "..", "H.", "HH", {KeyRight}, 0, 0},
        {"from a ladder onto ground", "..", "H.", "HX", {KeyRight}, 1, 0},
        {"from a ladder onto a path", "..", "H=", "H.", {KeyRight}, 1, 0},
        {"onto a path with nothing below", "..", ".=", "X.", {KeyRight}, 1, 0},
        {"onto nothing", "..", "..", "X.", {KeyRight}, 0, 0},
        {"onto a tree over grass", "..", ".T", "Xg", {KeyRight}, 1, 0},
        {"onto water standing on water", "..", "..", "ww", {KeyRight}, 1, 0},
        {"into rock", "..", ".X", "XX", {KeyRight}, 0, 0},
        {"up a ladder", "H.", "..", "X.", {KeyUp}, 0, -1},
        {"up a path", "=.", "..", "X.", {KeyUp}, 0, -1},
        {"up into a tree", "T.", "..", "X.", {KeyUp}, 0, 0},
        {"down a ladder", "..", "..", "H.", {KeyDown}, 0, 1},
        {"down into a ladder's ground", "..", "..", "X.", {KeyDown}, 0, 0},
        {"up comes before right", "H.", "..", "XX", {KeyUp, KeyRight}, 0, -1},
        {"a blocked up passes on to right", "..", "..", "XX", {KeyUp, KeyRight}, 1, 0},
        {"down comes before left", "..", "..", "HX", {KeyDown, KeyLeft}, 0, 1},
    };
    for (const auto& c : cases) {
        loadFixture({{{10, 40}, c.above}, {{10, 41}, c.here}, {{10, 42}, c.below}, {{9, 42}, "X"}});
        standAt(10, 41);
        holdOnly(c.keys);
        mountainInputStep();
        EXPECT_EQ(Player.stepX, c.stepX) << c.what;
        EXPECT_EQ(Player.stepY, c.stepY) << c.what;
    }
    // At the grid's left edge the cell beyond reads as rock, path or not.
    loadFixture({{{0, 41}, "="}, {{0, 42}, "X"}});
    standAt(0, 41);
    holdOnly({KeyLeft});
    mountainInputStep();
    EXPECT_EQ(Player.stepX, 0);
    // A step under way is not interrupted by the keys, and carries over a screen's edge.
    loadFixture({{{19, 41}, ".."}, {{19, 42}, "XX"}});
    standAt(19, 41);
    holdOnly({KeyRight});
    mountainInputStep();
    holdOnly({KeyLeft});
    for (int i = 0; i < 14; ++i) mountainInputStep();
    EXPECT_EQ(Player.viewX, 20);
    EXPECT_EQ(Player.x, 0);
}

TEST_F(MountainTest, TheStatusLineHintsAtTheProfessorOnlyBesideHimAndNamesTheScreenOtherwise) {
    loadFixture({{{45, 33}, "P"}});
    const struct {
        int column, row;
        const char* status;
    } cases[] = {
        {45, 33, "#Press Space to talk to Professor White!"},
        {44, 33, "#Press Space to talk to Professor White!"},
        {46, 33, "#Press Space to talk to Professor White!"},
        {45, 32, "Professor White and the 4 Stone Pillars"},
        {45, 34, "Professor White and the 4 Stone Pillars"},
        {47, 33, "Professor White and the 4 Stone Pillars"},
        {5, 5, "?????"},
        {25, 45, "Enter the mysterious Dark Mountain?"},
        {45, 45, "Inside the mountain!"},
        {65, 45, "Avoid the green monsters!"},
        {65, 30, "Nothing"},
        {25, 5, "Nothing"},
    };
    for (const auto& c : cases) {
        standAt(c.column, c.row);
        drawMountain();
        EXPECT_EQ(StatusLine, c.status) << c.column << "," << c.row;
    }
}

TEST_F(MountainTest, TwoScreensHaveASkyBehindTheTilesAndMonstersToggleTheirFrameEvery11Draws) {
    loadFixture({{{22, 40}, "H"}, {{2, 1}, "H"}, {{42, 1}, "H"}});
    const uint32_t ladderCorner = pixelAt(MountainImages[MountainLadder], 0, 0);
    ASSERT_EQ(ladderCorner & 0xFFFFFF, TransparentKey);
    const struct {
        int viewX, viewY;
        uint32_t emptyRow25, ladderCornerShows;
    } cases[] = {
        {20, 39, 0xFF000CFF, 0xFF000CFF},  // blue sky, box 1: (0, 12, 255)
        {0, 0, 0xFFFF0CFF, 0xFFFF0CFF},    // magenta sky, box 1: (255, 12, 255)
        {40, 0, 0xFF000000, 0xFF000000},
    };
    for (const auto& c : cases) {
        createImage(Screen, ScreenWidth, ScreenHeight, 0xFF123456);
        placePlayer(c.viewX, c.viewY, 10, 10);
        drawMountain();
        EXPECT_EQ(pixelAt(Screen, 300, 25), c.emptyRow25) << c.viewX << "," << c.viewY;
        // The ladder sits in cell (2, 1): its transparent corner at pixel (64, 32) shows the sky
        // box 1 (rows 20..40) or the black behind the tiles.
        EXPECT_EQ(pixelAt(Screen, 64, 32), c.ladderCornerShows) << c.viewX << "," << c.viewY;
        // The last box ends at pixel row 400: below it an empty cell of tile row 12 keeps what
        // was there before (the shipped sky screens have ground all along that row).
        EXPECT_EQ(pixelAt(Screen, 300, 405), c.viewX == 40 ? 0xFF000000u : 0xFF123456u) << c.viewX << "," << c.viewY;
    }

    // Monsters: drawn only with their top-left inside the playfield, off its left and top edges.
    for (Spider& s : SpiderTable) s = Spider{};
    SpiderTable[0] = Spider{1, 41, 1, MountainSpider, 0, 0, 0, 0};   // screen (40, 0), pixel (32, 32)
    SpiderTable[1] = Spider{1, 40, 5, MountainSpider, 0, 0, 0, 0};   // on the left edge
    SpiderTable[2] = Spider{1, 45, 0, MountainSpider, 0, 0, 0, 0};   // on the top edge
    SpiderTable[3] = Spider{1, 45, 12, MountainSpider, 0, 0, 0, 16};  // below pixel row 400
    Player.viewX = 40;
    Player.viewY = 0;
    auto frameShown = [] {
        createImage(Screen, ScreenWidth, ScreenHeight, 0xFF000000);
        drawMountain();
        return shows(MountainImages[MountainSpider], 32, 32) ? 0 : shows(MountainImages[MountainSpider2], 32, 32) ? 1 : -1;
    };
    int shown = frameShown();
    while (frameShown() == shown) {
    }
    shown = 1 - shown;
    ASSERT_GE(shown, 0);
    for (int call = 1; call <= 10; ++call) ASSERT_EQ(frameShown(), shown) << call;
    EXPECT_EQ(frameShown(), 1 - shown);
    int painted = 0;
    for (int y = 0; y < 416; ++y)
        for (int x = 0; x < 640; ++x) painted += pixelAt(Screen, x, y) != 0xFF000000u && (x >= 96 || y >= 64);
    EXPECT_EQ(painted, 0) << "only the monster at (32, 32) and the ladder beside it are drawn";
}

TEST_F(MountainTest, MonstersTurnAtWallsDropsAndCaveWallAndWalkIntoTheirRightNeighbourFirst) {
    loadFixture({{{10, 20}, "X.M..."}, {{10, 21}, "XXXXX:"}, {{30, 20}, ".M..."}, {{30, 21}, "XXXX."},
                 {{50, 20}, ".MX"}, {{50, 21}, "XXX"}});
    standAt(70, 45);  // far from them all
    int lowest[3] = {1 << 30, 1 << 30, 1 << 30}, highest[3] = {0, 0, 0};
    for (int update = 0; update < 32 * 20; ++update) {
        mountainWorldStep();
        for (int i = 0; i < 3; ++i) {
            const Spider& s = SpiderTable[i];
            const int left = s.x * 32 + s.offsetX;
            lowest[i] = std::min(lowest[i], left);
            highest[i] = std::max(highest[i], left);
            ASSERT_EQ(s.y, 20);
            ASSERT_EQ(s.offsetY, 0);
        }
    }
    EXPECT_EQ(lowest[0], 11 * 32);   // the rock at column 10
    EXPECT_EQ(highest[0], 14 * 32);  // cave wall below column 15
    EXPECT_EQ(lowest[1], 30 * 32);   // nothing below column 29
    EXPECT_EQ(highest[1], 33 * 32);  // nothing below column 34
    EXPECT_EQ(highest[2], 52 * 32);  // first into the rock on its right, then it turns there
    EXPECT_EQ(lowest[2], 50 * 32);
    EXPECT_EQ(GameState, StateMountain);
}

TEST_F(MountainTest, ATouchSendsThePlayerBackToWhereHeCameUpAndEachTouchingMonsterRepeatsIt) {
    loadFixture({{{0, 30}, "XXXXXXXXXXXXXXXXXXXX"}});
    answerEveryWait();
    const struct {
        int dx, dy;
        bool touches;
    } cases[] = {{16, 0, true}, {17, 0, false}, {-16, 0, true}, {-17, 0, false},
                 {0, 31, true},  {0, 32, false}, {0, -31, true}, {0, -32, false}, {16, -31, true}};
    auto start = [](int dx, int dy) {
        Player = PlayerRecord{};
        Player.viewX = 20;
        Player.x = 3;
        enterArea(StateMountain);  // the town position: screen (20, 0), column 3
        standAt(45, 29);
        Player.offsetX = dx;
        Player.offsetY = dy;
        GameState = StateMountain;
        StatusLine.clear();
    };
    for (const auto& c : cases) {
        for (Spider& s : SpiderTable) s = Spider{};
        SpiderTable[4] = Spider{1, 45, 29, MountainSpider, 0, 0, 0, 0};  // standing still
        start(c.dx, c.dy);
        mountainWorldStep();
        EXPECT_EQ(GameState, c.touches ? StateTown : StateMountain) << c.dx << "," << c.dy;
        if (!c.touches) continue;
        EXPECT_EQ(StatusLine, "%You hit a spider-lizard thing! Press Space to continue! ");
        EXPECT_EQ(Player.x, 3);
        returnToTown(StateMountain);
        EXPECT_EQ(Player.viewX, 20);
        EXPECT_EQ(Player.y, 0);
        EXPECT_EQ(Player.offsetX | Player.offsetY, 0);
    }
    // Two monsters on the player: two waits, one after the other.
    int64_t waited[3] = {};
    for (int monsters = 1; monsters <= 2; ++monsters) {
        for (Spider& s : SpiderTable) s = Spider{};
        for (int i = 0; i < monsters; ++i) SpiderTable[3 * i] = Spider{1, 45, 29, MountainSpider, 0, 0, 0, 0};
        start(0, 0);
        const int64_t before = headlessNowMs();
        mountainWorldStep();
        waited[monsters] = headlessNowMs() - before;
        EXPECT_EQ(GameState, StateTown);
    }
    EXPECT_GT(waited[1], 0);
    EXPECT_EQ(waited[2], 2 * waited[1]);
}

TEST_F(MountainTest, TheWaterFlowsLeftAPixelAnUpdateAndRemovingTilesEmptiesThemEverywhere) {
    loadFixture({{{3, 3}, "OO"}, {{70, 50}, "O"}});
    standAt(8, 51);
    for (int index : {MountainWater, MountainWaterFloor}) {
        Image& water = MountainImages[index];
        for (int x = 0; x < 32; ++x) water.pixels[7 * 32 + x] = 0xFF000000u | static_cast<uint32_t>(x);
    }
    mountainWorldStep();
    for (int index : {MountainWater, MountainWaterFloor}) {
        const Image& water = MountainImages[index];
        EXPECT_EQ(pixelAt(water, 0, 7), 0xFF000001u) << index;
        EXPECT_EQ(pixelAt(water, 30, 7), 0xFF00001Fu) << index;
        EXPECT_EQ(pixelAt(water, 31, 7), 0xFF000000u) << index;
    }
    removeMountainTiles(MountainBoulder);
    for (auto [c, r] : {std::pair{3, 3}, {4, 3}, {70, 50}}) {
        EXPECT_EQ(mountain(c, r).kind, 0);
        EXPECT_EQ(mountain(c, r).solid, 0);
    }
}

TEST(MountainLoop, UpFromTheTownsCrossingArrivesOnTheBridgeAndDownTakesThePlayerBackOntoIt) {
    GameFolder folder;
    startUpWithTheFirstTaskDone();
    loadTownMap();
    GameState = StateTown;
    placePlayer(20, 0, 8, 0);
    passWith(KeyUp);
    ASSERT_EQ(GameState, StateMountain);
    runPass();
    EXPECT_EQ(Player.x, 8);
    EXPECT_EQ(Player.y, 12);
    EXPECT_EQ(Player.viewX, 0);
    EXPECT_EQ(Player.viewY, 39);
    EXPECT_EQ(StatusLine, "Bridge to the Dark Mountain");
    const std::string dump = dumpStateJson();
    EXPECT_NE(dump.find("\"monsters\": [{\"x\": "), std::string::npos) << dump;
    EXPECT_NE(dump.find("\"stepX\": 1}"), std::string::npos);
    // The bottom row of the lower-left screen: river, the arrival ladder in column 8, river.
    EXPECT_NE(dump.find("[10, 10, 10, 10, 10, 10, 10, 10, 2, 10, 10"), std::string::npos) << dump;
    passWith(KeyDown);
    ASSERT_EQ(GameState, StateTown);
    EXPECT_EQ(Player.x, 8);
    EXPECT_EQ(Player.y, 0);
    EXPECT_EQ(Player.viewX, 20);
    EXPECT_EQ(Player.viewY, 0);
    EXPECT_EQ(gridCell(TownGrid, 28, 0).solid, 0);
}

}  // namespace
