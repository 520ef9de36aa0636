// The task list page (T): what the active tasks need, from the quest chain and the inventory.
#pragma once

// Draws the active tasks with their requirements (held in green, missing in red) over the
// darkened playfield, then pauses until a key is typed.
void showTaskList();
