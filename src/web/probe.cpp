// What the browser test reads of the running game, and the one thing it asks of it: the page
// can call these between two passes (while the game is paused) through Module._twProbe...().
#include <emscripten.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "model/player.h"
#include "platform/data_folders.h"
#include "platform/files.h"
#include "platform/platform_internal.h"
#include "shell/game.h"

extern "C" {
EMSCRIPTEN_KEEPALIVE int twProbeGameState() { return GameState; }
EMSCRIPTEN_KEEPALIVE int twProbePlayerX() { return Player.x; }
EMSCRIPTEN_KEEPALIVE int twProbePlayerY() { return Player.y; }
EMSCRIPTEN_KEEPALIVE double twProbePasses() { return static_cast<double>(LoopPasses); }
EMSCRIPTEN_KEEPALIVE int twProbeBestTime() { return BestTime; }
// 1 while the game waits for a typed key: the quit prompt or the task list is up.
EMSCRIPTEN_KEEPALIVE int twProbeTypedKeyWanted() { return typedKeyWanted() ? 1 : 0; }
// Records a best time as a completion does: through the game's own save file writer.
EMSCRIPTEN_KEEPALIVE void twProbeWriteBestTime(int seconds) {
    BestTime = seconds;
    writeBestTime();
}
// Files of the game's folder, by their place in this table: the game writes one (or removes
// it) as it writes its own, and the page reads a file's size (-1 when there is none). The last
// is a finished game's run, as far as the page can tell.
const char* const ProbedFiles[] = {"runs/first.txt", "last-session.txt", "elsewhere.txt", "escaped.txt",
                                   "runs/second.txt", "runs/finished.txt"};
constexpr int ProbedFileCount = sizeof ProbedFiles / sizeof ProbedFiles[0];
const char* probedFile(int which) { return which >= 0 && which < ProbedFileCount ? ProbedFiles[which] : "none"; }
EMSCRIPTEN_KEEPALIVE void twProbeWriteFile(int which, int remove) {
    const std::string text = which == ProbedFileCount - 1 ? "# Tumblewick run record\n# as the probe writes it\n"
                                                          : "caf\xc3\xa9 \x01\n";  // "café", a control character, a line end
    mkdir(savePath("runs").c_str(), 0755);  // as the game makes it before its first run
    if (remove) std::remove(savePath(probedFile(which)).c_str());
    else writeFileAtomically(savePath(probedFile(which)), text.data(), text.size());
}
EMSCRIPTEN_KEEPALIVE int twProbeFileSize(int which) {
    std::FILE* f = std::fopen(savePath(probedFile(which)).c_str(), "rb");
    if (!f) return -1;
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fclose(f);
    return static_cast<int>(size);
}
// The game under way brought to its completion page at once, as the professor's last scene
// brings it there.
EMSCRIPTEN_KEEPALIVE void twProbeFinishGame() {
    if (GameState != StateTitle) GameState = StateFinished;
}
// A completion in `seconds` held against the best on record, as the completion page holds it:
// 0 no new best, 1 a new best kept, 2 a new best that could not be kept.
EMSCRIPTEN_KEEPALIVE int twProbeRecordBestTime(int seconds) {
    const BestTimeRecord record = recordBestTime(seconds);
    return record.newBest ? (record.saved ? 1 : 2) : 0;
}
}
