/*
 * Judges a run's record by playing it again and setting what its game did against what its header
 * claims. verifyRecord refuses an unreadable or unsuitable record before any play, then lets Watch
 * look at the game through runScriptFile's callback. Watch fills the Verdict it shares with
 * verifyRecord and throws ProgramExit once the outcome is known; disagreement then compares the
 * finished game with the header. After a replay the status is 0 for agreement, 5 for a refusal and
 * 2 for a replay that failed with no reason noted. verdictJson and identityJson put the results
 * into one line of JSON.
 */
#include "records/verify.h"

#include <nlohmann/json.hpp>

#include "model/game_state.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/image.h"
#include "platform/key_record.h"
#include "records/replay.h"
#include "records/rules.h"

namespace {

// The replay's verdict, reached while the game plays: it stops the game as soon as it is known.
struct Watch {
    // Both refer into verifyRecord's one Verdict, `claim` being its header, so a Watch must not
    // outlive it.
    const RecordHeader& claim;
    Verdict& verdict;
    bool begun = false;  // a game began at the record's run-start

    // The finish is looked at before the time limits, so a game that finishes late is still
    // recorded as finished, and disagreement can name both times.
    void afterPause() {
        const GameFinished& f = lastGameFinished();
        if (f.count > 0 && f.startMs == claim.runStartMs) {
            verdict.finished = true;
            verdict.inGameMs = f.inGameMs;
            verdict.realMs = f.realMs;
            verdict.splits = f.splits;
            verdict.firstGame = f.game == 1;
            verdict.game = f.game;
            throw ProgramExit{0};  // the completion page read: the rest of the record changes nothing
        }
        // Once set it stays set, so a later return to the title is not taken for a game that never
        // began.
        begun = begun || (GameState != StateTitle && runStartMs() == claim.runStartMs);
        const long long now = gameTimeMs();
        if (!begun && now > claim.runStartMs) stop("No game of it begins at the game time its run-start line names.");
        // For a start at 2000 and a claim of 300000 ms, the replay may go on through 302000 and
        // stops at the first pause after it.
        if (now > claim.runStartMs + claim.inGameMs)
            stop("Its game has not reached the completion page at " + runTimeText(claim.inGameMs) +
                 " of in-game time, the time it claims.");
    }

    // `finished` stays false here, so verifyRecord keeps this reason and status 5.
    void stop(const std::string& reason) {
        verdict.reason = reason;
        throw ProgramExit{0};
    }
};

// Only a first letter from a to z is raised, and a full stop already there is not doubled. Empty
// text stays empty.
std::string sentence(std::string text) {
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
    if (!text.empty() && text.back() != '.') text += '.';
    return text;
}

// A time as the run's page shows it, or to the millisecond where the time it is set against reads
// the same to the tenth: "5:18.700, not the 5:18.701" rather than "5:18.7, not the 5:18.7".
std::string timeAgainst(long long ms, long long other) {
    // 318700 against 318701 reads 5:18.7 on both sides, so the last two digits are added: 00 here,
    // and 01 when the two are swapped. They are added one by one to keep a leading zero.
    const std::string shown = runTimeText(ms);
    if (ms == other || shown != runTimeText(other)) return shown;
    const long long within = (ms < 0 ? 0 : ms) % 100;
    return shown + std::to_string(within / 10 % 10) + std::to_string(within % 10);
}

// Whether the game played again agrees with what its record claims; why not, when it does not.
std::string disagreement(const Verdict& v) {
    // The first difference found is the one reported, so later tests may count on the earlier ones
    // having passed. A negative tookMs, or a game number of 0 or less, counts as no claim and is
    // not compared.
    const RecordHeader& h = v.header;
    if (v.inGameMs != h.inGameMs)
        return "Its game reaches the completion page at " + timeAgainst(v.inGameMs, h.inGameMs) + " of in-game time (" +
               std::to_string(v.inGameMs) + " ms), not the " + timeAgainst(h.inGameMs, v.inGameMs) + " it claims.";
    if (h.tookMs >= 0 && v.realMs != h.tookMs)
        return "Its completion page reads " + timeAgainst(v.realMs, h.tookMs) + " on its own clock lines, not the " +
               timeAgainst(h.tookMs, v.realMs) + " its took line claims.";
    // By now the replay has given the same real time, so this sets that time against the in-game
    // time. Being short by exactly RealTimeSlackMs still passes.
    if (h.tookMs >= 0 && h.tookMs < v.inGameMs - RealTimeSlackMs)
        return "It claims " + runTimeText(h.tookMs) + " of real time for " + runTimeText(v.inGameMs) +
               " of in-game time, and no game is played faster than its own pauses.";
    if (v.splits != h.splits) return "Its splits are not the ones its game makes when played again.";
    if (h.game > 0 && h.game != v.game)
        return "Its game line says it was game " + std::to_string(h.game) + " of its session, not the " +
               std::to_string(v.game) + " it is when played again.";
    return "";
}

}  // namespace

