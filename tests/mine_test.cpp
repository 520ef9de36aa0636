// The diamond mine: its map, the player's digging and the exits, the boulders, the spikes, the
// diamonds kept or put back; and a visit over the shipped maps.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "excursions/mine.h"
#include "model/grid.h"
#include "model/inventory.h"
#include "model/player.h"
#include "platform/headless.h"
#include "platform/image.h"
#include "platform/keys.h"
#include "platform/sound_bank.h"
#include "shell/game.h"
#include "support.h"
#include "ui/messages.h"

namespace {

// Fixture mines are rows of characters; cells not given are earth. 'd' is an earth cell that
// is made dug after loading, as if the player had just dug into it.
const std::map<char, unsigned> Legend = {
    {'.', 0xFF8000}, {'X', 0x000000}, {'O', 0xFF0000}, {'*', 0xFFFF00},
    {'E', 0xFF00FF}, {'S', 0x0000FF}, {'_', 0x404040}, {'d', 0xFF8000},
};

void loadFixtureMine(const std::vector<std::string>& rows, int width = 20, int height = 26) {
    writeFileBytes("maps/mine.bmp", legendMap(Legend, rows, 0xFF8000, width, height));
    loadMineMap();
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c)
            if (rows[r][c] == 'd') gridCell(TownGrid, int(c), int(r)).kind = MineDug;
}

const MapCell& mine(int column, int row) { return gridCell(static_cast<const AreaGrid&>(TownGrid), column, row); }

// One frame of the mine as the main loop runs it: the player's step, then the world's.
void frame() {
    mineInputStep();
    mineWorldStep();
}

int soundsOf(int sample) {
    int n = 0;
    for (const SoundPlayRecord& s : headlessSoundPlays()) n += s.sample == sample;
    return n;
}

struct MineTest : ::testing::Test {
    GameFolder folder;
    void SetUp() override {
        openHeadlessScreen();
        loadSoundBank();
        createGrid(TownGrid, GridColumns, GridRows);
        loadMineArt();
        for (Spike& s : SpikeTable) s = Spike{};
        resetInventory();
        snapshotInventory();
        GameState = StateMine;
        answerEveryWait();
    }
    void TearDown() override { headlessSetClockHook(nullptr); }
};

TEST_F(MineTest, TheColourTableGivesKindsAndSpikesAndMarkersBeyondTheTableArePlainTunnel) {
    // One marker more than the spike table holds: the whole second row, then one in the first.
    loadFixtureMine({".XO*E_S", std::string(SpikeCount, 'S')});
    const struct {
        int kind, solid;
    } expected[] = {{MineEarth, 0}, {MineBlock, 1}, {MineBoulder, 1}, {MineDiamond, 0},
                    {MineExit, 0},  {MineEmpty, 0}, {MineEmpty, 0}};
    for (int column = 0; column < 7; ++column) {
        EXPECT_EQ(mine(column, 0).kind, expected[column].kind) << column;
        EXPECT_EQ(mine(column, 0).solid, expected[column].solid) << column;
    }
    int active = 0;
    for (const Spike& s : SpikeTable) active += s.kind;
    EXPECT_EQ(active, SpikeCount);
    // The map is read from its bottom row up: row 1 fills the table, and the marker of row 0
    // comes after the last spike and is plain tunnel.
    EXPECT_EQ(SpikeTable[0].x, 0);
    EXPECT_EQ(SpikeTable[0].y, 1);
    EXPECT_EQ(SpikeTable[SpikeCount - 1].x, SpikeCount - 1);
    EXPECT_EQ(SpikeTable[SpikeCount - 1].y, 1);
    EXPECT_EQ(SpikeTable[SpikeCount - 1].image, MineSpikeImage);
    EXPECT_EQ(mine(6, 0).kind, MineEmpty);
    EXPECT_EQ(mine(SpikeCount - 1, 1).kind, MineEmpty);
    EXPECT_EQ(mine(25, 0).kind, MineEmpty);  // beyond the picture
    EXPECT_EQ(mine(25, 0).solid, 0);

    // A missing map leaves an open, empty mine and the spikes as they were.
    std::remove("maps/mine.bmp");
    loadMineMap();
    for (const MapCell& c : TownGrid.cells) ASSERT_EQ(c.kind | c.solid, 0);
    EXPECT_EQ(SpikeTable[SpikeCount - 1].kind, SpikePlaced);
}

