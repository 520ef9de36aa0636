// The shipped mountain keeps the promises the rest of the game relies on: where the player
// arrives and may leave, that the climb to Professor White can be made, and where the monsters go.
#include <gtest/gtest.h>

#include <cstdlib>
#include <queue>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "model/grid.h"
#include "model/inventory.h"
#include "model/player.h"
#include "model/tasks.h"
#include "mountain/mountain.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "shell/game.h"
#include "support.h"
#include "town/town.h"
#include "ui/messages.h"

namespace {

const MapCell& mountain(int column, int row) { return gridCell(static_cast<const AreaGrid&>(MountainGrid), column, row); }

void standAt(Cell cell) {
    placePlayer(cell.first / 20 * 20, cell.second / 13 * 13, cell.first % 20, cell.second % 13);
}

Cell standing() { return {Player.viewX + Player.x, Player.viewY + Player.y}; }

// One step by the game's own rules: the key is pressed for one update and the step then runs
// out. Returns whether the player moved; `home` is set when the key took him back to the town.
bool tryKey(Cell from, int key, Cell& to, bool& home) {
    standAt(from);
    GameState = StateMountain;
    holdOnly({key});
    mountainInputStep();
    headlessReleaseKey(key);
    keyDown(key);
    for (int i = 0; i < 14; ++i) mountainInputStep();
    home = GameState == StateTown;
    to = standing();
    return to != from;
}

struct Reach {
    std::set<Cell> cells;
    std::set<int> homeColumns;  // columns of row 51 from which Down went home
};

Reach reachFrom(Cell start) {
    Reach reach;
    reach.cells.insert(start);
    std::queue<Cell> next;
    next.push(start);
    while (!next.empty()) {
        const Cell at = next.front();
        next.pop();
        for (int key : {KeyUp, KeyDown, KeyLeft, KeyRight}) {
            Cell to;
            bool home = false;
            const bool moved = tryKey(at, key, to, home);
            if (home) reach.homeColumns.insert(at.first);
            if (moved && !reach.cells.count(to)) {
                reach.cells.insert(to);
                next.push(to);
            }
        }
    }
    return reach;
}

int MonsterPixels = 0, MonstersInColumnZero = 0;
void countMonsters(int column, int, int red, int green, int blue) {
    if (red == 255 && green == 0 && blue == 0) {
        ++MonsterPixels;
        MonstersInColumnZero += column == 0;
    }
}

struct ShippedMountain : ::testing::Test {
    GameFolder folder;
    void SetUp() override {
        openHeadlessScreen();
        createMountainImages();
        resetTasks(-1);
        for (Spider& s : SpiderTable) s = Spider{};
        loadMountainMap();
    }
};

constexpr Cell Arrival{8, 51};
constexpr Cell ProfessorsPlace{45, 34};  // where the first talk puts the player

TEST_F(ShippedMountain, LoadsWithAtMostElevenMonstersAndTheArrivalOnALadder) {
    int filled = 0;
    for (const MapCell& c : MountainGrid.cells) filled += c.kind != 0;
    EXPECT_GT(filled, 1000);
    MonsterPixels = MonstersInColumnZero = 0;
    readMapBitmap("maps/mountain.bmp", 97, 65, countMonsters);
    EXPECT_GT(MonsterPixels, 0);
    EXPECT_LE(MonsterPixels, SpiderCount);
    EXPECT_EQ(MonstersInColumnZero, 0);
    EXPECT_EQ(mountain(8, 51).kind, MountainLadder);
    EXPECT_EQ(mountain(8, 50).kind, MountainLadder);
    // The pillar screen: four pillars on ground, the professor beside them, room for the player.
    for (int column : {46, 48, 52, 54}) {
        EXPECT_EQ(mountain(column, 33).kind, MountainPillar) << column;
        EXPECT_EQ(mountain(column, 34).solid, 1) << column;
    }
    EXPECT_EQ(mountain(ProfessorsPlace.first, ProfessorsPlace.second).solid, 0);
    EXPECT_EQ(mountain(ProfessorsPlace.first, ProfessorsPlace.second + 1).solid, 1);
    EXPECT_EQ(mountain(ProfessorsPlace.first - 1, ProfessorsPlace.second).kind, MountainProfessor);
    // The skies end at pixel row 400, so the bottom rows of the two sky screens are whole tiles.
    for (int j = 0; j < 20; ++j) {
        for (auto [c, r] : {Cell{20 + j, 51}, Cell{j, 12}}) {
            const int kind = mountain(c, r).kind;
            EXPECT_TRUE(kind == MountainWaterFloor || kind == MountainGrass || kind == MountainBlock) << c << "," << r;
        }
    }
    // The other world has the same pillars and the professor where he stood.
    for (int column : {6, 8, 12, 14}) EXPECT_EQ(mountain(column, 7).kind, MountainPillar) << column;
    EXPECT_EQ(mountain(4, 8).kind, MountainProfessor);
}

TEST_F(ShippedMountain, TheClimbReachesTheProfessorAndEveryWayHomeLandsOnTheTownsCrossing) {
    createGrid(TownGrid, GridColumns, GridRows);
    TaskLog[TaskSweets].state = TaskCompleted;
    loadTownMap();
    bool boulders = false;
    for (const MapCell& c : MountainGrid.cells) boulders |= c.kind == MountainBoulder;
    EXPECT_TRUE(boulders);

    size_t before = 0;
    for (int task2 : {TaskNotStarted, TaskActive}) {
        TaskLog[TaskAncientArtifacts].state = task2;
        loadMountainMap();
        for (const Reach& reach : {reachFrom(Arrival), reachFrom(ProfessorsPlace)}) {
            for (auto [c, r] : reach.cells) {
                ASSERT_TRUE(c >= 0 && c < 80 && r >= 0 && r < 52) << c << "," << r;
                EXPECT_FALSE(c < 20 && r < 13) << "the other world at " << c << "," << r;
                if (r == 51) {
                    EXPECT_EQ(c, 8) << "row 51 reached in column " << c;
                }
            }
            // Down on row 51 keeps the screen column and the town's saved view: town screen 1, row 0.
            EXPECT_FALSE(reach.homeColumns.empty());
            for (int c : reach.homeColumns)
                EXPECT_EQ(gridCell(TownGrid, 20 + c % 20, 0).solid, 0) << "home into the river from column " << c;
        }
        const Reach up = reachFrom(Arrival);
        bool pillarScreen = false, besideProfessor = false;
        for (auto [c, r] : up.cells) {
            pillarScreen |= c >= 40 && c < 60 && r >= 26 && r < 39;
            for (int dx = -1; dx <= 1; ++dx) besideProfessor |= mountain(c + dx, r).kind == MountainProfessor;
        }
        EXPECT_TRUE(pillarScreen) << "task 2 state " << task2;
        EXPECT_TRUE(besideProfessor) << "task 2 state " << task2;
        if (task2 == TaskNotStarted) {
            before = up.cells.size();
        } else {
            EXPECT_GT(up.cells.size(), before + 20) << "the boulders hide new ground";
        }
    }
}

TEST_F(ShippedMountain, MonstersKeepToTheirScreensOutOfRockAndTheNativesAwayFromTheProfessor) {
    struct Start {
        int screen;
    };
    std::vector<Start> starts;
    int natives = 0;
    for (const Spider& s : SpiderTable)
        if (s.kind) {
            starts.push_back({s.x / 20 + 4 * (s.y / 13)});
            natives += s.x < 20 && s.y < 13;
        }
    EXPECT_GE(natives, 2) << "natives below in the other world";
    standAt(Arrival);  // nobody patrols there
    GameState = StateMountain;
    for (int update = 0; update < 5000; ++update) {
        mountainWorldStep();
        ASSERT_EQ(GameState, StateMountain) << "a monster reached the arrival";
        for (size_t i = 0; i < starts.size(); ++i) {
            const Spider& s = SpiderTable[i];
            const int ahead = s.x + (s.offsetX > 0) - (s.offsetX < 0);
            ASSERT_EQ(s.x / 20 + 4 * (s.y / 13), starts[i].screen) << "monster " << i;
            ASSERT_EQ(ahead / 20 + 4 * (s.y / 13), starts[i].screen) << "monster " << i;
            ASSERT_EQ(mountain(s.x, s.y).solid | mountain(ahead, s.y).solid, 0) << "monster " << i << " in rock";
            ASSERT_GT(32 * (s.x - s.x / 20 * 20) + s.offsetX, 0) << "monster " << i << " on a screen's left edge";
            // Nor on a screen's top row, where it would touch but not be drawn.
            ASSERT_GT(32 * (s.y % 13) + s.offsetY, 0) << "monster " << i << " on a screen's top row";
            if (s.x < 20 && s.y < 13) {
                // After the ending the player stands at (5, 8) of the other world for one update.
                ASSERT_GT(std::abs(32 * (s.y - 8) + s.offsetY), 31) << "native " << i;
            }
        }
    }
}

// Every screen change on the map: a step from one screen's cell to the next screen's cell.
struct ScreenChange {
    Cell from, to;
    int key;
    bool operator<(const ScreenChange& o) const { return std::tie(from, to, key) < std::tie(o.from, o.to, o.key); }
};
int screenOf(Cell c) { return c.first / 20 + 4 * (c.second / 13); }

void addScreenChanges(const Reach& reach, std::set<ScreenChange>& changes) {
    for (const Cell& at : reach.cells)
        for (int key : {KeyUp, KeyDown, KeyLeft, KeyRight}) {
            Cell to;
            bool home = false;
            if (tryKey(at, key, to, home) && screenOf(to) != screenOf(at)) changes.insert({at, to, key});
        }
}

// A screen change must leave the player time to see what is on the new screen and step back.
// The player takes StepPasses passes for a step, and the new screen shows only when that step
// ends; a monster walks a pixel a pass. From the pass the new screen shows, the player gets two
// steps' time (30 passes, over 0.3 s at the loop's fastest) to take it in, then one step back
// the way he came, or he may stand still for as long: in those 45 passes, and in the step that
// brought him, no monster may touch him, whenever he comes.
constexpr int SeePasses = 2 * StepPasses;
constexpr int Patrols = 2400;  // starting passes tried: two rounds of the longest patrol and more

int reverseOf(int key) {
    switch (key) {
        case KeyUp: return KeyDown;
        case KeyDown: return KeyUp;
        case KeyLeft: return KeyRight;
        default: return KeyLeft;
    }
}

// Where the player is, pass by pass, stepping from `from` with `key` by the game's own stepping.
std::vector<PlayerRecord> stepTrack(Cell from, int key) {
    standAt(from);
    Player.stepX = key == KeyLeft ? -1 : key == KeyRight ? 1 : 0;
    Player.stepY = key == KeyUp ? -1 : key == KeyDown ? 1 : 0;
    std::vector<PlayerRecord> track;
    for (int i = 0; i < StepPasses; ++i) {
        stepPlayer();
        track.push_back(Player);
    }
    return track;
}

// Every monster of the freshly loaded map, pass by pass, as the game moves them.
std::vector<std::vector<Spider>> monsterPatrols(int passes) {
    std::vector<std::vector<Spider>> patrols;
    standAt(Arrival);  // nobody patrols there
    GameState = StateMountain;
    for (int pass = 0; pass < passes; ++pass) {
        mountainWorldStep();
        patrols.emplace_back(SpiderTable, SpiderTable + SpiderCount);
    }
    return patrols;
}

// The first pass of the track on which a monster touches the player, for the player who starts
// the track at the worst pass of the monsters' rounds; -1 when none ever does. In the first
// `unseen` passes only the monsters of `screen` count: those are the ones he could not see
// (the others he saw coming on the screen he was leaving).
struct Touch {
    int pass = -1, monster = -1;
};
Touch firstTouch(const std::vector<PlayerRecord>& track, int unseen, int screen,
                 const std::vector<std::vector<Spider>>& patrols) {
    Touch worst;
    for (int start = 0; start + static_cast<int>(track.size()) <= static_cast<int>(patrols.size()); ++start)
        for (int k = 0; k < static_cast<int>(track.size()) && (worst.pass < 0 || k < worst.pass); ++k)
            for (int m = 0; m < SpiderCount; ++m) {
                const Spider& s = patrols[start + k][m];
                if (k < unseen && screenOf({s.x, s.y}) != screen) continue;
                if (s.kind == 1 && monsterTouches(s, track[k])) {
                    worst = {k, m};
                    break;
                }
            }
    return worst;
}

TEST_F(ShippedMountain, NoScreenChangeBringsThePlayerWithinReachOfAMonsterBeforeHeCanStepBack) {
    int checked = 0;
    for (int task2 : {TaskNotStarted, TaskActive}) {
        TaskLog[TaskAncientArtifacts].state = task2;
        loadMountainMap();
        std::set<ScreenChange> changes;
        addScreenChanges(reachFrom(Arrival), changes);
        addScreenChanges(reachFrom(ProfessorsPlace), changes);
        // Coming up from the town is a screen change too: nothing steps him in, and he may step
        // straight back down.
        changes.insert({Arrival, Arrival, 0});
        const std::vector<std::vector<Spider>> patrols = monsterPatrols(Patrols + 3 * StepPasses + SeePasses);
        for (const ScreenChange& c : changes) {
            std::vector<PlayerRecord> in;
            if (c.key) {
                in = stepTrack(c.from, c.key);
                ASSERT_EQ(standing(), c.to);
                Cell back;
                bool home = false;
                EXPECT_TRUE(tryKey(c.to, reverseOf(c.key), back, home) && back == c.from)
                    << "no step back from " << c.to.first << "," << c.to.second;
            }
            standAt(c.to);
            std::vector<PlayerRecord> stands = in, retreats = in;
            for (int i = 0; i < SeePasses + StepPasses; ++i) stands.push_back(Player);
            for (int i = 0; i < SeePasses; ++i) retreats.push_back(Player);
            if (c.key)
                for (const PlayerRecord& p : stepTrack(c.to, reverseOf(c.key))) retreats.push_back(p);
            for (const auto* track : {&stands, &retreats}) {
                const int shown = static_cast<int>(in.size());
                const Touch t = firstTouch(*track, shown, screenOf(c.to), patrols);
                EXPECT_EQ(t.pass, -1) << "arriving at " << c.to.first << "," << c.to.second << " from "
                                      << c.from.first << "," << c.from.second << " (task 2 state " << task2
                                      << "): the monster from " << patrols[0][t.monster].x << ","
                                      << patrols[0][t.monster].y << " touches him "
                                      << (t.pass < shown ? "in the step that brings him, before he sees it"
                                                         : std::to_string(t.pass - shown) +
                                                               " passes after the new screen shows")
                                      << (track == &retreats ? " (stepping back)" : "");
            }
            ++checked;
        }
    }
    EXPECT_GE(checked, 12) << "the climb crosses a dozen screen edges and more";
}

// A player who watches the monsters: the real loop, pass by pass, with keys held for one step at
// a time and waits on the ladders until the way is clear.
struct Climber {
    bool answering = false;  // Space taps answer the professor's pages

