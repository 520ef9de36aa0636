// The board's door (front.h): connections counted per client, each request's header read whole
// under its limits before the HTTP library sees it, and the body served to the library only up
// to what the board takes.
#include "board/front.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace {

using Clock = std::chrono::steady_clock;

// A chunked body's framing on top of its bytes: chunk sizes and line ends, generously.
const size_t ChunkFraming = 64 * 1024;
// After refusing a body it will not read, the board reads and drops what is still coming for a
// moment, so the client sees the answer rather than a reset.
const size_t DrainBytes = 8u << 20;
// Whichever comes first ends the drain, this many milliseconds or DrainBytes.
const int DrainMs = 2000;

// DoorStream::read sets this once the budget is spent, and bodyTooLarge() reads it on the same
// thread. It is cleared before each request, so one request's verdict does not carry over to the
// next on a kept connection.
thread_local bool BodyTooLarge = false;

std::mutex CountLock;
// Connections being served now, by client, touched only under CountLock. An entry is erased when
// its count falls to zero, so the map does not grow with every client that ever came.
std::unordered_map<std::string, int> Open;

std::string addressText(const sockaddr_storage& a, int& port) {
    char text[INET6_ADDRSTRLEN] = "";
    port = 0;
    if (a.ss_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(&a);
        inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
        port = ntohs(v4->sin_port);
    } else if (a.ss_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&a);
        inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
        port = ntohs(v6->sin6_port);
    }
    return text;
}

// A time already past gives 0, never a negative number, which poll would take as a wait without
// end. The upper clamp, 2^30 ms or about twelve days, keeps the cast to int in range.
int msUntil(Clock::time_point t) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(t - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

bool waitFor(int fd, short events, int ms) {
    pollfd p{fd, events, 0};
    for (;;) {
        const int n = poll(&p, 1, ms);
        if (n < 0 && errno == EINTR) continue;
        // True also when poll reports only an error or a hang-up: the recv or send that follows
        // then returns at once and tells which.
        return n > 0;
    }
}

// The time limit starts anew for each piece sent, so a slow client that keeps taking bytes is
// served to the end, and one that takes none for idleSeconds is given up.
bool sendAll(int fd, const char* data, size_t size, int idleSeconds) {
    size_t done = 0;
    while (done < size) {
        if (!waitFor(fd, POLLOUT, idleSeconds * 1000)) return false;
        // MSG_NOSIGNAL makes a send to a closed connection fail with EPIPE instead of raising
        // SIGPIPE, which would end the whole process by default.
        const ssize_t n = send(fd, data + done, size - done, MSG_NOSIGNAL);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// A connection as the library reads it: the header already taken whole into `buffer`, then the
// socket, no more than `budget` bytes past the header.
struct DoorStream : httplib::Stream {
    int fd;
    const DoorLimits& limits;
    std::string buffer;
    size_t at = 0;         // what the library has read of the buffer
    size_t budget = 0;     // body bytes it may still read
    DoorStream(int sock, const DoorLimits& l) : fd(sock), limits(l) {}

    bool is_readable() const override { return at < buffer.size() || waitFor(fd, POLLIN, 0); }
    bool is_writable() const override { return waitFor(fd, POLLOUT, 0); }
    ssize_t read(char* ptr, size_t size) override {
        // Buffered bytes are handed out first and are not charged here: the budget was already
        // reduced by the body bytes that arrived with the header.
        if (at < buffer.size()) {
            const size_t n = std::min(size, buffer.size() - at);
            std::memcpy(ptr, buffer.data() + at, n);
            at += n;
            return static_cast<ssize_t>(n);
        }
        // The library asks for more than the request may bring. The flag tells this apart from a
        // lost connection, since both return -1.
        if (budget == 0) {
            BodyTooLarge = true;
            return -1;
        }
        if (!waitFor(fd, POLLIN, limits.idleSeconds * 1000)) return -1;
        const ssize_t n = recv(fd, ptr, std::min(size, budget), 0);
        if (n > 0) budget -= static_cast<size_t>(n);
        return n;
    }
    ssize_t write(const char* ptr, size_t size) override {
        return sendAll(fd, ptr, size, limits.idleSeconds) ? static_cast<ssize_t>(size) : -1;
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage a{};
        socklen_t length = sizeof a;
        ip.clear();
        port = 0;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&a), &length) == 0) ip = addressText(a, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage a{};
        socklen_t length = sizeof a;
        ip.clear();
        port = 0;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) == 0) ip = addressText(a, port);
    }
    socket_t socket() const override { return fd; }
};

