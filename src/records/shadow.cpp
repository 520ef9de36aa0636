#include "records/shadow.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#ifndef __EMSCRIPTEN__
#include <spawn.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <sstream>
#include <utility>

#include "excursions/lake.h"
#include "model/game_state.h"
#include "model/page.h"
#include "model/player.h"
#include "platform/data_folders.h"
#include "platform/image.h"
#include "platform/key_record.h"
#include "platform/programs.h"
#include "platform/settings.h"
#include "records/run_timer.h"
#include "records/session_record.h"
#include "shell/areas.h"
#include "ui/player_sprites.h"

extern char** environ;

bool ShadowShown = false;

bool operator==(const ShadowPlace& a, const ShadowPlace& b) {
    return a.state == b.state && a.frame == b.frame && a.x == b.x && a.y == b.y && a.offsetX == b.offsetX &&
           a.offsetY == b.offsetY && a.viewX == b.viewX && a.viewY == b.viewY;
}

namespace {
const char* const SettingKey = "shadow";
const char* const TableHeading = "shadow-table 1";
const char* const RefusedWord = "refused ";
// Where no replay runner can work a shadow out beside the game (the page has no processes).
const char* const NoRacer = "no run can be raced here: tumblewick-replay, which works a shadow out, is not beside the game";
const char* const NoPageRacer = "this browser cannot start the shadow's player (a Worker)";

// The figure: the player's sprite, each of its pixels half this dark colour, half what lies under
// it; round it a rim half this pale one.
constexpr uint32_t ShadowColour = 0x222034;
constexpr uint32_t RimColour = 0x9badb7;
// Its line: light text on the same dark, in the playfield's top-right corner; a refusal in red.
constexpr uint32_t LineBox = 0xFF222034;
constexpr uint32_t LineText = 0xFFCBDBFC;
constexpr uint32_t RefusalText = 0xFFD95763;
constexpr int LineMargin = 4;

bool Remember = false;
std::string NamedFile;          // --shadow FILE; empty: runs/best.txt
bool FollowsRecord = false;     // the runner playing a record: raced only where its lines say
bool OnlyNamed = false;         // the watch: never runs/best.txt
ShadowChildStarter Starter = nullptr;
bool StarterWaits = false;
ShadowAsker Asker = nullptr;    // the page's way
bool Pending = false;           // a question to the page not answered yet (or not read whole)
int AskNumber = 0;
// The page's answer is read this many places at a time, each piece a small part of a pass.
constexpr size_t PlacesAPiece = 2000;

// What a file was when its table was asked for: a changed file is asked for again.
struct FileMark {
    std::string path;
    long long size = -1, modified = -1, inode = -1;
    bool operator==(const FileMark&) const = default;
};
FileMark markOf(const std::string& path) {
    FileMark mark{path};
    struct stat s;
    if (stat(path.c_str(), &s) == 0) {
        mark.size = s.st_size;
        mark.modified = static_cast<long long>(s.st_mtim.tv_sec) * 1000000000LL + s.st_mtim.tv_nsec;
        mark.inode = static_cast<long long>(s.st_ino);
    }
    return mark;
}

// The answer for one file: its table, or why it cannot be raced.
FileMark AnsweredFor;
bool Answered = false;
ShadowTable Table;
std::string Refusal;
std::string RefusalSaid;

// The process working one out.
FileMark AskedFor;
int ChildPid = -1;
int ChildPipe = -1;
std::string ChildOutput;

// The table raced in the current game, from the game time it began.
bool Raced = false;
long long RacedRunStart = -1;
// A record's `shadow` line whose run is still being worked out (the watch does not wait for it).
std::string WantedCheck;

// Whether a shadow can be worked out at all: a process beside the game, or the page.
bool canWorkOut() { return Starter || Asker; }
// The watch with no run named: nothing of a shadow is shown.
bool noneAtHand() { return OnlyNamed && NamedFile.empty(); }
bool onItsWay() { return ChildPipe >= 0 || Pending; }

std::string racedPath() {
    return NamedFile.empty() ? savePath(std::string(RunsFolderName) + "/best.txt") : NamedFile;
}

void endChild() {
    Pending = false;
    if (ChildPipe >= 0) close(ChildPipe);
    ChildPipe = -1;
    if (ChildPid > 0) {
        kill(ChildPid, SIGKILL);
        waitpid(ChildPid, nullptr, 0);
    }
    ChildPid = -1;
    ChildOutput.clear();
}

void answer(const FileMark& mark, const std::string& refusal) {
    AnsweredFor = mark;
    Answered = true;
    Refusal = refusal;
    if (!Refusal.empty() && Refusal != RefusalSaid) {
        std::fprintf(stderr, "tumblewick: no shadow: %s\n", Refusal.c_str());
        RefusalSaid = Refusal;
    }
}

// Why a run cannot be raced, from the one line a child (or the page) writes in place of a table.
std::string refusalIn(const std::string& text) {
    const size_t word = std::char_traits<char>::length(RefusedWord);
    return shownText(text.substr(word, text.find('\n') - word), 200);
}

// The child's whole output: a table, or the one line of its refusal.
void childEnded() {
    const std::string text = std::move(ChildOutput);
    const FileMark mark = AskedFor;
    if (ChildPipe >= 0) close(ChildPipe);
    ChildPipe = -1;
    int status = 0;
    if (ChildPid > 0) waitpid(ChildPid, &status, 0);
    ChildPid = -1;
    ChildOutput.clear();
    ShadowTable table;
    std::string why;
    if (text.rfind(RefusedWord, 0) == 0) {
        answer(mark, refusalIn(text));
    } else if (!readShadowTable(text, table, why)) {
        answer(mark, shownText(mark.path) + " could not be played to a shadow (" + why + ")");
    } else {
        Table = std::move(table);
        answer(mark, "");
    }
}

// Reads what the child has written so far (all of it, when the starter waits).
void readChild() {
    if (ChildPipe < 0) return;
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(ChildPipe, buffer, sizeof buffer);
        if (n > 0) {
            ChildOutput.append(buffer, static_cast<size_t>(n));
            // Far more than any table of a run a shadow races: the child is not sound.
            if (ChildOutput.size() > 512u * 1024 * 1024) {
                const FileMark mark = AskedFor;
                endChild();
                answer(mark, shownText(mark.path) + " made a shadow larger than any run's");
                return;
            }
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        childEnded();
        return;
    }
}

// The table of the file the shadow races, asked for unless it is known or on its way.
void ask() {
    const FileMark mark = markOf(racedPath());
    if ((Answered && AnsweredFor == mark) || (onItsWay() && AskedFor == mark)) return;
    endChild();
    if (noneAtHand()) return;
    if (mark.size < 0 && NamedFile.empty()) return answer(mark, "no best run yet: finish a game, and F3 races it");
    if (Asker) {
        AskedFor = mark;
        Pending = true;
        if (!Asker(mark.path, ++AskNumber)) {
            Pending = false;
            answer(mark, NoPageRacer);
        }
        return;
    }
    if (!Starter) return answer(mark, NoRacer);
    AskedFor = mark;
    int pid = -1;
    ChildPipe = Starter(mark.path, pid);
    ChildPid = pid;
    if (ChildPipe < 0) {
        ChildPid = -1;
        return answer(mark, NoRacer);
    }
    if (!StarterWaits) fcntl(ChildPipe, F_SETFL, fcntl(ChildPipe, F_GETFL) | O_NONBLOCK);
    readChild();
}

bool racing() { return Raced && RacedRunStart == runStartMs() && GameState != StateTitle; }

// The table adopted for this game, and noted in the session's record by its check.
void race() {
    Raced = true;
    RacedRunStart = runStartMs();
    keepShadowNote(static_cast<int64_t>(std::stoul(Table.check, nullptr, 16)));
}

// Half of `colour` over the screen's pixel (x, y), when it is on the playfield.
void halfInto(int x, int y, uint32_t halfColour) {
    if (x < 0 || x >= Screen.width || y < 0 || y >= PlayfieldHeight) return;
    uint32_t& under = Screen.pixels[y * Screen.width + x];
    under = 0xFF000000u | (((under & 0xFEFEFEu) >> 1) + halfColour);
}

// A picture's shape: the pixels it covers, and the rim of those just outside it. Worked out once
// for each picture (the sprites are made at start-up and never change).
struct Shape {
    const Image* image = nullptr;
    int width = 0, height = 0;
    std::vector<std::pair<int, int>> inside, rim;
};
std::vector<Shape> Shapes;

const Shape& shapeOf(const Image& picture) {
    for (const Shape& shape : Shapes)
        if (shape.image == &picture && shape.width == picture.width && shape.height == picture.height) return shape;
    Shape shape{&picture, picture.width, picture.height, {}, {}};
    const auto solid = [&picture](int column, int row) {
        return column >= 0 && row >= 0 && column < picture.width && row < picture.height &&
               (picture.pixels[row * picture.width + column] & 0xFFFFFF) != TransparentKey;
    };
    for (int row = -1; row <= picture.height; ++row)
        for (int column = -1; column <= picture.width; ++column) {
            if (solid(column, row)) shape.inside.push_back({column, row});
            else if (solid(column - 1, row) || solid(column + 1, row) || solid(column, row - 1) || solid(column, row + 1))
                shape.rim.push_back({column, row});
        }
    Shapes.push_back(shape);
    return Shapes.back();
}

// The figure's shape, half dark, with a pale rim round it so that it reads on black too.
void drawFigure(const ShadowPlace& at) {
    const int frame = at.frame >= 0 && at.frame < PlayerSpriteCount ? at.frame : 0;
    const bool boat = at.state == StateLake;
    const Shape& shape = shapeOf(boat ? LakeImages[BoatImage] : PlayerSprites[frame]);
    const int left = boat ? at.x : TileSize * at.x + at.offsetX;
    const int top = boat ? at.y : TileSize * at.y + at.offsetY;
    for (const auto& [column, row] : shape.inside) halfInto(left + column, top + row, (ShadowColour & 0xFEFEFEu) >> 1);
    for (const auto& [column, row] : shape.rim) halfInto(left + column, top + row, (RimColour & 0xFEFEFEu) >> 1);
}

std::string LineShown;

void drawNote(const std::string& text, uint32_t colour) {
    LineShown = text;
    const int width = GlyphWidth * static_cast<int>(text.size());
    const int left = std::max(0, Screen.width - width - 2 * LineMargin);
    fillBox(Screen, left, 0, Screen.width - 1, GlyphHeight + LineMargin - 1, LineBox);
    setTextColour(colour);
    drawText(Screen, left + LineMargin, LineMargin / 2, text);
}

// A note over the title's picture at once, then the picture put back: the title waits for the
// player and draws nothing meanwhile, and the note reaches no part of the game.
void noteOverTitle(const std::string& note, uint32_t colour) {
    const std::vector<uint32_t> under = Screen.pixels;
    lockScreen();
    drawNote(note, colour);
    unlockScreen();
    Screen.pixels = under;
}

std::string refusalNote() { return "No shadow: " + shownText(Refusal, 66); }

std::string placeName(int state) {
    const AreaOps* area = areaOf(state == StateFinished ? StateMountain : state);
    return std::string("the ") + (area ? area->name : "world");
}
}  // namespace

