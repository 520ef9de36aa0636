// The board's HTTP side (cpp-httplib) and its workers. A submission is checked, stored and only
// then verified: a worker takes it from the queue in the database, runs the verifier and writes
// the verdict, and the submission is answered at once, queued, and asked after at its address. Every response carries a Content-Security-Policy; every address is rate limited.
#include "board/server.h"

#include <malloc.h>
#include <openssl/evp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <httplib.h>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>
#include <unordered_map>

#include "board/front.h"
#include "board/pages.h"
#include "board/service.h"
#include "board/store.h"

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

const int NameMaxCharacters = 24;
const int BoardPageRuns = 100;      // runs on one page of the board
const int ApiMaxRuns = 1000;        // runs in one answer of GET /api/runs
const int ApiDefaultRuns = 100;     // and when the request does not say
const size_t SoughtMaxBytes = 96;   // of a name sought, the most read (four bytes each of a name's characters)
const int RefusedKeptBytes = 16 * 1024;  // of a refused record, the beginning kept beside its reason
const int HttpThreads = 64;         // requests served at once; no request waits for a verdict
const int MaxAttempts = 8;          // a run the board could not verify this often is refused, marked as its fault
const int IdlePollMs = 500;         // how often an idle worker looks for runs other boards took in
const size_t MaxAddresses = 100000; // addresses the rate limits remember before they forget the quiet ones
const int ListenQueue = 1024;       // connections waiting to be taken (the system may hold fewer)
const int PlayBudgetHours = 3;      // a client may have this many times the longest record played an hour

// No inline script or style runs under this policy, so the pages must keep both in files under
// /board/. HTML files under /play/ bring a policy of their own (sendPlayFile).
const char* const PageCsp =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; connect-src 'self'; "
    "form-action 'self'; base-uri 'none'; frame-ancestors 'none'";
const char* const ApiCsp = "default-src 'none'; frame-ancestors 'none'";

// ---------------------------------------------------------------------------------------------
// The verifiers: one runner a rules number (and game data), each asked what it plays when the
// board starts and again whenever its file has changed (a package upgrade), before it verifies
// another run.
struct Runner {
    std::string program;
    VerifierIdentity id;
    std::string stamp;  // the file as last asked: device, inode, size and time of change
};

// A rate limit: a bucket of requests per address that fills at the rate allowed.
struct Bucket {
    // What the address may still spend. It is a fraction between requests, since it fills with
    // time.
    double tokens;
    // When tokens was last brought up to date, by the steady clock, so a changed system time
    // neither fills nor empties a bucket.
    Clock::time_point last;
};
struct RateLimit {
    std::mutex lock;
    std::unordered_map<std::string, Bucket> buckets;
    double perMinute = 0;
    double capacity = 0;  // what it holds when full; 0: a minute's worth
    Clock::time_point swept;
};

// The board: its options, what its pages say of it, its verifiers, its rate limits and what its
// workers share. runBoard makes it and passes it to every handler, worker and thread it starts.
struct BoardState {
    BoardOptions options;
    BoardInfo info;
    std::string workerName;  // this board among those sharing a database: its host and process
    // Set by the first SIGINT or SIGTERM: no run is taken any more, and no answer waits.
    std::atomic<bool> stopping{false};
    std::mutex runnersLock;  // the runners, and the info that names them
    std::vector<Runner> runners;
    // Requests and submissions count one each; the game time a client's records have the
    // verifier play counts in milliseconds, the bucket holding what it may have played at once.
    RateLimit requests, submissions, playTime;
    // Wakings: a submission wakes the workers.
    std::mutex wakeLock;
    std::condition_variable workToDo;
    long long submitted = 0;
    // The clients and names whose runs the workers hold now, for each one's share.
    std::mutex heldLock, takeLock;
    std::unordered_map<std::string, int> held, heldNames;
};

std::string fileStamp(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return "";
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
           std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + ":" +
           std::to_string(st.st_ctim.tv_sec) + "." + std::to_string(st.st_ctim.tv_nsec);
}

VerifierIdentity askRunner(BoardState& b, const std::string& program) {
    VerifyLimits limits = b.options.verify;
    limits.program = program;
    return askVerifier(limits);
}

bool isNumber(const std::string& text) {
    return !text.empty() && text.size() <= 9 && text.find_first_not_of("0123456789") == std::string::npos;
}

// At most `most` bytes of UTF-8 text, never cut inside a character (the page and the API show it).
std::string firstBytes(const std::string& text, size_t most) {
    if (text.size() <= most) return text;
    size_t cut = most;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut);
}

// What a record's header says it was made under: its version, rules and data lines.
struct Claims {
    std::string version, rules, data;
};
Claims claimsOf(const std::string& record) {
    Claims c;
    for (size_t at = record.find('\n'); at != std::string::npos && record.compare(at + 1, 2, "# ") == 0;
         at = record.find('\n', at + 1)) {
        const size_t end = record.find('\n', at + 1);
        std::string line = record.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
        for (auto [key, into] : {std::pair{"# version: ", &c.version}, {"# rules: ", &c.rules}, {"# data: ", &c.data}})
            if (line.rfind(key, 0) == 0) *into = firstBytes(line.substr(std::strlen(key)), 64);
    }
    return c;
}

// Whether the runner plays the record: its rules number (or, for a record made before the rules
// had numbers, its version) and its game data. A runner that names nothing (one written for a
// test) plays everything.
bool plays(const VerifierIdentity& id, const Claims& c) {
    if (!id.problem.empty()) return false;
    if (id.rules.empty()) return true;
    const bool rules = isNumber(c.rules) ? c.rules == id.rules
                                         : c.rules == id.rules || std::find(id.unnumbered.begin(), id.unnumbered.end(),
                                                                             c.version) != id.unnumbered.end();
    return rules && (id.data.empty() || c.data == id.data);
}

// The runner that plays the record, or "" when none here does; a record that names no rules it
// could be of goes to the first runner, to be refused in its words.
std::string runnerFor(BoardState& b, const Claims& c) {
    std::lock_guard<std::mutex> hold(b.runnersLock);
    for (const Runner& r : b.runners)
        if (plays(r.id, c)) return r.program;
    const bool named = isNumber(c.rules) || (c.rules.size() == 16 && !c.version.empty());
    for (const Runner& r : b.runners)
        if (!named && r.id.problem.empty()) return r.program;
    return "";
}

std::string waitingReason(const Claims& c) {
    if (isNumber(c.rules)) return "No verifier for rules " + c.rules + " here yet.";
    return "No verifier for the rules of Tumblewick " + c.version + " here yet.";
}

// The newest rules number verified here: what the board lists unless asked for another.
std::string newestRules(BoardState& b) {
    std::lock_guard<std::mutex> hold(b.runnersLock);
    long long newest = -1;
    for (const Runner& r : b.runners)
        if (isNumber(r.id.rules)) newest = std::max(newest, std::stoll(r.id.rules));
    return newest >= 0 ? std::to_string(newest) : b.info.rules;
}

void describeRunners(BoardState& b) {
    std::lock_guard<std::mutex> hold(b.runnersLock);
    b.info.runners.clear();
    long long newest = -1;
    for (const Runner& r : b.runners) {
        if (!r.id.problem.empty()) continue;
        b.info.runners.push_back({r.id.version, r.id.rules, r.id.data});
        if (isNumber(r.id.rules) && std::stoll(r.id.rules) > newest) {
            newest = std::stoll(r.id.rules);
            b.info.version = r.id.version;
            b.info.rules = r.id.rules;
            b.info.data = r.id.data;
        }
    }
    if (newest < 0 && !b.runners.empty()) {
        b.info.version = b.runners[0].id.version;
        b.info.rules = b.runners[0].id.rules;
        b.info.data = b.runners[0].id.data;
    }
}

// ---------------------------------------------------------------------------------------------
// Rate limits (the board's requests, submissions and play time).

// 0 when the address may go on (and spend `cost`), else the whole seconds until it may.
int secondsToWait(RateLimit& limit, const std::string& address, double cost = 1) {
    if (limit.perMinute <= 0) return 0;
    const double capacity = limit.capacity > 0 ? limit.capacity : limit.perMinute, perSecond = limit.perMinute / 60.0;
    const auto now = Clock::now();
    std::lock_guard<std::mutex> hold(limit.lock);
    // An address is kept only while its bucket is not full again: a minute at most.
    if (limit.buckets.size() > MaxAddresses || now - limit.swept >= std::chrono::minutes(1)) {
        limit.swept = now;
        for (auto it = limit.buckets.begin(); it != limit.buckets.end();)
            it = std::chrono::duration<double>(now - it->second.last).count() * perSecond >= capacity
                     ? limit.buckets.erase(it) : std::next(it);
    }
    auto [it, fresh] = limit.buckets.try_emplace(address, Bucket{capacity, now});
    Bucket& b = it->second;
    if (!fresh) {
        b.tokens = std::min(capacity, b.tokens + std::chrono::duration<double>(now - b.last).count() * perSecond);
        b.last = now;
    }
    if (b.tokens >= cost) {
        b.tokens -= cost;
        return 0;
    }
    return std::max(1, static_cast<int>(std::ceil((cost - b.tokens) / perSecond)));
}

