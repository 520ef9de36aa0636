#include "shell/help.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "excursions/shop.h"
#include "model/game_state.h"
#include "model/page.h"
#include "model/player.h"
#include "platform/clock.h"
#include "platform/image.h"
#include "platform/keys.h"
#include "platform/settings.h"
#include "platform/window.h"
#include "shell/areas.h"
#include "town/town.h"
#include "ui/messages.h"

bool PlayedByAPlayer = false;

const char* const TownScreenNames[TownScreenCount] = {
    "top-left", "top-middle", "top-right", "middle-left", "centre", "middle-right", "bottom-left", "bottom-middle",
    "bottom-right",
};

namespace {

// The panels every game has: how to play, the ways out, the ways back and the stones, and what a
// hit costs; the further places' panel comes after them.
constexpr int HelpPageCountBefore = 4;

// How a way is found, by the area's way in: an edge of the town, by the edge, or a tile of the
// town, by its kind; and what must have happened first, by the told way's `opens`.
const char* const EdgePlaces[] = {"", "the top edge of", "the left edge of", "the right edge of", "the bottom edge of"};
const struct {
    int kind;
    const char* place;
} TilePlaces[] = {{TownShopDoor, "Space on its doormat, on"}, {TownMineHole, "Space on a hole, on"}};
const char* const WayOpenings[] = {"", ", once the guard has his sweets", ", once the professor asks for the stones"};

// The rows the further places' panel tells, each its own way in and back.
std::vector<const AreaOps*> areasWithHelp() {
    std::vector<const AreaOps*> rows;
    for (const AreaOps& area : areaRows())
        if (area.help.leadsTo) rows.push_back(&area);
    return rows;
}

// The rows the page's own panels tell, in the order of their places on one of them.
std::vector<const AreaOps*> rowsToldInOrder(int HelpPlaces::*place) {
    std::vector<const AreaOps*> rows;
    for (const AreaOps& area : areaRows())
        if (!area.help.ways.empty()) rows.push_back(&area);
    std::stable_sort(rows.begin(), rows.end(), [place](const AreaOps* a, const AreaOps* b) {
        return a->help.told.*place < b->help.told.*place;
    });
    return rows;
}

// The ways the ways page tells, in its order.
std::vector<ToldTownWay> waysPageWays() {
    std::vector<ToldTownWay> told;
    for (const AreaOps* area : rowsToldInOrder(&HelpPlaces::ways))
        for (const HelpWay& way : area->help.ways)
            told.push_back({area->state, way.screen, way.leadsTo, way.opens, way.where});
    return told;
}

ToldTownWay toldOf(const AreaOps& area) {
    return {area.state, area.help.screen, area.help.leadsTo, area.help.opens};
}

std::string wayPlace(const ToldTownWay& told) {
    const AreaOps* area = areaOf(told.area);
    const TownWay way = area ? area->wayIn : TownWay{};
    if (way.edge != TownNoEdge)
        return way.edge > 0 && way.edge < static_cast<int>(std::size(EdgePlaces)) ? EdgePlaces[way.edge] : "";
    for (const auto& tile : TilePlaces)
        if (tile.kind == way.tile) return tile.place;
    return "";
}

// ", once the guard has his sweets": when a way opens, as the page says it.
std::string openingOf(const ToldTownWay& told) {
    return told.opens >= 0 && told.opens < static_cast<int>(std::size(WayOpenings)) ? WayOpenings[told.opens] : "";
}

std::string lowerCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// "Back: Right at the forest's edge; Left at the lake's and at the shop's; ...": each row's way
// back in the panel's order, those by the same key told together.
std::string waysBackSentence() {
    std::vector<std::string> keys, parts;
    for (const AreaOps* area : rowsToldInOrder(&HelpPlaces::back)) {
        const HelpWayBack& back = area->help.wayBack;
        if (!back.key) continue;
        const auto same = std::find(keys.begin(), keys.end(), back.key);
        if (same == keys.end()) {
            keys.push_back(back.key);
            parts.push_back(std::string(back.key) + " " + back.where);
        } else {
            parts[static_cast<size_t>(same - keys.begin())] += std::string(" and ") + back.where;
        }
    }
    std::string sentence = "Back:";
    for (size_t i = 0; i < parts.size(); ++i) sentence += (i == 0 ? " " : "; ") + parts[i];
    return sentence + ".";
}

// The numbers the page writes as words.
const char* const CountWords[] = {"no", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};

std::string countWord(int count) {
    return count >= 0 && count < static_cast<int>(std::size(CountWords)) ? CountWords[count] : std::to_string(count);
}

// "The shop's four goods cost 55 mine diamonds.": every ware of the shop's table and its price.
std::string shopGoodsLine() {
    int wares = 0, price = 0;
    for (int kind = 0; kind < ShopImageCount; ++kind)
        if (const ShopWare* ware = shopWareOf(kind)) {
            ++wares;
            price += ware->price;
        }
    return "The shop's " + countWord(wares) + " goods cost " + std::to_string(price) + " mine diamonds.";
}

// The keys, laid out in two columns by hand, for each device's player: the window's, the page's
// with a keyboard (its fullscreen button, Tab to its links, its W that downloads the best run's
// record), and the page's on a touch screen (its on-screen buttons). Each ends with the line
// after the title's best time.
struct DeviceKeys {
    std::vector<const char*> lines;
    const char* bestRun;
};
const DeviceKeys KeysByDevice[KeysDeviceCount] = {
    {{
         "Arrows: walk      Space: talk, buy, climb, enter",
         "T: your tasks     S: save a screenshot",
         "F1: this page     F2: run timer",
         "F11 or Alt+Enter: full screen",
         "Escape: quit? y ends this game; n or Escape goes on",
         "F3: your best run's shadow races beside you",
         "%Pad: stick or d-pad walk, A Space, B Escape,",
         "%Y tasks, Back Escape, Start this page",
     },
     "W on the title replays the best run."},
    {{
         "Arrows: walk      Space: talk, buy, climb, enter",
         "T: your tasks     S: save a screenshot",
         "F1: this page     F2: run timer   Tab: the links",
         "Full screen: the button at the top right",
         "Escape: quit? y ends this game; n or Escape goes on",
         "F3: your best run's shadow races beside you",
         "%Pad: stick or d-pad walk, A Space, B Escape,",
         "%Y tasks, Back Escape, Start this page",
     },
     "W on the title downloads the best run's record."},
    {{
         "The arrow buttons: walk",
         "Space: talk, buy, climb, enter",
         "T: your tasks     F1: this page   F2: run timer",
         "Full screen: the button at the top right",
         "Escape: quit? Space (yes) ends this game;",
         "  Escape (no) goes on",
         "%Pad: stick or d-pad walk, A Space, B Escape,",
         "%Y tasks, Back Escape, Start this page",
     },
     "The \"best run\" button downloads the best run."},
};

// Adds `text` broken at its blanks into lines of at most `width` characters; the lines after the
// first start with `indent`.
void addWrapped(std::vector<std::string>& lines, const std::string& text, const std::string& indent = "",
                int width = HelpLineWidth) {
    std::string line;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(at, end - at);
        if (!line.empty() && line.size() + 1 + word.size() > static_cast<size_t>(width)) {
            lines.push_back(line);
            line = indent;
        } else if (!line.empty()) {
            line += ' ';
        }
        line += word;
        at = end + 1;
    }
    if (!line.empty()) lines.push_back(line);
}

