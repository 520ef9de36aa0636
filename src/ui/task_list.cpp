/*
 * Paints the active tasks and their needed items straight onto the screen in one pass, then pauses
 * for a key.
 */
#include "ui/task_list.h"

#include <string>

#include "model/inventory.h"
#include "model/tasks.h"
#include "platform/image.h"
#include "platform/keys.h"
#include "ui/messages.h"

void showTaskList() {
    drawPanelFrame();
    bool any = false;
    for (int t = 0; t < TaskCount; ++t) {
        const Task& task = TaskLog[t];
        if (task.state != TaskActive) continue;
        any = true;
        setTextColour(0xFFFFC800);
        // The number is the task's place in TaskLog, so index 2 shows as "3." even when it alone
        // is active.
        drawText(Screen, PanelTextLeft, PanelTextTop, std::to_string(t + 1) + ". " + task.title);
        setTextColour(0xFF00C8FF);
        drawText(Screen, PanelTextLeft, PanelTextTop + 20, task.description);
        for (int i = 0; i < TaskItemCount; ++i) {
            const TaskItem& need = task.items[i];
            // A zero count ends the list, so used entries must come first.
            if (need.count == 0) break;
            std::string shown = need.name;
            size_t underscore = shown.find('_');
            // Only the copy changes; the lookup below needs the name with its underscore.
            if (underscore != std::string::npos) shown[underscore] = ' ';
            setTextColour(hasItems(need.name, need.count) ? 0xFF00C800 : 0xFFC80000);
            drawText(Screen, PanelTextLeft + 20, PanelTextTop + 40 + 20 * i, std::to_string(need.count) + "x " + shown);
        }
    }
    if (!any) {
        setTextColour(0xFFFFC800);
        drawText(Screen, PanelTextLeft, PanelTextTop, "You currently have no tasks...");
    }
    pauseUntilKeyTyped();
}
