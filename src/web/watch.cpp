// The page's watch (index.html?watch=PATH, web/page/watch.js), a program of its own beside the game:
// a run's record plays on the game's own replay runner over the web backend, as tumblewick-watch
// plays it in a window, at the game's own speed with the run timer showing; the games of the
// session before the run play first, unseen. The page fetched the record before this starts and
// hands it over here. The player's files are left alone: the backend neither puts them into the
// folder nor stores anything, and the game's own files go to a folder of their own in the page's
// memory, gone with the page.
#include <emscripten.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/data_folders.h"
#include "platform/key_record.h"
#include "platform/platform_internal.h"
#include "records/replay.h"
#include "records/run_timer.h"
#include "records/session_record.h"

// The record's bytes, copied when they fit; answers how many there are.
EM_JS(int, twWatchRecord, (uint8_t* out, int capacity), {
    const bytes = TW.watchRecord();
    if (out && bytes.length <= capacity) HEAPU8.set(bytes, out);
    return bytes.length;
});
EM_JS(void, twWatchRefused, (const char* why), { TW.watchRefused(UTF8ToString(why)); });
EM_JS(void, twWatchOver, (int status), { TW.watchOver(status); });

// The page's watch controls (web/page/watch.js): a WatchControl; answers how it plays now, the speed
// in hundredths, plus 1 while paused.
extern "C" EMSCRIPTEN_KEEPALIVE int twWatchControl(int control) {
    watchControl(control);
    return static_cast<int>(watchSpeed() * 100) * 2 + (watchPaused() ? 1 : 0);
}
// Where the run is: game time in milliseconds.
extern "C" EMSCRIPTEN_KEEPALIVE double twWatchGameMs() { return static_cast<double>(gameTimeMs()); }

namespace {
const char* const WatchFolder = "/watch";

std::string watchedRecord() {
    std::vector<uint8_t> bytes(static_cast<size_t>(twWatchRecord(nullptr, 0)));
    twWatchRecord(bytes.data(), static_cast<int>(bytes.size()));
    return std::string(bytes.begin(), bytes.end());
}
}  // namespace

int main() {
    if (!findGameFolders()) {
        twWatchRefused("the game's data is missing from the page");
        return 1;
    }
    const std::string record = watchedRecord();
    // Checked as the runner and the window's watch check it: a sound record of this build and
    // data, holding only the game's own commands.
    if (const std::string problem = scriptProblem(record, true); !problem.empty()) {
        twWatchRefused(((problem.rfind("line ", 0) == 0 ? "the record cannot be played: " : "the record ") + problem).c_str());
        return 2;
    }
    ReplayScript script;
    std::string error;
    if (!parseReplay(record, script, error)) {
        twWatchRefused(("the record cannot be played: " + error).c_str());
        return 2;
    }
    // The game's own files land in the watch's own folder, never in the player's storage.
    mkdir(WatchFolder, 0755);
    useSaveFolder(WatchFolder);
    // A run's record plays the session from its start: the games before the run pass unseen.
    const RecordHeader header = recordHeaderOf(record);
    watchOnly(std::max(header.runStartMs, 0ll));
    watchJumpPoints(splitGameTimes(header));
    pinRunTimer();
    const int status = runReplay(script);
    twWatchOver(status);
    return status;
}