TEST_F(MineTest, ThePlayerArrivesOnThePagesLastExitOrStaysWhereHeStoodInTheTown) {
    std::vector<std::string> rows(14, "");
    rows[2] = "...E";
    rows[9] = ".E.........E";
    loadFixtureMine(rows);
    placePlayer(0, 0, 4, 4);
    placeAtMineExit();
    EXPECT_EQ(Player.x, 11);
    EXPECT_EQ(Player.y, 9);
    placePlayer(0, 13, 4, 4);  // no exit on the page below
    placeAtMineExit();
    EXPECT_EQ(Player.x, 4);
    EXPECT_EQ(Player.y, 4);
    EXPECT_EQ(Player.viewY, 13);
}

TEST_F(MineTest, BouldersFallIntoEmptyCellsAndOntoThePlayer) {
    const struct {
        const char* what;
        std::vector<std::string> rows;
        int x, y;
        std::initializer_list<int> keys;
        int frames;
        bool hit;
        int boulderRow;  // where the boulder of column 1 ends up (-1: not looked at)
    } cases[] = {
        {"two cells above a player in a tunnel, it lands on him in one frame",
         {".O..", "._..", "._..", "XXXX"}, 1, 2, {}, 1, true, 2},
        {"above a player in the cell he has dug, it stays put",
         {".O..", ".d..", "._..", "._..", "XXXX"}, 1, 1, {}, 5, false, 0},
        {"he steps aside and it drops through the emptied cell and the tunnel below",
         {".O..", ".d..", "._..", "._..", "XXXX"}, 1, 1, {KeyLeft}, 15, false, 3},
        {"Down under it with a free cell below: his own cell gives way and it hits him",
         {".O..", ".d..", "._..", "XXXX"}, 1, 1, {KeyDown}, 1, true, 1},
        {"Down under it with rock below does nothing to it; Left is tried next",
         {".O..", ".d..", ".X..", "XXXX"}, 1, 1, {KeyDown, KeyLeft}, 15, false, 1},
        {"in the page's bottom row it drops one cell into the page below and waits there",
         {"", "", "", "", "", "", "", "", "", "", "", "", ".O", "._", "._", "XX"}, 5, 5, {}, 3, false, 13},
    };
    for (const auto& c : cases) {
        GameState = StateMine;
        resetInventory();
        snapshotInventory();
        const size_t soundsBefore = headlessSoundPlays().size();
        loadFixtureMine(c.rows);
        placePlayer(0, 0, c.x, c.y);
        holdOnly(c.keys);
        for (int i = 0; i < c.frames && GameState == StateMine; ++i) frame();
        EXPECT_EQ(GameState == StateTown, c.hit) << c.what;
        EXPECT_EQ(mine(1, c.boulderRow).kind, MineBoulder) << c.what;
        EXPECT_EQ(mine(1, c.boulderRow).solid, 1) << c.what;
        int boulders = 0, solids = 0, rock = 0;
        for (int row = 0; row < 26; ++row) {
            boulders += mine(1, row).kind == MineBoulder;
            solids += mine(1, row).solid;
            rock += row < int(c.rows.size()) && c.rows[row].size() > 1 && c.rows[row][1] == 'X';
        }
        EXPECT_EQ(boulders, 1) << c.what;  // it left nothing behind where it fell from
        EXPECT_EQ(solids, 1 + rock) << c.what;
        if (c.hit) {
            EXPECT_EQ(StatusLine, "%You got hit by a boulder! Press Space to continue! ") << c.what;
            ASSERT_GT(headlessSoundPlays().size(), soundsBefore) << c.what;
            EXPECT_EQ(headlessSoundPlays().back().sample, SampleHurt) << c.what;
        }
    }
}

TEST_F(MineTest, NoBoulderFallsOutOfTheGrid) {
    createGrid(TownGrid, 20, 13);  // the page's bottom row is the grid's last
    loadFixtureMine({"", "", "", "", "", "", "", "", "", "", "", "", "_O"}, 20, 13);
    placePlayer(0, 0, 5, 5);
    frame();
    EXPECT_EQ(mine(1, 12).kind, MineBoulder);
}

