// A player at the keyboard, as code: runs the real game on the headless backend on a stack of
// its own and lets the caller look at the game between any two passes, press and release keys,
// and let time go by. Every key it presses and releases is written down with its game time, so
// that the whole session can be written out as a plain replay script that does the same.
#pragma once

#include <functional>
#include <string>
#include <vector>

// Thrown into the caller when something the walkthrough expects does not happen.
struct WalkthroughFailure {
    std::string what;
};

// Starts the game (start-up and the main loop, exactly as tumblewick-replay runs it) and stops
// at its first pause.
void startDriver();
// Stops the game, as the end of a replay script does.
void stopDriver();

// Lets the game run to its next pause (10 ms of game time).
void tick();
// Called after every tick, to watch the game as it runs (nullptr: nobody watches).
void setTickObserver(std::function<void()> observer);
void tickFor(int milliseconds);
// Runs until the condition holds; fails with `what` after maxMilliseconds.
void tickUntil(const std::function<bool()>& condition, int maxMilliseconds, const std::string& what);

void pressKey(int scancode);
void releaseKey(int scancode);
// Pressed, then released after the given game time (at least one pause).
void holdKey(int scancode, int milliseconds);
// Whether the walkthrough is holding the key down now.
bool keyIsPressed(int scancode);

// Whether the game is held inside one update (a conversation, a notice, a scene, the title or
// the completion page): the main loop finished no pass between the last two pauses.
bool gameIsWaiting();
// Presses and releases Space until the game is back in its main loop, or until `stop` holds;
// returns how many waits were answered.
int answerWaits(int maxWaits, const std::function<bool()>& stop = nullptr);

// A state dump of this moment, written to walkthrough-NAME.json and also into the script, so
// that a replay of the script writes the same dump at the same moment.
std::string dumpNow(const std::string& name);
const std::vector<std::pair<std::string, std::string>>& dumpsTaken();

// Where the script's pictures go ("" for none): shotNow adds a `shot NAME.bmp` line, whose picture
// the script's replay writes in its own folder and run_walkthrough.sh copies into FOLDER.
void setShotFolder(const std::string& folder);
void shotNow(const std::string& name);

void check(bool condition, const std::string& what);
// The section of the walkthrough now running, for messages and the script's comments.
void beginSection(const std::string& name);

// The whole session as a plain replay script: waits, presses, releases and dumps.
std::string recordedScript();
