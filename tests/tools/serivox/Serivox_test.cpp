#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/foundation/TempDir.h"
#include "tests/support/MachineFacilities.h"
#include "tests/tools/RunProgram.h"
#include "tools/serivox/ComDbText.h"

namespace quorix {
namespace {

using test::readBytes;
using test::RunProgram;
using test::TempDir;
using test::writeBytes;

// A COM database text of `count` bytes, byte i being i.
std::string Bitmap(std::size_t count) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < count; ++i) bytes.push_back(static_cast<std::uint8_t>(i));
    return serivox::FormatComDbText(bytes);
}

std::vector<std::string> Serivox(std::optional<std::string> argument) {
    std::vector<std::string> argv{QUORIX_SERIVOX};
    if (argument) argv.push_back(*argument);
    return argv;
}

struct EdgeCase {
    const char* name;
    std::size_t presentBytes;
    std::optional<std::string> argument;
    std::string expected;  // the database afterwards
};

TEST(Serivox, WritesTheValueAsTheArgumentSaysNeverLonger) {
    const std::vector<EdgeCase> cases{
        {"three bytes over 32", 32, "0F,A0,FF", "0F,A0,FF"},
        {"three bytes over 2", 2, "0F,A0,FF", "0F,A0"},
        {"odd length", 32, "0F,A", "0F"},
        {"lower case digits count as 0", 32, "0f,10", "00,10"},
        {"other separators", 32, "01;02 03", "01,02,03"},
        {"empty argument", 32, "", ""},
        {"no argument", 32, std::nullopt, Bitmap(32)},
        {"at most 1024 bytes", 1100, Bitmap(1100), Bitmap(1024)},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeBytes(dir.file("ComDB.txt"), Bitmap(c.presentBytes));
        const auto run = RunProgram(Serivox(c.argument), dir.path());
        ASSERT_TRUE(run.exited);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(readBytes(dir.file("ComDB.txt")), c.expected);
        // Replaced whole: nothing of the replacement is left beside it.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    }
}

TEST(Serivox, ReadsThePresentValueAsTheProgramWritesIt) {
    TempDir dir;
    writeBytes(dir.file("ComDB.txt"), "FF,00,01\r\n");
    ::chmod(dir.file("ComDB.txt").c_str(), 0640);
    const auto run = RunProgram(Serivox("07,08,09,0A"), dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(readBytes(dir.file("ComDB.txt")), "07,08,09");
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("ComDB.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// The replacement takes the old file's permission bits, never its
// set-user-id, set-group-id or sticky bit, and (when elevated) its owner.
TEST(Serivox, TheNewFileTakesOnlyThePermissionBitsAndTheOwner) {
    TempDir dir;
    writeBytes(dir.file("ComDB.txt"), Bitmap(4));
    const bool root = ::geteuid() == 0;
    // As root the database belongs to another user, as when Serivox runs
    // elevated for a user whose database it is.
    if (root) {
        ASSERT_EQ(::chown(dir.file("ComDB.txt").c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(::chmod(dir.file("ComDB.txt").c_str(), 07764), 0);
    struct stat before {};
    ASSERT_EQ(::stat(dir.file("ComDB.txt").c_str(), &before), 0);
    const auto run = RunProgram(Serivox("01,02,03,04"), dir.path());
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(readBytes(dir.file("ComDB.txt")), "01,02,03,04");
    struct stat after {};
    ASSERT_EQ(::stat(dir.file("ComDB.txt").c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0764u);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
}

TEST(Serivox, MissingDatabaseLeavesEverythingUntouched) {
    TempDir dir;
    const auto run = RunProgram(Serivox("0F,A0,FF"), dir.path());
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 0);
}

// Without the right to change the database nothing is written and nothing
// said. As root (the CI) file modes stop nobody, so the program then runs
// as the user nobody through setpriv; otherwise the file and its folder are
// made read-only.
TEST(Serivox, WithoutRightsWritesNothingAndSaysNothing) {
    TempDir dir;
    const std::string before = Bitmap(4);
    writeBytes(dir.file("ComDB.txt"), before);
    std::vector<std::string> argv = Serivox("FF,FF,FF,FF");
    if (test::SuiteRunsAsRoot()) {
        if (const auto missing = test::MissingProgram("/usr/bin/setpriv", "util-linux"); !missing.empty())
            GTEST_SKIP() << missing;
        ::chmod(dir.path().c_str(), 0755);
        ::chmod(dir.file("ComDB.txt").c_str(), 0644);
        argv = test::AsNobody(argv);
    } else {
        ::chmod(dir.file("ComDB.txt").c_str(), 0444);
        ::chmod(dir.path().c_str(), 0555);
    }
    const auto run = RunProgram(argv, dir.path());
    ::chmod(dir.path().c_str(), 0700);
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(readBytes(dir.file("ComDB.txt")), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// A run that dies in the middle of writing (here: the file size limit is
// hit) leaves the old value whole.
TEST(Serivox, DyingWhileWritingLeavesTheOldValue) {
    if (const auto missing = test::MissingProgram("/usr/bin/prlimit", "util-linux"); !missing.empty())
        GTEST_SKIP() << missing;
    TempDir dir;
    const std::string before = Bitmap(32);
    writeBytes(dir.file("ComDB.txt"), before);
    std::vector<std::string> argv = Serivox(Bitmap(32));
    argv.insert(argv.begin(), {"/usr/bin/prlimit", "--fsize=10", "--"});
    const auto run = RunProgram(argv, dir.path());
    EXPECT_FALSE(run.exited) << "the file size limit should have ended it";
    EXPECT_EQ(readBytes(dir.file("ComDB.txt")), before);
}

TEST(Serivox, OtherFailuresPrintOneLineAndEndWithZero) {
    struct Case {
        const char* name;
        void (*prepare)(const TempDir&);
        const char* kind;
    };
    const std::vector<Case> cases{
        {"database is a folder",
         [](const TempDir& d) { std::filesystem::create_directory(d.file("ComDB.txt")); },
         "ComDbOpenError: "},
        {"database is a link",
         [](const TempDir& d) {
             writeBytes(d.file("elsewhere"), "00,00");
             std::filesystem::create_symlink("elsewhere", d.file("ComDB.txt"));
         },
         "ComDbOpenError: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        c.prepare(dir);
        const auto run = RunProgram(Serivox("FF,FF"), dir.path());
        ASSERT_TRUE(run.exited);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out.rfind(c.kind, 0), 0u) << run.out;
        EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1);
    }
    TempDir dir;
    writeBytes(dir.file("elsewhere"), "00,00");
    std::filesystem::create_symlink("elsewhere", dir.file("ComDB.txt"));
    RunProgram(Serivox("FF,FF"), dir.path());
    EXPECT_EQ(readBytes(dir.file("elsewhere")), "00,00");
}

}  // namespace
}  // namespace quorix
