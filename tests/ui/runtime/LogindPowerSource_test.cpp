// The login manager's sleep announcements on a private bus: a dbus-daemon
// the test starts and a small login manager of the test's own that owns the
// manager's name, hands out sleep inhibitors and announces the sleep.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QProcess>
#include <chrono>
#include <vector>

#include "foundation/Clock.h"
#include "foundation/DiagLog.h"
#include "tests/foundation/TempDir.h"
#include "tests/support/MachineFacilities.h"
#include "ui/runtime/LogindPowerSource.h"
#include "ui/runtime/QtMainLoop.h"

namespace quorix {
namespace {

using namespace std::chrono_literals;

// The part of the login manager the program uses.
class FakeLoginManager final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

  public:
    // Only the read ends are kept; every write end was closed in Inhibit after being handed out.
    ~FakeLoginManager() override {
        for (int fd : readEnds_) ::close(fd);
    }

    // The arguments of each Inhibit call.
    std::vector<QStringList> calls;

    // Inhibitors handed out whose holder still has them open.
    int held() const {
        // Polls each read end with a zero timeout. An end counts as held unless POLLHUP shows that
        // every copy of its write end is closed; with two handed out and one closed by its holder,
        // the result is 1.
        int n = 0;
        for (int fd : readEnds_) {
            pollfd p{fd, POLLIN, 0};
            // The read end reports a hang-up once every copy of the write end is closed.
            if (::poll(&p, 1, 0) == 0 || (p.revents & POLLHUP) == 0) ++n;
        }
        return n;
    }
    int handedOut() const { return static_cast<int>(readEnds_.size()); }

  public Q_SLOTS:
    // Exported as a D-Bus method: records its four arguments and returns the write end of a new
    // pipe. If pipe() fails, the call is still recorded but an empty descriptor is returned and
    // nothing is tracked.
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why,
                                    const QString& mode) {
        calls.push_back({what, who, why, mode});
        int fds[2];
        if (::pipe(fds) != 0) return {};
        readEnds_.push_back(fds[0]);
        // The descriptor object keeps a copy; ours goes at once, so only the
        // holder's copy keeps the pipe open.
        QDBusUnixFileDescriptor handed(fds[1]);
        ::close(fds[1]);
        return handed;
    }

  private:
    std::vector<int> readEnds_;
};

class LogindPowerSourceTest : public ::testing::Test {
  protected:
    // Starts dbus-daemon with the session setup, in the foreground, printing its address on stdout
    // and listening in the temp dir. The first stdout line is read as the bus address, with
    // waitForReadyRead as a fallback. The fake manager then claims the login manager's object path
    // and name on its own connection.
    void SetUp() override {
        // A bus of the test's own stands in for the system bus.
        if (const auto missing = test::MissingProgram("dbus-daemon", "dbus"); !missing.empty())
            GTEST_SKIP() << missing;
        daemon.setProgram(QStringLiteral("dbus-daemon"));
        daemon.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"),
                             QStringLiteral("--print-address=1"),
                             QStringLiteral("--address=unix:dir=") + QString::fromStdString(dir.path())});
        daemon.start();
        ASSERT_TRUE(daemon.waitForStarted(5000)) << daemon.errorString().toStdString();
        ASSERT_TRUE(loop.pumpUntil([&] { return daemon.canReadLine(); }, 5000ms) || daemon.waitForReadyRead(5000));
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        ASSERT_FALSE(address.isEmpty());

        managerBus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(address, QStringLiteral("login-manager")));
        ASSERT_TRUE(managerBus->isConnected());
        ASSERT_TRUE(managerBus->registerObject(QStringLiteral("/org/freedesktop/login1"), &manager,
                                               QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(managerBus->registerService(QStringLiteral("org.freedesktop.login1")));
        diag.Diagnose = true;
    }
    // The source and its connection go first, then the manager's object and connection, and only
    // then is the daemon killed, so no connection outlives its bus while still in use.
    void TearDown() override {
        source.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("program"));
        if (managerBus) {
            managerBus->unregisterObject(QStringLiteral("/org/freedesktop/login1"));
            managerBus.reset();
            QDBusConnection::disconnectFromBus(QStringLiteral("login-manager"));
        }
        daemon.kill();
        daemon.waitForFinished(5000);
    }

    // The listener stores each event together with the manager's held count at that moment. This
    // lets a test see whether the inhibitor was still open while the program handled the event.
    void makeSource() {
        source = std::make_unique<LogindPowerSource>(QDBusConnection::connectToBus(address, QStringLiteral("program")),
                                                     diag);
        source->setListener([this](PowerEvent e) {
            events.push_back(e);
            heldDuringStep.push_back(manager.held());
        });
    }

    // Sent from the manager's connection, which owns org.freedesktop.login1, so the signal comes
    // from the name owner.
    void announce(bool start) {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                         QStringLiteral("org.freedesktop.login1.Manager"),
                                                         QStringLiteral("PrepareForSleep"));
        signal << start;
        ASSERT_TRUE(managerBus->send(signal));
    }

    test::TempDir dir;
    QProcess daemon;
    QString address;
    QtMainLoop loop;
    DiagLog diag{systemClock(), [this] { return dir.path() + "/"; }};
    FakeLoginManager manager;
    std::unique_ptr<QDBusConnection> managerBus;
    std::unique_ptr<LogindPowerSource> source;
    std::vector<PowerEvent> events;
    std::vector<int> heldDuringStep;
};

