// The help page: F1 shows it over the playfield, any key typed closes it, and the game a player
// starts for the first time shows it once before the title.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/image.h"
#include "platform/keys.h"
#include "platform/settings.h"
#include "shell/areas.h"
#include "shell/game.h"
#include "shell/help.h"
#include "support.h"
#include "town/town.h"
#include "ui/messages.h"

namespace {

const std::string IntoTown = "hold space 20\nuntil town 100\nwait 100\n";

// A page's first line, as the panel draws it.
bool pageShown(int page) {
    return textShownAt(headlessPresentedScreen(), 110, 60, helpPage(page)[0], 0xFFFFFFFF);
}
bool helpShown() {
    for (int page = 0; page < helpPageCount(); ++page)
        if (pageShown(page)) return true;
    return false;
}

TEST(Help, EveryLineFitsThePanel) {
    for (int device = 0; device < KeysDeviceCount; ++device) {
        headlessPlayOn(static_cast<KeysDevice>(device));
        for (int page = 0; page < helpPageCount(); ++page) {
            const std::vector<std::string>& lines = helpPage(page);
            EXPECT_LE(static_cast<int>(lines.size()), HelpPageLines) << "page " << page + 1 << ", device " << device;
            for (const std::string& line : lines) {
                const std::string shown = !line.empty() && line[0] == '%' ? line.substr(1) : line;
                EXPECT_LE(110 + 8 * static_cast<int>(shown.size()), 540) << line;
            }
        }
    }
    headlessPlayOn(KeysOfTheWindow);
    // Line i stands at y 60 + 15 i, 16 rows high; the panel's own "Press Space to continue..."
    // stands at y 350, under the last line.
    EXPECT_LE(60 + 15 * (HelpPageLines - 1) + GlyphHeight, 350);
}

TEST(Help, F1ShowsThePageAndAnyKeyTypedClosesIt) {
    const std::string SpaceToPage2 = "hold f1 30\nwait 200\nhold space 30\nwait 100\n";
    const std::string SpaceToPage3 = SpaceToPage2 + "hold space 30\nwait 100\n";
    std::string spaceToTheLast = SpaceToPage3;
    for (int page = 3; page < helpPageCount(); ++page) spaceToTheLast += "hold space 30\nwait 100\n";
    const struct {
        const char* what;
        std::string keys;
        int page;  // the page still up at the end, or -1
    } cases[] = {
        {"F1 shows it", "hold f1 30\nwait 200\n", 0},
        {"it stays up once F1 is let go", "hold f1 30\nwait 2000\n", 0},
        {"a key typed closes it", "hold f1 30\nwait 200\ntype x\nwait 100\n", -1},
        {"F1 again closes it", "hold f1 30\nwait 200\nhold f1 30\nwait 100\n", -1},
        {"and F1 once more shows it again", "hold f1 30\nwait 200\nhold f1 30\nwait 100\nhold f1 30\nwait 100\n",
         0},
        {"Space turns to the next page", SpaceToPage2, 1},
        {"and to the one after", SpaceToPage3, 2},
        {"and to the last", spaceToTheLast, helpPageCount() - 1},
        {"Space on the last page closes it", spaceToTheLast + "hold space 30\nwait 100\n", -1},
        {"Escape closes it from any page", SpaceToPage2 + "hold escape 30\nwait 100\n", -1},
        {"so does F1", SpaceToPage2 + "hold f1 30\nwait 100\n", -1},
    };
    for (const auto& c : cases) {
        GameFolder folder;
        EXPECT_EQ(runScript(IntoTown + c.keys), 0) << c.what;
        for (int page = 0; page < helpPageCount(); ++page) EXPECT_EQ(pageShown(page), page == c.page) << c.what;
        EXPECT_EQ(GameState, StateTown) << c.what << ": the keys that turned and closed it did nothing more";
        EXPECT_EQ(MessageLines[0], "Tumblewick") << c.what << ": the panel's own lines are left as they were";
    }
}

// The town beside the ways page: the player's screen lit and no other, and a bar on each edge of
// a screen that a way out leaves by.
int litScreenOnTheWaysPage() {
    const Image& screen = headlessPresentedScreen();
    int lit = -1;
    for (int s = 0; s < TownScreenCount; ++s) {
        const int left = HelpMapLeft + HelpMapScreenWidth * (s % 3), top = HelpMapTop + HelpMapScreenHeight * (s / 3);
        const uint32_t inside = pixelAt(screen, left + 4, top + 4);
        EXPECT_TRUE(inside == HelpMapLit || inside == HelpMapDark) << "screen " << s;
        if (inside == HelpMapLit) lit = lit == -1 ? s : -2;
        const int right = left + HelpMapScreenWidth - 1, bottom = top + HelpMapScreenHeight - 1;
        const int middleX = (left + right) / 2, middleY = (top + bottom) / 2;
        const struct {
            int edge, x, y;
        } edges[] = {{TownTopEdge, middleX, top + 1}, {TownLeftEdge, left + 1, middleY},
                     {TownRightEdge, right - 1, middleY}, {TownBottomEdge, middleX, bottom - 1}};
        for (const auto& e : edges) {
            bool wayOut = false;
            for (const ToldTownWay& way : toldTownWays())
                wayOut |= way.screen == s && areaOf(way.area)->wayIn.edge == e.edge;
            EXPECT_EQ(pixelAt(screen, e.x, e.y) == HelpMapEdge, wayOut) << "screen " << s << ", edge " << e.edge;
        }
    }
    return lit;
}

TEST(Help, TheWaysPageDrawsTheTownWithThePlayersScreenLitAndTheWaysOutAtItsEdges) {
    const std::string ToTheWaysPage = "hold f1 30\nwait 200\nhold space 30\nwait 100\n";
    const struct {
        const char* where;
        std::string keys;
        int lit;
    } cases[] = {
        {"on the title", "wait 100\n", -1},
        {"where a game starts", IntoTown, 0},
        {"a screen east", IntoTown + "hold right 2000\nwait 300\n", 1},
    };
    for (const auto& c : cases) {
        GameFolder folder;
        EXPECT_EQ(runScript(c.keys + ToTheWaysPage), 0) << c.where;
        ASSERT_TRUE(pageShown(HelpMapPage)) << c.where;
        EXPECT_EQ(litScreenOnTheWaysPage(), c.lit) << c.where;
    }
}

// The keys panel's line for the quit prompt, against the prompt itself: y ends the game under way
// (back to the title, where Space starts a new one), while n or Escape again goes on with it.
TEST(Help, TheKeysPanelSaysWhatEachAnswerToTheQuitPromptDoes) {
    std::string keys;
    for (const std::string& line : helpPage(0)) keys += line + "\n";
    EXPECT_NE(keys.find("Escape: quit? y ends this game; n or Escape goes on"), std::string::npos) << keys;
    const struct {
        const char* answer;
        int state;
    } cases[] = {{"type y\n", StateTitle}, {"type n\n", StateTown}, {"hold escape 30\n", StateTown}};
    for (const auto& c : cases) {
        GameFolder folder;
        EXPECT_EQ(runScript(IntoTown + "hold escape 30\nwait 100\n" + c.answer + "wait 200\n"), 0) << c.answer;
        EXPECT_EQ(GameState, c.state) << c.answer;
    }
}

// Each device's player is told the keys it has: the window's own keys only in the window, the
// page's fullscreen button and link in the page, the on-screen buttons on a touch screen.
TEST(Help, TheKeysPageNamesEachDevicesOwnWays) {
    const struct {
        KeysDevice device;
        std::vector<const char*> said, unsaid;
    } cases[] = {
        {KeysOfTheWindow, {"F11 or Alt+Enter", "W on the title replays the best run", "S: save a screenshot"},
         {"button", "Tab"}},
        {KeysOfThePage, {"the button at the top right", "W on the title downloads", "Tab: the links", "F3:"},
         {"F11", "Alt+Enter", "W on the title replays"}},
        {KeysOfTouch, {"The arrow buttons", "the button at the top right", "\"best run\" button", "Space (yes)"},
         {"F11", "Alt+Enter", "W on the title", "Arrows:", "Tab", "S: save"}},
    };
    for (const auto& c : cases) {
        headlessPlayOn(c.device);
        std::string page;
        for (const std::string& line : helpPage(0)) page += line + " ";
        for (const char* text : c.said) EXPECT_NE(page.find(text), std::string::npos) << c.device << ": " << text;
        for (const char* text : c.unsaid) EXPECT_EQ(page.find(text), std::string::npos) << c.device << ": " << text;
    }
    headlessPlayOn(KeysOfTheWindow);
    // A replay's `device` draws that device's page, and the next replay is the window's again.
    GameFolder folder;
    EXPECT_EQ(runScript("device touch\nwait 100\nhold f1 30\nwait 100\n"), 0);
    ASSERT_EQ(keysDevice(), KeysOfTouch);
    const std::vector<std::string>& lines = helpPage(0);
    int shown = 0;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == "The arrow buttons: walk")
            shown += textShownAt(headlessPresentedScreen(), 110, 60 + 15 * static_cast<int>(i), lines[i], 0xFFFFFFFF);
    EXPECT_EQ(shown, 1) << "the touch screen's keys on the panel";
    EXPECT_EQ(runScript("wait 100\n"), 0);
    EXPECT_EQ(keysDevice(), KeysOfTheWindow);
}

