/*
 * Plays three whole games in a row through the driver and checks tasks, items and best times as it
 * goes. playGame takes the errands in turn: walk through the town, leave by an edge or a door, let
 * an operation of areas.h do its work, then compare the inventory and task states and take a dump.
 * Forest and mountain visits are retried through untilDone. The time and ending length that the
 * first game returns set the pace of the second, which must tie with it, and the third must beat
 * both.
 */
#include "errands.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "areas.h"
#include "driver.h"
#include "model/grid.h"
#include "model/inventory.h"
#include "model/player.h"
#include "model/tasks.h"
#include "navigate.h"
#include "platform/headless.h"
#include "platform/image.h"
#include "platform/keys.h"
#include "records/session_record.h"
#include "shell/game.h"
#include "ui/messages.h"

namespace {

// ---------------------------------------------------------------------------------------------
// The town.
bool townStep(Cell, Cell to) { return !gridCell(static_cast<const AreaGrid&>(TownGrid), to.column, to.row).solid; }

void walkInTown(Cell target) {
    check(GameState == StateTown, "not in the town");
    if (!walkTo(target, 60, 39, townStep)) throw WalkthroughFailure{"cannot walk to (" + std::to_string(target.column) + ", " + std::to_string(target.row) + ") in the town"};
}

// Presses and releases Space where the player stands, and answers what it brings up.
int pressSpace() {
    holdKey(KeySpace, 20);
    return answerWaits(40);
}

void talkTo(Cell person) {
    // He stands on the cell below: for Oldman at (11, 5) that is (11, 6). pressSpace returns 0
    // when the key brought up no wait, which here means that no conversation began.
    walkInTown({person.column, person.row + 1});
    check(pressSpace() > 0, "nobody answered at (" + std::to_string(person.column) + ", " + std::to_string(person.row) + ")");
}

// The town's people and ways out (docs/town-map.md).
const Cell Oldman{11, 5};
const Cell Guard{27, 3};
const Cell ShopDoor{33, 8};
const Cell MountainPath{28, 0};
const Cell ForestWay{0, 32};
// Both lakes run as StateLake, so the state check in leaveTownBy cannot tell them apart; only the
// edge cell chosen does.
const Cell FishLakeWay{59, 16};
const Cell JellyfishLakeWay{59, 4};
const Cell MineHoles[] = {{9, 16}, {50, 33}};

// Walks to a town cell on an edge and on over it, into the area beyond.
void leaveTownBy(Cell edge, int dx, int dy, int state) {
    walkInTown(edge);
    pressToward(dx, dy);
    tickUntil([state] { return GameState == state; }, 500, "the way out did not lead on");
    tickFor(30);
}

// Stands on a cell and presses Space: the mine hole and the shop door.
void enterByDoor(Cell door, int state) {
    walkInTown(door);
    holdKey(KeySpace, 20);
    tickUntil([state] { return GameState == state; }, 500, "Space did not lead in");
    tickFor(30);
}

void startGame() {
    // The state alone is not enough: gameIsWaiting shows that the game has settled into a wait,
    // ready for Space.
    tickUntil([] { return GameState == StateTitle && gameIsWaiting(); }, 2000, "the title never showed");
    holdKey(KeySpace, 30);
    tickUntil([] { return GameState == StateTown; }, 1000, "Space on the title started no game");
    tickFor(30);
}

void expectTask(int task, int state) {
    check(TaskLog[task].state == state,
          "task " + std::to_string(task) + " is in state " + std::to_string(TaskLog[task].state) + ", not " + std::to_string(state));
}

// Tries an errand until it succeeds: a hit sends the player home, and he goes back in.
void untilDone(const std::string& what, int tries, const std::function<bool()>& attempt) {
    for (int i = 0; i < tries; ++i) {
        if (attempt()) return;
        // A failed attempt must end in the town, since walkInTown refuses to start anywhere else.
        // A successful one is not tested, as a climb ends on the mountain.
        check(GameState == StateTown, what + ": not back in the town after a try");
    }
    throw WalkthroughFailure{what + ": no success after " + std::to_string(tries) + " tries"};
}

void expectItems(const char* item, int atLeast) {
    check(itemCount(item) >= atLeast, std::string("holds ") + std::to_string(itemCount(item)) + " " + item + ", not " +
                                          std::to_string(atLeast));
}

// Makes 55, the number held that ends the mining; no later section returns to the mine, so it has
// to last for the rest of the game.
constexpr int DiamondsNeeded = 5 + 5 + 5 + 40;

// Pictures of the professor's scenes, taken while they play: the tremor a moment after its
// rumble starts, the trip to the other world halfway through, and the other world itself.
void watchTheScenes(bool takePictures) {
    if (!takePictures) {
        setTickObserver(nullptr);
        return;
    }
    // The observer captures nothing and goes on running after this function returns, so its state
    // is static and is set afresh at each call that takes pictures.
    static size_t soundsSeen;
    static long long tremorAt, transportAt;
    static bool otherWorldTaken;
    soundsSeen = headlessSoundPlays().size();
    tremorAt = transportAt = -1;
    otherWorldTaken = false;
    setTickObserver([] {
        const auto& plays = headlessSoundPlays();
        for (; soundsSeen < plays.size(); ++soundsSeen) {
            // The first play of sample 3 sets its moment once: played at 5000 ms, the picture
            // comes at the first tick at or past 5200. Sample 2 sets its moment at each play, so a
            // further play before the picture puts it off.
            if (plays[soundsSeen].sample == 3 && tremorAt < 0) tremorAt = plays[soundsSeen].timeMs + 200;
            if (plays[soundsSeen].sample == 2) transportAt = plays[soundsSeen].timeMs + 600;
        }
        if (tremorAt >= 0 && headlessNowMs() >= tremorAt) {
            shotNow("tremor");
            // A moment no game time reaches: it stops further pictures, and being no longer
            // negative it also keeps a later play of sample 3 from setting a new one.
            tremorAt = 1LL << 60;
        }
        if (transportAt >= 0 && headlessNowMs() >= transportAt) {
            shotNow("transport");
            transportAt = 1LL << 60;
        }
        if (!otherWorldTaken && MessageLines[1] == "It appears we've been transported to another world!") {
            shotNow("other-world");
            otherWorldTaken = true;
        }
    });
}

struct GameResult {
    int seconds;       // the completion time the game counted
    bool newBest;      // whether the completion page said so
    long long endingMs;  // game time from the last Space at the professor to the completion page
};

// One whole game from the title to the completion page and back to the title. With a target
// time, the player dawdles beside the professor so that the game takes exactly that long.
GameResult playGame(int game, int idleAtStartMs, int targetSeconds, long long endingMs) {
    const std::string prefix = "game" + std::to_string(game) + "-";
    const auto milestone = [&prefix](const char* name) { dumpNow(prefix + name); };
    beginSection("A new game");
    startGame();
    expectTask(TaskBreakfast, TaskNotStarted);
    check(itemCount("Diamond") == 0, "a new game starts with diamonds");
    tickFor(idleAtStartMs);
    shotNow("town");
    milestone("new-game");

    beginSection("Mr Oldman's breakfast: the list");
    talkTo(Oldman);
    expectTask(TaskBreakfast, TaskActive);
    milestone("breakfast-list");

    beginSection("Apples and cherries from the Haunted Fruit Forest");
    untilDone("the forest", 8, [] {
        leaveTownBy(ForestWay, -1, 0, StateForest);
        shotNow("forest");
        // Walking out unhurt is not enough, as gatherInForest may come back with less than asked;
        // then the try counts as failed.
        return gatherInForest(2, 2, false) && itemCount("Apple") >= 2 && itemCount("Cherry") >= 2;
    });
    expectItems("Apple", 2);
    expectItems("Cherry", 2);
    milestone("fruit");

    beginSection("Two fish from the fishing lake");
    leaveTownBy(FishLakeWay, 1, 0, StateLake);
    shotNow("fish-lake");
    fishInLake(2);
    check(GameState == StateTown, "not back from the lake");
    expectItems("Fish", 2);
    milestone("fish");

    beginSection("Diamonds from the mine");
    // A hit does not fail the trip: kept is only printed, and the loop goes by the diamonds held.
    // Trips take the holes in turn, (9, 16), (50, 33), (9, 16) and so on, and the check stops a
    // thirteenth.
    for (int trip = 0; itemCount("Diamond") < DiamondsNeeded; ++trip) {
        check(trip < 12, "the mine gave too few diamonds");
        enterByDoor(MineHoles[trip % 2], StateMine);
        if (trip == 0) shotNow("mine");
        const bool kept = collectMineDiamonds(DiamondsNeeded);
        check(GameState == StateTown, "not back from the mine");
        std::printf("walkthrough:   mine trip %d by the hole at (%d, %d): %s, %d diamonds held\n", trip + 1,
                    MineHoles[trip % 2].column, MineHoles[trip % 2].row, kept ? "out by an exit" : "hit", itemCount("Diamond"));
    }
    milestone("diamonds");

    beginSection("Shopping: milk, oats, sweets and the Fire Stone");
    walkInTown(ShopDoor);
    tickFor(30);
    shotNow("shop-door");
    enterByDoor(ShopDoor, StateShop);
    for (const char* item : {"Milk", "Oats", "Sweets", "Fire_Stone"}) buyInShop(item);
    shotNow("shop");
    leaveShop();
    for (const char* item : {"Milk", "Oats", "Sweets", "Fire_Stone"}) expectItems(item, 1);
    milestone("shopping");

    beginSection("Mr Oldman's breakfast: served");
    talkTo(Oldman);
    expectTask(TaskBreakfast, TaskCompleted);
    expectItems("Air_Stone", 1);
    milestone("breakfast-served");

    beginSection("The guard's sweet tooth");
    talkTo(Guard);
    expectTask(TaskSweets, TaskActive);
    // The first talk makes the task active and the second, with the sweets already bought,
    // completes it.
    talkTo(Guard);
    expectTask(TaskSweets, TaskCompleted);
    milestone("barrier-open");

    beginSection("Professor White: the first tremor");
    untilDone("the climb to the professor", 8, [] {
        leaveTownBy(MountainPath, 0, -1, StateMountain);
        shotNow("mountain");
        return climbToProfessor();
    });
    shotNow("professor");
    // Set before the talk, because the scenes play during the ticks that talkToTheProfessor
    // spends.
    watchTheScenes(game == 1);
    talkToTheProfessor();
    expectTask(TaskAncientArtifacts, TaskActive);
    milestone("first-tremor");
    untilDone("the way down", 8, [] {
        if (GameState == StateTown) {
            leaveTownBy(MountainPath, 0, -1, StateMountain);
            return false;
        }
        return climbDownHome();
    });

    beginSection("The Earth Stone");
    untilDone("the Earth Stone", 8, [] {
        leaveTownBy(ForestWay, -1, 0, StateForest);
        return gatherInForest(0, 0, true) && itemCount("Earth_Stone") == 1;
    });
    milestone("earth-stone");

    beginSection("The Water Stone");
    leaveTownBy(JellyfishLakeWay, 1, 0, StateLake);
    shotNow("jellyfish-lake");
    hookWaterStone();
    check(GameState == StateTown, "not back from the jellyfish lake");
    expectItems("Water_Stone", 1);
    milestone("four-stones");

    beginSection("The four stones on their pillars");
    untilDone("the last climb", 8, [] {
        leaveTownBy(MountainPath, 0, -1, StateMountain);
        return climbToProfessor();
    });
    if (targetSeconds > 0) {
        // Dawdle until the ending will finish exactly halfway through the target second.
        const long long finish = static_cast<long long>(GameStartTime * 1000) + targetSeconds * 1000LL + 500;
        // With a start at 70 s, a target of 300 s and an ending of 20000 ms, finish is 370500 and
        // Space goes down at 350500. Past that moment tickFor would not wait at all and the game
        // would run over, hence the check.
        check(headlessNowMs() + endingMs <= finish, "already slower than the time to match");
        tickFor(static_cast<int>(finish - endingMs - headlessNowMs()));
    }
    watchTheScenes(game == 1);
    const long long pressedAt = headlessNowMs();
    holdKey(KeySpace, 20);
    // Stops at StateFinished, or a further Space would answer the completion page before its lines
    // are read below.
    answerWaits(40, [] { return GameState == StateFinished; });
    tickUntil([] { return gameIsWaiting() && MessageLines[0] == "WELL DONE!"; }, 5000, "no completion page");
    // BestTime only fills the field for the moment; it may belong to an earlier game, so the time
    // is read from the page.
    GameResult result{BestTime, MessageLines[10] == "%** A NEW BEST TIME! **", headlessNowMs() - pressedAt};
    const std::string took = MessageLines[9];
    // Both search words are five characters long, hence the + 5 to reach the number: 12 after the
    // first and 34 after the second give 12 * 60 + 34 = 754 seconds.
    result.seconds = std::atoi(took.c_str() + took.find("took ") + 5) * 60;
    result.seconds += std::atoi(took.c_str() + took.find(" and ") + 5);
    expectTask(TaskAncientArtifacts, TaskCompleted);
    for (const char* stone : {"Air_Stone", "Earth_Stone", "Fire_Stone", "Water_Stone"}) expectItems(stone, 1);
    shotNow("well-done");
    milestone("well-done");
    // Stops at the title, where one more Space would start another game.
    answerWaits(2, [] { return GameState == StateTitle; });
    watchTheScenes(false);
    tickUntil([] { return GameState == StateTitle; }, 2000, "the completion page did not lead to the title");
    return result;
}

// Reads the first four bytes as a little-endian number: 44, 1, 0, 0 give 44 + 256 = 300. A missing
// or shorter file gives -1. The casts to unsigned char keep a byte above 127 from turning negative
// where char is signed.
int savedBestTime() {
    const std::string bytes = [] {
        std::FILE* f = std::fopen("save.dat", "rb");
        std::string b(4, '\0');
        if (!f) return std::string();
        const size_t n = std::fread(b.data(), 1, 4, f);
        std::fclose(f);
        return n == 4 ? b : std::string();
    }();
    if (bytes.size() != 4) return -1;
    return static_cast<int>(static_cast<unsigned char>(bytes[0]) | static_cast<unsigned char>(bytes[1]) << 8 |
                            static_cast<unsigned char>(bytes[2]) << 16 | static_cast<unsigned char>(bytes[3]) << 24);
}

}  // namespace

