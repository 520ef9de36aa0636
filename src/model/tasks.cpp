/*
 * Fills the task log from a fixed table of quests and checks a task's needs against the inventory.
 * Completing a task takes nothing out of the inventory, so removing the items is left to the
 * caller.
 */
#include "model/tasks.h"

#include "model/inventory.h"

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
         {{"Fish", 2}, {"Apple", 2}, {"Cherry", 2}, {"Oats", 1}, {"Milk", 1}, {"", 0}}},
        {"The guards sweet tooth", "Get some sweets for the guard!", {{"Sweets", 1}}},
        {"Ancient Artifacts",
         "Find the 4 Elemental Stones and take them to the cave",
         {{"Air_Stone", 1}, {"Earth_Stone", 1}, {"Fire_Stone", 1}, {"Water_Stone", 1}}},
    };
    for (int t = 0; t < QuestCount; ++t) {
        Task& task = TaskLog[t];
        task.state = TaskNotStarted;
        task.title = setups[t].title;
        task.description = setups[t].description;
        // Unlisted needs are zero-initialised and skipped, so for them the log's entry stays as it
        // was.
        for (int i = 0; i < TaskItemCount; ++i)
            if (setups[t].needs[i].count > 0) task.items[i] = {setups[t].needs[i].name, setups[t].needs[i].count};
    }
    if (active >= 0 && active < TaskCount) TaskLog[active].state = TaskActive;
}

int completeTask(int index) {
    if (index < 0 || index >= TaskCount) return 0;
    Task& task = TaskLog[index];
    for (const TaskItem& need : task.items) {
        // A count of 0 ends the list, so needs must be stored without gaps; a task whose first
        // count is 0 completes at once.
        if (need.count == 0) break;
        if (!hasItems(need.name, need.count)) return 0;
    }
    task.state = TaskCompleted;
    return 1;
}
