// The beach: down from the town's bottom edge onto its top row, the shell picked up on the way,
// and Up on its top row back to where the player left the town; a new game lays the shell again.
#include <gtest/gtest.h>

#include "model/inventory.h"
#include "model/items.h"
#include "model/player.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "records/replay.h"
#include "shell/areas.h"
#include "shell/game.h"
#include "support.h"

namespace {

int beachState() {
    const AreaOps* beach = areaNamed("beach");
    return beach ? beach->state : -1;
}

// Whole passes of the game until it is in `state`, at most `passes` of them.
bool passUntil(int state, int passes) {
    for (int i = 0; i < passes && GameState != state; ++i) runPass();
    return GameState == state;
}

TEST(Beach, DownAtTheTownsBottomEdgeLeadsOntoItsTopRowAndUpThereLeadsBack) {
    GameFolder folder;
    headlessReset();
    startUp();
    resetInventory();
    GameState = StateTown;
    placePlayer(20, 26, 10, 12);  // the bottom-middle screen's last row, where its edge is open
    holdOnly({KeyDown});
    ASSERT_TRUE(passUntil(beachState(), 40));
    EXPECT_EQ(Player.x, 10);
    EXPECT_EQ(Player.y, 0);
    for (int i = 0; i < 200 && Player.y < 3; ++i) runPass();
    holdOnly({});
    for (int i = 0; i < 20; ++i) runPass();
    EXPECT_EQ(Player.y, 3);
    EXPECT_EQ(itemCount(itemName(ItemShell)), 1);
    EXPECT_NE(dumpStateJson().find("\"beach\": {\"shell\": 1}"), std::string::npos);
    holdOnly({KeyUp});
    ASSERT_TRUE(passUntil(StateTown, 200));
    holdOnly({});
    EXPECT_EQ(Player.viewX, 20);
    EXPECT_EQ(Player.viewY, 26);
    EXPECT_EQ(Player.x, 10);
    EXPECT_EQ(Player.y, 12);
    EXPECT_EQ(itemCount(itemName(ItemShell)), 1) << "the shell stays in the bag";
    forgetAreas();
    EXPECT_NE(dumpStateJson().find("\"beach\": {\"shell\": 0}"), std::string::npos);
    headlessReset();
}

}  // namespace