// ---------------------------------------------------------------------------------------------
// Checking what comes in.

// The code point at `at` (moved past it), or -1 for bytes that are not UTF-8.
long nextCodePoint(const std::string& s, size_t& at) {
    // at must lie inside the text, as its byte is read before the length is tested.
    const unsigned char c = static_cast<unsigned char>(s[at]);
    // The leading bits of the first byte tell how many bytes the character takes. A byte that can
    // only continue a character, or that starts none, gives 0.
    const int length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (length == 0 || at + length > s.size()) return -1;
    // The shift keeps just the first byte's share of the value: 5 bits for two bytes, 4 for three,
    // 3 for four. Each further byte adds six. E2 82 AC gives 2, then 82 hex, then 20AC, the euro
    // sign.
    long cp = length == 1 ? c : c & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        const unsigned char more = static_cast<unsigned char>(s[at + i]);
        if ((more >> 6) != 2) return -1;
        cp = (cp << 6) | (more & 0x3F);
    }
    // The least value that needs each length. A smaller one was written with more bytes than it
    // needs, such as C0 80 for 0, and would let one character come in two spellings. Surrogates
    // and values past 10FFFF are no characters in UTF-8.
    const long least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
    // at moves only on success; callers stop at the first -1, as they would otherwise read the
    // same byte for ever.
    at += length;
    return cp;
}

// Characters that would hide or turn the text around them: controls, and the invisible marks of
// direction and joining.
bool unprintable(long cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x2028 && cp <= 0x202E) ||
           (cp >= 0x2060 && cp <= 0x2069) || cp == 0xFEFF || cp == 0xAD || cp == 0x061C || cp == 0x180E ||
           (cp >= 0xE0000 && cp <= 0xE007F) || (cp >= 0xFFF9 && cp <= 0xFFFB);
}

// Characters that show as nothing but room: a name of them alone would be an empty line.
bool blankLooking(long cp) {
    return cp == ' ' || cp == 0xA0 || cp == 0x115F || cp == 0x1160 || cp == 0x2800 || cp == 0x3000 || cp == 0x3164 ||
           cp == 0xFFA0 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x202F || cp == 0x205F;
}

std::string nameProblem(const std::string& name) {
    if (name.empty()) return "A name is needed: add ?name=YOUR+NAME to the address.";
    int count = 0;
    bool seen = false;
    for (size_t at = 0; at < name.size();) {
        const long cp = nextCodePoint(name, at);
        if (cp < 0) return "The name is not UTF-8 text.";
        if (unprintable(cp)) return "The name holds a character that cannot be shown.";
        seen = seen || !blankLooking(cp);
        ++count;
    }
    if (!seen) return "The name is only blanks: it needs a character that shows.";
    if (count > NameMaxCharacters)
        return "The name is longer than " + std::to_string(NameMaxCharacters) + " characters.";
    if (name.front() == ' ' || name.back() == ' ') return "The name starts or ends with a blank.";
    return "";
}

std::string recordProblem(const std::string& whole) {
    // A byte-order mark before the record changes nothing, for the runner as here.
    const std::string record = whole.rfind("\xEF\xBB\xBF", 0) == 0 ? whole.substr(3) : whole;
    if (record.empty()) return "The body is empty: send the run record as it is.";
    for (size_t at = 0; at < record.size();) {
        const long cp = nextCodePoint(record, at);
        if (cp < 0 || cp == 0) return "It is not a text file, so not a run record.";
    }
    std::string first = record.substr(0, record.find('\n'));
    if (!first.empty() && first.back() == '\r') first.pop_back();
    if (first == "# Tumblewick run record") return "";
    if (first == "# Tumblewick session record") return "It is a session record, not a run: submit a file from runs/.";
    return "It is not a run record of Tumblewick: submit a file from runs/ in the game's folder.";
}

// ---------------------------------------------------------------------------------------------
std::string hexOf(const unsigned char* bytes, size_t n) {
    // Two digits a byte, the high half first, in lower case. Digests are stored and compared as
    // this text, so a change of its form would no longer match the stored ones.
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < n; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

// Hex is for the database (a record's digest and a token's), 64 characters long. Base64 is for the
// script hashes of a Content-Security-Policy, which are written that way.
std::string sha256(const std::string& text, bool base64 = false) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
    if (!base64) return hexOf(digest, length);
    // Base64 makes 4 characters of each 3 bytes begun, and EVP_EncodeBlock adds a zero byte, hence
    // the + 1. The 32 bytes of SHA-256 give 44 characters; n does not count the zero.
    unsigned char encoded[4 * ((EVP_MAX_MD_SIZE + 2) / 3) + 1];
    const int n = EVP_EncodeBlock(encoded, digest, static_cast<int>(length));
    return std::string(reinterpret_cast<char*>(encoded), static_cast<size_t>(n));
}

std::string newToken() {
    unsigned char bytes[24];
    size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n > 0)
            got += static_cast<size_t>(n);
        else if (n < 0 && errno != EINTR)
            throw std::runtime_error(std::string("no random bytes for a token: ") + std::strerror(errno));
    }
    return hexOf(bytes, sizeof bytes);
}

