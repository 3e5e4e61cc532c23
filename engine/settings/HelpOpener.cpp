#include "engine/settings/HelpOpener.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <thread>

#include "engine/catalogue/AsciiTextCompare.h"
#include "foundation/DiagLog.h"
#include "foundation/PathResolver.h"

extern char** environ;

namespace quorix {

std::string HelpPagePath(const std::string& programDir, const std::string& languageName,
                         std::uint32_t context) {
    const bool german = AsciiCompareText(languageName, "DEUTSCH") == 0;
    const std::string folderName = german ? "Help/Quorix_DE" : "Help/Quorix_EN";
    const auto folder = PathResolver::resolve(programDir, folderName);
    if (!folder) return {};
    std::error_code ec;
    for (const std::string& page : {std::to_string(context) + ".html", std::string("index.html")}) {
        const auto path = PathResolver::resolve(*folder, page);
        if (path && std::filesystem::is_regular_file(*path, ec)) return *path;
    }
    return {};
}

bool tXdgHelpOpener::OpenPage(const std::string& path) {
    if (path.empty()) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::string program = program_;
    std::string page = path;
    char* argv[] = {program.data(), page.data(), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        FrmDiag().AddLog("Help viewer " + program_ + " not started: " + std::strerror(rc));
        return false;
    }
    // The viewer may stay until the browser closes; reap it without making
    // the caller wait.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

}  // namespace quorix
