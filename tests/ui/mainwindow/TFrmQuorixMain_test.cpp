#include "ui/mainwindow/TFrmQuorixMain.h"

#include <gtest/gtest.h>

#include <QTest>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <thread>
#include <vector>

#include "engine/settings/Translator.h"
#include "foundation/Clock.h"
#include "foundation/DiagLog.h"
#include "foundation/MessageBoxes.h"
#include "foundation/PgIniFile.h"
#include "foundation/WindowMessages.h"
#include "tests/foundation/TempDir.h"
#include "tests/ui/WindowFit.h"
#include "tests/ui/language/ShippedTranslator.h"
#include "tests/ui/support/ScreenChecks.h"
#include "ui/mainwindow/TFrmFunkConnect.h"
#include "ui/mainwindow/TFrmInfo.h"
#include "ui/runtime/QtMainLoop.h"
#include "ui/runtime/QtSoundSink.h"
#include "ui/runtime/WaitGate.h"
#include "ui/widgets/TFrmDiag.h"

namespace quorix {
namespace {

using namespace std::chrono_literals;

// Engine double that reports two devices; its box-client answer follows a flag through a pointer,
// so a test can change it after the window is built.
class TwoDevices final : public StartupEngine {
  public:
    // `boxClient`: a box client has its port open while it holds.
    explicit TwoDevices(const bool* boxClient = nullptr) : boxClient_(boxClient) {}
    int DeviceCount() const override { return 2; }
    // The bool is read on every call, not copied, so flipping MainWindowTest::boxClient changes
    // the answer at once; a null pointer always means no box opened.
    bool OneBoxOpened() const override { return boxClient_ && *boxClient_; }

  private:
    const bool* boxClient_;
};

// Answers the next message box with `button` as soon as it shows.
void answerNextMessageBox(QMessageBox::StandardButton button) {
    // The close call blocks inside the box's own event loop, so a heap timer polls every 10 ms for
    // the active modal QMessageBox, clicks `button` once and deletes itself; if no box ever shows,
    // it keeps polling.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, button] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            box->button(button)->click();
        }
    });
    poll->start(10);
}

class MainWindowTest : public ::testing::Test {
  protected:
    // The log gets a folder function that returns a path that does not exist. The engine factory
    // binds TwoDevices to this fixture's boxClient.
    MainWindowTest()
        : log(systemClock(), [] { return std::string("/nonexistent/"); }),
          window(
              loop, log, [this] { return std::make_unique<TwoDevices>(&boxClient); },
              [] { return std::make_unique<DeviceListWindow>(); }) {
        test::writeBytes(dir.file("Personal"), "");
        window.setDiagWindow(&diag);
        // The destructor detaches the log again before diag and log are destroyed, so no line is
        // sent to a window that is gone.
        log.attachWindow(loop, diag);
    }
    ~MainWindowTest() override { log.detachWindow(); }

    void createAndStart(std::vector<std::string> args = {}) {
        // Hands formCreate the temp folder with a trailing slash and four INI paths, two of them
        // in subfolders p and q of the temp dir.
        window.formCreate(parseCommandLine(args),
                          {dir.path() + "/", dir.file("old.INI"), dir.file("p/Q.INI"), dir.file("q/Q.INI")},
                          {});
        window.show();
        // Driven by hand rather than by the one-second timer.
        for (int i = 0; i < 5; ++i) window.lifecycle().startTimerTick();
    }
    // Empty lines are dropped, so the last entry is the last line that was really written.
    QStringList memo() const { return diag.Memo->toPlainText().split('\n', Qt::SkipEmptyParts); }

    test::TempDir dir;
    QtMainLoop loop;
    DiagLog log;
    TFrmDiag diag;
    bool boxClient = false;
    // Declared last, so it is built after the loop, log, diag and boxClient that it uses, and
    // destroyed before them.
    TFrmQuorixMain window;
};

