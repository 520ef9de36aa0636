// The shop: its map, the walk along the walkway, the price line, buying for Diamonds, the Fire
// Stone sold once; and a purchase over the shipped maps.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "excursions/shop.h"
#include "model/inventory.h"
#include "model/player.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "platform/sound_bank.h"
#include "shell/game.h"
#include "support.h"
#include "ui/messages.h"

namespace {

// A little fixture shop: on the shelf row 8 the milk over column 2, nothing over 4, a fitting
// over 6, the Fire Stone over 8 and a see-through cell over 10; platforms under all five; the
// walkway ends at a wall in column 12.
const std::map<char, unsigned> Legend = {
    {'.', 0x202020}, {'X', 0x000000}, {'Y', 0xFFFF00}, {'M', 0xFF8080}, {'A', 0xFFFF80},
    {'W', 0x80FF80}, {'F', 0x00FF80}, {'s', 0xC0C0C0},
};
const std::vector<std::string> FixtureShop = {
    "sAW", "", "", "", "", "", "", "", "..M...X.F.s", "", "", "............X", "XXYXYXYXYXYXX",
};

void writeFixtureShop() { writeFileBytes("maps/shop.bmp", legendMap(Legend, FixtureShop, 0x202020, 20, 13)); }

void giveDiamonds(int n) {
    removeItems("Diamond", itemCount("Diamond"));
    for (int i = 0; i < n; ++i) addItem("Diamond");
}

void standAt(int x) {
    Player = PlayerRecord{};
    Player.x = x;
    Player.y = 11;
}

// Space pressed and released where the player stands.
void pressSpace() {
    holdOnly({KeySpace});
    shopInputStep();
    holdOnly({});
    shopInputStep();
}

struct ShopTest : ::testing::Test {
    GameFolder folder;
    void SetUp() override {
        openHeadlessScreen();
        loadSoundBank();
        createShopImages();
        loadShopArt();
        resetInventory();
        writeFixtureShop();
        loadShopMap();
        GameState = StateShop;
    }
    void TearDown() override { headlessSetClockHook(nullptr); }
};

TEST_F(ShopTest, TheColourTableGivesKinds) {
    const struct {
        int x, y, kind;
    } cells[] = {{0, 0, ShopSeeThrough}, {1, 0, ShopOats}, {2, 0, ShopSweets}, {2, 8, ShopMilk}, {6, 8, ShopBlock},
                 {8, 8, ShopFireStone},  {10, 8, ShopSeeThrough}, {4, 8, ShopFloor}, {2, 12, ShopPlatform},
                 {12, 11, ShopBlock},    {19, 11, ShopFloor}, {5, 13, ShopFloor}, {20, 11, ShopBlock},
                 {-1, 11, ShopBlock}};
    for (const auto& c : cells) EXPECT_EQ(shopCell(c.x, c.y), c.kind) << c.x << "," << c.y;
}

TEST_F(ShopTest, ThePlayerWalksInByHimselfAndTheLineOffersTheShop) {
    placePlayer(20, 13, 7, 4);
    enterArea(StateShop);
    EXPECT_EQ(Player.x, 0);
    EXPECT_EQ(Player.y, 11);
    EXPECT_EQ(Player.viewX | Player.viewY, 0);
    holdOnly({});
    for (int i = 0; i < 15; ++i) shopInputStep();
    EXPECT_EQ(Player.x, 1);
    EXPECT_EQ(Player.stepX, 0);
    drawShop();
    EXPECT_EQ(StatusLine, "Buy things in this little shop! Stand under the item and press [Space] to buy!");

    // Back out of the door at column 0 to the town (the town place given back is the table's:
    // AreaTable).
    holdOnly({KeyLeft});
    for (int i = 0; i < 15; ++i) shopInputStep();
    EXPECT_EQ(Player.x, 0);
    EXPECT_EQ(GameState, StateShop);
    shopInputStep();
    EXPECT_EQ(GameState, StateTown);
}

TEST_F(ShopTest, TheWalkwayEndsAtItsWall) {
    standAt(11);
    holdOnly({KeyRight});
    shopInputStep();
    EXPECT_EQ(Player.stepX, 0);
}

TEST_F(ShopTest, TheStatusLineShowsThePriceAndWhatIsShort) {
    const struct {
        int x, diamonds;
        const char* status;
    } cases[] = {
        {1, 9, "Buy things in this little shop! Stand under the item and press [Space] to buy!"},
        {2, 3, "%Pint of Milk = 5 Diamonds (You only have 3)"},
        {2, 5, "Pint of Milk = 5 Diamonds"},
        {8, 39, "%Fire Stone = 40 Diamonds! (You only have 39)"},
        {8, 40, "Fire Stone = 40 Diamonds!"},
        {6, 0, "That item is not for sale... [1]"},
        {10, 0, "That item is not for sale... [7]"},
        {4, 0, "as it was"},  // an empty shelf leaves the line alone
    };
    for (const auto& c : cases) {
        giveDiamonds(c.diamonds);
        standAt(c.x);
        StatusLine = "as it was";
        drawShop();
        EXPECT_EQ(StatusLine, c.status) << c.x << " with " << c.diamonds;
    }
}

TEST_F(ShopTest, SpaceBuysWhatTheDiamondsPayFor) {
    // Short of Diamonds: nothing is bought and nothing plays.
    giveDiamonds(3);
    standAt(2);
    pressSpace();
    EXPECT_EQ(itemCount("Milk"), 0);
    EXPECT_EQ(itemCount("Diamond"), 3);
    EXPECT_TRUE(headlessSoundPlays().empty());

    giveDiamonds(5);
    pressSpace();
    EXPECT_EQ(itemCount("Milk"), 1);
    EXPECT_EQ(itemCount("Diamond"), 0);
    ASSERT_EQ(headlessSoundPlays().size(), 1u);
    EXPECT_EQ(headlessSoundPlays()[0].sample, SampleGain);
    drawShop();
    EXPECT_EQ(StatusLine, "%Pint of Milk = 5 Diamonds (You only have 0)");

    // Space under an empty shelf says so.
    standAt(4);
    pressSpace();
    EXPECT_EQ(StatusLine, "That item is not for sale... [0]");

    // With no room left for the ware, the Diamonds are paid all the same.
    resetInventory();
    giveDiamonds(6);
    for (int i = 0; i < InventorySize - 1; ++i) addItem("Thing" + std::to_string(i));
    standAt(2);
    pressSpace();
    EXPECT_EQ(itemCount("Milk"), 0);
    EXPECT_EQ(itemCount("Diamond"), 1);
}

TEST_F(ShopTest, TheFireStoneIsSoldOnce) {
    giveDiamonds(45);
    standAt(8);
    drawShop();
    pressSpace();
    EXPECT_EQ(itemCount("Fire_Stone"), 1);
    EXPECT_EQ(itemCount("Diamond"), 5);
    EXPECT_EQ(shopCell(8, 8), ShopFloor);  // off the shelf at once
    drawShop();
    EXPECT_EQ(StatusLine, "Fire Stone = 40 Diamonds!");  // until he moves on
    loadShopMap();
    EXPECT_EQ(shopCell(8, 8), ShopFloor);  // not there on the next visit
    giveDiamonds(40);
    pressSpace();
    EXPECT_EQ(itemCount("Fire_Stone"), 1);
    EXPECT_EQ(itemCount("Diamond"), 40);
    removeItems("Fire_Stone", 1);
    loadShopMap();
    EXPECT_EQ(shopCell(8, 8), ShopFireStone);
}

TEST_F(ShopTest, AMissingMapShowsThePanelAndKeepsTheLastLayout) {
    std::remove("maps/shop.bmp");
    clearMessages();
    MessageLines[0] = "left over";
    answerEveryWait(KeySpace);
    const int presented = headlessPresentCount();
    loadShopMap();
    EXPECT_GT(headlessPresentCount(), presented);
    EXPECT_TRUE(textShownAt(headlessPresentedScreen(), 110, 60, "left over", 0xFFFFFFFF));
    EXPECT_EQ(shopCell(2, 8), ShopMilk);
}

TEST(ShopReplay, FiveDiamondsFromTheMineBuyThePintOfMilk) {
    GameFolder folder;
    const int status = runScript(
        "hold space 30\n"
        "until town 1000\n"
        // Along the lane and down the main street to the hole beside the first house.
        "hold right 1800\nhold down 150\nhold right 450\nhold down 600\nhold right 300\nhold down 450\n"
        "hold space 30\n"
        "until mine 1000\n"
        "wait 20\n"
        // Under the boulder beside the exit for one, along the seam for a second, round the wall
        // and up for a third, then two more on either side of the boulder near the top.
        "hold right 150\nhold down 150\nhold right 300\nhold down 150\nhold right 150\n"
        "hold right 1050\nhold up 450\nhold up 150\nhold left 300\nhold down 300\nhold right 300\n"
        "wait 20\n"
        "dump five.json\n"
        // And back the way he came, to the exit and up.
        "hold down 300\nhold left 1200\nhold up 300\nhold left 450\npress up\nrelease up\n"
        "until town 1000\n"
        "wait 20\n"
        "hold up 1200\nhold right 1200\n"
        "hold space 30\n"
        "until shop 1000\n"
        "wait 200\n"
        "hold right 600\n"
        "wait 20\n"
        "dump under-milk.json\n"
        "hold space 30\n"
        "wait 50\n"
        "dump bought.json\n");
    EXPECT_EQ(status, 0);
    const std::string five = readFileText("five.json");
    EXPECT_NE(five.find("{\"name\": \"Diamond\", \"count\": 5}"), std::string::npos) << five;
    const std::string under = readFileText("under-milk.json");
    EXPECT_NE(under.find("\"gameState\": 5"), std::string::npos) << under;
    EXPECT_NE(under.find("\"statusLine\": \"Pint of Milk = 5 Diamonds\""), std::string::npos);
    EXPECT_NE(under.find("\"screen\": [\n    [7,"), std::string::npos);
    const std::string bought = readFileText("bought.json");
    EXPECT_NE(bought.find("{\"name\": \"Milk\", \"count\": 1}"), std::string::npos) << bought;
    EXPECT_EQ(bought.find("\"Diamond\""), std::string::npos);
    EXPECT_NE(bought.find("\"statusLine\": \"%Pint of Milk = 5 Diamonds (You only have 0)\""), std::string::npos);
}

}  // namespace