// A page's title, underlined, with its number at the right.
std::vector<std::string> startPage(int page, const std::string& title) {
    const std::string number = std::to_string(page + 1) + "/" + std::to_string(helpPageCount());
    std::string underline(title.size() + 1, '=');
    underline[0] = '%';
    return {title + std::string(HelpLineWidth - title.size() - number.size(), ' ') + number, underline};
}

// "the top-right, centre and bottom-left screens": every screen with a way to the same place.
std::string screensLeadingTo(const std::string& place) {
    std::vector<int> screens;
    const std::vector<ToldTownWay> told = toldTownWays();
    for (const ToldTownWay& way : told)
        if (way.leadsTo == place) screens.push_back(way.screen);
    std::string text = "the ";
    for (size_t i = 0; i < screens.size(); ++i) {
        if (i > 0) text += i + 1 == screens.size() ? " and " : ", ";
        text += TownScreenNames[screens[i]];
        for (const ToldTownWay& way : told)
            if (way.leadsTo == place && way.screen == screens[i] && way.where)
                text += std::string(" (") + way.where + ")";
    }
    return text + (screens.size() == 1 ? " screen" : " screens");
}

std::vector<std::string> playPage(KeysDevice device) {
    std::vector<std::string> lines = startPage(0, "How to play");
    addWrapped(lines,
               "Help the townsfolk, then find the four elemental stones and bring them to Professor White's cave. "
               "Space turns the page: the ways out of the town, where the stones are and what a hit costs.");
    lines.push_back("");
    const DeviceKeys& keys = KeysByDevice[device];
    lines.insert(lines.end(), keys.lines.begin(), keys.lines.end());
    lines.push_back("");
    addWrapped(lines, "The title's best time starts at " + std::to_string(DefaultBestTime / 60) +
                          " minutes, and a finished game takes its place only if it is faster.");
    addWrapped(lines, keys.bestRun);
    return lines;
}

