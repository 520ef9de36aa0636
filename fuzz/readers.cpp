#include "readers.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "model/grid.h"
#include "model/inventory.h"
#include "model/player.h"
#include "model/tasks.h"
#include "platform/bmp.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/image.h"
#include "platform/keys.h"
#include "platform/settings.h"
#include "records/replay.h"
#include "records/run_timer.h"
#include "records/session_record.h"
#include "records/shadow.h"
#include "shell/areas.h"
#include "shell/game.h"
#include "town/town.h"
#include "ui/messages.h"

namespace {

// Thrown by the clock hook when an input has had its share of game time.
struct OutOfTime {};

uint64_t Seed = 1;
int64_t Deadline = 0;
long PassesAtLastPause = -1;
int PausesWithoutPass = 0;

uint64_t hashBytes(const uint8_t* data, size_t size) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 0x100000001b3ull;
    return h | 1;
}

uint32_t nextRandom() {
    Seed ^= Seed << 13;
    Seed ^= Seed >> 7;
    Seed ^= Seed << 17;
    return static_cast<uint32_t>(Seed >> 32);
}

const int PokedKeys[] = {KeyUp, KeyDown, KeyLeft, KeyRight, KeySpace};

// The clock hook while an input is read: a player who pokes at the arrows and Space, answers
// every wait with Space (and, where that does not end it, a typed n), and stops after a while.
void pokeAtTheKeys() {
    if (headlessNowMs() > Deadline) throw OutOfTime{};
    PausesWithoutPass = LoopPasses == PassesAtLastPause ? PausesWithoutPass + 1 : 0;
    PassesAtLastPause = LoopPasses;
    const uint32_t r = nextRandom();
    if (PausesWithoutPass > 1) {
        if (PausesWithoutPass % 2) headlessPressKey(KeySpace);
        else headlessReleaseKey(KeySpace);
        if (PausesWithoutPass % 16 == 15) headlessTypeKey('n');
        return;
    }
    const int key = PokedKeys[r % 5];
    if ((r >> 8) % 3 == 0) headlessPressKey(key);
    else if ((r >> 8) % 3 == 1) headlessReleaseKey(key);
}

// Each input starts from the same backend: clock at 0, no keys, nothing played.
void beginInput(const uint8_t* data, size_t size, int milliseconds) {
    headlessReset();
    Seed = hashBytes(data, size);
    Deadline = milliseconds;
    PassesAtLastPause = -1;
    PausesWithoutPass = 0;
    headlessSetClockHook(pokeAtTheKeys);
}

// An input cut short may leave the screen locked; unlocking past the outermost lock does nothing.
void endInput() {
    headlessSetClockHook(nullptr);
    for (int i = 0; i < 64; ++i) unlockScreen();
}

bool readFile(const char* path, std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    bytes.clear();
    uint8_t buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    return true;
}

