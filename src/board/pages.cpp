// The pages: the board, a run's page, and what a page that is not there says. Every text that
// comes from outside (a name, a date, a version, a reason, a split's name) goes through
// escapeHtml; the scripts and styles are files of their own (src/board/assets/), which the pages'
// Content-Security-Policy allows and nothing else.
#include "board/pages.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

// Everything the pages say, in one place.
const char* const BoardTitle = "The Tumblewick board";
// These texts go into the pages as they are, without escapeHtml, so they must be valid HTML
// themselves.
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
    "Choose a run record (a file from runs/ in the game's folder, such as runs/best.txt, never the .json beside it) "
    "or drop it here. Played in the browser? The game's page keeps your best run: its link \"your best run\", under "
    "the game, saves it among your downloads as tumblewick-best-run.txt.";
const char* const WaitingText = "Waiting to be replayed.";
// Ends in a space because runPage sets the run's reason right after it, and NoVerifierHelp after
// that.
const char* const NoVerifierText = "Waiting for a verifier of its rules: ";
const char* const NoVerifierHelp =
    " It is verified once a board with a verifier for them starts on this board's runs.";
const char* const RefusedText = "Refused: ";
const char* const DeleteHelp = "Your run? The token you were given when you submitted it removes it.";

// Stops inside the head element, so that page() can add the title and close it. The deferred
// script runs once the whole page is parsed and finds its elements by their ids.
const char* const Head =
    "<!doctype html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<meta name=\"color-scheme\" content=\"dark\">\n"
    "<link rel=\"stylesheet\" href=\"/board/board.css\">\n<script src=\"/board/board.js\" defer></script>\n";

// Wraps a body in the frame the pages share. The title comes in plain and is escaped here, while
// the body must already be finished HTML with its outside texts escaped.
std::string page(const std::string& title, const std::string& body, const BoardInfo& info) {
    std::string html = Head;
    html += "<title>" + escapeHtml(title) + "</title>\n</head>\n<body>\n<header><a href=\"/\">Tumblewick board</a>";
    if (info.playable) html += " <a href=\"/play/\">Play in the browser</a>";
    html += "</header>\n<main>\n" + body + "</main>\n<footer>";
    std::vector<RunnerInfo> runners = info.runners;
    // With no runner listed, the footer falls back to the board's own version, rules and data, so
    // it names at least one game.
    if (runners.empty()) runners.push_back({info.version, info.rules, info.data});
    // The first entry begins "Game" and each later one "; game", which makes one sentence of them.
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
    // Only a plain a to z is raised; a digit, another letter or a byte of a longer character stays
    // as it is.
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

// Parsing with exceptions turned off yields a discarded value for empty or broken text. That is
// not an array, so the page shows no splits instead of failing.
nlohmann::json splitsOf(const RunRecord& run) {
    const nlohmann::json j = nlohmann::json::parse(run.splits, nullptr, false);
    return j.is_array() ? j : nlohmann::json::array();
}

// Stands -1 in for a missing time, for code that needs a plain number. Code that writes a time
// into a table uses timeCell or tenthsCell, which leave the cell empty.
long long msOf(const std::optional<long long>& ms) { return ms.value_or(-1); }

std::string timeCell(const std::optional<long long>& ms) { return ms ? clockText(*ms) : ""; }

// M:SS.T, as the game's own timer and completion page show a time: tenths, never rounded up.
std::string tenthsText(long long ms) {
    // A negative time is shown as zero. Of 83456 ms the division keeps 834 tenths: 834 / 600 is 1
    // minute, 83 % 60 is 23 seconds, 834 % 10 is 4, so "1:23.4".
    if (ms < 0) ms = 0;
    const long long tenths = ms / 100;
    char text[48];
    std::snprintf(text, sizeof text, "%lld:%02lld.%lld", tenths / 600, tenths / 10 % 60, tenths % 10);
    return text;
}

std::string tenthsCell(const std::optional<long long>& ms) { return ms ? tenthsText(*ms) : ""; }

// A record's date as the game writes it ("2026-12-21 08:50:48 +0000") read by a person with no
// script: to the minute, with UTC named. The page's script puts it in the reader's own time
// zone and words ("3 days ago"), the whole date on hover.
std::string dateText(const std::string& date) {
    // Text too short to hold a day and a minute is shown unchanged.
    if (date.size() < 16) return date;
    // The zone starts at position 20, after the 19 characters of day and time and a space. "+0000"
    // or no zone is written as UTC, and any other is kept, as in "2026-12-21 08:50 +0200".
    const std::string zone = date.size() > 20 ? date.substr(20) : "";
    return date.substr(0, 16) + (zone == "+0000" || zone.empty() ? " UTC" : " " + zone);
}

// The whole date goes into data-date for the page's script, and the shortened one is the visible
// text. The tag and class are written unescaped, so they must come from the code, as they do in
// both callers.
std::string dateSpan(const std::string& date, const char* tag, const char* cls) {
    return std::string("<") + tag + " class=\"" + cls + "\" data-date=\"" + escapeHtml(date) + "\">" +
           escapeHtml(dateText(date)) + "</" + tag + ">";
}

// "first game" or "continued": where a run's game began in its session.
const char* startText(const RunRecord& run) {
    // An empty optional is tested first, because reading its value would be undefined.
    return !run.firstGame ? UnknownStartText : *run.firstGame ? FirstGameText : ContinuedText;
}

// Whether a run's game was its session's first, as the page's script reads it: "1", "0", or
// nothing when it is not known.
const char* firstGameDigit(const std::optional<bool>& first) { return !first ? "" : *first ? "1" : "0"; }

// A row's splits, opened under their summary: one block of lines, each a time (in tenths, right
// aligned to the widest) and the split's name, so a hundred rows stay a few elements each.
std::string splitList(const RunRecord& run) {
    const nlohmann::json splits = splitsOf(run);
    std::vector<std::string> times;
    size_t widest = 0;
    // A first pass writes every time, so that the widest is known before any line is padded. A
    // split without "ms" counts as 0.
    for (const auto& s : splits) {
        times.push_back(tenthsText(s.value("ms", 0LL)));
        widest = std::max(widest, times.back().size());
    }
    std::string html = "<details><summary>" + std::to_string(splits.size()) + " splits</summary><pre class=\"splits\">";
    // Spaces in front bring each time to the widest: beside "10:05.2", "0:59.9" gets one. The pre
    // element keeps these spaces and the line breaks.
    for (size_t i = 0; i < splits.size(); ++i)
        html += (i ? "\n" : "") + std::string(widest - times[i].size(), ' ') + times[i] + "  " +
                escapeHtml(splitText(splits[i].value("name", "")));
    return html + "</pre></details>";
}

// The words between percent signs are filled in by boardPage. %LIMIT% stands inside the form's
// tag, right after an attribute, so what replaces it must be empty or begin with a space.
const char* const SubmitForm =
    "<section id=\"submit\">\n<h2>%HEADING%</h2>\n<p>%HELP%</p>\n"
    "<form id=\"submit-form\"%LIMIT%>\n"
    "<label>Your name <input id=\"submit-name\" name=\"name\" required maxlength=\"24\" autocomplete=\"nickname\"></label>\n"
    "<label class=\"drop\" id=\"submit-drop\">Run record <input id=\"submit-file\" type=\"file\" accept=\".txt,text/plain\"></label>\n"
    "<button type=\"submit\">Submit</button>\n</form>\n"
    "<p id=\"submit-verdict\" role=\"status\"></p>\n"
    "<p class=\"aside\">From the command line: <code id=\"curl\">curl --data-binary @runs/best.txt -H 'Content-Type: text/plain' "
    "'<span id=\"board-address\">http://this-board</span>/api/runs?name=Your+Name'</code></p>\n</section>\n";

// Replaces every occurrence. The search goes on after the inserted text, so a replacement that
// contains the key does not loop. The key must not be empty, since an empty one is found at every
// position.
std::string replaced(std::string text, const std::string& key, const std::string& by) {
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + by.size()))
        text.replace(at, key.size(), by);
    return text;
}

