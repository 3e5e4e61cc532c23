#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "engine/datamodule/DataModuleBoxHost.h"
#include "engine/datamodule/SerivoxStart.h"
#include "tests/engine/datamodule/DataModuleFixture.h"
#include "tests/foundation/WaitUntil.h"

namespace quorix {
namespace {

using test::readBytes;
using test::WaitUntil;
using test::writeBytes;

TEST(SerivoxStart, AsksForRightsOnlyThroughPkexecAndNeverThroughAShell) {
    const auto direct = SerivoxCommand("/opt/q/", "/data/ComDB.txt", "01,00", false);
    EXPECT_EQ(direct.argv, (std::vector<std::string>{"/opt/q/Serivox", "01,00"}));
    EXPECT_EQ(direct.workingDir, "/data");
    const auto elevated = SerivoxCommand("/opt/q/", "/data/ComDB.txt", "01,00", true);
    EXPECT_EQ(elevated.argv,
              (std::vector<std::string>{"/usr/bin/pkexec", "--keep-cwd", "/opt/q/Serivox", "01,00"}));
    EXPECT_EQ(elevated.workingDir, "/data");
}

TEST(SerivoxStart, RightsAreNeededOnlyForAPresentDatabaseTheUserCannotReplace) {
    test::TempDir dir;
    EXPECT_FALSE(ComDbNeedsRights(dir.file("ComDB.txt")));  // missing
    writeBytes(dir.file("ComDB.txt"), "00,00");
    EXPECT_FALSE(ComDbNeedsRights(dir.file("ComDB.txt")));
    if (::geteuid() == 0) GTEST_SKIP() << "file modes do not stop root";
    ::chmod(dir.path().c_str(), 0555);
    EXPECT_TRUE(ComDbNeedsRights(dir.file("ComDB.txt")));
    ::chmod(dir.path().c_str(), 0700);
    ::chmod(dir.file("ComDB.txt").c_str(), 0444);
    EXPECT_TRUE(ComDbNeedsRights(dir.file("ComDB.txt")));
}

TEST(SerivoxStart, AMissingRegistrarIsReported) {
    std::string error;
    EXPECT_FALSE(StartSerivox(SerivoxCommand("/nonexistent/", "/tmp/ComDB.txt", "01", false), error));
    EXPECT_NE(error.find("/nonexistent/Serivox"), std::string::npos) << error;
}

class BoxRegistration : public test::DataModuleTest {};

// The box registration hands the marked bitmap to the program folder's
// Serivox, which writes the data folder's database the COM port list reads.
TEST_F(BoxRegistration, SerivoxWritesTheDatabaseTheComPortListReads) {
    std::filesystem::create_symlink(QUORIX_SERIVOX, programDir() + "Serivox");
    auto td = make();
    writeBytes(td->ComDbFileName(), "00,00,00,00");
    tDataModuleBoxHost host(*td);
    std::string error;
    ASSERT_TRUE(host.RegisterComDB("04,00,00,00", error)) << error;
    EXPECT_TRUE(WaitUntil([&] { return readBytes(td->ComDbFileName()) == "04,00,00,00"; }));
}

}  // namespace
}  // namespace quorix
