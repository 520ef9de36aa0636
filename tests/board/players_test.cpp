// The board as its players use it: each name's best run with shared places, the players' pages,
// names that belong to whoever first took them, copies of another's run, and the lists found,
// sorted and paged both ways. Over SQLite and over the PostgreSQL pg_virtualenv started, with a
// verifier written for the test that verifies whatever time and date a record says at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <pqxx/pqxx>
#include <sqlite3.h>
#include <thread>

#include "board_support.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Verifies every record at the in-game time, clock time and date its header says, as a first
// game of rules 2.
const char* const SayingVerifier =
    "#!/bin/sh\n"
    "if [ \"$1\" = --identity ]; then echo '{}'; exit 0; fi\n"
    "for record; do :; done\n"
    "ms=$(sed -n 's/^# in-game: .*(\\([0-9]*\\) ms)$/\\1/p' \"$record\")\n"
    "real=$(sed -n 's/^# clock-said: //p' \"$record\")\n"
    "date=$(sed -n 's/^# date-said: //p' \"$record\")\n"
    "echo \"{\\\"verdict\\\": \\\"verified\\\", \\\"reason\\\": \\\"\\\", \\\"record\\\": \\\"run\\\", \\\"finished\\\": true, "
    "\\\"inGameMs\\\": $ms, \\\"claimedInGameMs\\\": $ms, \\\"realMs\\\": $real, \\\"splits\\\": [{\\\"name\\\": \\\"finish\\\", "
    "\\\"ms\\\": $ms}], \\\"version\\\": \\\"v0.4\\\", \\\"data\\\": \\\"bbbb\\\", \\\"rules\\\": 2, \\\"date\\\": \\\"$date\\\", "
    "\\\"firstGame\\\": true}\"\n";

// A record of a game of its own that says its times and its date (the day of December 2026).
std::string sayingRecord(long long inGameMs, int day, long long clockMs = 0) {
    static int made = 0;
    char date[32];
    std::snprintf(date, sizeof date, "2026-12-%02d 10:00:00 +0000", day);
    return "# Tumblewick run record\n# run-start: 0\n# in-game: 0:00.0 (" + std::to_string(inGameMs) +
           " ms)\n# clock-said: " + std::to_string(clockMs ? clockMs : inGameMs + 1000) + "\n# date-said: " + date +
           "\nwait " + std::to_string(++made) + "\n";
}

std::string query(const std::string& text) { return httplib::detail::encode_query_param(text); }

Answer submitWithKey(const Board& b, const std::string& record, const std::string& name, const std::string& key) {
    return request(b, "POST", "/api/runs?name=" + query(name), record, {{"X-Name-Key", key}});
}

// The names of a list's runs and their places, in the order listed.
std::vector<std::pair<std::string, long long>> placesOf(const json& runs) {
    std::vector<std::pair<std::string, long long>> listed;
    for (const json& run : runs) listed.emplace_back(run["name"], run["place"]);
    return listed;
}

class PlayersOver : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (GetParam() == "postgresql" && !postgresHere()) GTEST_SKIP() << "no PostgreSQL here: run under pg_virtualenv";
        store = freshStore(GetParam());
        const std::string verifier = store.folder + "/saying.sh";
        std::ofstream(verifier) << SayingVerifier;
        fs::permissions(verifier, fs::perms::owner_all);
        board = std::make_unique<Board>(
            startBoard(store.where, {"--replay", verifier, "--submits-per-minute", "0", "--requests-per-minute", "0"}));
    }
    void TearDown() override {
        if (board) stopBoard(*board, SIGKILL);
        dropStore(store);
    }
    // Submits the run under the name (with its key once it has one) and waits for its verdict,
    // which must be verified; gives its id.
    long long verified(const std::string& record, const std::string& name) {
        const Answer a = submitOnly(*board, record, name);
        const long long id = a.body.value("id", 0LL);
        const json run = a.status == 202 ? settledRun(*board, id) : a.body;
        EXPECT_EQ(run.value("state", ""), "verified") << a.text;
        return id;
    }
    Answer get(const std::string& path) { return request(*board, "GET", path); }
    Store store;
    std::unique_ptr<Board> board;
};

std::string storeName(const testing::TestParamInfo<std::string>& info) {
    return info.param == "sqlite" ? "Sqlite" : "Postgres";
}

// ---------------------------------------------------------------------------------------------