// The title is " Quorix" before formCreate. After the five ticks it reads " Quorix Professional",
// TimerStart (1000 ms) has stopped and TimerCtrl has taken over.
TEST_F(MainWindowTest, StartStepsShapeTheWindow) {
    EXPECT_EQ(window.windowTitle(), " Quorix");
    window.formCreate({}, {dir.path() + "/", dir.file("old.INI"), dir.file("p/Q.INI"), dir.file("q/Q.INI")},
                      {});
    EXPECT_TRUE(window.TimerStart.isActive());
    EXPECT_EQ(window.TimerStart.interval(), 1000);
    for (int i = 0; i < 5; ++i) window.lifecycle().startTimerTick();
    EXPECT_EQ(window.windowTitle(), " Quorix Professional");
    EXPECT_EQ(window.PnlMw->text(), "--.-- ");
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(window.TimerStart.isActive());
    EXPECT_TRUE(window.TimerCtrl.isActive());
    EXPECT_FALSE(window.PnlInit->isVisible());
}

TEST_F(MainWindowTest, FitsTheSmallestWorkArea) {
    createAndStart();
    test::ExpectFitsWorkArea(window, "FrmQuorixMain");
}

TEST_F(MainWindowTest, SwitchIShowsInitAndClosesByItself) {
    bool closed = false;
    window.setOnClosed([&] { closed = true; });
    window.formCreate(parseCommandLine(std::vector<std::string>{"I"}),
                      {dir.path() + "/", dir.file("old.INI"), dir.file("p/Q.INI"), dir.file("q/Q.INI")}, {});
    window.show();
    EXPECT_TRUE(window.PnlInit->isVisible());
    EXPECT_EQ(window.PnlInit->text(), "INIT");
    EXPECT_FALSE(window.PnlBottom->isVisible());
    // The real start timer runs the one step of switch I; the test's loop
    // stands for the program's top level, under which the close runs.
    EXPECT_TRUE(QTest::qWaitFor([&] { return closed; }, 20000));
    EXPECT_FALSE(window.isVisible());
}

// With DIAG and DETAIL each handled message leaves a memo line. Two threads post 20 messages each:
// t 0 or 1 as lParam, i from 0 to 19 as wParam. That makes 40 expected handler lines; the (99, 7)
// message names no device and must leave none.
TEST_F(MainWindowTest, MessagesFromWorkersReachTheHandlersOnTheGuiThread) {
    createAndStart({"DIAG", "DETAIL"});
    std::vector<std::thread> workers;
    for (int t = 0; t < 2; ++t)
        workers.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i) window.poster().post(WM_ANTMESSAGE, i, t);
        });
    for (auto& w : workers) w.join();
    window.poster().post(WM_ANTMESSAGE, 99, 7);  // no such device: dropped
    // Posted after the workers are joined and after the dropped message. The test treats its line
    // arriving last as proof that every earlier post has been handled.
    window.poster().post(WM_FM2MESSAGE, 1, 0);   // last
    ASSERT_TRUE(loop.pumpUntil([&] { return memo().last().endsWith("HandleFM2Message 1 0"); }, 20s));
    int handled = 0;
    for (const QString& line : memo())
        if (line.contains("HandleAntMessage ")) ++handled;
    EXPECT_EQ(handled, 40);
    EXPECT_FALSE(diag.Memo->toPlainText().contains("HandleAntMessage 99 7"));
}

// The restore request comes from a separate thread, so the window must be un-minimised by handling
// it on the GUI thread, which pumpUntil gives up to 20 s.
TEST_F(MainWindowTest, TrayRestoreBringsTheMinimisedWindowBack) {
    createAndStart();
    window.showMinimized();
    std::thread([&] { window.poster().post(WM_TRAYRESTORE, 0, 0); }).join();
    EXPECT_TRUE(loop.pumpUntil([&] { return !window.isMinimized(); }, 20s));
}

TEST_F(MainWindowTest, SwitchATWithoutANotificationAreaMinimisesTheWindow) {
    // The offscreen platform has no tray: the real tray icon must not be
    // the only way back to the window.
    createAndStart({"AT"});
    EXPECT_TRUE(window.isMinimized());
    EXPECT_FALSE(window.inTray());
    window.poster().post(WM_TRAYRESTORE, 0, 0);
    EXPECT_TRUE(loop.pumpUntil([&] { return !window.isMinimized(); }, 20s));
}

