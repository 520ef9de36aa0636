// Put before the C library in a board started for a test (LD_PRELOAD): opening the file a
// verification hands its verifier throws (but for the first), as a library's fault in a worker would, so that the
// board has to take the exception as a fault of its own and go on.
#include <dlfcn.h>
#include <fcntl.h>

#include <atomic>
#include <cstdarg>
#include <cstring>
#include <stdexcept>

extern "C" int open(const char* path, int flags, ...) {
    const char* const ending = "/record.txt";
    const size_t n = std::strlen(path), e = std::strlen(ending);
    // The first is the board asking its verifier what it plays, as it starts: that one passes.
    static std::atomic<int> seen{0};
    if (n >= e && std::strcmp(path + n - e, ending) == 0 && seen++ > 0)
        throw std::runtime_error("a fault of the test's own making");
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list more;
        va_start(more, flags);
        mode = static_cast<mode_t>(va_arg(more, int));
        va_end(more);
    }
    using Open = int (*)(const char*, int, ...);
    static Open real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "open"));
    return real(path, flags, mode);
}