// "two screens west": a way in screens, east or west first, then north or south.
std::string screensAway(int east, int south) {
    auto part = [](int count, const char* forward, const char* back) -> std::string {
        if (count == 0) return "";
        const int screens = count < 0 ? -count : count;
        return countWord(screens) + (screens == 1 ? " screen " : " screens ") + (count < 0 ? back : forward);
    };
    const std::string across = part(east, "east", "west"), down = part(south, "south", "north");
    return across.empty() ? down : down.empty() ? across : across + " and " + down;
}

std::vector<std::string> waysPage() {
    std::vector<std::string> lines = startPage(1, "Finding your way");
    addWrapped(lines, "The town is nine screens, three by three; a game starts on the top-left one. Its ways out:");
    const std::vector<ToldTownWay> told = waysPageWays();
    std::string legend = "The town at the right lights your screen; each way out is its letter:";
    for (size_t i = 0; i < told.size(); ++i) {
        const std::string place = told[i].leadsTo;
        if (i > 0 && told[i - 1].leadsTo == place) continue;  // told with the way before
        addWrapped(lines, place + ": " + wayPlace(told[i]) + " " + screensLeadingTo(place) + openingOf(told[i]) + ".",
                   "  ");
        legend += std::string(i == 0 ? " " : ", ") + helpMapLetter(told[i].leadsTo) + " " + lowerCase(place);
    }
    addWrapped(lines, legend + ".", "", HelpMapLineWidth);
    return lines;
}

std::vector<std::string> backPage() {
    std::vector<std::string> lines = startPage(2, "Coming back, and the stones");
    addWrapped(lines, waysBackSentence());
    lines.push_back(shopGoodsLine());
    lines.push_back("");
    addWrapped(lines,
               "Mr Oldman gives the Air Stone for his breakfast. The Earth Stone lies in the forest, " +
                   screensAway(EarthStoneScreensEast, EarthStoneScreensSouth) +
                   " of the one you come in on, past the screen where the ghosts hunt you, and the Water Stone "
                   "swims in the jellyfish lake, under the "
                   "jellyfish: the way to both opens once the professor asks for the stones. The shop sells the "
                   "Fire Stone.");
    return lines;
}

