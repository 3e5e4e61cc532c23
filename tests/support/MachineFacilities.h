#pragma once

// What a test needs of the machine beyond the build, and how a no-rights case
// runs when the suite runs as root (as the CI does). Each check returns why
// the facility is missing here, or "" when it is there, so that a test skips
// naming what is missing instead of failing on a machine that lacks it:
//   if (const auto missing = test::MissingExecution(program); !missing.empty()) GTEST_SKIP() << missing;
// The suite itself needs none of the station's machine facilities: the
// system D-Bus, udevadm, pkexec, a sound output and USB devices are stood in
// for by fakes, a private bus or paths that do not exist.

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace quorix::test {

namespace facilities_detail {

// Waits for the child within `bound`; kills it when the bound passes.
inline std::optional<int> WaitChild(pid_t pid, std::chrono::milliseconds bound) {
    const auto until = std::chrono::steady_clock::now() + bound;
    int status = 0;
    for (;;) {
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) return status;
        if (r < 0 && errno != EINTR) return std::nullopt;
        if (std::chrono::steady_clock::now() > until) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace facilities_detail

// The suite runs as root, where file modes stop nobody.
inline bool SuiteRunsAsRoot() {
    return ::geteuid() == 0;
}

// A program by its absolute path or found in PATH, from the Debian package
// `package`.
inline std::string MissingProgram(const std::string& name, const std::string& package) {
    const std::string missing = name + " is not installed (Debian package " + package + ")";
    if (name.find('/') != std::string::npos) return ::access(name.c_str(), X_OK) == 0 ? "" : missing;
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (!dir.empty() && ::access((dir + "/" + name).c_str(), X_OK) == 0) return "";
    return missing;
}

// Whether this kernel starts `program`, tried for real: a kernel without
// 32-bit emulation (many current kernels and containers) refuses a 32-bit
// program with ENOEXEC although it links. The child is traced, so a start
// that works stops at the exec before the program's first instruction and is
// ended there; the program does nothing.
inline std::string MissingExecution(const std::string& program) {
    enum : int { kNoTrace = 101, kExecFormat = 102, kOtherError = 103 };
    std::vector<char> path(program.begin(), program.end());
    path.push_back('\0');
    char* argv[] = {path.data(), nullptr};
    char* envp[] = {nullptr};
    const pid_t pid = ::fork();
    if (pid < 0) return "no process to try " + program + " in";
    if (pid == 0) {
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(kNoTrace);
        ::execve(path.data(), argv, envp);
        ::_exit(errno == ENOEXEC ? kExecFormat : kOtherError);
    }
    const auto status = facilities_detail::WaitChild(pid, std::chrono::seconds(20));
    if (!status) return "the try to start " + program + " did not end";
    if (WIFSTOPPED(*status)) {
        ::kill(pid, SIGKILL);
        facilities_detail::WaitChild(pid, std::chrono::seconds(20));
        return "";
    }
    if (WIFEXITED(*status)) {
        switch (WEXITSTATUS(*status)) {
            case kExecFormat:
                return "this kernel runs no program of the format of " + program +
                       " (exec format error: no 32-bit emulation)";
            case kNoTrace:
                return "no tracing of a child here to try " + program + " without running it";
            default:
                break;
        }
    }
    return "cannot start " + program;
}

// The user nobody, as setpriv makes it from root: user and group 65534, no
// supplementary groups.
inline constexpr uid_t kNobody = 65534;

// `argv` run as the user nobody through setpriv (see MissingProgram for it).
inline std::vector<std::string> AsNobody(std::vector<std::string> argv) {
    argv.insert(argv.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"});
    return argv;
}

// Hands `path` to the user a no-rights case runs as: nobody when the suite
// runs as root, else it stays the suite's own.
inline void GiveToUserWithoutRoot(const std::string& path) {
    if (SuiteRunsAsRoot()) (void)::chown(path.c_str(), kNobody, kNobody);
}

// Runs `check` as a user without root rights and returns what it returned:
// in this process when the suite is not root, else in a child process that
// drops to the user nobody as setpriv does. Nothing, with `missing` said,
// when the child cannot drop its rights; nothing and no `missing` when the
// check did not end normally within the bound (a failure of the test).
inline std::optional<std::string> RunWithoutRoot(const std::function<std::string()>& check,
                                                 std::string& missing,
                                                 std::chrono::milliseconds bound = std::chrono::seconds(20)) {
    if (!SuiteRunsAsRoot()) return check();
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        missing = "no pipe to hear a child running as nobody";
        return std::nullopt;
    }
    enum : int { kNoDrop = 101 };
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        missing = "no process to run as nobody";
        return std::nullopt;
    }
    if (pid == 0) {
        ::close(fds[0]);
        if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
            ::setresuid(kNobody, kNobody, kNobody) != 0)
            ::_exit(kNoDrop);
        const std::string seen = check();
        std::size_t written = 0;
        while (written < seen.size()) {
            const ssize_t n = ::write(fds[1], seen.data() + written, seen.size() - written);
            if (n <= 0) ::_exit(1);
            written += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    // Read while the child runs, so a long answer cannot fill the pipe and
    // stall it.
    std::string seen;
    ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
    const auto drain = [&] {
        char buffer[512];
        ssize_t n = 0;
        while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
            seen.append(buffer, static_cast<std::size_t>(n));
    };
    const auto until = std::chrono::steady_clock::now() + bound;
    std::optional<int> status;
    while (!status) {
        drain();
        int s = 0;
        if (::waitpid(pid, &s, WNOHANG) == pid) {
            status = s;
        } else if (std::chrono::steady_clock::now() > until) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &s, 0);
            break;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    drain();
    ::close(fds[0]);
    if (status && WIFEXITED(*status) && WEXITSTATUS(*status) == kNoDrop) {
        missing = "cannot become the user nobody (65534) here";
        return std::nullopt;
    }
    if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) return std::nullopt;
    return seen;
}

}  // namespace quorix::test