// The board shows each name once, at its best; equal times share a place, the one who got there
// first listed first; every run when asked, each with its place, on the page as in the API.
TEST_P(PlayersOver, EachNamesBestIsListedOnceAndEqualTimesSharePlaces) {
    const long long adaSlow = verified(sayingRecord(2000, 1), "Ada");
    verified(sayingRecord(1200, 2), "Bob");
    const long long adaBest = verified(sayingRecord(1200, 3), "Ada");
    verified(sayingRecord(1500, 4), "Cy");
    using Listed = std::vector<std::pair<std::string, long long>>;
    const struct {
        const char* path;
        Listed listed;
    } lists[] = {
        {"/api/runs?rules=2", {{"Bob", 1}, {"Ada", 1}, {"Cy", 3}}},
        {"/api/runs?rules=2&start=any", {{"Bob", 1}, {"Ada", 1}, {"Cy", 3}}},
        {"/api/runs?rules=2&all=1", {{"Bob", 1}, {"Ada", 1}, {"Cy", 3}, {"Ada", 4}}},
        {"/api/runs?rules=2&all=1&start=any", {{"Bob", 1}, {"Ada", 1}, {"Cy", 3}, {"Ada", 4}}},
    };
    for (const auto& l : lists) {
        const Answer list = get(l.path);
        EXPECT_EQ(placesOf(list.body["runs"]), l.listed) << l.path << ": " << list.text;
        EXPECT_EQ(list.body["total"], l.listed.size()) << l.path;
    }
    EXPECT_EQ(get("/api/runs?rules=2").body["runs"][1]["id"], adaBest);
    // A run's own answer keeps its rank and tells its place among the bests: Ada's slower run
    // stands where it would as her best, behind Bob and Cy.
    const Answer slow = get("/api/runs/" + std::to_string(adaSlow));
    EXPECT_EQ(slow.body["place"], 3) << slow.text;
    EXPECT_EQ(slow.body["rank"], 4) << slow.text;
    EXPECT_EQ(get("/api/runs/" + std::to_string(adaBest)).body["place"], 1);
    // The page: Ada once, after Bob, both first; the place links to the run, the name to its page.
    const Answer page = get("/?rules=2");
    const size_t bob = page.text.find(">Bob</a>"), ada = page.text.find(">Ada</a>");
    ASSERT_NE(bob, std::string::npos) << page.text;
    EXPECT_LT(bob, ada);
    EXPECT_EQ(page.text.find(">Ada</a>", ada + 1), std::string::npos);
    EXPECT_NE(page.text.find("<a href=\"/runs/" + std::to_string(adaBest) + "\">1</a></td><td class=\"name\"><a href=\"/players/Ada\">"),
              std::string::npos);
    EXPECT_NE(page.text.find(">3</a></td><td class=\"name\"><a href=\"/players/Cy\">"), std::string::npos);
    // A run's page gives the place the board shows: Ada's best shares the first with Bob's.
    EXPECT_NE(get("/runs/" + std::to_string(adaBest)).text.find("Place 1 among first games"), std::string::npos);
    const Answer all = get("/?rules=2&all=1");
    EXPECT_NE(all.text.find(">4</a></td><td class=\"name\"><a href=\"/players/Ada\">"), std::string::npos) << all.text;
}