long long nowMs() {
    // The system clock, because this time is stored and must mean the same after a restart; waits
    // and limits use the steady Clock.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A run's id as the address gave it: digits only, and small enough for the database.
bool goodId(const std::string& id) {
    // The largest such number, eighteen nines, lies below the limit of a signed 64-bit number, so
    // std::stoll cannot overflow on it. The routes repeat the bound in their patterns, and
    // listRuns and showBoard use it for limit and from too.
    return !id.empty() && id.size() <= 18 && id.find_first_not_of("0123456789") == std::string::npos;
}

// ---------------------------------------------------------------------------------------------
// The answers.

// The start a request asks for: ?start=any every run, otherwise the board's own, first games.
const char* startAsked(const httplib::Request& req) {
    return req.has_param("start") && req.get_param_value("start") == AnyStart ? AnyStart : FirstGames;
}

// The list a run is ranked on: the first games for a first game, every run for another.
const char* startOf(const RunRecord& run) { return run.firstGame.value_or(false) ? FirstGames : AnyStart; }

// A run's place: among the first games for a first game, among every run for a continued one
// (the list it is ranked on).
long long placeOf(const RunRecord& run) {
    if (run.state != RunState::Verified || !run.inGameMs) return 0;
    const Rows rank = runStatement(RankOf, {*run.inGameMs, run.id, run.rules, startOf(run)});
    return rank.empty() ? 0 : std::stoll(rank[0][0]);
}

// A run's place on the board of each name's best (the board's default), among the first games
// for a first game and among every run for a continued one: one more than the other names with
// a faster run there, so that equal times share a place. A name's slower run has the place it
// would have as its best.
long long bestPlaceOf(const RunRecord& run) {
    if (run.state != RunState::Verified || !run.inGameMs) return 0;
    const Rows place = runStatement(PlaceOf, {*run.inGameMs, run.rules, startOf(run), run.name});
    return place.empty() ? 0 : std::stoll(place[0][0]);
}

json numberOrNull(const std::optional<long long>& n) { return n ? json(*n) : json(nullptr); }
json firstGameJson(const std::optional<bool>& first) { return first ? json(*first) : json(nullptr); }

// The runs that wait for a verifier of their rules, and that one of this board's runners plays
// now, are queued again.
void requeueWaiting(BoardState& b) {
    int queued = 0;
    for (const Row& run : runStatement(WaitingRuns, {})) {
        const Claims c{run[3], run[1], run[2]};
        if (runnerFor(b, c).empty()) continue;
        if (!runStatement(RequeueRun, {idParam(run[0])}).empty()) ++queued;
    }
    if (queued == 0) return;
    std::fprintf(stderr, "tumblewick-board: %d run%s waiting for a verifier of their rules queued again\n", queued,
                 queued == 1 ? "" : "s");
    {
        std::lock_guard<std::mutex> hold(b.wakeLock);
        ++b.submitted;
    }
    b.workToDo.notify_all();
}

// Asks again every runner whose file changed since it was asked; when one then plays other
// rules, the runs waiting for them are queued again.
void refreshRunners(BoardState& b) {
    bool changed = false;
    {
        std::lock_guard<std::mutex> hold(b.runnersLock);
        for (Runner& r : b.runners) {
            const std::string stamp = fileStamp(r.program);
            if (stamp == r.stamp) continue;
            r.stamp = stamp;
            const VerifierIdentity before = r.id;
            r.id = askRunner(b, r.program);
            if (!r.id.problem.empty())
                std::fprintf(stderr, "tumblewick-board: %s changed, and cannot verify: %s\n", r.program.c_str(),
                             r.id.problem.c_str());
            else
                std::fprintf(stderr, "tumblewick-board: %s changed: it verifies rules %s of %s now\n", r.program.c_str(),
                             r.id.rules.c_str(), r.id.version.c_str());
            changed = changed || before.rules != r.id.rules || before.data != r.id.data || before.problem != r.id.problem;
        }
    }
    if (!changed) return;
    describeRunners(b);
    requeueWaiting(b);
}

// A rules number as the board keeps it (text), said as a number; an older verifier's check as it was.
json rulesJson(const std::string& text) {
    if (text.empty()) return nullptr;
    if (text.size() <= 9 && text.find_first_not_of("0123456789") == std::string::npos) return std::stoll(text);
    return text;
}

json splitsJson(const RunRecord& run) {
    json j = json::parse(run.splits, nullptr, false);
    return j.is_array() ? j : json::array();
}

// A run as GET /api/runs lists it.
json listedRun(const RunRecord& run) {
    return {{"id", run.id},          {"name", run.name},         {"inGameMs", numberOrNull(run.inGameMs)},
            {"realMs", numberOrNull(run.realMs)}, {"date", run.date}, {"version", run.version},
            {"rules", rulesJson(run.rules)}, {"splits", splitsJson(run)}, {"firstGame", firstGameJson(run.firstGame)}};
}

// A run as GET /api/runs/ID and the submission's answer tell it.
json runAnswer(const RunRecord& run) {
    json j = listedRun(run);
    j["state"] = stateName(run.state);
    if (run.state == RunState::Verified) {
        j["accepted"] = true;
        j["rank"] = placeOf(run);
        j["place"] = bestPlaceOf(run);
    } else if (run.state == RunState::Refused) {
        j = {{"accepted", false}, {"id", j["id"]}, {"state", "refused"}, {"name", run.name}, {"reason", run.reason}};
    } else if (run.state == RunState::Waiting) {
        j = {{"id", j["id"]}, {"state", "waiting"}, {"name", run.name}, {"reason", run.reason},
             {"rules", j["rules"]}, {"version", run.version}};
    } else {
        j = {{"id", j["id"]}, {"state", "queued"}, {"name", run.name}};
    }
    return j;
}

// The rules number a page or a list asks for (?rules=N), or the newest verified here.
std::string rulesAsked(BoardState& b, const httplib::Request& req) {
    if (req.has_param("rules") && isNumber(req.get_param_value("rules"))) return req.get_param_value("rules");
    return newestRules(b);
}

BoardInfo infoNow(BoardState& b) {
    BoardInfo info;
    {
        std::lock_guard<std::mutex> hold(b.runnersLock);
        info = b.info;
    }
    for (const Row& r : runStatement(RulesKept, {})) info.rulesKept.push_back(r[0]);
    const Rows waiting = runStatement(WaitingCount, {});
    info.waiting = waiting.empty() ? 0 : std::stoll(waiting[0][0]);
    info.maxRecordBytes = static_cast<long long>(b.options.maxRecordBytes);
    return info;
}

void sendJson(httplib::Response& res, int status, const json& body) {
    res.status = status;
    // A queued run's answer changes within seconds, so it must not be kept by a browser or proxy.
    res.set_header("Cache-Control", "no-store");
    res.set_content(body.dump() + "\n", "application/json");
}

// The same two keys as a refused run has, so a submitter reads both kinds of refusal alike.
void refuse(httplib::Response& res, int status, const std::string& reason) {
    sendJson(res, status, {{"accepted", false}, {"reason", reason}});
}

// ---------------------------------------------------------------------------------------------
// The handlers.

// The address the request comes from, and the group of addresses it counts in.
std::string addressOf(BoardState& b, const httplib::Request& req) {
    return clientAddress(b.options.clients, req.remote_addr, req.get_header_value("X-Forwarded-For"));
}
std::string clientOf(BoardState& b, const httplib::Request& req) { return clientGroup(b.options.clients, addressOf(b, req)); }

std::string hoursText(long long ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", ms / 3600000.0);
    return text;
}

// What the record's replay would cost, against what this board plays for one record and for one
// client in an hour: empty, or the answer already given.
bool playRefused(BoardState& b, const httplib::Request& req, httplib::Response& res, const std::string& record) {
    const long long claimed = claimedPlayMs(record), most = b.options.maxPlayHours * 3600000LL;
    if (claimed > most) {
        refuse(res, 422, "It claims " + hoursText(claimed) + " h of game time from its session's start to its finish: this board plays at most " +
                             std::to_string(b.options.maxPlayHours) + " h of game time for one record.");
        return true;
    }
    const int wait = secondsToWait(b.playTime, clientOf(b, req), static_cast<double>(claimed));
    if (wait == 0) return false;
    res.set_header("Retry-After", std::to_string(wait));
    sendJson(res, 429, {{"accepted", false}, {"reason", "This address has had more game time played than this board plays for one in an hour: try again in " +
                                                         std::to_string(wait) + " s."}});
    return true;
}

// A record sent as a form's file (curl -F, a page's form posted as it is) is not the body itself.
const char* const NotAForm = "The board takes the run record itself as the request's body, as text/plain "
                             "(with curl: --data-binary @FILE -H 'Content-Type: text/plain'), not as a form's file.";
bool isMultipart(const httplib::Request& req) {
    return req.get_header_value("Content-Type").rfind("multipart/", 0) == 0;
}

// Whether the request carries the key whose hash the name keeps.
bool keyFits(const httplib::Request& req, const std::string& keyHash) {
    const std::string key = req.get_header_value("X-Name-Key");
    return !key.empty() && key.size() <= 256 && sha256(key) == keyHash;
}

std::string nameTakenText(const std::string& name) {
    return "The name " + name + " is taken: send its name key in the X-Name-Key header, or choose another name.";
}

// A record of a game the board has already under another name: the answer is that run, as the
// other's, with no token and no name key; nothing is written. False when the run is the
// submitter's own name's (its answer is its verdict) or was refused (it is on no board).
bool copiedRun(const std::string& id, const std::string& name, httplib::Response& res) {
    const std::vector<RunRecord> run = runsOf(RunById, {idParam(id)});
    if (run.empty() || run[0].name == name || run[0].state == RunState::Refused) return false;
    const RunRecord& r = run[0];
    const std::string link = "/runs/" + std::to_string(r.id);
    json answer = {{"accepted", false}, {"id", std::stoll(id)}, {"copyOf", std::stoll(id)}, {"name", r.name},
                   {"state", stateName(r.state)}, {"link", link}};
    if (r.state == RunState::Verified) {
        const long long place = bestPlaceOf(r);
        answer["place"] = place;
        answer["reason"] = "This run is already on the board as " + r.name + "'s, at place " + std::to_string(place) +
                           ": " + link + ".";
    } else {
        answer["reason"] = "This run is already on the board as " + r.name + "'s, waiting to be replayed: " + link + ".";
    }
    sendJson(res, 200, answer);
    return true;
}

void submitRun(BoardState& b, const httplib::Request& req, httplib::Response& res) {
    if (isMultipart(req)) return refuse(res, 415, NotAForm);
    const std::string name = req.has_param("name") ? req.get_param_value("name") : "";
    if (const std::string problem = nameProblem(name); !problem.empty()) return refuse(res, 400, problem);
    if (req.body.size() > b.options.maxRecordBytes) {
        logRefusal(req.remote_addr, "sent a record larger than the board takes (answered 413)");
        return refuse(res, 413, "The record is larger than this board takes (" +
                                    std::to_string(b.options.maxRecordBytes / 1024) + " KB).");
    }
    if (const std::string problem = recordProblem(req.body); !problem.empty()) return refuse(res, 422, problem);
    // A name that belongs to someone takes only its key: one look and one hash, before the
    // record costs anything more.
    const Rows owned = runStatement(NameKeyOf, {name});
    if (!owned.empty() && !keyFits(req, owned[0][0])) return refuse(res, 403, nameTakenText(name));
    if (playRefused(b, req, res, req.body)) return;
    // The record's check does not count line ends, so neither does "the same record".
    std::string record;
    record.reserve(req.body.size());
    for (char c : req.body)
        if (c != '\r') record += c;
    const std::string digest = sha256(record);
    std::string token = newToken();
    // Clients are kept as keyed hashes, as addresses are: the queue's turns need only tell them apart.
    const std::string client = addressHash(clientOf(b, req));
    // Another file of a game already here (a comment added, a wait split in two) is that run.
    const std::string game = sha256(gameOf(record));
    std::string copyOf;
    // The same file again is that run; another file of its game, a copy of it. Either, under
    // another name than the run's, is answered as the other's run.
    if (const Rows known = runStatement(RunByDigest, {digest}); !known.empty()) {
        if (copiedRun(known[0][0], name, res)) return;
    } else if (const Rows same = runStatement(RunByGame, {game}); !same.empty()) {
        copyOf = same[0][0];
        if (copiedRun(copyOf, name, res)) return;
    }
    // The first accepted submission under a name that has no key yet claims it: its key is in
    // this answer alone, and only its hash is kept.
    std::string nameKey;
    if (owned.empty() && copyOf.empty()) {
        nameKey = newToken();
        if (runStatement(ClaimName, {name, sha256(nameKey), nowMs()}).empty()) {
            nameKey.clear();  // claimed meanwhile by another submission: it is that one's now
            const Rows now = runStatement(NameKeyOf, {name});
            if (!now.empty() && !keyFits(req, now[0][0])) return refuse(res, 403, nameTakenText(name));
        }
    }
    Rows made;
    if (copyOf.empty()) {
        made = runStatement(SubmitRun, {digest, name, record, sha256(token), addressHash(addressOf(b, req)), nowMs(),
                                        client, game});
        // A submission written whose answer from the database was lost, and so written again, is
        // this submitter's own: its token is his.
        if (made.empty()) made = runStatement(OwnerOfDigest, {digest, sha256(token)});
    }
    // A record the board had already accepts nothing new: the name it claimed stays free.
    if (made.empty() && !nameKey.empty()) {
        runStatement(ReleaseName, {name, sha256(nameKey)});
        nameKey.clear();
    }
    std::string id;
    if (!copyOf.empty()) {
        token.clear();
        id = copyOf;
    } else if (made.empty()) {
        token.clear();  // a record submitted before is that run: its token stays its first submitter's
        const Rows known = runStatement(RunByDigest, {digest});
        if (known.empty()) return refuse(res, 409, "The same record was removed while it was being submitted.");
        id = known[0][0];
        // Refused for the board's own fault, it was never judged: sent again, it is tried again.
        if (!runStatement(VerifyAgain, {idParam(id)}).empty()) {
            std::lock_guard<std::mutex> hold(b.wakeLock);
            ++b.submitted;
            b.workToDo.notify_one();
        }
    } else {
        id = made[0][0];
        {
            std::lock_guard<std::mutex> hold(b.wakeLock);
            ++b.submitted;
        }
        b.workToDo.notify_one();
    }
    // The answer never waits for the verdict: the HTTP threads are the readers' too, and a client
    // asks again at GET /api/runs/ID (the board's page and the game's do, every second).
    const std::vector<RunRecord> run = runsOf(RunById, {idParam(id)});
    if (run.empty()) return refuse(res, 410, "The run was removed.");
    json answer = runAnswer(run[0]);
    if (answer["state"] == "verified")
        answer = {{"accepted", true}, {"id", answer["id"]}, {"rank", answer["rank"]}, {"place", answer["place"]},
                  {"inGameMs", answer["inGameMs"]}, {"realMs", answer["realMs"]}, {"state", "verified"}};
    if (!token.empty()) answer["token"] = token;
    if (!nameKey.empty()) answer["nameKey"] = nameKey;
    if (!copyOf.empty()) answer["copyOf"] = std::stoll(copyOf);
    sendJson(res, answer["state"] == "queued" || answer["state"] == "waiting" ? 202 : 200, answer);
}

// The list a request asks for: ?all=1 every run, else each name's best; ?name= a part of the
// names, any case; ?sort=time|date|clock; from (the first run shown, counted from 0).
ListView viewAsked(const httplib::Request& req, long long pageRuns) {
    ListView v;
    v.all = req.has_param("all") && req.get_param_value("all") == "1";
    if (req.has_param("name")) v.sought = firstBytes(req.get_param_value("name"), SoughtMaxBytes);
    const std::string sort = req.has_param("sort") ? req.get_param_value("sort") : "";
    v.sort = sort == ByDate ? ByDate : sort == ByClock ? ByClock : ByTime;
    if (req.has_param("from") && goodId(req.get_param_value("from"))) v.from = std::stoll(req.get_param_value("from"));
    v.pageRuns = pageRuns;
    return v;
}

// The view's runs from its first, at most its page's, and how many the whole list holds.
// The list is counted as its page is read; a page past its end reads nothing, and counts it apart.
std::vector<ListedRun> listedRuns(ListView& v, const std::string& rules, const char* start) {
    std::vector<ListedRun> runs = listedRunsOf(v.all ? ListedAllRuns : ListedRuns,
                                               {v.pageRuns, v.from, rules, start, v.all ? "1" : "0", v.sought, v.sort});
    if (!runs.empty()) {
        v.total = runs[0].total;
    } else if (v.from > 0) {
        const Rows count = runStatement(v.all ? ListedAllCount : ListedCount, {"", "", rules, start, v.all ? "1" : "0", v.sought});
        v.total = count.empty() ? 0 : std::stoll(count[0][0]);
    }
    return runs;
}

void listRuns(BoardState& b, const httplib::Request& req, httplib::Response& res) {
    long long limit = ApiDefaultRuns;
    if (req.has_param("limit") && goodId(req.get_param_value("limit")))
        limit = std::max<long long>(1, std::min<long long>(ApiMaxRuns, std::stoll(req.get_param_value("limit"))));
    ListView v = viewAsked(req, limit);
    const std::string rules = rulesAsked(b, req);
    const char* start = startAsked(req);
    json runs = json::array();
    for (const ListedRun& listed : listedRuns(v, rules, start)) {
        json j = listedRun(listed.run);
        j["place"] = listed.place;
        runs.push_back(std::move(j));
    }
    json answer = {{"runs", runs}, {"total", v.total}};
    // The neighbouring pages as addresses of this list, with the limit asked.
    const std::string limitPart = "&limit=" + std::to_string(limit);
    if (v.from + limit < v.total)
        answer["next"] = listQuery("/api/runs", v, start == AnyStart, rules, v.from + limit) + limitPart;
    if (v.from > 0 && v.total > 0)
        answer["previous"] =
            listQuery("/api/runs", v, start == AnyStart, rules, std::max(0LL, std::min(v.from, v.total) - limit)) + limitPart;
    sendJson(res, 200, answer);
}

void showRunJson(const httplib::Request& req, httplib::Response& res) {
    const std::vector<RunRecord> run = runsOf(RunById, {idParam(req.matches[1])});
    if (run.empty()) return sendJson(res, 404, {{"reason", "There is no such run."}});
    sendJson(res, 200, runAnswer(run[0]));
}

void deleteRun(const httplib::Request& req, httplib::Response& res) {
    const std::string token = req.get_header_value("X-Run-Token");
    if (token.empty()) return sendJson(res, 401, {{"reason", "The run's token is needed, in the X-Run-Token header."}});
    if (runStatement(RunById, {idParam(req.matches[1])}).empty())
        return sendJson(res, 404, {{"reason", "There is no such run."}});
    if (runStatement(DeleteRun, {idParam(req.matches[1]), sha256(token)}).empty())
        return sendJson(res, 403, {{"reason", "That is not this run's token."}});
    sendJson(res, 200, {{"deleted", std::stoll(req.matches[1])}});
}

void showBoard(BoardState& b, const httplib::Request& req, httplib::Response& res) {
    BoardInfo info = infoNow(b);
    info.shownRules = rulesAsked(b, req);
    const char* start = startAsked(req);
    ListView v = viewAsked(req, BoardPageRuns);
    const std::vector<ListedRun> runs = listedRuns(v, info.shownRules, start);
    res.set_content(boardPage(runs, v, start == AnyStart, info), "text/html; charset=utf-8");
}

// A name as the address of its page gave it, or empty for one no run could be under.
std::string playerAsked(const httplib::Request& req) {
    const std::string name = req.matches[1];
    return nameProblem(name).empty() ? name : "";
}

// The name's verified runs of the rules asked, oldest first, each with its place, the best one
// and the runs that bettered the name's best when they came.
struct Player {
    std::vector<RunRecord> runs;
    std::vector<long long> places;
    size_t best = 0;
    std::vector<size_t> improvements;
};
Player playerOf(const std::string& name, const std::string& rules) {
    Player p;
    if (name.empty()) return p;
    p.runs = runsOf(PlayerRuns, {name, rules});
    // Every place from the other names' bests, read once for each start: a run's place is one
    // more than the names whose best is faster.
    std::vector<long long> others[2];
    for (int first = 0; first < 2 && !p.runs.empty(); ++first)
        for (const Row& r : runStatement(OtherBests, {rules, first ? FirstGames : AnyStart, name}))
            others[first].push_back(std::stoll(r[0]));
    long long bestMs = -1;
    for (size_t i = 0; i < p.runs.size(); ++i) {
        const RunRecord& run = p.runs[i];
        const std::vector<long long>& faster = others[run.firstGame.value_or(false) ? 1 : 0];
        const long long ms = run.inGameMs.value_or(0);  // a verified run has its time
        p.places.push_back(1 + (std::lower_bound(faster.begin(), faster.end(), ms) - faster.begin()));
        if (bestMs < 0 || ms < bestMs) {
            bestMs = ms;
            p.best = i;
            p.improvements.push_back(i);
        }
    }
    return p;
}

std::string noPlayerText(const std::string& rules) {
    return "No verified run under that name is on this board (rules " + rules + ").";
}

void showPlayerJson(BoardState& b, const httplib::Request& req, httplib::Response& res) {
    const std::string name = playerAsked(req), rules = rulesAsked(b, req);
    const Player p = playerOf(name, rules);
    if (p.runs.empty()) return sendJson(res, 404, {{"reason", noPlayerText(rules)}});
    json runs = json::array(), improvements = json::array();
    for (size_t i = 0; i < p.runs.size(); ++i) {
        const RunRecord& run = p.runs[i];
        runs.push_back({{"id", run.id}, {"inGameMs", numberOrNull(run.inGameMs)}, {"realMs", numberOrNull(run.realMs)},
                        {"date", run.date}, {"place", p.places[i]}, {"firstGame", firstGameJson(run.firstGame)}});
    }
    for (size_t n = 0; n < p.improvements.size(); ++n) {
        const RunRecord& run = p.runs[p.improvements[n]];
        const long long ms = run.inGameMs.value_or(0);
        json step = {{"id", run.id}, {"inGameMs", ms}, {"date", run.date}};
        if (n > 0) step["byMs"] = p.runs[p.improvements[n - 1]].inGameMs.value_or(0) - ms;
        improvements.push_back(std::move(step));
    }
    json best = listedRun(p.runs[p.best]);
    best["place"] = p.places[p.best];
    sendJson(res, 200, {{"name", name}, {"rules", rulesJson(rules)}, {"best", best}, {"runs", runs},
                        {"improvements", improvements}});
}

void showPlayerPage(BoardState& b, const httplib::Request& req, httplib::Response& res) {
    BoardInfo info = infoNow(b);
    info.shownRules = rulesAsked(b, req);
    const std::string name = playerAsked(req);
    const Player p = playerOf(name, info.shownRules);
    if (p.runs.empty()) {
        res.status = 404;
        return res.set_content(notFoundPage(noPlayerText(info.shownRules), info), "text/html; charset=utf-8");
    }
    res.set_content(playerPage(name, p.runs, p.places, p.best, p.improvements, info), "text/html; charset=utf-8");
}

// POST /api/players/NAME/key with the name's key in X-Name-Key: a new key, and the old one no
// longer takes the name.
void changeNameKey(const httplib::Request& req, httplib::Response& res) {
    const std::string name = playerAsked(req);
    if (req.get_header_value("X-Name-Key").empty())
        return sendJson(res, 401, {{"reason", "The name's key is needed, in the X-Name-Key header."}});
    const Rows owned = name.empty() ? Rows() : runStatement(NameKeyOf, {name});
    if (owned.empty())
        return sendJson(res, 404, {{"reason", "That name has no key: the next accepted submission under it gets one."}});
    if (!keyFits(req, owned[0][0])) return sendJson(res, 403, {{"reason", "That is not this name's key."}});
    const std::string key = newToken();
    if (runStatement(ChangeNameKey, {name, owned[0][0], sha256(key)}).empty())
        return sendJson(res, 409, {{"reason", "The name's key was changed meanwhile: ask again with the new one."}});
    sendJson(res, 200, {{"name", name}, {"nameKey", key}});
}

void showRunPage(BoardState& b, const httplib::Request& req, httplib::Response& res) {
    const std::vector<RunRecord> run = runsOf(RunById, {idParam(req.matches[1])});
    const BoardInfo info = infoNow(b);
    if (run.empty()) {
        res.status = 404;
        return res.set_content(notFoundPage("There is no such run on this board.", info), "text/html; charset=utf-8");
    }
    // The fastest run of its rules, whatever its start: the page says when the two began differently.
    const std::vector<RunRecord> best = runsOf(BoardRuns, {1, 0, run[0].rules, AnyStart});
    // Its place as the board shows it: among each name's best, equal times sharing one.
    res.set_content(runPage(run[0], bestPlaceOf(run[0]), best.empty() ? nullptr : &best[0], info),
                    "text/html; charset=utf-8");
}

// "30 days", "1 day", "0.5 days".
std::string daysText(double days) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", days);
    return std::string(text) + (days == 1 ? " day" : " days");
}

