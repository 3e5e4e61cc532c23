#include "tools/elvarin/SetupStarter.h"

#include "platform/process/Spawn.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>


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
    pid_t pid = 0;
    const int rc = SpawnWithoutInput(argv, pid);
    if (rc != 0) return argv[0] + ": " + std::strerror(rc);
    return std::nullopt;
}

}  // namespace quorix::elvarin
