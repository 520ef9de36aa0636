// The shadow in the page (F3, its touch button, index.html?shadow=PATH): the page has no
// processes, so the table of a run raced is asked of the page itself (web/page/shadow.js), which plays
// the record in a Worker of its own (src/web/shadow_worker.cpp) while the game goes on, and hands the
// whole answer back here, read with the same care as a child's table beside the window's game.
#include <emscripten.h>

#include <string>
#include <utility>

#include "records/run_timer.h"
#include "records/shadow.h"

EM_JS(int, twAskShadow, (const char* path, int ask), { return TW.askShadow(UTF8ToString(path), ask) ? 1 : 0; });
// The answer's bytes, copied when they fit; answers how many there are.
EM_JS(int, twShadowAnswer, (int ask, char* out, int capacity), {
    const bytes = TW.shadowAnswer(ask);
    if (out && bytes.length <= capacity) HEAPU8.set(bytes, out);
    return bytes.length;
});

bool askPageForShadow(const std::string& path, int ask) { return twAskShadow(path.c_str(), ask) != 0; }

// The answer to question `ask` has come: taken whole (the page then forgets it) and read a piece
// at a time; 1 while there is more to read, by twShadowReadOn, which the page calls again soon.
extern "C" EMSCRIPTEN_KEEPALIVE int twShadowArrived(int ask) {
    std::string text(static_cast<size_t>(twShadowAnswer(ask, nullptr, 0)), '\0');
    twShadowAnswer(ask, text.data(), static_cast<int>(text.size()));
    return shadowAnswered(ask, std::move(text)) ? 1 : 0;
}
extern "C" EMSCRIPTEN_KEEPALIVE int twShadowReadOn(int ask) { return readShadowAnswer(ask) ? 1 : 0; }

// What the page tells of the shadow now (web/page/shadow.js's TW.shadowState): the dump's "shadow",
// the line drawn in the last pass, and the in-game time it is at.
extern "C" EMSCRIPTEN_KEEPALIVE const char* twShadowDump() {
    static std::string dump;
    dump = shadowDumpJson();
    return dump.c_str();
}
extern "C" EMSCRIPTEN_KEEPALIVE const char* twShadowLine() { return shadowLineShown().c_str(); }
extern "C" EMSCRIPTEN_KEEPALIVE double twShadowInGameMs() { return static_cast<double>(inGameMs()); }
