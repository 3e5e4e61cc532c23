#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace quorix::x11test {

// Runs a program (no shell) with DISPLAY set to `display`, waits at most
// `boundMs` and returns its exit status (-1 when it could not run or hung).
inline int runWithDisplay(const std::vector<std::string>& args, const std::string& display,
                          int boundMs = 20000) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "DISPLAY=", 8) != 0) env.emplace_back(*e);
    env.push_back("DISPLAY=" + display);
    std::vector<char*> argv, envp;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    int status = 0;
    for (int waited = 0; waited < boundMs; waited += 10) {
        if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -1;
}

// A private X server for one test binary, so X tests never share a display
// (focus, keyboard layout) with tests running in parallel.
class XvfbServer {
  public:
    // Whether the server resets when its last client leaves (as an X server
    // does unless told otherwise). Tests want it kept: a reset forgets a
    // keyboard layout set by a test.
    enum class Reset { Never, WhenLastClientLeaves };

    // `screen`: width x height x depth of its one screen.
    explicit XvfbServer(const char* screen = "640x480x24", Reset reset = Reset::Never) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        const std::string fd = std::to_string(fds[1]);
        std::vector<const char*> argv{"Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp"};
        if (reset == Reset::Never) argv.push_back("-noreset");
        argv.insert(argv.end(), {"-screen", "0", screen, nullptr});
        const bool started = ::posix_spawnp(&pid_, "Xvfb", nullptr, nullptr,
                                            const_cast<char* const*>(argv.data()), environ) == 0;
        ::close(fds[1]);
        if (!started) {
            pid_ = 0;
            ::close(fds[0]);
            return;
        }
        std::string number;
        char c = 0;
        struct pollfd p {
            fds[0], POLLIN, 0
        };
        while (::poll(&p, 1, 20000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    ~XvfbServer() { stop(); }
    // Ends the server, as a shutdown does: every client loses its
    // connection at once.
    void stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
            pid_ = 0;
        }
    }
    // Holds the server where it is (SIGSTOP): a client waiting for a reply
    // waits until the server goes on or is killed.
    void pause() {
        if (pid_ > 0) ::kill(pid_, SIGSTOP);
    }
    // Ends the server as a crash does, also a paused one: it answers nothing
    // more, and every client loses its connection at once.
    void kill() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
            pid_ = 0;
        }
    }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool ok() const { return !display_.empty(); }
    const std::string& display() const { return display_; }

  private:
    pid_t pid_ = 0;
    std::string display_;
};

}  // namespace quorix::x11test
