// Put before the C library in a board started for a test (LD_PRELOAD): the kernel's random bytes
// refused, as a system that cannot give them refuses them, for the 24 bytes of a run's token
// alone, so that the board still starts and then has to say it cannot make one.
#include <errno.h>
#include <sys/random.h>
#include <sys/syscall.h>
#include <unistd.h>

extern "C" ssize_t getrandom(void* buffer, size_t length, unsigned int flags) {
    if (length == 24) {
        errno = EIO;
        return -1;
    }
    return syscall(SYS_getrandom, buffer, length, flags);
}
