// The pages: the board, a run's page, and what a page that is not there says. Every text that
// comes from outside (a name, a date, a version, a reason, a split's name) goes through
// escapeHtml; the scripts and styles are files of their own (web/board/), which the pages'
// Content-Security-Policy allows and nothing else.
#include "board/pages.h"

#include <nlohmann/json.hpp>

namespace {

// Everything the pages say, in one place.
const char* const BoardTitle = "The Tumblewick board";
const char* const BoardLead =
    "Every run here was replayed by the game itself, headless, before it was ranked: its in-game time is the "
    "one the replay reached. The clock column is the real time the player's own clock measured, shown as "
    "their claim.";
const char* const NoRunsYet = "No verified run yet: finish a game and submit its record.";
const char* const FirstGamesLead =
    "Ranked here: first games, each the first game of its session, from a world no earlier game had changed. "
    "A game begun after another in the same session starts where that one left the town, and can reach some "
    "places sooner.";
const char* const AnyStartLead = "Every run, first games and continued ones, by in-game time.";
const char* const AllRunsLink = "Every run, continued games too";
const char* const FirstGamesLink = "First games only";
const char* const FirstGameText = "first game";
const char* const ContinuedText = "continued";
const char* const UnknownStartText = "not known";
const char* const SubmitHeading = "Submit a run";
const char* const SubmitHelp =
    "Choose a run record (a file from runs/ in the game's folder, such as runs/best.txt) or drop it here.";
const char* const WaitingText = "Waiting to be replayed.";
const char* const NoVerifierText = "Waiting for a verifier of its rules: ";
const char* const NoVerifierHelp =
    " It is verified once a board with a verifier for them starts on this board's runs.";
const char* const RefusedText = "Refused: ";
const char* const DeleteHelp = "Your run? The token you were given when you submitted it removes it.";

const char* const Head =
    "<!doctype html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
    "<link rel=\"stylesheet\" href=\"/board/board.css\">\n<script src=\"/board/board.js\" defer></script>\n";

std::string page(const std::string& title, const std::string& body, const BoardInfo& info) {
    std::string html = Head;
    html += "<title>" + escapeHtml(title) + "</title>\n</head>\n<body>\n<header><a href=\"/\">Tumblewick board</a>";
    if (info.playable) html += " <a href=\"/play/\">Play in the browser</a>";
    html += "</header>\n<main>\n" + body + "</main>\n<footer>";
    std::vector<RunnerInfo> runners = info.runners;
    if (runners.empty()) runners.push_back({info.version, info.rules, info.data});
    for (size_t i = 0; i < runners.size(); ++i)
        html += std::string(i ? "; g" : "G") + "ame " + escapeHtml(runners[i].version) + ", rules <code>" +
                escapeHtml(runners[i].rules) + "</code>, data <code>" + escapeHtml(runners[i].data) + "</code>";
    if (info.waiting > 0) html += " &middot; " + std::to_string(info.waiting) + " waiting to be replayed";
    html += "</footer>\n</body>\n</html>\n";
    return html;
}

// A split's name as a person reads it: task-1-started is "Task 1 started".
std::string splitText(const std::string& name) {
    std::string text = name;
    for (char& c : text)
        if (c == '-') c = ' ';
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

nlohmann::json splitsOf(const Row& run) {
    const nlohmann::json j = nlohmann::json::parse(run[ColSplits], nullptr, false);
    return j.is_array() ? j : nlohmann::json::array();
}

long long msOf(const std::string& text) { return text.empty() ? -1 : std::stoll(text); }

std::string timeCell(const std::string& ms) { return ms.empty() ? "" : clockText(msOf(ms)); }

// "first game" or "continued": where a run's game began in its session.
const char* startText(const Row& run) {
    return run[ColFirstGame] == "1" ? FirstGameText : run[ColFirstGame] == "0" ? ContinuedText : UnknownStartText;
}

std::string splitList(const Row& run) {
    const nlohmann::json splits = splitsOf(run);
    std::string html = "<details><summary>" + std::to_string(splits.size()) + " splits</summary><ol class=\"splits\">";
    for (const auto& s : splits)
        html += "<li><span class=\"time\">" + clockText(s.value("ms", 0LL)) + "</span>" +
                escapeHtml(splitText(s.value("name", ""))) + "</li>";
    return html + "</ol></details>";
}

const char* const SubmitForm =
    "<section id=\"submit\">\n<h2>%HEADING%</h2>\n<p>%HELP%</p>\n"
    "<form id=\"submit-form\">\n"
    "<label>Your name <input id=\"submit-name\" name=\"name\" required maxlength=\"24\" autocomplete=\"nickname\"></label>\n"
    "<label class=\"drop\" id=\"submit-drop\">Run record <input id=\"submit-file\" type=\"file\" accept=\".txt,text/plain\"></label>\n"
    "<button type=\"submit\">Submit</button>\n</form>\n"
    "<p id=\"submit-verdict\" role=\"status\"></p>\n"
    "<p class=\"aside\">From the command line: <code>curl --data-binary @runs/best.txt -H 'Content-Type: text/plain' "
    "'http://this-board/api/runs?name=Your+Name'</code></p>\n</section>\n";

std::string replaced(std::string text, const std::string& key, const std::string& by) {
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + by.size()))
        text.replace(at, key.size(), by);
    return text;
}

}  // namespace

