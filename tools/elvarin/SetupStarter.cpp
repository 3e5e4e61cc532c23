#include "tools/elvarin/SetupStarter.h"

#include "platform/process/Spawn.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

namespace quorix::elvarin {

namespace {

std::string_view nameOf(std::string_view entry) {
    return entry.substr(0, entry.find('='));
}

}  // namespace

std::vector<std::string> PkexecEnvironment(const char* const* callerEnvironment) {
    // The variables pkexec keeps of its caller (DISPLAY and XAUTHORITY only
    // for actions that allow windows, which the setup's action does not).
    static constexpr std::string_view kKept[] = {
        "SHELL",       "LANG",       "LINGUAS", "LANGUAGE", "LC_COLLATE", "LC_CTYPE", "LC_MESSAGES",
        "LC_MONETARY", "LC_NUMERIC", "LC_TIME", "LC_ALL",   "TERM",       "COLORTERM"};
    std::vector<std::string> environment;
    for (const char* const* e = callerEnvironment; e != nullptr && *e != nullptr; ++e) {
        const std::string_view entry = *e;
        for (std::string_view kept : kKept)
            if (nameOf(entry) == kept && entry.size() > kept.size()) environment.emplace_back(entry);
    }
    const passwd* root = ::getpwuid(0);
    const std::string home = root != nullptr && root->pw_dir != nullptr ? root->pw_dir : "/root";
    const std::string name = root != nullptr && root->pw_name != nullptr ? root->pw_name : "root";
    environment.push_back("PATH=/usr/sbin:/usr/bin:/sbin:/bin:" + home + "/bin");
    environment.push_back("LOGNAME=" + name);
    environment.push_back("USER=" + name);
    environment.push_back("HOME=" + home);
    environment.push_back("PKEXEC_UID=" + std::to_string(::getuid()));
    return environment;
}

std::vector<std::string> OwnEnvironment() {
    std::vector<std::string> environment;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) environment.emplace_back(*e);
    return environment;
}

std::optional<std::string> EnvironmentValue(const std::vector<std::string>& environment,
                                            const std::string& name) {
    for (const std::string& entry : environment)
        if (nameOf(entry) == name && entry.size() > name.size()) return entry.substr(name.size() + 1);
    return std::nullopt;
}

std::optional<std::string> SpawnSetupStarter::Start(const std::string& program,
                                                    const std::vector<std::string>& args) {
    // What can be seen before the elevated start is checked here: pkexec
    // would only say 127 for it.
    struct stat st {};
    if (::stat(program.c_str(), &st) != 0) return program + ": " + std::strerror(errno);
    if (!S_ISREG(st.st_mode) || (st.st_mode & 0111) == 0) return program + ": " + std::strerror(EACCES);

    std::vector<std::string> argv = elevation_;
    argv.push_back(program);
    argv.insert(argv.end(), args.begin(), args.end());
    // pkexec makes the setup program's environment itself from ours; a
    // start without elevation gives it the one this starter describes.
    SpawnOptions options;
    if (elevation_.empty()) options.environment = environment_;
    pid_t pid = 0;
    const int rc = Spawn(argv, options, pid);
    if (rc != 0) return argv[0] + ": " + std::strerror(rc);

    // pkexec serves only a caller that is still there: one whose parent has
    // ended refuses at once, and the authorisation is asked for this
    // process. It gives no sign between the consent and the setup program's
    // end (it becomes the setup program), so this waits for the whole setup.
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return argv[0] + ": " + std::strerror(errno);
    }
    if (elevation_.empty() || !WIFEXITED(status)) return std::nullopt;
    switch (WEXITSTATUS(status)) {
        case kPkexecDismissed:
            return program + ": " + std::strerror(ECANCELED) +
                   " (the request for administrator rights was dismissed)";
        case kPkexecNotAuthorized:
            return program + ": " + std::strerror(EACCES) +
                   " (not authorised, no authentication agent, or the program could not be started; "
                   "pkexec says why on standard error)";
        default:
            // The setup program ran: its own exit status is not the start's.
            return std::nullopt;
    }
}

}  // namespace quorix::elvarin
