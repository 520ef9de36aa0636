// What the browser test reads of the running game, and the one thing it asks of it: the page
// can call these between two passes (while the game is paused) through Module._twProbe...().
#include <emscripten.h>

#include "model/player.h"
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
}
