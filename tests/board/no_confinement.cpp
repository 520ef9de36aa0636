// Put before the C library in a board started for a test (LD_PRELOAD): a system that allows none
// of the verifier's confinements, as an old kernel or a strict container would: no namespace of
// its own, no Landlock, no seccomp filter.
#include <dlfcn.h>
#include <errno.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <stdarg.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

namespace {
const long LandlockCalls[] = {444, 445, 446};
}

extern "C" int unshare(int) {
    errno = EPERM;
    return -1;
}

extern "C" int prctl(int option, ...) {
    va_list more;
    va_start(more, option);
    unsigned long a[4];
    for (unsigned long& v : a) v = va_arg(more, unsigned long);
    va_end(more);
    if (option == PR_SET_SECCOMP) {
        errno = EINVAL;
        return -1;
    }
    using Prctl = int (*)(int, ...);
    static Prctl real = reinterpret_cast<Prctl>(dlsym(RTLD_NEXT, "prctl"));
    return real(option, a[0], a[1], a[2], a[3]);
}

extern "C" long syscall(long number, ...) {
    va_list more;
    va_start(more, number);
    long a[6];
    for (long& v : a) v = va_arg(more, long);
    va_end(more);
    for (long call : LandlockCalls)
        if (number == call) {
            errno = ENOSYS;
            return -1;
        }
    using Syscall = long (*)(long, ...);
    static Syscall real = reinterpret_cast<Syscall>(dlsym(RTLD_NEXT, "syscall"));
    return real(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}
