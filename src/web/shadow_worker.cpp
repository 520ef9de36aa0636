// The page's player of records for the shadow, a program of its own run in a Worker
// (web/page/shadow_worker.js): the record the page hands over is played by the game's own replay
// runner over the headless backend, nothing drawn or written, and its table written out, as
// tumblewick-replay --shadow-table plays it beside the window's game (records/shadow_table.cpp).
// One record a Worker, a new one each time: the game's state is the program's own.
#include <emscripten.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "platform/data_folders.h"
#include "records/shadow.h"
#include "records/shadow_table.h"

// The table (or the one line of why the run cannot be raced) is in TableFile: the page is told.
EM_JS(void, twShadowWorked, (int status), { twShadowDone(status); });

namespace {
const char* const RecordFile = "/record.txt";
const char* const TableFile = "/table.txt";
}  // namespace

int main() {
    const int out = open(TableFile, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int status = 1;
    if (out >= 0) {
        if (!findGameFolders()) {
            const std::string refused = shadowRefusalText("the game's data is missing from the page");
            if (write(out, refused.data(), refused.size()) < 0) status = 1;
        } else {
            status = writeShadowTable(RecordFile, out);
        }
        close(out);
    }
    twShadowWorked(status);
    return status;
}