const char* const EveryNameLink = "Every name";
const char* const LastPageLink = "Back to the list's last page";
const char* const EarlierLink = "Further up the board";
const char* const LaterLink = "Further down the board";
const char* const BestsText = "Each name's best run";
const char* const EveryRunText = "Every run";

// Works on its own copy, so the caller's view keeps its search while a link is built for another
// one.
ListView withSought(ListView view, const std::string& sought) {
    view.sought = sought;
    return view;
}

std::string runsText(long long n) { return std::to_string(n) + (n == 1 ? " run" : " runs"); }

// The search, the orders and the choice of each name's best or every run, above the table.
std::string listBar(const ListView& view, bool anyStart, const std::string& rules) {
    // Submitting a GET form replaces the query of its address with the form's fields, so the
    // rules, start, choice and order now shown travel as hidden fields. The position in the list
    // is left out, and a new search begins at the first page.
    std::string html = "<form id=\"find\" action=\"/\" method=\"get\"><input type=\"hidden\" name=\"rules\" value=\"" +
                       escapeHtml(rules) + "\">";
    if (anyStart) html += "<input type=\"hidden\" name=\"start\" value=\"any\">";
    if (view.all) html += "<input type=\"hidden\" name=\"all\" value=\"1\">";
    // The order by time is the default and is left out, as listQuery does, so the form and the
    // links lead to the same addresses.
    if (view.sort != "time") html += "<input type=\"hidden\" name=\"sort\" value=\"" + escapeHtml(view.sort) + "\">";
    html += "<label>Find a name <input type=\"search\" name=\"name\" maxlength=\"24\" value=\"" + escapeHtml(view.sought) +
            "\"></label> <button type=\"submit\">Find</button>";
    // Only while a name is sought is there a link that drops the search and keeps the rest of the
    // view.
    if (!view.sought.empty())
        html += " <a href=\"" + escapeHtml(listQuery("/", withSought(view, ""), anyStart, rules, 0)) + "\">" + EveryNameLink +
                "</a>";
    html += "</form>\n<p id=\"sort\">Sorted by ";
    const struct {
        const char* sort;
        const char* text;
    } sorts[] = {{"time", "in-game time"}, {"date", "date, newest first"}, {"clock", "the clock's time"}};
    // The order in use is bold text and the others are links. Each link copies the view and
    // changes only its order, starting from the first page, because a position in one order means
    // nothing in another.
    for (size_t i = 0; i < sizeof sorts / sizeof sorts[0]; ++i) {
        html += i ? " &middot; " : "";
        ListView other = view;
        other.sort = sorts[i].sort;
        html += view.sort == sorts[i].sort ? std::string("<b>") + sorts[i].text + "</b>"
                                           : "<a href=\"" + escapeHtml(listQuery("/", other, anyStart, rules, 0)) + "\">" +
                                                 sorts[i].text + "</a>";
    }
    ListView other = view;
    // The same view with the choice turned round: the sentence names what is listed now, and the
    // link names what it leads to.
    other.all = !view.all;
    html += std::string(". ") + (view.all ? EveryRunText : BestsText) + " listed: <a id=\"bests\" href=\"" +
            escapeHtml(listQuery("/", other, anyStart, rules, 0)) + "\">" + (view.all ? BestsText : EveryRunText) +
            " instead</a>.</p>\n";
    return html;
}