// The hint below awaits device 1. After 20 ms a (1, 0) event is posted, which must leave the hint
// open. 50 ms later a (1, 1) event is posted, which must close it so ShowFunkConnect returns true.
TEST_F(MainWindowTest, TheRadioEventOfTheAwaitedDeviceClosesTheRadioConnectHint) {
    createAndStart();
    const test::ShippedTranslator german;
    bool openAfterOther = false;
    QTimer::singleShot(20, &window, [&] {
        // Another device connects first; then the awaited one.
        window.poster().post(WM_FUNKCONNECTED, 1, 0);
        QTimer::singleShot(50, &window, [&] {
            openAfterOther = ShownFunkConnect() != nullptr;
            if (openAfterOther) test::expectWhatAPersonChecks(*ShownFunkConnect());
            window.poster().post(WM_FUNKCONNECTED, 1, 1);
        });
    });
    // Rejects the hint after 10 s if it is still open, so a failing test ends with ShowFunkConnect
    // returning instead of hanging in its modal loop.
    QTimer safety;
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, [] {
        if (TFrmFunkConnect* hint = ShownFunkConnect()) hint->reject();
    });
    safety.start(10000);
    EXPECT_TRUE(ShowFunkConnect(&window, german, 1, 1, "", ""));
    EXPECT_TRUE(openAfterOther);
}

// The splash appears inside formCreate, before the window is shown. It is still up after a further
// second of pumping and must be both hidden and freed within 5 s.
TEST_F(MainWindowTest, TheSplashShowsFromCreationUntilShortlyAfterTheWindowIsShown) {
    window.formCreate({}, {dir.path() + "/", dir.file("old.INI"), dir.file("p/Q.INI"), dir.file("q/Q.INI")},
                      {});
    ASSERT_TRUE(SplashShown());
    ASSERT_NE(ShownSplash(), nullptr);
    EXPECT_TRUE(ShownSplash()->isVisible());
    window.show();
    loop.pumpFor(1000ms);
    EXPECT_TRUE(SplashShown()) << "the start-up runs under the splash for a while";
    EXPECT_TRUE(loop.pumpUntil([] { return !SplashShown() && ShownSplash() == nullptr; }, 5s));
}

TEST_F(MainWindowTest, SwitchIShowsNoSplash) {
    window.formCreate(parseCommandLine(std::vector<std::string>{"I"}),
                      {dir.path() + "/", dir.file("old.INI"), dir.file("p/Q.INI"), dir.file("q/Q.INI")}, {});
    EXPECT_FALSE(SplashShown());
}

// Collects what Qt reports while it is installed.
class QtMessages {
  public:
    // The handler is a plain function, so the live instance is reached through the static
    // current_. Only one QtMessages may exist at a time, and the handler that was installed before
    // is put back on destruction.
    QtMessages() {
        current_ = this;
        previous_ = qInstallMessageHandler(&QtMessages::handle);
    }
    ~QtMessages() {
        qInstallMessageHandler(previous_);
        current_ = nullptr;
    }
    QStringList problems;  // warnings, criticals

  private:
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& text) {
        // Debug and info output is ignored; every other message type counts as a problem.
        if (current_ && type != QtDebugMsg && type != QtInfoMsg) current_->problems << text;
    }
    static inline QtMessages* current_ = nullptr;
    QtMessageHandler previous_ = nullptr;
};

