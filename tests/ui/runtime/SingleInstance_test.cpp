#include "ui/runtime/SingleInstance.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "ui/runtime/QtMainLoop.h"

namespace quorix {
namespace {

using namespace std::chrono_literals;

// What the data module itself makes in the data folder when it is created
// (the folder's templates, its program INI and station file as read) and
// what a session end keeps (the temporary station file). Anything else in
// the home folder would be a save the program must not make here.
bool MadeByTheDataModule(const std::filesystem::path& file) {
    static const std::vector<std::string> names{"Default.xlt",    "Quorix.xls",  "QuorixProf.INI",
                                                "QuorixProf.bak", "DEFAULT.QZC", "QZC.TMP"};
    return std::find(names.begin(), names.end(), file.filename().string()) != names.end();
}

// The environment of a QuorixProf started by a test: its own runtime folder
// and home, no display.
QProcessEnvironment programEnvironment(const QString& runtimeDir, const QString& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("QUORIX_PUBLIC_DOCUMENTS"), home + QStringLiteral("/public"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

class SingleInstanceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(runtime.isValid());
        ASSERT_TRUE(home.isValid());
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    bool waitForEnd(QProcess& p, std::chrono::milliseconds bound) {
        return loop.pumpUntil([&] { return p.state() == QProcess::NotRunning; }, bound);
    }

    QtMainLoop loop;
    QTemporaryDir runtime;
    QTemporaryDir home;
};

TEST_F(SingleInstanceTest, ASecondStartAsksTheFirstToComeToTheFrontAndEnds) {
    SingleInstance first(runtime.path());
    int raised = 0;
    first.setOnRaise([&] { ++raised; });
    ASSERT_EQ(first.acquire(), SingleInstance::Role::First);
    EXPECT_TRUE(QFile::exists(first.lockPath()));
    EXPECT_TRUE(QFile::exists(first.socketPath()));
    // The socket is for this user only.
    const auto perms = QFile::permissions(first.socketPath());
    EXPECT_FALSE(perms & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup));

    QProcess second;
    second.setProcessEnvironment(programEnvironment(runtime.path(), home.path()));
    second.start(QStringLiteral(QUORIX_PROF_EXE), {});
    ASSERT_TRUE(second.waitForStarted(20000));
    ASSERT_TRUE(waitForEnd(second, 30s));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(loop.pumpUntil([&] { return raised == 1; }, 20s));
    // The second start made no data folder and wrote nothing.
    EXPECT_TRUE(QDir(home.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST_F(SingleInstanceTest, TwoInstancesInThisProcessTooOnlyOneIsFirst) {
    SingleInstance first(runtime.path());
    ASSERT_EQ(first.acquire(), SingleInstance::Role::First);
    SingleInstance second(runtime.path());
    EXPECT_EQ(second.acquire(), SingleInstance::Role::Second);
    int raised = 0;
    first.setOnRaise([&] { ++raised; });
    EXPECT_TRUE(second.askFirstToRaise());
    EXPECT_TRUE(loop.pumpUntil([&] { return raised == 1; }, 20s));
}

// The user-wide name (an earlier version's, or a program without a display)
// keeps every display's start out while it is held, and only then.
TEST_F(SingleInstanceTest, AProgramOfTheUserWideNameIsTheFirstOfEveryDisplay) {
    {
        SingleInstance userWide(runtime.path());
        int raised = 0;
        userWide.setOnRaise([&] { ++raised; });
        ASSERT_EQ(userWide.acquire(), SingleInstance::Role::First);
        SingleInstance display(runtime.path(), QStringLiteral("Quorix-x11-host-0"));
        EXPECT_EQ(display.acquire(), SingleInstance::Role::Second);
        EXPECT_FALSE(QFile::exists(display.lockPath())) << "the second start keeps its lock";
        EXPECT_TRUE(display.askFirstToRaise());
        EXPECT_TRUE(loop.pumpUntil([&] { return raised == 1; }, 20s));
    }
    SingleInstance display(runtime.path(), QStringLiteral("Quorix-x11-host-0"));
    EXPECT_EQ(display.acquire(), SingleInstance::Role::First);
}

TEST_F(SingleInstanceTest, TheLockOfAnEndedInstanceIsTakenOver) {
    {
        SingleInstance gone(runtime.path());
        ASSERT_EQ(gone.acquire(), SingleInstance::Role::First);
    }
    // A socket file left behind by a crashed instance.
    QFile stale(runtime.path() + QStringLiteral("/Quorix.socket"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    SingleInstance next(runtime.path());
    EXPECT_EQ(next.acquire(), SingleInstance::Role::First);
    QLocalSocket probe;
    probe.connectToServer(next.socketPath());
    EXPECT_TRUE(probe.waitForConnected(5000));
}

TEST_F(SingleInstanceTest, OtherTextOnTheSocketRaisesNothing) {
    SingleInstance first(runtime.path());
    int raised = 0;
    first.setOnRaise([&] { ++raised; });
    ASSERT_EQ(first.acquire(), SingleInstance::Role::First);
    for (const QByteArray& junk : {QByteArray("hello\n"), QByteArray(4096, 'x'), QByteArray("rais")}) {
        QLocalSocket client;
        client.connectToServer(first.socketPath());
        ASSERT_TRUE(client.waitForConnected(5000));
        client.write(junk);
        client.waitForBytesWritten(5000);
        loop.pumpFor(50ms);
        client.disconnectFromServer();
    }
    loop.pumpFor(100ms);
    EXPECT_EQ(raised, 0);
}

TEST_F(SingleInstanceTest, WithoutARunningInstanceTheRaiseRequestFailsInTime) {
    SingleInstance second(runtime.path());
    EXPECT_FALSE(second.askFirstToRaise(300));
}

TEST_F(SingleInstanceTest, AnUnusableRuntimeFolderRunsUnguarded) {
    for (const QString& dir : {runtime.path() + QStringLiteral("/missing/deeper"), QString()}) {
        SingleInstance instance(dir);
        EXPECT_EQ(instance.acquire(), SingleInstance::Role::Unguarded);
        EXPECT_FALSE(instance.lastError().isEmpty());
    }
}

// Switch I: the program opens the devices once and ends on its own, without
// a question and without writing its settings. How long that takes on a
// loaded machine is no concern of this test (the start benchmark times it).
TEST_F(SingleInstanceTest, SwitchIEndsOnItsOwnWithoutWriting) {
    QProcess program;
    program.setProcessEnvironment(programEnvironment(runtime.path(), home.path()));
    program.start(QStringLiteral(QUORIX_PROF_EXE), {QStringLiteral("i")});
    ASSERT_TRUE(program.waitForStarted(20000));
    ASSERT_TRUE(waitForEnd(program, 30s));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    // Not even the data module's own files: no program INI, station file,
    // temporary station file or templates.
    for (const auto& e : std::filesystem::recursive_directory_iterator(home.path().toStdString()))
        EXPECT_FALSE(e.is_regular_file()) << e.path();
    const QString programIni = QFileInfo(QStringLiteral(QUORIX_PROF_EXE)).absolutePath() + "/QuorixProf.INI";
    EXPECT_FALSE(QFile::exists(programIni));
    // The lock went with the program.
    EXPECT_FALSE(QFile::exists(runtime.path() + QStringLiteral("/Quorix.lock")));
}

// Told to terminate, the program ends at once and normally.
TEST_F(SingleInstanceTest, TerminationEndsTheProgramCleanly) {
    QProcess program;
    program.setProcessEnvironment(programEnvironment(runtime.path(), home.path()));
    // Markers are in the program folder; without a choice the first start
    // would ask. Switch I never asks, so terminate it before its first step.
    program.start(QStringLiteral(QUORIX_PROF_EXE), {QStringLiteral("I")});
    ASSERT_TRUE(program.waitForStarted(20000));
    ASSERT_TRUE(loop.pumpUntil([&] { return QFile::exists(runtime.path() + "/Quorix.socket"); }, 20s));
    program.terminate();
    ASSERT_TRUE(waitForEnd(program, 30s));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}

// A program folder of its own, so the test decides which markers lie there.
QString copyOfProgram(const QTemporaryDir& programDir) {
    const QString copy = programDir.path() + QStringLiteral("/QuorixProf");
    QFile::copy(QStringLiteral(QUORIX_PROF_EXE), copy);
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return copy;
}

// Terminated after its start steps ran, the program ends without a question
// (a question would keep it running) and without writing its settings.
TEST_F(SingleInstanceTest, TerminationAfterTheStartAsksNothing) {
    QTemporaryDir programDir;
    ASSERT_TRUE(programDir.isValid());
    const QString program = copyOfProgram(programDir);
    QFile marker(programDir.path() + QStringLiteral("/Personal"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();

    for (const int afterMs : {300, 2500, 6000}) {  // during and after the start steps
        QProcess run;
        run.setProcessEnvironment(programEnvironment(runtime.path(), home.path()));
        run.start(program, {});
        ASSERT_TRUE(run.waitForStarted(20000));
        ASSERT_TRUE(loop.pumpUntil([&] { return QFile::exists(runtime.path() + "/Quorix.socket"); }, 20s));
        loop.pumpFor(std::chrono::milliseconds(afterMs));
        run.terminate();
        ASSERT_TRUE(waitForEnd(run, 30s)) << "still running after " << afterMs << " ms";
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.exitCode(), 0);
    }
    EXPECT_FALSE(QFile::exists(programDir.path() + QStringLiteral("/QuorixProf.INI")));
    for (const auto& e : std::filesystem::recursive_directory_iterator(home.path().toStdString()))
        EXPECT_FALSE(e.is_regular_file() && !MadeByTheDataModule(e.path())) << e.path();
}

// Terminated while the first start asks for the data folder, the program
// ends and the question counts as unanswered: no marker is written.
TEST_F(SingleInstanceTest, TerminationDuringTheFirstQuestionChoosesNothing) {
    QTemporaryDir programDir;
    ASSERT_TRUE(programDir.isValid());
    const QString program = copyOfProgram(programDir);
    QProcess run;
    run.setProcessEnvironment(programEnvironment(runtime.path(), home.path()));
    run.start(program, {});
    ASSERT_TRUE(run.waitForStarted(20000));
    ASSERT_TRUE(loop.pumpUntil([&] { return QFile::exists(runtime.path() + "/Quorix.socket"); }, 20s));
    loop.pumpFor(std::chrono::milliseconds(1000));
    EXPECT_EQ(run.state(), QProcess::Running);  // the question waits
    run.terminate();
    ASSERT_TRUE(waitForEnd(run, 30s));
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), 0);
    for (const char* name : {"Public", "Personal", "PathQuest", "QuorixProf.INI"})
        EXPECT_FALSE(QFile::exists(programDir.path() + "/" + name)) << name;
}

}  // namespace
}  // namespace quorix