// The links to the pages before and after this one, and which runs of how many it shows.
std::string pager(const ListView& view, long long shown, bool anyStart, const std::string& rules) {
    // Takes for granted that at least one run is shown, as boardPage calls it only for a list that
    // is not empty.
    std::string html = "<nav id=\"pages\">";
    // The step back stops at 0, so a hand-written position such as 30 with 100 runs a page leads
    // to the first page, not to -70.
    if (view.from > 0)
        html += "<a rel=\"prev\" href=\"" +
                escapeHtml(listQuery("/", view, anyStart, rules, std::max(0LL, view.from - view.pageRuns))) + "\">" +
                EarlierLink + "</a> ";
    // Positions count from 0 and the text counts from 1. With from 100, 50 shown and 150 in all,
    // it reads "101-150 of 150 runs", and there is no link onward, since 100 + 50 is not less than
    // 150.
    html += "<span>" + std::to_string(view.from + 1) + (shown > 1 ? "-" + std::to_string(view.from + shown) : "") +
            " of " + runsText(view.total) + "</span>";
    if (view.from + shown < view.total)
        html += " <a rel=\"next\" href=\"" + escapeHtml(listQuery("/", view, anyStart, rules, view.from + shown)) + "\">" +
                LaterLink + "</a>";
    return html + "</nav>\n";
}

// The seconds since 1970 of a date as the game writes it ("2026-12-21 08:50:48 +0000", or the day
// alone), or -1 for text that is not one.
long long secondsOf(const std::string& date) {
    // Reads exactly n digits at a position, and fails when the text ends early or holds anything
    // else there.
    const auto digits = [&](size_t at, size_t n, long long& into) {
        if (date.size() < at + n) return false;
        into = 0;
        for (size_t i = at; i < at + n; ++i) {
            if (date[i] < '0' || date[i] > '9') return false;
            into = into * 10 + (date[i] - '0');
        }
        return true;
    };
    long long y, m, d, hh = 0, mm = 0, ss = 0, zh = 0, zm = 0;
    if (!digits(0, 4, y) || !digits(5, 2, m) || !digits(8, 2, d) || m < 1 || m > 12 || d < 1 || d > 31) return -1;
    // A text too short for a time of day keeps the zeros set above and means midnight. One long
    // enough must have digits in all three places.
    if (date.size() >= 19 && (!digits(11, 2, hh) || !digits(14, 2, mm) || !digits(17, 2, ss))) return -1;
    long long zone = 0;
    // The zone is a distance from UTC and is subtracted at the end: "+0200" gives 7200, so 08:50
    // there is 06:50 UTC. Without a readable zone the time counts as UTC.
    if (date.size() >= 25 && digits(21, 2, zh) && digits(23, 2, zm)) zone = (zh * 60 + zm) * 60 * (date[20] == '-' ? -1 : 1);
    // Days from 1970-01-01 of the proleptic Gregorian calendar.
    const long long yy = y - (m <= 2), era = yy / 400, yoe = yy - era * 400;
    // Years are counted from March, so January and February belong to the year before and a leap
    // day comes last. For 2026-12-21: era 5, yoe 26, doy 275 + 20 = 295, doe 9490 + 6 + 295 =
    // 9791.
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1, doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 146097 is the number of days in 400 years, and 719468 the days from 0000-03-01 to
    // 1970-01-01. The example above gives 730485 + 9791 - 719468 = 20808 days.
    const long long days = era * 146097 + doe - 719468;
    return days * 86400 + hh * 3600 + mm * 60 + ss - zone;
}

