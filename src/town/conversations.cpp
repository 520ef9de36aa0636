// Each conversation is one page, chosen by the state of its task; '%' marks the player's lines.
#include "town/conversations.h"

#include "model/inventory.h"
#include "model/tasks.h"
#include "town/town.h"
#include "ui/messages.h"

// Picks one page by the breakfast task's state and holds the game until Space or Escape is
// released. Only the lines it needs are filled: readKeys empties MessageLines just before calling
// it, so skipped indices such as 2 and 5 show as blank rows.
void talkToOldman() {
    // A reference, so the change of state below lands in the shared log, where talkToGuard looks
    // for it.
    Task& task = TaskLog[TaskBreakfast];
    if (task.state == TaskNotStarted) {
        MessageLines[0] = "Ah, hello there, young one!";
        MessageLines[1] = "%Hello, Mr Oldman!";
        MessageLines[3] = "Are you busy today?";
        MessageLines[4] = "%Umm... not really. Why?";
        MessageLines[6] = "My old legs aren't what they used to be, and I need";
        MessageLines[7] = "someone to collect a few things for my breakfast.";
        MessageLines[8] = "%Sure! What do you need?";
        MessageLines[10] = "Some milk, oats, fish, fruit. If you press [T]";
        MessageLines[11] = "later, you can see the complete list.";
        MessageLines[12] = "%Press [T]? Do I look like a typewriter to you?";
        MessageLines[13] = "%...fine, I'll remember it.";
        MessageLines[15] = "If you make it back safely, I will give you an";
        MessageLines[16] = "excellent item as a reward!";
        MessageLines[17] = "%Back SAFELY? It's only breakfast... isn't it?";
        showMessagesAndWait();
        // Set once the page has been dismissed. The branches are exclusive, so a player who
        // already carries everything still has to talk a second time to hand it over.
        task.state = TaskActive;
    } else if (task.state == TaskActive && completeTask(TaskBreakfast)) {
        MessageLines[0] = "Great, you got all my stuff!";
        MessageLines[1] = "%That fruit was not easy to get, you know!";
        MessageLines[2] = "Ah yes, the ghosts in that forest do love their fruit.";
        MessageLines[4] = "As promised, here is your reward.";
        MessageLines[5] = "%Ooh! What is it?";
        MessageLines[7] = "Some ancient thing, I think it's called an 'Air Stone'";
        MessageLines[8] = "%...it looks like a rock.";
        MessageLines[10] = "Have you been to the mountains? I've heard some ";
        MessageLines[11] = "interesting stuff is happening up there!";
        MessageLines[12] = "%The guard is not letting anyone pass...";
        MessageLines[14] = "The guard can be stubborn but if you speak to him, he";
        MessageLines[15] = "may give you an idea of how to get passed...";
        // The item list ends at the first entry with a count of 0; nothing after it is taken.
        for (const TaskItem& need : task.items) {
            if (need.count == 0) break;
            removeItems(need.name, need.count);
        }
        // The swap is done before the page waits, so the reward is already held while its text is
        // being read.
        addItem("Air_Stone");
        showMessagesAndWait();
    } else if (task.state == TaskActive) {
        // Reached only when completeTask has just returned false: nothing is taken, and the next
        // talk tests again.
        MessageLines[0] = "Have you got my stuff yet?";
        MessageLines[1] = "Press [T] if you need a reminder...";
        showMessagesAndWait();
    } else {
        // No item or state is touched here, so further talks cannot give a second stone.
        MessageLines[0] = "Thanks for fetching my food earlier!";
        MessageLines[1] = "Have you been to the mountains yet?";
        showMessagesAndWait();
    }
}

void talkToGuard() {
    Task& task = TaskLog[TaskSweets];
    if (task.state == TaskNotStarted) {
        MessageLines[0] = "Sorry I can't let you pass!";
        MessageLines[1] = "%Why not?";
        MessageLines[3] = "Last week's earthquake uncovered some ancient ruins";
        MessageLines[4] = "inside the mountains. It could be dangerous up there.";
        MessageLines[5] = "%Ancient ruins? Wow...";
        if (TaskLog[TaskBreakfast].state == TaskCompleted) {
            MessageLines[7] = "Guarding is sooo boring, I wish I had some sweets to ";
            MessageLines[8] = "suck on. That would help pass the time...";
            MessageLines[9] = "%*Hmmm... so the guard wants some sweets?....*";
            task.state = TaskActive;
        }
        showMessagesAndWait();
    } else if (task.state == TaskActive) {
        // Written before the test, so both answers open with the refusal.
        MessageLines[0] = "Sorry I can't let you pass!";
        if (completeTask(TaskSweets)) {
            MessageLines[2] = "%(You give the guard the sweets)";
            MessageLines[4] = "Sweets! For me? Oh, thank you, thank you!";
            MessageLines[5] = "Okay, you can pass, just don't tell anyone I";
            MessageLines[6] = "let you through!";
            // Turns the barrier cells to passable grass at once, without reading the map again.
            // Later readings leave them out through barrierStands, which checks this same task's
            // state.
            removeCellsOfKind(TownBarrier);
        } else {
            MessageLines[2] = "Guarding is sooo boring, I wish I had some sweets to ";
            MessageLines[3] = "suck on. That would help pass the time...";
        }
        removeItems("Sweets", 1);
        showMessagesAndWait();
    } else {
        MessageLines[0] = "*munch* *crunch* Mmm... these sweets are lovely!";
        showMessagesAndWait();
    }
}