void writeFile(const char* path, const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

// ---------------------------------------------------------------------------------------------
// Art: every picture the game shows goes through loadBmp into an image of a fixed size.
std::string feedArt(const uint8_t* data, size_t size) {
    const char* const path = "fuzz-art.bmp";
    writeFile(path, data, size);
    struct Size {
        int width, height;
    };
    std::vector<Size> sizes = {{32, 32}, {128, 128}};
    if (size >= 26) {
        // Also an image of the size the file claims, where the game could have made one.
        int32_t w = 0, h = 0;
        std::memcpy(&w, data + 18, 4);
        std::memcpy(&h, data + 22, 4);
        if (h < 0 && h > -ScreenHeight - 1) h = -h;
        if (w > 0 && w <= ScreenWidth && h > 0 && h <= ScreenHeight) sizes.push_back({w, h});
    }
    beginInput(data, size, 0);
    std::string problem;
    for (const Size& s : sizes) {
        Image image;
        const uint32_t fill = 0xFF64FF64;
        createImage(image, s.width, s.height, fill);
        if (loadBmp(image, path)) {
            for (uint32_t p : image.pixels)
                if ((p >> 24) != 0xFF) problem = "a loaded picture has a pixel that is not opaque";
        } else {
            for (uint32_t p : image.pixels)
                if (p != fill) problem = "a picture that was refused still changed the image";
        }
        const int x = static_cast<int>(nextRandom() % 700) - 40, y = static_cast<int>(nextRandom() % 540) - 40;
        drawImageKeyed(Screen, x, y, image);
        drawImage(Screen, -x, -y, image);
    }
    endInput();
    std::remove(path);
    return problem;
}

// ---------------------------------------------------------------------------------------------
// Maps: the input becomes the area's map file (its row in the table of areas names it), and the
// area is entered as the main loop enters it from the town, then played for a few passes.
constexpr int PassesPerMap = 6;

std::string feedMap(const AreaOps& area, const uint8_t* data, size_t size) {
    std::vector<uint8_t> shipped;
    const bool hadShipped = readFile(area.mapFile, shipped);
    writeFile(area.mapFile, data, size);
    beginInput(data, size, 2000);
    // A game under way, with the quests as far on as the input's hash says: maps follow them.
    resetPlayer();
    resetInventory();
    resetTasks(-1);
    for (int t = 0; t < QuestCount; ++t) TaskLog[t].state = static_cast<int>((Seed >> (8 * t)) % 3);
    forgetAreas();
    GameState = area.state;
    try {
        // Entered as the main loop enters it from the town (the town itself: its map read).
        enterArea(area.state);
        for (int pass = 0; pass < PassesPerMap && GameState == area.state; ++pass) runPass();
    } catch (const OutOfTime&) {
    } catch (const ProgramExit&) {
    }
    endInput();
    std::string problem;
    if (area.state == StateTown)
        for (const MapCell& c : TownGrid.cells)
            if (c.kind < 0 || c.kind >= TownImageCount || (c.solid != 0 && c.solid != 1))
                problem = "a town cell has a kind or a solid mark the town does not make";
    if (hadShipped) writeFile(area.mapFile, shipped.data(), shipped.size());
    else std::remove(area.mapFile);
    return problem;
}

// ---------------------------------------------------------------------------------------------
// save.dat: read at start-up, shown on the title page, rewritten by a faster completion.
std::string feedSave(const uint8_t* data, size_t size) {
    writeFile(SaveFileName, data, size);
    beginInput(data, size, 5000);
    std::string problem;
    BestTime = DefaultBestTime;
    readBestTime();
    if (BestTime <= 0) problem = "a best time of zero or below was taken from the file";
    try {
        GameState = StateTitle;
        showTitlePanel();  // Space starts a game
        if (MessageLines[18] != minutesAndSeconds(BestTime)) problem = "the title shows another best time";
        GameStartTime = timerSeconds() - static_cast<double>(nextRandom() % 2400);
        const int before = BestTime;
        GameState = StateFinished;
        showCompletionPanel();
        const int after = BestTime;
        BestTime = DefaultBestTime;
        readBestTime();
        if (after < before && BestTime != after) problem = "a new best time does not read back";
    } catch (const OutOfTime&) {
        problem = "the title or the completion page never let go";
    }
    endInput();
    std::remove(SaveFileName);
    BestTime = DefaultBestTime;
    return problem;
}

// ---------------------------------------------------------------------------------------------
// Replay scripts: parsed, and a short one that parses is run, start-up and all.
bool knownKey(int scancode) { return !replayKeyName(scancode).empty(); }

std::string feedReplay(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    ReplayScript script;
    std::string error;
    if (!parseReplay(text, script, error)) {
        for (char c : error)
            if (c < 32 || c > 126) return "a refused script's reason holds a byte a terminal could act on";
        return error.rfind("line ", 0) == 0 ? "" : "a refused script's reason names no line: " + error;
    }
    int64_t total = 0;
    for (ReplayStep& s : script.steps) {
        switch (s.kind) {
            case ReplayStep::Hold:
            case ReplayStep::Press:
            case ReplayStep::Down:
            case ReplayStep::Release:
                if (s.keys.empty()) return "a key step without keys";
                for (int k : s.keys)
                    if (!knownKey(k)) return "a key step with a key scripts cannot name";
                break;
            case ReplayStep::Type:
                if (s.character < 1 || s.character > 127) return "a typed character outside 1..127";
                break;
            case ReplayStep::Best:
                if (s.value < 0 || s.value > 999999999) return "a best time of more than nine digits";
                break;
            case ReplayStep::Clock:
            case ReplayStep::Split:
                if (s.value < 0 || s.value > 99999999999999) return "a clock or split out of range";
                break;
            case ReplayStep::LetGo:
            case ReplayStep::Help: break;
            case ReplayStep::Shadow:
                if (s.path.size() != 8) return "a shadow line whose check is not 8 hex digits";
                break;
            case ReplayStep::Until:
                if (!areaOf(s.state)) return "an until with a state the game does not have";
                break;
            case ReplayStep::Shot:
            case ReplayStep::Dump:
                if (s.path.empty() || s.path.find('/') != std::string::npos || s.path[0] == '.' ||
                    s.path == SaveFileName || s.path == SettingsFileName)
                    return "a shot or dump to a path that is not a plain name of its own";
                // Never where the script says: this is a fuzzer's script.
                s.path = s.kind == ReplayStep::Shot ? "fuzz-shot.bmp" : "fuzz-dump.json";
                break;
            case ReplayStep::Wait: break;
        }
        if (s.milliseconds < 0) return "a negative time";
        total += s.milliseconds;
    }
    if (total > 3000 || script.steps.size() > 200) return "";
    const int status = runReplay(script);
    endInput();
    std::remove("fuzz-shot.bmp");
    std::remove("fuzz-dump.json");
    std::remove(SaveFileName);
    std::remove("screen.bmp");
    if (status != 0 && status != 3) return "the replay ended with status " + std::to_string(status);
    return "";
}

// ---------------------------------------------------------------------------------------------
// A record's header and end line, and its commands: what the runner and the watch check before a
// record plays, and what the game checks of runs/best.txt.
bool printable(const std::string& text) {
    for (char c : text)
        if (c < 32 || c > 126) return false;
    return true;
}

std::string feedRecord(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string problem = scriptProblem(text, false);
    if (!printable(problem)) return "a record's problem holds a byte a terminal could act on: " + problem;
    // The same record, read from a file a line at a time, is judged alike.
    writeFile("fuzz-record.txt", data, size);
    ScriptFile script;
    const std::string fromFile = openScript(script, "fuzz-record.txt", false);
    closeLineFile(script.lines);
    std::remove("fuzz-record.txt");
    if (fromFile.empty() != problem.empty()) return "the file and the text are judged apart: " + fromFile;
    const RecordHeader header = recordHeaderOf(text);
    const std::string run = runHeaderProblem(header);
    if (!printable(run)) return "a run's problem holds a byte a terminal could act on: " + run;
    if (run.empty() && !splitsProblem(header.splits, header.inGameMs).empty())
        return "a run's header taken whose splits are not a run's";
    // A shadow's table, as the runner hands one to the game: taken only when sound, and then
    // written and read back alike.
    ShadowTable table;
    std::string why;
    if (readShadowTable(text, table, why)) {
        ShadowTable again;
        if (!readShadowTable(shadowTableText(table), again, why) || !(again.places == table.places))
            return "a shadow's table written does not read back alike";
    } else if (why.empty()) {
        return "a shadow's table refused without a reason";
    }
    return "";
}

// ---------------------------------------------------------------------------------------------
// A run's splits, as runs/best.json holds them: read, and when sound, written and read back alike.
std::string feedJson(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<Split> splits;
    std::string why, check;
    if (!readSplitsJson(text, splits, why, &check)) return why.empty() ? "refused splits without a reason" : "";
    if (!splitsProblem(splits, splits.back().ms).empty()) return "splits taken that are not a run's";
    std::vector<Split> again;
    if (!readSplitsJson(splitsJson(splits, "best.txt", check), again, why) || !(again == splits))
        return "splits written do not read back alike";
    return "";
}

// ---------------------------------------------------------------------------------------------
// settings.ini: read, one setting changed, and every other line as it was.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

std::string feedSettings(const uint8_t* data, size_t size) {
    const std::string before(reinterpret_cast<const char*>(data), size);
    writeFile(SettingsFileName, data, size);
    forgetSettings();
    loadSettings();
    const std::string wanted = settingValue("timer", "0") == "1" ? "0" : "1";
    changeSetting("timer", wanted);
    std::vector<uint8_t> bytes;
    std::string why;
    readWholeFile(SettingsFileName, 4u << 20, bytes, why);
    const std::string after(bytes.begin(), bytes.end());
    std::string problem;
    loadSettings();
    if (settingValue("timer", "") != wanted) problem = "a changed setting does not read back";
    // Every line but a timer's is there still, in its order (the last may have gained a line end).
    const std::vector<std::string> old = linesOf(before), now = linesOf(after);
    size_t at = 0;
    for (const std::string& line : old) {
        if (line.find("timer") != std::string::npos) continue;
        while (at < now.size() && now[at] != line && now[at] != line + "\n") ++at;
        if (at == now.size()) problem = "a line the game did not change is gone";
        else ++at;
    }
    forgetSettings();
    std::remove(SettingsFileName);
    return problem;
}

}  // namespace

std::vector<std::string> readerNames() {
    std::vector<std::string> names = {"art"};
    for (const AreaOps& area : areaRows())
        if (area.mapFile) names.push_back(area.name);
    for (const char* name : {"save", "replay", "record", "json", "settings"}) names.push_back(name);
    return names;
}

void setUpReaders() {
    headlessReset();
    startUp();
}

std::string feedReader(const std::string& name, const uint8_t* data, size_t size) {
    if (name == "art") return feedArt(data, size);
    if (const AreaOps* area = areaNamed(name); area && area->mapFile) return feedMap(*area, data, size);
    if (name == "save") return feedSave(data, size);
    if (name == "replay") return feedReplay(data, size);
    if (name == "record") return feedRecord(data, size);
    if (name == "json") return feedJson(data, size);
    if (name == "settings") return feedSettings(data, size);
    return "no reader is called " + name;
}
