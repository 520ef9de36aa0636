// The help page, a convenience beside the game's rules: what the game is about and where the four
// stones are, its keys and pad buttons, how the best time works, the town's ways out and back,
// and what a hit costs in each area. F1 (or a pad's Start) shows it in the message panel's style
// over the darkened playfield, one panel at a time: Space turns to the next and closes the last,
// any other key typed closes it, and that key does nothing more. The game in a window or a
// browser also shows it once before the first title page it ever shows (settings.ini remembers);
// the replay runner never does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shell/areas.h"

// The panel holds 19 lines above its own "Press Space to continue...", each at most 53
// characters between its left margin and its frame. The page has four panels, and one more when
// an area's row has its own help (AreaHelp): the further places, one sentence each.
int helpPageCount();
constexpr int HelpPageLines = 19;
constexpr int HelpLineWidth = 53;

// The lines of page `page` (0 .. helpPageCount() - 1), marked as the game's pages are ('%' light
// blue); at most HelpPageLines of them.
const std::vector<std::string>& helpPage(int page);

// The town's ways out as the page tells them, each from its area's row (AreaHelp): the area it
// leads into (how it is found, an edge or a tile of the town, is that area's way in), which of the
// town's nine screens it is on (column / PageColumns + 3 * (row / PageRows), 0 at the top left),
// the place's name on the page, the task that must have got so far before the way is open
// (TownWayOpens, areas.h), and where on its screen it is when the screen hides it.
struct ToldTownWay {
    int area;
    int screen;
    const char* leadsTo;
    int opens;
    const char* where = nullptr;
};
// Every way out the page tells: those of the rows the page's own panels tell (on the ways page,
// in its order), then each further place's (on the further places' panel); and the panel that
// tells a way.
std::vector<ToldTownWay> toldTownWays();
int helpPageTelling(const ToldTownWay& way);
// The screens' names as the page says them, by screen number.
constexpr int TownScreenCount = 9;
extern const char* const TownScreenNames[TownScreenCount];

// Where the Earth Stone lies in the forest, counted in screens from the one the forest is entered
// on from the town: screens east (west when negative) and south (north when negative); the way
// there crosses the screen where the ghosts hunt.
constexpr int EarthStoneScreensEast = -2, EarthStoneScreensSouth = 0;

// The ways page (page 1) draws the town beside its last lines: the nine screens, three by three,
// each HelpMapScreenWidth x HelpMapScreenHeight pixels with its top-left at HelpMapLeft +
// HelpMapScreenWidth x (screen % 3), HelpMapTop + HelpMapScreenHeight x (screen / 3). The screen
// the player is on (in the town, or in the mine under it) is lit; each way out is its letter in
// its screen, and a way at an edge of the town is a bar along that edge of its screen too. The
// lines beside it are at most HelpMapLineWidth characters.
constexpr int HelpMapPage = 1;
constexpr int HelpMapLeft = 390, HelpMapTop = 274, HelpMapScreenWidth = 48, HelpMapScreenHeight = 24;
constexpr int HelpMapLineWidth = 34;
constexpr uint32_t HelpMapLit = 0xFF206020, HelpMapDark = 0xFF000000, HelpMapEdge = 0xFFFFC800;
// The town screen the picture lights now, or -1 (on the title, or in an area of its own).
int helpMarkedScreen();
// The letter the picture shows for a way, by the place it leads to (as ToldTownWay::leadsTo).
char helpMapLetter(const char* leadsTo);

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
