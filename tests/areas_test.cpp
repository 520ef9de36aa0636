// The table of areas the main loop walks: a row for every state code, each row with what the
// loop will call on it and what the rest of the game looks up there; and the hand-overs the
// shell makes through the rows, the town position kept and given back.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "model/items.h"
#include "model/player.h"
#include "platform/headless.h"
#include "records/replay.h"
#include "shell/areas.h"
#include "shell/game.h"
#include "support.h"
#include "town/town.h"

namespace {

TEST(AreaTable, EveryStateCodeHasItsOwnRowWithTheOperationsTheLoopCalls) {
    std::set<std::string> names;
    std::set<std::pair<int, int>> ways;
    for (int code = 0; code < StateCount; ++code) {
        const AreaOps* area = areaOf(code);
        ASSERT_NE(area, nullptr) << code;
        SCOPED_TRACE(area->name);
        EXPECT_EQ(area->state, code);
        EXPECT_TRUE(names.insert(area->name).second) << "the name is taken by another row";
        EXPECT_EQ(areaNamed(area->name), area);
        EXPECT_NE(area->draw, nullptr);
        EXPECT_NE(area->inputStep, nullptr);
        // An area's map file is named after it, as its fuzz reader and its seeds are.
        if (area->mapFile) {
            EXPECT_EQ(std::string(area->mapFile), std::string("maps/") + area->name + ".bmp");
            EXPECT_NE(area->loadMap, nullptr);
        }
        if (area->dumpPart) {
            EXPECT_NE(area->dumpName, nullptr);
        }
        if (area->page || code == StateTown) {
            // Only the town hands over to areas, and only areas hand back to it.
            EXPECT_FALSE(reachedFromTown(*area));
            EXPECT_EQ(area->enter, nullptr);
            EXPECT_EQ(area->leave, nullptr);
            EXPECT_EQ(area->placeInTown, nullptr);
        } else {
            EXPECT_TRUE(reachedFromTown(*area)) << "the town leads nowhere into it";
            EXPECT_TRUE(ways.insert({area->wayIn.edge, area->wayIn.tile}).second) << "another area has its way in";
            EXPECT_NE(area->enter, nullptr);
            EXPECT_TRUE(area->savesTownPosition || area->placeInTown) << "nothing puts the player back in the town";
        }
    }
    for (int code : {-1, StateCount, 99}) EXPECT_EQ(areaOf(code), nullptr) << code;
    EXPECT_EQ(areaNamed("cellar"), nullptr);
    EXPECT_EQ(areaNamed(""), nullptr);
}

// Every item the game gives comes from a row of the table, named as the row is.
TEST(AreaTable, EveryItemComesFromARowOfTheTable) {
    for (const ItemKind& item : Items)
        if (*item.from) EXPECT_NE(areaNamed(item.from), nullptr) << item.name << " from " << item.from;
}

// Replay scripts name the states as the table does, by name or by code, and no other.
TEST(AreaTable, ReplayScriptsNameEveryStateByItsRowsName) {
    for (const AreaOps& area : areaRows())
        for (const std::string& word : {std::string(area.name), std::to_string(area.state)}) {
            ReplayScript script;
            std::string error;
            ASSERT_TRUE(parseReplay("until " + word + " 10\n", script, error)) << word << ": " << error;
            ASSERT_EQ(script.steps.size(), 1u);
            EXPECT_EQ(script.steps[0].state, area.state) << word;
        }
    for (const std::string& word : {std::string("cellar"), std::to_string(StateCount)}) {
        ReplayScript script;
        std::string error;
        EXPECT_FALSE(parseReplay("until " + word + " 10\n", script, error)) << word;
    }
}

// A dump writes every row's part under its name, in the order kept dumps have always had, and the
// part of an area added since after them, in the order of the rows.
TEST(AreaTable, ADumpWritesEveryRowsPartInItsPlace) {
    std::vector<std::string> written;
    for (const AreaOps* area : dumpedAreas()) written.push_back(area->dumpName);
    std::vector<std::string> expected = {"spikes", "ghosts", "lake", "monsters"};
    for (const AreaOps& area : areaRows())
        if (area.dumpPart && area.state > StateFinished) expected.push_back(area.dumpName);
    EXPECT_EQ(written, expected);
    const std::string dump = dumpStateJson();
    size_t at = dump.find("\"screen\": ");
    for (const std::string& name : written) {
        const size_t next = dump.find("\"" + name + "\": ");
        EXPECT_GT(next, at) << name;
        at = next;
    }
}

// Every area the town leads into keeps the player's town place on the way in, and the way back
// gives it to him again: all of it, or what the area's own rule leaves him (the mountain keeps
// the column he walked out in, the mine climbs out onto a hole).
TEST(AreaTable, TheWayBackFromEveryAreaGivesTheTownPlaceAgain) {
    GameFolder folder;
    headlessReset();
    startUp();
    for (const AreaOps& area : areaRows()) {
        if (!reachedFromTown(area)) continue;
        SCOPED_TRACE(area.name);
        placePlayer(40, 13, 6, 5);  // the town's right middle page: no hole there
        Player.frame = FacingUp;
        GameState = area.state;
        enterArea(area.state);
        Player.x = 3;  // leaving from elsewhere, in the middle of something
        Player.stepX = 1;
        Player.offsetX = 6;
        GameState = StateTown;
        returnToTown(area.state);
        EXPECT_EQ(Player.viewX, 40);
        EXPECT_EQ(Player.viewY, 13);
        EXPECT_EQ(Player.y, 5);
        EXPECT_EQ(Player.x, area.state == StateMountain ? 3 : 6);
        EXPECT_EQ(Player.stepX | Player.stepY | Player.offsetX | Player.offsetY, 0);
        EXPECT_EQ(Player.frame, FacingUp) << "the way the player faces is his own";
    }
    headlessReset();
}

}  // namespace