void sendRecord(BoardState& b, const httplib::Request& req, httplib::Response& res) {
    const Rows record = runStatement(RecordOf, {idParam(req.matches[1])});
    if (record.empty()) {
        res.status = 404;
        return res.set_content("There is no such run on this board.\n", "text/plain; charset=utf-8");
    }
    if (record[0][0].empty()) {
        res.status = 410;
        return res.set_content("The record of this refused run is no longer kept: a refused run's record is kept " +
                                   daysText(b.options.keepRefusedDays) + " after its verdict, its reason for good.\n",
                               "text/plain; charset=utf-8");
    }
    res.set_header("Content-Disposition",
                   "attachment; filename=\"tumblewick-run-" + std::string(req.matches[1]) + ".txt\"");
    res.set_content(record[0][0], "text/plain; charset=utf-8");
}

void sendAsset(const httplib::Request& req, httplib::Response& res) {
    const std::string name = req.matches[1];
    for (int i = 0; i < BoardAssetCount; ++i) {
        // The name is compared with the assets compiled in, and no file is opened for it.
        if (name != BoardAssets[i].name) continue;
        const bool css = name.size() > 4 && name.compare(name.size() - 4, 4, ".css") == 0;
        // A browser may keep the file but must ask again before using it, so pages and assets do
        // not drift apart after an update.
        res.set_header("Cache-Control", "no-cache");
        return res.set_content(BoardAssets[i].text, css ? "text/css; charset=utf-8" : "text/javascript; charset=utf-8");
    }
    res.status = 404;
    res.set_content("not found\n", "text/plain");
}