TEST_F(MineTest, UpOnAnExitLeavesEvenUnderRockAndKeepsTheDiamondsForGood) {
    const std::vector<std::string> rows = {"XOXX", "E*.X", "X_XX", "XXXX"};
    // First visit: the diamond, then Down under the boulder: hit, and everything is as before.
    loadFixtureMine(rows);
    placePlayer(0, 0, 0, 1);
    holdOnly({KeyRight});
    for (int i = 0; i < 15; ++i) frame();
    EXPECT_EQ(itemCount("Diamond"), 1);
    EXPECT_EQ(mine(1, 1).kind, MineDug);
    EXPECT_EQ(mine(1, 1).taken, 2);
    EXPECT_EQ(mine(1, 0).kind, MineBoulder);  // the dug cell holds it up
    EXPECT_EQ(soundsOf(SampleGain), 1);
    holdOnly({KeyDown});
    frame();
    EXPECT_EQ(GameState, StateTown);
    EXPECT_EQ(itemCount("Diamond"), 0);
    EXPECT_EQ(mine(1, 1).taken, 0);

    // Second visit: the diamond is back; taken, then out by the exit with rock above it.
    GameState = StateMine;
    loadFixtureMine(rows);
    EXPECT_EQ(mine(1, 1).kind, MineDiamond);
    placePlayer(0, 0, 0, 1);
    holdOnly({KeyRight});
    for (int i = 0; i < 15; ++i) frame();
    holdOnly({KeyLeft});
    for (int i = 0; i < 15; ++i) frame();
    EXPECT_EQ(mine(1, 2).kind, MineBoulder);  // it followed the player's way out
    drawMine();
    EXPECT_EQ(StatusLine, "#Press Up to leave this mine!");
    holdOnly({KeyUp});
    frame();
    EXPECT_EQ(GameState, StateTown);
    EXPECT_EQ(itemCount("Diamond"), 1);
    EXPECT_EQ(mine(1, 1).taken, 1);

    // Every later visit finds the cell empty, and the boulder above falls into it.
    GameState = StateMine;
    loadFixtureMine(rows);
    EXPECT_EQ(mine(1, 1).kind, MineEmpty);
    EXPECT_EQ(mine(1, 0).kind, MineBoulder);
    placePlayer(0, 0, 0, 1);
    holdOnly({});
    frame();
    EXPECT_EQ(mine(1, 2).kind, MineBoulder);

    // A new game brings the diamond back.
    forgetMineDiamonds();
    loadFixtureMine(rows);
    EXPECT_EQ(mine(1, 1).kind, MineDiamond);
}

TEST_F(MineTest, DiggingEmptiesTheCellLeftButNeverAnExit) {
    loadFixtureMine({"XXXXX", "E..*X", "XXXXX"});
    placePlayer(0, 0, 0, 1);
    holdOnly({KeyRight});
    for (int i = 0; i < 45; ++i) frame();
    EXPECT_EQ(Player.x, 3);
    EXPECT_EQ(mine(0, 1).kind, MineExit);
    EXPECT_EQ(mine(1, 1).kind, MineEmpty);
    EXPECT_EQ(mine(2, 1).kind, MineEmpty);
    EXPECT_EQ(mine(3, 1).kind, MineDug);
    EXPECT_EQ(Player.frame, 0);
    drawMine();
    EXPECT_EQ(StatusLine, "Underground diamond mine...");
}

