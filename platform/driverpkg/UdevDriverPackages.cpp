/*
 * Puts a package's udev rules files under the configured root and, for Install, has udevadm reload
 * the rules and re-trigger devices. Both entry points go through putFiles, which refuses a 32-bit
 * caller on a 64-bit system and reads the description with ReadDriverPackage. It then creates the
 * rules folder, checks write rights and copies each file whole. Install then runs udevadm through
 * options_.runCommand. RunCommand is the default runner: it spawns without a shell and polls for
 * the child's end against a deadline.
 */
#include "platform/driverpkg/UdevDriverPackages.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/driverpkg/DriverPackage.h"
#include "platform/driverpkg/DriverPackageCodes.h"
#include "platform/files/AtomicFile.h"
#include "platform/process/Spawn.h"

namespace quorix::driverpkg {
namespace {

// Several errnos share one code: a denied or read-only write gives kAccessDenied, a full disk or
// quota gives kDiskFull, and anything not listed gives kGeneralFailure.
std::uint32_t codeOfErrno(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
        case EROFS:
            return kAccessDenied;
        case ENOSPC:
        case EDQUOT:
            return kDiskFull;
        case ENOENT:
            return kFileNotFound;
        default:
            return kGeneralFailure;
    }
}

bool readFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // An empty file gives empty bytes and true; false means the open failed, leaving its errno for
    // the caller, or a read went bad.
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

// Creates `folder` and its parents (mode 0755); 0 or an errno.
int makeFolders(const std::string& folder) {
    // Starting at 1 skips the empty prefix of an absolute path; for "/etc/udev/rules.d/" the loop
    // makes "/etc", "/etc/udev", "/etc/udev/rules.d" and finally the whole path with its slash.
    for (std::size_t pos = 1; pos <= folder.size(); ++pos) {
        if (pos != folder.size() && folder[pos] != '/') continue;
        const std::string part = folder.substr(0, pos);
        if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return errno;
    }
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return errno;
    // EEXIST also comes back when a file, not a folder, holds a name, so this final stat is what
    // proves a folder.
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

}  // namespace

UdevDriverPackages::UdevDriverPackages(Options options) : options_(std::move(options)) {
    // An empty root means the system root, and a root such as "/srv/img" gets its slash so
    // RulesFolder yields "/srv/img/etc/udev/rules.d/".
    if (options_.root.empty()) options_.root = "/";
    if (options_.root.back() != '/') options_.root += '/';
    // The default runner is RunCommand with its 60-second bound.
    if (!options_.runCommand)
        options_.runCommand = [](const std::vector<std::string>& argv) { return RunCommand(argv); };
}

std::string UdevDriverPackages::RulesFolder() const {
    return options_.root + "etc/udev/rules.d/";
}

bool UdevDriverPackages::RunsOn64BitSystem() const {
    // A 64-bit build answers without asking the kernel; a 32-bit build relies on uname, and a
    // failed uname counts as 32-bit.
    if (sizeof(void*) == 8) return true;
    utsname name{};
    if (::uname(&name) != 0) return false;
    const std::string machine = name.machine;
    return machine == "x86_64" || machine == "aarch64" || machine == "ppc64" || machine == "ppc64le" ||
           machine == "s390x" || machine == "riscv64" || machine == "mips64";
}

bool UdevDriverPackages::thirtyTwoBitCallerOn64BitSystem() const {
    return sizeof(void*) == 4 && RunsOn64BitSystem();
}

std::uint32_t UdevDriverPackages::putFiles(const std::string& descriptionPath, std::uint32_t flags,
                                           DriverPackage& package) {
    // The 64-bit program of the configuration installs on a 64-bit system,
    // so that one build is the one that does it there.
    if (thirtyTwoBitCallerOn64BitSystem()) return kInWow64;
    if (const std::uint32_t rc = ReadDriverPackage(descriptionPath, package); rc != kSuccess) return rc;
    const std::string folder = RulesFolder();
    if (const int error = makeFolders(folder); error != 0) return codeOfErrno(error);
    // The rights are decided before any file is left alone: a user without
    // them is told so also where every rules file is already in place, and
    // never gets as far as the install, which would fail for another reason.
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return codeOfErrno(errno);
    for (const std::string& rules : package.rules) {
        std::string bytes, present;
        if (!readFile(package.folder + rules, bytes)) return codeOfErrno(errno);
        // Without kRepair, an existing target with identical bytes is left alone; a missing or
        // unreadable target is simply written.
        if ((flags & kRepair) == 0 && readFile(folder + rules, present) && present == bytes) continue;
        // Whole or not at all, under a temporary name no one else can have
        // put there (a link in a folder others may write).
        AtomicWrite how;
        // mkstemp gives the temporary file a random name and mode 0600, so the explicit 0644 is
        // the mode the installed file ends up with, and no owner is copied from a file it
        // replaces.
        how.temp = AtomicWrite::Temp::Unique;
        how.mode = 0644;
        how.keepOwner = false;
        // A failure stops the loop, and rules files written before it stay in place.
        if (const auto written = replaceFileWhole(folder + rules, bytes, how); !written)
            return codeOfErrno(written.error);
    }
    return kSuccess;
}

std::uint32_t UdevDriverPackages::Preinstall(const std::string& descriptionPath, std::uint32_t flags) {
    DriverPackage package;
    return putFiles(descriptionPath, flags, package);
}

std::uint32_t UdevDriverPackages::Install(const std::string& descriptionPath, std::uint32_t flags,
                                          bool& needReboot) {
    // No path here needs a restart, so the flag is cleared first and never set.
    needReboot = false;
    DriverPackage package;
    if (const std::uint32_t rc = putFiles(descriptionPath, flags, package); rc != kSuccess) return rc;
    // With udev reloading off, putting the files in place is the whole install.
    if (!options_.reloadUdev) return kSuccess;
    const std::string& udevadm = options_.udevadm;
    if (::access(udevadm.c_str(), X_OK) != 0) return kFileNotFound;
    // Rules are reloaded before the trigger, so the replayed add events meet the new rules.
    if (options_.runCommand({udevadm, "control", "--reload-rules"}) != 0) return kGeneralFailure;
    std::vector<std::string> trigger{udevadm, "trigger", "--action=add"};
    // For Subsystem=usb and Vendor=0403 the command ends "--subsystem-match=usb
    // --attr-match=idVendor=0403"; with neither set, the trigger carries no match at all.
    if (!package.triggerSubsystem.empty()) trigger.push_back("--subsystem-match=" + package.triggerSubsystem);
    if (!package.triggerVendor.empty()) trigger.push_back("--attr-match=idVendor=" + package.triggerVendor);
    if (options_.runCommand(trigger) != 0) return kGeneralFailure;
    return kSuccess;
}

int UdevDriverPackages::RunCommand(const std::vector<std::string>& argv, std::chrono::milliseconds bound) {
    if (argv.empty()) return -1;
    pid_t pid = 0;
    const int rc = SpawnWithoutInput(argv, pid);
    if (rc != 0) return -1;
    const auto until = std::chrono::steady_clock::now() + bound;
    int status = 0;
    for (;;) {
        // WNOHANG returns 0 while the child runs, and the loop then sleeps 10 ms; an EINTR is
        // simply retried.
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) return -1;
        if (std::chrono::steady_clock::now() > until) {
            ::kill(pid, SIGKILL);
            // After SIGKILL the child is reaped with a blocking wait, so no finished process is
            // left behind, and the run counts as failed.
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A child ended by a signal counts as failed (-1); otherwise its exit status is returned.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace quorix::driverpkg
