/*
 * Checks how Serivox is started: SerivoxCommand builds its argument list and working folder,
 * adding pkexec only when elevation is asked for. ComDbNeedsRights decides whether that elevation
 * is needed, and StartSerivox reports a registrar it cannot start. The last test goes end to end:
 * a box host hands a bitmap to the built Serivox, linked into the program folder, and waits for
 * the database to change.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "engine/datamodule/DataModuleBoxHost.h"
#include "engine/datamodule/SerivoxStart.h"
#include "tests/engine/datamodule/DataModuleFixture.h"
#include "tests/foundation/WaitUntil.h"
#include "tests/support/MachineFacilities.h"

namespace quorix {
namespace {

using test::readBytes;
using test::WaitUntil;
using test::writeBytes;

TEST(SerivoxStart, AsksForRightsOnlyThroughPkexecAndNeverThroughAShell) {
    // The program folder already ends in a slash and is joined as given; the working folder is the
    // folder that holds the database.
    const auto direct = SerivoxCommand("/opt/q/", "/data/ComDB.txt", "01,00", false);
    EXPECT_EQ(direct.argv, (std::vector<std::string>{"/opt/q/Serivox", "01,00"}));
    EXPECT_EQ(direct.workingDir, "/data");
    const auto elevated = SerivoxCommand("/opt/q/", "/data/ComDB.txt", "01,00", true);
    EXPECT_EQ(elevated.argv,
              (std::vector<std::string>{"/usr/bin/pkexec", "--keep-cwd", "/opt/q/Serivox", "01,00"}));
    EXPECT_EQ(elevated.workingDir, "/data");
}

// As root (the CI) file modes stop nobody: the cases then run as the user
// nobody, who owns the folder and the database as the user would.
TEST(SerivoxStart, RightsAreNeededOnlyForAPresentDatabaseTheUserCannotReplace) {
    test::TempDir dir;
    const std::string db = dir.file("ComDB.txt");
    test::GiveToUserWithoutRoot(dir.path());
    std::string missing;
    // RunWithoutRoot sets missing to a reason when it cannot run the cases, and seen stays empty
    // if they did not end.
    const auto seen = test::RunWithoutRoot(
        [&] {
            std::string needs;
            const auto note = [&](const char* state) {
                needs += std::string(state) + (ComDbNeedsRights(db) ? ": yes\n" : ": no\n");
            };
            note("missing");
            writeBytes(db, "00,00");
            note("writable");
            ::chmod(dir.path().c_str(), 0555);
            // With the folder read-only, the database cannot be replaced, even though the file
            // itself is still writable.
            note("read-only folder");
            ::chmod(dir.path().c_str(), 0700);
            ::chmod(db.c_str(), 0444);
            note("read-only database");
            return needs;
        },
        missing);
    if (!missing.empty()) GTEST_SKIP() << missing;
    ASSERT_TRUE(seen) << "the cases did not end";
    EXPECT_EQ(*seen, "missing: no\nwritable: no\nread-only folder: yes\nread-only database: yes\n");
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
    // The host starts the Serivox it finds in the program folder, so the built program is linked
    // in there.
    std::filesystem::create_symlink(QUORIX_SERIVOX, programDir() + "Serivox");
    auto td = make();
    writeBytes(td->ComDbFileName(), "00,00,00,00");
    tDataModuleBoxHost host(*td);
    std::string error;
    ASSERT_TRUE(host.RegisterComDB("04,00,00,00", error)) << error;
    // Serivox runs as a process of its own, so the test polls for the new value instead of reading
    // it once.
    EXPECT_TRUE(WaitUntil([&] { return readBytes(td->ComDbFileName()) == "04,00,00,00"; }));
}

}  // namespace
}  // namespace quorix
