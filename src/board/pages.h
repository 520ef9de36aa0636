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

// The board: `runs` are RunById's columns, best first, from place `firstPlace`: first games only,
// or every run with each one's start when `anyStart`.
std::string boardPage(const Rows& runs, long long firstPlace, bool more, bool anyStart, const BoardInfo& info);
// One run, with its splits against the best run's (`best` empty when there is none).
std::string runPage(const Row& run, long long place, const Row& best, const BoardInfo& info);
std::string notFoundPage(const std::string& what, const BoardInfo& info);
