// The table of areas the main loop walks: a row for every state code, and each row with what the
// loop will call on it.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "shell/areas.h"
#include "shell/replay.h"

namespace {

TEST(AreaTable, EveryStateCodeHasItsOwnRowWithTheOperationsTheLoopCalls) {
    std::set<std::string> names;
    for (int code = 0; code < StateCount; ++code) {
        const AreaOps* area = areaOf(code);
        ASSERT_NE(area, nullptr) << code;
        SCOPED_TRACE(area->name);
        EXPECT_EQ(area->state, code);
        EXPECT_TRUE(names.insert(area->name).second) << "the name is taken by another row";
        EXPECT_EQ(areaNamed(area->name), area);
        EXPECT_NE(area->draw, nullptr);
        EXPECT_NE(area->inputStep, nullptr);
        if (area->page || code == StateTown) {
            // Only the town hands over to areas, and only areas hand back to it.
            EXPECT_EQ(area->loadMap, nullptr);
            EXPECT_EQ(area->enter, nullptr);
            EXPECT_EQ(area->leave, nullptr);
            EXPECT_EQ(area->placeInTown, nullptr);
        } else {
            EXPECT_NE(area->enter, nullptr);
            EXPECT_TRUE(area->leave || area->placeInTown) << "nothing puts the player back in the town";
        }
    }
    for (int code : {-1, StateCount, 99}) EXPECT_EQ(areaOf(code), nullptr) << code;
    EXPECT_EQ(areaNamed("cellar"), nullptr);
    EXPECT_EQ(areaNamed(""), nullptr);
}

// Replay scripts name the states as the table does.
TEST(AreaTable, ReplayScriptsNameEveryStateByItsRowsName) {
    for (const AreaOps& area : AreaTable) {
        ReplayScript script;
        std::string error;
        ASSERT_TRUE(parseReplay(std::string("until ") + area.name + " 10\n", script, error)) << area.name << ": " << error;
        ASSERT_EQ(script.steps.size(), 1u);
        EXPECT_EQ(script.steps[0].state, area.state) << area.name;
    }
}

}  // namespace