void toggleShadow() {
    ShadowShown = !ShadowShown;
    if (Remember) changeSetting(SettingKey, ShadowShown ? "1" : "0");
}

void shadowKeyPressed() {
    toggleShadow();
    if (GameState != StateTitle || noneAtHand()) return;
    std::string note = "Shadow off";
    uint32_t colour = LineText;
    if (ShadowShown) {
        if (canWorkOut()) ask();
        if (canWorkOut() && Answered && AnsweredFor == markOf(racedPath()) && !Refusal.empty()) {
            note = refusalNote();
            colour = RefusalText;
        } else {
            note = NamedFile.empty() ? "Shadow on: a new game races your best run" : "Shadow on: a new game races it";
        }
    }
    noteOverTitle(note, colour);
}

void rememberShadow(bool remember) { Remember = remember; }

void loadShadowSetting() {
    if (NamedFile.empty()) ShadowShown = settingValue(SettingKey, "0") == "1";
}

void raceShadowOf(const std::string& path, bool shown) {
    NamedFile = path;
    if (shown) ShadowShown = true;
}

bool shadowFileNamed() { return !NamedFile.empty(); }

void shadowFollowsRecord(bool follows) { FollowsRecord = follows; }

void watchRacesShadowOf(const std::string& path) {
    FollowsRecord = true;
    OnlyNamed = true;
    if (path.empty()) return;
    raceShadowOf(path, false);
    prepareShadow();
}

