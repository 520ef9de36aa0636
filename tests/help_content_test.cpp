// The help page's directions against the table of areas and the shipped maps: every way out of
// the town it tells of is on the screen it names, found as that area's way in, and opens when it
// says, and the map has no other; every hole and every place the mine brings a player back to is
// joined on foot to where a game starts; and where it says the stones and the ways back are, they
// are.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "excursions/forest.h"
#include "excursions/lake.h"
#include "excursions/mine.h"
#include "model/grid.h"
#include "model/page.h"
#include "model/player.h"
#include "model/tasks.h"
#include "mountain/mountain.h"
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
    for (const ToldTownWay& way : toldTownWays())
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
    for (const ToldTownWay& way : toldTownWays()) {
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
    const char* const edges[] = {"", "top edge", "left edge", "right edge", "bottom edge"};  // by TownEdge
    const std::vector<ToldTownWay> told = toldTownWays();
    for (const ToldTownWay& way : told) {
        std::string page;
        for (const std::string& line : helpPage(helpPageTelling(way))) page += line + " ";
        const size_t start = page.find(std::string(way.leadsTo) + ":");
        ASSERT_NE(start, std::string::npos) << way.leadsTo;
        const std::string sentence = page.substr(start, page.find('.', start) - start);
        if (const int edge = areaOf(way.area)->wayIn.edge; edge != TownNoEdge) {
            EXPECT_NE(sentence.find(edges[edge]), std::string::npos) << sentence;
        }
        for (int screen = 0; screen < TownScreenCount; ++screen) {
            bool shown = false;
            for (const ToldTownWay& other : told)
                shown |= std::string(other.leadsTo) == way.leadsTo && other.screen == screen;
            EXPECT_EQ(sentence.find(TownScreenNames[screen]) != std::string::npos, shown)
                << sentence << ": " << TownScreenNames[screen];
        }
    }
}

// The page as one text, its lines joined by single blanks.
std::string pageText(int page) {
    std::string text;
    for (const std::string& line : helpPage(page))
        for (char c : line + " ")
            if (c != ' ' || (!text.empty() && text.back() != ' ')) text += c;
    return text;
}

// The sentence of the page's text that holds `part`.
std::string sentenceWith(const std::string& text, const std::string& part) {
    const size_t at = text.find(part);
    if (at == std::string::npos) return "";
    const size_t start = text.rfind(". ", at), end = text.find('.', at);
    return text.substr(start == std::string::npos ? 0 : start + 2, end - (start == std::string::npos ? 0 : start + 2));
}

// Every task state the town's loader looks at, each with every other.
struct TownTaskStates {
    int sweets, artifacts;
};
std::vector<TownTaskStates> everyTownTaskState() {
    std::vector<TownTaskStates> states;
    for (int sweets : {TaskNotStarted, TaskActive, TaskCompleted})
        for (int artifacts : {TaskNotStarted, TaskActive, TaskCompleted}) states.push_back({sweets, artifacts});
    return states;
}

std::set<Cell> walkableFromTheStart() {
    return reachable({8, 8}, TownColumns, TownRows, [](int c, int r) {
        return gridCell(static_cast<const AreaGrid&>(TownGrid), c, r).solid == 0;
    });
}

// The screens whose mine pages have an exit: where Up brings a player back to the town.
std::set<int> screensWithAMineExit() {
    loadMineMap();
    std::set<int> screens;
    for (int c = 0; c < TownColumns; ++c)
        for (int r = 0; r < TownRows; ++r)
            if (gridCell(TownGrid, c, r).kind == MineExit) screens.insert(screenOf(c, r));
    return screens;
}

