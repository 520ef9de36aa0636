// The verifier's process: forked, limited, put in an empty temporary folder, given the record
// beside that folder, watched until it ends or its wall time runs out, and its folder removed.
#include "board/verify.h"

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sched.h>
#include <stddef.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <nlohmann/json.hpp>

namespace {

// What the verifier may print: its line of JSON is far smaller; more is a fault of its own.
const size_t MaxOutputBytes = 64 * 1024;
// What it may write in its folder (the runs it leaves there): enough for a day's record.
const rlim_t MaxFileBytes = 32 * 1024 * 1024;
const rlim_t MaxOpenFiles = 64;
// The verifier's exit statuses.
const int ExitVerified = 0, ExitNoData = 1, ExitCouldNotPlay = 2, ExitRefused = 5;

struct Finished {
    bool ran = false;
    bool timedOut = false;
    bool stopped = false;   // killed because the board is stopping
    long long wallMs = 0;
    int status = 0;
    long long cpuMs = 0;
    std::string out, err;
};

// The verifiers running now, by their process groups, so that a board that stops can end them.
std::mutex RunningLock;
std::set<pid_t> Running;
std::atomic<bool> StoppingAll{false};

bool writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

void limit(int resource, rlim_t soft, rlim_t hard) {
    const rlimit r{soft, hard};
    setrlimit(resource, &r);
}

// ---------------------------------------------------------------------------------------------
// The verifier's confinement: what the kernel lets a process without privileges take from
// itself. A network namespace of its own (inside a user namespace of its own), so that it reaches
// no address at all; Landlock, so that it reads only the system's programs and libraries, its
// runner and the game data, and writes only in its own folder (never the board's database);
// and a seccomp filter, so that it makes no socket of any kind (a PostgreSQL's local socket
// included). Each is tried once as the board starts; one the system refuses is said, and the
// verifiers go without it.

// Landlock as the kernel's own headers name it, for systems whose headers are older than it.
const long LandlockCreateRuleset = 444, LandlockAddRule = 445, LandlockRestrictSelf = 446;
const unsigned LandlockAskVersion = 1u << 0;
const int LandlockRulePathBeneath = 1;
struct LandlockRulesetAttr {
    unsigned long long handledFs = 0, handledNet = 0, scoped = 0;
};
struct __attribute__((packed)) LandlockPathBeneath {
    unsigned long long allowed = 0;
    int parentFd = -1;
};
// The filesystem's rights, by the ABI that brought them.
const unsigned long long FsExecute = 1ull << 0, FsWriteFile = 1ull << 1, FsReadFile = 1ull << 2,
                         FsReadDir = 1ull << 3, FsTruncate = 1ull << 14, FsIoctlDev = 1ull << 15;
const unsigned long long FsOfAbi1 = (1ull << 13) - 1, FsRefer = 1ull << 13;
const unsigned long long NetBindTcp = 1ull << 0, NetConnectTcp = 1ull << 1;
const unsigned long long ScopeAbstractUnix = 1ull << 0, ScopeSignal = 1ull << 1;

unsigned long long handledFs(int abi) {
    unsigned long long fs = FsOfAbi1;
    if (abi >= 2) fs |= FsRefer;
    if (abi >= 3) fs |= FsTruncate;
    if (abi >= 5) fs |= FsIoctlDev;
    return fs;
}
// The rights that make sense on a file rather than a folder.
const unsigned long long FsOfAFile = FsExecute | FsWriteFile | FsReadFile | FsTruncate | FsIoctlDev;

struct Layers {
    bool tried = false;
    bool ownNetwork = false;  // unshare(CLONE_NEWUSER | CLONE_NEWNET)
    int landlockAbi = 0;      // 0: none
    bool seccomp = false;
};
Layers Confined;

// The system calls a verifier never needs that would reach outside it: every socket and what
// is done with one, io_uring (whose operations pass the filter by), and reading or writing
// another process.
const int Forbidden[] = {SYS_socket, SYS_socketpair, SYS_connect, SYS_bind, SYS_listen, SYS_accept, SYS_accept4,
                         SYS_io_uring_setup, SYS_io_uring_enter, SYS_io_uring_register, SYS_ptrace,
                         SYS_process_vm_readv, SYS_process_vm_writev};
const size_t ForbiddenCount = sizeof Forbidden / sizeof Forbidden[0];
#if defined(__x86_64__)
const unsigned ThisArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
const unsigned ThisArch = AUDIT_ARCH_AARCH64;
#else
const unsigned ThisArch = 0;  // a filter for this processor is not written: none is applied
#endif

// The filter, made once: another processor's calling convention (x32's numbers, i386's) is killed
// outright, a forbidden call answers EACCES, the rest pass.
struct Filter {
    sock_filter code[8 + 2 * sizeof Forbidden / sizeof Forbidden[0]];
    sock_fprog program{};
};
Filter makeFilter() {
    Filter f;
    size_t n = 0;
    f.code[n++] = BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch));
    f.code[n++] = BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, ThisArch, 1, 0);
    f.code[n++] = BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS);
    f.code[n++] = BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr));
    f.code[n++] = BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, 0x40000000u, 0, 1);  // x32
    f.code[n++] = BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS);
    for (size_t i = 0; i < ForbiddenCount; ++i) {
        f.code[n++] = BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(Forbidden[i]), 0, 1);
        f.code[n++] = BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EACCES & SECCOMP_RET_DATA));
    }
    f.code[n++] = BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
    f.program.len = static_cast<unsigned short>(n);
    f.program.filter = f.code;
    return f;
}
Filter TheFilter = makeFilter();

