#include "tools/elvarin/SetupStarter.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace quorix::elvarin {

std::optional<std::string> SpawnSetupStarter::Start(const std::string& program,
                                                    const std::vector<std::string>& args) {
    // The elevated start happens later, inside pkexec, where a failure no
    // longer reaches this program: what can be seen now is checked now.
    struct stat st {};
    if (::stat(program.c_str(), &st) != 0) return program + ": " + std::strerror(errno);
    if (!S_ISREG(st.st_mode) || (st.st_mode & 0111) == 0) return program + ": " + std::strerror(EACCES);

    std::vector<std::string> argv = elevation_;
    argv.push_back(program);
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw;
    for (auto& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return argv[0] + ": " + std::strerror(rc);
    return std::nullopt;
}

}  // namespace quorix::elvarin
