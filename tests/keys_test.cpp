// Keys that act once: the key that closes a panel or answers a prompt does nothing more in the
// game, through replay scripts of a whole game on the headless backend.
#include <gtest/gtest.h>

#include <string>

#include "model/player.h"
#include "mountain/mountain.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "records/replay.h"
#include "shell/game.h"
#include "support.h"
#include "ui/messages.h"

namespace {

// A new game, walked up and right to (11, 6), where Space talks to Mr Oldman above.
const std::string BelowOldman = "hold space 20\nuntil town 100\nhold up 300\nhold right 450\nwait 50\n";

// Mr Oldman's first talk fills the panel's lines; otherwise they still hold the title page's.
bool talkedToOldman() { return MessageLines[0] != "Tumblewick"; }

TEST(KeysActOnce, TheKeyThatClosesAPanelOrAnswersThePromptDoesNothingMore) {
    const struct {
        const char* what;
        const char* keys;  // after standing below Mr Oldman
        bool talked;       // Mr Oldman's talk opened
        bool prompt;       // the quit prompt is up at the end (a typed y then leaves for the title)
    } cases[] = {
        {"Space alone talks to him", "hold space 50\nwait 300\n", true, false},
        {"Escape alone opens the quit prompt", "hold escape 50\nwait 300\n", false, true},
        {"T, then Space closes the list and does not talk", "hold t 50\nwait 100\nhold space 50\nwait 300\n", false,
         false},
        {"T, then Escape closes the list and asks nothing", "hold t 50\nwait 100\nhold escape 50\nwait 300\n", false,
         false},
        {"Space answers the quit prompt and does not talk", "hold escape 30\nwait 50\nhold space 50\nwait 300\n",
         false, false},
        {"Escape answers the quit prompt and does not ask again",
         "hold escape 30\nwait 50\nhold escape 50\nwait 300\n", false, false},
        {"a key held on after closing the list still does nothing",
         "hold t 50\nwait 100\npress space\nwait 400\nrelease space\nwait 300\n", false, false},
        {"F1, then Space closes the help page and does not talk", "hold f1 50\nwait 100\nhold space 50\nwait 300\n",
         false, false},
        {"pressed again once released, it acts", "hold t 50\nwait 100\nhold space 50\nwait 100\nhold space 50\nwait 300\n",
         true, false},
    };
    for (const auto& c : cases) {
        GameFolder folder;
        EXPECT_EQ(runScript(BelowOldman + c.keys + "type y\nwait 100\n"), 0) << c.what;
        EXPECT_EQ(talkedToOldman(), c.talked) << c.what;
        EXPECT_EQ(GameState == StateTitle, c.prompt) << c.what;
    }
}

// The same beside Professor White, on the shipped mountain: Space alone opens his first talk;
// after the task list it only closes the list.
TEST(KeysActOnce, TThenSpaceBesideTheProfessorClosesTheListAndDoesNotTalk) {
    for (bool list : {false, true}) {
        GameFolder folder;
        startUpWithTheFirstTaskDone();
        loadMountainMap();
        GameState = StateMountain;
        placePlayer(40, 26, 5, 8);
        clearMessages();
        headlessSetClockHook([list] {
            const int64_t now = headlessNowMs();
            if (list && now == 100) pressReplayKeys({KeyT});
            if (list && now == 150) releaseReplayKeys({KeyT});
            if (now == 300) pressReplayKeys({KeySpace});
            if (now == 350) releaseReplayKeys({KeySpace});
            if (now >= 800) throw ProgramExit{0};
        });
        try {
            for (;;) runPass();
        } catch (const ProgramExit&) {
        }
        headlessSetClockHook(nullptr);
        EXPECT_EQ(MessageLines[0].empty(), list) << (list ? "after the list" : "Space alone");
    }
}

// After Mr Oldman's talk is closed, a key pressed once the closing Space is up walks at once,
// however soon it comes; one pressed while the talk was up and held through its closing does not.
TEST(KeysActOnce, AKeyPressedOnceTheClosingKeyIsUpActsHoweverSoonItComes) {
    const struct {
        const char* what;
        const char* keys;  // with the talk up
        int column;        // where the player stands at the end (the talk was at column 11)
    } cases[] = {
        {"Left pressed as Space goes up", "hold space 30\nhold left 600\nwait 100\n", 7},
        {"Left pressed 10 ms after", "hold space 30\nwait 10\nhold left 600\nwait 100\n", 7},
        {"Left pressed later", "hold space 30\nwait 300\nhold left 600\nwait 100\n", 7},
        {"Escape closing it, then Left", "hold escape 30\nhold left 600\nwait 100\n", 7},
        {"Left held from before Space went up", "press left\nhold space 30\nwait 600\nrelease left\nwait 100\n", 11},
        {"the closing key alone", "hold space 30\nwait 700\n", 11},
    };
    for (const auto& c : cases) {
        GameFolder folder;
        EXPECT_EQ(runScript(BelowOldman + "hold space 30\nwait 300\n" + c.keys), 0) << c.what;
        EXPECT_TRUE(talkedToOldman()) << c.what;
        EXPECT_EQ(playerColumn(), c.column) << c.what;
        EXPECT_EQ(GameState, StateTown) << c.what;
    }
}

TEST(KeysActOnce, TheListStaysUpWhileTIsHeldAndClosesAtTheNextKeyTyped) {
    GameFolder folder;
    // Held for a second: the list is drawn once and stays; a typed key then closes it for good.
    EXPECT_EQ(runScript(BelowOldman + "press t\nwait 1000\ndump held.json\nrelease t\nwait 200\ndump let-go.json\n"
                                      "type x\nwait 200\ndump closed.json\n"),
              0);
    const auto passes = [](const std::string& dump) {
        const size_t at = dump.find("\"passes\": ");
        return std::stol(dump.substr(at + 10));
    };
    const long held = passes(readFileText("held.json"));
    EXPECT_EQ(passes(readFileText("let-go.json")), held);  // still up: no pass ran
    EXPECT_GE(passes(readFileText("closed.json")), held + 15);
    EXPECT_EQ(GameState, StateTown);
}

}  // namespace