// The plot's own units; a phone's column shows it at three quarters, its labels still readable.
const int PlotWidth = 480, PlotHeight = 200, PlotMargin = 36, PlotLeft = 84, PlotFontSize = 16;  // the left margin holds the times
// A point's link is a square this wide around it, unseen: a finger's 44 px on a phone's column.
const int PlotTarget = 60;

// The player's in-game times by date, drawn here: a line through the runs in the order they were
// recorded, each a point that links to its run; the best marked. Runs whose dates cannot be read
// (or all of one moment) are spaced evenly instead.
std::string timesPlot(const std::vector<RunRecord>& runs, size_t best) {
    // Needs at least one run, and `best` must be a position in `runs`. `when` holds one place on
    // the time line for each run, in the same order as `runs`.
    std::vector<long long> when;
    bool byDate = runs.size() > 1;
    for (const RunRecord& run : runs) {
        when.push_back(secondsOf(run.date));
        // One unreadable date turns the date scale off for the whole plot, since a -1 among real
        // seconds would squeeze all other points to one side.
        byDate = byDate && when.back() >= 0;
    }
    if (byDate && *std::min_element(when.begin(), when.end()) == *std::max_element(when.begin(), when.end())) byDate = false;
    if (!byDate)
        for (size_t i = 0; i < runs.size(); ++i) when[i] = static_cast<long long>(i);
    // The lowest starts at -1, meaning none yet, so the first run's time replaces it.
    long long lowMs = -1, highMs = -1;
    for (const RunRecord& run : runs) {
        const long long ms = msOf(run.inGameMs);
        lowMs = lowMs < 0 ? ms : std::min(lowMs, ms);
        highMs = std::max(highMs, ms);
    }
    const long long first = *std::min_element(when.begin(), when.end()), last = *std::max_element(when.begin(), when.end());
    // With the sizes above, the drawing area is 360 wide and 128 high.
    const double w = PlotWidth - PlotLeft - PlotMargin, h = PlotHeight - 2 * PlotMargin;
    // Maps a run's moment onto the width. When all are equal, as with a single run, the point goes
    // to the middle, which also avoids a division by zero.
    const auto x = [&](size_t i) {
        return PlotLeft + (last > first ? w * static_cast<double>(when[i] - first) / static_cast<double>(last - first) : w / 2);
    };
    // SVG counts y downwards, so the slowest time lies at the top, y 36, and the fastest at the
    // bottom, y 164. Between 60000 and 120000 ms, 90000 lies at 36 + 128 / 2 = 100.
    const auto y = [&](size_t i) {
        const long long ms = msOf(runs[i].inGameMs);
        return PlotMargin + (highMs > lowMs ? h * static_cast<double>(highMs - ms) / static_cast<double>(highMs - lowMs) : h / 2);
    };
    char number[64];
    // The buffer is shared by all calls, but each returns its own string, so several calls can
    // stand in one expression.
    const auto at = [&](double v) {
        std::snprintf(number, sizeof number, "%.1f", v);
        return std::string(number);
    };
    std::string svg = "<svg id=\"plot\" viewBox=\"0 0 " + std::to_string(PlotWidth) + " " + std::to_string(PlotHeight) +
                      "\" role=\"img\" aria-label=\"In-game times by date\" fill=\"none\" stroke=\"currentColor\">\n";
    svg += "<title>In-game times by date: higher is slower</title>\n";
    svg += "<line x1=\"" + at(PlotLeft) + "\" y1=\"" + at(PlotHeight - PlotMargin) + "\" x2=\"" + at(PlotWidth - PlotMargin) +
           "\" y2=\"" + at(PlotHeight - PlotMargin) + "\" stroke-width=\"1\"/>\n";
    svg += "<line x1=\"" + at(PlotLeft) + "\" y1=\"" + at(PlotMargin) + "\" x2=\"" + at(PlotLeft) + "\" y2=\"" +
           at(PlotHeight - PlotMargin) + "\" stroke-width=\"1\"/>\n";
    // The svg element sets no fill and a stroke for everything in it, so a text must set both back
    // to be drawn as letters and not as outlines. It escapes its text, and callers pass it plain.
    const auto label = [&](double lx, double ly, const char* anchor, const std::string& text) {
        return "<text x=\"" + at(lx) + "\" y=\"" + at(ly) + "\" text-anchor=\"" + anchor +
               "\" fill=\"currentColor\" stroke=\"none\" font-size=\"" + std::to_string(PlotFontSize) + "\">" + escapeHtml(text) + "</text>\n";
    };
    // Dropping the last two digits turns thousandths into tenths: "1:23.456" becomes "1:23.4".
    svg += label(PlotLeft - 10, PlotMargin + 4, "end", clockText(highMs).substr(0, clockText(highMs).size() - 2));
    svg += label(PlotLeft - 10, PlotHeight - PlotMargin + 4, "end", clockText(lowMs).substr(0, clockText(lowMs).size() - 2));
    size_t firstRun = 0, lastRun = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        // Of runs at the same moment, the first in the list is kept as the earliest and the last
        // as the latest. They are the same run only when there is a single one, and then the
        // second label is left out.
        if (when[i] < when[firstRun]) firstRun = i;
        if (when[i] >= when[lastRun]) lastRun = i;
    }
    // The first ten characters are the day. The label shows them even when the dates could not be
    // read and the points are spaced evenly.
    svg += label(PlotLeft, PlotHeight - PlotMargin + 24, "start", runs[firstRun].date.substr(0, 10));
    if (lastRun != firstRun)
        svg += label(PlotWidth - PlotMargin, PlotHeight - PlotMargin + 24, "end", runs[lastRun].date.substr(0, 10));
    std::vector<size_t> order(runs.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // The line must go from left to right whatever order the runs come in. A stable sort keeps
    // runs of one moment in the order of the list.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return when[a] < when[b]; });
    svg += "<polyline stroke-width=\"2\" points=\"";
    for (size_t n = 0; n < order.size(); ++n) svg += (n ? " " : "") + at(x(order[n])) + "," + at(y(order[n]));
    svg += "\"/>\n";
    // Points are drawn after the line and so lie over it. The best run's circle is larger and
    // filled. pointer-events is needed because a square with neither fill nor stroke would
    // otherwise not be clicked, and where squares overlap, the later run's is on top.
    for (size_t i = 0; i < runs.size(); ++i) {
        const std::string title = "<title>" + escapeHtml(runs[i].date) + ": " + timeCell(runs[i].inGameMs) + "</title>";
        // The square lies over the point, and says what the point says.
        svg += "<a href=\"/runs/" + std::to_string(runs[i].id) + "\"><circle cx=\"" + at(x(i)) + "\" cy=\"" + at(y(i)) +
               "\" r=\"" + (i == best ? "7" : "5") + "\" fill=\"" + (i == best ? "currentColor" : "none") +
               "\" stroke-width=\"2\">" + title + "</circle><rect x=\"" + at(x(i) - PlotTarget / 2.0) + "\" y=\"" +
               at(y(i) - PlotTarget / 2.0) + "\" width=\"" + at(PlotTarget) + "\" height=\"" + at(PlotTarget) +
               "\" stroke=\"none\" pointer-events=\"all\">" + title + "</rect></a>\n";
    }
    return svg + "</svg>\n";
}

}  // namespace