TEST(Help, F1OnTheTitleShowsThePageAndThenTheTitleAgain) {
    GameFolder folder;
    EXPECT_EQ(runScript("wait 100\n"), 0);
    const std::vector<uint32_t> title = headlessPresentedScreen().pixels;
    EXPECT_EQ(runScript("wait 100\nhold f1 30\nwait 100\ntype x\nwait 100\n"), 0);
    EXPECT_TRUE(headlessPresentedScreen().pixels == title) << "the title's page just as before";
    EXPECT_EQ(GameState, StateTitle);
    GameFolder again;
    EXPECT_EQ(runScript("wait 100\nhold f1 30\nwait 100\n"), 0);
    EXPECT_TRUE(helpShown());
    // Space then starts a game as ever.
    GameFolder play;
    EXPECT_EQ(runScript("wait 100\nhold f1 30\nwait 100\ntype x\nwait 100\nhold space 30\nuntil town 200\n"), 0);
}

TEST(Help, TheReplayRunnerNeverShowsItAtTheStartNorWritesSettings) {
    GameFolder folder;
    EXPECT_EQ(runScript("wait 200\n"), 0);
    EXPECT_FALSE(helpShown());
    EXPECT_FALSE(fileExists("settings.ini"));
}

// The game as a player starts it, headless: start-up and passes until the title's wait, which
// the clock hook answers by stopping the game.
void startAsAPlayer(std::function<void()> atEachPause) {
    openHeadlessScreen();
    PlayedByAPlayer = true;
    headlessSetClockHook(std::move(atEachPause));
    try {
        runGame();
    } catch (const ProgramExit&) {
    }
    headlessSetClockHook(nullptr);
    PlayedByAPlayer = false;
    forgetSettings();
}

