/*
 * Tests UdevDriverPackages, which copies the rules named by a shipped package description into
 * etc/udev/rules.d under a chosen root. When reload is on, it then runs udevadm through an
 * injected runner. The fixture copies the real descriptions and rules from the source tree into
 * one TempDir. layer() builds an instance whose root is a second TempDir and whose runner records
 * each argv and returns commandStatus. The tests check installed contents, file mode, whether a
 * file is replaced, the order of commands and the code returned for each failure.
 */
#include "platform/driverpkg/UdevDriverPackages.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/driverpkg/DriverPackageCodes.h"
#include "tests/foundation/TempDir.h"
#include "tests/support/MachineFacilities.h"

namespace quorix::driverpkg {
namespace {

using test::readBytes;
using test::TempDir;
using test::writeBytes;

// The packages as the project ships them: the description from the
// preinstallers' folder and the rules from udev/, laid out as installed.
class ShippedPackages : public ::testing::Test {
  protected:
    // copy_file without an error_code throws when a shipped file is missing, so a broken source
    // tree fails the fixture at once.
    ShippedPackages() {
        const std::string source = QUORIX_SOURCE_DIR;
        std::filesystem::create_directories(package.file("x64"));
        std::filesystem::copy_file(source + "/tools/preinstaller/packages/ANT_LibUsb.inf",
                                   package.file("ANT_LibUsb.inf"));
        std::filesystem::copy_file(source + "/udev/70-quorix-ant.rules", package.file("70-quorix-ant.rules"));
        std::filesystem::copy_file(source + "/tools/preinstaller/packages/FTDIBUS.inf",
                                   package.file("x64/FTDIBUS.inf"));
        std::filesystem::copy_file(source + "/udev/99-quorix-ftdi.rules",
                                   package.file("x64/99-quorix-ftdi.rules"));
    }

    // `udevadm` must be an executable file; the recording runner stands in
    // for running it.
    UdevDriverPackages layer(bool reload = false, std::string udevadm = "/bin/true") {
        // The options are the root, whether to reload, the runner and the udevadm path, in that
        // order.
        return UdevDriverPackages({root.path(), reload,
                                   [this](const std::vector<std::string>& argv) {
                                       commands.push_back(argv);
                                       return commandStatus;
                                   },
                                   std::move(udevadm)});
    }
    // Where a rule lands under the test root.
    std::string installed(const std::string& name) const { return root.file("etc/udev/rules.d/" + name); }