std::vector<std::string> stonesPage() {
    std::vector<std::string> lines = startPage(3, "What a hit costs");
    // Each row's cost, then one sentence for every row where nothing can hurt.
    std::vector<std::string> harmless;
    std::string buts;
    for (const AreaOps* area : rowsToldInOrder(&HelpPlaces::hit)) {
        const HelpHit& hit = area->help.hit;
        if (hit.costs) addWrapped(lines, hit.costs, "  ");
        if (hit.harmless) harmless.push_back(hit.harmless);
        if (hit.but) buts += std::string(", ") + hit.but;
    }
    if (harmless.empty()) return lines;
    std::string sentence = "Nothing in ";
    for (size_t i = 0; i < harmless.size(); ++i)
        sentence += (i == 0 ? "" : i + 1 == harmless.size() ? " or " : ", ") + harmless[i];
    addWrapped(lines, sentence + " can hurt you" + buts + ".");
    return lines;
}

// The further places: each row's own way in, its letter in the town's picture and its way back.
std::vector<std::string> furtherPage() {
    std::vector<std::string> lines = startPage(HelpPageCountBefore, "Further places");
    for (const AreaOps* area : areasWithHelp()) {
        const ToldTownWay way = toldOf(*area);
        addWrapped(lines,
                   std::string(way.leadsTo) + ": " + wayPlace(way) + " " + screensLeadingTo(way.leadsTo) +
                       openingOf(way) + "; " + area->help.letter + " " + lowerCase(way.leadsTo) +
                       " in the town's picture. Back: " + area->help.back + ".",
                   "  ");
    }
    return lines;
}

// The town beside the ways page's last lines (help.h).
void drawTownPicture() {
    const int marked = helpMarkedScreen();
    for (int screen = 0; screen < TownScreenCount; ++screen) {
        const int left = HelpMapLeft + HelpMapScreenWidth * (screen % 3);
        const int top = HelpMapTop + HelpMapScreenHeight * (screen / 3);
        const int right = left + HelpMapScreenWidth - 1, bottom = top + HelpMapScreenHeight - 1;
        fillBox(Screen, left, top, right, bottom, screen == marked ? HelpMapLit : HelpMapDark);
        drawBox(Screen, left, top, right, bottom, 0xFF00FF00);
        std::string letters;
        for (const ToldTownWay& way : toldTownWays()) {
            if (way.screen != screen) continue;
            const char letter = helpMapLetter(way.leadsTo);
            if (letters.find(letter) == std::string::npos) letters += letter;
            const AreaOps* area = areaOf(way.area);
            switch (area ? area->wayIn.edge : TownNoEdge) {
                case TownTopEdge: fillBox(Screen, left + 2, top, right - 2, top + 2, HelpMapEdge); break;
                case TownLeftEdge: fillBox(Screen, left, top + 2, left + 2, bottom - 2, HelpMapEdge); break;
                case TownRightEdge: fillBox(Screen, right - 2, top + 2, right, bottom - 2, HelpMapEdge); break;
                case TownBottomEdge: fillBox(Screen, left + 2, bottom - 2, right - 2, bottom, HelpMapEdge); break;
                default: break;
            }
        }
        setTextColour(0xFFFFFFFF);
        const int width = GlyphWidth * static_cast<int>(letters.size());
        drawText(Screen, left + (HelpMapScreenWidth - width) / 2, top + (HelpMapScreenHeight - GlyphHeight) / 2,
                 letters);
    }
}

}  // namespace

int helpMarkedScreen() {
    // The mine lies under the town's screens, one page under each.
    if (GameState != StateTown && GameState != StateMine) return -1;
    const int across = Player.viewX / PageColumns, down = Player.viewY / PageRows;
    return Player.viewX >= 0 && Player.viewY >= 0 && across < 3 && down < 3 ? across + 3 * down : -1;
}

char helpMapLetter(const char* leadsTo) {
    for (const AreaOps& area : areaRows())
        for (const HelpWay& way : area.help.ways)
            if (std::string(way.leadsTo) == leadsTo) return way.letter;
    for (const AreaOps* area : areasWithHelp())
        if (std::string(area->help.leadsTo) == leadsTo) return area->help.letter;
    return '?';
}

int helpPageCount() { return HelpPageCountBefore + (areasWithHelp().empty() ? 0 : 1); }

std::vector<ToldTownWay> toldTownWays() {
    std::vector<ToldTownWay> told = waysPageWays();
    for (const AreaOps* area : areasWithHelp()) told.push_back(toldOf(*area));
    return told;
}

