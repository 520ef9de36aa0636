// The fishing lake: setting up the two lakes, the boat's keys, catching fish, the jellyfish's
// knock and the Water Stone, and landing what is on the line.
#include <gtest/gtest.h>

#include <string>

#include "excursions/lake.h"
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

void lakePass() {
    lakeInputStep();
    lakeWorldStep();
}

// Drops the hook where the boat is: Space held for a pass, then let go.
void dropHook() {
    holdOnly({KeySpace});
    lakePass();
    holdOnly({});
    lakePass();
}

// Passes until the hook is back at the boat (a drop takes 240 passes at most).
void untilHookIsUp() {
    for (int i = 0; i < 400 && HookDown; ++i) lakePass();
    ASSERT_EQ(HookDown, 0);
}

// Every swimmer parked up in the sky, where the hook never goes.
void parkEveryone() {
    for (LakeCreature& c : LakeCreatures) {
        c.x = 300;
        c.y = 40;
        c.direction = 1;
    }
    WaterStone.x = 300;
    WaterStone.y = 40;
}

struct LakeTest : ::testing::Test {
    GameFolder folder;
    void SetUp() override {
        openHeadlessScreen();
        loadSoundBank();
        createLakeImages();
        loadLakeArt();
        forgetLakeCatch();
        resetInventory();
        placePlayer(40, 13, 19, 3);
        GameState = StateLake;
    }
    size_t sounds() const { return headlessSoundPlays().size(); }
};

TEST_F(LakeTest, TheFishLakeHasOneFishARowAndLandedFishStayAway) {
    setUpLake(LakeFish);
    EXPECT_EQ(LakeMode, LakeFish);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(LakeCreatures[i].y, 260 + 24 * i);
        EXPECT_GE(LakeCreatures[i].x, 0);
        EXPECT_LT(LakeCreatures[i].x, 600);
        EXPECT_GE(LakeCreatures[i].image, 3);
        EXPECT_LE(LakeCreatures[i].image, 5);
        EXPECT_TRUE(LakeCreatures[i].direction == 1 || LakeCreatures[i].direction == -1);
    }
    EXPECT_EQ(WaterStone.y, 360);
    EXPECT_EQ(Player.x, 0);
    EXPECT_EQ(Player.y, 168);

    // Two fish landed on an earlier visit: the next visit neither moves nor draws them.
    FishCaught[1] = FishCaught[4] = FishLanded;
    setUpLake(LakeFish);
    const LakeCreature landed = LakeCreatures[1], swimming = LakeCreatures[0];
    lakePass();
    EXPECT_EQ(LakeCreatures[1].x, landed.x);
    EXPECT_NE(LakeCreatures[0].x, swimming.x);
    drawLake();
    const Image withoutThem = Screen;
    FishCaught[1] = FishCaught[4] = FishSwimming;
    drawLake();
    EXPECT_NE(Screen.pixels, withoutThem.pixels);
    EXPECT_EQ(StatusLine, "Fishing! Press [SPACE] to drop your hook");
}

TEST_F(LakeTest, SwimmersTurnBackAtThePoolsEdges) {
    setUpLake(LakeJellyfish);
    parkEveryone();
    const struct {
        int x, direction, afterX, afterDirection;
    } cases[] = {{0, -1, -1, 1}, {1, -1, 0, 1}, {607, 1, 608, -1}, {300, 1, 301, 1}, {300, -1, 299, -1}};
    for (const auto& c : cases) {
        LakeCreatures[0].x = c.x;
        LakeCreatures[0].direction = c.direction;
        lakeWorldStep();
        EXPECT_EQ(LakeCreatures[0].x, c.afterX) << c.x << " " << c.direction;
        EXPECT_EQ(LakeCreatures[0].direction, c.afterDirection) << c.x << " " << c.direction;
    }
}

