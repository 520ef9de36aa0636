#include "soak.h"

#include <unistd.h>

#include <cstdio>
#include <queue>
#include <sstream>
#include <vector>

#include "model/grid.h"
#include "model/inventory.h"
#include "model/mover.h"
#include "model/player.h"
#include "model/tasks.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "records/replay.h"
#include "shell/areas.h"
#include "shell/game.h"
#include "town/town.h"
#include "ui/messages.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TW_SOAK_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TW_SOAK_ASAN 1
#endif
#ifdef TW_SOAK_ASAN
#include <sanitizer/allocator_interface.h>
#else
#include <malloc.h>
#endif

namespace {

// An area the town hands over to (and which hands back), by its row in the table of areas.
bool anArea(int state) {
    const AreaOps* area = areaOf(state);
    return area && reachedFromTown(*area);
}

// The game's heap: what is allocated, less the headless backend's own record of every sound
// played, which it keeps for the tests and which only ever grows.
long heapBytes() {
    const long sounds = static_cast<long>(headlessSoundPlays().capacity() * sizeof(SoundPlayRecord));
#ifdef TW_SOAK_ASAN
    return static_cast<long>(__sanitizer_get_current_allocated_bytes()) - sounds;
#else
    const struct mallinfo2 m = mallinfo2();
    return static_cast<long>(m.uordblks + m.hblkhd) - sounds;
#endif
}

long residentBytes() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

// Thrown from the clock hook when the game has waited a whole minute of game time inside one
// pass although keys kept coming: a wait that nothing the player does can end.
struct Stuck {};

// Keys a keyboard has that the game's key codes do not name; they matter only as typed keys.
constexpr int KeyY = 21, KeyN = 49;
constexpr int StuckPauses = 6000;

// ---------------------------------------------------------------------------------------------
// The player's hands.
struct Hands {
    uint64_t random = 1;
    int heldKey = 0;
    int holdLeft = 0;  // pauses until the held key is let go
    int idleLeft = 0;  // pauses of doing nothing after that
    long lastPasses = -1;
    int pausesInWait = 0;
    bool wantToQuit = false;  // the next quit prompt is answered with y
    bool mishapSeen = false;  // a red notice held the game during this visit to an area
    long pausesInArea = 0;
    // The town errand under way: a cell to reach, and the key to press there.
    bool hasGoal = false;
    int goalColumn = 0, goalRow = 0, goalKey = 0;
    long wanderLeft = 0;
    bool goHome = false;  // back from an area, the player means to start a new game
};
Hands H;
SoakReport* Report = nullptr;

uint32_t nextRandom() {
    H.random ^= H.random << 13;
    H.random ^= H.random >> 7;
    H.random ^= H.random << 17;
    return static_cast<uint32_t>(H.random >> 32);
}
int below(int n) { return static_cast<int>(nextRandom() % static_cast<uint32_t>(n)); }
int between(int low, int high) { return low + below(high - low + 1); }

// The arrows by the code of their way (model/mover.h).
const int Arrows[WayCount] = {KeyUp, KeyDown, KeyLeft, KeyRight};

// Presses a key for `pauses` pauses (10 ms each); as on a keyboard, Space, Escape, T, y and n
// also type their characters.
void press(int key, int pauses) {
    if (key == KeyY || key == KeyN) {
        headlessPressKey(key);
        headlessTypeKey(key == KeyY ? 'y' : 'n');
    } else {
        pressReplayKeys({key});
    }
    H.heldKey = key;
    H.holdLeft = pauses;
}

void letGo() {
    headlessReleaseKey(H.heldKey);
    H.heldKey = 0;
    // Mostly a short breath between keys, now and then a longer look at the screen.
    H.idleLeft = below(10) == 0 ? between(10, 80) : between(0, 4);
}

// ---------------------------------------------------------------------------------------------
// Errands in the town: the live map says where its exits, holes, door and people are.
bool townSolid(int column, int row) { return gridCell(static_cast<const AreaGrid&>(TownGrid), column, row).solid != 0; }
int townKind(int column, int row) { return gridCell(static_cast<const AreaGrid&>(TownGrid), column, row).kind; }
int townRows() { return TownGrid.rows; }

// Steps from the player's cell to every cell of the town he can walk to, by breadth first.
std::vector<int> distancesFromPlayer() {
    const int columns = TownLastColumn + 1, rows = townRows();
    std::vector<int> distance(static_cast<size_t>(columns) * rows, -1);
    const int startColumn = Player.viewX + Player.x, startRow = Player.viewY + Player.y;
    if (startColumn < 0 || startColumn >= columns || startRow < 0 || startRow >= rows) return distance;
    std::queue<int> frontier;
    distance[startColumn * rows + startRow] = 0;
    frontier.push(startColumn * rows + startRow);
    while (!frontier.empty()) {
        const int at = frontier.front();
        frontier.pop();
        for (int d = 0; d < WayCount; ++d) {
            const int c = at / rows + WayX[d], r = at % rows + WayY[d];
            if (c < 0 || r < 0 || c >= columns || r >= rows || distance[c * rows + r] >= 0 || townSolid(c, r)) continue;
            distance[c * rows + r] = distance[at] + 1;
            frontier.push(c * rows + r);
        }
    }
    return distance;
}

// The key that leads out of the town by an edge.
int keyOutBy(int edge) {
    switch (edge) {
        case TownTopEdge: return KeyUp;
        case TownLeftEdge: return KeyLeft;
        case TownRightEdge: return KeyRight;
        default: return KeyDown;
    }
}

void chooseErrand() {
    const std::vector<int> distance = distancesFromPlayer();
    const int rows = townRows();
    struct Place {
        int column, row, key;
    };
    // Kinds of errand, from the town's ways out: each edge that leads out (top, left, right,
    // bottom), each tile that does (in the table's order), and last a talk.
    struct Errand {
        int edge, tile;
    };
    std::vector<Errand> errands;
    for (int edge : {TownTopEdge, TownLeftEdge, TownRightEdge, TownBottomEdge})
        for (const TownExit& exit : townExits())
            if (exit.way.edge == edge) {
                errands.push_back({edge, 0});
                break;
            }
    for (const TownExit& exit : townExits())
        if (exit.way.edge == TownNoEdge) errands.push_back({TownNoEdge, exit.way.tile});
    std::vector<std::vector<Place>> places(errands.size() + 1);
    for (int c = 0; c <= TownLastColumn; ++c)
        for (int r = 0; r < rows; ++r) {
            if (distance[c * rows + r] < 0) continue;
            for (size_t e = 0; e < errands.size(); ++e) {
                const Errand& errand = errands[e];
                if (errand.edge != TownNoEdge && onTownEdge(errand.edge, c, r))
                    places[e].push_back({c, r, keyOutBy(errand.edge)});
                if (errand.edge == TownNoEdge && townKind(c, r) == errand.tile) places[e].push_back({c, r, KeySpace});
            }
            if (townTileTalks(townKind(c, r - 1))) places.back().push_back({c, r, KeySpace});
        }
    std::vector<int> open;
    for (size_t k = 0; k < places.size(); ++k)
        if (!places[k].empty()) open.push_back(static_cast<int>(k));
    H.hasGoal = !open.empty();
    if (!H.hasGoal) return;
    const std::vector<Place>& choice = places[open[below(static_cast<int>(open.size()))]];
    const Place& p = choice[below(static_cast<int>(choice.size()))];
    H.goalColumn = p.column;
    H.goalRow = p.row;
    H.goalKey = p.key;
}

// One more stretch of the way to the errand: the arrow towards the next cell, held for as many
// steps as the way runs straight.
void walkTowardsErrand() {
    const int column = Player.viewX + Player.x, row = Player.viewY + Player.y;
    if (column == H.goalColumn && row == H.goalRow) {
        H.hasGoal = false;
        press(H.goalKey, between(3, 8));
        return;
    }
    // The way back from the goal: from the goal, walk downhill in distance to the player.
    const std::vector<int> distance = distancesFromPlayer();
    const int rows = townRows();
    if (distance[H.goalColumn * rows + H.goalRow] < 0) {
        H.hasGoal = false;
        return;
    }
    int c = H.goalColumn, r = H.goalRow;
    std::vector<int> way;  // directions from the player, last first
    while (distance[c * rows + r] > 0) {
        for (int d = 0; d < WayCount; ++d) {
            const int pc = c - WayX[d], pr = r - WayY[d];
            if (pc < 0 || pr < 0 || pc > TownLastColumn || pr >= rows) continue;
            if (distance[pc * rows + pr] == distance[c * rows + r] - 1) {
                way.push_back(d);
                c = pc;
                r = pr;
                break;
            }
        }
    }
    const int direction = way.back();
    int straight = 0;
    for (auto d = way.rbegin(); d != way.rend() && *d == direction; ++d) ++straight;
    // Let go in the middle of the last step.
    press(Arrows[direction], (straight - 1) * StepPasses + between(5, 10));
}

// ---------------------------------------------------------------------------------------------
// What the hands do next.
void answerWait() {
    if (GameState == StateTitle) {
        // Mostly a new game; now and then Escape, which ends the program.
        press(below(40) == 0 ? KeyEscape : KeySpace, between(3, 12));
        return;
    }
    if (H.wantToQuit) {
        H.wantToQuit = false;
        press(KeyY, between(3, 8));
        return;
    }
    const int r = below(100);
    if (r < 55) press(KeySpace, between(3, 12));
    else if (r < 65) press(KeyEscape, between(3, 12));
    else if (r < 78) press(KeyN, between(3, 8));
    else if (r < 83) press(KeyY, between(3, 8));
    else if (r < 88) press(KeyT, between(3, 20));
    else press(Arrows[below(4)], between(3, 30));
}

void somethingElse(int quitChance) {
    const int r = below(100);
    if (r < 35) press(KeySpace, between(3, 10));
    else if (r < 50) press(KeyT, between(3, 40));
    else if (r < 70) {
        H.wantToQuit = below(100) < quitChance;
        press(KeyEscape, between(3, 10));
    } else {
        press(Arrows[below(4)], between(3, 90));
    }
}

void townAction() {
    if (Player.stepX != 0 || Player.stepY != 0) {
        H.idleLeft = 1;
        return;
    }
    if (H.goHome) {
        H.goHome = false;
        H.wantToQuit = true;
        return press(KeyEscape, between(3, 10));
    }
    if (below(100) < 6) return somethingElse(15);
    if (H.wanderLeft > 0) return press(Arrows[below(4)], between(3, 60));
    if (!H.hasGoal) {
        if (below(100) < 12) {
            H.wanderLeft = between(100, 600);
            return;
        }
        chooseErrand();
        if (!H.hasGoal) return press(Arrows[below(4)], between(3, 60));
    }
    walkTowardsErrand();
}

int LastArrow = KeyRight;
void areaAction() {
    // A long stay makes the player want to go home the quick way.
    if (H.pausesInArea > 3000 && below(200) == 0) {
        H.wantToQuit = true;
        return press(KeyEscape, between(3, 10));
    }
    const int r = below(100);
    if (r < 78) {
        if (below(2)) LastArrow = Arrows[below(4)];
        press(LastArrow, between(3, 60));
    } else if (r < 92) {
        press(KeySpace, between(3, 10));
    } else if (r < 95) {
        somethingElse(40);
    } else {
        H.idleLeft = between(10, 100);
    }
}

// The clock hook: every pause of the game is 10 ms of the player's time.
void onPause() {
    if (LoopPasses == H.lastPasses) {
        if (++H.pausesInWait > StuckPauses) throw Stuck{};
    } else {
        if (H.pausesInWait >= 2) ++Report->waitsAnswered;
        H.pausesInWait = 0;
    }
    H.lastPasses = LoopPasses;
    const bool waiting = H.pausesInWait >= 2;
    if (waiting && anArea(GameState) && !StatusLine.empty() && StatusLine[0] == '%')
        H.mishapSeen = true;
    if (anArea(GameState)) ++H.pausesInArea;
    if (H.wanderLeft > 0) --H.wanderLeft;
    if (H.heldKey) {
        if (--H.holdLeft <= 0) letGo();
        return;
    }
    if (H.idleLeft > 0) {
        --H.idleLeft;
        return;
    }
    if (waiting) answerWait();
    else if (GameState == StateTown) townAction();
    else areaAction();
}

// ---------------------------------------------------------------------------------------------
// A new game starts as the title leaves it, or further on: the later quests' places (the
// mountain behind the barrier, the jellyfish lake behind the rock piles, the shop's wares and
// the ending) are reached in a soak only if some games begin there.
void beginScenario() {
    const int scenario = below(6);
    if (scenario < 3) return;
    if (scenario == 3) {
        // Breakfast delivered; the guard wants his sweets, and the player has some.
        TaskLog[TaskBreakfast].state = TaskCompleted;
        TaskLog[TaskSweets].state = TaskActive;
        addItem("Sweets");
    } else if (scenario == 4) {
        // The barrier is open and the last quest under way, with every stone in the bag.
        TaskLog[TaskBreakfast].state = TaskCompleted;
        TaskLog[TaskSweets].state = TaskCompleted;
        TaskLog[TaskAncientArtifacts].state = TaskActive;
        for (const char* stone : {"Air_Stone", "Earth_Stone", "Fire_Stone", "Water_Stone"}) addItem(stone);
    } else {
        // Breakfast under way with diamonds to spend.
        TaskLog[TaskBreakfast].state = TaskActive;
        for (int i = 0; i < 25; ++i) addItem("Diamond");
    }
    loadTownMap();
}

// Where the player walks the tiles: the town and every area the loop draws the player in (the
// lake draws its boat at pixel positions of its own).
bool walking(int state) { return (state == StateTown || anArea(state)) && areaOf(state)->drawsPlayer; }

std::string checkPass(int presentsBefore) {
    if (headlessPresentCount() == presentsBefore) return "a pass presented nothing";
    if (!areaOf(GameState)) return "the game state is " + std::to_string(GameState);
    for (const InventorySlot& slot : Inventory) {
        if (slot.count < 0) return "a slot holds fewer than none of " + slot.name;
        if (slot.name.size() > ItemNameLength) return "an item name is longer than a slot holds";
    }
    if (!walking(GameState)) return "";
    const PlayerRecord& p = Player;
    std::ostringstream where;
    where << " (tile " << p.x << ", " << p.y << ", view " << p.viewX << ", " << p.viewY << ", step " << p.stepX << ", "
          << p.stepY << ", frame " << p.frame << ")";
    if (p.x < 0 || p.x > 19 || p.y < 0 || p.y > 12) return "the player is off the screen" + where.str();
    if (p.viewX < 0 || p.viewX % 20 || p.viewY < 0 || p.viewY % 13) return "the view is not on a screen" + where.str();
    if ((p.stepX != 0 && p.stepY != 0) || p.stepX < -1 || p.stepX > 1 || p.stepY < -1 || p.stepY > 1)
        return "the player steps two ways at once" + where.str();
    if (p.frame < 0 || p.frame >= PlayerSpriteCount) return "the player's frame has no sprite" + where.str();
    if (GameState == StateTown) {
        if (p.viewX > 40 || p.viewY > 26) return "the town's view is off its map" + where.str();
        if (p.stepX == 0 && p.stepY == 0 && townSolid(p.viewX + p.x, p.viewY + p.y))
            return "the player stands on a solid town cell" + where.str();
    }
    return "";
}

}  // namespace