long landlockCreate(const LandlockRulesetAttr* attr, size_t size, unsigned flags) {
    return syscall(LandlockCreateRuleset, attr, size, flags);
}

// A ruleset for one verification: everything handled that the ABI knows, and allowed only the
// reading of the system, the runner and its data, the record, and all within its folder. -1
// when it cannot be made (the verification then fails as the board's fault).
int makeRuleset(const VerifyLimits& limits, const std::string& record, const std::string& folder) {
    const int abi = Confined.landlockAbi;
    LandlockRulesetAttr attr;
    attr.handledFs = handledFs(abi);
    size_t size = sizeof attr.handledFs;
    if (abi >= 4) {
        attr.handledNet = NetBindTcp | NetConnectTcp;
        size += sizeof attr.handledNet;
    }
    if (abi >= 6) {
        attr.scoped = ScopeAbstractUnix | ScopeSignal;
        size += sizeof attr.scoped;
    }
    const int ruleset = static_cast<int>(landlockCreate(&attr, size, 0));
    if (ruleset < 0) return -1;
    const unsigned long long read = FsExecute | FsReadFile | FsReadDir;
    auto allow = [&](const std::string& path, unsigned long long rights) {
        if (path.empty()) return true;
        const int fd = open(path.c_str(), O_PATH | O_CLOEXEC);
        if (fd < 0) return errno == ENOENT || errno == ENOTDIR;  // nothing there to allow
        struct stat st {};
        LandlockPathBeneath rule;
        rule.allowed = rights & attr.handledFs;
        if (fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode)) rule.allowed &= FsOfAFile;
        rule.parentFd = fd;
        const bool added = syscall(LandlockAddRule, ruleset, LandlockRulePathBeneath, &rule, 0) == 0;
        close(fd);
        return added;
    };
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path program = fs::absolute(limits.program, error);
    const fs::path real = fs::canonical(limits.program, error);
    bool ok = true;
    // The system's programs and libraries (a runner may be a script), and the loader's cache.
    for (const char* system : {"/usr", "/bin", "/sbin", "/lib", "/lib32", "/lib64", "/etc/ld.so.cache",
                               "/etc/localtime", "/dev/null", "/dev/zero", "/dev/urandom"})
        ok = allow(system, read) && ok;
    // The runner, and where it looks for its data: beside itself and in ../share/tumblewick.
    for (const fs::path& p : {program, real}) {
        if (p.empty()) continue;
        ok = allow(p.string(), read) && ok;
        ok = allow(p.parent_path().string(), read) && ok;
        ok = allow((p.parent_path() / "../share/tumblewick").lexically_normal().string(), read) && ok;
    }
    if (!limits.dataFolder.empty()) ok = allow(fs::absolute(limits.dataFolder, error).string(), read) && ok;
    ok = allow(record, FsReadFile) && ok;
    ok = allow(folder, attr.handledFs) && ok;
    if (!ok) {
        close(ruleset);
        return -1;
    }
    return ruleset;
}

