// QuorixProf itself on an X display that does not answer (yet).
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <chrono>

#include "platform/display/SessionDisplay.h"
#include "tests/support/ReservedDisplay.h"
#include "ui/runtime/QtMainLoop.h"
#include "ui/runtime/SingleInstance.h"

namespace quorix {
namespace {

using namespace std::chrono_literals;

// QuorixProf started on an X display that does not answer (yet), in a
// runtime folder and home of its own.
class ProgramWithoutDisplayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(runtime.isValid());
        ASSERT_TRUE(home.isValid());
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ASSERT_FALSE(reserved.display().empty()) << "no display number is free";
        display = QString::fromStdString(reserved.display());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
        env.insert(QStringLiteral("QUORIX_PUBLIC_DOCUMENTS"), home.path() + QStringLiteral("/public"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), display);
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("XAUTHORITY"));
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::SeparateChannels);
    }
    void TearDown() override {
        for (QProcess* p : {&program, &xserver}) {
            if (p->state() == QProcess::NotRunning) continue;
            p->kill();
            p->waitForFinished(10000);
        }
    }
    bool waitForEnd(QProcess& p, std::chrono::milliseconds bound) {
        return loop.pumpUntil([&] { return p.state() == QProcess::NotRunning; }, bound);
    }

    QtMainLoop loop;
    QTemporaryDir runtime;
    QTemporaryDir home;
    // Held for the whole test: its late Xvfb serves this number.
    test::ReservedDisplay reserved;
    QString display;
    QProcess program;
    QProcess xserver;
};

// Qt alone aborts with a core here. The program waits a few seconds, then
// says which display it could not reach and ends with a failure status.
TEST_F(ProgramWithoutDisplayTest, ADisplayThatNeverAnswersEndsTheProgramWithAMessage) {
    program.start(QStringLiteral(QUORIX_PROF_EXE), {QStringLiteral("I")});
    ASSERT_TRUE(program.waitForStarted(20000));
    ASSERT_TRUE(waitForEnd(program, 60s));
    const QString err = QString::fromUtf8(program.readAllStandardError());
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(program.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("no display could be reached: ") + display)) << err.toStdString();
}

// A display that comes up after the program was started (a login whose
// display is late) is waited for: switch I then shows its mark and ends on
// its own.
TEST_F(ProgramWithoutDisplayTest, ADisplayThatComesUpLateIsUsed) {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) GTEST_SKIP() << "Xvfb is not installed: no display can be brought up late";
    program.start(QStringLiteral(QUORIX_PROF_EXE), {QStringLiteral("I")});
    ASSERT_TRUE(program.waitForStarted(20000));
    QByteArray err;
    ASSERT_TRUE(loop.pumpUntil(
        [&] {
            err += program.readAllStandardError();
            return err.contains("waiting for the display") || program.state() == QProcess::NotRunning;
        },
        30s));
    ASSERT_TRUE(err.contains("waiting for the display " + display.toUtf8())) << err.toStdString();
    xserver.start(xvfb, {display, QStringLiteral("-screen"), QStringLiteral("0"),
                         QStringLiteral("640x480x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    ASSERT_TRUE(xserver.waitForStarted(20000));
    ASSERT_TRUE(waitForEnd(program, 60s));
    err += program.readAllStandardError();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(program.exitCode(), 0) << err.toStdString();
    EXPECT_FALSE(err.contains("no display could be reached")) << err.toStdString();
}

// A second start needs no window: without a display it still asks the
// running instance of its display to come to the front. The instance of
// another display in the same runtime folder (another session of the user)
// is left alone.
TEST_F(ProgramWithoutDisplayTest, ASecondStartWithoutADisplayRaisesTheFirstOfItsDisplay) {
    const QString key = QString::fromStdString(SessionDisplayKey(NormalXDisplay(display.toStdString())));
    SingleInstance otherSession(runtime.path(), QStringLiteral("Quorix-other"));
    SingleInstance first(runtime.path(), QStringLiteral("Quorix-") + key);
    int raised = 0;
    int otherRaised = 0;
    first.setOnRaise([&] { ++raised; });
    otherSession.setOnRaise([&] { ++otherRaised; });
    ASSERT_EQ(otherSession.acquire(), SingleInstance::Role::First);
    ASSERT_EQ(first.acquire(), SingleInstance::Role::First);
    program.start(QStringLiteral(QUORIX_PROF_EXE), {});
    ASSERT_TRUE(program.waitForStarted(20000));
    ASSERT_TRUE(waitForEnd(program, 60s));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    EXPECT_TRUE(loop.pumpUntil([&] { return raised == 1; }, 20s));
    EXPECT_EQ(otherRaised, 0);
}

}  // namespace
}  // namespace quorix