TEST_F(LakeTest, LeftOnArrivalLeavesAndTheHookDropsOnlyWhenSpaceIsLetGo) {
    enterArea(StateLake);  // from the town's lower screens: the fish lake
    EXPECT_EQ(LakeMode, LakeFish);
    holdOnly({KeyLeft});
    lakePass();
    EXPECT_EQ(GameState, StateTown);  // the town place given back is the table's (AreaTable)
    EXPECT_EQ(itemCount("Fish"), 0);

    GameState = StateLake;
    setUpLake(LakeFish);
    holdOnly({KeyRight});
    for (int i = 0; i < 10; ++i) lakePass();
    EXPECT_EQ(Player.x, 20);
    holdOnly({KeySpace});
    for (int i = 0; i < 10; ++i) lakePass();
    EXPECT_EQ(HookDown, 0) << "held, nothing drops";
    holdOnly({});
    lakePass();
    EXPECT_EQ(HookDown, 1);
    EXPECT_EQ(Hook.x, 68);
    EXPECT_EQ(Hook.y, 178);  // dropped at 176 and sunk once in the same pass
    // While the hook is down the boat stays put and Left does not leave.
    holdOnly({KeyLeft});
    for (int i = 0; i < 20; ++i) lakePass();
    EXPECT_EQ(Player.x, 20);
    EXPECT_EQ(GameState, StateLake);
}

TEST_F(LakeTest, AnEmptyHookTurnsAtTheBottomAndComesBackToTheBoat) {
    setUpLake(LakeFish);
    for (int& flag : FishCaught) flag = FishLanded;
    dropHook();
    int deepest = 0;
    for (int i = 0; i < 400 && HookDown; ++i) {
        lakePass();
        deepest = std::max(deepest, Hook.y);
    }
    EXPECT_EQ(deepest, 416);
    EXPECT_EQ(HookDown, 0);
    EXPECT_EQ(Hook.y, 176);
    EXPECT_EQ(itemCount("Fish"), 0);
}

TEST_F(LakeTest, TwoFishUnderTheHookAreBothLanded) {
    setUpLake(LakeFish);
    parkEveryone();
    // Two fish together just under the boat, swimming into the hook's way down (its centre at
    // x 56), which they meet some ten passes after the drop.
    LakeCreatures[2].x = 30;
    LakeCreatures[2].y = 200;
    LakeCreatures[3].x = 36;
    LakeCreatures[3].y = 200;
    const size_t before = sounds();
    dropHook();
    untilHookIsUp();
    EXPECT_EQ(sounds(), before + 2);
    EXPECT_EQ(itemCount("Fish"), 2);
    EXPECT_EQ(FishCaught[2], FishLanded);
    EXPECT_EQ(FishCaught[3], FishLanded);
    EXPECT_EQ(FishCaught[0], FishSwimming);
    // The next visit has four fish.
    setUpLake(LakeFish);
    int swimming = 0;
    for (int i = 0; i < 6; ++i) swimming += FishCaught[i] == FishSwimming;
    EXPECT_EQ(swimming, 4);
}

// Deep down a jellyfish drifts into the hook and knocks it back, silently; rising, the hook
// meets the Water Stone, which is landed with it.
TEST_F(LakeTest, AJellyfishKnocksTheHookBackAndTheWaterStoneIsCaughtOnTheWayUp) {
    setUpLake(LakeJellyfish);
    parkEveryone();
    HookDown = 1;
    Hook = HookRecord{300, 372, 2};       // centre (308, 380), sinking
    LakeCreatures[5].x = 276;             // one pixel from touching it
    LakeCreatures[5].y = 356;
    LakeCreatures[5].direction = 1;
    WaterStone.x = 316;                   // closing in from the right
    WaterStone.direction = -1;
    WaterStone.y = 360;
    const size_t before = sounds();
    lakeWorldStep();
    EXPECT_EQ(Hook.speedY, -2);
    EXPECT_EQ(Hook.y, 370);
    EXPECT_EQ(sounds(), before) << "a jellyfish's knock is silent";
    untilHookIsUp();
    EXPECT_EQ(sounds(), before + 1);
    EXPECT_EQ(WaterStone.taken, 1);
    EXPECT_EQ(itemCount("Water_Stone"), 1);
    // Gone for good, until a new game.
    setUpLake(LakeJellyfish);
    EXPECT_EQ(WaterStone.taken, 1);
    forgetLakeCatch();
    EXPECT_EQ(WaterStone.taken | WaterStone.hooked, 0);
}

