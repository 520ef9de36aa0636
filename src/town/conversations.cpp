// Each conversation is one page, chosen by the state of its task; '%' marks the player's lines.
#include "town/conversations.h"

#include <string>
#include <vector>

#include "model/inventory.h"
#include "model/items.h"
#include "model/tasks.h"
#include "town/town.h"
#include "ui/messages.h"

// Runs when Space is released with Mr Oldman in the cell above the player. The state of
// TaskBreakfast picks the page, and each branch fills the message lines, shows them and blocks
// until Space or Escape has been pressed and released. completeTask() is asked only while the task
// is active, so the reward cannot be given before the request has been read.
void talkToOldman() {
    Task& task = TaskLog[TaskBreakfast];
    if (task.state == TaskNotStarted) {
        // setMessageLines() clears the previous page first and silently drops lines beyond
        // MessageLineCount; this page is the longest here, at 18 lines with the blank ones.
        setMessageLines({
            "Ah, hello there, young one!",
            "%Hello, Mr Oldman!",
            "",
            "Are you busy today?",
            "%Umm... not really. Why?",
            "",
            "My old legs aren't what they used to be, and I need",
            "someone to collect a few things for my breakfast.",
            "%Sure! What do you need?",
            "",
            "Some milk, oats, fish, fruit. If you press [T]",
            "later, you can see the complete list.",
            "%Press [T]? Do I look like a typewriter to you?",
            "%...fine, I'll remember it.",
            "",
            "If you make it back safely, I will give you an",
            "excellent item as a reward!",
            "%Back SAFELY? It's only breakfast... isn't it?",
        });
        showMessagesAndWait();
        // Set once the page has been closed, so the next talk takes one of the active branches.
        task.state = TaskActive;
    } else if (task.state == TaskActive && completeTask(TaskBreakfast)) {
        setMessageLines({
            "Great, you got all my stuff!",
            "%That fruit was not easy to get, you know!",
            "Ah yes, the ghosts in that forest do love their fruit.",
            "",
            "As promised, here is your reward.",
            "%Ooh! What is it?",
            "",
            "Some ancient thing, I think it's called an 'Air Stone'",
            "%...it looks like a rock.",
            "",
            "Have you been to the mountains? I've heard some ",
            "interesting stuff is happening up there!",
            "%The guard is not letting anyone pass...",
            "",
            "The guard can be stubborn but if you speak to him, he",
            "may give you an idea of how to get passed...",
        });
        // The food is taken and the stone added before the page is shown, so the exchange is
        // already done while the player reads.
        for (const TaskItem& need : task.items) {
            // A count of 0 marks the end of the list: an item placed after such an entry would not
            // be taken.
            if (need.count == 0) break;
            removeItems(need.name, need.count);
        }
        addItem(itemName(ItemAirStone));
        showMessagesAndWait();
    } else if (task.state == TaskActive) {
        // Reached when completeTask() has returned false; nothing is changed here, so this page
        // can come up any number of times.
        setMessageLines({
            "Have you got my stuff yet?",
            "Press [T] if you need a reminder...",
        });
        showMessagesAndWait();
    } else {
        setMessageLines({
            "Thanks for fetching my food earlier!",
            "Have you been to the mountains yet?",
        });
        showMessagesAndWait();
    }
}

// TaskSweets picks the page as above, but its start also depends on TaskBreakfast.
void talkToGuard() {
    Task& task = TaskLog[TaskSweets];
    if (task.state == TaskNotStarted) {
        std::vector<std::string> lines = {
            "Sorry I can't let you pass!",
            "%Why not?",
            "",
            "Last week's earthquake uncovered some ancient ruins",
            "inside the mountains. It could be dangerous up there.",
            "%Ancient ruins? Wow...",
        };
        // Until the breakfast is completed the guard gives just the six lines above and his task
        // stays not started, so talking to him early can be repeated without effect. Afterwards
        // the request makes it ten lines and starts the task.
        if (TaskLog[TaskBreakfast].state == TaskCompleted) {
            lines.insert(lines.end(), {
                                          "",
                                          "Guarding is sooo boring, I wish I had some sweets to ",
                                          "suck on. That would help pass the time...",
                                          "%*Hmmm... so the guard wants some sweets?....*",
                                      });
            task.state = TaskActive;
        }
        setMessageLines(lines);
        showMessagesAndWait();
    } else if (task.state == TaskActive) {
        // Both outcomes open with this refusal: the thanks bring the page to seven lines, the
        // repeated request to four.
        std::vector<std::string> lines = {"Sorry I can't let you pass!", ""};
        if (completeTask(TaskSweets)) {
            lines.insert(lines.end(), {
                                          "%(You give the guard the sweets)",
                                          "",
                                          "Sweets! For me? Oh, thank you, thank you!",
                                          "Okay, you can pass, just don't tell anyone I",
                                          "let you through!",
                                      });
            // Opens the way in the map already loaded by turning each barrier cell into passable
            // grass. Later loads leave the barrier out by themselves, because barrierStands() is
            // false once the task is completed.
            removeCellsOfKind(TownBarrier);
        } else {
            lines.insert(lines.end(), {
                                          "Guarding is sooo boring, I wish I had some sweets to ",
                                          "suck on. That would help pass the time...",
                                      });
        }
        setMessageLines(lines);
        removeItems(itemName(ItemSweets), 1);
        showMessagesAndWait();
    } else {
        setMessageLines({"*munch* *crunch* Mmm... these sweets are lovely!"});
        showMessagesAndWait();
    }
}