TEST_F(MineTest, ASpikeHitsTheMiddleStripOfThePlayersTile) {
    loadFixtureMine({});
    const struct {
        int x, y, offsetX, offsetY;
        bool hit;
    } cases[] = {
        {4, 5, 7, 0, false}, {4, 5, 8, 0, true},  {6, 5, -8, 0, false}, {6, 5, -9, 0, true},
        {5, 4, 0, 0, false}, {5, 4, 0, 1, true},  {5, 6, 0, 0, false},  {5, 6, 0, -1, true},
    };
    for (const auto& c : cases) {
        GameState = StateMine;
        SpikeTable[0] = Spike{};
        SpikeTable[0].kind = SpikePlaced;
        SpikeTable[0].x = 5;  // standing still: it chooses a way this frame and moves on the next
        SpikeTable[0].y = 5;
        placePlayer(0, 0, c.x, c.y);
        Player.offsetX = c.offsetX;
        Player.offsetY = c.offsetY;
        StatusLine.clear();
        mineWorldStep();
        EXPECT_EQ(GameState == StateTown, c.hit) << c.x << "," << c.y << " +" << c.offsetX << "," << c.offsetY;
        EXPECT_EQ(StatusLine, c.hit ? "%You hit a spike! Press Space to continue! " : "");
    }
}

TEST_F(MineTest, ASpikeHitPutsTheDiamondsBackAndRestoresTheInventory) {
    loadFixtureMine({"E*_S"});
    addItem("Fish");
    snapshotInventory();
    placePlayer(0, 0, 0, 0);
    holdOnly({KeyRight});  // over the diamond into the spike's tunnel
    for (int i = 0; i < 200 && GameState == StateMine; ++i) frame();
    EXPECT_EQ(soundsOf(SampleGain), 1);
    EXPECT_EQ(GameState, StateTown);
    EXPECT_EQ(StatusLine, "%You hit a spike! Press Space to continue! ");
    EXPECT_EQ(itemCount("Diamond"), 0);
    EXPECT_EQ(itemCount("Fish"), 1);
    EXPECT_EQ(mine(1, 0).taken, 0);
    EXPECT_EQ(soundsOf(SampleHurt), 1);
}

TEST_F(MineTest, NothingHitsAPlayerWhoHasJustClimbedOut) {
    loadFixtureMine({"XXX", "E*X", "XXX"});
    placePlayer(0, 0, 0, 1);
    holdOnly({KeyRight});
    for (int i = 0; i < 15; ++i) frame();
    holdOnly({KeyLeft});
    for (int i = 0; i < 15; ++i) frame();
    SpikeTable[0] = Spike{};  // a spike pushed through the rock onto the exit
    SpikeTable[0].kind = SpikePlaced;
    SpikeTable[0].y = 1;
    StatusLine.clear();
    holdOnly({KeyUp});
    frame();
    EXPECT_EQ(GameState, StateTown);
    EXPECT_EQ(StatusLine, "");
    EXPECT_EQ(itemCount("Diamond"), 1);
    EXPECT_EQ(mine(1, 1).taken, 1);
    EXPECT_EQ(soundsOf(SampleHurt), 0);
}

TEST_F(MineTest, SpikesKeepToTunnelsAndAWalledInSpikeMovesIntoTheWall) {
    loadFixtureMine({"XXXXXXXX", "XS____.X", "XXXXXXXX", "", "XXX", "XSX", "XXX"});
    placePlayer(0, 0, 10, 10);
    mineWorldStep();
    mineWorldStep();
    const Spike& walled = SpikeTable[0];  // the lower marker is read first
    ASSERT_EQ(std::abs(walled.stepX) + std::abs(walled.stepY), 1);
    EXPECT_EQ(walled.offsetX, walled.stepX);  // one pixel into the rock
    EXPECT_EQ(walled.offsetY, walled.stepY);
    EXPECT_EQ(mine(walled.x + walled.stepX, walled.y + walled.stepY).kind, MineBlock);
    for (int i = 0; i < 600; ++i) {
        mineWorldStep();
        const Spike& s = SpikeTable[1];
        ASSERT_GE(s.x, 1);
        ASSERT_LE(s.x + (s.offsetX > 0), 5) << "into the earth at frame " << i;
        ASSERT_EQ(s.y, 1);
        ASSERT_EQ(s.offsetY, 0);
    }
}

TEST_F(MineTest, NoSpikeLeavesTheGrid) {
    loadFixtureMine({"SX", "XX"});  // in the grid's corner, rock on its two other sides
    placePlayer(0, 0, 10, 10);
    for (int i = 0; i < 500; ++i) {
        mineWorldStep();
        ASSERT_GE(SpikeTable[0].x * 32 + SpikeTable[0].offsetX, 0) << i;
        ASSERT_GE(SpikeTable[0].y * 32 + SpikeTable[0].offsetY, 0) << i;
    }
}

