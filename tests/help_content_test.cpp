// The help page's directions against the table of areas and the shipped town map: every way out
// of the town it tells of is on the screen it names, found as that area's way in, and opens when
// it says, and the map has no other.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <tuple>

#include "excursions/lake.h"
#include "model/grid.h"
#include "model/page.h"
#include "model/player.h"
#include "model/tasks.h"
#include "shell/areas.h"
#include "shell/help.h"
#include "support.h"
#include "town/town.h"

namespace {

using Way = std::tuple<int, int>;  // the area it leads into, the screen it is on

int screenOf(int column, int row) { return column / PageColumns + 3 * (row / PageRows); }

// The ways out the map holds as the game takes them, over every cell the player can walk to
// from the start: each area's way in, on its edge of the town or on its tile.
std::set<Way> waysOnTheMap() {
    createGrid(TownGrid, GridColumns, GridRows);
    loadTownMap();
    std::set<Way> ways;
    const auto reach = reachable({8, 8}, TownColumns, TownRows, [](int c, int r) {
        return gridCell(static_cast<const AreaGrid&>(TownGrid), c, r).solid == 0;
    });
    for (auto [c, r] : reach)
        for (const AreaOps& area : areaRows()) {
            if (!reachedFromTown(area)) continue;
            const TownWay& way = area.wayIn;
            const bool here = way.edge != TownNoEdge ? onTownEdge(way.edge, c, r) : gridCell(TownGrid, c, r).kind == way.tile;
            if (here) ways.insert({area.state, screenOf(c, r)});
        }
    return ways;
}

std::set<Way> waysThePageTells(int openedSoFar) {
    std::set<Way> ways;
    for (const ToldTownWay& way : ToldTownWays)
        if (way.opens <= openedSoFar) ways.insert({way.area, way.screen});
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
        TaskLog[TaskSweets].state = c.guardsTask;
        TaskLog[TaskAncientArtifacts].state = c.professorsTask;
        EXPECT_EQ(waysOnTheMap(), waysThePageTells(c.opened)) << c.when;
    }
}

// Each place is told by its area's name (the forest as "Forest"), and the lake by the name of
// the lake its area's way in sets up from that screen.
TEST(HelpPage, EachWayIsToldByTheNameOfWhereItLeads) {
    const struct {
        int lake;
        const char* name;
    } lakes[] = {{LakeFish, "Fish lake"}, {LakeJellyfish, "Jellyfish lake"}};
    for (const ToldTownWay& way : ToldTownWays) {
        std::string told = way.leadsTo;
        for (char& c : told) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const std::string area = areaOf(way.area)->name;
        EXPECT_TRUE(told.ends_with(area)) << way.leadsTo << " leads into the " << area;
        if (way.area != StateLake) continue;
        Player.viewY = way.screen / 3 * PageRows;
        areaOf(StateLake)->enter();
        for (const auto& lake : lakes)
            if (lake.lake == LakeMode) {
                EXPECT_STREQ(way.leadsTo, lake.name) << "screen " << way.screen;
            }
    }
}

TEST(HelpPage, ItsSentenceForEachWayNamesThatWaysEdgeAndScreensAndNoOthers) {
    std::string page;
    for (const std::string& line : helpPage(1)) page += line + " ";
    const char* const edges[] = {"", "top edge", "left edge", "right edge", "bottom edge"};  // by TownEdge
    for (const ToldTownWay& way : ToldTownWays) {
        const size_t start = page.find(std::string(way.leadsTo) + ":");
        ASSERT_NE(start, std::string::npos) << way.leadsTo;
        const std::string sentence = page.substr(start, page.find('.', start) - start);
        if (const int edge = areaOf(way.area)->wayIn.edge; edge != TownNoEdge) {
            EXPECT_NE(sentence.find(edges[edge]), std::string::npos) << sentence;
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