TEST(HelpPage, EveryHoleAndEveryPlaceTheMineGivesBackIsJoinedOnFootToTheStartWhateverTheTasks) {
    GameFolder folder;
    createGrid(TownGrid, GridColumns, GridRows);
    resetTasks(-1);
    const std::set<int> exits = screensWithAMineExit();
    EXPECT_FALSE(exits.empty());
    for (const auto& states : everyTownTaskState()) {
        resetTasks(-1);
        TaskLog[TaskSweets].state = states.sweets;
        TaskLog[TaskAncientArtifacts].state = states.artifacts;
        const std::string when = "sweets " + std::to_string(states.sweets) + ", artifacts " +
                                 std::to_string(states.artifacts);
        loadTownMap();
        const std::set<Cell> reach = walkableFromTheStart();
        std::set<int> holeScreens;
        for (int c = 0; c < TownColumns; ++c)
            for (int r = 0; r < TownRows; ++r)
                if (gridCell(TownGrid, c, r).kind == TownMineHole) {
                    holeScreens.insert(screenOf(c, r));
                    EXPECT_TRUE(reach.count({c, r})) << "the hole at " << c << "," << r << " with " << when;
                }
        // The holes the page names are the holes the map has.
        std::set<int> told;
        for (const ToldTownWay& way : toldTownWays())
            if (way.area == StateMine) told.insert(way.screen);
        EXPECT_EQ(holeScreens, told) << when;
        // Climbing out of the mine under each screen puts the player on a cell he can walk from.
        for (int screen : exits) {
            placePlayer(screen % 3 * PageColumns, screen / 3 * PageRows, 0, 0);
            saveTownPosition();
            Player.x = Player.y = -1;  // what the town keeps is not where the hole puts him
            placeAtMineHole();
            EXPECT_TRUE(reach.count({playerColumn(), playerRow()}))
                << "out of the mine under screen " << screen << " onto " << playerColumn() << "," << playerRow()
                << " with " << when;
        }
    }
}

