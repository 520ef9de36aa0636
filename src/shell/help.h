// The help page, a convenience beside the game's rules: what the game is about, its keys and
// pad buttons, how to leave each area, what the diamonds are for and that the best time is kept.
// F1 (or a pad's Start) shows it in the message panel's style over the darkened playfield; any
// key typed closes it, and that key does nothing more. The game in a window or a browser also
// shows it once before the first title page it ever shows (settings.ini remembers); the replay
// runner never does.
#pragma once

#include <string>

constexpr int HelpLineCount = 19;
extern const char* const HelpLines[HelpLineCount];

// Whether this program is the game a player plays, in a window or a browser (its main sets it):
// then start-up reads the player's settings and the help page is shown at the first start.
extern bool PlayedByAPlayer;

// At start-up, once the screen is open (and in a browser the page's storage is back).
void startHelp();
// Before the title's page: the help page, the first time the game ever starts.
void showHelpWhenDue();
// Whether start-up found the help page due (a session's record notes it), and a replay's way of
// making it due as that first start did.
bool helpPageDue();
void makeHelpPageDue();
// Every pass: F1 going down shows the help page.
void checkHelpKey();
// Draws the page over what the screen shows, waits for a typed key, then puts back the picture
// it covered (on the title, the title's page).
void showHelpPage();