void setShadowAsker(ShadowAsker asker) { Asker = asker; }

namespace {
// The page's answer being read, a piece at a time.
std::string AnswerText;
ShadowTableReading AnswerReading;
int AnswerAsk = -1;

// The page's answer taken: the title draws nothing while it waits, so a run that cannot be raced
// is said on it at once.
void pageAnswered(const std::string& refusal) {
    Pending = false;
    AnswerText.clear();
    AnswerText.shrink_to_fit();
    AnswerReading = ShadowTableReading{};
    AnswerAsk = -1;
    answer(AskedFor, refusal);
    if (GameState == StateTitle && ShadowShown && !Refusal.empty() && AnsweredFor == markOf(racedPath()))
        noteOverTitle(refusalNote(), RefusalText);
}
}  // namespace

bool shadowAnswered(int ask, std::string text) {
    if (!Pending || ask != AskNumber) return false;  // a question asked again since, or dropped
    if (text.rfind(RefusedWord, 0) == 0) {
        pageAnswered(refusalIn(text));
        return false;
    }
    AnswerText = std::move(text);
    AnswerReading = ShadowTableReading{};
    AnswerAsk = ask;
    return readShadowAnswer(ask);
}

bool readShadowAnswer(int ask) {
    if (!Pending || ask != AskNumber || ask != AnswerAsk) return false;
    std::string why;
    const int read = readShadowTableSome(AnswerText, AnswerReading, PlacesAPiece, why);
    if (read == 0) return true;
    if (read > 0) {
        Table = std::move(AnswerReading.table);
        pageAnswered("");
    } else {
        pageAnswered(shownText(AskedFor.path) + " could not be played to a shadow (" + why + ")");
    }
    return false;
}