// Percent-encodes each byte except the letters, digits and four signs that may stand unescaped
// anywhere in an address. A space becomes "%20", a slash "%2F", and the two bytes of a UTF-8 é
// "%C3%A9".
std::string addressPart(const std::string& text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : text) {
        // Where char is signed, a byte above 127 would be negative, and its shifted value would
        // index outside the digits.
        const unsigned char c = static_cast<unsigned char>(ch);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
            c == '~')
            out += ch;
        else
            out += std::string("%") + digits[c >> 4] + digits[c & 15];
    }
    return out;
}

std::string playerAddress(const std::string& name) { return "/players/" + addressPart(name); }

// Builds the address of one page of the list; settings at their default are left out. Rules 7 with
// every run listed from position 100 give "?rules=7&all=1&from=100" after the base. Its ampersands
// are plain, so the callers here pass it through escapeHtml before writing it into a link.
std::string listQuery(const std::string& base, const ListView& view, bool anyStart, const std::string& rules, long long from) {
    std::string q = base + "?rules=" + addressPart(rules);
    if (anyStart) q += "&start=any";
    if (view.all) q += "&all=1";
    if (!view.sought.empty()) q += "&name=" + addressPart(view.sought);
    if (view.sort != "time") q += "&sort=" + addressPart(view.sort);
    if (from > 0) q += "&from=" + std::to_string(from);
    return q;
}

