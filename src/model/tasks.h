// The quest chain: three tasks, each with a state, a title, a description and the items it needs.
#pragma once

#include <string>

struct TaskItem {
    std::string name;  // an inventory item name
    int count = 0;     // 0 ends the list
};

struct Task {
    int state = 0;  // 0 not started, 1 active, 2 completed
    std::string title;
    std::string description;
    TaskItem items[6];
};

constexpr int TaskCount = 6;
constexpr int TaskNotStarted = 0, TaskActive = 1, TaskCompleted = 2;
extern Task TaskLog[TaskCount];

// Sets up tasks 0..2 not started, then makes task `active` active unless it is -1.
void resetTasks(int active);
// 1 and the task completed when every required item is held; 0 and nothing changed otherwise.
int completeTask(int index);
