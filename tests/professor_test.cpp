// Professor White: the first talk with its tremor, the reminder, the ending's order of events,
// the two kinds of tremor frame, the transport's flying pieces; and the ending through the real
// loop up to the completion page and the new best time.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "model/grid.h"
#include "model/inventory.h"
#include "model/player.h"
#include "model/tasks.h"
#include "mountain/mountain.h"
#include "mountain/professor.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/image.h"
#include "platform/keys.h"
#include "platform/sound_bank.h"
#include "shell/game.h"
#include "support.h"
#include "ui/messages.h"
#include "ui/status_bar.h"

namespace {

const std::map<char, unsigned> Legend = {
    {'.', 0x404040}, {'X', 0x000000}, {'H', 0x00FFFF}, {'I', 0x808080}, {'P', 0xFF00FF},
    {'O', 0x004040}, {'_', 0x0080FF}, {':', 0xFFFF80},
};
std::vector<std::string> Rows;

// The pillar screen as the game has it, two boulders elsewhere, and a bare other world.
void loadPillarFixture() {
    Rows.assign(52, std::string(80, '.'));
    auto place = [](int column, int row, const std::string& text) { Rows[row].replace(column, text.size(), text); };
    place(46, 33, "I.I...I.I");
    place(44, 34, "P.XXXXXXXXX");
    place(41, 35, "XXXXXXXXXXXXXX");
    place(10, 45, "O");
    place(70, 20, "O");
    place(1, 8, "P");
    place(0, 9, "XXXX");
    writeFileBytes("maps/mountain.bmp", legendMap(Legend, Rows, 0x404040, 80, 52));
    loadMountainMap();
}

void standBesideTheProfessor() {
    placePlayer(40, 26, 3, 8);
    Player.frame = 1;
}

int boulders() {
    int n = 0;
    for (const MapCell& c : MountainGrid.cells) n += c.kind == MountainBoulder;
    return n;
}

// What the player sees, tick by tick: the pages in the order they are shown, the prompts, the
// samples and the pictures presented.
struct Watch {
    struct Page {
        std::vector<std::string> lines;
        int64_t time;
    };
    std::vector<Page> pages;
    std::vector<std::string> events;  // "page N", "prompt TEXT", "sample N", "state N"
    std::map<int64_t, int> presents;  // presents so far at each tick
    std::vector<Image> pictures;  // the pictures presented at the first two ticks after a tremor sample
    size_t soundsSeen = 0;
    int picturesToKeep = 0;

    void note(const std::string& event) {
        if (events.empty() || events.back() != event) events.push_back(event);
    }

    void tick() {
        const int64_t now = headlessNowMs();
        presents[now] = headlessPresentCount();
        const auto& plays = headlessSoundPlays();
        for (; soundsSeen < plays.size(); ++soundsSeen) {
            note("sample " + std::to_string(plays[soundsSeen].sample));
            if (plays[soundsSeen].sample == SampleTremor) picturesToKeep = 2;
        }
        std::vector<std::string> lines(MessageLines, MessageLines + MessageLineCount);
        const Image& shown = headlessPresentedScreen();
        // A page is on view while its panel's closing line is shown.
        if (textShownAt(shown, 110, 350, "Press Space to continue...", 0xFFFFC800, true)) {
            if (pages.empty() || pages.back().lines != lines) pages.push_back({lines, now});
            note("page " + std::to_string(pages.size()));
        }
        for (const char* prompt :
             {"Press Space to place the Air Stone...", "Press Space to continue...", "To be continued?"})
            if (textShownAt(shown, 20, 11, prompt, 0xFFFFFFFF, true)) note(std::string("prompt ") + prompt);
        if (picturesToKeep > 0) {
            pictures.push_back(shown);
            --picturesToKeep;
        }
    }
};

Watch* Watching = nullptr;

// Every wait is answered by Escape going down on one tick and up on the next.
void watchAndAnswer(Watch& watch) {
    Watching = &watch;
    watch.soundsSeen = headlessSoundPlays().size();
    headlessSetClockHook([] {
        static bool down = false;
        Watching->tick();
        down = !down;
        if (down) headlessPressKey(KeyEscape);
        else headlessReleaseKey(KeyEscape);
    });
}

// The rows of a page that hold text, and those of them that are the player's.
std::pair<std::set<int>, std::set<int>> rowsOf(const std::vector<std::string>& lines) {
    std::set<int> filled, player;
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        if (lines[i].empty()) continue;
        filled.insert(i);
        if (lines[i][0] == '%') player.insert(i);
    }
    return {filled, player};
}

