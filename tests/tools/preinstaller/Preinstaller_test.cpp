/*
 * Runs PreinstallerMain against a fake driver layer and an io whose output, pauses and program
 * starts are all recorded, then checks the printed lines, the calls made on the layer and the
 * returned result. Each run first preinstalls the package; what it does next depends on that
 * result: it stops and asks for an administrator, goes on to the install and the reboot line, or
 * hands over to the 64-bit program in the program folder and ends. ExitStatusOf and ResultHex,
 * which turn the result into an exit status and the printed hex text, are checked on their own.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/driverpkg/DriverPackageCodes.h"
#include "platform/driverpkg/FakeDriverPackages.h"
#include "tools/preinstaller/Preinstaller.h"

namespace quorix::preinstaller {
namespace {

using namespace std::chrono_literals;

using FakeDriverLayer = driverpkg::FakeDriverPackages;

// result is what PreinstallerMain returned, lines is its output split at newlines, pauses holds
// each wait it asked for, and started holds each program it asked to start, in order.
struct Outcome {
    std::uint32_t result;
    std::vector<std::string> lines;
    std::vector<std::chrono::milliseconds> pauses;
    std::vector<std::string> started;
};

// The program folder is always "/opt/q", so every expected package and hand-over path below is
// built from it; startSucceeds is what the recorded start reports back.
Outcome RunPreinstaller(const PreinstallerBuild& build, FakeDriverLayer& layer, bool startSucceeds = true) {
    std::ostringstream out;
    Outcome o;
    const PreinstallerIo io{out, [&](std::chrono::milliseconds ms) { o.pauses.push_back(ms); },
                            [&](const std::string& program) {
                                o.started.push_back(program);
                                return startSucceeds;
                            }};
    o.result = PreinstallerMain(build, "/opt/q", layer, io);
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) o.lines.push_back(line);
    // getline drops the last newline, so lines alone cannot show whether the output ends with one;
    // this check covers it for every run.
    EXPECT_EQ(out.str().back(), '\n');
    return o;
}

TEST(Preinstaller, SuccessPreinstallsThenInstallsAndPauses) {
    FakeDriverLayer layer;
    layer.installResult = 0;
    const Outcome o = RunPreinstaller(kAntBuild, layer);
    EXPECT_EQ(o.lines, (std::vector<std::string>{"Preinstall ANT-Drivers", "Result: 0", "",
                                                 "Install ANT-Drivers", "Result: 0", "", "Reboot: 0"}));
    EXPECT_EQ(layer.calls, (std::vector<std::string>{"Preinstall /opt/q/ANT_LibUsb.inf 12",
                                                     "Install /opt/q/ANT_LibUsb.inf 2"}));
    EXPECT_EQ(o.result, 0u);
    // A single 2000 ms pause follows the results, and nothing is started.
    EXPECT_EQ(o.pauses, (std::vector<std::chrono::milliseconds>{2000ms}));
    EXPECT_TRUE(o.started.empty());
}

TEST(Preinstaller, TheInstallResultAndRebootFlagAreShownAndReturned) {
    FakeDriverLayer layer;
    layer.installResult = 0xE0000003;
    layer.reboot = true;
    const Outcome o = RunPreinstaller(kFtdiBuild, layer);
    EXPECT_EQ(o.lines,
              (std::vector<std::string>{"Preinstall FTDI-Drivers", "Result: 0", "", "Install FTDI-Drivers",
                                        "Result: E0000003", "", "Reboot: 1"}));
    // The 64-bit FTDI package comes from the x64 subfolder and is preinstalled with 13, where
    // ANT's takes 12.
    EXPECT_EQ(layer.calls[0], "Preinstall /opt/q/x64/FTDIBUS.inf 13");
    EXPECT_EQ(o.result, 0xE0000003u);
}

TEST(Preinstaller, NotRootAsksForAdministratorAndInstallsNothing) {
    FakeDriverLayer layer;
    layer.preinstallResult = driverpkg::kAccessDenied;
    const Outcome o = RunPreinstaller(kAntBuild, layer);
    EXPECT_EQ(o.lines, (std::vector<std::string>{"Preinstall ANT-Drivers", "Result: 5", "",
                                                 "Please execute as administrator!"}));
    // Access denied stops the run after the preinstall: only one call reaches the layer, and 5 is
    // returned.
    EXPECT_EQ(layer.calls.size(), 1u);
    EXPECT_EQ(o.result, 5u);
    EXPECT_EQ(o.pauses, (std::vector<std::chrono::milliseconds>{2000ms}));
}

TEST(Preinstaller, AMissingPackageStillTriesTheInstallWhoseErrorCounts) {
    FakeDriverLayer layer;
    layer.preinstallResult = driverpkg::kFileNotFound;
    layer.installResult = driverpkg::kFileNotFound;
    const Outcome o = RunPreinstaller(kFtdiBuild, layer);
    EXPECT_EQ(o.lines, (std::vector<std::string>{"Preinstall FTDI-Drivers", "Result: 2", "",
                                                 "Install FTDI-Drivers", "Result: 2", "", "Reboot: 0"}));
    // The install is tried after a failed preinstall, and its own result is what is returned.
    EXPECT_EQ(o.result, 2u);
}

TEST(Preinstaller, A32BitBuildOnA64BitSystemHandsOverAndEndsAtOnce) {
    FakeDriverLayer layer;
    layer.preinstallResult = driverpkg::kInWow64;
    const Outcome o = RunPreinstaller(kFtdiBuild, layer);
    EXPECT_EQ(o.lines, (std::vector<std::string>{"Preinstall FTDI-Drivers", "Result: E0000235", "",
                                                 "Execute /opt/q/Tapvexa64"}));
    EXPECT_EQ(o.started, (std::vector<std::string>{"/opt/q/Tapvexa64"}));
    EXPECT_EQ(layer.calls.size(), 1u);
    // The hand-over ends the run at once: no install call and no pause.
    EXPECT_TRUE(o.pauses.empty());
    EXPECT_EQ(o.result, driverpkg::kInWow64);
}

TEST(Preinstaller, AMissingHandOverProgramIsSaid) {
    FakeDriverLayer layer;
    layer.preinstallResult = driverpkg::kInWow64;
    const Outcome o = RunPreinstaller(kAntBuild, layer, false);
    EXPECT_EQ(o.lines, (std::vector<std::string>{"Preinstall ANT-Drivers", "Result: E0000235", "",
                                                 "Execute /opt/q/Drevano64", "Unable to execute."}));
    EXPECT_TRUE(o.pauses.empty());
    EXPECT_EQ(o.result, driverpkg::kInWow64);
}

TEST(Preinstaller, The32BitFtdiBuildOnA32BitSystemTakesTheX86Package) {
    FakeDriverLayer layer;
    layer.on64 = false;
    layer.preinstallResult = driverpkg::kInWow64;  // not a hand-over on a 32-bit system
    const Outcome o = RunPreinstaller(kFtdiBuild, layer);
    // With the layer reporting a 32-bit system, the package comes from x86 instead of x64, and the
    // run goes on to the install.
    EXPECT_EQ(layer.calls[0], "Preinstall /opt/q/x86/FTDIBUS.inf 13");
    EXPECT_TRUE(o.started.empty());
    EXPECT_EQ(o.lines[3], "Install FTDI-Drivers");
}

TEST(Preinstaller, TheRealStarterReportsAMissingProgram) {
    EXPECT_FALSE(StartDetached("/nonexistent/Tapvexa64"));
}

TEST(Preinstaller, ExitStatusKeepsTheLowByteButNeverTurnsAFailureIntoSuccess) {
    EXPECT_EQ(ExitStatusOf(0), 0);
    EXPECT_EQ(ExitStatusOf(5), 5);
    EXPECT_EQ(ExitStatusOf(0xE0000235), 0x35);
    // Worked case: the low byte of 0xE0000100 is 0, which would read as success, so a failing
    // result whose low byte is zero becomes 255.
    EXPECT_EQ(ExitStatusOf(0xE0000100), 255);
    EXPECT_EQ(ResultHex(0xE0000235), "E0000235");
    // Printed in upper case without leading zeros, so zero prints as "0".
    EXPECT_EQ(ResultHex(0), "0");
}

}  // namespace
}  // namespace quorix::preinstaller
