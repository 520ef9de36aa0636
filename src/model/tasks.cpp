/*
 * Fills the task log with the quests' texts and needs, and marks a task completed once the
 * inventory covers its needs. Completing only checks the items; it takes none away.
 */
#include "model/tasks.h"

#include "model/inventory.h"
#include "model/items.h"

Task TaskLog[TaskCount];

void resetTasks(int active) {
    struct Need {
        const char* name;
        int count;
    };
    struct Setup {
        const char* title;
        const char* description;
        Need needs[TaskItemCount];
    };
    static const Setup setups[QuestCount] = {
        {"Food Shopping for Mr Oldman",
         "Collect the following items for your neighbour!",
         {{itemName(ItemFish), 2}, {itemName(ItemApple), 2}, {itemName(ItemCherry), 2}, {itemName(ItemOats), 1}, {itemName(ItemMilk), 1}, {"", 0}}},
        {"The guards sweet tooth", "Get some sweets for the guard!", {{itemName(ItemSweets), 1}}},
        {"Ancient Artifacts",
         "Find the 4 Elemental Stones and take them to the cave",
         {{itemName(ItemAirStone), 1}, {itemName(ItemEarthStone), 1}, {itemName(ItemFireStone), 1}, {itemName(ItemWaterStone), 1}}},
    };
    for (int t = 0; t < QuestCount; ++t) {
        Task& task = TaskLog[t];
        task.state = TaskNotStarted;
        task.title = setups[t].title;
        task.description = setups[t].description;
        // Needs left out of a setup have count 0 and are skipped, so the guard's quest writes just
        // its one need for Sweets.
        for (int i = 0; i < TaskItemCount; ++i)
            if (setups[t].needs[i].count > 0) task.items[i] = {setups[t].needs[i].name, setups[t].needs[i].count};
    }
    // An index outside the log, such as -1, leaves every quest not started.
    if (active >= 0 && active < TaskCount) TaskLog[active].state = TaskActive;
}

int completeTask(int index) {
    if (index < 0 || index >= TaskCount) return 0;
    Task& task = TaskLog[index];
    for (const TaskItem& need : task.items) {
        // The first zero count ends the list, so a quest's needs must stand together from slot 0;
        // any after a gap would go unchecked.
        if (need.count == 0) break;
        if (!hasItems(need.name, need.count)) return 0;
    }
    task.state = TaskCompleted;
    return 1;
}