struct ProfessorTest : ::testing::Test {
    GameFolder folder;
    void SetUp() override {
        openHeadlessScreen();
        loadSoundBank();
        loadStatusIcons();
        createMountainImages();
        loadMountainArt();
        resetTasks(-1);
        resetInventory();
        for (Spider& s : SpiderTable) s = Spider{};
        GameState = StateMountain;
        loadPillarFixture();
        standBesideTheProfessor();
    }
    void TearDown() override { headlessSetClockHook(nullptr); }

    // Space pressed and released beside the professor, as the mountain's keys see it.
    void pressSpace() {
        for (int k : {KeyUp, KeyDown, KeyLeft, KeyRight, KeySpace, KeyEscape}) {
            headlessReleaseKey(k);
            keyDown(k);
        }
        headlessPressKey(KeySpace);
        mountainInputStep();
        headlessReleaseKey(KeySpace);
        keyDown(KeySpace);
        mountainInputStep();
    }
};

TEST_F(ProfessorTest, TheFirstTalkShowsThreePagesAroundATremorMovesThePlayerAndShakesTheBouldersAway) {
    for (bool airStone : {false, true}) {
        resetTasks(-1);
        resetInventory();
        if (airStone) addItem("Air_Stone");
        loadPillarFixture();
        ASSERT_EQ(boulders(), 2);
        standBesideTheProfessor();
        Watch watch;
        watchAndAnswer(watch);
        const size_t soundsBefore = headlessSoundPlays().size();
        pressSpace();
        headlessSetClockHook(nullptr);

        EXPECT_EQ(watch.events, (std::vector<std::string>{"page 1", "prompt Press Space to place the Air Stone...",
                                                          "sample 3", "page 2", "page 3"}))
            << airStone;
        ASSERT_EQ(watch.pages.size(), 3u);
        const auto& [rows1, player1] = rowsOf(watch.pages[0].lines);
        EXPECT_EQ(rows1, (std::set<int>{0, 1, 3, 4, 6, 7, 8, 10, 11}));
        EXPECT_EQ(player1, (std::set<int>{1, 8}));
        EXPECT_EQ(watch.pages[0].lines[8], "%Something like this Air Stone perhaps?");
        EXPECT_EQ(watch.pages[0].lines[10], "I wonder what would happen if we put this stone");
        EXPECT_EQ(watch.pages[0].lines[11], "on one of the pillars?");
        const auto& [rows2, player2] = rowsOf(watch.pages[1].lines);
        EXPECT_EQ(rows2, (std::set<int>{0, 2, 3, 5, 7, 8, 10, 11}));
        EXPECT_EQ(player2, (std::set<int>{7, 8}));
        EXPECT_EQ(watch.pages[1].lines[2], "There should be 3 more elemental stones hidden near ");
        EXPECT_EQ(watch.pages[1].lines[3], "the town. You should see if you can find them for me!");
        EXPECT_EQ(watch.pages[1].lines[10], "That earlier tremor may have opened up new areas");
        EXPECT_EQ(watch.pages[1].lines[11], "for you to explore. Just be careful!");
        const auto& [rows3, player3] = rowsOf(watch.pages[2].lines);
        EXPECT_EQ(rows3, (std::set<int>{0, 2, 3, 5, 7, 9}));
        EXPECT_EQ(player3, (std::set<int>{0, 5}));
        EXPECT_EQ(watch.pages[2].lines[7], "Best avoid them If you can!");
        EXPECT_EQ(watch.pages[2].lines[9], "Now get going!");

        // The tremor: 41 frames of 10 ms between the sample and the second page, each one
        // picture, the first 4 pixels low with the Air Stone shaking along on its pillar.
        const auto& plays = headlessSoundPlays();
        ASSERT_EQ(plays.size(), soundsBefore + 1);
        const int64_t tremor = plays.back().timeMs;
        EXPECT_EQ(plays.back().sample, SampleTremor);
        EXPECT_EQ(watch.presents[tremor + 10] - watch.presents[tremor], 2);  // the stone placed, frame 1
        EXPECT_EQ(watch.presents[tremor + 410] - watch.presents[tremor + 10], 40);
        EXPECT_EQ(watch.pages[1].time, tremor + 420);  // the page's wait polls once more
        ASSERT_EQ(watch.pictures.size(), 2u);
        const Image& down = watch.pictures[0];
        const Image& up = watch.pictures[1];
        EXPECT_TRUE(shows(down, MountainImages[MountainAirStone], 192, 228));
        EXPECT_TRUE(shows(up, MountainImages[MountainAirStone], 192, 220));
        EXPECT_TRUE(shows(down, MountainImages[MountainProfessor], 128, 260));
        EXPECT_TRUE(shows(down, MountainImages[MountainPlayerPicture], 160, 260));

        EXPECT_EQ(Player.x, 5);
        EXPECT_EQ(Player.y, 8);
        EXPECT_EQ(Player.viewX, 40);
        EXPECT_EQ(Player.viewY, 26);
        EXPECT_EQ(TaskLog[TaskAncientArtifacts].state, TaskActive);
        EXPECT_EQ(boulders(), 0);
        EXPECT_EQ(itemCount("Air_Stone"), airStone ? 1 : 0);
        EXPECT_EQ(GameState, StateMountain);
        loadMountainMap();  // and on every later visit
        EXPECT_EQ(boulders(), 0);
    }
}