// ---------------------------------------------------------------------------------------------
// The web build under /play/: only regular files inside its folder, each with its own type; its
// pages' inline scripts are allowed by their hashes, and nothing else inline.
struct FileType {
    const char* ending;
    const char* type;
};
const FileType FileTypes[] = {
    {".html", "text/html; charset=utf-8"}, {".js", "text/javascript; charset=utf-8"}, {".wasm", "application/wasm"},
    {".css", "text/css; charset=utf-8"}, {".png", "image/png"}, {".webmanifest", "application/manifest+json"},
    {".json", "application/json"}, {".txt", "text/plain; charset=utf-8"},
};

std::string inlineScriptHashes(const std::string& html) {
    std::string hashes;
    // The hash must cover the exact bytes between the tags, blanks and line ends included, or the
    // browser will not run the script. A tag with a src is left out, as 'self' already covers it.
    // Tags are looked for in lower case, so the pages must write them so.
    for (size_t at = html.find("<script"); at != std::string::npos; at = html.find("<script", at + 1)) {
        const size_t tagEnd = html.find('>', at);
        if (tagEnd == std::string::npos) break;
        const std::string tag = html.substr(at, tagEnd - at);
        const size_t close = html.find("</script>", tagEnd);
        if (close == std::string::npos) break;
        if (tag.find(" src=") == std::string::npos)
            hashes += " 'sha256-" + sha256(html.substr(tagEnd + 1, close - tagEnd - 1), true) + "'";
    }
    return hashes;
}