// A player's page: every run of the name's, oldest first, with its place, the best and how it
// improved, in JSON and as a page with a plot drawn on the server; an unknown name is a sentence.
TEST_P(PlayersOver, APlayersPageShowsTheRunsOverTimeTheBestAndHowItImproved) {
    const std::string name = "Ada <&> /x";
    const long long first = verified(sayingRecord(2000, 1), name);
    const long long third = verified(sayingRecord(1200, 3), name);
    const long long second = verified(sayingRecord(1800, 2), name);
    verified(sayingRecord(1000, 2), "Bob");
    const std::string path = "/players/" + query(name);
    const Answer a = get("/api" + path + "?rules=2");
    ASSERT_EQ(a.status, 200) << a.text;
    EXPECT_EQ(a.body["name"], name);
    EXPECT_EQ(a.body["best"]["id"], third);
    EXPECT_EQ(a.body["best"]["place"], 2);
    EXPECT_EQ(a.body["best"]["inGameMs"], 1200);
    std::vector<long long> ids, places;
    for (const json& run : a.body["runs"]) {
        ids.push_back(run["id"]);
        places.push_back(run["place"]);
        EXPECT_TRUE(run["realMs"].is_number());
        EXPECT_EQ(run["date"].get<std::string>().substr(0, 8), "2026-12-");
    }
    EXPECT_EQ(ids, (std::vector<long long>{first, second, third}));
    EXPECT_EQ(places, (std::vector<long long>{2, 2, 2}));
    ASSERT_EQ(a.body["improvements"].size(), 3u) << a.text;
    EXPECT_FALSE(a.body["improvements"][0].contains("byMs"));
    EXPECT_EQ(a.body["improvements"][1]["byMs"], 200);
    EXPECT_EQ(a.body["improvements"][2]["byMs"], 600);

    const Answer page = get(path + "?rules=2");
    ASSERT_EQ(page.status, 200) << page.text;
    EXPECT_NE(page.text.find("<h1>Ada &lt;&amp;&gt; /x</h1>"), std::string::npos);
    EXPECT_EQ(page.text.find("Ada <&>"), std::string::npos);
    for (long long id : {first, second, third})
        EXPECT_NE(page.text.find("<a href=\"/runs/" + std::to_string(id) + "\"><circle"), std::string::npos) << id;
    EXPECT_NE(page.text.find("<svg id=\"plot\""), std::string::npos);
    EXPECT_EQ(page.text.find("<script>"), std::string::npos);
    // The board's table links to the page by an address that finds it.
    const Answer board = get("/?rules=2&all=1");
    EXPECT_NE(board.text.find("href=\"/players/Ada%20%3C%26%3E%20%2Fx\""), std::string::npos) << board.text;
    EXPECT_EQ(get("/players/Ada%20%3C%26%3E%20%2Fx?rules=2").status, 200);

    for (const char* unknown : {"/players/Nobody", "/api/players/Nobody", "/players/Ada?rules=7"}) {
        const Answer none = get(unknown);
        EXPECT_EQ(none.status, 404) << unknown;
        EXPECT_NE(none.text.find("No verified run under that name is on this board"), std::string::npos) << none.text;
    }
}

// The first accepted submission under a name gives its key, once; without it the name is
// refused as taken, before anything is queued; the key changes with the old one; only its hash
// is kept.
TEST_P(PlayersOver, ANameBelongsToWhoeverFirstTookItAndItsKeyChangesWithTheOldOne) {
    const Answer first = submit(*board, sayingRecord(2000, 1), "Ada");
    ASSERT_EQ(first.body.value("state", ""), "verified") << first.text;
    const std::string key = first.body.value("nameKey", "");
    ASSERT_EQ(key.size(), 48u) << first.text;
    const struct {
        const char* what;
        std::string key;
    } refused[] = {{"no key", ""}, {"a wrong key", std::string(48, '0')}};
    for (const auto& r : refused) {
        const Answer a = request(*board, "POST", "/api/runs?name=Ada", sayingRecord(1000, 2),
                                 r.key.empty() ? httplib::Headers() : httplib::Headers{{"X-Name-Key", r.key}});
        EXPECT_EQ(a.status, 403) << r.what;
        EXPECT_EQ(a.body.value("reason", ""), "The name Ada is taken: send its name key in the X-Name-Key header, or "
                                              "choose another name.") << r.what;
    }
    EXPECT_EQ(storeRows(store, "SELECT id FROM runs").size(), 1u);
    // With its key: accepted, and no second key.
    const Answer own = submitWithKey(*board, sayingRecord(1500, 2), "Ada", key);
    EXPECT_TRUE(own.status == 202 || own.status == 200) << own.text;
    EXPECT_FALSE(own.body.contains("nameKey"));
    // Another name is another's.
    EXPECT_EQ(submit(*board, sayingRecord(1700, 2), "Ada2").body.value("nameKey", "").size(), 48u);

    // Changed with the old key, the old one no longer takes the name and the new one does.
    const std::string change = "/api/players/Ada/key";
    EXPECT_EQ(request(*board, "POST", change).status, 401);
    EXPECT_EQ(request(*board, "POST", change, "", {{"X-Name-Key", std::string(48, '1')}}).status, 403);
    EXPECT_EQ(request(*board, "POST", "/api/players/Nobody/key", "", {{"X-Name-Key", key}}).status, 404);
    const Answer changed = request(*board, "POST", change, "", {{"X-Name-Key", key}});
    ASSERT_EQ(changed.status, 200) << changed.text;
    const std::string newKey = changed.body.value("nameKey", "");
    EXPECT_EQ(newKey.size(), 48u);
    EXPECT_NE(newKey, key);
    EXPECT_EQ(submitWithKey(*board, sayingRecord(1400, 3), "Ada", key).status, 403);
    EXPECT_NE(submitWithKey(*board, sayingRecord(1400, 3), "Ada", newKey).status, 403);
    for (const auto& row : storeRows(store, "SELECT name, key_hash FROM names")) {
        EXPECT_NE(row[1], key);
        EXPECT_NE(row[1], newKey);
        EXPECT_EQ(row[1].size(), 64u) << row[0];
    }
}