// Skipped wherever an audio output exists. Two rounds of a valid tone, a zero frequency, a
// negative duration and a missing wave file must produce no Qt warning and must not bring an
// output device into being.
TEST(QtSoundSinkTest, SilentWithoutAnOutputAndNeverFails) {
    QtSoundSink sink;
    if (sink.hasOutputDevice()) GTEST_SKIP() << "a sound output exists here";
    // Asked anyway (the window never does): no audio stream may be opened on
    // a missing device, which Qt reports as a warning, and odd tones and
    // missing files are refused quietly, again and again.
    QtMessages messages;
    for (int round = 0; round < 2; ++round) {
        sink.beep(440, 200);
        sink.beep(0, 200);
        sink.beep(440, -1);
        sink.playWave("/nonexistent/Mw.Wav");
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(messages.problems.isEmpty()) << messages.problems.join(QStringLiteral("\n")).toStdString();
    // Still without an output afterwards: the calls made no device up.
    EXPECT_FALSE(sink.hasOutputDevice());
}

// Answering No makes close() return false and leaves the window visible with TimerCtrl running.
// Answering Yes closes it, fires onClosed and sets Closing.
TEST_F(MainWindowTest, CloseAsksAndNoKeepsTheProgramRunning) {
    bool closed = false;
    window.setOnClosed([&] { closed = true; });
    createAndStart();
    answerNextMessageBox(QMessageBox::No);
    EXPECT_FALSE(window.close());
    EXPECT_FALSE(closed);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.TimerCtrl.isActive());

    answerNextMessageBox(QMessageBox::Yes);
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(closed);
    EXPECT_TRUE(window.lifecycle().Closing);
    // Messages after the close reach nobody.
    window.poster().post(WM_STEUTEERROR, 1, 0);
    loop.pumpFor(20ms);
}

// ScriptedMessageBoxes answers Yes and records the text it was asked. On a first start the window
// is centred: on a 1920 px wide screen a 800 px wide window sits at x = (1920 - 800) / 2 = 560.
TEST_F(MainWindowTest, CloseAsksThroughTheMessageBoxesAndKeepsTheWindowPlace) {
    ScriptedMessageBoxes boxes(msgbox::kIdYes);
    window.setMessageBoxes(boxes);
    const std::string ini = dir.file("QUORIXPROF.INI");
    window.setPlaceIni([ini] { return ini; });
    createAndStart();
    // First start: centred on the primary screen.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(window.pos(),
              QPoint((screen.width() - window.width()) / 2, (screen.height() - window.height()) / 2));
    window.move(30, 40);
    EXPECT_TRUE(window.close());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0], "~Quorix beenden? ");
    const tPgIniFile stored(ini);
    // The section name carries the screen size, e.g. "FrmQuorixMain_1920X1080", so each resolution
    // keeps its own place. The default -1 tells a missing key apart from a stored 0.
    const std::string section =
        "FrmQuorixMain_" + std::to_string(screen.width()) + "X" + std::to_string(screen.height());
    EXPECT_EQ(stored.ReadInteger(section, "_L", -1), 30);
    EXPECT_EQ(stored.ReadInteger(section, "_T", -1), 40);
    EXPECT_EQ(stored.ReadInteger(section, "_W", -1), window.width());
}

// The close box inside a wait (a value waiting for the spreadsheet) while a
// box client has its port open: the close is refused with its notice before
// any question, and the wait below is not given up.
TEST_F(MainWindowTest, ACloseInsideAWaitRefusedForABoxClientGivesNothingUp) {
    // boxClient is set only after the start, so startup itself does not see a held port. The Wait
    // lives only inside the inner scope; its give-up callback must not run while the close is
    // refused.
    ScriptedMessageBoxes boxes(msgbox::kIdYes);
    window.setMessageBoxes(boxes);
    createAndStart();
    boxClient = true;
    bool gaveUp = false;
    {
        const WaitGate::Wait value(WaitGate::main(), "value", WaitGate::Holds::DeviceSet,
                                   [&] { gaveUp = true; });
        EXPECT_FALSE(window.close());
        QCoreApplication::processEvents();
        EXPECT_FALSE(gaveUp) << "the wait was given up for a close that is refused";
    }
    // Extra event rounds after the wait has ended let any deferred box show, so the count of one
    // box is checked only once nothing else is pending.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].find("Interfacebox bereits belegt"), std::string::npos) << boxes.shown[0];
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.lifecycle().Closing);
    boxClient = false;
}

// No start ticks have run yet, so the start is still in progress and close() returns false without
// closing the window.
TEST_F(MainWindowTest, CloseDuringTheStartIsRefused) {
    window.formCreate({}, {dir.path() + "/", dir.file("old.INI"), dir.file("p/Q.INI"), dir.file("q/Q.INI")},
                      {});
    window.show();
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
}

}  // namespace
}  // namespace quorix