// `places` runs parallel to `runs`, while `best` and `improvements` are positions in `runs`. There
// must be at least one run, since runs[best] is read at once.
std::string playerPage(const std::string& name, const std::vector<RunRecord>& runs, const std::vector<long long>& places, size_t best,
                       const std::vector<size_t>& improvements, const BoardInfo& info) {
    const RunRecord& top = runs[best];
    std::string body = "<h1>" + escapeHtml(name) + "</h1>\n";
    // The place is said to be among first games only when the best run is known to be one. A
    // continued game and one of unknown start both count among every run.
    body += "<p id=\"player-best\">Best run: <a href=\"/runs/" + std::to_string(top.id) + "\"><b>" + timeCell(top.inGameMs) +
            "</b></a> in the game, place " + std::to_string(places[best]) + " among " +
            (top.firstGame.value_or(false) ? "first games" : "every run") + ", recorded " + escapeHtml(top.date) + "; " +
            runsText(static_cast<long long>(runs.size())) + " of rules " + escapeHtml(info.shownRules) + " verified.</p>\n";
    // The list includes the first time set, which bettered nothing. Three entries are therefore
    // two bettered times, and a single entry writes no paragraph.
    if (improvements.size() > 1) {
        body += "<p id=\"player-improved\">The best bettered " + std::to_string(improvements.size() - 1) +
                (improvements.size() == 2 ? " time" : " times") + ":";
        // Starts at the second entry, so that each can be set against the one before it. The
        // difference is the older time less the newer, which comes out positive when the newer is
        // faster.
        for (size_t n = 1; n < improvements.size(); ++n) {
            const RunRecord& before = runs[improvements[n - 1]];
            const RunRecord& after = runs[improvements[n]];
            body += std::string(n > 1 ? ";" : "") + " " + timeCell(before.inGameMs) + " to <a href=\"/runs/" +
                    std::to_string(after.id) + "\">" + timeCell(after.inGameMs) + "</a> (" +
                    clockText(msOf(before.inGameMs) - msOf(after.inGameMs)) + " faster, " +
                    escapeHtml(after.date.substr(0, 10)) + ")";
        }
        body += ".</p>\n";
    }
    body += timesPlot(runs, best);
    // Four columns, narrow enough for a phone: the day (the whole date on hover), and a continued
    // game marked beside its time.
    body += "<table id=\"player-runs\">\n<thead><tr><th>Date</th><th>In-game time</th><th title=\"The player's clock, as claimed\">Clock</th>"
            "<th>Place</th></tr></thead>\n<tbody>\n";
    // A row is marked beside its time unless the run is known to be a first game, so one of
    // unknown start reads "not known". The times need no escaping, since clockText writes only
    // digits and signs that HTML leaves alone.
    for (size_t i = 0; i < runs.size(); ++i)
        body += std::string("<tr") + (i == best ? " class=\"best\"" : "") + "><td class=\"time date\" title=\"" + escapeHtml(runs[i].date) +
                "\">" + escapeHtml(runs[i].date.substr(0, 10)) + "</td><td class=\"time\"><a href=\"/runs/" +
                std::to_string(runs[i].id) + "\">" + timeCell(runs[i].inGameMs) + "</a>" +
                (runs[i].firstGame.value_or(false) ? "" : std::string(" <span class=\"start\">") + startText(runs[i]) + "</span>") +
                "</td><td class=\"time claim\">" + timeCell(runs[i].realMs) + "</td><td>" + std::to_string(places[i]) +
                "</td></tr>\n";
    body += "</tbody>\n</table>\n";
    // The name is passed unescaped because page() escapes the title. Escaping it here too would
    // show the entities as text.
    return page(name + " - " + BoardTitle, body, info);
}

// Goes through the text once, so the ampersand of an inserted entity is not escaped again. Both
// kinds of quotes are replaced, which makes the result fit for attribute values as well as for
// text. Bytes of UTF-8 characters pass unchanged.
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

// Writes M:SS.mmm, with minutes that do not turn into hours: 83456 is "1:23.456" and 3723004 is
// "62:03.004". The sign is taken off first, because the remainders of a negative number would be
// negative too: -1500 is "-0:01.500".
std::string clockText(long long ms) {
    const char* sign = ms < 0 ? "-" : "";
    if (ms < 0) ms = -ms;
    char text[48];
    std::snprintf(text, sizeof text, "%s%lld:%02lld.%03lld", sign, ms / 60000, ms / 1000 % 60, ms % 1000);
    return text;
}