// What the child applies between fork and exec, in this order (each a system call alone): a
// namespace of its own, then no new privileges, Landlock, and the filter. False when a layer the
// board found it could have fails now.
bool confineSelf(int ruleset) {
    if (Confined.ownNetwork && unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) return false;
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return false;
    if (Confined.landlockAbi > 0 && (ruleset < 0 || syscall(LandlockRestrictSelf, ruleset, 0) != 0)) return false;
    if (Confined.seccomp && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &TheFilter.program, 0, 0) != 0) return false;
    return true;
}

// Runs the program with the arguments in the folder, under the limits; everything prepared before
// the fork, so the child calls nothing but the system between fork and exec.
Finished runLimited(const std::vector<std::string>& args, const std::string& folder, const VerifyLimits& limits,
                    const std::string& record = "") {
    Finished f;
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0) return f;
    if (pipe2(err, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return f;
    }
    const rlim_t cpu = static_cast<rlim_t>(limits.cpuSeconds);
    const rlim_t memory = static_cast<rlim_t>(limits.memoryMegabytes) * 1024 * 1024;
    const auto started = std::chrono::steady_clock::now();
    const pid_t parent = getpid();
    volatile const int ruleset = Confined.landlockAbi > 0 ? makeRuleset(limits, record, folder) : -1;
    // vfork: the board is a large process of many threads, and copying its page tables for each
    // verification cost more than the verification of a short run. The child only makes system
    // calls until it execs, and never returns.
    const pid_t pid = vfork();
    if (pid == 0) {
        // A verifier outlives no board: it ends with the board, however the board ends.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(126);
        setpgid(0, 0);
        const int none = open("/dev/null", O_RDONLY);
        if (none < 0 || dup2(none, 0) < 0 || dup2(out[1], 1) < 0 || dup2(err[1], 2) < 0 || chdir(folder.c_str()) != 0)
            _exit(126);
        // A layer this system gave the board at its start and refuses now is the board's fault.
        if (!confineSelf(ruleset)) _exit(126);
        // Nothing of the board's goes with it: not its listening socket, not its clients'
        // connections, not the lock on its database (which a verifier that outlived it would
        // keep), and not the signals the board blocks or ignores for its own threads.
        if (close_range(3, ~0U, 0) != 0) _exit(126);
        sigset_t none_blocked;
        sigemptyset(&none_blocked);
        sigprocmask(SIG_SETMASK, &none_blocked, nullptr);
        signal(SIGPIPE, SIG_DFL);
        // Past the soft limit the kernel sends SIGXCPU, a second later SIGKILL.
        limit(RLIMIT_CPU, cpu, cpu + 1);
        limit(RLIMIT_AS, memory, memory);
        limit(RLIMIT_FSIZE, MaxFileBytes, MaxFileBytes);
        limit(RLIMIT_NOFILE, MaxOpenFiles, MaxOpenFiles);
        limit(RLIMIT_CORE, 0, 0);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    if (ruleset >= 0) close(ruleset);
    if (pid < 0) {
        close(out[0]);
        close(err[0]);
        return f;
    }
    f.ran = true;
    {
        std::lock_guard<std::mutex> hold(RunningLock);
        Running.insert(pid);
        if (StoppingAll) kill(-pid, SIGKILL);
    }
    const auto deadline = started + std::chrono::seconds(limits.wallSeconds);
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* into[2] = {&f.out, &f.err};
    int openPipes = 2;
    while (openPipes > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            f.timedOut = true;
            kill(-pid, SIGKILL);
            kill(pid, SIGKILL);
            break;
        }
        if (poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[8192];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --openPipes;
            } else if (into[i]->size() < MaxOutputBytes) {
                into[i]->append(buffer, static_cast<size_t>(n));
            }
        }
    }
    for (pollfd& p : fds)
        if (p.fd >= 0) close(p.fd);
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    // Whatever it started goes with it.
    {
        std::lock_guard<std::mutex> hold(RunningLock);
        kill(-pid, SIGKILL);
        Running.erase(pid);
    }
    f.stopped = StoppingAll && WIFSIGNALED(status);
    f.wallMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    f.status = status;
    f.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000LL +
              (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
    return f;
}