// A record's run raced once its table is there, or said once not to be at hand.
void raceWantedRun() {
    if (WantedCheck.empty() || onItsWay()) return;
    const std::string check = WantedCheck;
    WantedCheck.clear();
    if (Answered && Refusal.empty() && Table.check == check) return race();
    const std::string said = "the record raced the run of check " + shownText(check, 20) +
                             ", which is not at hand (--shadow FILE names it): it plays without that shadow";
    if (said != RefusalSaid) std::fprintf(stderr, "replay: %s\n", said.c_str());
    RefusalSaid = said;
}

void shadowNamedByRecord(const std::string& check) {
    if (!FollowsRecord) return;
    WantedCheck = check;
    ask();
    readChild();
    raceWantedRun();
}

void raceShadowTable(const ShadowTable& table) {
    Table = table;
    Answered = true;
    AnsweredFor = markOf(racedPath());
    Refusal.clear();
    ShadowShown = true;
    Raced = true;
    RacedRunStart = runStartMs();
}

void prepareShadow() {
    ask();
    readChild();
}

void resetShadow() {
    endChild();
    ShadowShown = false;
    Remember = false;
    NamedFile.clear();
    FollowsRecord = false;
    OnlyNamed = false;
    Answered = false;
    Table = ShadowTable{};
    Refusal.clear();
    RefusalSaid.clear();
    Raced = false;
    RacedRunStart = -1;
    WantedCheck.clear();
}

void setShadowChildStarter(ShadowChildStarter starter, bool waits) {
    Starter = starter;
    StarterWaits = waits;
}

