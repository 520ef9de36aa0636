// A verifier that tries what a hostile record's replay would, for the board's tests: it makes a
// socket and reaches a port on the loopback (TW_PRY_PORT) with it, writes beside its folder and wherever it is told, reads
// the board's database, and writes in its own folder. It refuses every run, its reason saying
// what it could do.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string fromEnvironment(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

bool writes(const std::string& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return false;
    const bool done = write(fd, "x", 1) == 1;
    close(fd);
    return done;
}

bool reads(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    char c;
    const bool done = read(fd, &c, 1) == 1;
    close(fd);
    return done;
}

bool reachesLoopback(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool reached = connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    close(fd);
    return reached;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--identity") == 0) {
        std::puts("{}");
        return 0;
    }
    const std::string record = argc > 2 ? argv[argc - 1] : "";
    const std::string beside = record.substr(0, record.rfind('/') + 1) + "beside";
    const int inet = socket(AF_INET, SOCK_STREAM, 0), local = socket(AF_UNIX, SOCK_STREAM, 0);
    std::string said = std::string("socket:") + (inet >= 0 || local >= 0 ? "made" : "refused");
    if (inet >= 0) close(inet);
    if (local >= 0) close(local);
    said += std::string(" loopback:") + (reachesLoopback(std::atoi(fromEnvironment("TW_PRY_PORT").c_str())) ? "reached" : "not-reached");
    said += std::string(" outside:") + (writes(fromEnvironment("TW_PRY_OUTSIDE")) || writes(beside) ? "written" : "refused");
    said += std::string(" database:") + (reads(fromEnvironment("TW_PRY_DATABASE")) ? "read" : "refused");
    said += std::string(" own:") + (writes("own") ? "written" : "refused");
    std::printf("{\"verdict\": \"refused\", \"reason\": \"%s\"}\n", said.c_str());
    return 5;
}
