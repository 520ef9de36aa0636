/*
 * Plays a run's record again inside the current process and writes what came of it to a descriptor
 * as text, either a table of places or a refusal. writeShadowTable turns away a bad header before
 * playing, then gathers places in the callback it hands to runScriptFile, which ends the replay by
 * throwing ProgramExit. forkShadowChild runs the same function in a forked child, so the replay
 * changes the child's copy of the game's state, and gives the parent the pipe to read.
 */
#include "records/shadow_table.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

#include "model/game_state.h"
#include "model/player.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/image.h"
#include "platform/key_record.h"
#include "records/replay.h"
#include "records/run_timer.h"
#include "records/session_record.h"
#include "records/shadow.h"

namespace {
// A table is worked out within this much of the processor's time, some hundred times what a
// five-minute run takes: a record that plays for longer is no run to race.
constexpr rlim_t ChildSeconds = 30;

// write may take only part of a long text, so the rest is offered again from `at`. Empty text
// succeeds without a call.
bool writeAll(int descriptor, const std::string& text) {
    for (size_t at = 0; at < text.size();) {
        const ssize_t n = write(descriptor, text.data() + at, text.size() - at);
        if (n <= 0) return false;
        at += static_cast<size_t>(n);
    }
    return true;
}
}  // namespace

int writeShadowTable(const std::string& path, int descriptor) {
    ScriptFile script;
    std::string problem = openScript(script, path, true);
    if (problem.empty())
        if (const std::string run = runHeaderProblem(script.header); !run.empty()) problem = shownText(path) + " " + run;
    if (problem.empty() && script.header.inGameMs > LongestShadowRunMs)
        problem = shownText(path) + " is a run of more than six hours of in-game time, longer than a shadow races";
    if (!problem.empty()) {
        writeAll(descriptor, shadowRefusalText(problem));
        return 2;
    }
    const RecordHeader claim = script.header;
    // The shadow's own game races nothing and keeps nothing.
    resetShadow();
    setShadowChildStarter(nullptr, false);
    stopSessionRecord();
    skipDrawing(true);
    writeNothing(true);
    ShadowTable table;
    table.check = claim.check;
    table.inGameMs = claim.inGameMs;
    bool finished = false;
    runScriptFile(script, [&] {
        const GameFinished& f = lastGameFinished();
        // A finish counts only for the game begun at the claimed start; another game finished in
        // the same session is passed over.
        if (f.count > 0 && f.startMs == claim.runStartMs) {
            finished = f.inGameMs == claim.inGameMs;
            throw ProgramExit{0};
        }
        // With a claimed start of 4000, a pause at 3900 on the title waits, while one at 4100
        // still there ends the replay with `finished` false, and so in a refusal.
        if (GameState == StateTitle || runStartMs() != claim.runStartMs) {
            if (gameTimeMs() > claim.runStartMs) throw ProgramExit{0};  // no game of it begins there
            return;
        }
        const ShadowPlace p{inGameMs(), GameState, Player.frame,   Player.x,     Player.y,
                            Player.offsetX, Player.offsetY, Player.viewX, Player.viewY};
        if (table.places.empty() || !(table.places.back() == p)) table.places.push_back(p);
        // Past the claimed time the game can no longer finish on it; a pause exactly at that time
        // still goes on.
        if (p.ms > claim.inGameMs) throw ProgramExit{0};
    });
    skipDrawing(false);
    writeNothing(false);
    closeLineFile(script.lines);
    if (!finished) {
        writeAll(descriptor, shadowRefusalText(shownText(path) +
                                               " does not finish at the in-game time it claims when played again"));
        return 2;
    }
    writeAll(descriptor, shadowTableText(table));
    return 0;
}

int forkShadowChild(const std::string& path, int& pid) {
    int ends[2];
    if (pipe(ends) != 0) return -1;
    // Text still buffered at the fork would exist in both processes and could come out twice.
    std::fflush(stdout);
    std::fflush(stderr);
    pid = fork();
    if (pid < 0) {
        close(ends[0]);
        close(ends[1]);
        return -1;
    }
    if (pid == 0) {
        close(ends[0]);
        const rlimit limit{ChildSeconds, ChildSeconds};
        // The limit counts processor time, not waiting. A child that passes it is killed, and its
        // end of the pipe closes with it.
        setrlimit(RLIMIT_CPU, &limit);
        const int status = writeShadowTable(path, ends[1]);
        close(ends[1]);
        // _exit leaves out the exit handlers and static destructors the child inherited from its
        // parent.
        _exit(status);
    }
    // While the parent held a writing end of its own, its reads would never meet the end of the
    // pipe. The reading end and `pid` are the caller's to close and to wait for.
    close(ends[1]);
    return ends[0];
}
