#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/process/Spawn.h"
#include "tests/foundation/TempDir.h"
#include "tests/foundation/WaitUntil.h"
#include "tests/support/MachineFacilities.h"
#include "tests/support/ReservedDisplay.h"
#include "tests/tools/RunProgram.h"
#include "tools/elvarin/Elvarin.h"

namespace quorix::elvarin {
namespace {

using test::readBytes;
using test::TempDir;
using test::writeBytes;

// Stands in for pkexec and the person who grants the rights.
class RecordingStarter final : public SetupStarter {
  public:
    std::optional<std::string> Start(const std::string& program,
                                     const std::vector<std::string>& args) override {
        if (whileAsking) whileAsking();
        starts.push_back({program, args});
        const std::string file = tempDir + "/P2240Pars.ini";
        parameterFilePresent = ::access(file.c_str(), F_OK) == 0;
        parameterFileAtStart = readBytes(file);
        return failure;
    }
    std::vector<std::string> SetupEnvironment() const override {
        if (!tempVar) return {};
        return {"TMPDIR=" + *tempVar};
    }
    struct Call {
        std::string program;
        std::vector<std::string> args;
    };
    std::vector<Call> starts;
    std::optional<std::string> failure;
    std::optional<std::string> tempVar;  // the setup program's TMPDIR
    std::string tempDir;
    std::string parameterFileAtStart;
    bool parameterFilePresent = false;
    // What happens while pkexec asks for the password, before the setup
    // program reads its file.
    std::function<void()> whileAsking;
};

class RecordingMessages final : public ElvarinMessages {
  public:
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    void ShowError(const std::string& text) override { errors.push_back(text); }
    void Log(const std::string& text) override { logs.push_back(text); }
    std::vector<std::string> messages, errors, logs;
};

// What a child process wrote and how it ended.
struct ChildReport {
    int status = -1;  // the exit status, -1 when it did not end normally
    std::string text;
};

// Runs `step` in a child process: Elvarin's steps end with the process, as
// the program does after them, and a process that ends lets go of what it
// started.
ChildReport InAChild(const std::function<std::string()>& step) {
    ChildReport report;
    int fds[2];
    if (::pipe(fds) != 0) return report;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const std::string text = step();
        std::size_t written = 0;
        while (written < text.size()) {
            const ssize_t n = ::write(fds[1], text.data() + written, text.size() - written);
            if (n <= 0) ::_exit(99);
            written += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    char buffer[512];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        report.text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) report.status = WEXITSTATUS(status);
    return report;
}

// Mounts an empty tmpfs (or the folder `bound`) on /tmp in the calling
// process's mount namespace. A build tree below /tmp (a clone checked out
// there) stays where it was: the test and the programs it runs live in it.
std::string MountOwnTmp(const std::string& bound = {}) {
    std::error_code ec;
    const std::string self = std::filesystem::canonical("/proc/self/exe", ec).string();
    std::string kept;  // the entry of /tmp that holds the build tree
    if (self.rfind("/tmp/", 0) == 0) kept = self.substr(5, self.find('/', 5) - 5);
    const int old = ::open("/tmp", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (old < 0) return std::string("no /tmp to keep the build tree from: ") + std::strerror(errno);
    std::string error;
    if ((bound.empty() ? ::mount("tmpfs", "/tmp", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777")
                       : ::mount(bound.c_str(), "/tmp", nullptr, MS_BIND, nullptr)) != 0) {
        error = std::string("no /tmp of the test's own: ") + std::strerror(errno);
    } else if (!kept.empty()) {
        const std::string at = "/tmp/" + kept;
        const std::string from = "/proc/self/fd/" + std::to_string(old) + "/" + kept;
        if ((::mkdir(at.c_str(), 0755) != 0 && errno != EEXIST) ||
            ::mount(from.c_str(), at.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0)
            error = "the build tree " + at + " is not kept in the test's own /tmp: " + std::strerror(errno);
    }
    ::close(old);
    return error;
}

// Gives the calling process a /tmp of its own, an empty tmpfs (or the
// folder `bound`) in a mount namespace of its own, made as root, or else in a
// user namespace that maps the user to itself (where the kernel lets a user
// make one). The reason when it cannot be had. Elvarin places its file into
// the setup program's /tmp whatever the test's temporary folder is: with the
// machine's /tmp a run would delete, or trip over, what another user
// (another user's run of these tests) left there.
std::string TakeOwnTmp(const std::string& bound = {}) {
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::geteuid() == 0) {
        if (::unshare(CLONE_NEWNS) != 0)
            return std::string("no mount namespace of the test's own: ") + std::strerror(errno);
    } else {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return std::string("no user and mount namespace for a user here (a /tmp of the test's own): ") +
                   std::strerror(errno);
        const auto put = [](const char* file, const std::string& text) {
            const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
            if (fd < 0) return false;
            const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
            ::close(fd);
            return written;
        };
        if (!put("/proc/self/setgroups", "deny") ||
            !put("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1\n") ||
            !put("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1\n"))
            return "the user namespace takes no mapping of the user to itself";
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("no mounts of the test's own: ") + std::strerror(errno);
    if (std::string error = MountOwnTmp(bound); !error.empty()) return error;
    ::setenv("TMPDIR", "/tmp", 1);
    return {};
}

// `step` run in a child process with a /tmp of its own (TakeOwnTmp); a
// report whose text begins with '!' says why that cannot be had here.
ChildReport WithOwnTmp(const std::function<std::string()>& step) {
    return InAChild([&] {
        if (const std::string missing = TakeOwnTmp(); !missing.empty()) return "!" + missing;
        return step();
    });
}

class ElvarinTest : public ::testing::Test {
  protected:
    int run(const std::vector<std::string>& args, std::optional<std::string> tempVar) {
        starter.tempVar = tempVar;
        starter.tempDir = TempFolder(tempVar);
        return ElvarinMain(args, ElvarinPlace{package.path()}, starter, messages);
    }
    TempDir package, temp;
    RecordingStarter starter;
    RecordingMessages messages;
};

TEST_F(ElvarinTest, StartsTheFirstSetupProgramInNameOrderWithTheArgumentsSplitAtBlanks) {
    writeBytes(package.file("b.SUE"), "");
    writeBytes(package.file("a.SUE"), "");
    writeBytes(package.file("setup.exe"), "");
    EXPECT_EQ(run({"x", "y z"}, temp.path()), 0);
    ASSERT_EQ(starter.starts.size(), 1u);
    EXPECT_EQ(starter.starts[0].program, package.file("a.SUE"));
    EXPECT_EQ(starter.starts[0].args, (std::vector<std::string>{"x", "y", "z"}));
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(ElvarinTest, HandedOnArguments) {
    const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> cases{
        {{}, {}},
        {{"x", "y z"}, {"x", "y", "z"}},
        {{"a", "", "b"}, {"a", "b"}},
        {{"  lead", "tail  "}, {"lead", "tail"}},
        {{"\"q r\""}, {"\"q", "r\""}},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(HandedOnArguments(in), out);
}

TEST_F(ElvarinTest, PlacesTheParameterFileInTheTemporaryFolderBeforeTheStart) {
    writeBytes(package.file("setup.sue"), "");
    writeBytes(package.file("P2240Pars.ini"), "new");
    writeBytes(temp.file("P2240Pars.ini"), "stale");
    EXPECT_EQ(run({}, temp.path()), 0);
    EXPECT_EQ(starter.parameterFileAtStart, "new");
    EXPECT_TRUE(messages.logs.empty());
}

// The temporary folder is the user's own (no other user may write in it).
TEST_F(ElvarinTest, WithoutAParameterFileTheStaleCopyIsGoneAndTheSetupStillStarts) {
    writeBytes(package.file("setup.SUE"), "");
    writeBytes(temp.file("P2240Pars.ini"), "stale");
    EXPECT_EQ(run({}, temp.path()), 0);
    EXPECT_EQ(starter.starts.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(temp.file("P2240Pars.ini")));
}

// In a folder every user may write in (as /tmp), the name would be free for
// another user's file while the password is asked for: no start, and the
// stale copy is gone all the same.
// In a folder others may write in, the name is held by an empty file of the
// user's own while the setup program starts (an INI file without keys reads
// as none), and goes when the setup program has ended. In a folder of the
// user's own, nothing is put there.
TEST_F(ElvarinTest, WithoutAParameterFileTheNameIsHeldEmptyInASharedFolder) {
    writeBytes(package.file("setup.SUE"), "");
    for (const bool shared : {true, false}) {
        SCOPED_TRACE(shared ? "shared folder" : "the user's own folder");
        writeBytes(temp.file("P2240Pars.ini"), "stale");
        ASSERT_EQ(::chmod(temp.path().c_str(), shared ? 01777 : 0700), 0);
        starter = RecordingStarter{};
        messages = RecordingMessages{};
        EXPECT_EQ(run({}, temp.path()), 0);
        EXPECT_TRUE(messages.errors.empty()) << (messages.errors.empty() ? "" : messages.errors[0]);
        ASSERT_EQ(starter.starts.size(), 1u);
        EXPECT_EQ(starter.parameterFilePresent, shared);
        EXPECT_EQ(starter.parameterFileAtStart, "");
        EXPECT_FALSE(std::filesystem::exists(temp.file("P2240Pars.ini")));
    }
}

TEST_F(ElvarinTest, WithoutTheTemporaryFolderVariableTheCopyGoesToTmp) {
    EXPECT_EQ(TempFolder(std::nullopt), "/tmp");
    EXPECT_EQ(TempFolder(std::string()), "/tmp");
    EXPECT_EQ(TempFolder(std::string("/var/tmp")), "/var/tmp");
}

// The setup program reads the file with administrator rights: when the
// package's file cannot be placed, it is not started at all, and no part of
// a copy is left for it. The copy fails while it reads (the package's
// "file" is a folder) or while it writes (the target takes no more bytes, as
// on a full disk: a file size limit in a child process), or the folder is
// missing. Each holds for root as well.
TEST_F(ElvarinTest, ACopyFailureIsSaidAndTheSetupIsNotStarted) {
    struct Case {
        const char* name;
        std::function<void()> prepare;  // in this process
        std::function<void()> limit;    // in the child process that runs Elvarin
        std::string tempDir;
        const char* said;
    };
    const std::string bytes(64, 'p');
    const std::vector<Case> cases{
        {"the package's file cannot be read",
         [&] { std::filesystem::create_directory(package.file("P2240Pars.ini")); },
         {},
         temp.path(),
         "cannot copy"},
        {"the target takes no more bytes", [&] { writeBytes(package.file("P2240Pars.ini"), bytes); },
         [] {
             ::signal(SIGXFSZ, SIG_IGN);
             const rlimit small{8, 8};
             ::setrlimit(RLIMIT_FSIZE, &small);
         },
         temp.path(), "cannot copy"},
        {"the folder is missing",
         [&] { writeBytes(package.file("P2240Pars.ini"), bytes); },
         {},
         temp.file("missing-folder"),
         "cannot use the folder"},
    };
    writeBytes(package.file("setup.SUE"), "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(package.file("P2240Pars.ini"));
        c.prepare();
        int report[2];
        ASSERT_EQ(::pipe(report), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(report[0]);
            if (c.limit) c.limit();
            RecordingStarter childStarter;
            childStarter.tempVar = c.tempDir;
            childStarter.tempDir = c.tempDir;
            RecordingMessages childMessages;
            const int rc = ElvarinMain({}, ElvarinPlace{package.path()}, childStarter, childMessages);
            std::string text =
                std::to_string(rc) + (childStarter.starts.empty() ? " not started\n" : " started\n");
            for (const auto& e : childMessages.errors) text += e + "\n";
            const bool written =
                ::write(report[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
            ::_exit(written ? 0 : 2);
        }
        ::close(report[1]);
        std::string text;
        char buffer[512];
        for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) != 0;) {
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) break;
            text.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(report[0]);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child did not report";
        EXPECT_EQ(text.substr(0, text.find('\n')), "1 not started") << text;
        EXPECT_NE(text.find("the setup program is not started"), std::string::npos) << text;
        EXPECT_NE(text.find(c.said), std::string::npos) << text;
        EXPECT_FALSE(std::filesystem::exists(temp.file("P2240Pars.ini"))) << "a part of the copy was left";
    }
}

// A temporary folder where other users may swap files (writable by them,
// not sticky), or one of another user's, takes no parameter file.
TEST_F(ElvarinTest, AFolderOthersMaySwapFilesInTakesNoParameterFile) {
    writeBytes(package.file("setup.SUE"), "");
    writeBytes(package.file("P2240Pars.ini"), "new");
    ::chmod(temp.path().c_str(), 0777);
    EXPECT_EQ(run({}, temp.path()), 1);
    ::chmod(temp.path().c_str(), 0700);
    EXPECT_TRUE(starter.starts.empty());
    EXPECT_FALSE(std::filesystem::exists(temp.file("P2240Pars.ini")));
    ::chmod(temp.path().c_str(), 01777);
    EXPECT_EQ(run({}, temp.path()), 0);
    ::chmod(temp.path().c_str(), 0700);
    EXPECT_EQ(starter.parameterFileAtStart, "new");
}

// Our own link at the name is deleted like a stale copy; the new file is
// made in its place and the link's target is left alone.
TEST_F(ElvarinTest, AnOwnLinkAtTheNameIsReplacedNotFollowed) {
    writeBytes(package.file("setup.SUE"), "");
    writeBytes(package.file("P2240Pars.ini"), "new");
    writeBytes(temp.file("kept"), "kept");
    std::filesystem::create_symlink(temp.file("kept"), temp.file("P2240Pars.ini"));
    EXPECT_EQ(run({}, temp.path()), 0);
    EXPECT_EQ(readBytes(temp.file("kept")), "kept");
    EXPECT_FALSE(std::filesystem::is_symlink(temp.file("P2240Pars.ini")));
    EXPECT_EQ(starter.parameterFileAtStart, "new");
}

TEST_F(ElvarinTest, NoSetupProgramShowsTheMessageAndCopiesNothing) {
    writeBytes(package.file("P2240Pars.ini"), "new");
    std::filesystem::create_directory(package.file("folder.SUE"));
    EXPECT_EQ(run({"x"}, temp.path()), 0);
    EXPECT_EQ(messages.messages, (std::vector<std::string>{"Error copying \"\""}));
    EXPECT_TRUE(starter.starts.empty());
    EXPECT_FALSE(std::filesystem::exists(temp.file("P2240Pars.ini")));
}

TEST_F(ElvarinTest, AFailedStartShowsTheErrorAndEndsWithOne) {
    writeBytes(package.file("setup.SUE"), "");
    starter.failure = "Request dismissed";
    EXPECT_EQ(run({}, temp.path()), 1);
    EXPECT_EQ(messages.errors, (std::vector<std::string>{"Request dismissed"}));
}

TEST(SpawnSetupStarter, StartsAHarmlessSetupScriptWithItsArguments) {
    TempDir package;
    const std::string script = package.file("setup.SUE");
    writeBytes(script,
               "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > \"$(dirname \"$0\")/args.tmp\"\n"
               "mv \"$(dirname \"$0\")/args.tmp\" \"$(dirname \"$0\")/args\"\n");
    ::chmod(script.c_str(), 0755);
    SpawnSetupStarter starter({}, {"TMPDIR=" + package.path()});
    RecordingMessages messages;
    EXPECT_EQ(ElvarinMain({"x", "y z"}, ElvarinPlace{package.path()}, starter, messages), 0);
    // The start is waited for: the script has ended.
    EXPECT_EQ(readBytes(package.file("args")), "[x]\n[y]\n[z]\n");
}

// Stands in for pkexec as it treats its caller: the authorisation is asked
// for the process that started it, which must still be there when the
// answer comes (pkexec refuses at once when its parent has ended), and its
// exit status is all the caller learns: 126 when the person dismissed the
// dialog, 127 when not authorised or when the program cannot be started;
// with the rights granted it becomes the program. The answer the person
// gives is $ANSWER; $CALLER is the process that starts it.
constexpr const char* kPkexecStandIn =
    "#!/bin/sh\n"
    "sleep 0.3\n"  // the dialog
    "if [ \"$(cut -d' ' -f4 /proc/$$/stat)\" != \"$CALLER\" ]; then\n"
    "  echo 'Refusing to render service to dead parents.' >&2; exit 127\n"
    "fi\n"
    "case \"$ANSWER\" in\n"
    "  dismiss) echo 'Error executing command as another user: Request dismissed' >&2; exit 126;;\n"
    "  refuse) echo 'Error executing command as another user: Not authorized' >&2; exit 127;;\n"
    "esac\n"
    "exec \"$@\"\n";

// Elvarin's steps in a process of their own, with the stand-in for pkexec:
// the setup program runs exactly when the rights are granted and it can be
// started, and the exit status and message say whether it did.
TEST(SpawnSetupStarter, PkexecServesElvarinAndItsAnswerIsTheOutcome) {
    struct Case {
        const char* name;
        const char* answer;
        const char* setup;  // the setup program
        bool runs;
        const char* said;  // in the error; nullptr: no error
    };
    const char* const kSetup = "#!/bin/sh\necho \"$@\" > \"$(dirname \"$0\")/ran\"\nexit 0\n";
    const char* const kSetupEndingWithThree = "#!/bin/sh\necho \"$@\" > \"$(dirname \"$0\")/ran\"\nexit 3\n";
    const std::vector<Case> cases{
        {"granted", "grant", kSetup, true, nullptr},
        {"granted, the setup program ends with 3", "grant", kSetupEndingWithThree, true, nullptr},
        {"the dialog dismissed", "dismiss", kSetup, false, "dismissed"},
        {"not authorised", "refuse", kSetup, false, "not authorised"},
        {"granted, the setup program cannot be started", "grant", "#!/nonexistent/interpreter\n", false,
         "could not be started"},
    };
    TempDir bin;
    const std::string pkexec = bin.file("pkexec");
    writeBytes(pkexec, kPkexecStandIn);
    ASSERT_EQ(::chmod(pkexec.c_str(), 0755), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir package, temp;
        writeBytes(package.file("setup.SUE"), c.setup);
        ASSERT_EQ(::chmod(package.file("setup.SUE").c_str(), 0755), 0);
        writeBytes(package.file("P2240Pars.ini"), "the package's parameters");
        const ChildReport report = InAChild([&] {
            ::setenv("CALLER", std::to_string(::getpid()).c_str(), 1);
            ::setenv("ANSWER", c.answer, 1);
            SpawnSetupStarter starter({pkexec}, {"TMPDIR=" + temp.path()});
            RecordingMessages messages;
            std::string text =
                std::to_string(ElvarinMain({"x", "y z"}, ElvarinPlace{package.path()}, starter, messages));
            for (const auto& e : messages.errors) text += "\n" + e;
            return text;
        });
        ASSERT_EQ(report.status, 0) << "the child did not report";
        const std::string status = report.text.substr(0, report.text.find('\n'));
        EXPECT_EQ(status, c.runs ? "0" : "1") << report.text;
        // Elvarin has ended: a setup program it started has ended as well.
        EXPECT_EQ(std::filesystem::exists(package.file("ran")), c.runs);
        if (c.runs) {
            EXPECT_EQ(readBytes(package.file("ran")), "x y z\n");
        }
        if (c.said) {
            EXPECT_NE(report.text.find(package.file("setup.SUE") + ": "), std::string::npos) << report.text;
            EXPECT_NE(report.text.find(c.said), std::string::npos) << report.text;
        } else {
            EXPECT_EQ(report.text, status);
        }
        EXPECT_EQ(readBytes(temp.file("P2240Pars.ini")), "the package's parameters");
    }
}

TEST(SpawnSetupStarter, ASetupProgramThatCannotRunIsAFailedStart) {
    TempDir package;
    writeBytes(package.file("setup.SUE"), "not a program");
    ::chmod(package.file("setup.SUE").c_str(), 0644);
    SpawnSetupStarter starter({}, OwnEnvironment());
    const auto error = starter.Start(package.file("setup.SUE"), {});
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("Permission denied"), std::string::npos) << *error;
    SpawnSetupStarter missingElevation({"/nonexistent/pkexec"}, PkexecEnvironment(environ));
    ::chmod(package.file("setup.SUE").c_str(), 0755);
    EXPECT_TRUE(missingElevation.Start(package.file("setup.SUE"), {}));
}

// pkexec gives the program it starts an environment of its own: none of the
// caller's TMPDIR, HOME, PATH or anything but the language, terminal and shell.
TEST(PkexecEnvironment, KeepsOnlyWhatPkexecPassesOn) {
    const char* caller[] = {"TMPDIR=/tmp/user/1000",
                            "TMP=/tmp/user/1000",
                            "LANG=de_DE.UTF-8",
                            "LC_ALL=C",
                            "TERM=xterm",
                            "DISPLAY=:0",
                            "HOME=/home/someone",
                            "PATH=/home/someone/bin:/usr/bin",
                            "LD_PRELOAD=/home/someone/hook.so",
                            nullptr};
    const auto environment = PkexecEnvironment(caller);
    for (const char* kept : {"LANG=de_DE.UTF-8", "LC_ALL=C", "TERM=xterm"})
        EXPECT_NE(std::find(environment.begin(), environment.end(), kept), environment.end()) << kept;
    for (const char* name : {"TMPDIR", "TMP", "DISPLAY", "LD_PRELOAD"})
        EXPECT_FALSE(EnvironmentValue(environment, name)) << name;
    EXPECT_EQ(EnvironmentValue(environment, "USER"), "root");
    EXPECT_EQ(EnvironmentValue(environment, "HOME"), "/root");
    EXPECT_EQ(EnvironmentValue(environment, "PKEXEC_UID"), std::to_string(::getuid()));
    EXPECT_EQ(EnvironmentValue(environment, "PATH")->rfind("/usr/sbin:/usr/bin:/sbin:/bin:", 0), 0u);
}

// The user has a temporary folder of their own (libpam-tmpdir sets TMPDIR
// per user), but the setup program runs with pkexec's environment, which
// has no TMPDIR: it reads the parameter file from /tmp. Elvarin places it
// there, and the setup program, started with pkexec's environment, reads
// this package's file. The run has a /tmp of its own (a mount namespace),
// so the machine's /tmp is never touched.
TEST(SpawnSetupStarter, TheSetupProgramFindsTheFileWhereItsOwnEnvironmentSaysWithTmpdirSet) {
    TempDir shared;  // the /tmp of the run
    ASSERT_EQ(::chmod(shared.path().c_str(), 01777), 0);
    const std::string package = shared.file("package");
    const std::string own = shared.file("user-0");  // the user's TMPDIR
    std::filesystem::create_directory(package);
    std::filesystem::create_directory(own);
    ASSERT_EQ(::chmod(own.c_str(), 0700), 0);
    writeBytes(package + "/P2240Pars.ini", "the package's parameters");
    // The setup program: copies what it finds in its temporary folder.
    writeBytes(
        package + "/setup.SUE",
        "#!/bin/sh\nd=$(dirname \"$0\")\n"
        "cat \"${TMPDIR:-/tmp}/P2240Pars.ini\" > \"$d/seen\" 2>/dev/null || echo missing > \"$d/seen\"\n"
        "echo \"${TMPDIR:-/tmp}\" > \"$d/folder\"\n");
    ASSERT_EQ(::chmod((package + "/setup.SUE").c_str(), 0755), 0);

    const ChildReport report = InAChild([&] {
        if (const std::string missing = TakeOwnTmp(shared.path()); !missing.empty()) return "!" + missing;
        ::setenv("TMPDIR", "/tmp/user-0", 1);
        SpawnSetupStarter starter({}, PkexecEnvironment(environ));
        RecordingMessages messages;
        return std::to_string(ElvarinMain({}, ElvarinPlace{"/tmp/package"}, starter, messages));
    });
    if (report.text.rfind('!', 0) == 0) GTEST_SKIP() << report.text.substr(1);
    ASSERT_EQ(report.status, 0) << "the child did not report";
    EXPECT_EQ(report.text, "0");
    // The setup program was waited for: it has ended.
    EXPECT_EQ(readBytes(package + "/folder"), "/tmp\n");
    EXPECT_EQ(readBytes(package + "/seen"), "the package's parameters");
    EXPECT_FALSE(std::filesystem::exists(own + "/P2240Pars.ini")) << "placed where the setup never looks";
}

// The program itself, without a display: its message goes to standard error.
TEST(ElvarinProgram, WithoutASetupProgramSaysSoOnStandardErrorAndEndsWithZero) {
    TempDir package;
    const auto run =
        test::RunProgram({QUORIX_ELVARIN}, package.path(), {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "Error copying \"\"\n");
}

// The program run in a package folder /tmp/package (`prefix` before it, to
// run it as another user), in a /tmp of the test's own; how it ended
// ("<status>" or "killed"), what it wrote on standard error, the parameter
// file it left in /tmp, and what the setup program wrote to "ran".
std::string RunInAPackage(const std::string& setup, mode_t setupMode, std::vector<std::string> prefix = {}) {
    const std::string package = "/tmp/package";
    std::filesystem::remove_all(package);
    std::filesystem::remove("/tmp/P2240Pars.ini");
    std::filesystem::create_directory(package);
    ::chmod(package.c_str(), 0755);
    writeBytes(package + "/setup.SUE", setup);
    ::chmod((package + "/setup.SUE").c_str(), setupMode);
    writeBytes(package + "/P2240Pars.ini", "the package's parameters");
    ::chmod((package + "/P2240Pars.ini").c_str(), 0644);
    prefix.push_back(QUORIX_ELVARIN);
    const auto run = test::RunProgram(prefix, package, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}},
                                      std::chrono::seconds(60));
    return (run.exited ? std::to_string(run.status) : std::string("killed")) + "\n" + run.err +
           "\nleft: " + readBytes("/tmp/P2240Pars.ini") + "\nran: " + readBytes(package + "/ran");
}

std::string StatusOf(const ChildReport& report) {
    return report.text.substr(0, report.text.find('\n'));
}

// What the setup program wrote in a run of RunInAPackage: empty when it did
// not run.
std::string WhatRan(const std::string& run) {
    const auto at = run.rfind("\nran: ");
    return at == std::string::npos ? "(no run)" : run.substr(at + 6);
}

// Another user's /tmp/P2240Pars.ini (another user's run of these tests) is
// not seen: the program runs with a /tmp of its own.
TEST(ElvarinProgram, ASetupProgramThatCannotStartIsReportedWithExitStatusOne) {
    const ChildReport report = WithOwnTmp([] { return RunInAPackage("not a program", 0644); });
    if (report.text.rfind('!', 0) == 0) GTEST_SKIP() << report.text.substr(1);
    ASSERT_EQ(report.status, 0) << "the child did not report";
    EXPECT_EQ(StatusOf(report), "1") << report.text;
    EXPECT_NE(report.text.find("/tmp/package/setup.SUE: Permission denied"), std::string::npos)
        << report.text;
    EXPECT_NE(report.text.find("left: the package's parameters"), std::string::npos) << report.text;
}

// The real pkexec, with what it asks of the machine made for the test: the
// test's own PID and mount namespaces (so whatever is started there ends
// with the test) with their own /proc, an empty /tmp and an empty /run/dbus,
// where no system bus of the machine's is found. `step` runs as the first
// process there; a report beginning with '!' says why this cannot be had.
// Only root makes them so that pkexec keeps its set-user-ID rights (in a
// user's namespace it has none), and a user's real pkexec could ask a
// person at this desktop for a password.
ChildReport InAMachineOfItsOwn(const std::function<std::string()>& step) {
    if (!test::SuiteRunsAsRoot())
        return {0,
                "!the real pkexec runs only in namespaces made as root (in a user namespace it has no "
                "set-user-ID rights, and as a user it could ask a person for a password)"};
    if (const auto missing = test::MissingProgram(kPkexec, "pkexec"); !missing.empty())
        return {0, "!" + missing};
    if (!std::filesystem::is_directory("/run/dbus")) return {0, "!no /run/dbus here (Debian package dbus)"};
    return InAChild([&]() -> std::string {
        if (::unshare(CLONE_NEWNS | CLONE_NEWPID) != 0)
            return std::string("!no mount and PID namespace of the test's own: ") + std::strerror(errno);
        const ChildReport inner = InAChild([&]() -> std::string {
            if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0 ||
                ::mount("tmpfs", "/run/dbus", "tmpfs", MS_NOSUID | MS_NODEV, "mode=755") != 0)
                return std::string("!no /proc and /run/dbus of the test's own: ") + std::strerror(errno);
            if (std::string error = MountOwnTmp(); !error.empty()) return "!" + error;
            ::setenv("TMPDIR", "/tmp", 1);
            ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
            return step();
        });
        if (inner.status != 0)
            return "the namespace's first process ended with " + std::to_string(inner.status);
        return inner.text;
    });
}

// A harmless setup program: says who ran it and what parameter file it found.
constexpr const char* kWhoRanSetup =
    "#!/bin/sh\nid -u > \"$(dirname \"$0\")/ran\"\ncat /tmp/P2240Pars.ini >> \"$(dirname \"$0\")/ran\"\n";

// With no polkit to ask (no system bus), pkexec refuses with 127 while
// Elvarin waits for it: the status is 1 and the error is shown. Before,
// Elvarin ended with 0 at once and pkexec refused its ended parent.
TEST(ElvarinProgram, WithTheRealPkexecAndNoPolkitToAskNothingRunsAndTheStatusIsOne) {
    const ChildReport report = InAMachineOfItsOwn([] { return RunInAPackage(kWhoRanSetup, 0755); });
    if (report.text.rfind('!', 0) == 0) GTEST_SKIP() << report.text.substr(1);
    ASSERT_EQ(report.status, 0) << "the child did not report";
    EXPECT_EQ(StatusOf(report), "1") << report.text;
    EXPECT_NE(report.text.find("/tmp/package/setup.SUE: Permission denied (not authorised"),
              std::string::npos)
        << report.text;
    EXPECT_EQ(report.text.find("dead parents"), std::string::npos) << report.text;
    EXPECT_EQ(WhatRan(report.text), "") << report.text;
}

// The same with a system bus and polkit of the test's own: root is served
// without a question and the setup program runs as root with the package's
// file (status 0); the user nobody, without an authentication agent, is
// refused (127: status 1 and the error), and nothing runs.
TEST(ElvarinProgram, WithTheRealPkexecAndPolkitRootIsServedAndAUserWithoutAnAgentIsRefused) {
    for (const auto& [program, package] :
         {std::pair{"/usr/bin/dbus-daemon", "dbus-daemon"}, std::pair{"/usr/bin/dbus-send", "dbus-bin"},
          std::pair{"/usr/lib/polkit-1/polkitd", "polkitd"}, std::pair{"/usr/bin/setpriv", "util-linux"}})
        if (const auto missing = test::MissingProgram(program, package); !missing.empty())
            GTEST_SKIP() << missing;
    if (!std::filesystem::exists("/usr/share/dbus-1/system.conf"))
        GTEST_SKIP() << "no system bus configuration (Debian package dbus-system-bus-common)";
    const ChildReport report = InAMachineOfItsOwn([]() -> std::string {
        SpawnOptions quiet;
        quiet.silenceOutput = true;
        pid_t pid = 0;
        if (Spawn({"/usr/bin/dbus-daemon", "--system", "--nofork", "--nopidfile"}, quiet, pid) != 0 ||
            !test::WaitUntil([] { return std::filesystem::exists("/run/dbus/system_bus_socket"); },
                             std::chrono::seconds(30)))
            return "!the system bus of the test's own did not start";
        const auto polkitAnswers = [] {
            const auto asked =
                test::RunProgram({"/usr/bin/dbus-send", "--system", "--print-reply",
                                  "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                                  "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.PolicyKit1"},
                                 "/");
            if (asked.out.find("boolean true") != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            return false;
        };
        if (Spawn({"/usr/lib/polkit-1/polkitd", "--no-debug"}, quiet, pid) != 0 ||
            !test::WaitUntil(polkitAnswers, std::chrono::seconds(30)))
            return "!polkit did not start on the system bus of the test's own";
        std::string text = RunInAPackage(kWhoRanSetup, 0755) + "\n--\n";
        if (test::RunProgram(test::AsNobody({"/usr/bin/test", "-x", QUORIX_ELVARIN}), "/").status != 0)
            return text + "!the user nobody cannot run " + QUORIX_ELVARIN;
        return text + RunInAPackage(kWhoRanSetup, 0755, test::AsNobody({}));
    });
    if (report.text.rfind('!', 0) == 0) GTEST_SKIP() << report.text.substr(1);
    ASSERT_EQ(report.status, 0) << "the child did not report";
    const std::string asRoot = report.text.substr(0, report.text.find("\n--\n"));
    const std::string asNobody = report.text.substr(asRoot.size() + 4);
    EXPECT_EQ(asRoot.substr(0, asRoot.find('\n')), "0") << asRoot;
    EXPECT_EQ(WhatRan(asRoot), "0\nthe package's parameters") << asRoot;
    if (asNobody.rfind('!', 0) == 0) GTEST_SKIP() << asNobody.substr(1);
    EXPECT_EQ(asNobody.substr(0, asNobody.find('\n')), "1") << asNobody;
    EXPECT_NE(asNobody.find("/tmp/package/setup.SUE: Permission denied (not authorised"), std::string::npos)
        << asNobody;
    EXPECT_EQ(WhatRan(asNobody), "") << asNobody;
    EXPECT_NE(asNobody.find("left: the package's parameters"), std::string::npos) << asNobody;
}

// Another local user placed the parameter file (or a link by that name)
// in the shared temporary folder before Elvarin ran. The user who runs
// Elvarin is nobody and the other user daemon (uid 1); both are taken on by
// processes of this test, so this needs root.
class ForeignParameterFile : public ::testing::Test {
  protected:
    static constexpr uid_t kUser = 65534;
    static constexpr uid_t kOther = 1;

    void SetUp() override {
        if (::geteuid() != 0)
            GTEST_SKIP()
                << "a file of another user can only be planted as root (the test takes on two users)";
        // The shared temporary folder as /tmp is: everybody writes, sticky.
        ::chmod(shared.path().c_str(), 01777);
        ::chmod(package.path().c_str(), 0755);
        // The report of the run as the user is written here as well.
        ::chmod(home.path().c_str(), 0777);
        writeBytes(package.file("setup.SUE"), "");
        writeBytes(package.file("P2240Pars.ini"), "the package's parameters");
        ::chmod(package.file("P2240Pars.ini").c_str(), 0644);
        // A file of the user's own that a planted link could point at.
        writeBytes(home.file("notes.txt"), "the user's notes");
        ASSERT_EQ(::chown(home.file("notes.txt").c_str(), kUser, kUser), 0);
    }

    // Runs `step` in a child process as `uid`; its exit status.
    static int AsUser(uid_t uid, const std::function<int()>& step) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 ||
                ::setresuid(uid, uid, uid) != 0)
                ::_exit(200);
            ::_exit(step());
        }
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Elvarin's steps as the user; what they said goes to `report`.
    struct Outcome {
        int status = -1;
        bool started = false;
        std::string errors;
        std::string seen;  // the parameter file the setup program found
    };
    Outcome RunAsUser(const std::function<void()>& whileAsking = {}) {
        const std::string report = home.file("report");
        const std::string seen = home.file("seen");
        Outcome o;
        o.status = AsUser(kUser, [&] {
            RecordingStarter starter;
            starter.tempVar = shared.path();
            starter.tempDir = shared.path();
            starter.whileAsking = whileAsking;
            RecordingMessages messages;
            const int rc = ElvarinMain({}, ElvarinPlace{package.path()}, starter, messages);
            std::string text = starter.starts.empty() ? "not started\n" : "started\n";
            for (const auto& e : messages.errors) text += e + "\n";
            writeBytes(report, text);
            writeBytes(seen, starter.parameterFileAtStart);
            return rc;
        });
        const std::string text = readBytes(report);
        o.started = text.rfind("started\n", 0) == 0;
        o.errors = text.substr(text.find('\n') + 1);
        o.seen = readBytes(seen);
        return o;
    }

    TempDir shared, package, home;
};

TEST_F(ForeignParameterFile, NoElevatedStartAndNothingOfTheUsersOverwritten) {
    struct Case {
        const char* name;
        std::function<int()> plant;  // run as the other user
        std::string plantedBytes;    // what the planted name reads afterwards ("" for the link)
    };
    const std::string target = shared.file("P2240Pars.ini");
    const std::string notes = home.file("notes.txt");
    const std::vector<Case> cases{
        {"a file only its owner may write",
         [&] {
             writeBytes(target, "the other user's parameters");
             return ::chmod(target.c_str(), 0644);
         },
         "the other user's parameters"},
        {"a file everybody may write",
         [&] {
             writeBytes(target, "the other user's parameters");
             return ::chmod(target.c_str(), 0666);
         },
         "the other user's parameters"},
        {"a link to the user's own file", [&] { return ::symlink(notes.c_str(), target.c_str()); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(target);
        ASSERT_EQ(AsUser(kOther, c.plant), 0);
        const Outcome o = RunAsUser();
        ASSERT_NE(o.status, 200) << "the users could not be taken on";
        EXPECT_EQ(o.status, 1);
        EXPECT_FALSE(o.started);
        EXPECT_NE(o.errors.find("the setup program is not started"), std::string::npos) << o.errors;
        EXPECT_NE(o.errors.find(target), std::string::npos) << o.errors;
        EXPECT_EQ(readBytes(notes), "the user's notes");
        if (!c.plantedBytes.empty()) {
            EXPECT_EQ(readBytes(target), c.plantedBytes);
        }
    }
    // Once the other user's file is gone, the same run places the package's
    // file and starts the setup program.
    std::filesystem::remove(target);
    const Outcome o = RunAsUser();
    EXPECT_EQ(o.status, 0);
    EXPECT_TRUE(o.started);
    EXPECT_EQ(readBytes(target), "the package's parameters");
    struct stat st {};
    ASSERT_EQ(::lstat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kUser);
}

// A package without a parameter file: while pkexec asks for the password,
// the other user tries to create the file the setup program would read with
// administrator rights. The name is held by the user's own empty file, so
// the try fails and the setup program starts without parameters.
TEST_F(ForeignParameterFile, AFilePlantedWhileThePasswordIsAskedIsNeverRead) {
    std::filesystem::remove(package.file("P2240Pars.ini"));
    const std::string target = shared.file("P2240Pars.ini");
    int asking[2], planted[2];
    ASSERT_EQ(::pipe(asking), 0);
    ASSERT_EQ(::pipe(planted), 0);
    // The other user, woken when the password is asked for, tries to put
    // a file there.
    std::thread other([&] {
        char c = 0;
        while (::read(asking[0], &c, 1) == 1) {
            const int rc = AsUser(kOther, [&] {
                const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
                if (fd < 0) return 1;
                const std::string text = "the other user's parameters";
                const bool written =
                    ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
                ::close(fd);
                return written ? 0 : 1;
            });
            const char done = rc == 0 ? 'p' : 'f';
            if (::write(planted[1], &done, 1) != 1) break;
        }
    });
    const Outcome o = RunAsUser([&] {
        char c = 'a';
        if (::write(asking[1], &c, 1) != 1 || ::read(planted[0], &c, 1) != 1) ::_exit(201);
        // The other user's try is told through the report's folder.
        writeBytes(home.file("plant"), std::string(1, c));
    });
    ::close(asking[1]);
    other.join();
    for (int fd : {asking[0], planted[0], planted[1]}) ::close(fd);
    ASSERT_NE(o.status, 200) << "the users could not be taken on";
    ASSERT_NE(o.status, 201) << "the other user was not asked to plant the file";
    EXPECT_EQ(readBytes(home.file("plant")), "f")
        << "the other user could write the name while the password was asked";
    EXPECT_NE(o.seen, "the other user's parameters") << "the setup program read the other user's file";
    EXPECT_EQ(o.seen, "");
    EXPECT_EQ(o.status, 0) << o.errors;
    EXPECT_TRUE(o.started);
    EXPECT_FALSE(std::filesystem::exists(target)) << "the held name was not given back";
}

// A message to show while DISPLAY names a display that does not answer:
// it goes to standard error (Qt alone would abort the program).
TEST(ElvarinProgram, ADisplayThatDoesNotAnswerGetsTheMessageOnStandardError) {
    TempDir package;
    const test::ReservedDisplay reserved;
    const std::string& display = reserved.display();
    ASSERT_FALSE(display.empty()) << "no display number is free";
    const auto run =
        test::RunProgram({QUORIX_ELVARIN}, package.path(),
                         {{"DISPLAY", display}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", "xcb"}},
                         std::chrono::seconds(60));
    ASSERT_TRUE(run.exited) << run.err;
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "Error copying \"\"\n");
}

}  // namespace
}  // namespace quorix::elvarin