TEST(Help, TheFirstStartShowsItOnceBeforeTheTitleAndRemembers) {
    GameFolder folder;
    bool sawHelp = false, sawTitle = false;
    std::vector<uint32_t> title;
    startAsAPlayer([&] {
        // Space once on every page, 100 ms apart.
        const int64_t now = headlessNowMs();
        if (now == 100) sawHelp = helpShown();
        if (now >= 100 && now < 100 + 100 * helpPageCount() && now % 100 == 0) {
            headlessTypeKey(' ');
            headlessPressKey(KeySpace);
        }
        if (now > 100 && now < 100 + 100 * helpPageCount() && now % 100 == 50) headlessReleaseKey(KeySpace);
        if (now == 200 + 100 * helpPageCount()) {
            sawTitle = MessageLines[0] == "Tumblewick" && !helpShown() && GameState == StateTitle;
            title = headlessPresentedScreen().pixels;
            throw ProgramExit{0};
        }
    });
    EXPECT_TRUE(sawHelp);
    EXPECT_TRUE(sawTitle) << "the Space that closed the page started no game";
    EXPECT_EQ(readFileText("settings.ini"), "help-shown=1\n");
    // The title's page then looks just as it always does, over the grey town.
    EXPECT_EQ(runScript("wait 200\n"), 0);
    EXPECT_TRUE(headlessPresentedScreen().pixels == title);

    bool helpAgain = true;
    startAsAPlayer([&] {
        if (headlessNowMs() == 100) {
            helpAgain = helpShown();
            throw ProgramExit{0};
        }
    });
    EXPECT_FALSE(helpAgain);
}

}  // namespace