    const Spider& monsterOn(int row, int near) {
        const Spider* best = nullptr;
        for (const Spider& s : SpiderTable)
            if (s.kind && s.y == row && (!best || std::abs(s.x - near) < std::abs(best->x - near))) best = &s;
        EXPECT_NE(best, nullptr) << "no monster on row " << row;
        return *best;
    }
    static int left(const Spider& s) { return 32 * s.x + s.offsetX; }

    void pass() {
        const Cell at = standing();
        runPass();
        ASSERT_EQ(GameState, StateMountain) << "touched near " << at.first << "," << at.second;
    }
    void walk(int key, int steps) {
        for (int i = 0; i < steps; ++i) {
            const Cell from = standing();
            headlessPressKey(key);
            pass();
            headlessReleaseKey(key);
            keyDown(key);
            for (int n = 0; n < 20 && (Player.stepX || Player.stepY); ++n) pass();
            ASSERT_NE(standing(), from) << "stuck at " << from.first << "," << from.second << " key " << key;
            ASSERT_EQ(GameState, StateMountain);
        }
    }
    // Waits until the monster on that row is well away from the column, walking away from it
    // (direction +1 east, -1 west).
    void waitFor(int row, int column, int direction) {
        for (int n = 0; n < 3000; ++n) {
            const Spider& s = monsterOn(row, column);
            const int gap = (left(s) - 32 * column) * direction;
            if (s.stepX == direction && gap > 48) return;
            pass();
        }
        FAIL() << "the monster on row " << row << " never cleared column " << column;
    }
    void talk() {
        headlessPressKey(KeySpace);
        runPass();
        headlessReleaseKey(KeySpace);
        answering = true;
        runPass();
        answering = false;
    }
};

TEST(ShippedMountainClimb, APlayerCanClimbPastTheMonstersToTheProfessorTwiceInARun) {
    GameFolder folder;
    startUpWithTheFirstTaskDone();
    loadTownMap();
    GameState = StateTown;
    placePlayer(20, 0, 8, 0);
    Climber c;
    headlessSetClockHook([&c] {
        static bool down = false;
        if (!c.answering && StatusLine.rfind("%You hit", 0) != 0) return;
        down = !down;
        if (down) headlessPressKey(KeySpace);
        else headlessReleaseKey(KeySpace);
    });
    auto upFromTheTown = [&c] {
        passWith(KeyUp);
        ASSERT_EQ(GameState, StateMountain);
        ASSERT_EQ(standing(), Arrival);
        c.walk(KeyUp, 6);  // the arrival ladder
    };

    // The long way, before the first talk.
    upFromTheTown();
    c.walk(KeyRight, 56);  // the bridge, the mountain's foot, the caves, to the ladder at 64
    c.walk(KeyUp, 3);
    c.waitFor(41, 64, -1);
    c.walk(KeyUp, 1);
    c.walk(KeyRight, 6);
    c.walk(KeyUp, 3);  // onto the ledge of row 38, out of its monster's reach
    c.waitFor(38, 74, 1);
    c.walk(KeyRight, 4);
    c.walk(KeyUp, 2);
    c.waitFor(34, 74, 1);
    c.walk(KeyUp, 2);
    c.walk(KeyLeft, 10);
    c.walk(KeyUp, 5);
    c.walk(KeyLeft, 22);  // the gallery
    c.walk(KeyDown, 5);
    c.walk(KeyRight, 1);
    c.pass();
    EXPECT_EQ(StatusLine, "#Press Space to talk to Professor White!");
    c.talk();
    ASSERT_EQ(TaskLog[TaskAncientArtifacts].state, TaskActive);
    ASSERT_EQ(standing(), ProfessorsPlace);

    // Down the shaft the tremor opened, past the cavern's monster, and home.
    c.walk(KeyLeft, 3);
    c.walk(KeyDown, 7);
    c.walk(KeyRight, 12);
    c.walk(KeyDown, 1);
    c.waitFor(43, 54, 1);
    c.walk(KeyDown, 3);
    c.walk(KeyLeft, 46);
    c.walk(KeyDown, 6);
    passWith(KeyDown);
    ASSERT_EQ(GameState, StateTown);
    EXPECT_EQ(Player.viewX + Player.x, 28);
    EXPECT_EQ(Player.viewY + Player.y, 0);

    // The short way up with the four stones, and the ending.
    for (const char* stone : {"Earth_Stone", "Fire_Stone", "Water_Stone", "Air_Stone"}) addItem(stone);
    upFromTheTown();
    c.walk(KeyRight, 46);
    c.waitFor(43, 54, -1);
    c.walk(KeyUp, 4);
    c.walk(KeyLeft, 12);
    c.walk(KeyUp, 7);
    c.walk(KeyRight, 1);
    c.talk();
    EXPECT_EQ(GameState, StateFinished);
    headlessSetClockHook(nullptr);
}

}  // namespace