void playWholeRun() {
    shotNow("title");
    // The first game idles a minute at the start, so that the third, which does not, is faster.
    const GameResult first = playGame(1, 60000, 0, 0);
    // Holds only if the run begins with no time on record as good as this one, since a tie does
    // not count.
    check(first.newBest && first.seconds < DefaultBestTime, "the first game set no new best time");
    check(savedBestTime() == first.seconds, "save.dat does not hold the first game's time");

    beginSection("A second game, exactly as long");
    // The ending is taken to last as long as the first game's, so that measured length tells when
    // to stop dawdling.
    const GameResult second = playGame(2, 0, first.seconds, first.endingMs);
    check(second.seconds == first.seconds, "the second game took " + std::to_string(second.seconds) + " s, not " +
                                               std::to_string(first.seconds));
    check(!second.newBest && savedBestTime() == first.seconds, "the same time counted as a new best");

    beginSection("A third game, faster");
    const GameResult third = playGame(3, 0, 0, 0);
    check(third.seconds < first.seconds, "the third game was not faster");
    check(third.newBest && savedBestTime() == third.seconds, "a faster time did not count as a new best");
    dumpNow("end");
}

void recordWholeRun() {
    // The session record is opened before the game starts and closed after stopDriver has unwound
    // it, so it spans both start-up and end.
    startSessionRecord(false);
    skipDrawing(true);
    startDriver();
    playWholeRun();
    stopDriver();
    skipDrawing(false);
    stopSessionRecord();
}
