#include "engine/datamodule/SerivoxStart.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace quorix {
namespace {

// Fixed places, so that no search path decides what runs elevated.
constexpr const char* kPkexec = "/usr/bin/pkexec";

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool ComDbNeedsRights(const std::string& comDbFile) {
    // Serivox replaces the file through a new one in the same folder, so it
    // needs to write both.
    if (::access(comDbFile.c_str(), F_OK) != 0) return false;
    return ::access(comDbFile.c_str(), W_OK) != 0 || ::access(folderOf(comDbFile).c_str(), W_OK) != 0;
}

SerivoxLaunch SerivoxCommand(const std::string& programDir, const std::string& comDbFile,
                             const std::string& comDbText, bool needsRights) {
    SerivoxLaunch launch;
    launch.workingDir = folderOf(comDbFile);
    const std::string serivox = programDir + "Serivox";
    if (needsRights)
        launch.argv = {kPkexec, "--keep-cwd", serivox, comDbText};
    else
        launch.argv = {serivox, comDbText};
    return launch;
}

SerivoxLaunch SerivoxCommand(const std::string& programDir, const std::string& comDbFile,
                             const std::string& comDbText) {
    return SerivoxCommand(programDir, comDbFile, comDbText, ComDbNeedsRights(comDbFile));
}

bool StartSerivox(const SerivoxLaunch& launch, std::string& error) {
    if (launch.argv.empty()) return false;
    std::vector<std::string> args = launch.argv;
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, launch.workingDir.c_str());
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        error = args[0] + ": " + std::strerror(rc);
        return false;
    }
    // pkexec may wait for the operator's password as long as it likes; the
    // program goes on and the child is reaped whenever it ends.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

}  // namespace quorix
