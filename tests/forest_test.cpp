// The Haunted Fruit Forest: its map's colours and memory, the way in and out, picking fruit,
// the ghosts' wandering and hunting, their touch, and one visit over the shipped map.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "excursions/forest.h"
#include "model/grid.h"
#include "model/inventory.h"
#include "model/player.h"
#include "model/tasks.h"
#include "platform/headless.h"
#include "platform/image.h"
#include "platform/keys.h"
#include "platform/sound_bank.h"
#include "shell/game.h"
#include "support.h"
#include "ui/messages.h"

namespace {

// Fixture forests are 60 x 39 grass fields with pieces drawn in the shipped map's legend.
const std::map<char, unsigned> Legend = {
    {'T', 0x000000}, {'.', 0xFFFFFF}, {'a', 0xFF0000}, {'c', 0x00FF00}, {':', 0xFF00FF},
    {'E', 0x0000FF}, {'X', 0xC8C800}, {'g', 0xFFFF00}, {'h', 0x8000FF}, {'?', 0x123456},
};
struct Piece {
    int column, row;
    std::vector<std::string> rows;
};
std::vector<Piece> Pieces;

unsigned fixtureColour(int column, int row) {
    for (const Piece& p : Pieces) {
        const int r = row - p.row, c = column - p.column;
        if (r >= 0 && r < static_cast<int>(p.rows.size()) && c >= 0 && c < static_cast<int>(p.rows[r].size()))
            return Legend.at(p.rows[r][c]);
    }
    return 0xFFFFFF;
}

void writeFixtureForest(std::vector<Piece> pieces) {
    Pieces = std::move(pieces);
    writeFileBytes("maps/forest.bmp", mapBitmap(60, 39, 60 * 39, fixtureColour));
}

const MapCell& forest(int column, int row) { return gridCell(static_cast<const AreaGrid&>(ForestGrid), column, row); }

// One pass of the forest as the main loop runs it: the player's step, then the ghosts.
void forestPass() {
    forestInputStep();
    forestWorldStep();
}

// The player walks in from the town at map row `row` (town column 0).
void walkInAtRow(int row) {
    Player = PlayerRecord{};
    Player.viewY = row / 13 * 13;
    Player.y = row % 13;
    GameState = StateForest;
    enterArea(StateForest);
}

int ghostsInUse() {
    int n = 0;
    for (const Ghost& g : GhostTable) n += g.kind != GhostFree;
    return n;
}

struct ForestTest : ::testing::Test {
    GameFolder folder;
    void SetUp() override {
        openHeadlessScreen();
        loadSoundBank();
        createGrid(TownGrid, GridColumns, GridRows);
        loadForestArt();
        forgetForestPickings();
        resetTasks(-1);
        resetInventory();
        GameState = StateForest;
    }
    void TearDown() override { headlessSetClockHook(nullptr); }
};

TEST_F(ForestTest, TheColourTableGivesKindsSolidityAndGhosts) {
    writeFixtureForest({{0, 0, {"T.ac:EX?gh"}}});
    loadForestMap();
    const struct {
        int kind, solid;
    } expected[] = {{1, 1}, {0, 0}, {4, 0}, {5, 0}, {8, 0}, {11, 0}, {12, 1}, {0, 0}, {0, 0}, {0, 0}};
    for (int column = 0; column < 10; ++column) {
        EXPECT_EQ(forest(column, 0).kind, expected[column].kind) << "column " << column;
        EXPECT_EQ(forest(column, 0).solid, expected[column].solid) << "column " << column;
    }
    ASSERT_EQ(ghostsInUse(), 2);
    EXPECT_EQ(GhostTable[0].kind, GhostWanderer);
    EXPECT_EQ(GhostTable[0].image, WandererImage);
    EXPECT_EQ(GhostTable[0].x, 8);
    EXPECT_EQ(GhostTable[1].kind, GhostHunter);
    EXPECT_EQ(GhostTable[1].image, HunterImage);
    EXPECT_EQ(GhostTable[1].x, 9);

    // Once the last quest has started, the boulder is a mossy trail.
    TaskLog[TaskAncientArtifacts].state = TaskActive;
    loadForestMap();
    EXPECT_EQ(forest(6, 0).kind, ForestGrass2);
    EXPECT_EQ(forest(6, 0).solid, 0);

    // More markers than the table holds: the first 21 haunt, the rest are grass.
    writeFixtureForest({{0, 5, {std::string(30, 'g')}}});
    loadForestMap();
    EXPECT_EQ(ghostsInUse(), GhostCount);
    EXPECT_EQ(GhostTable[GhostCount - 1].x, GhostCount - 1);

    // No map: an open field with no ghosts.
    std::remove("maps/forest.bmp");
    loadForestMap();
    EXPECT_EQ(ghostsInUse(), 0);
    for (const MapCell& c : ForestGrid.cells) ASSERT_EQ(c.kind | c.solid, 0);
}

TEST_F(ForestTest, WalkingInAndStraightOutChangesNothing) {
    writeFixtureForest({{57, 30, {"TTT", "...", "...", "TTT"}}});
    addItem("Fish");
    for (int row : {31, 32}) {
        walkInAtRow(row);
        EXPECT_EQ(Player.viewX + Player.x, 59) << row;
        EXPECT_EQ(Player.viewY + Player.y, row);
        holdOnly({KeyRight});
        forestPass();
        EXPECT_EQ(GameState, StateTown) << row;
        returnToTown(StateForest);
        EXPECT_EQ(Player.viewX + Player.x, 0) << row;
        EXPECT_EQ(Player.viewY + Player.y, row);
        EXPECT_EQ(Player.stepX | Player.offsetX, 0);
        EXPECT_EQ(itemCount("Fish"), 1);
        EXPECT_EQ(Inventory[1].name, "");
    }
}

// An apple beside the entry is picked, then the visit ends by the exit or by a ghost.
TEST_F(ForestTest, WhatIsPickedStaysPickedOnlyWhenThePlayerWalksOut) {
    writeFixtureForest({{56, 30, {"TTTT", "Ta..", "TTTT"}}});
    answerEveryWait();
    for (bool byGhost : {true, false}) {
        forgetForestPickings();
        resetInventory();
        addItem("Oats");
        walkInAtRow(31);
        const size_t soundsBefore = headlessSoundPlays().size();
        holdOnly({KeyLeft});
        for (int i = 0; i < 30; ++i) forestPass();  // two steps: onto the apple at (57, 31)
        holdOnly({});
        ASSERT_EQ(Player.viewX + Player.x, 57);
        EXPECT_EQ(itemCount("Apple"), 1);
        EXPECT_EQ(forest(57, 31).kind, ForestGrass);
        EXPECT_EQ(forest(57, 31).taken, 2);
        ASSERT_EQ(headlessSoundPlays().size(), soundsBefore + 1);
        EXPECT_EQ(headlessSoundPlays().back().sample, SampleGain);
        if (byGhost) {
            GhostTable[0] = Ghost{GhostWanderer, 58, 31, 2, 0, 0, -8, 0};  // half into his cell
            forestWorldStep();
            EXPECT_EQ(StatusLine, "%You hit a ghost! Press Space to continue!");
            EXPECT_EQ(headlessSoundPlays().size(), soundsBefore + 1) << "a ghost's touch is silent";
        } else {
            holdOnly({KeyRight});
            for (int i = 0; i < 31; ++i) forestPass();
        }
        EXPECT_EQ(GameState, StateTown);
        EXPECT_EQ(itemCount("Apple"), byGhost ? 0 : 1);
        EXPECT_EQ(itemCount("Oats"), 1);
        loadForestMap();
        EXPECT_EQ(forest(57, 31).kind, byGhost ? ForestRedApple : ForestGrass) << (byGhost ? "hit" : "exit");
    }
    // A new game brings the apple back.
    forgetForestPickings();
    loadForestMap();
    EXPECT_EQ(forest(57, 31).kind, ForestRedApple);
}

TEST_F(ForestTest, TheBoulderOpensOnlyOnceTheLastQuestHasStarted) {
    // A stone behind the boulder, the boulder beside the entry.
    writeFixtureForest({{56, 30, {"TTTT", "TEX.", "TTTT"}}});
    walkInAtRow(31);
    holdOnly({KeyLeft});
    for (int i = 0; i < 60; ++i) forestPass();
    EXPECT_EQ(Player.viewX + Player.x, 59);
    EXPECT_EQ(itemCount("Earth_Stone"), 0);

    TaskLog[TaskAncientArtifacts].state = TaskActive;
    walkInAtRow(31);
    for (int i = 0; i < 45; ++i) forestPass();
    EXPECT_EQ(Player.viewX + Player.x, 57);
    EXPECT_EQ(itemCount("Earth_Stone"), 1);
}

// A hunter on the hunting page moves only towards the player; anywhere else it wanders.
TEST_F(ForestTest, HuntersHuntOnlyWhileThePlayerIsOnTheHuntingPage) {
    writeFixtureForest({{22, 28, {"h"}}, {20, 33, {std::string(20, 'T')}}});
    answerEveryWait();
    const struct {
        int viewX, viewY, x, y;
        bool hunting;
    } cases[] = {
        {20, 26, 10, 10, true},   // the player at (30, 36)
        {40, 26, 10, 10, false},  // at (50, 36)
        {20, 13, 10, 10, false},  // at (30, 23)
    };
    for (const auto& c : cases) {
        loadForestMap();
        GameState = StateForest;
        placePlayer(c.viewX, c.viewY, c.x, c.y);
        const int column = c.viewX + c.x, row = c.viewY + c.y;
        bool movedAway = false;
        int lastDistance = std::abs(GhostTable[0].x - column) + std::abs(GhostTable[0].y - row);
        for (int i = 0; i < 32 * 40; ++i) {
            forestWorldStep();
            const int distance = std::abs(GhostTable[0].x - column) + std::abs(GhostTable[0].y - row);
            movedAway |= distance > lastDistance;
            lastDistance = distance;
        }
        EXPECT_EQ(movedAway, !c.hunting) << c.viewX << "," << c.viewY;
        if (c.hunting) {
            // It comes as near as it can: straight above him, the row of trees between them,
            // it waits.
            EXPECT_EQ(GhostTable[0].x, 30);
            EXPECT_EQ(GhostTable[0].y, 32);
            EXPECT_EQ(GhostTable[0].stepX | GhostTable[0].stepY, 0);
        }
    }
}

TEST_F(ForestTest, APlayerStandingOnTheMossyTrailIsNeverTouched) {
    // A ring of grass round one mossy cell, with ghosts circling it.
    writeFixtureForest({{10, 10, {"TTTTT", "Tg.gT", "T.:.T", "Tg.gT", "TTTTT"}}});
    answerEveryWait();
    walkInAtRow(12);
    Player.viewX = 0;
    Player.x = 12;
    for (int i = 0; i < 5000; ++i) forestWorldStep();
    EXPECT_EQ(GameState, StateForest);
    for (const Ghost& g : GhostTable) EXPECT_FALSE(g.kind != GhostFree && g.x == 12 && g.y == 12);
}

// The hit box: ghosts at every offset around a standing player.
TEST_F(ForestTest, AGhostTouchesWhenItsBoxMeetsThePlayers) {
    writeFixtureForest({});
    answerEveryWait();
    const struct {
        int x, y, offsetX, offsetY;
        bool hit;
    } cases[] = {
        {11, 10, 0, 0, false},   // the cell to the right: the player's box is 17 pixels wide
        {11, 10, -7, 0, false},  // gx = 345, one beyond px + 16
        {11, 10, -8, 0, true},
        {9, 10, 8, 0, false},    // gx + 31 = 327, one short of px = 328
        {9, 10, 9, 0, true},
        {10, 11, 0, 0, false},   // the cell below
        {10, 11, 0, -1, true},
        {10, 9, 0, 0, false},    // the cell above
        {10, 9, 0, 1, true},
    };
    for (const auto& c : cases) {
        GameState = StateForest;
        Player = PlayerRecord{};
        Player.x = Player.y = 10;
        loadForestMap();
        // Standing still, the ghost keeps this frame's box: a move it chooses starts next frame.
        GhostTable[0] = Ghost{GhostWanderer, c.x, c.y, 2, 0, 0, c.offsetX, c.offsetY};
        forestWorldStep();
        EXPECT_EQ(GameState == StateTown, c.hit) << c.x << "," << c.y << " +" << c.offsetX << "," << c.offsetY;
    }
}

TEST_F(ForestTest, TwoGhostsTouchingAtOnceMeanTwoWaits) {
    writeFixtureForest({});
    int waitTicks[3] = {0, 0, 0};
    for (int ghosts : {1, 2}) {
        loadForestMap();
        GameState = StateForest;
        Player = PlayerRecord{};
        Player.x = Player.y = 10;
        for (int i = 0; i < ghosts; ++i) GhostTable[i] = Ghost{GhostWanderer, 10, 10, 2, 0, 0, 0, 0};
        int ticks = 0;
        headlessSetClockHook([&ticks] {
            ++ticks;
            if (ticks % 2) headlessPressKey(KeySpace);
            else headlessReleaseKey(KeySpace);
        });
        forestWorldStep();
        headlessSetClockHook(nullptr);
        headlessReleaseKey(KeySpace);
        keyDown(KeySpace);
        waitTicks[ghosts] = ticks;
        EXPECT_EQ(GameState, StateTown);
    }
    EXPECT_GE(waitTicks[1], 2);
    EXPECT_GE(waitTicks[2], waitTicks[1] + 2);
}

TEST_F(ForestTest, AGhostInThePagesLeftColumnOrTopRowIsUnseenButStillTouches) {
    writeFixtureForest({});
    answerEveryWait();
    const struct {
        int x, y;
        bool drawn;
    } cases[] = {{40, 30, false}, {41, 30, true}, {45, 26, false}, {45, 27, true}, {59, 38, true}};
    for (const auto& c : cases) {
        loadForestMap();
        placePlayer(40, 26, c.x - 40, c.y - 26);
        drawForest();
        const Image bare = Screen;
        GhostTable[0] = Ghost{GhostWanderer, c.x, c.y, 2, 0, 0, 0, 0};
        drawForest();
        EXPECT_EQ(Screen.pixels != bare.pixels, c.drawn) << c.x << "," << c.y;
        EXPECT_EQ(StatusLine, "Haunted Fruit Forest");
        GameState = StateForest;
        forestWorldStep();
        EXPECT_EQ(GameState, StateTown) << "standing on the player at " << c.x << "," << c.y;
    }
}

// A ghost walled in at the grid's corner may push into a tree, but never off the grid.
TEST_F(ForestTest, NoGhostLeavesTheGrid) {
    writeFixtureForest({{0, 0, {"gT", "T."}}});
    answerEveryWait();
    loadForestMap();
    Player = PlayerRecord{};
    Player.viewX = 40;
    for (int i = 0; i < 20000; ++i) {
        forestWorldStep();
        ASSERT_TRUE(insideGrid(ForestGrid, GhostTable[0].x, GhostTable[0].y)) << i;
        ASSERT_TRUE(insideGrid(ForestGrid, GhostTable[0].x + GhostTable[0].stepX, GhostTable[0].y + GhostTable[0].stepY))
            << i;
    }
}

// Walking out through the right edge, the player is gone before a ghost arriving in that very
// frame can touch him: what he carries out stays his.
TEST_F(ForestTest, AGhostArrivingAsThePlayerWalksOutIsTooLate) {
    writeFixtureForest({{57, 31, {"a."}}});
    answerEveryWait();
    walkInAtRow(31);
    Player.x = 18;  // beside the apple: one step onto it, two back to the edge
    holdOnly({KeyLeft});
    for (int i = 0; i < 15; ++i) forestPass();
    holdOnly({KeyRight});
    for (int i = 0; i < 30; ++i) forestPass();
    ASSERT_EQ(Player.viewX + Player.x, 59);
    ASSERT_EQ(GameState, StateForest);
    ASSERT_EQ(itemCount("Apple"), 1);
    GhostTable[0] = Ghost{GhostWanderer, 59, 30, 2, 0, 0, 0, 1};  // one pixel into his box next frame
    GhostTable[0].stepY = 1;
    StatusLine.clear();
    forestInputStep();
    forestWorldStep();
    EXPECT_EQ(GameState, StateTown);
    EXPECT_EQ(itemCount("Apple"), 1);
    EXPECT_EQ(StatusLine, "");
    loadForestMap();
    EXPECT_EQ(forest(57, 31).kind, ForestGrass);
}

}  // namespace