// A statement written into the test's database as an operator would (the board stopped).
void storeExec(const Store& store, const std::string& sql) {
    if (store.kind == "sqlite") {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(store.where.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    } else {
        pqxx::connection c(store.where);
        pqxx::work w(c);
        w.exec(sql);
        w.commit();
    }
}

// Players arriving at once under a new name: one of them claims it, the others are refused and
// nothing of theirs is queued.
TEST_P(PlayersOver, OfSubmissionsAtOnceUnderANewNameOneClaimsIt) {
    const int Players = 8;
    std::vector<Answer> answers(Players);
    std::vector<std::string> records;
    for (int i = 0; i < Players; ++i) records.push_back(sayingRecord(1000 + i, 1));
    std::vector<std::thread> players;
    for (int i = 0; i < Players; ++i)
        players.emplace_back([&, i] { answers[i] = request(*board, "POST", "/api/runs?name=Race", records[i]); });
    for (std::thread& t : players) t.join();
    int keys = 0, taken = 0;
    for (const Answer& a : answers) {
        keys += a.body.contains("nameKey");
        taken += a.status == 403;
    }
    EXPECT_EQ(keys, 1);
    EXPECT_EQ(taken, Players - 1);
    EXPECT_EQ(storeRows(store, "SELECT id FROM runs").size(), 1u);
}

// On a board kept from before names had keys, a name with runs and no key is claimed by its next
// accepted submission; its runs stay where they were.
TEST_P(PlayersOver, ANameWithRunsFromBeforeKeysIsClaimedByItsNextSubmission) {
    const long long old = verified(sayingRecord(1500, 1), "Old");
    stopBoard(*board, SIGTERM);
    storeExec(store, "DELETE FROM names");
    const std::string verifier = store.folder + "/saying.sh";
    board = std::make_unique<Board>(startBoard(store.where, {"--replay", verifier, "--submits-per-minute", "0"}));
    const Answer next = request(*board, "POST", "/api/runs?name=Old", sayingRecord(1400, 2));
    EXPECT_EQ(next.status, 202) << next.text;
    EXPECT_EQ(next.body.value("nameKey", "").size(), 48u) << next.text;
    EXPECT_EQ(request(*board, "POST", "/api/runs?name=Old", sayingRecord(1300, 3)).status, 403);
    EXPECT_EQ(settledRun(*board, old).value("state", ""), "verified");
}

// A copy of someone's run is answered as that run, the other's, at its place and with its link:
// not accepted, with no token and no name key, and the copier's name stays free.
TEST_P(PlayersOver, ACopyOfAnothersRunIsAnsweredAsTheirs) {
    const std::string record = sayingRecord(1300, 1);
    verified(sayingRecord(1000, 1), "Bob");
    const long long id = verified(record, "Ada");
    const std::string copies[] = {record, record + "\n\n", record.substr(0, record.rfind("wait ")) + "# mine\n" +
                                                                record.substr(record.rfind("wait "))};
    for (const std::string& copy : copies) {
        const Answer a = submitOnly(*board, copy, "Cy");
        EXPECT_EQ(a.status, 200) << a.text;
        EXPECT_EQ(a.body.value("accepted", true), false) << a.text;
        EXPECT_EQ(a.body.value("copyOf", 0LL), id) << a.text;
        EXPECT_EQ(a.body.value("place", 0LL), 2) << a.text;
        EXPECT_EQ(a.body.value("link", ""), "/runs/" + std::to_string(id));
        EXPECT_EQ(a.body.value("reason", ""),
                  "This run is already on the board as Ada's, at place 2: /runs/" + std::to_string(id) + ".");
        EXPECT_FALSE(a.body.contains("token"));
        EXPECT_FALSE(a.body.contains("nameKey"));
    }
    EXPECT_TRUE(storeRows(store, "SELECT name FROM names WHERE name = 'Cy'").empty());
    EXPECT_EQ(submit(*board, sayingRecord(3000, 2), "Cy").body.value("nameKey", "").size(), 48u);
}

// Found by a part of the name in any case, sorted three ways, and paged both ways: the answers'
// next and previous lead through the whole list and back, and past the end is said, not blank.
TEST_P(PlayersOver, ListsAreFoundSortedAndPagedBothWays) {
    // name, in-game ms, day, clock ms
    const struct {
        const char* name;
        long long ms;
        int day;
        long long clock;
    } runs[] = {{"Ada", 3000, 5, 9000}, {"Madam", 1000, 2, 7000}, {"Bob", 2000, 9, 8000}, {"ADAM", 4000, 1, 6000}, {"Cy", 5000, 7, 5000}};
    for (const auto& r : runs) verified(sayingRecord(r.ms, r.day, r.clock), r.name);
    using Names = std::vector<std::string>;
    const struct {
        const char* query;
        Names names;
    } lists[] = {
        {"", {"Madam", "Bob", "Ada", "ADAM", "Cy"}},
        {"&sort=time", {"Madam", "Bob", "Ada", "ADAM", "Cy"}},
        {"&sort=date", {"Bob", "Cy", "Ada", "Madam", "ADAM"}},
        {"&sort=clock", {"Cy", "ADAM", "Madam", "Bob", "Ada"}},
        {"&sort=nonsense", {"Madam", "Bob", "Ada", "ADAM", "Cy"}},
        {"&name=ad", {"Madam", "Ada", "ADAM"}},
        {"&name=ADA&sort=date", {"Ada", "Madam", "ADAM"}},
        {"&name=zz", {}},
    };
    for (const auto& l : lists) {
        Names names;
        const Answer list = get(std::string("/api/runs?rules=2") + l.query);
        for (const json& run : list.body["runs"]) names.push_back(run["name"]);
        EXPECT_EQ(names, l.names) << l.query;
    }
    // A name sought keeps the board's places.
    EXPECT_EQ(placesOf(get("/api/runs?rules=2&name=adam").body["runs"]),
              (std::vector<std::pair<std::string, long long>>{{"Madam", 1}, {"ADAM", 4}}));

    // Two at a time, by date: forward through next, then back through previous.
    Names forward, back;
    std::string at = "/api/runs?rules=2&sort=date&limit=2";
    json answer;
    for (int pages = 0; !at.empty() && pages < 5; ++pages) {
        answer = get(at).body;
        for (const json& run : answer["runs"]) forward.push_back(run["name"]);
        at = answer.value("next", "");
    }
    EXPECT_EQ(forward, (Names{"Bob", "Cy", "Ada", "Madam", "ADAM"}));
    EXPECT_FALSE(answer.contains("next"));
    at = answer.value("previous", "");
    for (int pages = 0; !at.empty() && pages < 5; ++pages) {
        answer = get(at).body;
        Names page;
        for (const json& run : answer["runs"]) page.push_back(run["name"]);
        back.insert(back.begin(), page.begin(), page.end());
        at = answer.value("previous", "");
    }
    EXPECT_EQ(back, (Names{"Bob", "Cy", "Ada", "Madam"}));
    // Past the end: no runs, and the way back to the last page.
    const Answer past = get("/api/runs?rules=2&from=40&limit=2");
    EXPECT_TRUE(past.body["runs"].empty());
    EXPECT_FALSE(past.body.contains("next"));
    EXPECT_EQ(past.body.value("previous", ""), "/api/runs?rules=2&from=3&limit=2");

    // The page: its bar keeps what is asked, and past the end it says so with a link back.
    const Answer page = get("/?rules=2&sort=clock&name=ad");
    EXPECT_NE(page.text.find("value=\"ad\""), std::string::npos);
    EXPECT_NE(page.text.find("<b>the clock's time</b>"), std::string::npos);
    EXPECT_NE(page.text.find("href=\"/?rules=2&amp;name=ad\">in-game time</a>"), std::string::npos) << page.text;
    const Answer second = get("/?rules=2&from=2");
    EXPECT_NE(second.text.find("<a rel=\"prev\" href=\"/?rules=2\">Further up the board</a>"), std::string::npos)
        << second.text;
    EXPECT_NE(second.text.find("3-5 of 5 runs"), std::string::npos);
    EXPECT_EQ(second.text.find("rel=\"next\""), std::string::npos);
    const Answer beyond = get("/?rules=2&from=500");
    EXPECT_NE(beyond.text.find("The list ends before this page: it holds 5 runs. <a href=\"/?rules=2\">"),
              std::string::npos) << beyond.text;
    EXPECT_EQ(beyond.text.find("<table id=\"board\">"), std::string::npos);
    const Answer none = get("/?rules=2&name=zz");
    EXPECT_NE(none.text.find("No name here holds \"zz\"."), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Store, PlayersOver, testing::Values("sqlite", "postgresql"), storeName);

}  // namespace