    TempDir package, root;
    std::vector<std::vector<std::string>> commands;
    // The runner's return value; 0 is success, and a test sets it to 1 to make udevadm fail.
    int commandStatus = 0;
};

TEST_F(ShippedPackages, InstallPutsTheRulesIntoTheRootReadableByAll) {
    auto l = layer();
    bool reboot = true;
    EXPECT_EQ(l.Preinstall(package.file("ANT_LibUsb.inf"), 0x12), kSuccess);
    EXPECT_EQ(l.Install(package.file("ANT_LibUsb.inf"), kSilent, reboot), kSuccess);
    // A successful install reports that no reboot is needed.
    EXPECT_FALSE(reboot);
    EXPECT_EQ(l.Install(package.file("x64/FTDIBUS.inf"), kSilent, reboot), kSuccess);
    EXPECT_EQ(readBytes(installed("70-quorix-ant.rules")), readBytes(package.file("70-quorix-ant.rules")));
    EXPECT_EQ(readBytes(installed("99-quorix-ftdi.rules")),
              readBytes(package.file("x64/99-quorix-ftdi.rules")));
    struct stat st {};
    ASSERT_EQ(::stat(installed("70-quorix-ant.rules").c_str(), &st), 0);
    // The installed rules are 0644 whatever mode the source had.
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    // Nothing but the rules: no temporary file stays behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root.file("etc/udev/rules.d")), {}), 2);
    // With reload off, the runner is never called.
    EXPECT_TRUE(commands.empty());  // no udev serves a test root
}

TEST_F(ShippedPackages, InstallTellsTheRunningUdevAndTriggersThePackagesDevices) {
    auto l = layer(true);
    bool reboot = true;
    EXPECT_EQ(l.Install(package.file("x64/FTDIBUS.inf"), kSilent, reboot), kSuccess);
    EXPECT_EQ(l.Install(package.file("ANT_LibUsb.inf"), kSilent, reboot), kSuccess);
    using Args = std::vector<std::string>;
    // Each install reloads the rules before it triggers. The FTDI package's trigger carries a
    // subsystem and a vendor and so gets an attr-match; the ANT package gets only a tty subsystem
    // match.
    EXPECT_EQ(commands, (std::vector<Args>{
                            Args{"/bin/true", "control", "--reload-rules"},
                            Args{"/bin/true", "trigger", "--action=add", "--subsystem-match=usb",
                                 "--attr-match=idVendor=0403"},
                            Args{"/bin/true", "control", "--reload-rules"},
                            Args{"/bin/true", "trigger", "--action=add", "--subsystem-match=tty"},
                        }));
    commandStatus = 1;
    // A nonzero status from the runner gives kGeneralFailure.
    EXPECT_EQ(l.Install(package.file("x64/FTDIBUS.inf"), kSilent, reboot), kGeneralFailure);
    // Without udevadm the rules are in place but not in use yet.
    commands.clear();
    // A udevadm path that does not exist gives kFileNotFound before anything is run, although the
    // rules were copied.
    EXPECT_EQ(layer(true, "/nonexistent/udevadm").Install(package.file("ANT_LibUsb.inf"), kSilent, reboot),
              kFileNotFound);
    EXPECT_TRUE(commands.empty());
}

TEST_F(ShippedPackages, RepairWritesEqualFilesAnewOtherwiseTheyStay) {
    auto l = layer();
    ASSERT_EQ(l.Preinstall(package.file("ANT_LibUsb.inf"), 0), kSuccess);
    struct stat before {
    }, after{};
    ::stat(installed("70-quorix-ant.rules").c_str(), &before);
    ASSERT_EQ(l.Preinstall(package.file("ANT_LibUsb.inf"), 0x12), kSuccess);
    ::stat(installed("70-quorix-ant.rules").c_str(), &after);
    // The same inode shows that flags 0x12 left an equal file in place.
    EXPECT_EQ(before.st_ino, after.st_ino);
    ASSERT_EQ(l.Preinstall(package.file("ANT_LibUsb.inf"), 0x13), kSuccess);
    ::stat(installed("70-quorix-ant.rules").c_str(), &after);
    // A new inode shows that flags 0x13 wrote the equal file again.
    EXPECT_NE(before.st_ino, after.st_ino);
    // A changed package replaces the installed rules.
    writeBytes(package.file("70-quorix-ant.rules"), "# changed\n");
    ASSERT_EQ(l.Preinstall(package.file("ANT_LibUsb.inf"), 0x12), kSuccess);
    // Contents that differ are replaced even under 0x12.
    EXPECT_EQ(readBytes(installed("70-quorix-ant.rules")), "# changed\n");
}

TEST_F(ShippedPackages, ABrokenPackageInstallsNothing) {
    auto l = layer(true);
    bool reboot = false;
    EXPECT_EQ(l.Preinstall(package.file("missing.inf"), 0x12), kFileNotFound);
    std::filesystem::remove(package.file("x64/99-quorix-ftdi.rules"));
    // One missing rule fails the whole package before anything is copied or run, even with reload
    // on.
    EXPECT_EQ(l.Install(package.file("x64/FTDIBUS.inf"), kSilent, reboot), kFileNotFound);
    EXPECT_FALSE(std::filesystem::exists(root.file("etc/udev/rules.d/99-quorix-ftdi.rules")));
    EXPECT_TRUE(commands.empty());
}

TEST_F(ShippedPackages, ARootThatCannotTakeTheRulesIsAnError) {
    // A plain file named etc keeps the rules folder from being created.
    writeBytes(root.file("etc"), "a file where the folder should be");
    EXPECT_EQ(layer().Preinstall(package.file("ANT_LibUsb.inf"), 0x12), kGeneralFailure);
}

// As root (the CI) file modes stop nobody: the case then runs as the user
// nobody, who owns the read-only root as the user would.
TEST_F(ShippedPackages, ARootTheUserMayNotWriteIsAccessDenied) {
    TempDir readOnly;
    test::GiveToUserWithoutRoot(readOnly.path());
    ::chmod(readOnly.path().c_str(), 0555);
    ::chmod(package.path().c_str(), 0755);
    std::string missing;
    const auto seen = test::RunWithoutRoot(
        [&] {
            // A null runner is fine here because reload is off.
            UdevDriverPackages l({readOnly.path(), false, nullptr, "/bin/true"});
            // The code comes back as text from the case run without root; an empty seen means the
            // case never ended.
            return std::to_string(l.Preinstall(package.file("ANT_LibUsb.inf"), 0x12));
        },
        missing);
    ::chmod(readOnly.path().c_str(), 0700);
    if (!missing.empty()) GTEST_SKIP() << missing;
    ASSERT_TRUE(seen) << "the case did not end";
    EXPECT_EQ(*seen, std::to_string(kAccessDenied));
}

TEST(UdevDriverPackages, ThisBuildKnowsItsSystemsWordSize) {
    // Default options.
    UdevDriverPackages l({});
    if (sizeof(void*) == 8) {
        EXPECT_TRUE(l.RunsOn64BitSystem());
    }
    EXPECT_EQ(l.RulesFolder(), "/etc/udev/rules.d/");
}

TEST(UdevDriverPackages, RunCommandIsBoundedAndReportsTheExitStatus) {
    // RunCommand returns the program's exit status, or -1 when the program cannot start or
    // outlives the time limit, as sleep 5 does against 50 ms.
    EXPECT_EQ(UdevDriverPackages::RunCommand({"/bin/sh", "-c", "exit 3"}), 3);
    EXPECT_EQ(UdevDriverPackages::RunCommand({"/nonexistent/udevadm"}), -1);
    EXPECT_EQ(UdevDriverPackages::RunCommand({"/bin/sleep", "5"}, std::chrono::milliseconds(50)), -1);
}

}  // namespace
}  // namespace quorix::driverpkg