std::string lastLine(const std::string& text) {
    size_t end = text.find_last_not_of("\r\n");
    if (end == std::string::npos) return "";
    const size_t start = text.rfind('\n', end);
    return text.substr(start == std::string::npos ? 0 : start + 1, end + 1 - (start == std::string::npos ? 0 : start + 1));
}

std::string textField(const nlohmann::json& j, const char* key) {
    const auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A rules number as the verifier gives it (a number; the text of an older verifier's line).
std::string rulesField(const nlohmann::json& j) {
    const auto it = j.find("rules");
    if (it != j.end() && it->is_number_integer()) return std::to_string(it->get<long long>());
    return textField(j, "rules");
}

long long numberField(const nlohmann::json& j, const char* key) {
    const auto it = j.find(key);
    return it != j.end() && it->is_number_integer() ? it->get<long long>() : -1;
}

// The date the game writes, "2026-12-21 08:50:48 +0000", or its day alone: the board shows it, so
// it takes no other.
bool dateLooksRight(const std::string& date) {
    const char* const Form = "dddd-dd-dd dd:dd:dd +dddd";
    // A day alone, its first part, is a date too.
    if (date.empty()) return true;
    if (date.size() != std::strlen(Form) && date.size() != 10) return false;
    for (size_t i = 0; i < date.size(); ++i) {
        const bool digit = date[i] >= '0' && date[i] <= '9';
        if (Form[i] == 'd' ? !digit : Form[i] == '+' ? date[i] != '+' && date[i] != '-' : date[i] != Form[i]) return false;
    }
    return true;
}

// The verdict of a verifier that ran to its end and printed its line.
Verdict readAnswer(const Finished& f, int exitStatus) {
    Verdict v;
    v.cpuMs = f.cpuMs;
    const nlohmann::json j = nlohmann::json::parse(lastLine(f.out), nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        v.reason = "The verifier ended with status " + std::to_string(exitStatus) + " without a verdict.";
        return v;
    }
    v.version = textField(j, "version");
    v.data = textField(j, "data");
    v.rules = rulesField(j);
    v.date = textField(j, "date");
    v.inGameMs = numberField(j, "inGameMs");
    v.realMs = numberField(j, "realMs");
    nlohmann::json splits = nlohmann::json::array();
    if (const auto it = j.find("splits"); it != j.end() && it->is_array())
        for (const auto& s : *it)
            if (s.is_object() && s.contains("name") && s["name"].is_string() && s.contains("ms") &&
                s["ms"].is_number_integer())
                splits.push_back({{"name", s["name"]}, {"ms", s["ms"]}});
    v.splits = splits.dump();
    if (const auto it = j.find("firstGame"); it != j.end() && it->is_boolean()) v.firstGame = it->get<bool>() ? 1 : 0;
    const std::string verdict = textField(j, "verdict"), record = textField(j, "record"), said = textField(j, "reason");
    const auto finished = j.find("finished");
    const bool didFinish = finished != j.end() && finished->is_boolean() && finished->get<bool>();
    if (exitStatus == ExitVerified && verdict == "verified") {
        if (record != "run")
            v.reason = record == "session" ? "It is a session record, not a run: submit a file from runs/."
                                           : "It is not a run record: submit a file from runs/.";
        else if (!didFinish)
            v.reason = "It does not reach the completion page.";
        else if (v.inGameMs < 0)
            v.reason = "The verifier gave no in-game time for it.";
        else if (!dateLooksRight(v.date))
            v.reason = "Its date line is not a date as the game writes it (2026-12-21 08:50:48 +0000).";
        else
            v.outcome = OutcomeVerified;
        return v;
    }
    if (verdict == "verified")
        v.reason = "The verifier said verified but ended with status " + std::to_string(exitStatus) + ".";
    else if (!said.empty())
        v.reason = said;
    else if (exitStatus == ExitRefused)
        v.reason = "Its replay does not match what it claims.";
    else if (exitStatus == ExitCouldNotPlay)
        v.reason = "It could not be played.";
    else
        v.reason = "The verifier ended with status " + std::to_string(exitStatus) + ".";
    return v;
}

std::string signalName(int sig) {
    const char* name = sigabbrev_np(sig);
    return name ? std::string("SIG") + name : "signal " + std::to_string(sig);
}

Verdict verdictOf(const Finished& f, const VerifyLimits& limits) {
    Verdict v;
    v.cpuMs = f.cpuMs;
    if (f.stopped) {
        v.outcome = OutcomeStopped;
        v.reason = "The board stopped while its verifier played it.";
    } else if (!f.ran) {
        v.outcome = OutcomeTryAgain;
        v.reason = "The board could not start its verifier.";
    } else if (f.timedOut) {
        v.reason = "Its replay took longer than " + std::to_string(limits.wallSeconds) + " s, the most a verification may take.";
    } else if (WIFSIGNALED(f.status)) {
        const int sig = WTERMSIG(f.status);
        if (sig == SIGXCPU || (sig == SIGKILL && f.cpuMs >= limits.cpuSeconds * 1000LL))
            v.reason = "Its replay needed more than " + std::to_string(limits.cpuSeconds) +
                       " s of processor time, the most a verification may take.";
        else if (sig == SIGKILL || sig == SIGTERM || sig == SIGINT || sig == SIGHUP || sig == SIGQUIT) {
            // Not the board's limits: the machine's (its memory running out) or a person's.
            v.outcome = OutcomeTryAgain;
            v.reason = "The verifier was stopped from outside (" + signalName(sig) + ").";
        } else
            v.reason = "Its replay stopped with " + signalName(sig) + " (within the " +
                       std::to_string(limits.memoryMegabytes) + " MB it may use?), so it cannot be verified.";
    } else if (WEXITSTATUS(f.status) == 126 || WEXITSTATUS(f.status) == 127) {
        v.outcome = OutcomeTryAgain;
        v.reason = "The board could not start its verifier.";
    } else if (WEXITSTATUS(f.status) == ExitNoData) {
        // The board's own fault, not the run's: it is tried again, and refused only if it lasts.
        v.outcome = OutcomeTryAgain;
        v.reason = "The board's verifier found no game data to play with.";
    } else if (f.out.size() >= MaxOutputBytes) {
        v.reason = "The verifier printed more than a verdict.";
    } else {
        v = readAnswer(f, WEXITSTATUS(f.status));
    }
    return v;
}

// A folder of its own under the system's temporary folder, with the record in it and an empty
// folder beside the record for the verifier to run in. Empty when it cannot be made.
std::string makeFolder(const std::string& record) {
    const char* tmp = std::getenv("TMPDIR");
    // Named by the board's process, so that a board starting after one was killed knows its own.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tumblewick-verify-" + std::to_string(getpid()) + "-XXXXXX";
    if (!mkdtemp(pattern.data())) return "";
    const std::string file = pattern + "/record.txt";
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    const bool written = fd >= 0 && writeAll(fd, record);
    if (fd >= 0) close(fd);
    if (!written || mkdir((pattern + "/work").c_str(), 0700) != 0) {
        std::error_code ignored;
        std::filesystem::remove_all(pattern, ignored);
        return "";
    }
    return pattern;
}

// The verifier's command line for the record.
std::vector<std::string> verifierArgs(const VerifyLimits& limits, const std::string& record) {
    std::vector<std::string> args = {limits.program, "--verify"};
    if (!limits.dataFolder.empty()) args.insert(args.end(), {"--data", limits.dataFolder});
    args.push_back(record);
    return args;
}

}  // namespace

int confineLayers(const std::string& list) {
    if (list == "none") return 0;
    int layers = 0;
    size_t from = 0;
    while (from <= list.size()) {
        const size_t comma = std::min(list.find(',', from), list.size());
        const std::string name = list.substr(from, comma - from);
        if (name == "network") layers |= ConfineNetwork;
        else if (name == "landlock") layers |= ConfineLandlock;
        else if (name == "seccomp") layers |= ConfineSeccomp;
        else return -1;
        from = comma + 1;
    }
    return layers;
}

std::vector<std::string> confineVerifiers(int wanted) {
    Confined = Layers{};
    Confined.tried = true;
    std::vector<std::string> missing;
    const char* const LeftOut = "left out by --confine";
    if (!(wanted & ConfineNetwork)) missing.push_back(std::string("its verifiers share the board's network: ") + LeftOut);
    if (!(wanted & ConfineLandlock))
        missing.push_back(std::string("its verifiers may read and write whatever its user may, its database included: ") + LeftOut);
    if (!(wanted & ConfineSeccomp)) missing.push_back(std::string("its verifiers may open sockets: ") + LeftOut);
    const long abi = landlockCreate(nullptr, 0, LandlockAskVersion);
    const int noLandlock = abi > 0 ? 0 : errno;
    // Each layer tried in a child of its own, in the order a verifier takes them: the errors it
    // met come back through a pipe (0 for a layer it took).
    int said[2];
    int errors[3] = {ENOSYS, ENOSYS, ENOSYS};
    if (pipe2(said, O_CLOEXEC) == 0) {
        const pid_t pid = fork();
        if (pid == 0) {
            int e[3] = {0, 0, 0};
            if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) e[0] = errno;
            prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
            if (abi > 0) {
                LandlockRulesetAttr attr;
                attr.handledFs = handledFs(static_cast<int>(abi));
                const int ruleset = static_cast<int>(landlockCreate(&attr, sizeof attr.handledFs, 0));
                if (ruleset < 0 || syscall(LandlockRestrictSelf, ruleset, 0) != 0) e[1] = errno;
            }
            if (ThisArch == 0) e[2] = ENOSYS;
            else if (prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &TheFilter.program, 0, 0) != 0) e[2] = errno;
            (void)!write(said[1], e, sizeof e);
            _exit(0);
        }
        close(said[1]);
        if (pid > 0) {
            if (read(said[0], errors, sizeof errors) != sizeof errors) errors[0] = errors[1] = errors[2] = ECHILD;
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
        close(said[0]);
    }
    Confined.ownNetwork = (wanted & ConfineNetwork) && errors[0] == 0;
    Confined.landlockAbi = (wanted & ConfineLandlock) && abi > 0 && errors[1] == 0 ? static_cast<int>(abi) : 0;
    Confined.seccomp = (wanted & ConfineSeccomp) && ThisArch != 0 && errors[2] == 0;
    if ((wanted & ConfineNetwork) && !Confined.ownNetwork)
        missing.push_back(std::string("its verifiers share the board's network: this system gives them no network of their own (") +
                          std::strerror(errors[0]) + ")");
    if ((wanted & ConfineLandlock) && Confined.landlockAbi == 0)
        missing.push_back(std::string("its verifiers may read and write whatever its user may, its database included: "
                                      "this system gives them no Landlock (") +
                          std::strerror(abi > 0 ? errors[1] : noLandlock) + ")");
    if ((wanted & ConfineSeccomp) && !Confined.seccomp)
        missing.push_back(ThisArch == 0 ? std::string("its verifiers may open sockets: the board has no seccomp filter for this processor")
                                        : std::string("its verifiers may open sockets: this system takes no seccomp filter from them (") +
                                              std::strerror(errors[2]) + ")");
    return missing;
}