void sendPlayFile(BoardState& b, const httplib::Request& req, httplib::Response& res) {
    std::string path = req.matches[1];
    if (path.empty() || path.back() == '/') path += "index.html";
    bool safe = path.find('\\') == std::string::npos && path.find('\0') == std::string::npos;
    for (size_t at = 0; safe && at <= path.size();) {
        const size_t slash = std::min(path.find('/', at), path.size());
        const std::string part = path.substr(at, slash - at);
        safe = !part.empty() && part != "." && part != "..";
        at = slash + 1;
    }
    std::error_code error;
    const std::filesystem::path root = std::filesystem::canonical(b.options.web, error);
    const std::filesystem::path file = safe ? std::filesystem::canonical(root / path, error) : std::filesystem::path();
    const std::string rootText = root.string() + "/";
    if (!safe || error || file.string().compare(0, rootText.size(), rootText) != 0 ||
        !std::filesystem::is_regular_file(file, error)) {
        res.status = 404;
        return res.set_content("not found\n", "text/plain");
    }
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string name = file.filename().string();
    std::string type = "application/octet-stream";
    for (const FileType& t : FileTypes) {
        const size_t n = std::strlen(t.ending);
        if (name.size() > n && name.compare(name.size() - n, n, t.ending) == 0) type = t.type;
    }
    if (type.rfind("text/html", 0) == 0)
        res.set_header("Content-Security-Policy",
                       "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'" + inlineScriptHashes(bytes.str()) +
                           "; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; media-src 'self' data: blob:; "
                           "connect-src 'self'; worker-src 'self'; manifest-src 'self'; base-uri 'none'; "
                           "form-action 'none'; frame-ancestors 'none'");
    // A script of the page runs under its own response's policy when the page starts it as a
    // Worker (the shadow's player of records): it compiles its program and fetches the game's data.
    else if (type.rfind("text/javascript", 0) == 0)
        res.set_header("Content-Security-Policy",
                       "default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; connect-src 'self'; frame-ancestors 'none'");
    res.set_header("Cache-Control", "no-cache");
    res.set_content(bytes.str(), type);
}

// ---------------------------------------------------------------------------------------------
// Requests another site's page makes its visitors' browsers send: a browser names the page's
// origin (Origin) and how it relates to the board (Sec-Fetch-Site). The board's own pages and
// the game's page it serves are same-origin; curl and other programs send neither.
std::string crossSiteProblem(const httplib::Request& req) {
    const std::string site = req.get_header_value("Sec-Fetch-Site");
    if (site == "same-origin" || site == "none") return "";
    if (!site.empty())
        return "Runs are submitted from this board's own pages or by a program, not from another site's page.";
    // A browser too old to say how it relates: its Origin must be the board's own.
    if (!req.has_header("Origin")) return "";
    std::string origin = req.get_header_value("Origin");
    const size_t scheme = origin.find("://");
    origin = scheme == std::string::npos ? "" : origin.substr(scheme + 3);
    if (origin.empty() || origin != req.get_header_value("Host"))
        return "Runs are submitted from this board's own pages or by a program, not from another site's page.";
    return "";
}

// ---------------------------------------------------------------------------------------------
// The workers.

void settleOne(const Job& job, const Verdict& v, const std::string& worker) {
    VerdictRow row;
    row.state = v.outcome == OutcomeVerified ? RunState::Verified : RunState::Refused;
    row.reason = v.outcome == OutcomeVerified ? "" : v.reason;
    if (v.outcome == OutcomeVerified) {
        row.inGameMs = v.inGameMs;
        if (v.realMs >= 0) row.realMs = v.realMs;
    }
    row.splits = v.splits;
    row.version = v.version;
    row.data = v.data;
    row.rules = v.rules;
    row.date = v.date;
    if (v.firstGame >= 0) row.firstGame = v.firstGame == 1;
    row.cpuMs = v.cpuMs;
    settleJob(job, row, worker);
}

// The verifier's verdict, or (the board's own fault, never the run's) one to try it again.
Verdict verifyOrSay(const Job& job, const VerifyLimits& limits) {
    try {
        return verifyRecord(job.record, limits);
    } catch (const std::exception& e) {
        Verdict v;
        v.outcome = OutcomeTryAgain;
        v.reason = "The board could not verify it, a fault of its own.";
        logLine("run " + std::to_string(job.id) + " could not be verified: " + e.what());
        return v;
    }
}

std::string gameTime(long long ms) {
    const long long tenths = (ms % 60000) / 100;
    char text[48];
    std::snprintf(text, sizeof text, "%lld:%02lld.%lld", ms / 60000, tenths / 10, tenths % 10);
    return text;
}

// One line for each verdict: the run, its name, what was decided and why, and what it cost.
void logVerdict(const Job& job, const Verdict& v) {
    std::string name;
    try {
        const std::vector<RunRecord> run = runsOf(RunById, {job.id});
        if (!run.empty()) name = json(run[0].name).dump();
    } catch (const std::exception&) {
        name = "(its name unread)";
    }
    std::string line = "run " + std::to_string(job.id) + " " + name;
    if (v.outcome == OutcomeVerified)
        line += " verified: " + gameTime(v.inGameMs) + " of in-game time (" + std::to_string(v.inGameMs) + " ms)";
    else
        line += " refused: " + v.reason;
    logLine(line + "; the verifier took " + std::to_string(v.cpuMs) + " ms of processor time, " +
            std::to_string(v.wallMs) + " ms on the clock");
}

// Whether a verifier refused a record only as another version's or another build's (as runners
// did before the rules had numbers): the reasons RequeueRefusedForTheirBuild queues again.
bool refusedForItsBuild(const std::string& reason) {
    const auto starts = [&](const char* text) { return reason.rfind(text, 0) == 0; };
    const auto ends = [&](const std::string& text) {
        return reason.size() >= text.size() && reason.compare(reason.size() - text.size(), text.size(), text) == 0;
    };
    return (starts("The record was made by Tumblewick ") && reason.find(", not by this ") != std::string::npos &&
            ends(", and would not play the same.")) ||
           starts("The record was made by another build of Tumblewick ");
}

// The clients and the names this board's workers verify for, and how many each holds. No client
// and no name (sent from however many addresses) holds more than its share: all the workers but
// one while others may come, so one submitter's queue never stands before another's first run.
const char NameSeparator = '\x1f';  // no name holds a control character

// The clients (",A,B,") and the names ("\x1fN\x1fM\x1f") at their share now.
std::pair<std::string, std::string> atTheirShare(BoardState& b) {
    const int share = std::max(1, b.options.workers - 1);
    std::lock_guard<std::mutex> hold(b.heldLock);
    std::string clients = ",", names(1, NameSeparator);
    for (const auto& [client, count] : b.held)
        if (count >= share) clients += client + ",";
    for (const auto& [name, count] : b.heldNames)
        if (count >= share) names += name + NameSeparator;
    return {clients, names};
}

void holdClient(BoardState& b, const Job& job, int by) {
    std::lock_guard<std::mutex> hold(b.heldLock);
    if ((b.held[job.client] += by) <= 0) b.held.erase(job.client);
    if ((b.heldNames[job.name] += by) <= 0) b.heldNames.erase(job.name);
}

// The pause before a run the board could not verify is tried again: doubling from the first.
long long retryPauseMs(BoardState& b, int attempts) {
    return b.options.retryPauseSeconds * 1000LL << std::min(attempts, 20);
}

void work(BoardState& b, int index) {
    const std::string me = b.workerName + "/" + std::to_string(index);
    while (!b.stopping) {
        Job job;
        bool taken = false;
        try {
            // One take at a time, so two workers never both see a client below its share.
            std::lock_guard<std::mutex> turn(b.takeLock);
            const auto [clients, names] = atTheirShare(b);
            taken = takeJob(job, clients, names);
            if (taken) holdClient(b, job, 1);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "tumblewick-board: worker %d cannot take a run: %s\n", index, e.what());
            dropConnection();
            std::this_thread::sleep_for(std::chrono::seconds(1));
            continue;
        }
        if (!taken) {
            std::unique_lock<std::mutex> hold(b.wakeLock);
            const long long seen = b.submitted;
            b.workToDo.wait_for(hold, std::chrono::milliseconds(IdlePollMs),
                              [&] { return b.submitted != seen || b.stopping; });
            continue;
        }
        refreshRunners(b);
        const Claims claims = claimsOf(job.record);
        VerifyLimits limits = b.options.verify;
        limits.program = runnerFor(b, claims);
        if (limits.program.empty()) {
            // No runner here plays its rules: it waits, unjudged, for a board that has one.
            holdClient(b, job, -1);
            try {
                parkJob(job, waitingReason(claims), claims.rules, claims.data, claims.version);
            } catch (const std::exception& e) {
                logLine("run " + std::to_string(job.id) + " cannot wait (it stays queued): " + e.what());
                dropConnection();
            }
            continue;
        }
        const std::string stamp = fileStamp(limits.program);
        const Verdict v = verifyOrSay(job, limits);
        holdClient(b, job, -1);
        // A runner replaced while it verified (a package upgrade) may have played it by other
        // rules: it goes back to the queue at once, to the runner of its rules.
        const bool replaced = v.outcome != OutcomeVerified && v.outcome != OutcomeStopped && fileStamp(limits.program) != stamp;
        try {
            if (v.outcome == OutcomeStopped) {
                releaseJob(job);
            } else if ((v.outcome == OutcomeTryAgain || replaced) && job.attempts + 1 < MaxAttempts) {
                const long long pause = replaced ? 0 : retryPauseMs(b, job.attempts);
                logLine("run " + std::to_string(job.id) + " goes back to the queue for " + std::to_string(pause / 1000) + " s: " + v.reason);
                returnJob(job, nowMs() + pause);
            } else {
                settleOne(job, v, me);
                logVerdict(job, v);
                // A record refused for the board's fault is kept whole, to be verified again, and
                // so is one a verifier refused only as another version's or build's, which the
                // runner of its rules verifies at a later start; one refused for its own keeps its
                // reason and its beginning only.
                if (v.outcome == OutcomeTryAgain)
                    runStatement(MarkBoardFault, {job.id});
                else if (v.outcome == OutcomeRefused && !refusedForItsBuild(v.reason))
                    runStatement(TrimRefused, {job.id, RefusedKeptBytes});
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "tumblewick-board: the verdict on run %s is not written (it stays queued): %s\n",
                         std::to_string(job.id).c_str(), e.what());
            dropConnection();
            // On SQLite the run is marked as taken: it goes back to the queue, to be tried again.
            try {
                returnJob(job, nowMs() + retryPauseMs(b, job.attempts));
            } catch (const std::exception&) {
                dropConnection();
            }
        }
    }
}