TEST_F(LakeTest, DrawingShowsTheLineOnlyWhileTheHookIsDown) {
    setUpLake(LakeFish);
    parkEveryone();
    drawLake();
    EXPECT_EQ(pixelAt(Screen, 0, 5), 0xFF3296FAu);   // the sky's first band: 50, 150, 250
    EXPECT_EQ(pixelAt(Screen, 0, 205), 0xFF0000C8u);  // the water's first band: blue 200
    EXPECT_NE(pixelAt(Screen, 54, 300), 0xFFFFFFFFu);
    dropHook();
    for (int i = 0; i < 100; ++i) lakePass();
    drawLake();
    EXPECT_EQ(pixelAt(Screen, 54, 300), 0xFFFFFFFFu);
    EXPECT_EQ(pixelAt(Screen, 55, 300), pixelAt(Screen, 120, 300));
}

}  // namespace

namespace {

// Whatever Space was doing as the boat left, the next visit opens with the hook up at the boat
// and nothing armed: it drops only on a Space of that visit.
TEST(LakeVisits, EveryVisitOpensWithTheHookUp) {
    GameFolder folder;
    startUpWithTheFirstTaskDone();
    const struct {
        const char* what;
        bool spaceHeldAsTheBoatLeaves;
    } cases[] = {
        {"Space let go in the pass Left leaves", false},
        {"Space still held as the boat leaves, let go in the town", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        forgetLakeCatch();
        placePlayer(40, 13, 19, 3);
        GameState = StateLake;
        enterArea(StateLake);
        holdOnly({KeySpace});  // seen held with the hook up: a drop is armed
        runPass();
        if (c.spaceHeldAsTheBoatLeaves) holdOnly({KeyLeft, KeySpace});
        else holdOnly({KeyLeft});
        runPass();
        ASSERT_EQ(GameState, StateTown);
        holdOnly({});
        runPass();

        GameState = StateLake;
        enterArea(StateLake);
        EXPECT_EQ(HookDown, 0);
        runPass();
        EXPECT_EQ(HookDown, 0) << "the hook dropped with no Space of this visit";
        EXPECT_EQ(Player.x, 0);
        holdOnly({KeySpace});
        runPass();
        holdOnly({});
        runPass();
        EXPECT_EQ(HookDown, 1) << "a Space of its own still drops it";
        EXPECT_EQ(Hook.y, 178);
    }
}

TEST(LakeReplay, TwoFishLandedInTheFishLake) {
    GameFolder folder;
    std::string script =
        "hold space 30\nuntil town 1000\n"
        // Along the lakeside road to the town's right edge at row 16.
        "hold right 1800\nhold down 150\nhold right 2850\nhold down 1050\nhold right 3000\n"
        "press right\nrelease right\nuntil lake 500\nwait 50\ndump arrived.json\n"
        "hold right 3000\n";  // out to the far side
    for (int drop = 0; drop < 12; ++drop) script += "hold space 30\nwait 2500\n";
    script += "dump fished.json\nhold left 4000\nuntil town 1000\n";
    EXPECT_EQ(runScript(script), 0);
    const std::string arrived = readFileText("arrived.json");
    EXPECT_NE(arrived.find("\"lake\": {\"mode\": 1, \"creatures\": [{\"image\": "), std::string::npos) << arrived;
    EXPECT_NE(arrived.find("\"y\": 260, \"direction\""), std::string::npos);
    const std::string fished = readFileText("fished.json");
    const size_t fish = fished.find("{\"name\": \"Fish\", \"count\": ");
    ASSERT_NE(fish, std::string::npos) << fished;
    EXPECT_GE(std::stoi(fished.substr(fish + 26)), 2);
    EXPECT_NE(fished.find("\"down\": 0}"), std::string::npos);
}

}  // namespace