std::string lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A header's value in a header read whole, by its lower-case name; the first one.
bool headerIn(const std::string& header, const std::string& name, std::string& value) {
    // Lowering works byte by byte and keeps the length, so a position found in `lower` is the same
    // position in `header`, from which the value is cut in its own case.
    const std::string lower = lowered(header);
    // The search begins at the first line end, so the request line itself is not taken for a
    // header.
    for (size_t at = lower.find("\r\n"); at != std::string::npos; at = lower.find("\r\n", at + 2)) {
        if (lower.compare(at + 2, name.size() + 1, name + ":") != 0) continue;
        const size_t end = lower.find("\r\n", at + 2);
        // The value starts after the line end (2), the name and its colon (1). For
        // "\r\ncontent-length: 42\r\n" with `at` 0 and a name of 14, it starts at 17 and runs 20 -
        // 0 - 3 - 14 = 3 characters, " 42", trimmed below.
        value = header.substr(at + 3 + name.size(), end - at - 3 - name.size());
        const size_t first = value.find_first_not_of(" \t"), last = value.find_last_not_of(" \t");
        value = first == std::string::npos ? "" : value.substr(first, last + 1 - first);
        return true;
    }
    return false;
}

enum HeaderRead { HeaderWhole, HeaderNone, HeaderTooLarge, HeaderTooSlow };

// Reads until the buffer holds a whole header (from `from`), under the limits.
HeaderRead readHeader(DoorStream& s, size_t from, Clock::time_point deadline, size_t& end) {
    for (;;) {
        end = s.buffer.find("\r\n\r\n", from);
        if (end != std::string::npos) {
            end += 4;
            size_t lines = 0;
            // Stopping before end - 2 leaves out the blank line's own end. A request line and one
            // header count as 2 lines.
            for (size_t at = s.buffer.find("\r\n", from); at < end - 2; at = s.buffer.find("\r\n", at + 2)) ++lines;
            if (end - from > s.limits.headerBytes || static_cast<int>(lines) > s.limits.headerLines) return HeaderTooLarge;
            return HeaderWhole;
        }
        // The limits are checked on a header still unfinished too, so the buffer cannot grow past
        // headerBytes by more than about one chunk.
        if (s.buffer.size() - from > s.limits.headerBytes) return HeaderTooLarge;
        if (static_cast<int>(std::count(s.buffer.begin() + static_cast<long>(from), s.buffer.end(), '\n')) > s.limits.headerLines)
            return HeaderTooLarge;
        const int left = msUntil(deadline);
        // Out of time with nothing received is just an idle connection, closed without an answer.
        // A header begun but not finished is answered with 408.
        if (left == 0 || !waitFor(s.fd, POLLIN, left)) return s.buffer.size() == from ? HeaderNone : HeaderTooSlow;
        char chunk[4096];
        const ssize_t n = recv(s.fd, chunk, sizeof chunk, 0);
        if (n <= 0) return HeaderNone;
        s.buffer.append(chunk, static_cast<size_t>(n));
    }
}

// Writes an answer without the library, for requests refused before it sees them. The text goes
// into the JSON unescaped, so it must hold no quotes, backslashes or control characters.
void answerPlainly(int fd, const char* status, const char* text, int idleSeconds) {
    const std::string body = std::string("{\"reason\":\"") + text + "\"}\n";
    const std::string answer = std::string("HTTP/1.1 ") + status + "\r\nContent-Type: application/json\r\n"
                               "Content-Security-Policy: default-src 'none'; frame-ancestors 'none'\r\n"
                               "X-Content-Type-Options: nosniff\r\nConnection: close\r\nContent-Length: " +
                               std::to_string(body.size()) + "\r\n\r\n" + body;
    sendAll(fd, answer.data(), answer.size(), idleSeconds);
}