namespace {

// Moves as letters and step counts ("L3 U1": three steps left, one up), as replay holds: a step
// takes 150 ms of held key.
std::string walk(const std::string& moves) {
    std::string script;
    for (size_t at = 0; at < moves.size();) {
        const char letter = moves[at];
        size_t end = moves.find(' ', at);
        if (end == std::string::npos) end = moves.size();
        const int steps = std::stoi(moves.substr(at + 1, end - at - 1));
        const char* key = letter == 'U' ? "up" : letter == 'D' ? "down" : letter == 'L' ? "left" : "right";
        script += "hold " + std::string(key) + " " + std::to_string(150 * steps) + "\n";
        at = end + 1;
    }
    return script;
}

// A new game walks from the start to the town's forest exit and in, at map row 32.
const std::string IntoTheForest = "hold space 30\nuntil town 1000\nwait 211\n" +
                                  walk("R12 D1 R3 D4 R2 D6 R2 D11 L14 D2 L13") +
                                  "press left\nrelease left\nuntil forest 500\n";

TEST(ForestReplay, TwoApplesAndTwoCherriesGatheredPastTheGhostsAndCarriedOut) {
    GameFolder folder;
    const int status = runScript(
        IntoTheForest +
        // The apple of the first page, through the north gate to an apple and a cherry, west to
        // a cherry, and back the same way.
        walk("U1 L2 U3 L5 D2 L2 U2 L1 R1 D2 R2 U3 R2 U7 L2 U1 L6 D2 L2 D2 R1 L1 U4 R4 U2 R1 U2 R1 L1 D2 L1 D2"
             " L4 D1 L2 U1 L4 D1 L4 U1 L4 U1 L1 R1 D1 R4 D1 R2 U1 R6 D1 R2 U1 R7 D3 R3 D6 R1 D2 R1 D2 R3") +
        "dump inside.json\npress right\nrelease right\nuntil town 500\nwait 50\ndump home.json\n");
    EXPECT_EQ(status, 0);
    const std::string inside = readFileText("inside.json");
    EXPECT_NE(inside.find("\"x\": 19, \"y\": 6, \"offsetX\": 0"), std::string::npos) << "at the way out";
    EXPECT_NE(inside.find("\"statusLine\": \"Haunted Fruit Forest\""), std::string::npos);
    EXPECT_NE(inside.find("\"ghosts\": [{\"type\": "), std::string::npos);
    const std::string home = readFileText("home.json");
    EXPECT_NE(home.find("{\"name\": \"Apple\", \"count\": 2}"), std::string::npos) << home;
    EXPECT_NE(home.find("{\"name\": \"Cherry\", \"count\": 2}"), std::string::npos);
    EXPECT_NE(home.find("\"x\": 0, \"y\": 6, \"offsetX\": 0, \"offsetY\": 0, \"stepX\": 0, \"stepY\": 0, \"viewX\": 0, "
                        "\"viewY\": 26"),
              std::string::npos)
        << "back on the town's exit cell";
}

}  // namespace