TEST_F(ProfessorTest, WithThreeStonesHeOnlyRemindsThePlayer) {
    TaskLog[TaskAncientArtifacts].state = TaskActive;
    for (const char* stone : {"Air_Stone", "Earth_Stone", "Fire_Stone"}) addItem(stone);
    Watch watch;
    watchAndAnswer(watch);
    const size_t soundsBefore = headlessSoundPlays().size();
    pressSpace();
    headlessSetClockHook(nullptr);
    EXPECT_EQ(watch.events, (std::vector<std::string>{"page 1"}));
    ASSERT_EQ(watch.pages.size(), 1u);
    EXPECT_EQ(rowsOf(watch.pages[0].lines).first, (std::set<int>{0, 2, 3}));
    EXPECT_EQ(watch.pages[0].lines[0], "Not found all the stones yet?");
    EXPECT_EQ(watch.pages[0].lines[2], "That earlier tremor may have opened up new");
    EXPECT_EQ(watch.pages[0].lines[3], "areas for you to explore. Just be careful!");
    EXPECT_EQ(headlessSoundPlays().size(), soundsBefore);
    EXPECT_EQ(Player.x, 3);
    EXPECT_EQ(Player.viewX, 40);
    EXPECT_EQ(TaskLog[TaskAncientArtifacts].state, TaskActive);
    EXPECT_EQ(itemCount("Fire_Stone"), 1);
    EXPECT_EQ(GameState, StateMountain);
}

TEST_F(ProfessorTest, WithAllFourStonesTheEndingPlaysInItsOrderAndKeepsTheStones) {
    TaskLog[TaskAncientArtifacts].state = TaskActive;
    const char* const stones[] = {"Air_Stone", "Earth_Stone", "Fire_Stone", "Water_Stone"};
    for (const char* stone : stones) addItem(stone);
    Watch watch;
    watchAndAnswer(watch);
    const size_t soundsBefore = headlessSoundPlays().size();
    pressSpace();
    headlessSetClockHook(nullptr);

    EXPECT_EQ(watch.events, (std::vector<std::string>{"page 1", "prompt Press Space to continue...", "sample 3",
                                                      "sample 2", "prompt Press Space to continue...", "page 2",
                                                      "prompt To be continued?"}));
    ASSERT_EQ(watch.pages.size(), 2u);
    EXPECT_EQ(rowsOf(watch.pages[0].lines), (std::pair{std::set<int>{0, 1, 2}, std::set<int>{2}}));
    EXPECT_EQ(watch.pages[0].lines[0], "Excellent! You have all the stones!");
    EXPECT_EQ(rowsOf(watch.pages[1].lines), (std::pair{std::set<int>{0, 1, 3, 4, 5, 6, 8, 9}, std::set<int>{0, 3, 8}}));
    EXPECT_EQ(watch.pages[1].lines[1], "It appears we've been transported to another world!");
    EXPECT_EQ(watch.pages[1].lines[8], "%So we need another 4 stones then?");

    // Sample 3, then 51 tremor frames; sample 2, then 120 transport frames, one picture each.
    const auto& plays = headlessSoundPlays();
    ASSERT_EQ(plays.size(), soundsBefore + 2);
    const int64_t tremor = plays[soundsBefore].timeMs, rush = plays[soundsBefore + 1].timeMs;
    EXPECT_EQ(plays[soundsBefore].sample, SampleTremor);
    EXPECT_EQ(plays[soundsBefore + 1].sample, SampleRush);
    EXPECT_EQ(rush - tremor, 510);
    EXPECT_EQ(watch.presents[rush] - watch.presents[tremor], 51);
    for (int frame = 1; frame <= 120; ++frame)
        ASSERT_EQ(watch.presents[rush + 10 * frame] - watch.presents[rush + 10 * (frame - 1)], 1) << frame;

    // The tremor shakes the scene but not the four stones on their pillars.
    ASSERT_EQ(watch.pictures.size(), 2u);
    for (const Image* frame : {&watch.pictures[0], &watch.pictures[1]}) {
        const int shake = frame == &watch.pictures[0] ? 4 : -4;
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(shows(*frame, MountainImages[MountainAirStone + i], (int[]){192, 256, 384, 448}[i], 224)) << i;
        EXPECT_TRUE(shows(*frame, MountainImages[MountainProfessor], 128, 256 + shake)) << shake;
        EXPECT_TRUE(shows(*frame, MountainImages[MountainPlayerPicture], 96, 256 + shake)) << shake;
    }

    EXPECT_EQ(GameState, StateFinished);
    EXPECT_EQ(Player.viewX, 0);
    EXPECT_EQ(Player.viewY, 0);
    EXPECT_EQ(Player.x, 3);  // page A leaves the player where he stood
    EXPECT_EQ(TaskLog[TaskAncientArtifacts].state, TaskCompleted);
    for (const char* stone : stones) EXPECT_EQ(itemCount(stone), 1) << stone;
}

