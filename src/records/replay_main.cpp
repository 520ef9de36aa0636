// tumblewick-replay [--verify] [--data DIR] SCRIPT: runs the game on the headless backend under a
// replay script, or verifies a run's record and prints its verdict as one line of JSON;
// --identity prints what a record must be made by and with to verify here.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/data_folders.h"
#include "records/replay.h"
#include "records/session_record.h"
#include "records/shadow.h"
#include "records/shadow_table.h"
#include "records/verify.h"
#include "shell/options.h"

int main(int argc, char** argv) {
    const ReplayOptions options = parseReplayOptions(std::vector<std::string>(argv + 1, argv + argc));
    int status = 0;
    if (answeredWithoutPlaying("tumblewick-replay", options.error, options.help, options.version,
                               replayOptionsHelp(), status))
        return status;
    if (!options.dataFolder.empty()) nameDataFolder(options.dataFolder);
    if (!findGameFolders()) {
        if (options.verify) {
            Verdict none;
            none.status = 1;
            none.reason = "The game's data was found nowhere, so nothing could be played.";
            std::printf("%s\n", verdictJson(none).c_str());
        }
        return 1;
    }
    if (options.identity) {
        std::printf("%s\n", identityJson().c_str());
        return 0;
    }
    if (options.shadowTable) return writeShadowTable(options.script, 1);
    if (options.verify) {
        const Verdict verdict = verifyRecord(options.script);
        std::printf("%s\n", verdictJson(verdict).c_str());
        return verdict.status;
    }
    // A session or run record must be whole, of this build and this data, and hold only the
    // game's own commands, to play the same; any script must read whole before the game starts.
    ScriptFile script;
    if (const std::string problem = openScript(script, options.script, false); !problem.empty()) {
        std::fprintf(stderr, "replay: %s\n", problem.c_str());
        return 2;
    }
    // A shadow is worked out by a child of the runner, before the game starts: as the game does
    // for a plain script, shown from the start; a record's own lines say where it raced one.
    setShadowChildStarter(forkShadowChild, true);
    const bool record = script.header.kind != NotARecord;
    shadowFollowsRecord(record);
    if (!options.shadow.empty()) {
        raceShadowOf(options.shadow, !record);
        prepareShadow();
    }
    // Like the game, the runner leaves a record of every game finished in runs/ (but never
    // last-session.txt, which may be the very script it plays).
    startSessionRecord(false);
    return runScriptFile(script);
}