std::string confinementSummary() {
    std::vector<std::string> layers;
    if (Confined.ownNetwork) layers.push_back("a network of their own");
    if (Confined.landlockAbi > 0) layers.push_back("Landlock " + std::to_string(Confined.landlockAbi));
    if (Confined.seccomp) layers.push_back("no sockets");
    if (layers.empty()) return "verifiers unconfined";
    std::string text = "verifiers confined:";
    for (size_t i = 0; i < layers.size(); ++i) text += (i == 0 ? " " : i + 1 == layers.size() ? " and " : ", ") + layers[i];
    return text;
}

int removeAbandonedFolders() {
    const char* tmp = std::getenv("TMPDIR");
    const std::filesystem::path root = tmp && *tmp ? tmp : "/tmp";
    const std::string prefix = "tumblewick-verify-";
    int removed = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(root, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0 || !entry.is_directory(error) || entry.is_symlink(error)) continue;
        const size_t dash = name.find('-', prefix.size());
        const std::string pid = name.substr(prefix.size(), dash == std::string::npos ? 0 : dash - prefix.size());
        if (pid.empty() || pid.size() > 9 || pid.find_first_not_of("0123456789") != std::string::npos) continue;
        struct stat st {};
        // Only this user's, and only a board's that is gone.
        if (lstat(entry.path().c_str(), &st) != 0 || st.st_uid != getuid()) continue;
        if (kill(static_cast<pid_t>(std::stol(pid)), 0) == 0 || errno != ESRCH) continue;
        std::error_code ignored;
        std::filesystem::remove_all(entry.path(), ignored);
        ++removed;
    }
    return removed;
}