TEST_F(MineTest, ASpikeInThePagesLeftColumnOrTopRowIsNotDrawn) {
    loadFixtureMine({"____", "____", "____"});
    placePlayer(0, 0, 10, 10);
    const struct {
        int x, y;
        bool drawn;
    } cases[] = {{0, 1, false}, {1, 0, false}, {1, 1, true}};
    for (const auto& c : cases) {
        SpikeTable[0] = Spike{};
        SpikeTable[0].kind = SpikePlaced;
        SpikeTable[0].x = c.x;
        SpikeTable[0].y = c.y;
        createImage(Screen, ScreenWidth, ScreenHeight, 0xFF123456);
        drawMine();
        int painted = 0;
        for (int y = 32 * c.y; y < 32 * c.y + 32; ++y)
            for (int x = 32 * c.x; x < 32 * c.x + 32; ++x) painted += pixelAt(Screen, x, y) != 0xFF000000;
        EXPECT_EQ(painted > 0, c.drawn) << c.x << "," << c.y;
    }
    // Unseen, it still hits.
    SpikeTable[0] = Spike{};
    SpikeTable[0].kind = SpikePlaced;
    SpikeTable[0].y = 1;
    placePlayer(0, 0, 0, 1);
    mineWorldStep();
    EXPECT_EQ(GameState, StateTown);
}

TEST(MineReplay, DownTheMazeHoleForADiamondAndBackUpTheLadder) {
    GameFolder folder;
    const int status = runScript(
        "hold space 30\n"
        "until town 1000\n"
        // Through the hedge maze to the hole at (9, 16).
        "hold down 300\nhold left 450\nhold down 600\nhold right 900\nhold down 300\nhold right 300\n"
        "hold up 300\nhold right 300\nhold down 300\nhold right 300\nhold down 300\nhold left 300\n"
        "hold down 600\nhold left 300\nhold up 600\nhold left 300\nhold down 300\nhold left 600\n"
        "hold down 600\nhold left 600\nhold up 300\nhold left 300\nhold up 300\nhold right 600\n"
        "hold up 300\nhold left 600\nhold up 600\nhold right 300\nhold down 300\nhold right 600\n"
        "hold down 300\nhold right 300\nhold up 300\n"
        "hold space 30\n"
        "until mine 1000\n"
        "wait 20\n"
        "dump arrived.json\n"
        // Beside the exit a diamond lies under a boulder: in from the side and out again.
        "hold down 150\nhold left 300\nhold right 300\nhold up 150\n"
        "wait 20\n"
        "dump taken.json\n"
        "press up\nrelease up\n"
        "until town 1000\n"
        "wait 20\n"
        "dump back.json\n");
    EXPECT_EQ(status, 0);
    const std::string arrived = readFileText("arrived.json");
    EXPECT_NE(arrived.find("\"x\": 9, \"y\": 3, \"offsetX\": 0"), std::string::npos) << arrived;
    EXPECT_NE(arrived.find("\"viewX\": 0, \"viewY\": 13"), std::string::npos);
    EXPECT_NE(arrived.find("#Press Up to leave this mine!"), std::string::npos);
    EXPECT_NE(arrived.find("\"spikes\": [{"), std::string::npos);
    const std::string taken = readFileText("taken.json");
    EXPECT_NE(taken.find("{\"name\": \"Diamond\", \"count\": 1}"), std::string::npos) << taken;
    EXPECT_NE(taken.find("\"sample\": 0"), std::string::npos);
    EXPECT_NE(taken.find("\"gameState\": 2"), std::string::npos);
    const std::string back = readFileText("back.json");
    EXPECT_NE(back.find("\"gameState\": 1"), std::string::npos) << back;
    EXPECT_NE(back.find("{\"name\": \"Diamond\", \"count\": 1}"), std::string::npos);
    EXPECT_NE(back.find("\"x\": 9, \"y\": 3, \"offsetX\": 0"), std::string::npos);  // on the hole
    EXPECT_NE(back.find("#Press Space to climb down the hole!"), std::string::npos);
}

}  // namespace
