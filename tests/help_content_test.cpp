// The help page's directions against the shipped town map: every way out of the town it tells
// of is on the screen and edge it names and opens when it says, and the map has no other.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>

#include "model/grid.h"
#include "model/tasks.h"
#include "shell/help.h"
#include "support.h"
#include "town/town.h"

namespace {

using Way = std::tuple<int, int, std::string>;  // kind, screen, where it leads

int screenOf(int column, int row) { return column / 20 + 3 * (row / 13); }

// The ways out the map holds as the game takes them, over every cell the player can walk to
// from the start: off the top edge to the mountain, off the left edge to the forest, off the
// right edge to the jellyfish lake from the top row of screens and to the fish lake below it,
// and Space on the shop's doormat or on a mine hole.
std::set<Way> waysOnTheMap() {
    createGrid(TownGrid, 65, 65);
    loadTownMap();
    std::set<Way> ways;
    const auto reach = reachable({8, 8}, 60, 39, [](int c, int r) {
        return gridCell(static_cast<const AreaGrid&>(TownGrid), c, r).solid == 0;
    });
    for (auto [c, r] : reach) {
        const int screen = screenOf(c, r);
        if (r == 0) ways.insert({TownWayTopEdge, screen, "Mountain"});
        if (c == 0) ways.insert({TownWayLeftEdge, screen, "Forest"});
        if (c == 59) ways.insert({TownWayRightEdge, screen, r < 13 ? "Jellyfish lake" : "Fish lake"});
        const int kind = gridCell(TownGrid, c, r).kind;
        if (kind == TownShopDoor) ways.insert({TownWayShopDoor, screen, "Shop"});
        if (kind == TownMineHole) ways.insert({TownWayMineHole, screen, "Mine"});
    }
    return ways;
}

std::set<Way> waysThePageTells(int openedSoFar) {
    std::set<Way> ways;
    for (const ToldTownWay& way : ToldTownWays)
        if (way.opens <= openedSoFar) ways.insert({way.kind, way.screen, way.leadsTo});
    return ways;
}

TEST(HelpPage, TheTownsWaysOutAreWhereAndWhenThePageSays) {
    const struct {
        const char* when;
        int guardsTask, professorsTask;
        int opened;
    } cases[] = {
        {"at the start", TaskNotStarted, TaskNotStarted, OpenFromTheStart},
        {"once the guard has his sweets", TaskCompleted, TaskNotStarted, OpenOnceTheGuardHasHisSweets},
        {"once the professor asks for the stones", TaskCompleted, TaskActive, OpenOnceTheProfessorAsksForStones},
    };
    for (const auto& c : cases) {
        GameFolder folder;
        resetTasks(-1);
        TaskLog[1].state = c.guardsTask;
        TaskLog[2].state = c.professorsTask;
        EXPECT_EQ(waysOnTheMap(), waysThePageTells(c.opened)) << c.when;
    }
}

TEST(HelpPage, ItsSentenceForEachWayNamesThatWaysEdgeAndScreensAndNoOthers) {
    std::string page;
    for (const std::string& line : helpPage(1)) page += line + " ";
    const char* const edges[] = {"top edge", "left edge", "right edge"};
    for (const ToldTownWay& way : ToldTownWays) {
        const size_t start = page.find(std::string(way.leadsTo) + ":");
        ASSERT_NE(start, std::string::npos) << way.leadsTo;
        const std::string sentence = page.substr(start, page.find('.', start) - start);
        if (way.kind <= TownWayRightEdge) {
            EXPECT_NE(sentence.find(edges[way.kind]), std::string::npos) << sentence;
        }
        for (int screen = 0; screen < TownScreenCount; ++screen) {
            bool told = false;
            for (const ToldTownWay& other : ToldTownWays)
                told |= std::string(other.leadsTo) == way.leadsTo && other.screen == screen;
            EXPECT_EQ(sentence.find(TownScreenNames[screen]) != std::string::npos, told)
                << sentence << ": " << TownScreenNames[screen];
        }
    }
}

}  // namespace