// Writes the list it is handed in the order it comes. The table shows `runs`, one page of the
// list, while `view.total` counts the whole list, and the two together decide which of the
// messages below appears.
std::string boardPage(const std::vector<ListedRun>& runs, const ListView& view, bool anyStart, const BoardInfo& info) {
    std::string body = std::string("<h1>") + BoardTitle + "</h1>\n<p>" + BoardLead + "</p>\n";
    body += std::string("<p id=\"start\">") + (anyStart ? AnyStartLead : FirstGamesLead) + " <a href=\"/?rules=" +
            escapeHtml(info.shownRules) + (anyStart ? "" : "&amp;start=any") + "\">" +
            (anyStart ? FirstGamesLink : AllRunsLink) + "</a></p>\n";
    // A board of its own for each rules number: runs of other rules played another game.
    std::string others;
    // Only the other rules numbers become links. When there are none, the "; also" is left out
    // with them.
    for (const std::string& rules : info.rulesKept)
        if (rules != info.shownRules)
            others += " <a href=\"/?rules=" + escapeHtml(rules) + "\">rules " + escapeHtml(rules) + "</a>";
    body += "<p id=\"rules\">Runs of rules <b>" + escapeHtml(info.shownRules) + "</b>" +
            (others.empty() ? "" : "; also" + others) + ".</p>\n";
    body += listBar(view, anyStart, info.shownRules);
    // An empty list has two causes with different messages: nothing verified yet, or a search that
    // matched no name. The second offers a link that drops the search.
    if (view.total == 0 && view.sought.empty()) {
        body += std::string("<p id=\"no-runs\">") + NoRunsYet + "</p>\n";
    } else if (view.total == 0) {
        body += "<p id=\"no-runs\">No name here holds \"" + escapeHtml(view.sought) + "\". <a href=\"" +
                escapeHtml(listQuery("/", withSought(view, ""), anyStart, info.shownRules, 0)) + "\">" + EveryNameLink +
                "</a></p>\n";
    } else if (runs.empty()) {
        // Past the end of the list: a sentence and the way back, not an empty table.
        const long long last = (view.total - 1) / view.pageRuns * view.pageRuns;
        // With 200 runs at 100 a page, (200 - 1) / 100 * 100 is 100, the page of runs 101 to 200.
        // Dividing 200 itself would lead to position 200, another empty page.
        body += "<p id=\"no-runs\">The list ends before this page: it holds " + runsText(view.total) + ". <a href=\"" +
                escapeHtml(listQuery("/", view, anyStart, info.shownRules, last)) + "\">" + LastPageLink + "</a></p>\n";
    } else {
        // Place, name and in-game time on every screen; the splits, date, version and clock where
        // the screen is wide enough (the run's page has them all). The rules are the board's own,
        // named above the table.
        body += std::string("<table id=\"board\"") + (anyStart ? " class=\"any-start\"" : "") +
                ">\n<thead><tr><th class=\"place\">Place</th><th class=\"name\">Name</th><th class=\"time\">In-game time</th>"
                "<th class=\"splits\">Splits</th><th class=\"date\">Date</th><th class=\"version\">Version</th>"
                "<th class=\"time claim\">Clock (claimed)</th>";
        // The heading and the cell further down hang on the same condition and must change
        // together, or the columns no longer line up. Among first games alone the column would say
        // the same in each row.
        if (anyStart) body += "<th class=\"start\">Start</th>";
        body += "</tr></thead>\n<tbody>\n";
        for (const ListedRun& listed : runs) {
            const RunRecord& run = listed.run;
            body += "<tr><td class=\"place\"><a href=\"/runs/" + std::to_string(run.id) + "\">" +
                    std::to_string(listed.place) + "</a></td><td class=\"name\"><a href=\"" +
                    escapeHtml(playerAddress(run.name)) + "\">" + escapeHtml(run.name) +
                    "</a></td><td class=\"time\">" + tenthsCell(run.inGameMs) + "</td><td class=\"splits\">" +
                    splitList(run) + "</td>" + dateSpan(run.date, "td", "date") + "<td class=\"version\">" +
                    escapeHtml(run.version) + "</td><td class=\"time claim\">" + tenthsCell(run.realMs) + "</td>";
            if (anyStart) body += std::string("<td class=\"start\">") + startText(run) + "</td>";
            body += "</tr>\n";
        }
        body += "</tbody>\n</table>\n";
        // The number of rows on this page, not the page size, so the last page names the runs it
        // really shows.
        body += pager(view, static_cast<long long>(runs.size()), anyStart, info.shownRules);
    }
    // The largest record the board takes, for the page to refuse a larger file before sending it.
    const std::string limit =
        info.maxRecordBytes > 0 ? " data-max-bytes=\"" + std::to_string(info.maxRecordBytes) + "\"" : std::string();
    // The limit is put in last and is an attribute of its own with a leading space. When no limit
    // is known it is empty, and the form carries no data-max-bytes.
    body += replaced(replaced(replaced(SubmitForm, "%HEADING%", SubmitHeading), "%HELP%", SubmitHelp), "%LIMIT%", limit);
    return page(BoardTitle, body, info);
}

