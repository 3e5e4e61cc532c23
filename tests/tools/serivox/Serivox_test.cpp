#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/UniqueFd.h"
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

// Elevated, Serivox opens the database without following a link. When the
// user swaps a link to a file of their own in at the name while Serivox
// runs (here: while it reads the value, held by a fanotify permission
// event), the new database still takes the owner and mode of the file
// Serivox opened, never those of the link's target.
TEST(Serivox, ALinkSwappedInWhileItRunsLendsTheNewDatabaseNothing) {
    if (!test::SuiteRunsAsRoot()) GTEST_SKIP() << "Serivox runs elevated here, and fanotify needs root";
    TempDir dir;
    const std::string db = dir.file("ComDB.txt");
    writeBytes(db, Bitmap(4));
    ASSERT_EQ(::chmod(db.c_str(), 0640), 0);
    const std::string mine = dir.file("mine");
    writeBytes(mine, "the user's own");
    ASSERT_EQ(::chown(mine.c_str(), test::kNobody, test::kNobody), 0);
    ASSERT_EQ(::chmod(mine.c_str(), 0666), 0);

    UniqueFd watch(::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC | FAN_NONBLOCK, O_RDONLY));
    if (watch.get() < 0) GTEST_SKIP() << "no fanotify here: " << std::strerror(errno);
    if (::fanotify_mark(watch.get(), FAN_MARK_ADD, FAN_ACCESS_PERM, AT_FDCWD, db.c_str()) != 0)
        GTEST_SKIP() << "no fanotify permission events here: " << std::strerror(errno);
    std::atomic<bool> running{true};
    std::atomic<int> swaps{0};
    std::thread swapper([&] {
        while (running.load()) {
            pollfd p{watch.get(), POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            alignas(fanotify_event_metadata) char buffer[4096];
            const ssize_t n = ::read(watch.get(), buffer, sizeof buffer);
            if (n <= 0) continue;
            auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer);
            for (ssize_t left = n; FAN_EVENT_OK(event, left); event = FAN_EVENT_NEXT(event, left)) {
                if (event->fd < 0) continue;
                // The file Serivox opened stays open in it; the name now
                // leads to the user's file.
                if (swaps.fetch_add(1) == 0) {
                    ::unlink(dir.file("swap").c_str());
                    if (::symlink("mine", dir.file("swap").c_str()) == 0)
                        ::rename(dir.file("swap").c_str(), db.c_str());
                }
                const fanotify_response allow{event->fd, FAN_ALLOW};
                [[maybe_unused]] const ssize_t answered = ::write(watch.get(), &allow, sizeof allow);
                ::close(event->fd);
            }
        }
    });
    const auto run = RunProgram(Serivox("01,02,03,04"), dir.path());
    running = false;
    swapper.join();
    ASSERT_TRUE(run.exited);
    ASSERT_GT(swaps.load(), 0) << "Serivox never read the database";
    EXPECT_EQ(run.out, "");
    struct stat after {};
    ASSERT_EQ(::lstat(db.c_str(), &after), 0);
    EXPECT_TRUE(S_ISREG(after.st_mode));
    EXPECT_EQ(readBytes(db), "01,02,03,04");
    EXPECT_EQ(after.st_uid, 0u) << "the new database went to the link's target's owner";
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    struct stat target {};
    ASSERT_EQ(::stat(mine.c_str(), &target), 0);
    EXPECT_EQ(readBytes(mine), "the user's own");
    EXPECT_EQ(target.st_uid, test::kNobody);
    EXPECT_EQ(target.st_mode & 07777, 0666u);
}

}  // namespace
}  // namespace quorix
