#include "errands.h"

#include <string>

#include "driver.h"
#include "model/grid.h"
#include "model/inventory.h"
#include "model/player.h"
#include "model/tasks.h"
#include "navigate.h"
#include "platform/platform.h"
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
    walkInTown({person.column, person.row + 1});
    check(pressSpace() > 0, "nobody answered at (" + std::to_string(person.column) + ", " + std::to_string(person.row) + ")");
}

// The town's people and ways out (docs/town-map.md).
const Cell Oldman{11, 5};
const Cell Guard{27, 3};
const Cell ShopDoor{33, 8};
const Cell MountainPath{28, 0};
const Cell ForestWay{0, 32};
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
    tickUntil([] { return GameState == StateTitle && gameIsWaiting(); }, 2000, "the title never showed");
    holdKey(KeySpace, 30);
    tickUntil([] { return GameState == StateTown; }, 1000, "Space on the title started no game");
    tickFor(30);
}

void expectTask(int task, int state) {
    check(TaskLog[task].state == state,
          "task " + std::to_string(task) + " is in state " + std::to_string(TaskLog[task].state) + ", not " + std::to_string(state));
}

}  // namespace

void playWholeRun() {
    beginSection("A new game");
    startGame();
    dumpNow("new-game");

    beginSection("Mr Oldman's breakfast: the list");
    talkTo(Oldman);
    expectTask(0, TaskActive);
    dumpNow("breakfast-list");

    beginSection("The guard");
    talkTo(Guard);
    expectTask(1, TaskNotStarted);
}