// Reads and drops what is still coming, for a moment, then lets the connection go.
void drain(int fd) {
    // Ending the sending side first tells the client the answer is complete while its own bytes
    // are still read. Closing with unread bytes waiting would make TCP reset the connection, and
    // the answer could be lost.
    shutdown(fd, SHUT_WR);
    const auto until = Clock::now() + std::chrono::milliseconds(DrainMs);
    size_t dropped = 0;
    char chunk[16384];
    while (dropped < DrainBytes && waitFor(fd, POLLIN, msUntil(until))) {
        const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) break;
        dropped += static_cast<size_t>(n);
    }
}

}  // namespace

bool DoorServer::bodyTooLarge() { return BodyTooLarge; }

bool DoorServer::process_and_close_socket(socket_t sock) {
    DoorStream s(sock, limits);
    std::string peer;
    int port = 0;
    s.get_remote_ip_and_port(peer, port);
    // Without a clientOf function each peer address is its own client. An empty client skips the
    // counting below.
    const std::string client = limits.clientOf ? limits.clientOf(peer) : peer;
    bool counted = false;
    if (!client.empty()) {
        std::lock_guard<std::mutex> hold(CountLock);
        // Counted first, then compared: with a limit of 16 the 17th connection raises the count to
        // 17, is refused, and the next line takes it back to 16.
        counted = ++Open[client] <= limits.connectionsPerClient;
        if (!counted && --Open[client] <= 0) Open.erase(client);
    }
    if (!client.empty() && !counted) {
        // One second rather than idleSeconds, so a refused client does not hold this thread long.
        answerPlainly(sock, "429 Too Many Requests", "Too many connections from this address at once.", 1);
        drain(sock);
    } else {
        for (int served = 0; served < limits.requestsPerConnection; ++served) {
            BodyTooLarge = false;
            // What the library left unread is the next request's beginning.
            s.buffer.erase(0, s.at);
            s.at = 0;
            size_t end = 0;
            const HeaderRead read = readHeader(s, 0, Clock::now() + std::chrono::seconds(limits.headerSeconds), end);
            if (read == HeaderNone) break;
            if (read == HeaderTooLarge) {
                answerPlainly(sock, "431 Request Header Fields Too Large", "The request's header is larger than this board takes.",
                              limits.idleSeconds);
                drain(sock);
                break;
            }
            if (read == HeaderTooSlow) {
                answerPlainly(sock, "408 Request Timeout", "The request's header did not come in time.", limits.idleSeconds);
                break;
            }
            const std::string header = s.buffer.substr(0, end);
            std::string length, encoding;
            const bool hasLength = headerIn(header, "content-length", length);
            const bool chunked = headerIn(header, "transfer-encoding", encoding);
            // At most 18 digits are converted, which always fits in 64 bits, so stoull cannot
            // throw. A missing or malformed length counts as 0.
            const size_t declared = hasLength && !length.empty() && length.size() < 19 &&
                                            length.find_first_not_of("0123456789") == std::string::npos
                                        ? std::stoull(length) : 0;
            // Nothing of a body past the limit is read: the library answers 413 and the rest is dropped.
            const bool tooLarge = !chunked && declared > limits.bodyBytes + 1;
            // A chunked body declares no length, so it gets the largest body and room for its
            // framing.
            const size_t body = chunked ? limits.bodyBytes + ChunkFraming : declared;
            const size_t buffered = s.buffer.size() - end;
            // Body bytes that came along with the header are taken off. A declared 1000 with 300
            // already buffered leaves 700 to read from the socket.
            s.budget = tooLarge ? 0 : body > buffered ? body - buffered : 0;
            // Cutting the buffer back to the header makes the library's first read of the body
            // meet the zero budget.
            if (tooLarge && buffered > 0) s.buffer.resize(end);
            bool closed = false;
            // Tells the library beforehand that the connection closes after this answer.
            const bool last = served + 1 == limits.requestsPerConnection || tooLarge;
            const bool ok = process_request(s, last, closed, nullptr);
            if (BodyTooLarge || tooLarge) {
                drain(sock);
                break;
            }
            if (!ok || closed || last) break;
        }
    }
    // Only a connection that was counted gives its place back. A refused one already did so above.
    if (counted) {
        std::lock_guard<std::mutex> hold(CountLock);
        if (--Open[client] <= 0) Open.erase(client);
    }
    shutdown(sock, SHUT_RDWR);
    close(sock);
    return true;
}
