// Benchmarks: a title pass and a pass in each area (the present left out), the colour-keyed tile
// draw beside SDL's own colour-keyed blit, the grey and darken effects beside a plain copy of
// the playfield's bytes, the whole walkthrough played headless, and a run's record verified.
// docs/hardening.md has the figures and the aims.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "driver.h"
#include "errands.h"
#include "model/inventory.h"
#include "model/player.h"
#include "model/tasks.h"
#include "platform/headless.h"
#include "platform/image.h"
#include "platform/keys.h"
#include "records/run_timer.h"
#include "records/session_record.h"
#include "records/shadow.h"
#include "records/verify.h"
#include "shell/areas.h"
#include "shell/game.h"
#include "ui/messages.h"
#include "ui/status_bar.h"

namespace fs = std::filesystem;

namespace {

// A scratch copy of the game folder for the benchmarks that play (they may write save.dat).
struct ScratchFolder {
    std::string path, previous;
    ScratchFolder() {
        previous = fs::current_path().string();
        char pattern[] = "/tmp/tumblewick-bench-XXXXXX";
        path = mkdtemp(pattern);
        for (const char* data : {"gfx", "wav"}) fs::create_directory_symlink(fs::path(TW_GAME_DIR) / data, fs::path(path) / data);
        fs::copy(fs::path(TW_GAME_DIR) / "maps", fs::path(path) / "maps", fs::copy_options::recursive);
        fs::current_path(path);
    }
    ~ScratchFolder() {
        fs::current_path(previous);
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

// A 32 x 32 tile with a magenta border and a solid middle, like most of the game's sprites.
void makeTile(Image& tile) {
    createImage(tile, 32, 32, 0xFFFF00FF);
    for (int y = 6; y < 26; ++y)
        for (int x = 6; x < 26; ++x) tile.pixels[y * 32 + x] = 0xFF6ABE30 + static_cast<uint32_t>(x);
}

// The title's picture: the town greyed behind the panel, drawn by the title's own row.
void BM_TitlePass(benchmark::State& state) {
    if (chdir(TW_GAME_DIR) != 0) state.SkipWithError("no game folder");
    startUp();
    lockScreen();  // held throughout, so nothing is presented
    for (auto _ : state) {
        areaOf(StateTitle)->draw();
        drawStatusBar();
        benchmark::DoNotOptimize(Screen.pixels.data());
    }
    unlockScreen();
}
BENCHMARK(BM_TitlePass)->Unit(benchmark::kMicrosecond);

// One pass of the main loop in an area, as the player stands there: the area's draw, the player,
// the status bar, the area's update and the global keys, with an outer lock held so that nothing
// is presented. The area is entered as the town enters it, outside the timing, whenever the pass
// left it (the areas not yet open leave at once, so their pass includes the way back to the town).
void answerWaitsWithSpace() {
    static int64_t last = 0;
    static int polls = 0;
    polls = headlessNowMs() - last > 10 ? 0 : polls + 1;
    last = headlessNowMs();
    if (polls % 2) headlessPressKey(KeySpace);
    else headlessReleaseKey(KeySpace);
}

// With `kept`, as the game plays: the session's keys kept and the run timer showing. With
// `shadow`, a shadow raced and shown on the player's screen, a tile beside him.
void areaPass(benchmark::State& state, int area, bool kept, bool shadow) {
    ScratchFolder folder;
    headlessReset();
    if (kept) {
        startSessionRecord(false);
        RunTimerShown = true;
    }
    startUp();
    resetInventory();
    resetTasks(-1);
    resetPlayer();
    headlessSetClockHook(answerWaitsWithSpace);
    lockScreen();  // held throughout, so nothing is presented
    for (auto _ : state) {
        if (GameState != area) {
            state.PauseTiming();
            GameState = area;
            enterArea(area);
            if (shadow) {
                ShadowTable table;
                table.check = "0123abcd";
                table.inGameMs = LongestShadowRunMs;
                const int x = area == StateLake ? Player.x + 100 : Player.x > 0 ? Player.x - 1 : Player.x + 1;
                table.places.push_back({0, area, FacingDown, x, Player.y, 0, 0, Player.viewX, Player.viewY});
                raceShadowTable(table);
            }
            state.ResumeTiming();
        }
        runPass();
        benchmark::DoNotOptimize(Screen.pixels.data());
    }
    unlockScreen();
    headlessSetClockHook(nullptr);
    if (kept) {
        stopSessionRecord();
        RunTimerShown = false;
    }
    resetShadow();
}
// One areaPass/<name> for every area in the table (its pages left out), and areaPass/<name>_shadow
// with a shadow on the screen beside the player (docs/shadow.md); and for the town and
// the mine, the same with the session record kept and the run timer shown (docs/records.md).
void registerAreaPasses() {
    for (const AreaOps& area : areaRows())
        if (!area.page)
            for (const bool shadow : {false, true})
                benchmark::RegisterBenchmark((std::string("areaPass/") + area.name + (shadow ? "_shadow" : "")).c_str(),
                                             areaPass, area.state, false, shadow)
                    ->Unit(benchmark::kMicrosecond);
    for (const int state : {StateTown, StateMine})
        benchmark::RegisterBenchmark((std::string("areaPass/") + areaOf(state)->name + "_kept_timer_shown").c_str(),
                                     areaPass, state, true, false)
            ->Unit(benchmark::kMicrosecond);
}

void BM_KeyedTilesOurs(benchmark::State& state) {
    Image tile, target;
    makeTile(tile);
    createImage(target, 640, 416, 0xFF000000);
    for (auto _ : state) {
        for (int row = 0; row < 13; ++row)
            for (int column = 0; column < 20; ++column) drawImageKeyed(target, 32 * column, 32 * row, tile);
        benchmark::DoNotOptimize(target.pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * 260);
}
BENCHMARK(BM_KeyedTilesOurs)->Unit(benchmark::kMicrosecond);

void BM_KeyedTilesSdl(benchmark::State& state) {
    Image tile, target;
    makeTile(tile);
    createImage(target, 640, 416, 0xFF000000);
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(tile.pixels.data(), 32, 32, 32, 32 * 4, SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* dst =
        SDL_CreateRGBSurfaceWithFormatFrom(target.pixels.data(), 640, 416, 32, 640 * 4, SDL_PIXELFORMAT_ARGB8888);
    SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);
    SDL_SetColorKey(src, SDL_TRUE, 0xFFFF00FF);
    for (auto _ : state) {
        for (int row = 0; row < 13; ++row)
            for (int column = 0; column < 20; ++column) {
                SDL_Rect at{32 * column, 32 * row, 32, 32};
                SDL_BlitSurface(src, nullptr, dst, &at);
            }
        benchmark::DoNotOptimize(target.pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * 260);
    SDL_FreeSurface(src);
    SDL_FreeSurface(dst);
}
BENCHMARK(BM_KeyedTilesSdl)->Unit(benchmark::kMicrosecond);

void BM_GreyPlayfield(benchmark::State& state) {
    createImage(Screen, 640, 480, 0xFF336699);
    lockScreen();
    for (auto _ : state) {
        greyPlayfield();
        benchmark::DoNotOptimize(Screen.pixels.data());
    }
    unlockScreen();
}
BENCHMARK(BM_GreyPlayfield)->Unit(benchmark::kMicrosecond);

void BM_DarkenPlayfield(benchmark::State& state) {
    createImage(Screen, 640, 480, 0xFF336699);
    for (auto _ : state) {
        darkenPlayfield();
        benchmark::DoNotOptimize(Screen.pixels.data());
    }
}
BENCHMARK(BM_DarkenPlayfield)->Unit(benchmark::kMicrosecond);

void BM_CopyPlayfieldBytes(benchmark::State& state) {
    std::vector<uint32_t> from(640 * 416, 0xFF336699), to(640 * 416);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * 4);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyPlayfieldBytes)->Unit(benchmark::kMicrosecond);

// The whole walkthrough (tests/walkthrough: every errand of a whole run, played by code on the
// headless backend), start-up included, in a fresh folder each time. It follows whatever
// playWholeRun() plays as the walkthrough grows.
void BM_Walkthrough(benchmark::State& state) {
    for (auto _ : state) {
        ScratchFolder folder;
        // Its progress lines go nowhere while it plays.
        std::fflush(stdout);
        const int console = dup(1);
        const int nowhere = open("/dev/null", O_WRONLY);
        dup2(nowhere, 1);
        startDriver();
        std::string failed;
        try {
            playWholeRun();
        } catch (const WalkthroughFailure& failure) {
            failed = failure.what;
        }
        stopDriver();
        std::fflush(stdout);
        dup2(console, 1);
        close(nowhere);
        close(console);
        if (!failed.empty()) state.SkipWithError(failed.c_str());
    }
}
BENCHMARK(BM_Walkthrough)->Unit(benchmark::kMillisecond)->Iterations(3);

// A shadow's table of a five-minute run read back, as the game reads what the runner beside it
// wrote (docs/shadow.md): some 25,000 places, one a pass that moved.
void BM_ShadowTableRead(benchmark::State& state) {
    ShadowTable made;
    made.check = "0123abcd";
    made.inGameMs = 319710;
    for (long long ms = 10; made.places.size() < 24817; ms += 10)
        made.places.push_back({ms, StateTown, FacingRight, static_cast<int>(ms / 150 % 20), 8,
                               static_cast<int>(ms / 10 % 15) * 2, 0, 20, 13});
    const std::string text = shadowTableText(made);
    for (auto _ : state) {
        ShadowTable table;
        std::string why;
        if (!readShadowTable(text, table, why)) state.SkipWithError(why.c_str());
        benchmark::DoNotOptimize(table.places.data());
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ShadowTableRead)->Unit(benchmark::kMillisecond);

// A run's record verified as tumblewick-replay --verify verifies it: played again headless,
// drawing nothing, writing nothing, as far as its completion page. The records are the
// walkthrough's, played once: its first game (a session of one game, five minutes and a bit of
// in-game time after a minute on the title) and its best run (the third game, a session of three).
// Counted: verifications a second, and the processor's time for each minute of game time played.
void BM_VerifyRun(benchmark::State& state) {
    static ScratchFolder* played = nullptr;
    static std::vector<std::string> records;
    if (!played) {
        played = new ScratchFolder;
        std::fflush(stdout);
        const int console = dup(1), nowhere = open("/dev/null", O_WRONLY);
        dup2(nowhere, 1);
        startSessionRecord(false);
        skipDrawing(true);
        startDriver();
        try {
            playWholeRun();
        } catch (const WalkthroughFailure&) {
        }
        stopDriver();
        skipDrawing(false);
        stopSessionRecord();
        std::fflush(stdout);
        dup2(console, 1);
        close(nowhere);
        close(console);
        for (const auto& e : fs::directory_iterator("runs"))
            if (e.path().filename().string().find("_in-game-") != std::string::npos && e.path().extension() == ".txt")
                records.push_back(e.path().string());
        // The first game's is the one that began first.
        const auto began = [](const std::string& path) {
            std::ifstream in(path);
            std::stringstream text;
            text << in.rdbuf();
            return recordHeaderOf(text.str()).runStartMs;
        };
        std::sort(records.begin(), records.end(),
                  [&began](const std::string& a, const std::string& b) { return began(a) < began(b); });
        records.push_back("runs/best.txt");
    }
    fs::current_path(played->path);
    const std::string record = state.range(0) == 0 ? records.front() : records.back();
    double gameMs = 0, cpu = 0;
    for (auto _ : state) {
        const std::clock_t start = std::clock();
        const Verdict v = verifyRecord(record);
        cpu += static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
        if (v.status != 0) state.SkipWithError(v.reason.c_str());
        gameMs += static_cast<double>(v.header.runStartMs + v.inGameMs);
    }
    state.counters["verifications/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["cpu_ms/game_min"] = cpu * 1000 / (gameMs / 60000);
    state.counters["game_s"] = gameMs / 1000 / static_cast<double>(state.iterations());
    state.SetLabel(state.range(0) == 0 ? "first game's record" : "best run's record (third game)");
}
BENCHMARK(BM_VerifyRun)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    registerAreaPasses();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
