// The preinstaller run by a user without administrator rights on a machine
// whose rules are already installed: the driver layer of the programs
// (udev rules into a rules folder) in a root folder of the test's own, the
// run itself without the right to change that folder.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/driverpkg/DriverPackageCodes.h"
#include "platform/driverpkg/UdevDriverPackages.h"
#include "tests/foundation/TempDir.h"
#include "tools/preinstaller/Preinstaller.h"

namespace quorix::preinstaller {
namespace {

using test::readBytes;
using test::TempDir;

constexpr uid_t kNobody = 65534;

struct StepsRun {
    std::string out;
    int exitStatus = -1;
    int commands = 0;  // udevadm commands the layer ran
};

// One run of the program's steps with the real driver layer on `root`;
// udevadm stands for the one a user without rights runs: it fails.
StepsRun RunSteps(const PreinstallerBuild& build, const std::string& exeDir, const std::string& root) {
    StepsRun run;
    driverpkg::UdevDriverPackages layer({root, true,
                                         [&](const std::vector<std::string>&) {
                                             ++run.commands;
                                             return 1;
                                         },
                                         "/bin/true"});
    std::ostringstream out;
    const PreinstallerIo io{out, [](std::chrono::milliseconds) {}, [](const std::string&) { return false; }};
    run.exitStatus = ExitStatusOf(PreinstallerMain(build, exeDir, layer, io));
    run.out = out.str();
    return run;
}

// As root file modes stop nobody: the steps then run in a child process that
// has become the user nobody, and report back through a pipe.
StepsRun RunStepsAsNobody(const PreinstallerBuild& build, const std::string& exeDir,
                          const std::string& root) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
            ::setresuid(kNobody, kNobody, kNobody) != 0)
            ::_exit(200);
        const StepsRun run = RunSteps(build, exeDir, root);
        const std::string report = std::to_string(run.commands) + "\n" + run.out;
        const ssize_t written = ::write(fds[1], report.data(), report.size());
        ::_exit(written == static_cast<ssize_t>(report.size()) ? run.exitStatus : 201);
    }
    ::close(fds[1]);
    std::string report;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, n);
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    StepsRun run;
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const auto eol = report.find('\n');
    if (eol == std::string::npos) return run;
    run.commands = std::stoi(report.substr(0, eol));
    run.out = report.substr(eol + 1);
    return run;
}

TEST(PreinstallerWithoutRights, RulesAlreadyInstalledStillAskForAdministrator) {
    const std::string source = QUORIX_SOURCE_DIR;
    TempDir program, root;
    std::filesystem::create_directories(program.file("x64"));
    std::filesystem::copy_file(source + "/tools/preinstaller/packages/ANT_LibUsb.inf",
                               program.file("ANT_LibUsb.inf"));
    std::filesystem::copy_file(source + "/udev/70-quorix-ant.rules", program.file("70-quorix-ant.rules"));
    std::filesystem::copy_file(source + "/tools/preinstaller/packages/FTDIBUS.inf",
                               program.file("x64/FTDIBUS.inf"));
    std::filesystem::copy_file(source + "/udev/99-quorix-ftdi.rules",
                               program.file("x64/99-quorix-ftdi.rules"));
    // Installed before, by an administrator.
    driverpkg::UdevDriverPackages admin({root.path(), false, nullptr, "/bin/true"});
    ASSERT_EQ(admin.Preinstall(program.file("ANT_LibUsb.inf"), 0x12), driverpkg::kSuccess);
    ASSERT_EQ(admin.Preinstall(program.file("x64/FTDIBUS.inf"), 0x12), driverpkg::kSuccess);
    const std::string rules = root.file("etc/udev/rules.d");
    const std::string antRules = readBytes(rules + "/70-quorix-ant.rules");

    const bool asRoot = ::geteuid() == 0;
    for (const std::string& folder :
         {program.path(), program.file("x64"), root.path(), root.file("etc"), root.file("etc/udev"), rules})
        ::chmod(folder.c_str(), asRoot ? 0755 : 0555);
    struct Case {
        const PreinstallerBuild& build;
        const char* preinstall;
    };
    for (const Case& c :
         {Case{kAntBuild, "Preinstall ANT-Drivers"}, Case{kFtdiBuild, "Preinstall FTDI-Drivers"}}) {
        SCOPED_TRACE(c.preinstall);
        const StepsRun run = asRoot ? RunStepsAsNobody(c.build, program.path(), root.path())
                                    : RunSteps(c.build, program.path(), root.path());
        ASSERT_NE(run.exitStatus, 200) << "the user nobody could not be taken on";
        EXPECT_EQ(run.out, std::string(c.preinstall) + "\nResult: 5\n\nPlease execute as administrator!\n");
        EXPECT_EQ(run.exitStatus, 5);
        EXPECT_EQ(run.commands, 0);
    }
    for (const std::string& folder :
         {program.path(), program.file("x64"), root.path(), root.file("etc"), root.file("etc/udev"), rules})
        ::chmod(folder.c_str(), 0700);
    EXPECT_EQ(readBytes(rules + "/70-quorix-ant.rules"), antRules);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(rules), {}), 2);
}

}  // namespace
}  // namespace quorix::preinstaller
