#pragma once

// Starting another program without a shell: the arguments reach it as they
// are, the environment is this process's unless another is given.
// Header-only and standard POSIX, so the helper programs' 32-bit builds use
// it as they are.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace quorix {

struct SpawnOptions {
    // The folder the program starts in; empty: this process's.
    std::string workingDir;
    // A bare argv[0] is looked up on the PATH (a desktop's own opener);
    // otherwise argv[0] is a full path, so no search path decides what runs.
    bool searchPath = false;
    // Standard input: /dev/null, or this process's (a program that asks the
    // operator in the same terminal).
    bool inheritInput = false;
    // Standard output and error to /dev/null: a program that would otherwise
    // write into this program's terminal or log.
    bool silenceOutput = false;
    // A process group of its own, nothing blocked, and the default handling
    // of the signals this process ignores or catches: the program outlives a
    // Ctrl+C in our terminal and can be ended as a whole.
    bool ownProcessGroup = false;
    // The program's environment ("NAME=value" entries); none: this
    // process's.
    std::optional<std::vector<std::string>> environment;
};

// Starts argv[0] with `argv` as `options` say. 0 with `pid` set, or the error
// number of the failed start.
inline int Spawn(const std::vector<std::string>& argv, const SpawnOptions& options, pid_t& pid) {
    if (argv.empty()) return EINVAL;
    std::vector<std::string> args = argv;
    std::vector<char*> raw;
    raw.reserve(args.size() + 1);
    for (auto& a : args) raw.push_back(a.data());
    raw.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!options.inheritInput)
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (options.silenceOutput) {
        for (int fd : {STDOUT_FILENO, STDERR_FILENO})
            posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_WRONLY, 0);
    }
    if (!options.workingDir.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.workingDir.c_str());

    std::vector<std::string> entries = options.environment.value_or(std::vector<std::string>{});
    std::vector<char*> envp;
    for (auto& e : entries) envp.push_back(e.data());
    envp.push_back(nullptr);
    char** env = options.environment ? envp.data() : environ;

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    if (options.ownProcessGroup) {
        sigset_t none;
        sigemptyset(&none);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD}) sigaddset(&defaults, s);
        posix_spawnattr_setflags(&attr,
                                 POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        posix_spawnattr_setpgroup(&attr, 0);
        posix_spawnattr_setsigmask(&attr, &none);
        posix_spawnattr_setsigdefault(&attr, &defaults);
    }
    const int rc = options.searchPath ? ::posix_spawnp(&pid, raw[0], &actions, &attr, raw.data(), env)
                                      : ::posix_spawn(&pid, raw[0], &actions, &attr, raw.data(), env);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    return rc;
}

// Starts argv[0] (a full path) with `argv`, its standard input /dev/null.
inline int SpawnWithoutInput(const std::vector<std::string>& argv, pid_t& pid) {
    return Spawn(argv, SpawnOptions{}, pid);
}

// Reaps `pid` whenever it ends, without making the caller wait: a program
// that may run as long as it likes (a password prompt, a browser).
inline void ReapWhenDone(pid_t pid) {
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

}  // namespace quorix