// One Inhibit call must arrive with what "sleep", who "Quorix professional" and mode "delay". On
// PrepareForSleep(true) the Suspend event runs while the inhibitor is held, and suspendStepsDone
// closes it. On PrepareForSleep(false), ResumeSuspend follows and a second inhibitor is taken.
TEST_F(LogindPowerSourceTest, HoldsASleepDelayWhileRunningAndLetsGoOnceTheSuspendStepsAreDone) {
    makeSource();
    ASSERT_TRUE(loop.pumpUntil([&] { return source->holdsInhibitor() && manager.held() == 1; }, 5000ms));
    ASSERT_EQ(manager.calls.size(), 1u);
    EXPECT_EQ(manager.calls[0][0], QStringLiteral("sleep"));
    EXPECT_EQ(manager.calls[0][1], QStringLiteral("Quorix professional"));
    EXPECT_EQ(manager.calls[0][3], QStringLiteral("delay"));

    announce(true);
    ASSERT_TRUE(loop.pumpUntil([&] { return !events.empty(); }, 5000ms));
    EXPECT_EQ(events[0], PowerEvent::Suspend);
    EXPECT_EQ(heldDuringStep[0], 1) << "the machine waits while the suspend steps run";
    source->suspendStepsDone();
    EXPECT_TRUE(loop.pumpUntil([&] { return manager.held() == 0; }, 5000ms)) << "the inhibitor is closed";

    announce(false);
    ASSERT_TRUE(loop.pumpUntil([&] { return events.size() == 2; }, 5000ms));
    EXPECT_EQ(events[1], PowerEvent::ResumeSuspend);
    // Taken again for the next sleep.
    EXPECT_TRUE(loop.pumpUntil([&] { return manager.handedOut() == 2 && manager.held() == 1; }, 5000ms));
}

// The same signal sent from a connection that does not own the manager's name must produce no
// event within 300 ms.
TEST_F(LogindPowerSourceTest, AnAnnouncementFromAnotherSenderIsIgnored) {
    makeSource();
    ASSERT_TRUE(loop.pumpUntil([&] { return source->holdsInhibitor(); }, 5000ms));
    QDBusConnection other = QDBusConnection::connectToBus(address, QStringLiteral("other"));
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                     QStringLiteral("org.freedesktop.login1.Manager"),
                                                     QStringLiteral("PrepareForSleep"));
    signal << true;
    ASSERT_TRUE(other.send(signal));
    loop.pumpFor(300ms);
    EXPECT_TRUE(events.empty());
    QDBusConnection::disconnectFromBus(QStringLiteral("other"));
}

// The name is released before the source is made, so its Inhibit call has no manager to reach.
// takeWindowLines empties the log window on each poll, so a match is kept by or-ing it into
// logged.
TEST_F(LogindPowerSourceTest, WithoutALoginManagerTheProgramRunsOnWithoutEvents) {
    managerBus->unregisterService(QStringLiteral("org.freedesktop.login1"));
    makeSource();
    bool logged = false;
    loop.pumpUntil(
        [&] {
            for (const auto& line : diag.takeWindowLines())
                logged = logged || line.find("no sleep inhibitor") != std::string::npos;
            return logged;
        },
        5000ms);
    EXPECT_TRUE(logged);
    EXPECT_FALSE(source->holdsInhibitor());
}

}  // namespace
}  // namespace quorix

#include "LogindPowerSource_test.moc"
