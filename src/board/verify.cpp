// The verifier's process: forked, limited, put in an empty temporary folder, given the record
// beside that folder, watched until it ends or its wall time runs out, and its folder removed.
#include "board/verify.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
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

// Runs the program with the arguments in the folder, under the limits; everything prepared before
// the fork, so the child calls nothing but the system between fork and exec.
Finished runLimited(const std::vector<std::string>& args, const std::string& folder, const VerifyLimits& limits) {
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
    const Finished f = runLimited(verifierArgs(limits, folder + "/record.txt"), folder + "/work", limits);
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
