#pragma once

// Starting another program without a shell: the arguments reach it as they
// are, its standard input is /dev/null, the environment is this process's.
// Header-only and standard POSIX, so the helper programs' 32-bit builds use
// it as they are.

#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace quorix {

// Starts argv[0] (a full path) with `argv`. 0 with `pid` set, or the error
// number of the failed start.
inline int SpawnWithoutInput(const std::vector<std::string>& argv, pid_t& pid) {
    if (argv.empty()) return EINVAL;
    std::vector<std::string> args = argv;
    std::vector<char*> raw;
    raw.reserve(args.size() + 1);
    for (auto& a : args) raw.push_back(a.data());
    raw.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    const int rc = ::posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc;
}

}  // namespace quorix
