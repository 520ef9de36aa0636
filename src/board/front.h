// The board's door: every connection is read by the board's own code before the HTTP library
// parses it, so what a client may hold is bounded as it arrives: connections per client, the
// whole header's size, lines and time, and a body's bytes whatever its framing.
#pragma once

#include <httplib.h>

#include <cstddef>
#include <functional>
#include <string>

struct DoorLimits {
    size_t headerBytes = 32 * 1024;  // the request line and every header line together
    int headerLines = 100;
    int headerSeconds = 10;          // for the whole header, from the connection's first wait
    size_t bodyBytes = 4u << 20;     // the largest body taken
    int idleSeconds = 10;            // a body or an answer that moves no byte in this long is given up
    int connectionsPerClient = 16;
    int requestsPerConnection = 5;
    // The group a peer's connections count in; empty: not counted (a trusted proxy).
    std::function<std::string(const std::string& peer)> clientOf;
};

// The library's server, its connections read through the door. Overriding is the library's own
// way in: it hands every accepted connection to this one function.
class DoorServer : public httplib::Server {
public:
    DoorLimits limits;
    // Whether the request being handled on this thread sent more body than the board takes.
    static bool bodyTooLarge();

private:
    bool process_and_close_socket(socket_t sock) override;
};
