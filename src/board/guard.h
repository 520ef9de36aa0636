// What the board takes from a client before it spends anything on it: who the client is (its
// address, grouped as one household's would be), and how much game time its record asks the
// verifier to play.
#pragma once

#include <string>
#include <vector>

struct ClientRules {
    int ipv4Prefix = 32;                    // IPv4 addresses sharing this many leading bits are one client
    int ipv6Prefix = 64;                    // and IPv6 addresses this many (a household's /64)
    std::vector<std::string> trustedProxies;  // addresses whose X-Forwarded-For is believed
};

// Whether the text is an IPv4 or IPv6 address.
bool isAddress(const std::string& text);
// Whether the address is one of the proxies the operator trusts.
bool trustedProxy(const ClientRules& rules, const std::string& address);
// The address a request comes from: the peer's, or, from a trusted proxy, the last address its
// X-Forwarded-For names that is not a trusted proxy itself. Empty text for an address that
// cannot be read.
std::string clientAddress(const ClientRules& rules, const std::string& peer, const std::string& forwardedFor);
// The group the limits count an address in: its leading bits, written as the address with the
// rest cleared and the prefix's length ("203.0.113.7/32", "2001:db8:1:2::/64").
std::string clientGroup(const ClientRules& rules, const std::string& address);

// What makes the record's game: its rules and data lines and its command lines as the replay
// reads them, without other comments, blank lines or line ends, and a run of waits as the one
// wait it plays. A digest of them: two records alike in it play the same game.
std::string gameOf(const std::string& record);

// The game time, in milliseconds, the record's header says its verifier must play: from its
// session's start to its run's finish (its run-start and in-game lines, read as the runner reads
// them). 0 when it names no such time, which the runner refuses before it plays anything.
long long claimedPlayMs(const std::string& record);