const ShadowPlace* shadowPlaceAt(const ShadowTable& table, long long ms) {
    const auto after = std::upper_bound(table.places.begin(), table.places.end(), ms,
                                        [](long long t, const ShadowPlace& p) { return t < p.ms; });
    return after == table.places.begin() ? nullptr : &*(after - 1);
}

const std::string& shadowLineShown() { return LineShown; }

void drawShadow() {
    LineShown.clear();
    // A replay that only verifies, or a fuzzer's, never works a shadow out: F3 in its record is
    // a key like any other there; nor does a watch given no run to race.
    if (!canWorkOut() || noneAtHand()) return;
    readChild();
    const AreaOps* area = areaOf(GameState);
    if (!ShadowShown || !area) return;
    if (GameState == StateTitle) {
        ask();
        if (Answered && !Refusal.empty()) drawNote(refusalNote(), RefusalText);
        return;
    }
    if (!racing() && !FollowsRecord) {
        ask();
        if (Answered && Refusal.empty() && AnsweredFor == markOf(racedPath())) race();
    }
    if (FollowsRecord) raceWantedRun();
    if (!racing() || area->page) return;
    const long long now = inGameMs();
    const ShadowPlace* at = shadowPlaceAt(Table, now);
    if (!at) return;
    const int state = at->state == StateFinished ? StateMountain : at->state;
    const bool here = state == GameState && at->viewX == Player.viewX && at->viewY == Player.viewY;
    if (here) drawFigure(*at);
    if (now >= Table.inGameMs) drawNote("shadow: finished in " + runTimeText(Table.inGameMs), LineText);
    else if (here) return;
    else if (state == GameState) drawNote("shadow: elsewhere in " + placeName(state), LineText);
    else drawNote("shadow: " + placeName(state), LineText);
}

std::string shadowDumpJson() {
    if (!ShadowShown || !racing()) return "null";
    const ShadowPlace* at = shadowPlaceAt(Table, inGameMs());
    if (!at) return "null";
    // (Written without a stream: the page's game, which tells it, links no stream library.)
    return "{\"state\": " + std::to_string(at->state) + ", \"viewX\": " + std::to_string(at->viewX) +
           ", \"viewY\": " + std::to_string(at->viewY) + ", \"x\": " + std::to_string(at->x) +
           ", \"y\": " + std::to_string(at->y) + "}";
}

std::string shadowTableText(const ShadowTable& table) {
    std::ostringstream out;
    out << TableHeading << "\ncheck " << table.check << "\nin-game " << table.inGameMs << "\n";
    for (const ShadowPlace& p : table.places)
        out << "place " << p.ms << ' ' << p.state << ' ' << p.frame << ' ' << p.x << ' ' << p.y << ' ' << p.offsetX
            << ' ' << p.offsetY << ' ' << p.viewX << ' ' << p.viewY << "\n";
    out << "end " << table.places.size() << "\n";
    return out.str();
}

std::string shadowRefusalText(const std::string& why) { return RefusedWord + why + "\n"; }

namespace {
// Reads the whole numbers of one line, after its word, as a table's line has them: each one
// blank before it, an optional minus, at most 15 digits. False for anything else.
bool readNumbers(const std::string& text, size_t& at, const char* word, long long* numbers, int count) {
    const size_t length = std::char_traits<char>::length(word);
    if (text.compare(at, length, word) != 0) return false;
    at += length;
    for (int i = 0; i < count; ++i) {
        if (at >= text.size() || text[at] != ' ') return false;
        ++at;
        const bool minus = at < text.size() && text[at] == '-';
        if (minus) ++at;
        long long value = 0;
        int digits = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 15) value = value * 10 + (text[at++] - '0'), ++digits;
        if (digits == 0 || (at < text.size() && text[at] >= '0' && text[at] <= '9')) return false;
        numbers[i] = minus ? -value : value;
    }
    if (at >= text.size() || text[at] != '\n') return false;
    ++at;
    return true;
}
}  // namespace

