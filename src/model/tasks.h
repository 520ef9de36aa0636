// The quest chain: three tasks, each with a state, a title, a description and the items it needs.
#pragma once

#include <string>

struct TaskItem {
    std::string name;  // an inventory item name
    int count = 0;     // 0 ends the list
};

// The log's sizes are the game's own: six task records of six needs each, of which the quest
// chain fills three tasks.
constexpr int TaskItemCount = 6;

struct Task {
    int state = 0;  // 0 not started, 1 active, 2 completed
    std::string title;
    std::string description;
    TaskItem items[TaskItemCount];
};

constexpr int TaskCount = 6;
constexpr int TaskNotStarted = 0, TaskActive = 1, TaskCompleted = 2;
extern Task TaskLog[TaskCount];

// The quest chain's tasks by their place in the log: Mr Oldman's breakfast, the guard's sweets
// and the professor's four stones.
constexpr int TaskBreakfast = 0, TaskSweets = 1, TaskAncientArtifacts = 2;
constexpr int QuestCount = 3;

// Sets up the quest chain's tasks not started, then makes task `active` active unless it is -1.
void resetTasks(int active);
// 1 and the task completed when every required item is held; 0 and nothing changed otherwise.
int completeTask(int index);