// GET /api/health: 200 while the database answers, with what the board verifies with and how
// many runs wait; 503 when it does not.
void sendHealth(BoardState& b, const httplib::Request&, httplib::Response& res) {
    json verifiers = json::array();
    {
        std::lock_guard<std::mutex> hold(b.runnersLock);
        for (const Runner& r : b.runners)
            verifiers.push_back({{"program", r.program}, {"version", r.id.version}, {"rules", rulesJson(r.id.rules)},
                                 {"data", r.id.data}});
    }
    try {
        const Rows waiting = runStatement(WaitingCount, {});
        sendJson(res, 200, {{"database", "reachable"}, {"store", storeKind()}, {"verifiers", verifiers},
                            {"queued", waiting.empty() ? 0 : std::stoll(waiting[0][0])}, {"workers", b.options.workers}});
    } catch (const std::exception&) {
        dropConnection();
        sendJson(res, 503, {{"database", "unreachable"}, {"store", storeKind()}, {"verifiers", verifiers},
                            {"reason", "The board cannot reach its database."}});
    }
}

std::string signalName(int sig) {
    return sig == SIGTERM ? "SIGTERM" : sig == SIGINT ? "SIGINT" : "signal " + std::to_string(sig);
}

// The start line's account of the board: its database, verifier, workers and limits.
std::string startSummary(BoardState& b, const BoardOptions& o) {
    auto per = [](int n) { return n == 0 ? std::string("no limit") : std::to_string(n); };
    std::string verifiers;
    {
        std::lock_guard<std::mutex> hold(b.runnersLock);
        for (const Runner& r : b.runners)
            verifiers += std::string(verifiers.empty() ? "; verifier " : ", verifier ") + r.program + " plays " +
                         (r.id.version.empty() ? "?" : r.id.version) + ", rules " +
                         (r.id.rules.empty() ? "?" : r.id.rules) + ", data " + (r.id.data.empty() ? "?" : r.id.data);
    }
    return std::string(storeKind()) + " " + databaseShown(o.database) + verifiers + "; " + std::to_string(o.workers) +
           (o.workers == 1 ? " worker" : " workers") + "; a verification " + std::to_string(o.verify.cpuSeconds) +
           " s of processor time, " + std::to_string(o.verify.wallSeconds) + " s on the clock, " +
           std::to_string(o.verify.memoryMegabytes) + " MB; records up to " + std::to_string(o.maxRecordBytes / 1024) +
           " KB; an address " + per(o.submitsPerMinute) + " submissions and " + per(o.requestsPerMinute) +
           " requests a minute; refused records kept " + daysText(o.keepRefusedDays) + "; " + confinementSummary();
}

// Every request answered and every worker done: the database is left whole in its file, and the
// last line says what waits for the next start.
int stopBoard(int sig) {
    long long queued = -1;
    try {
        const Rows waiting = runStatement(WaitingCount, {});
        if (!waiting.empty()) queued = std::stoll(waiting[0][0]);
    } catch (const std::exception& e) {
        logLine(std::string("cannot count the runs left queued: ") + e.what());
    }
    const std::string problem = closeStore();
    if (!problem.empty()) logLine("the database's log is not copied into its file: " + problem);
    logLine("stopped by " + signalName(sig) + ": " +
            (queued < 0 ? std::string("the runs queued stay queued") :
             queued == 0 ? std::string("no run left queued")
                         : std::to_string(queued) + (queued == 1 ? " run" : " runs") + " left queued for the next start"));
    std::fflush(stdout);
    return problem.empty() ? 0 : 1;
}

}  // namespace