SoakReport runSoak(long passes, uint32_t seed) {
    SoakReport report;
    report.passesIn.assign(StateCount, 0);
    report.entries.assign(StateCount, 0);
    Report = &report;
    H = Hands{};
    H.random = (static_cast<uint64_t>(seed) << 1 | 1) * 0x9E3779B97F4A7C15ull;
    LastArrow = KeyRight;
    headlessReset();
    headlessSetClockHook(onPause);
    const long warmUp = passes / 10 > 0 ? passes / 10 : 1;
    const bool progress = passes >= 100000;
    try {
        startUp();
        while (report.passes < passes && report.fault.empty()) {
            const int before = GameState;
            const int presents = headlessPresentCount();
            const bool goOn = runPass();
            const int after = GameState;
            ++report.passes;
            ++report.passesIn[before];
            if (before == StateTitle && after == StateTown) {
                ++report.newGames;
                H.hasGoal = false;
                beginScenario();
            }
            if (before == StateTown && anArea(after)) {
                ++report.entries[after];
                H.mishapSeen = false;
                H.pausesInArea = 0;
            }
            if (anArea(before) && after == StateTown) {
                if (H.mishapSeen) ++report.mishaps;
                H.hasGoal = false;
                H.goHome = below(100) < 15;
            }
            if (after == StateTitle && (before == StateTown || anArea(before))) ++report.quitsToTitle;
            if (before == StateFinished) ++report.gamesFinished;
            report.fault = checkPass(presents);
            if (!report.fault.empty()) {
                report.fault = "pass " + std::to_string(report.passes) + ", from state " + std::to_string(before) +
                               " to " + std::to_string(after) + ": " + report.fault;
            }
            if (!goOn) {
                ++report.programRestarts;
                startUp();
            }
            if (report.passes == warmUp) {
                report.heapAtWarmUp = heapBytes();
                report.rssAtWarmUp = residentBytes();
            }
            if (progress && report.passes % (passes / 10) == 0)
                std::fprintf(stderr, "soak: %ld passes, heap %ld bytes, resident %ld bytes\n", report.passes,
                             heapBytes(), residentBytes());
        }
    } catch (const Stuck&) {
        report.fault = "pass " + std::to_string(report.passes + 1) + " in state " + std::to_string(GameState) +
                       ": the game waited a minute of game time while keys kept coming";
    } catch (const ProgramExit& exit) {
        report.fault = "the program ended with status " + std::to_string(exit.status) + " inside a pass";
    }
    headlessSetClockHook(nullptr);
    for (int k : {int{KeyUp}, int{KeyDown}, int{KeyLeft}, int{KeyRight}, int{KeySpace}, int{KeyEscape}, int{KeyT}, KeyY, KeyN})
        headlessReleaseKey(k);
    report.heapAtEnd = heapBytes();
    report.rssAtEnd = residentBytes();
    Report = nullptr;
    return report;
}

std::string describeSoak(const SoakReport& r) {
    std::ostringstream out;
    out << "passes: " << r.passes << "\npasses per state:";
    for (const AreaOps& area : areaRows()) out << " " << area.name << " " << r.passesIn[area.state];
    out << "\nentries from the town:";
    for (const AreaOps& area : areaRows())
        if (anArea(area.state)) out << " " << area.name << " " << r.entries[area.state];
    out << "\nnew games " << r.newGames << ", returns after a mishap " << r.mishaps << ", quits to the title "
        << r.quitsToTitle << ", games finished " << r.gamesFinished << ", program restarts " << r.programRestarts
        << ", waits answered " << r.waitsAnswered;
    out << "\nheap after warm-up " << r.heapAtWarmUp << " bytes, at the end " << r.heapAtEnd << " (growth "
        << r.heapAtEnd - r.heapAtWarmUp << "); resident " << r.rssAtWarmUp << " and " << r.rssAtEnd << " (growth "
        << r.rssAtEnd - r.rssAtWarmUp << ")";
    out << "\nfault: " << (r.fault.empty() ? "none" : r.fault) << "\n";
    return out.str();
}