int readShadowTableSome(const std::string& text, ShadowTableReading& reading, size_t places, std::string& why) {
    ShadowTable& table = reading.table;
    size_t& at = reading.at;
    const auto fail = [&why](const char* w) {
        why = w;
        return -1;
    };
    if (!reading.begun) {
        reading.begun = true;
        table = ShadowTable{};
        const std::string heading = std::string(TableHeading) + "\n";
        if (text.compare(0, heading.size(), heading) != 0) return fail("it is not a shadow's table");
        at = heading.size();
        const size_t checkEnd = at + 15;
        if (text.compare(at, 6, "check ") != 0 || checkEnd > text.size() || text[checkEnd - 1] != '\n' ||
            text.substr(at + 6, 8).find_first_not_of("0123456789abcdef") != std::string::npos)
            return fail("its check cannot be read");
        table.check = text.substr(at + 6, 8);
        at = checkEnd;
        long long inGame = 0;
        if (!readNumbers(text, at, "in-game", &inGame, 1) || inGame <= 0 || inGame > LongestShadowRunMs)
            return fail("its in-game time cannot be read");
        table.inGameMs = inGame;
        reading.most = static_cast<size_t>(table.inGameMs / 10 + 16);
        // Room for the places at once (a place line is at least 22 bytes), not grown a place at a time.
        table.places.reserve(std::min(reading.most, (text.size() - at) / 22 + 1));
    }
    constexpr long long Largest = 100000;
    for (size_t read = 0; at < text.size(); ++read) {
        if (read == places) return 0;
        long long n[9];
        if (text.compare(at, 4, "end ") == 0) {
            if (!readNumbers(text, at, "end", n, 1) || n[0] != static_cast<long long>(table.places.size()) ||
                at != text.size())
                return fail("it is cut short");
            return 1;
        }
        if (!readNumbers(text, at, "place", n, 9)) return fail("a place cannot be read");
        bool sound = n[0] >= 0 && n[0] <= table.inGameMs && n[1] >= 0 && n[1] < 1000 && areaOf(static_cast<int>(n[1])) &&
                     (table.places.empty() || n[0] >= table.places.back().ms);
        for (int i = 2; i < 9; ++i) sound = sound && n[i] >= -Largest && n[i] <= Largest;
        if (!sound || table.places.size() >= reading.most) return fail("a place is out of its bounds");
        table.places.push_back({n[0], static_cast<int>(n[1]), static_cast<int>(n[2]), static_cast<int>(n[3]),
                                static_cast<int>(n[4]), static_cast<int>(n[5]), static_cast<int>(n[6]),
                                static_cast<int>(n[7]), static_cast<int>(n[8])});
    }
    return fail("it is cut short");
}

bool readShadowTable(const std::string& text, ShadowTable& table, std::string& why) {
    ShadowTableReading reading;
    const int read = readShadowTableSome(text, reading, static_cast<size_t>(-1), why);
    table = read > 0 ? std::move(reading.table) : ShadowTable{};
    return read > 0;
}

#ifndef __EMSCRIPTEN__
const char* const RaceProgram = "tumblewick-replay";
constexpr int PipeRoom = 1024 * 1024;
// The game's way: the replay runner beside it, given the game's data, writes the table on a pipe
// while the game goes on.
int startRaceProgram(const std::string& path, int& pid) {
    const std::string program = programBeside(RaceProgram);
    if (program.empty() || access(program.c_str(), X_OK) != 0) return -1;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    const std::string data = dataFolderPath();
    // (A path that begins like an option is the file of that name here.)
    std::vector<std::string> words = {program, "--data", data, "--shadow-table", path[0] == '-' ? "./" + path : path};
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t child = -1;
    const int failed = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    if (failed != 0) {
        close(ends[0]);
        return -1;
    }
    // Room for a whole table of a run of some minutes, so that the runner is done with it while
    // the game waits on its title page, where the pipe is not read (Linux's largest by default).
    fcntl(ends[0], F_SETPIPE_SZ, PipeRoom);
    pid = child;
    return ends[0];
}
#else
int startRaceProgram(const std::string&, int&) { return -1; }
#endif
