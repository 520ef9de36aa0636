// What the browser test reads of the running game, and the one thing it asks of it: the page
// can call these between two passes (while the game is paused) through Module._twProbe...().
#include <emscripten.h>

#include "model/player.h"
#include "shell/game.h"

extern "C" {
EMSCRIPTEN_KEEPALIVE int twProbeGameState() { return GameState; }
EMSCRIPTEN_KEEPALIVE int twProbePlayerX() { return Player.x; }
EMSCRIPTEN_KEEPALIVE int twProbePlayerY() { return Player.y; }
EMSCRIPTEN_KEEPALIVE double twProbePasses() { return static_cast<double>(LoopPasses); }
EMSCRIPTEN_KEEPALIVE int twProbeBestTime() { return BestTime; }
// Records a best time as a completion does: through the game's own save file writer.
EMSCRIPTEN_KEEPALIVE void twProbeWriteBestTime(int seconds) {
    BestTime = seconds;
    writeBestTime();
}
// A completion in `seconds` held against the best on record, as the completion page holds it:
// 0 no new best, 1 a new best kept, 2 a new best that could not be kept.
EMSCRIPTEN_KEEPALIVE int twProbeRecordBestTime(int seconds) {
    const BestTimeRecord record = recordBestTime(seconds);
    return record.newBest ? (record.saved ? 1 : 2) : 0;
}
}