// A way's "where" names what its screen's description in the status line names.
TEST(HelpPage, WhereAWayHidesOnItsScreenIsWhatTheScreensDescriptionSays) {
    auto lower = [](std::string text) {
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    int told = 0;
    for (const ToldTownWay& way : toldTownWays()) {
        if (!way.where) continue;
        ++told;
        const std::string where = lower(way.where);
        placePlayer(way.screen % 3 * PageColumns, way.screen / 3 * PageRows, 0, 0);
        EXPECT_NE(lower(townScreenDescription()).find(where.substr(where.rfind(' ') + 1)), std::string::npos)
            << way.where << " on " << townScreenDescription();
        EXPECT_NE(pageText(1).find(std::string(TownScreenNames[way.screen]) + " (" + way.where + ")"),
                  std::string::npos)
            << way.where;
    }
    EXPECT_GT(told, 0);
}

// Every area the page's own panels tell has its way back on the ways-back panel and what a hit
// costs there on the last, as its row says them.
TEST(HelpPage, EveryAreaItsOwnPanelsTellHasItsWayBackAndWhatAHitCostsThere) {
    int told = 0;
    for (const AreaOps& area : areaRows()) {
        if (area.help.ways.empty()) continue;
        ++told;
        const AreaHelp& help = area.help;
        ASSERT_TRUE(help.wayBack.key && help.wayBack.where) << area.name;
        EXPECT_NE(pageText(2).find(std::string(help.wayBack.key) + " "), std::string::npos) << area.name;
        EXPECT_NE(pageText(2).find(help.wayBack.where), std::string::npos) << area.name;
        ASSERT_TRUE(help.hit.costs || help.hit.harmless) << area.name;
        if (help.hit.costs) {
            EXPECT_NE(pageText(3).find(help.hit.costs), std::string::npos) << area.name;
        } else {
            EXPECT_NE(sentenceWith(pageText(3), "can hurt you").find(help.hit.harmless), std::string::npos)
                << area.name;
        }
    }
    EXPECT_GT(told, 0);
}

// Each place the town leads to has a letter of its own in the town's picture, and the lines beside
// the picture name each letter with its place; those lines leave the picture its room.
TEST(HelpPage, ThePicturesLettersAreOneAPlaceAndTheLinesBesideItNameThem) {
    std::map<char, std::string> places;
    std::map<char, int> pages;  // the panel that tells the place
    for (const ToldTownWay& way : toldTownWays()) {
        const char letter = helpMapLetter(way.leadsTo);
        EXPECT_NE(letter, '?') << way.leadsTo;
        if (places.count(letter)) {
            EXPECT_EQ(places[letter], way.leadsTo) << letter;
        }
        places[letter] = way.leadsTo;
        pages[letter] = helpPageTelling(way);
    }
    for (auto [letter, place] : places) {
        for (char& c : place) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_NE(pageText(pages[letter]).find(std::string(1, letter) + " " + place), std::string::npos)
            << letter << " " << place;
    }
    const std::vector<std::string>& lines = helpPage(HelpMapPage);
    const int pictureTop = HelpMapTop, textTop = 60;  // line i stands at y 60 + 15 i, 16 rows high
    for (size_t i = 0; i < lines.size(); ++i)
        if (textTop + 15 * static_cast<int>(i) + 16 > pictureTop) {
            EXPECT_LE(110 + 8 * static_cast<int>(lines[i].size()), HelpMapLeft) << lines[i];
        }
}

// The Earth Stone's screen, counted from the forest's screen the town's forest way leads onto.
TEST(HelpPage, TheEarthStoneIsAsManyScreensFromTheForestsWayInAsThePageSays) {
    GameFolder folder;
    resetTasks(-1);
    TaskLog[TaskAncientArtifacts].state = TaskActive;
    areaOf(StateForest)->loadMap();
    Cell stone = {-1, -1};
    for (int c = 0; c < 3 * PageColumns; ++c)
        for (int r = 0; r < 3 * PageRows; ++r)
            if (gridCell(static_cast<const AreaGrid&>(ForestGrid), c, r).kind == ForestEarthStone) stone = {c, r};
    ASSERT_NE(stone.first, -1);
    for (const ToldTownWay& way : toldTownWays()) {
        if (way.area != StateForest) continue;
        placePlayer(way.screen % 3 * PageColumns, way.screen / 3 * PageRows, 0, 5);
        areaOf(StateForest)->enter();
        EXPECT_EQ(stone.first / PageColumns - Player.viewX / PageColumns, EarthStoneScreensEast);
        EXPECT_EQ(stone.second / PageRows - Player.viewY / PageRows, EarthStoneScreensSouth);
        // The hunters' screen lies on the way, between the two in the same row.
        const int entry = Player.viewX / PageColumns, hunting = HuntingViewX / PageColumns, at = stone.first / PageColumns;
        EXPECT_EQ(HuntingViewY, Player.viewY);
        EXPECT_TRUE((entry - hunting) * (hunting - at) > 0) << "the hunting screen " << hunting;
    }
    const std::string sentence = sentenceWith(pageText(2), "Earth Stone lies");
    EXPECT_NE(sentence.find(EarthStoneScreensEast < 0 ? "screens west" : "screens east"), std::string::npos)
        << sentence;
    EXPECT_NE(sentence.find("of the one you come in on, past the screen where the ghosts hunt you"), std::string::npos)
        << sentence;
}

// The mountain is left by Down on its last row, which is the bottom row of the arrival screen.
TEST(HelpPage, TheWayDownFromTheMountainIsTheBottomRowOfTheScreenThePlayerArrivesOn) {
    placePlayer(0, 0, 28, 0);
    enterMountain();
    EXPECT_EQ(Player.y, PageRows - 1);
    EXPECT_EQ(Player.viewY + PageRows - 1, MountainLastRow);
    EXPECT_NE(pageText(2).find("Down on the bottom row of the mountain's screen you arrive on"), std::string::npos);
}

// A monster on a ledge touches a player on the ladder cell above it as soon as he moves on it,
// up or down, and never one a cell higher still: the page's warning.
TEST(HelpPage, AMonsterReachesAClimberOnTheLadderCellAboveIt) {
    Spider monster;
    monster.kind = SpiderPlaced;
    monster.x = 5;
    monster.y = 8;
    const struct {
        int row, offsetY;
        bool touched;
    } cases[] = {{7, 0, false}, {7, 2, true}, {7, -2, false}, {8, -2, true}, {6, 2, false}};
    for (const auto& c : cases) {
        placePlayer(0, 0, 5, c.row);
        Player.offsetY = c.offsetY;
        EXPECT_EQ(monsterTouches(monster, Player), c.touched) << "row " << c.row << ", offset " << c.offsetY;
    }
    EXPECT_NE(sentenceWith(pageText(3), "spider-lizard").find("ladder just above it"), std::string::npos);
}

}  // namespace
