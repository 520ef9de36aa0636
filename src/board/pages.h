// The board's HTML pages, made on the server with every outside text escaped, and the page
// assets of src/board/assets/ compiled in.
#pragma once

#include <string>
#include <vector>

#include "board/store.h"

struct BoardAsset {
    const char* name;
    const char* text;
};
extern const BoardAsset BoardAssets[];
extern const int BoardAssetCount;

// What the pages say about the board itself: what it verifies (the newest rules first named, then
// every runner's), the rules numbers of its verified runs, and the one a page lists.
struct RunnerInfo {
    std::string version, rules, data;
};
struct BoardInfo {
    std::string version, rules, data;
    std::vector<RunnerInfo> runners;
    std::vector<std::string> rulesKept;
    std::string shownRules;
    bool playable = false;  // a web build is served under /play/
    long long waiting = 0;  // runs in the queue
    long long maxRecordBytes = 0;  // the largest record the board takes (0: not said)
};

std::string escapeHtml(const std::string& text);
// M:SS.mmm, as the board shows every time.
std::string clockText(long long ms);

// A list of the board as it is asked for: each name's best or every run, the names sought, its
// order, and which of its runs a page shows.
struct ListView {
    bool all = false;           // every run, not only each name's best
    std::string sought;         // a part of the names listed, any case; empty: every name
    std::string sort = "time";  // "time" (fastest first), "date" (newest first) or "clock" (the claimed time)
    long long from = 0;         // the first run shown, counted from 0
    long long total = 0;        // the runs of the whole list
    long long pageRuns = 100;   // runs a page shows
};

// The address of the list `view` from its run `from`: `base` with what differs from the board's
// own list in its query (not escaped for HTML).
std::string listQuery(const std::string& base, const ListView& view, bool anyStart, const std::string& rules, long long from);
// Text as a part of an address: every byte but letters, digits and -._~ as %XX.
std::string addressPart(const std::string& text);
// The address of a name's page.
std::string playerAddress(const std::string& name);

// The board: `runs` as `view` lists them: first games only, or every run with each one's start
// when `anyStart`.
std::string boardPage(const std::vector<ListedRun>& runs, const ListView& view, bool anyStart, const BoardInfo& info);
// A player's page: the name's runs oldest first, with their places, its best one and those that
// bettered its best, and a plot of their times by date.
std::string playerPage(const std::string& name, const std::vector<RunRecord>& runs, const std::vector<long long>& places, size_t best,
                       const std::vector<size_t>& improvements, const BoardInfo& info);
// One run, with its splits against the best run's (`best` null when there is none).
std::string runPage(const RunRecord& run, long long place, const RunRecord* best, const BoardInfo& info);
std::string notFoundPage(const std::string& what, const BoardInfo& info);