std::string escapeHtml(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string clockText(long long ms) {
    const char* sign = ms < 0 ? "-" : "";
    if (ms < 0) ms = -ms;
    char text[48];
    std::snprintf(text, sizeof text, "%s%lld:%02lld.%03lld", sign, ms / 60000, ms / 1000 % 60, ms % 1000);
    return text;
}

std::string boardPage(const Rows& runs, long long firstPlace, bool more, bool anyStart, const BoardInfo& info) {
    std::string body = std::string("<h1>") + BoardTitle + "</h1>\n<p>" + BoardLead + "</p>\n";
    body += std::string("<p id=\"start\">") + (anyStart ? AnyStartLead : FirstGamesLead) + " <a href=\"/?rules=" +
            escapeHtml(info.shownRules) + (anyStart ? "" : "&amp;start=any") + "\">" +
            (anyStart ? FirstGamesLink : AllRunsLink) + "</a></p>\n";
    // A board of its own for each rules number: runs of other rules played another game.
    std::string others;
    for (const std::string& rules : info.rulesKept)
        if (rules != info.shownRules)
            others += " <a href=\"/?rules=" + escapeHtml(rules) + "\">rules " + escapeHtml(rules) + "</a>";
    body += "<p id=\"rules\">Runs of rules <b>" + escapeHtml(info.shownRules) + "</b>" +
            (others.empty() ? "" : "; also" + others) + ".</p>\n";
    if (runs.empty() && firstPlace == 1) {
        body += std::string("<p id=\"no-runs\">") + NoRunsYet + "</p>\n";
    } else {
        body += "<table id=\"board\">\n<thead><tr><th>Place</th><th>Name</th><th>In-game time</th><th>Splits</th>"
                "<th>Date</th><th>Version</th><th>Rules</th><th>Clock (claimed)</th>";
        if (anyStart) body += "<th>Start</th>";
        body += "</tr></thead>\n<tbody>\n";
        long long place = firstPlace;
        for (const Row& run : runs) {
            body += "<tr><td>" + std::to_string(place++) + "</td><td><a href=\"/runs/" + escapeHtml(run[ColId]) + "\">" +
                    escapeHtml(run[ColName]) + "</a></td><td class=\"time\">" + timeCell(run[ColInGameMs]) + "</td><td>" +
                    splitList(run) + "</td><td>" + escapeHtml(run[ColDate]) + "</td><td>" + escapeHtml(run[ColVersion]) +
                    "</td><td>" + escapeHtml(run[ColRules]) + "</td><td class=\"time claim\">" + timeCell(run[ColRealMs]) + "</td>";
            if (anyStart) body += std::string("<td class=\"start\">") + startText(run) + "</td>";
            body += "</tr>\n";
        }
        body += "</tbody>\n</table>\n";
        if (more)
            body += "<p><a href=\"/?rules=" + escapeHtml(info.shownRules) + "&amp;" + std::string(anyStart ? "start=any&amp;" : "") +
                    "from=" + std::to_string(place - 1) + "\">Further down the board</a></p>\n";
    }
    body += replaced(replaced(SubmitForm, "%HEADING%", SubmitHeading), "%HELP%", SubmitHelp);
    return page(BoardTitle, body, info);
}

std::string runPage(const Row& run, long long place, const Row& best, const BoardInfo& info) {
    const std::string id = escapeHtml(run[ColId]);
    std::string body = "<h1>" + escapeHtml(run[ColName]) + "</h1>\n";
    const std::string& state = run[ColState];
    if (state == "verified") {
        body += "<p id=\"run-state\" class=\"verified\">Place " + std::to_string(place) +
                (run[ColFirstGame] == "1" ? " among first games" : " among every run") + ", in-game time <b>" +
                timeCell(run[ColInGameMs]) + "</b>, verified by replaying it; the player's clock said " +
                timeCell(run[ColRealMs]) + ".</p>\n";
        body += std::string("<p id=\"run-start\">Its game: ") +
                (run[ColFirstGame] == "1"   ? "the first of its session."
                 : run[ColFirstGame] == "0" ? "continued, begun after another game of its session, in the world that "
                                              "one left."
                                            : "where it began in its session is not known (verified before the board "
                                              "asked).") +
                "</p>\n";
    } else if (state == "refused") {
        body += std::string("<p id=\"run-state\" class=\"refused\">") + RefusedText + escapeHtml(run[ColReason]) + "</p>\n";
    } else if (state == "waiting") {
        body += std::string("<p id=\"run-state\" class=\"queued\">") + NoVerifierText + escapeHtml(run[ColReason]) +
                NoVerifierHelp + "</p>\n";
    } else {
        body += std::string("<p id=\"run-state\" class=\"queued\" data-poll=\"/api/runs/") + id + "\">" + WaitingText +
                "</p>\n";
    }
    body += "<p>Recorded " + escapeHtml(run[ColDate]) + " with " + escapeHtml(run[ColVersion]) +
            (run[ColRules].empty() ? "" : ", rules " + escapeHtml(run[ColRules])) + ". <a id=\"download\" href=\"/runs/" + id + ".txt\" download>Download the record</a>";
    if (info.playable)
        body += " &middot; <a id=\"watch\" href=\"/play/?watch=/runs/" + id + ".txt\">Watch</a> &middot; <a id=\"race\" " +
                "href=\"/play/?shadow=/runs/" + id + ".txt\">Race</a>";
    body += "</p>\n";
    const nlohmann::json splits = splitsOf(run), bestSplits = best.empty() ? nlohmann::json::array() : splitsOf(best);
    if (!splits.empty() && !best.empty() && best[ColFirstGame] != run[ColFirstGame])
        body += std::string("<p id=\"other-start\">The best run it is compared with was ") +
                (best[ColFirstGame] == "1" ? "a first game" : best[ColFirstGame] == "0" ? "a continued game" : "of a start not known") +
                ": the two began differently.</p>\n";
    if (!splits.empty()) {
        body += "<table id=\"splits\">\n<thead><tr><th>Split</th><th>This run</th><th>Best run</th><th>Difference</th></tr>"
                "</thead>\n<tbody>\n";
        for (const auto& s : splits) {
            const std::string name = s.value("name", "");
            const long long ms = s.value("ms", 0LL);
            long long bestMs = -1;
            for (const auto& b : bestSplits)
                if (b.value("name", "") == name) bestMs = b.value("ms", 0LL);
            std::string difference, kind;
            if (bestMs >= 0) {
                difference = (ms >= bestMs ? "+" : "") + clockText(ms - bestMs);
                kind = ms < bestMs ? "ahead" : ms > bestMs ? "behind" : "even";
            }
            body += "<tr><td>" + escapeHtml(splitText(name)) + "</td><td class=\"time\">" + clockText(ms) +
                    "</td><td class=\"time\">" + (bestMs >= 0 ? clockText(bestMs) : "") + "</td><td class=\"time " + kind +
                    "\">" + difference + "</td></tr>\n";
        }
        body += "</tbody>\n</table>\n";
    }
    body += std::string("<form id=\"delete-form\" data-run=\"") + id + "\"><p>" + DeleteHelp +
            "</p><label>Token <input id=\"delete-token\" required autocomplete=\"off\"></label> "
            "<button type=\"submit\">Remove this run</button><span id=\"delete-verdict\" role=\"status\"></span></form>\n";
    return page(run[ColName] + " - " + BoardTitle, body, info);
}

std::string notFoundPage(const std::string& what, const BoardInfo& info) {
    return page("Not here", "<h1>Not here</h1>\n<p>" + escapeHtml(what) + "</p>\n", info);
}