// `best` may be null, and then the splits are shown without anything to compare. `place` is used
// in the sentence for a verified run and handed to the script in the comparison form.
std::string runPage(const RunRecord& run, long long place, const RunRecord* best, const BoardInfo& info) {
    const std::string id = std::to_string(run.id);
    std::string body = "<h1>" + escapeHtml(run.name) + "</h1>\n";
    const RunState state = run.state;
    if (state == RunState::Verified) {
        body += "<p id=\"run-state\" class=\"verified\">Place " + std::to_string(place) +
                (run.firstGame.value_or(false) ? " among first games" : " among every run") + ", in-game time <b>" +
                timeCell(run.inGameMs) + "</b>, verified by replaying it; the player's clock said " +
                timeCell(run.realMs) + ".</p>\n";
        // Comparing the optional with true and with false leaves a third case, because an empty
        // one equals neither.
        body += std::string("<p id=\"run-start\">Its game: ") +
                (run.firstGame == true    ? "the first of its session."
                 : run.firstGame == false ? "continued, begun after another game of its session, in the world that "
                                              "one left."
                                            : "where it began in its session is not known (verified before the board "
                                              "asked).") +
                "</p>\n";
    } else if (state == RunState::Refused) {
        // The reason comes from outside the pages and is escaped; the text before it is the page's
        // own.
        body += std::string("<p id=\"run-state\" class=\"refused\">") + RefusedText + escapeHtml(run.reason) + "</p>\n";
    } else if (state == RunState::Waiting) {
        body += std::string("<p id=\"run-state\" class=\"queued\">") + NoVerifierText + escapeHtml(run.reason) +
                NoVerifierHelp + "</p>\n";
    } else {
        // Any state not named above is shown as waiting. This is the one state that carries
        // data-poll, the address under which the script can ask about the run.
        body += std::string("<p id=\"run-state\" class=\"queued\" data-poll=\"/api/runs/") + id + "\">" + WaitingText +
                "</p>\n";
    }
    body += "<p>Recorded " + dateSpan(run.date, "span", "date") + " with " + escapeHtml(run.version) +
            (run.rules.empty() ? "" : ", rules " + escapeHtml(run.rules)) + ". <a id=\"download\" href=\"/runs/" + id + ".txt\" download>Download the record</a>";
    if (info.playable)
        body += " &middot; <a id=\"watch\" href=\"/play/?watch=/runs/" + id + ".txt\">Watch</a> &middot; <a id=\"race\" " +
                "href=\"/play/?shadow=/runs/" + id + ".txt\">Race</a>";
    body += "</p>\n";
    // Without a best run the second list is an empty array, so the loop below finds no match and
    // needs no test for null.
    const nlohmann::json splits = splitsOf(run), bestSplits = best ? splitsOf(*best) : nlohmann::json::array();
    // Shown when the two starts differ, also when only one of them is known. Two unknown starts
    // compare as equal and bring no remark.
    if (!splits.empty() && best && best->firstGame != run.firstGame)
        body += std::string("<p id=\"other-start\">The best run it is compared with was ") +
                (best->firstGame == true ? "a first game" : best->firstGame == false ? "a continued game" : "of a start not known") +
                ": the two began differently.</p>\n";
    // A run without readable splits gets neither the form nor the table. The form starts hidden,
    // so a reader without the script does not see a control that does nothing.
    if (!splits.empty()) {
        // The page's script sets another run beside this one when the player picks it.
        body += "<form id=\"compare\" hidden data-run=\"" + id + "\" data-place=\"" + std::to_string(place) +
                "\" data-rules=\"" + escapeHtml(run.rules) + "\" data-first-game=\"" + firstGameDigit(run.firstGame) +
                "\" data-name=\"" + escapeHtml(run.name) + "\"" +
                (best ? " data-best=\"" + std::to_string(best->id) + "\"" : "") +
                "><label>Compare with run <input id=\"compare-id\" inputmode=\"numeric\" pattern=\"[0-9]+\" size=\"6\" "
                "required></label> <button type=\"submit\">Compare</button> <span id=\"compare-picks\"></span>"
                "<span id=\"compare-verdict\" role=\"status\"></span></form>\n";
        body += "<table id=\"splits\">\n<thead><tr><th>Split</th><th>This run</th><th id=\"other-run\">Best run</th>"
                "<th>Difference</th></tr></thead>\n<tbody>\n";
        // Splits are matched by name and not by position, so a run with other splits, or the same
        // in another order, is still compared rightly.
        for (const auto& s : splits) {
            const std::string name = s.value("name", "");
            const long long ms = s.value("ms", 0LL);
            // -1 means the best run has no split of this name. The best time and the difference
            // then stay empty.
            long long bestMs = -1;
            for (const auto& b : bestSplits)
                if (b.value("name", "") == name) bestMs = b.value("ms", 0LL);
            std::string difference, kind;
            if (bestMs >= 0) {
                // clockText writes a minus but no plus, so the plus is added here: 65000 against
                // 63500 gives "+0:01.500" and the class behind, the reverse "-0:01.500" and ahead.
                // Equal times read "+0:00.000" and even.
                difference = (ms >= bestMs ? "+" : "") + clockText(ms - bestMs);
                kind = ms < bestMs ? "ahead" : ms > bestMs ? "behind" : "even";
            }
            body += "<tr><td>" + escapeHtml(splitText(name)) + "</td><td class=\"time\">" + clockText(ms) +
                    "</td><td class=\"time\">" + (bestMs >= 0 ? clockText(bestMs) : "") + "</td><td class=\"time " + kind +
                    "\">" + difference + "</td></tr>\n";
        }
        body += "</tbody>\n</table>\n";
    }
    // The form has no address to send to, only the run's number in data-run; its verdict goes into
    // the empty span at the end. It is written for each state, so a refused or waiting run can be
    // removed too.
    body += std::string("<form id=\"delete-form\" data-run=\"") + id + "\"><p>" + DeleteHelp +
            "</p><label>Token <input id=\"delete-token\" required autocomplete=\"off\"></label> "
            "<button type=\"submit\">Remove this run</button><span id=\"delete-verdict\" role=\"status\"></span></form>\n";
    return page(run.name + " - " + BoardTitle, body, info);
}

std::string notFoundPage(const std::string& what, const BoardInfo& info) {
    // The title and heading are fixed, and only `what` is escaped, as it may hold text from the
    // request.
    return page("Not here", "<h1>Not here</h1>\n<p>" + escapeHtml(what) + "</p>\n", info);
}