Verdict verifyRecord(const std::string& path) {
    Verdict v;
    ScriptFile script;
    openScript(script, path, true);
    v.header = script.header;
    if (!script.problem.empty()) {
        // A problem that begins "is not" for something that is no record at all gets "It" as its
        // subject, since "The record is not" a record would contradict itself.
        v.reason = sentence(v.header.kind == NotARecord && script.problem.rfind("is not", 0) == 0
                                ? "It " + script.problem
                                : "The record " + script.problem);
        return v;
    }
    if (v.header.kind != RunRecordKind) {
        v.reason = "It is a session's record, not a run's: only a finished game's record is verified.";
        return v;
    }
    if (const std::string problem = runHeaderProblem(v.header); !problem.empty()) {
        v.reason = sentence("The record " + problem);
        return v;
    }
    Watch watch{v.header, v};
    skipDrawing(true);
    writeNothing(true);
    const int status = runScriptFile(script, [&watch] { watch.afterPause(); });
    skipDrawing(false);
    writeNothing(false);
    closeLineFile(script.lines);
    v.status = 5;
    // A reason the watch gave comes before the replay's status: only a failure without one becomes
    // status 2. A finished game is compared only when the replay itself ended with status 0.
    if (status != 0 && v.reason.empty()) {
        v.status = 2;
        v.reason = "The record changed while it was played.";
    } else if (!v.finished && v.reason.empty()) {
        v.reason = "Its game never reaches the completion page.";
    } else if (v.finished) {
        v.reason = disagreement(v);
        if (v.reason.empty()) v.status = 0;
    }
    return v;
}

std::string verdictJson(const Verdict& v) {
    using Json = nlohmann::ordered_json;
    // Negative numbers and empty texts stand for values that are absent, and become null rather
    // than -1 or "".
    const auto count = [](long long ms) { return ms >= 0 ? Json(ms) : Json(nullptr); };
    const auto text = [](const std::string& s) { return s.empty() ? Json(nullptr) : Json(s); };
    Json splits = Json::array();
    for (const Split& s : v.splits) splits.push_back({{"name", s.name}, {"ms", s.ms}});
    // ordered_json keeps the keys in the order written here. The finished game's own values are
    // null when there was no finish, so a default is not read as a result.
    const Json j = {
        {"verdict", v.status == 0 ? "verified" : "refused"},
        {"reason", v.reason},
        {"record", recordKindName(v.header.kind)},
        {"finished", v.finished},
        {"inGameMs", v.finished ? count(v.inGameMs) : Json(nullptr)},
        {"claimedInGameMs", count(v.header.inGameMs)},
        {"realMs", count(v.header.tookMs)},
        {"splits", splits},
        {"firstGame", v.finished ? Json(v.firstGame) : Json(nullptr)},
        {"version", text(v.header.version)},
        {"data", text(v.header.data)},
        {"rules", recordRulesNumber(v.header) >= 0 ? Json(recordRulesNumber(v.header)) : Json(nullptr)},
        {"date", text(v.header.date)},
    };
    // Whatever bytes a record's header holds, the line is valid JSON (never a UTF-8 error).
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string identityJson() {
    nlohmann::ordered_json j = {{"version", recordVersion()}, {"rules", recordRules()}, {"data", recordData()}};
    // The versions whose records made before the rules had numbers it plays.
    j["unnumbered"] = nlohmann::ordered_json::array();
    // Only versions whose rules carry the current RulesNumber are listed. The array is made
    // beforehand, so with no match the key holds [] and not null.
    for (const VersionRules& v : RulesOfUnnumberedVersions)
        if (v.rules == RulesNumber) j["unnumbered"].push_back(v.version);
    return j.dump();
}