TEST_F(ProfessorTest, TheTransportFliesEveryTileButTheProfessorOverTheOtherWorld) {
    Rows.assign(52, std::string(80, '.'));
    Rows[33].replace(46, 1, "I");
    Rows[34].replace(44, 1, "P");
    Rows[30].replace(50, 1, "X");
    Rows[8].replace(1, 1, "P");
    writeFileBytes("maps/mountain.bmp", legendMap(Legend, Rows, 0x404040, 80, 52));
    loadMountainMap();
    Player.x = 5;
    Watch watch;
    watchAndAnswer(watch);
    watch.picturesToKeep = 2;
    const int presentsBefore = headlessPresentCount();
    playTransportEffect();
    headlessSetClockHook(nullptr);
    EXPECT_EQ(headlessPresentCount() - presentsBefore, 120);
    ASSERT_GE(watch.pictures.size(), 2u);
    const Image& first = watch.pictures[0];
    const Image& second = watch.pictures[1];
    // Frame 1 shows every piece where it stood: the pillar at (6, 7) of the screen, the rock.
    EXPECT_TRUE(shows(first, MountainImages[MountainPillar], 192, 224));
    EXPECT_TRUE(shows(first, MountainImages[MountainBlock], 320, 128));
    // The professor's cell does not fly: frame 1 shows the magenta sky where he stood on the
    // pillar screen (box 12, rows 240..260, colour (255, 144, 255)), since the other world is
    // bare there.
    EXPECT_EQ(pixelAt(first, 128 + 16, 256 + 2), 0xFFFF90FFu);
    EXPECT_EQ(pixelAt(first, 128 + 16, 250), 0xFFFF90FFu);
    // The other world's own professor stays put under the pieces.
    EXPECT_TRUE(shows(first, MountainImages[MountainProfessor], 32, 256));
    EXPECT_TRUE(shows(second, MountainImages[MountainProfessor], 32, 256));
    // Frame 2: the pillar has moved 4 pixels along one of the diagonals.
    bool moved = false;
    for (int dx : {-4, 4})
        for (int dy : {-4, 4}) moved |= shows(second, MountainImages[MountainPillar], 192 + dx, 224 + dy);
    EXPECT_TRUE(moved);
    EXPECT_TRUE(shows(second, MountainImages[MountainPlayerPicture], 160, 256));
    EXPECT_EQ(Player.viewX, 0);
    EXPECT_EQ(Player.viewY, 0);
}

TEST(ProfessorLoop, TheEndingLeadsToTheCompletionPageAndANewBestTimeInTheSaveFile) {
    GameFolder folder;
    startUpWithTheFirstTaskDone();
    TaskLog[TaskAncientArtifacts].state = TaskActive;
    for (const char* stone : {"Air_Stone", "Earth_Stone", "Fire_Stone", "Water_Stone"}) addItem(stone);
    loadMountainMap();
    GameState = StateMountain;
    placePlayer(40, 26, 5, 8);
    GameStartTime = timerSeconds();
    // Space goes down and up on alternate ticks: a talk, then every wait answered.
    answerEveryWait(KeySpace);
    bool finished = false;
    for (int pass = 0; pass < 200 && GameState != StateTitle; ++pass) {
        runPass();
        finished |= GameState == StateFinished;
    }
    headlessSetClockHook(nullptr);
    EXPECT_TRUE(finished);
    ASSERT_EQ(GameState, StateTitle);
    EXPECT_EQ(MessageLines[0], "WELL DONE!");
    EXPECT_EQ(MessageLines[10], "%** A NEW BEST TIME! **");
    const int seconds = static_cast<int>(headlessNowMs() / 1000);
    EXPECT_LT(BestTime, 60);
    EXPECT_LE(BestTime, seconds);
    EXPECT_EQ(MessageLines[9], "You took 0 minutes and " + std::to_string(BestTime) + " seconds");
    const std::string saved = readFileText("save.dat");
    ASSERT_EQ(saved.size(), 4u);
    EXPECT_EQ(static_cast<unsigned char>(saved[0]), BestTime);
    EXPECT_EQ(saved.substr(1), std::string(3, '\0'));
}

}  // namespace
