// Who a client is and what its record claims, read before the board spends anything on it.
#include "board/guard.h"

#include <arpa/inet.h>

#include <cstring>

namespace {

// The header's value for "# KEY: " among the record's opening comment lines, or false when the
// line is missing or comes twice (the runner then refuses the record without playing it).
bool headerValue(const std::string& record, const std::string& key, std::string& value) {
    const std::string start = "# " + key + ": ";
    bool found = false;
    size_t at = record.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    at = record.find('\n', at);  // past the heading
    while (at != std::string::npos && at + 1 < record.size()) {
        const size_t from = at + 1, end = record.find('\n', from);
        std::string line = record.substr(from, end == std::string::npos ? std::string::npos : end - from);
        while (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("# ", 0) != 0 || line.find(": ") == std::string::npos) break;  // the header ends
        if (line.rfind(start, 0) == 0) {
            if (found) return false;
            found = true;
            value = line.substr(start.size());
        }
        at = end;
    }
    return found;
}

// Up to 15 digits at `at`, not followed by another.
bool digitsAt(const std::string& text, size_t at, long long& value) {
    size_t n = 0;
    value = 0;
    while (at + n < text.size() && text[at + n] >= '0' && text[at + n] <= '9' && n < 15) value = value * 10 + (text[at + n++] - '0');
    return n > 0 && (at + n == text.size() || text[at + n] < '0' || text[at + n] > '9');
}

bool parsed(const std::string& address, in6_addr& bytes, bool& ipv4) {
    in_addr four{};
    if (inet_pton(AF_INET, address.c_str(), &four) == 1) {
        std::memset(&bytes, 0, sizeof bytes);
        std::memcpy(reinterpret_cast<unsigned char*>(&bytes) + 12, &four, 4);
        ipv4 = true;
        return true;
    }
    if (inet_pton(AF_INET6, address.c_str(), &bytes) != 1) return false;
    // An IPv4 client reaching an IPv6 socket is an IPv4 client.
    ipv4 = IN6_IS_ADDR_V4MAPPED(&bytes);
    return true;
}

std::string trimmed(const std::string& text) {
    const size_t a = text.find_first_not_of(" \t"), b = text.find_last_not_of(" \t");
    return a == std::string::npos ? "" : text.substr(a, b + 1 - a);
}

bool trusted(const ClientRules& rules, const std::string& address) {
    in6_addr bytes{}, other{};
    bool ipv4 = false, otherIpv4 = false;
    if (!parsed(address, bytes, ipv4)) return false;
    for (const std::string& proxy : rules.trustedProxies)
        if (parsed(proxy, other, otherIpv4) && std::memcmp(&bytes, &other, sizeof bytes) == 0) return true;
    return false;
}

}  // namespace

bool trustedProxy(const ClientRules& rules, const std::string& address) { return trusted(rules, address); }

bool isAddress(const std::string& text) {
    in6_addr bytes{};
    bool ipv4 = false;
    return parsed(text, bytes, ipv4);
}

std::string clientAddress(const ClientRules& rules, const std::string& peer, const std::string& forwardedFor) {
    std::string address = peer;
    if (forwardedFor.empty() || !trusted(rules, peer)) return address;
    // Each proxy adds the address it was reached from at the end: read from the end, past the
    // proxies the operator named, to the first address no trusted one added.
    std::string rest = forwardedFor;
    while (!rest.empty()) {
        const size_t comma = rest.rfind(',');
        const std::string last = trimmed(comma == std::string::npos ? rest : rest.substr(comma + 1));
        rest = comma == std::string::npos ? "" : rest.substr(0, comma);
        in6_addr bytes{};
        bool ipv4 = false;
        if (!parsed(last, bytes, ipv4)) break;  // not an address: the proxy's own peer stands
        address = last;
        if (!trusted(rules, last)) break;
    }
    return address;
}

std::string clientGroup(const ClientRules& rules, const std::string& address) {
    in6_addr bytes{};
    bool ipv4 = false;
    if (!parsed(address, bytes, ipv4)) return address;
    const int prefix = ipv4 ? rules.ipv4Prefix : rules.ipv6Prefix;
    const int first = ipv4 ? 96 : 0;
    unsigned char* b = reinterpret_cast<unsigned char*>(&bytes);
    for (int bit = first + prefix; bit < 128; ++bit) b[bit / 8] &= static_cast<unsigned char>(~(0x80 >> (bit % 8)));
    char text[INET6_ADDRSTRLEN] = "";
    if (ipv4)
        inet_ntop(AF_INET, b + 12, text, sizeof text);
    else
        inet_ntop(AF_INET6, &bytes, text, sizeof text);
    return std::string(text) + "/" + std::to_string(prefix);
}

std::string gameOf(const std::string& record) {
    std::string game;
    long long waiting = 0;
    const auto endWait = [&] {
        if (waiting > 0) game += "wait " + std::to_string(waiting) + "\n";
        waiting = 0;
    };
    size_t at = record.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    while (at < record.size()) {
        const size_t end = std::min(record.find('\n', at), record.size());
        std::string line = record.substr(at, end - at);
        at = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos) continue;
        line = line.substr(first);
        // The same keys are another game under other rules or with other data: those two header
        // lines are part of what is played, every other comment is not.
        if (line[0] == '#') {
            if (line.rfind("# rules: ", 0) == 0 || line.rfind("# data: ", 0) == 0) game += line + "\n";
            continue;
        }
        long long ms = 0;
        if (line.rfind("wait ", 0) == 0 && digitsAt(line, 5, ms) && line.size() == 5 + std::to_string(ms).size()) {
            waiting += ms;
            continue;
        }
        endWait();
        game += line + "\n";
    }
    endWait();
    return game;
}

long long claimedPlayMs(const std::string& record) {
    std::string start, inGame;
    long long startMs = 0, inGameMs = 0;
    if (!headerValue(record, "run-start", start) || !digitsAt(start, 0, startMs)) return 0;
    if (!headerValue(record, "in-game", inGame)) return 0;
    const size_t open = inGame.find('(');
    if (open == std::string::npos || !digitsAt(inGame, open + 1, inGameMs)) return 0;
    return startMs + inGameMs;
}
