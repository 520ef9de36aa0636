// The task list page: the active tasks and what each still needs.
#include <gtest/gtest.h>

#include "model/inventory.h"
#include "model/tasks.h"
#include "platform/headless.h"
#include "platform/image.h"
#include "support.h"
#include "ui/task_list.h"

namespace {

// Breakfast asks for two fish, two apples, two cherries, oats and milk. One fish of two is still
// red, so the colour tells whether the whole amount is held, not whether there is any.
TEST(Tasks, TheListShowsTheActiveTaskWithHeldItemsGreenAndMissingRed) {
    openHeadlessScreen();
    resetTasks(TaskBreakfast);
    resetInventory();
    for (const char* item : {"Fish", "Apple", "Apple", "Oats"}) addItem(item);
    // The key is typed before the call because showTaskList runs in the test's own thread: nothing
    // else here would type it once the page is open.
    headlessTypeKey('t');
    showTaskList();
    const uint32_t Green = 0xFF00C800, Red = 0xFFC80000;
    EXPECT_TRUE(textShownAt(Screen, 110, 60, "1. Food Shopping for Mr Oldman", 0xFFFFC800));
    EXPECT_TRUE(textShownAt(Screen, 110, 80, "Collect the following items for your neighbour!", 0xFF00C8FF));
    EXPECT_TRUE(textShownAt(Screen, 130, 100, "2x Fish", Red));
    EXPECT_TRUE(textShownAt(Screen, 130, 120, "2x Apple", Green));
    EXPECT_TRUE(textShownAt(Screen, 130, 140, "2x Cherry", Red));
    EXPECT_TRUE(textShownAt(Screen, 130, 160, "1x Oats", Green));
    EXPECT_TRUE(textShownAt(Screen, 130, 180, "1x Milk", Red));

    resetTasks(TaskAncientArtifacts);
    headlessTypeKey('t');
    showTaskList();
    // Lines are 20 pixels apart, so 160 is the fourth item; the stone the bag calls Air_Stone is
    // shown with a space.
    EXPECT_TRUE(textShownAt(Screen, 130, 100, "1x Air Stone", Red));
    EXPECT_TRUE(textShownAt(Screen, 130, 160, "1x Water Stone", Red));

    TaskLog[TaskAncientArtifacts].state = TaskCompleted;  // completed tasks are no longer listed
    headlessTypeKey('t');
    showTaskList();
    EXPECT_TRUE(textShownAt(Screen, 110, 60, "You currently have no tasks...", 0xFFFFC800));
    EXPECT_TRUE(textShownAt(Screen, 110, 350, "Press Space to continue...", 0xFFFFC800));
}

}  // namespace