Verdict verifyRecord(const std::string& record, const VerifyLimits& limits) {
    const std::string folder = makeFolder(record);
    if (folder.empty()) {
        Verdict v;
        v.outcome = OutcomeTryAgain;
        v.reason = "The board could not make a folder for its verifier.";
        return v;
    }
    const Finished f = runLimited(verifierArgs(limits, folder + "/record.txt"), folder + "/work", limits, folder + "/record.txt");
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);  // never follows a link the verifier left
    Verdict v = verdictOf(f, limits);
    v.cpuMs = f.cpuMs;
    v.wallMs = f.wallMs;
    return v;
}

void stopVerifiers() {
    std::lock_guard<std::mutex> hold(RunningLock);
    StoppingAll = true;
    for (pid_t pid : Running) kill(-pid, SIGKILL);
}

VerifierIdentity askVerifier(const VerifyLimits& limits) {
    VerifierIdentity id;
    if (access(limits.program.c_str(), X_OK) != 0) {
        id.problem = "there is no verifier at " + limits.program;
        return id;
    }
    const std::string folder = makeFolder("");
    if (folder.empty()) {
        id.problem = "no temporary folder can be made for the verifier";
        return id;
    }
    std::vector<std::string> args = {limits.program, "--identity"};
    if (!limits.dataFolder.empty()) args.insert(args.end(), {"--data", limits.dataFolder});
    const Finished f = runLimited(args, folder + "/work", limits);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    if (f.ran && WIFEXITED(f.status) && WEXITSTATUS(f.status) == ExitNoData) {
        id.problem = "its verifier finds no game data" + (f.err.empty() ? "" : ": " + lastLine(f.err));
        return id;
    }
    const nlohmann::json j = nlohmann::json::parse(lastLine(f.out), nullptr, false);
    if (!f.ran || !WIFEXITED(f.status) || WEXITSTATUS(f.status) != ExitVerified || !j.is_object()) {
        id.problem = limits.program + " --identity says nothing of what it plays" +
                     (f.err.empty() ? "" : ": " + lastLine(f.err));
        return id;
    }
    // A verifier that does not name what it plays (one written for a test) leaves the rest unsaid.
    id.version = textField(j, "version");
    id.rules = rulesField(j);
    id.data = textField(j, "data");
    if (const auto it = j.find("unnumbered"); it != j.end() && it->is_array())
        for (const auto& v : *it)
            if (v.is_string()) id.unnumbered.push_back(v.get<std::string>());
    return id;
}