int helpPageTelling(const ToldTownWay& way) {
    const AreaOps* area = areaOf(way.area);
    return area && !area->help.ways.empty() ? HelpMapPage : HelpPageCountBefore;
}

const std::vector<std::string>& helpPage(int page) {
    static const std::vector<std::vector<std::string>> pages = [] {
        std::vector<std::vector<std::string>> made = {{}, waysPage(), backPage(), stonesPage()};
        if (helpPageCount() > HelpPageCountBefore) made.push_back(furtherPage());
        return made;
    }();
    // The first page names the keys of the device played on.
    static const std::vector<std::string> firstPages[KeysDeviceCount] = {
        playPage(KeysOfTheWindow), playPage(KeysOfThePage), playPage(KeysOfTouch)};
    const KeysDevice device = keysDevice();
    if (page <= 0) return firstPages[device >= 0 && device < KeysDeviceCount ? device : KeysOfTheWindow];
    const int last = static_cast<int>(pages.size()) - 1;
    return pages[page < last ? page : last];
}

namespace {
const char* const HelpShownKey = "help-shown";
bool HelpDue = false;
bool HelpKeyWasDown = false;
bool HelpMadeDue = false;  // by a replay's `help`, for the next start-up
}  // namespace

void startHelp() {
    HelpDue = HelpMadeDue;
    HelpMadeDue = false;
    HelpKeyWasDown = false;
    if (!PlayedByAPlayer) return;
    loadSettings();
    HelpDue = settingValue(HelpShownKey, "0") != "1";
}

void showHelpWhenDue() {
    if (!HelpDue) return;
    HelpDue = false;
    showHelpPage();
    changeSetting(HelpShownKey, "1");
}

bool helpPageDue() { return HelpDue; }

void makeHelpPageDue() { HelpMadeDue = true; }

void checkHelpKey() {
    const bool down = keyDown(KeyF1);
    if (down && !HelpKeyWasDown) showHelpPage();
    HelpKeyWasDown = down;
}

namespace {
// Waits for a key typed, or for F1 going down again (it types nothing, and reads as -1).
int waitForHelpKey() {
    bool helpKeyHeld = keyDown(KeyF1);
    for (;;) {
        const int typed = readTypedKey();
        if (typed >= 0) return typed;
        const bool down = keyDown(KeyF1);
        if (down && !helpKeyHeld) return -1;
        helpKeyHeld = down;
        pause(10);
    }
}
}  // namespace

void showHelpPage() {
    // The page borrows the panel's lines and the screen's picture and gives them back, so that
    // nothing of the game's own pages changes: the title's page is drawn over the grey town, not
    // over the page's darkened one. Each page is drawn over the picture as it was, darkened once.
    const std::vector<uint32_t> under = Screen.pixels;
    std::string kept[MessageLineCount];
    for (int i = 0; i < MessageLineCount; ++i) kept[i] = MessageLines[i];
    // Space turns to the next page and closes the last; any other key typed closes the page, and
    // so does F1 pressed again. The keys pressed meanwhile are spent.
    const unsigned long long mark = keyPressMark();
    while (readTypedKey() >= 0) {
    }
    for (int page = 0; page < helpPageCount();) {
        lockScreen();
        if (Screen.pixels.size() == under.size()) Screen.pixels = under;
        clearMessages();
        const std::vector<std::string>& lines = helpPage(page);
        for (size_t i = 0; i < lines.size() && i < static_cast<size_t>(MessageLineCount); ++i)
            MessageLines[i] = lines[i];
        showMessages();
        if (page == HelpMapPage) drawTownPicture();
        unlockScreen();
        for (int i = 0; i < MessageLineCount; ++i) MessageLines[i] = kept[i];
        page = waitForHelpKey() == ' ' ? page + 1 : helpPageCount();
    }
    spendKeysPressedSince(mark);
    lockScreen();
    if (Screen.pixels.size() == under.size()) Screen.pixels = under;
    unlockScreen();
}