// The board's upkeep. The records of runs refused for their own faults are let go --keep-refused
// days after their verdicts, looked for a few times within that (at most hourly); their reasons
// stay. And the memory freed is given back every few seconds.
const long long TrimEveryMs = 5000;
void expireRefused(BoardState& b) {
    const long long keepMs = static_cast<long long>(b.options.keepRefusedDays * 86400000.0);
    const long long everyMs = std::clamp<long long>(keepMs / 4, 1000, 3600000);
    long long next = 0, nextTrim = 0;
    while (!b.stopping) {
        // What a load freed is given back to the system soon after, not kept for the next one.
        if (nowMs() >= nextTrim) {
            nextTrim = nowMs() + TrimEveryMs;
            malloc_trim(0);
        }
        if (nowMs() >= next) {
            next = nowMs() + everyMs;
            try {
                if (const size_t dropped = runStatement(ExpireRefused, {nowMs() - keepMs}).size(); dropped > 0)
                    logLine(std::to_string(dropped) +
                            (dropped == 1 ? " refused run's record let go, older than --keep-refused (its reason stays)"
                                          : " refused runs' records let go, older than --keep-refused (their reasons stay)"));
            } catch (const std::exception& e) {
                logLine(std::string("the records of refused runs are not let go this time: ") + e.what());
                dropConnection();
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

// A handler of the board's as the server calls it, given the board.
using BoardHandler = void (*)(BoardState&, const httplib::Request&, httplib::Response&);
httplib::Server::Handler withBoard(BoardState& b, BoardHandler handler) {
    return [&b, handler](const httplib::Request& req, httplib::Response& res) { handler(b, req, res); };
}

int runBoard(const BoardOptions& options) {
    BoardState b;
    b.options = options;
    b.requests.perMinute = options.requestsPerMinute;
    b.submissions.perMinute = options.submitsPerMinute;
    b.playTime.capacity = PlayBudgetHours * options.maxPlayHours * 3600000.0;
    b.playTime.perMinute = b.playTime.capacity / 60;
    char host[256] = "";
    gethostname(host, sizeof host - 1);
    b.workerName = std::string(host) + ":" + std::to_string(getpid());

    if (const int left = removeAbandonedFolders(); left > 0)
        std::fprintf(stderr, "tumblewick-board: %d verifier folder%s left by boards that were stopped removed\n", left,
                     left == 1 ? "" : "s");
    setStorePool(options.databaseConnections);
    setStorePool(options.databaseConnections);
    // The database, its side files and the address key are the board's user's alone.
    umask(0077);
    std::string problem = prepareSqliteFolder(options.database);
    if (problem.empty()) problem = openStore(options.database);
    if (problem.empty()) problem = loadAddressKey(options.database);
    tightenSqliteFiles(options.database);
    if (!problem.empty()) {
        std::fprintf(stderr, "tumblewick-board: cannot use the database %s: %s\n", databaseShown(options.database).c_str(),
                     problem.c_str());
        return 1;
    }
    const std::vector<std::string> unconfined = confineVerifiers(options.confine);
    for (const std::string& program : options.runners) {
        Runner r{program, askRunner(b, program), fileStamp(program)};
        if (!r.id.problem.empty()) {
            std::fprintf(stderr, "tumblewick-board: cannot verify runs: %s\n", r.id.problem.c_str());
            return 1;
        }
        for (const Runner& other : b.runners)
            if (!r.id.rules.empty() && other.id.rules == r.id.rules && other.id.data == r.id.data)
                std::fprintf(stderr, "tumblewick-board: %s and %s both verify rules %s: the first is used\n",
                             other.program.c_str(), program.c_str(), r.id.rules.c_str());
        b.runners.push_back(std::move(r));
    }
    describeRunners(b);
    if (options.verifyAgain) {
        const Rows again = runStatement(VerifyAgain, {nullptr});
        logLine(std::to_string(again.size()) + (again.size() == 1 ? " run" : " runs") +
                " refused for the board's own fault queued again");
    }
    b.info.playable = !options.web.empty();

    // SIGINT and SIGTERM are taken by a thread of their own; every other thread blocks them.
    sigset_t stopping;
    sigemptyset(&stopping);
    sigaddset(&stopping, SIGINT);
    sigaddset(&stopping, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopping, nullptr);
    signal(SIGPIPE, SIG_IGN);

    DoorServer server;
    server.limits.bodyBytes = options.maxRecordBytes;
    server.limits.headerSeconds = options.headerSeconds;
    server.limits.connectionsPerClient = options.connectionsPerClient;
    // A trusted proxy's connections are every client's: they are not counted as one client's.
    server.limits.clientOf = [&b](const std::string& peer) {
        return trustedProxy(b.options.clients, peer) ? std::string() : clientGroup(b.options.clients, peer);
    };
    // The library listens with room for five connections waiting to be taken, and a machine drops
    // or resets the rest when more clients than that arrive together: its listening socket is
    // noted as it is made and given a queue of its own once the library listens on it.
    static int listening = -1;
    server.set_socket_options([](socket_t sock) {
        httplib::default_socket_options(sock);
        listening = sock;
    });
    server.new_task_queue = [] { return new httplib::ThreadPool(HttpThreads); };
    server.set_payload_max_length(options.maxRecordBytes + 1);
    server.set_read_timeout(10);
    server.set_write_timeout(10);
    server.set_pre_routing_handler([&b](const httplib::Request& req, httplib::Response& res) {
        // One range of an answer at most: a list of ranges would be built whole in memory, each
        // as large as the answer, so a list is answered with the whole (a client may always
        // take that).
        if (req.ranges.size() > 1) const_cast<httplib::Request&>(req).ranges.clear();
        if (req.method == "POST" || req.method == "DELETE") {
            if (const std::string problem = crossSiteProblem(req); !problem.empty()) {
                sendJson(res, 403, {{"accepted", false}, {"reason", problem}});
                return httplib::Server::HandlerResponse::Handled;
            }
        }
        const std::string client = clientOf(b, req);
        int wait = secondsToWait(b.requests, client);
        if (wait == 0 && (req.method == "POST" || req.method == "DELETE")) wait = secondsToWait(b.submissions, client);
        if (wait == 0) return httplib::Server::HandlerResponse::Unhandled;
        logRefusal(req.remote_addr, "is past its rate limit (answered 429)");
        res.set_header("Retry-After", std::to_string(wait));
        sendJson(res, 429, {{"reason", "Too many requests from this address: try again in " + std::to_string(wait) + " s."}});
        return httplib::Server::HandlerResponse::Handled;
    });
    server.set_post_routing_handler([](const httplib::Request& req, httplib::Response& res) {
        if (!res.has_header("Content-Security-Policy"))
            res.set_header("Content-Security-Policy", req.path.rfind("/api/", 0) == 0 ? ApiCsp : PageCsp);
        res.set_header("X-Content-Type-Options", "nosniff");
        res.set_header("Referrer-Policy", "no-referrer");
    });
    server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& what) {
            std::fprintf(stderr, "tumblewick-board: %s\n", what.what());
        } catch (...) {
        }
        dropConnection();  // a database that went away is reached anew by the next request
        sendJson(res, 503, {{"reason", "The board could not answer this just now: try again soon."}});
    });
    server.set_error_handler([&b](const httplib::Request& req, httplib::Response& res) {
        if (!res.body.empty()) return;
        // The library takes a form's body only up to 8 KB: a record sent as one (curl's own type
        // for --data-binary) is told how to send it.
        if (res.status == 413 && req.get_header_value("Content-Type").find("form-urlencoded") != std::string::npos)
            return refuse(res, 415, "Send the record as text/plain (with curl: -H 'Content-Type: text/plain').");
        // A form the library could not read is refused as a form, not as a page not found.
        if (req.method == "POST" && req.path == "/api/runs" && isMultipart(req)) return refuse(res, 415, NotAForm);
        if (res.status == 413 || DoorServer::bodyTooLarge()) {
            logRefusal(req.remote_addr, "sent a record larger than the board takes (answered 413)");
            return refuse(res, 413, "The record is larger than this board takes (" +
                                        std::to_string(b.options.maxRecordBytes / 1024) + " KB).");
        }
        if (req.path.rfind("/api/", 0) == 0) return sendJson(res, res.status, {{"reason", "There is nothing like that here."}});
        res.set_content(notFoundPage("There is nothing like that on this board.", b.info), "text/html; charset=utf-8");
    });

    server.Get("/", withBoard(b, showBoard));
    // Browsers ask for it whatever a page says: the game's own icon when the web build is here.
    server.Get("/favicon.ico", [&b](const httplib::Request&, httplib::Response& res) {
        std::error_code error;
        const std::filesystem::path icon = std::filesystem::path(b.options.web) / "icon-32.png";
        if (b.options.web.empty() || !std::filesystem::is_regular_file(icon, error)) {
            res.status = 204;
            return;
        }
        std::ifstream in(icon, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        res.set_content(bytes.str(), "image/png");
    });
    server.Get(R"(/runs/(\d{1,18}))", withBoard(b, showRunPage));
    server.Get(R"(/runs/(\d{1,18})\.txt)", withBoard(b, sendRecord));
    server.Get(R"(/board/([a-z0-9-]+\.(?:css|js)))", sendAsset);
    server.Get("/api/board", [&b](const httplib::Request&, httplib::Response& res) {
        const BoardInfo info = infoNow(b);
        json runners = json::array();
        for (const RunnerInfo& r : info.runners)
            runners.push_back({{"version", r.version}, {"rules", rulesJson(r.rules)}, {"data", r.data}});
        sendJson(res, 200, {{"game", "Tumblewick"}, {"version", info.version}, {"rules", rulesJson(info.rules)},
                            {"data", info.data}, {"runners", runners}});
    });
    server.Get("/api/health", withBoard(b, sendHealth));
    server.Get("/api/runs", withBoard(b, listRuns));
    server.Post("/api/runs", withBoard(b, submitRun));
    server.Get(R"(/api/runs/(\d{1,18}))", showRunJson);
    server.Delete(R"(/api/runs/(\d{1,18}))", deleteRun);
    server.Get(R"(/api/players/(.+))", withBoard(b, showPlayerJson));
    server.Post(R"(/api/players/(.+)/key)", changeNameKey);
    server.Get(R"(/players/(.+))", withBoard(b, showPlayerPage));
    if (!options.web.empty()) {
        server.Get("/play", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/play/"); });
        server.Get(R"(/play/(.*))", withBoard(b, sendPlayFile));
    }

    const int port = options.port == 0 ? server.bind_to_any_port(options.host)
                                       : (server.bind_to_port(options.host, options.port) ? options.port : -1);
    if (port < 0) {
        std::fprintf(stderr, "tumblewick-board: cannot listen on %s:%d\n", options.host.c_str(), options.port);
        return 1;
    }
    if (listening >= 0) ::listen(listening, ListenQueue);
    // Runs that waited for a verifier of their rules, which this board has; and runs an earlier
    // verifier refused only for the version or build that made them, which their rules decide now.
    try {
        if (const size_t again = runStatement(RequeueRefusedForTheirBuild, {}).size(); again > 0)
            logLine(std::to_string(again) + (again == 1 ? " run" : " runs") +
                    " refused for the build that made them queued again");
        requeueWaiting(b);
    } catch (const std::exception& e) {
        logLine(std::string("the runs waiting for their rules are not looked at: ") + e.what());
        dropConnection();
    }
    std::vector<std::thread> workers;
    for (int i = 0; i < options.workers; ++i) workers.emplace_back(work, std::ref(b), i);
    std::thread expiry(expireRefused, std::ref(b));
    // The first signal stops the board as it should (stopBoard); a second, at once.
    static std::atomic<int> stoppedBy{0};
    std::thread([stopping, &server, &b] {
        int sig = 0;
        sigwait(&stopping, &sig);
        stoppedBy = sig;
        b.stopping = true;
        stopVerifiers();
        b.workToDo.notify_all();
        // A signal that comes before the board listens stops it as soon as it does.
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        server.stop();
        sigwait(&stopping, &sig);
        logLine(std::string("stopped at once by a second ") + signalName(sig) +
                ": the runs it was verifying stay queued, and the database file needs its -wal beside it until the next start");
        std::fflush(stdout);
        std::_Exit(1);
    }).detach();
    const std::string shownHost = options.host.find(':') != std::string::npos ? "[" + options.host + "]" : options.host;
    std::printf("tumblewick-board: the board is at http://%s:%d/ (%s)\n", shownHost.c_str(), port,
                startSummary(b, options).c_str());
    std::fflush(stdout);
    for (const std::string& layer : unconfined) logLine(layer);
    if (geteuid() == 0)
        logLine("it runs as root, and so do its verifiers: run it as a user of its own "
                "(its service, tumblewick-board.service, makes one)");
    server.listen_after_bind();
    if (!b.stopping) {
        logLine("stopped listening on its own");
        b.stopping = true;
        expiry.join();
        return 1;
    }
    for (std::thread& w : workers) w.join();
    expiry.join();
    return stopBoard(stoppedBy);
}
