/*
 * Installs the configured build tree into a fresh temporary prefix with cmake and checks what
 * lands there. Every helper program must be executable in lib/quorix, each installed package or
 * udev file must match its shipped source byte for byte, and the polkit policy must name Serivox
 * by its installed path with no '@' placeholder left.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/foundation/TempDir.h"
#include "tests/tools/RunProgram.h"

namespace quorix {
namespace {

using test::readBytes;

TEST(HelperInstall, HelpersPackagesAndPolkitActionGoWhereTheInstallationGuideSays) {
    test::TempDir prefix;
    // DESTDIR is emptied so that an inherited staging root cannot move the files out of the
    // prefix. The install may take up to 120 seconds.
    const auto run =
        test::RunProgram({QUORIX_CMAKE, "--install", QUORIX_BINARY_DIR, "--prefix", prefix.path()},
                         prefix.path(), {{"DESTDIR", ""}}, std::chrono::seconds(120));
    ASSERT_TRUE(run.exited);
    ASSERT_EQ(run.status, 0) << run.out << run.err;

    const std::string folder = prefix.path() + "/lib/quorix/";
    std::vector<std::string> programs{"Serivox", "Elvarin", "Drevano64", "Tapvexa64"};
    // The 32-bit preinstallers are only expected when the build made them.
    if (QUORIX_HAVE_32BIT_PREINSTALLERS) programs.insert(programs.end(), {"Drevano32", "Tapvexa32"});
    for (const std::string& program : programs)
        EXPECT_EQ(::access((folder + program).c_str(), X_OK), 0) << program;

    const std::string source = QUORIX_SOURCE_DIR;
    const std::vector<std::pair<std::string, std::string>> files{
        {"ANT_LibUsb.inf", "/tools/preinstaller/packages/ANT_LibUsb.inf"},
        {"70-quorix-ant.rules", "/udev/70-quorix-ant.rules"},
        {"x64/FTDIBUS.inf", "/tools/preinstaller/packages/FTDIBUS.inf"},
        {"x64/99-quorix-ftdi.rules", "/udev/99-quorix-ftdi.rules"},
        {"x86/FTDIBUS.inf", "/tools/preinstaller/packages/FTDIBUS.inf"},
        {"x86/99-quorix-ftdi.rules", "/udev/99-quorix-ftdi.rules"},
    };
    // Several installed files share one shipped source. For example, both x64/FTDIBUS.inf and
    // x86/FTDIBUS.inf are compared with packages/FTDIBUS.inf.
    for (const auto& [installed, shipped] : files) {
        SCOPED_TRACE(installed);
        EXPECT_EQ(readBytes(folder + installed), readBytes(source + shipped));
        // Equality alone would pass if both reads came back empty.
        EXPECT_FALSE(readBytes(folder + installed).empty());
    }

    const std::string policy = readBytes(prefix.path() + "/share/polkit-1/actions/org.quorix.serivox.policy");
    EXPECT_NE(policy.find("<action id=\"org.quorix.serivox\">"), std::string::npos);
    EXPECT_NE(
        policy.find("<annotate key=\"org.freedesktop.policykit.exec.path\">" + folder + "Serivox</annotate>"),
        std::string::npos)
        << policy;
    // Any '@' left in the policy is reported as an unreplaced placeholder.
    EXPECT_EQ(policy.find('@'), std::string::npos) << "unreplaced placeholder";
}

}  // namespace
}  // namespace quorix
