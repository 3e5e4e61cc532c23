// The main window's values, lamp, sounds, request keys, buttons, tray and
// resize rule, driven by posted messages against a fake data module.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "foundation/DiagLog.h"
#include "foundation/FakeClock.h"
#include "foundation/MessageBoxes.h"
#include "foundation/WindowMessages.h"
#include "platform/spreadsheet/SpreadsheetError.h"
#include "platform/spreadsheet/ThreadedSpreadsheetHost.h"
#include "tests/foundation/TempDir.h"
#include "tests/support/StoppedOffice.h"
#include "tests/ui/language/LanguageFixture.h"
#include "tests/ui/language/ShippedTranslator.h"
#include "tests/ui/mainwindow/FakeMainEngine.h"
#include "tests/ui/support/ScreenChecks.h"
#include "ui/language/LanguageTranslator.h"
#include "ui/mainwindow/SpreadsheetWaitPump.h"
#include "ui/mainwindow/TFrmQuorixMain.h"
#include "ui/runtime/QtMainLoop.h"
#include "ui/runtime/WaitGate.h"
#include "ui/widgets/BlinkClock.h"
#include "ui/widgets/LedLamp.h"
#include "ui/widgets/QtMessageBoxes.h"
#include "ui/widgets/TFrmDiag.h"

namespace quorix {
namespace {

using namespace std::chrono_literals;
using test::CallLog;

const QColor kGreen(0, 255, 0);
const QColor kRed(255, 0, 0);

class MainValueWindowTest : public ::testing::Test {
  protected:
    MainValueWindowTest()
        : log(systemClock(), [] { return std::string("/nonexistent/"); }),
          window(
              loop, log,
              [this] {
                  auto e = std::make_unique<test::FakeMainEngine>(calls, 3);
                  engine = e.get();
                  return e;
              },
              [this] {
                  auto b = std::make_unique<test::RecordingDeviceList>(calls);
                  big = b.get();
                  return b;
              },
              clock) {
        test::writeBytes(dir.file("Personal"), "");
        window.setDiagWindow(&diag);
        window.setSoundSink(sound);
        window.setTrayPlace(tray);
        window.setMeasureEndNotice(notice);
        window.setRadioDialogs(dialogs);
        log.attachWindow(loop, diag);
    }
    ~MainValueWindowTest() override { log.detachWindow(); }

    void create(std::vector<std::string> args) {
        window.formCreate(parseCommandLine(args),
                          {dir.path() + "/", dir.file("old.INI"), dir.file("p/Q.INI"), dir.file("q/Q.INI")},
                          {});
    }
    // Created and through the start steps, driven by hand rather than by the
    // one-second timer; the calls of the start are forgotten.
    void createAndStart(std::vector<std::string> args = {"DIAG"}) {
        create(std::move(args));
        window.show();
        for (int i = 0; i < 5; ++i) window.lifecycle().startTimerTick();
        ASSERT_FALSE(window.TimerStart.isActive());
        calls.clear();
    }
    // Waits until every message posted so far has been handled: a last
    // message is posted and its mark awaited (and then forgotten).
    // While the device set is rebuilt only a lamp state gets through.
    void settle() {
        const bool rebuilding = engine && engine->allStopped;
        const std::string mark = rebuilding ? "row led 0 0" : "steute error 77";
        if (rebuilding)
            window.poster().post(WM_LEDSTATE, 0, 0);
        else
            window.poster().post(WM_STEUTEERROR, 77, 0);
        ASSERT_TRUE(
            loop.pumpUntil([&] { return std::find(calls.begin(), calls.end(), mark) != calls.end(); }, 20s));
        calls.erase(std::find(calls.begin(), calls.end(), mark));
    }
    void post(std::uint32_t msg, std::int32_t wParam, std::int32_t lParam) {
        window.poster().post(msg, wParam, lParam);
    }
    bool memoHas(const QString& text) {
        return loop.pumpUntil([&] { return diag.Memo->toPlainText().contains(text); }, 5s);
    }
    CallLog only(const std::string& prefix) const {
        CallLog out;
        for (const auto& c : calls)
            if (c.rfind(prefix, 0) == 0) out.push_back(c);
        return out;
    }

    test::TempDir dir;
    CallLog calls;
    FakeClock clock{1'000'000};
    test::FakeSoundSink sound{calls};
    test::FakeTray tray;
    test::FakePowerSource power;
    test::RecordingNotice notice{calls};
    test::RecordingDialogs dialogs{calls};
    QtMainLoop loop;
    DiagLog log;
    TFrmDiag diag;
    test::FakeMainEngine* engine = nullptr;
    test::RecordingDeviceList* big = nullptr;
    // Outlives the window, as in the program.
    SpreadsheetWaitPump spreadsheetWait;
    TFrmQuorixMain window;
};

// ---- the drain of new answers ----------------------------------------------

TEST_F(MainValueWindowTest, OneMessageDrainsEveryQueuedAnswerInOrder) {
    createAndStart();
    for (const char* v : {"1.00", "2.00", "3.00"}) engine->queue(1, v);
    // The worker posts one message per answer.
    std::thread([&] {
        for (int i = 0; i < 3; ++i) post(WM_NEWMW, 0, 1);
    }).join();
    settle();

    const CallLog expected{
        "scan 1", "row value 1", "clear 1", "send 1 1.00", "beep 440 200", "row target 1",
        "scan 1", "row value 1", "clear 1", "send 1 2.00", "beep 440 200", "row target 1",
        "scan 1", "row value 1", "clear 1", "send 1 3.00", "beep 440 200", "row target 1",
    };
    EXPECT_EQ(calls, expected);  // the two later messages find the queue empty
    EXPECT_EQ(window.PnlMw->text(), "3.00 ");
    EXPECT_EQ(window.LblDev->text(), "Gauge 1");
    EXPECT_TRUE(window.LblDev->isVisible());
    EXPECT_FALSE(window.TimerFirstMessage.isActive());
    EXPECT_TRUE(window.LedMw->isActive());
    EXPECT_EQ(window.LedMw->color(), kGreen);
    EXPECT_TRUE(memoHas("1: MW SENDEN 3.00 0"));
    EXPECT_TRUE(memoHas("1: MW GESENDET"));
}

// The spreadsheet host on the stopped office, its calls waiting inside the
// window's spreadsheet wait as the program's do.
std::unique_ptr<ThreadedSpreadsheetHost> HostWaitingIn(TFrmQuorixMain& window, SpreadsheetWaitPump& wait,
                                                       std::shared_ptr<StoppedOffice> office,
                                                       std::chrono::milliseconds bound) {
    auto host = std::make_unique<ThreadedSpreadsheetHost>(
        std::move(office), ThreadedSpreadsheetOptions{.callBound = bound, .waitingShownAfter = 50ms});
    host->setWait(&wait);
    window.setSpreadsheetWait(wait);
    return host;
}

// A gauge's send that connects to the spreadsheet: delivered, or -2 when the
// call failed or was given up.
int ConnectOnce(ThreadedSpreadsheetHost& spreadsheet) {
    try {
        (void)spreadsheet.connect();
        return kSendDelivered;
    } catch (const SpreadsheetError&) {
        return -2;
    }
}

// Counts the close events a window is sent.
class CloseCounter final : public QObject {
  public:
    CloseCounter(QWidget& window, int& count) : window_(window), count_(count) {
        window_.installEventFilter(this);
    }
    ~CloseCounter() override { window_.removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Close) ++count_;
        return false;
    }

  private:
    QWidget& window_;
    int& count_;
};

// The message box on screen with `text`, modal or not.
QMessageBox* shownBox(const QString& text) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && box->text() == text)
            return box;
    return nullptr;
}

// ---- the "double-click here" hint --------------------------------------------

// The hint blinks on the program's blink clock, the beat the device list's USB
// lamp follows as well (two blinks, one wake-up a second): it toggles on each
// beat and stops, shown, at the first value; with nothing left to follow the
// clock stands still.
TEST_F(MainValueWindowTest, TheHintTogglesOnEachBeatOfTheSharedClockUntilTheFirstValue) {
    createAndStart();
    BlinkClock& clock = BlinkClock::Shared();
    ASSERT_TRUE(window.TimerFirstMessage.isActive());
    int lampBeats = 0;
    BlinkFollower lamp([&] { ++lampBeats; });
    lamp.start();
    EXPECT_EQ(clock.followers(), 2);
    // Connected after the hint: sees the hint as each beat left it.
    std::vector<bool> shown;
    QObject probe;
    QObject::connect(&clock, &BlinkClock::beat, &probe, [&] { shown.push_back(window.LblDev->seen()); });
    ASSERT_TRUE(loop.pumpUntil([&] { return shown.size() >= 3; }, 10s));
    for (std::size_t i = 1; i < shown.size(); ++i) EXPECT_NE(shown[i], shown[i - 1]) << "beat " << i;
    EXPECT_EQ(lampBeats, static_cast<int>(shown.size())) << "the lamp blinks on the same beats";

    engine->queue(1, "1.00");
    post(WM_NEWMW, 0, 1);
    settle();
    EXPECT_FALSE(window.TimerFirstMessage.isActive());
    EXPECT_EQ(clock.followers(), 1);
    const std::size_t beats = shown.size();
    ASSERT_TRUE(loop.pumpUntil([&] { return shown.size() >= beats + 2; }, 10s));
    EXPECT_TRUE(window.LblDev->seen());
    for (std::size_t i = beats; i < shown.size(); ++i) EXPECT_TRUE(shown[i]) << "beat " << i;
    lamp.stop();
    EXPECT_FALSE(clock.running());
}

// Opening the device list ends the blink as well, the hint shown as "...".
TEST_F(MainValueWindowTest, OpeningTheDeviceListEndsTheHintsBlink) {
    createAndStart();
    ASSERT_TRUE(BlinkClock::Shared().running());
    // Caught in the blink's dark phase.
    ASSERT_TRUE(loop.pumpUntil([&] { return !window.LblDev->seen(); }, 10s));
    window.showMainBig();
    EXPECT_FALSE(window.TimerFirstMessage.isActive());
    EXPECT_TRUE(window.LblDev->seen());
    EXPECT_EQ(window.LblDev->text(), "...");
    EXPECT_FALSE(BlinkClock::Shared().running());
}

TEST_F(MainValueWindowTest, WhileAValueWaitsForTheSpreadsheetTheWindowSaysSoAndLaterValuesFollowInOrder) {
    auto office = std::make_shared<StoppedOffice>();
    const auto host = HostWaitingIn(window, spreadsheetWait, office, 20s);
    ThreadedSpreadsheetHost& spreadsheet = *host;
    createAndStart();
    engine->onSend = [&](int dev) {
        if (dev != 0) return kSendDelivered;
        return ConnectOnce(spreadsheet);
    };
    office->stop(true);
    engine->queue(0, "1.00");
    engine->queue(1, "2.00");
    engine->queue(0, "3.00");
    post(WM_NEWMW, 0, 0);
    post(WM_NEWMW, 0, 1);
    post(WM_NEWMW, 0, 0);
    // What the window shows, and whether its timers run, while the value waits.
    QString shownMeanwhile;
    bool ticked = false;
    QTimer::singleShot(400, &window, [&] {
        ticked = true;
        shownMeanwhile = window.LblDev->text();
        office->stop(false);
    });
    settle();
    // The mark was handled during the wait; the values put off come after it.
    settle();

    EXPECT_TRUE(ticked);
    EXPECT_EQ(shownMeanwhile, QStringLiteral("Warte auf die Tabellenkalkulation …"));
    // In the order they came: a gauge's later value never overtakes another's.
    EXPECT_EQ(only("send "), (CallLog{"send 0 1.00", "send 1 2.00", "send 0 3.00"}));
    EXPECT_EQ(window.LblDev->text(), "Gauge 0");
    EXPECT_EQ(window.LedMw->color(), kGreen);
}

TEST_F(MainValueWindowTest, ClosingWhileAValueWaitsForTheSpreadsheetGivesTheValueUpAndCloses) {
    auto office = std::make_shared<StoppedOffice>();
    const auto host = HostWaitingIn(window, spreadsheetWait, office, 20s);
    ThreadedSpreadsheetHost& spreadsheet = *host;
    ScriptedMessageBoxes boxes(msgbox::kIdYes);
    window.setMessageBoxes(boxes);
    bool closed = false;
    window.setOnClosed([&] { closed = true; });
    createAndStart();
    std::optional<int> result;
    engine->onSend = [&](int) {
        result = ConnectOnce(spreadsheet);
        return *result;
    };
    office->stop(true);
    engine->queue(0, "1.00");
    post(WM_NEWMW, 0, 0);
    std::optional<bool> closeAtOnce;
    QTimer::singleShot(300, &window, [&] { closeAtOnce = window.close(); });
    const auto start = std::chrono::steady_clock::now();
    // The test's own loop stands for the program's top level (a pump of the
    // main-loop seam would be a wait of its own, under which the close waits).
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed; }, 15000));
    // Given up at once rather than after the call's bound: the close's
    // question came inside the wait, and "Ja" gave the value up; the close
    // ran once the value's stack had unwound, without asking again.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_EQ(closeAtOnce, std::optional<bool>(false));
    EXPECT_EQ(result, std::optional<int>(-2));
    EXPECT_EQ(boxes.shown.size(), 1u);
    office->stop(false);
}

// An error box opened while a value waits for the spreadsheet shows without
// a loop of its own. A close of the window meanwhile asks its question;
// after "Ja" the value gives up (as not written) and the close is taken up
// once after it: it is not tried again and again while the box stays open,
// and the box need not be answered first.
TEST_F(MainValueWindowTest, AClosePutOffByAnErrorBoxInsideTheSpreadsheetWaitIsTakenUpOnce) {
    auto office = std::make_shared<StoppedOffice>();
    const auto host = HostWaitingIn(window, spreadsheetWait, office, 20s);
    ThreadedSpreadsheetHost& spreadsheet = *host;
    QtMessageBoxes boxes;
    window.setMessageBoxes(boxes);
    bool closed = false;
    window.setOnClosed([&] { closed = true; });
    createAndStart();
    engine->generalError = "Tabelle nicht gefunden";
    std::optional<int> result;
    engine->onSend = [&](int) {
        // The spreadsheet reports an error while the call still waits.
        post(WM_ERRORMSG, 100, -1);
        result = ConnectOnce(spreadsheet);
        return *result;
    };
    // Every close the window is asked for.
    int closeEvents = 0;
    CloseCounter counter(window, closeEvents);
    // The operator: closes the window while the error box is open, leaves
    // the box alone, and answers the close's question with "Ja". A close
    // tried over and over with the box open ends with the box's OK.
    bool errorBoxShown = false;
    bool errorBoxClickedAway = false;
    QTimer operatorHand;
    QObject::connect(&operatorHand, &QTimer::timeout, [&] {
        QMessageBox* error = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!error) error = shownBox("Tabelle nicht gefunden");
        if (error && error->text() == "Tabelle nicht gefunden") {
            if (!errorBoxShown) {
                errorBoxShown = true;
                window.close();
                return;
            }
            if (closeEvents > 50) {
                errorBoxClickedAway = true;
                error->button(QMessageBox::Ok)->click();
                return;
            }
        }
        // The close's question, which has no loop of its own.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible())
                if (QAbstractButton* yes = box->button(QMessageBox::Yes)) {
                    yes->click();
                    return;
                }
    });
    operatorHand.start(5);
    office->stop(true);
    engine->queue(0, "1.00");
    post(WM_NEWMW, 0, 0);
    // The test's own loop stands for the program's top level.
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed; }, 15000));
    EXPECT_TRUE(errorBoxShown);
    EXPECT_FALSE(errorBoxClickedAway) << closeEvents << " closes tried while the box was open";
    EXPECT_EQ(closeEvents, 2) << "the close inside the waits, and once after them";
    EXPECT_EQ(result, std::optional<int>(-2));
    office->stop(false);
}

// The spreadsheet's error shown while a value waits for it does not hold
// that wait: the call's bound is kept while the box is still open and no one
// has answered it.
TEST_F(MainValueWindowTest, AnErrorBoxInsideTheSpreadsheetWaitKeepsTheCallsBound) {
    auto office = std::make_shared<StoppedOffice>();
    const auto host = HostWaitingIn(window, spreadsheetWait, office, 1s);
    ThreadedSpreadsheetHost& spreadsheet = *host;
    QtMessageBoxes boxes(nullptr, &window);
    window.setMessageBoxes(boxes);
    createAndStart();
    engine->generalError = "Tabelle nicht gefunden";
    std::optional<int> result;
    bool boxOpenWhenGivenUp = false;
    engine->onSend = [&](int) {
        post(WM_ERRORMSG, 100, -1);
        result = ConnectOnce(spreadsheet);
        boxOpenWhenGivenUp = shownBox("Tabelle nicht gefunden") != nullptr;
        return *result;
    };
    // Should the box wait for the operator after all, the test's person
    // answers it late, long after the call's bound.
    QTimer latePerson;
    QObject::connect(&latePerson, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->button(QMessageBox::Ok)->click();
    });
    latePerson.start(8000);
    office->stop(true);
    engine->queue(0, "1.00");
    post(WM_NEWMW, 0, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 20000));
    EXPECT_EQ(result, std::optional<int>(-2));
    EXPECT_TRUE(boxOpenWhenGivenUp) << "the value waited for the box's OK";
    QMessageBox* box = shownBox("Tabelle nicht gefunden");
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isModal());
    box->button(QMessageBox::Ok)->click();
    office->stop(false);
}

TEST_F(MainValueWindowTest, AnswersDuringTheStartAreDropped) {
    create({});
    ASSERT_TRUE(window.TimerStart.isActive());
    engine->queue(0, "1.00");
    post(WM_NEWMW, 0, 0);
    // No device list window yet to mark the end of the messages.
    ASSERT_TRUE(loop.pumpUntil([&] { return !calls.empty(); }, 20s));
    loop.pumpFor(50ms);
    EXPECT_EQ(calls, CallLog(5, "clear 0"));
    EXPECT_EQ(window.PnlMw->text(), "--.-- ");
}

struct DisplayCase {
    const char* name;
    std::vector<std::string> answers;  // each in its own message
    const char* shown;
    bool lampGreen;
};

class ValueDisplay : public MainValueWindowTest, public ::testing::WithParamInterface<DisplayCase> {};

TEST_P(ValueDisplay, ShowsWhatTheRuleSays) {
    createAndStart();
    // A red lamp first, so a value that leaves the colour alone shows.
    post(WM_ERRORMSG, 108, 2);
    for (const auto& a : GetParam().answers) {
        engine->queue(2, a);
        post(WM_NEWMW, 0, 2);
    }
    settle();
    EXPECT_EQ(window.PnlMw->text(), QString::fromUtf8(GetParam().shown));
    EXPECT_EQ(window.LedMw->color(), GetParam().lampGreen ? kGreen : kRed);
    EXPECT_TRUE(window.LedMw->isActive());
}

INSTANTIATE_TEST_SUITE_P(
    MainWindow, ValueDisplay,
    ::testing::Values(DisplayCase{"GaugeValue", {"12.5"}, "12.5 ", true},
                      // The engine's value texts are UTF-8 and shown as
                      // they stand: a second conversion would make "Â°".
                      DisplayCase{"Utf8ValueTextShownAsItStands",
                                  {"12\u00B0"
                                   "34'56\" 5 \u00B5m"},
                                  "12\u00B0"
                                  "34'56\" 5 \u00B5m ",
                                  true},
                      DisplayCase{"SwitchOn", {"ON "}, "ON  ", true},
                      DisplayCase{"SwitchReleasedOverSwitchState", {"ON ", "OFF"}, "OFF ", true},
                      DisplayCase{"SwitchReleasedKeepsGaugeValue", {"12.5", "OFF"}, "12.5 ", true},
                      DisplayCase{"NoDataKeepsTheLampColour", {"no data"}, "no data ", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainValueWindowTest, AnEmptyValueIsTakenOffWithoutShowOrDelivery) {
    createAndStart();
    engine->queue(0, "");
    post(WM_NEWMW, 0, 0);
    settle();
    EXPECT_EQ(calls, (CallLog{"scan 0", "clear 0"}));
    EXPECT_EQ(window.PnlMw->text(), "--.-- ");
}

TEST_F(MainValueWindowTest, TheValueOfTheEditedDeviceIsDropped) {
    createAndStart();
    dialogs.open = true;
    dialogs.edited = 0;
    engine->At(0).MesswertReady = false;
    engine->queue(0, "4.00");
    engine->queue(1, "5.00");
    post(WM_NEWMW, 0, 0);
    post(WM_NEWMW, 0, 1);
    settle();
    EXPECT_EQ(only("send"), CallLog{"send 1 5.00"});
    EXPECT_TRUE(engine->At(0).MesswertReady);
    EXPECT_EQ(engine->At(0).LstAntworten.Size(), 0u);
    EXPECT_EQ(window.PnlMw->text(), "5.00 ");
    EXPECT_TRUE(memoHas("MW verworfen wg. EditFenster: 0"));
}

TEST_F(MainValueWindowTest, AStoppedCycleShowsButDoesNotDeliver) {
    createAndStart();
    engine->At(0).CycleStopped = true;
    engine->queue(0, "4.00");
    post(WM_NEWMW, 0, 0);
    settle();
    EXPECT_EQ(calls, (CallLog{"scan 0", "row value 0", "clear 0", "row target 0"}));
    EXPECT_EQ(window.PnlMw->text(), "4.00 ");
}

TEST_F(MainValueWindowTest, AnEndedCycleRaisesTheNoticeAndSoundsOncePerSecond) {
    createAndStart();
    engine->sendResults = {kSendCycleFinished, kSendCycleFinished, kSendCycleFinished};
    engine->queue(0, "1.00");
    engine->queue(1, "2.00");
    post(WM_NEWMW, 0, 0);
    post(WM_NEWMW, 0, 1);
    settle();
    settle();  // the messages the window posted itself
    // Two cycles ending together sound once.
    EXPECT_EQ(only("beep"), CallLog{"beep 440 200"});
    EXPECT_EQ(only("timer off"), (CallLog{"timer off 0", "timer off 1"}));
    EXPECT_EQ(engine->At(0).GetErrorTxt(), "~Messung abgeschlossen");  // no language file: the source text
    // The window's own messages: the rows show the end, the countdown is refreshed.
    EXPECT_EQ(only("row error"), (CallLog{"row error 0 101", "row error 1 101"}));
    EXPECT_EQ(only("row time"), (CallLog{"row time 0", "row time 1"}));
    EXPECT_EQ(only("notice"), (CallLog{"notice add 0", "notice add 1"}));
    EXPECT_EQ(window.LedMw->color(), kRed);

    calls.clear();
    window.controlTimerTick();
    EXPECT_EQ(only("notice"), CallLog{"notice show"});
    window.controlTimerTick();
    EXPECT_EQ(only("notice"), CallLog{"notice show"});  // once

    calls.clear();
    clock.advance(1001);
    engine->queue(0, "3.00");
    post(WM_NEWMW, 0, 0);
    settle();
    EXPECT_EQ(only("beep"), CallLog{"beep 440 200"});
}

TEST_F(MainValueWindowTest, OtherDeliveryResultsMakeNoSound) {
    createAndStart();
    engine->sendResults = {kSendSwitchOff, kSendBookIdFailed};
    engine->queue(0, "OFF");
    engine->queue(0, "1.00");
    post(WM_NEWMW, 0, 0);
    settle();
    EXPECT_EQ(only("send").size(), 2u);
    EXPECT_TRUE(only("beep").empty());
    EXPECT_TRUE(only("timer off").empty());
}

// ---- sounds ----------------------------------------------------------------

struct SoundCase {
    const char* name;
    bool hasOutput;
    bool onValue;
    const char* wavSetting;  // relative to the test folder; "" none
    const char* wavOnDisk;   // created in the test folder; "" none
    const char* expected;    // "" nothing, "beep", or "wave <file on disk>"
};

class SignalSound : public MainValueWindowTest, public ::testing::WithParamInterface<SoundCase> {};

TEST_P(SignalSound, FollowsTheSettingsAndTheOutput) {
    const SoundCase& c = GetParam();
    createAndStart();
    sound.hasOutput = c.hasOutput;
    if (*c.wavOnDisk) test::writeBytes(dir.file(c.wavOnDisk), "RIFF");
    engine->sounds = {c.onValue, *c.wavSetting ? dir.file(c.wavSetting) : "", true, ""};
    engine->queue(0, "1.00");
    post(WM_NEWMW, 0, 0);
    settle();
    CallLog expected;
    if (std::string(c.expected) == "beep")
        expected = {"beep 440 200"};
    else if (*c.expected)
        expected = {"wave " + dir.file(c.wavOnDisk)};
    CallLog made = only("beep");
    for (const auto& w : only("wave")) made.push_back(w);
    EXPECT_EQ(made, expected);
}

INSTANTIATE_TEST_SUITE_P(
    MainWindow, SignalSound,
    ::testing::Values(SoundCase{"WaveFilePlays", true, true, "Mw.Wav", "Mw.Wav", "wave"},
                      SoundCase{"WaveNameInAnotherCase", true, true, "Mw.Wav", "mw.wav", "wave"},
                      SoundCase{"MissingWaveBeeps", true, true, "Mw.Wav", "", "beep"},
                      SoundCase{"NoWaveSetBeeps", true, true, "", "", "beep"},
                      SoundCase{"NoOutputNoSoundNoBeep", false, true, "Mw.Wav", "Mw.Wav", ""},
                      SoundCase{"SwitchedOff", true, false, "Mw.Wav", "Mw.Wav", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- lamp, errors, step back -----------------------------------------------

TEST_F(MainValueWindowTest, TheLampFollowsTheLedStateOfTheDevices) {
    createAndStart();
    for (int s = lsGREY; s <= lsYELLOW_Flash; ++s) {
        calls.clear();
        post(WM_LEDSTATE, 0x100 | s, 1);  // only the low byte counts
        settle();
        EXPECT_EQ(calls, CallLog{"row led 1 " + std::to_string(s)}) << s;
        EXPECT_EQ(window.LedMw->color(), QColor::fromRgb(LedColorToRgb(LedStateColor[s]))) << s;
        EXPECT_TRUE(window.LedMw->isActive());
    }
    // A state the lamp does not know changes nothing.
    calls.clear();
    post(WM_LEDSTATE, 7, 1);
    settle();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(window.LedMw->color(), QColor::fromRgb(LedColorToRgb(LedStateColor[lsYELLOW_Flash])));
}

TEST_F(MainValueWindowTest, TheLampFollowsEvenWhileTheDeviceSetIsRebuilt) {
    createAndStart();
    engine->allStopped = true;
    engine->queue(0, "1.00");
    post(WM_NEWMW, 0, 0);
    post(WM_LEDSTATE, lsRED, 0);
    post(WM_ERRORMSG, 108, 0);
    ASSERT_TRUE(loop.pumpUntil([&] { return !calls.empty(); }, 20s));
    loop.pumpFor(100ms);
    EXPECT_EQ(calls, CallLog{"row led 0 3"});
    EXPECT_EQ(window.LedMw->color(), kRed);
}

TEST_F(MainValueWindowTest, ErrorsTurnTheLampRedAndReachTheRow) {
    createAndStart();
    post(WM_ERRORMSG, 0, 2);  // "OK": the row only
    settle();
    EXPECT_FALSE(window.LedMw->isActive());
    post(WM_ERRORMSG, 109, 2);
    settle();
    EXPECT_EQ(calls, (CallLog{"row error 2 0", "row error 2 109"}));
    EXPECT_EQ(window.LedMw->color(), kRed);
    EXPECT_TRUE(window.LedMw->isActive());
    EXPECT_FALSE(window.DoShowHinweis);
}

TEST_F(MainValueWindowTest, AGeneralErrorIsShownInAMessageBoxAndTouchesNoRow) {
    createAndStart();
    engine->generalError = "Tabelle nicht gefunden";
    QString shown;
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, &shown] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->text();
            poll->stop();
            poll->deleteLater();
            box->button(QMessageBox::Ok)->click();
        }
    });
    poll->start(10);
    post(WM_ERRORMSG, 100, -1);
    // Handled by the test's own loop, as by the program's top level: outside
    // any wait, where the box is modal (a pump would be a wait of its own).
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty(); }, 10000));
    settle();
    EXPECT_EQ(shown, "Tabelle nicht gefunden");
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(window.LedMw->color(), kRed);
}

TEST_F(MainValueWindowTest, StepBackFollowsTheSpreadsheetAndTakesTheValueBackOnce) {
    createAndStart();
    window.ImgZurueck->click();  // nothing to take back yet
    post(WM_SCHRITTZURUECK, 0, 1);
    settle();
    EXPECT_EQ(window.ImgZurueckTag, 1);
    window.ImgZurueck->click();
    EXPECT_EQ(window.ImgZurueckTag, 0);
    window.ImgZurueck->click();
    EXPECT_EQ(calls, (CallLog{"step back on", "take back"}));

    calls.clear();
    post(WM_SCHRITTZURUECK, 0, 1);
    post(WM_SCHRITTZURUECK, 0, 0);
    settle();
    EXPECT_EQ(window.ImgZurueckTag, 0);
    window.ImgZurueck->click();
    // A step back done: every row names its next cell again.
    EXPECT_EQ(calls,
              (CallLog{"step back on", "step back off", "row target 0", "row target 1", "row target 2"}));
}

TEST_F(MainValueWindowTest, ResetAndHelpButtons) {
    createAndStart();
    window.ImgReset->click();
    window.ImgHelp->click();
    EXPECT_EQ(calls, (CallLog{"reset cycle", "help 65792"}));
}

TEST_F(MainValueWindowTest, RowMessagesReachTheDeviceList) {
    createAndStart();
    post(WM_ANFORDERTIME, 0, 1);
    post(WM_TIMERONOFF, 1, 2);
    post(WM_TIMERONOFF, 0, 2);
    post(WM_FUNKSYM, 0x102, 0);
    post(WM_FUNKCONNECTED, 2, 1);
    post(WM_TIMERONOFF, 1, 3);  // no such device
    settle();
    EXPECT_EQ(calls,
              (CallLog{"row time 1", "row timer 2 on", "row timer 2 off", "row radio 0 2", "row radio 1 2"}));
}

// ---- radio pairing steps ------------------------------------------------------

// Answers every message box that shows and counts them: a modal one, or a
// notice shown without a loop of its own when the message came inside a
// wait (the test's pumps are waits).
class BoxAnswerer {
  public:
    BoxAnswerer() {
        QObject::connect(&poll_, &QTimer::timeout, &poll_, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* notice = qobject_cast<QMessageBox*>(w); notice && notice->isVisible())
                        box = notice;
            }
            if (!box) return;
            texts.push_back(box->text());
            box->button(QMessageBox::Ok)->click();
        });
        poll_.start(10);
    }
    QStringList texts;

  private:
    QTimer poll_;
};

struct PairingCase {
    const char* name;
    std::uint32_t msg;
    int event;
    int mode;       // radio-connect window
    int dialogFor;  // -2 no dialog, else the device it edits
    CallLog expected;
    bool timeoutBox;
};

class PairingSteps : public MainValueWindowTest, public ::testing::WithParamInterface<PairingCase> {};

TEST_P(PairingSteps, FollowTheWindowsThatAreShown) {
    const PairingCase& c = GetParam();
    createAndStart();
    dialogs.mode = c.mode;
    dialogs.open = c.dialogFor != -2;
    dialogs.edited = c.dialogFor;
    BoxAnswerer boxes;
    post(c.msg, c.event, 1);
    settle();
    if (c.timeoutBox) {
        EXPECT_TRUE(loop.pumpUntil([&] { return !boxes.texts.isEmpty(); }, 5s));
    }
    EXPECT_EQ(calls, c.expected);
    EXPECT_EQ(boxes.texts, c.timeoutBox ? QStringList{"Timeout\n\nGeraet antwortet nicht"} : QStringList{});
}

constexpr int kNoDialog = -2;

TEST_F(MainValueWindowTest, TheBlueDatWaitIsShownInTheOperatorsLanguage) {
    // Outlives the window, as the program's language does.
    static const test::ShippedTranslator english("English");
    createAndStart();
    window.setTranslator(english);
    dialogs.mode = 1;
    dialogs.open = true;
    dialogs.edited = 0;
    post(WM_BLUEDATMESSAGE, 4, 1);
    settle();
    EXPECT_EQ(only("info"), CallLog{"info show Please wait."});
}

INSTANTIATE_TEST_SUITE_P(
    MainWindow, PairingSteps,
    ::testing::Values(
        PairingCase{"Fm2TimeoutWithoutConnectWindow", WM_FM2MESSAGE, 9, 0, kNoDialog, {"fm2 1 9"}, false},
        PairingCase{
            "Fm2TimeoutShowsTheMessage", WM_FM2MESSAGE, 9, 1, kNoDialog, {"fm2 1 9", "close 1"}, true},
        PairingCase{"Fm2NewId", WM_FM2MESSAGE, 5, 1, 1, {"fm2 1 5", "close 1", "dlg name"}, false},
        PairingCase{"Fm2IdOccupiedOtherDevice", WM_FM2MESSAGE, 6, 1, 0, {"fm2 1 6", "close 1"}, false},
        PairingCase{"Fm2IdOccupied", WM_FM2MESSAGE, 6, 1, 1, {"fm2 1 6", "close 1", "dlg occupied"}, false},
        PairingCase{"Fm2IdAccepted", WM_FM2MESSAGE, 7, 1, 0, {"fm2 1 7", "dlg result ok", "close 1"}, false},
        PairingCase{"Fm2WrongIdNoDialog", WM_FM2MESSAGE, 8, 1, kNoDialog, {"fm2 1 8", "close 1"}, false},
        PairingCase{"BlueDatPairedDialogOnly",
                    WM_BLUEDATMESSAGE,
                    3,
                    0,
                    1,
                    {"bd 1 3", "dlg name", "dlg sernr"},
                    false},
        PairingCase{"BlueDatPairedWait",
                    WM_BLUEDATMESSAGE,
                    4,
                    1,
                    0,
                    {"bd 1 4", "close 1", "info show Bitte warten."},
                    false},
        PairingCase{"BlueDatTimeout", WM_BLUEDATMESSAGE, 8, 0, kNoDialog, {"bd 1 8", "info release"}, true},
        PairingCase{"BlueDatOffWhileShortPressAwaited",
                    WM_BLUEDATMESSAGE,
                    11,
                    2,
                    kNoDialog,
                    {"bd 1 11", "bd off 1", "close 1"},
                    false},
        PairingCase{
            "BlueDatOffOtherwise", WM_BLUEDATMESSAGE, 11, 3, kNoDialog, {"bd 1 11", "bd off 1"}, false},
        PairingCase{"BlueDatConfigRead",
                    WM_BLUEDATMESSAGE,
                    12,
                    3,
                    1,
                    {"bd 1 12", "close 1", "dlg name", "dlg sernr", "dlg timeout"},
                    false},
        PairingCase{"BlueDatGotoConfig",
                    WM_BLUEDATMESSAGE,
                    13,
                    0,
                    1,
                    {"bd 1 13", "info release", "dlg goto config"},
                    false},
        PairingCase{"IdReachesTheOpenDialog", WM_REFRESHID, 1, 0, 0, {"dlg id 1"}, false},
        PairingCase{"ParamsOnlyWithTheDialog", WM_DEVICEPARAMS, 1, 0, kNoDialog, {}, false},
        PairingCase{"ParamsReachTheDialog", WM_DEVICEPARAMS, 3, 0, 0, {"dlg params 1 3"}, false},
        PairingCase{"FirstConnectionClosesTheConnectWindow",
                    WM_FUNKCONNECTED,
                    2,
                    1,
                    kNoDialog,
                    {"row radio 1 2", "close 1"},
                    false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainValueWindowTest, ABlueDatConfigurationThatNeverComesClosesTheConnectWindowAfter5s) {
    createAndStart();
    dialogs.mode = 3;
    post(WM_BLUEDATMESSAGE, 10, 2);
    settle();
    EXPECT_EQ(calls, (CallLog{"bd 2 10", "bd on 2"}));
    calls.clear();
    clock.advance(5000);
    window.controlTimerTick();
    EXPECT_TRUE(only("close").empty());
    clock.advance(1);
    window.controlTimerTick();
    EXPECT_EQ(only("close"), CallLog{"close 2"});
    clock.advance(10000);
    window.controlTimerTick();
    EXPECT_EQ(only("close"), CallLog{"close 2"});  // once

    // The configuration in time: nothing to close later.
    calls.clear();
    post(WM_BLUEDATMESSAGE, 10, 2);
    post(WM_BLUEDATMESSAGE, 12, 2);
    settle();
    clock.advance(6000);
    window.controlTimerTick();
    EXPECT_EQ(only("close"), CallLog{"close 2"});  // the one of event 12
}

// ---- failures stay inside one message ----------------------------------------

TEST_F(MainValueWindowTest, AFailingHandlerIsLoggedAndTheWindowGoesOn) {
    createAndStart();
    big->throwIn = "row error";
    post(WM_ERRORMSG, 107, 1);
    post(WM_LEDSTATE, lsLIME, 1);
    settle();
    EXPECT_TRUE(memoHas("Message 0x0402 107 1 failed: row gone"));
    EXPECT_EQ(calls.back(), "row led 1 2");
    EXPECT_EQ(window.LedMw->color(), kGreen);
}

TEST_F(MainValueWindowTest, AFailedDeliveryEndsTheDrainAndTheNextMessageResumesIt) {
    createAndStart();
    engine->throwInSend = true;
    engine->queue(0, "1.00");
    engine->queue(0, "2.00");
    post(WM_NEWMW, 0, 0);
    settle();
    EXPECT_EQ(only("send"), CallLog{"send 0 1.00"});
    EXPECT_TRUE(memoHas("Message 0x0400 0 0 failed: target gone"));
    EXPECT_EQ(engine->At(0).LstAntworten.Size(), 1u);

    engine->throwInSend = false;
    calls.clear();
    post(WM_NEWMW, 0, 0);
    settle();
    EXPECT_EQ(only("send"), CallLog{"send 0 2.00"});
    EXPECT_EQ(window.PnlMw->text(), "2.00 ");
}

// A value the spreadsheet did not take holds its failure over the value:
// the gauge's name and what failed come first and stay to be read; a text
// longer than the window is cut at its end with "…" and is whole in the
// tool tip.
TEST_F(MainValueWindowTest, AFailureLongerThanTheWindowShowsItsStartAndIsWholeInTheToolTip) {
    createAndStart();
    window.resize(window.minimumSize());
    QApplication::processEvents();
    engine->At(0).SetErrorTxt(
        "Tabellenkalkulation: der Messwert wurde nicht geschrieben, die Arbeitsmappe "
        "Messprotokoll_Wareneingang.xls antwortet nicht");
    engine->sendResults = {kSendNotDelivered};
    engine->queue(0, "1.00");
    post(WM_NEWMW, 0, 0);
    settle();
    ASSERT_TRUE(window.LblDev->text().startsWith(QStringLiteral("Gauge 0: Tabellenkalkulation")))
        << window.LblDev->text().toStdString();
    test::expectCutAtTheEnd(*window.LblDev);
}

// A finished spreadsheet cycle leaves "measurement finished" on the row; once
// the gauge's values go to the keyboard or a box (which report nothing of
// their own) a delivered value puts the row's lamp back to OK.
TEST_F(MainValueWindowTest, AValueDeliveredToTheKeyboardOrABoxClearsTheRowsError) {
    createAndStart();
    for (const tMwZielAppl target : {zaKeybd, zaBox, zaText}) {
        SCOPED_TRACE(static_cast<int>(target));
        engine->At(0).MwZielAppl = target;
        post(WM_ERRORMSG, 101, 0);
        settle();
        calls.clear();
        engine->queue(0, "1.00");
        post(WM_NEWMW, 0, 0);
        settle();
        // The text file reports its own success.
        const CallLog expected = target == zaText ? CallLog{} : CallLog{"row error 0 0"};
        EXPECT_EQ(only("row error"), expected);
    }
}

TEST_F(MainValueWindowTest, AQueueThatDoesNotShrinkCannotHoldTheWindow) {
    createAndStart();
    engine->stuckQueue = true;
    engine->queue(0, "1.00");
    engine->queue(0, "2.00");
    post(WM_NEWMW, 0, 0);
    settle();
    EXPECT_EQ(only("scan").size(), 2u);
}

// ---- request keys --------------------------------------------------------------

TEST_F(MainValueWindowTest, RequestKeysFollowThe100MsAnd10SecondRules) {
    createAndStart();
    const auto key = [&](std::int32_t vk, std::uint64_t advanceMs) {
        clock.advance(advanceMs);
        post(WM_WINKEY, vk, 0);
        settle();
    };
    key(0x10074, 0);  // F5 in the low 16 bits
    key(0x74, 50);    // too soon
    key(0x75, 51);    // 101 ms after the first
    EXPECT_EQ(only("key"), (CallLog{"key 116", "key 117"}));

    calls.clear();
    engine->allStopped = true;
    key(0x74, 200);  // during a rebuild: blocks all keys for 10.1 s
    engine->allStopped = false;
    key(0x74, 5000);
    key(0x74, 5100);
    EXPECT_TRUE(only("key").empty());
    key(0x74, 1);  // 10 101 ms after the blocked key
    EXPECT_EQ(only("key"), CallLog{"key 116"});
    EXPECT_TRUE(memoHas("Msg_WINKEY 116"));
}

// ---- buttons and the control timer ---------------------------------------------

TEST_F(MainValueWindowTest, TheFirstTimerClickSwitchesTheGlobalTimerOn) {
    createAndStart();
    ASSERT_EQ(window.ImgTimerTag, -1);
    window.ImgTimer->click();
    EXPECT_EQ(window.ImgTimerTag, 1);
    EXPECT_EQ(only("timers"), CallLog{"timers on"});
    window.ImgTimer->click();
    EXPECT_EQ(window.ImgTimerTag, 0);
    EXPECT_EQ(only("timers"), (CallLog{"timers on", "timers off"}));
}

TEST_F(MainValueWindowTest, TheControlTimerSwitchesTheTimerButtonOffWhenNoTimerRuns) {
    createAndStart();
    window.ImgTimer->click();
    engine->buttonTimerActive = true;
    window.controlTimerTick();
    EXPECT_EQ(window.ImgTimerTag, 1);
    engine->buttonTimerActive = false;
    window.controlTimerTick();
    EXPECT_EQ(window.ImgTimerTag, 0);
}

// The control timer watches what may change on its own (radio links, the
// gauges' button timers, a pending notice or pairing wait); an idle station
// lets it sleep, and the event that gives it work again wakes it.
TEST_F(MainValueWindowTest, TheControlTimerSleepsWhileIdleAndWakesForWhatItWatches) {
    struct Case {
        const char* what;
        std::function<void()> arm;     // the event that gives the timer work
        std::function<void()> disarm;  // the work done or gone (before a tick)
        bool doneByOneTick = false;    // the next tick does the work
    };
    const std::vector<Case> cases{
        {"a radio device",
         [&] {
             engine->radio = {true, false, true};
             post(WM_FUNKSYM, 0, 0);
         },
         [&] { engine->radio = {}; }},
        {"the timer button",
         [&] {
             engine->buttonTimerActive = true;
             window.ImgTimer->click();
         },
         [&] { engine->buttonTimerActive = false; }},
        {"a transmitter waiting for its configuration",
         [&] {
             dialogs.mode = 3;
             post(WM_BLUEDATMESSAGE, 10, 2);
         },
         [&] { clock.advance(5001); }},
        {"the measurement-finished notice", [&] { post(WM_ERRORMSG, 101, 1); }, [] {}, true},
    };
    createAndStart();
    ASSERT_TRUE(window.TimerCtrl.isActive());
    window.controlTimerTick();
    EXPECT_FALSE(window.TimerCtrl.isActive()) << "nothing to watch";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arm();
        settle();
        EXPECT_TRUE(window.TimerCtrl.isActive());
        if (!c.doneByOneTick) {
            window.controlTimerTick();
            EXPECT_TRUE(window.TimerCtrl.isActive()) << "still watching";
        }
        c.disarm();
        window.controlTimerTick();
        EXPECT_FALSE(window.TimerCtrl.isActive());
    }
    EXPECT_EQ(only("notice show"), CallLog{"notice show"});
    EXPECT_EQ(only("close"), CallLog{"close 2"});
    EXPECT_EQ(window.ImgTimerTag, 0);
    EXPECT_EQ(window.ImgIntfTypeTag, 0);
}

// Woken by the notice's message, the running timer itself shows it.
TEST_F(MainValueWindowTest, AWokenControlTimerShowsTheNoticeAtItsNextTick) {
    createAndStart();
    window.controlTimerTick();
    ASSERT_FALSE(window.TimerCtrl.isActive());
    post(WM_ERRORMSG, 101, 0);
    ASSERT_TRUE(loop.pumpUntil([&] { return !only("notice show").empty(); }, 10s));
    EXPECT_FALSE(window.TimerCtrl.isActive()) << "asleep again once shown";
    // Once the close began nothing wakes it.
    window.stopControlTimer();
    post(WM_ERRORMSG, 101, 0);
    settle();
    EXPECT_FALSE(window.TimerCtrl.isActive());
}

struct RadioCase {
    const char* name;
    RadioOverview radio;
    int firstTick;
    int secondTick;
};

class RadioSymbol : public MainValueWindowTest, public ::testing::WithParamInterface<RadioCase> {};

TEST_P(RadioSymbol, ShowsTheStateOfTheRadioLinks) {
    createAndStart();
    engine->radio = GetParam().radio;
    window.controlTimerTick();
    EXPECT_EQ(window.ImgIntfTypeTag, GetParam().firstTick);
    window.controlTimerTick();
    EXPECT_EQ(window.ImgIntfTypeTag, GetParam().secondTick);
}

INSTANTIATE_TEST_SUITE_P(MainWindow, RadioSymbol,
                         ::testing::Values(RadioCase{"NoRadioDevice", {false, false, false}, 0, 0},
                                           RadioCase{"AllReached", {true, true, false}, 3, 3},
                                           RadioCase{"SomeUnreached", {true, false, false}, 1, 1},
                                           RadioCase{"TryingBlinks", {true, false, true}, 2, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainValueWindowTest, TheRadioButtonConnectsAndDisconnects) {
    createAndStart();
    window.ImgIntfType->click();
    EXPECT_EQ(calls, (CallLog{"rfs on", "rf on"}));
    EXPECT_EQ(window.ImgIntfTypeTag, 1);
    calls.clear();
    window.ImgIntfType->click();
    EXPECT_EQ(calls, (CallLog{"rfs off", "rf off"}));
    EXPECT_EQ(window.ImgIntfTypeTag, 0);
}

// ---- tray ------------------------------------------------------------------------

TEST_F(MainValueWindowTest, SwitchATPutsTheWindowIntoTheTrayAndALeftClickBringsItBack) {
    createAndStart({"AT"});
    EXPECT_TRUE(window.inTray());
    EXPECT_TRUE(tray.visible);
    EXPECT_FALSE(window.isVisible());

    post(WM_TRAYICON, 0, 0x0204);  // right button: nothing
    settle();
    EXPECT_TRUE(window.inTray());

    post(WM_TRAYICON, 0, WM_LBUTTONDOWN);
    settle();
    EXPECT_FALSE(window.inTray());
    EXPECT_FALSE(tray.visible);
    EXPECT_TRUE(window.isVisible());

    // Every later minimise goes into the tray too.
    window.showMinimized();
    EXPECT_TRUE(loop.pumpUntil([&] { return window.inTray(); }, 5s));
    post(WM_TRAYRESTORE, 0, 0);
    settle();
    EXPECT_FALSE(window.inTray());
    EXPECT_TRUE(window.isVisible());
}

TEST_F(MainValueWindowTest, WithoutATrayTheWindowIsMinimisedNormally) {
    tray.hasTray = false;
    createAndStart({"AT"});
    EXPECT_FALSE(window.inTray());
    EXPECT_FALSE(tray.visible);
    EXPECT_TRUE(window.isMinimized());
    post(WM_TRAYRESTORE, 0, 0);
    settle();
    EXPECT_FALSE(window.isMinimized());
}

TEST_F(MainValueWindowTest, WithoutSwitchATAMinimiseStaysOutOfTheTray) {
    createAndStart();
    window.showMinimized();
    loop.pumpFor(20ms);
    EXPECT_FALSE(window.inTray());
    EXPECT_FALSE(tray.visible);
}

// ---- suspend and resume -------------------------------------------------------

TEST_F(MainValueWindowTest, TheMachinesSleepTurnsTheRadioAndTimerButtonsOffAndTheSetIsBuiltAgain) {
    window.setPowerSource(power);
    createAndStart();
    window.BtnRf(true);
    window.BtnTimer(true);
    calls.clear();

    power.deliver(PowerEvent::Suspend);
    EXPECT_EQ(window.ImgIntfTypeTag, 0);
    EXPECT_EQ(window.ImgTimerTag, 0);
    EXPECT_EQ(power.released, 1);
    EXPECT_EQ(calls, (CallLog{"rfs off", "rf off", "timers off", "clear devices"}));

    calls.clear();
    power.deliver(PowerEvent::ResumeSuspend);
    // The radio choice is restored before the devices start, and the button shows it.
    EXPECT_EQ(calls, (CallLog{"get devices", "rf on", "rf on", "devices changed"}));
    EXPECT_EQ(window.ImgIntfTypeTag, 1) << "the radio button shows the radio on again";
}

// The box that tells of a failed suspend step is a wait of the gate: a close
// while it shows gives the box up and runs once the suspend's steps have
// unwound, never inside them.
TEST_F(MainValueWindowTest, ACloseWhileTheSuspendsExceptionBoxShowsRunsAfterTheSteps) {
    window.setPowerSource(power);
    ScriptedMessageBoxes yes(msgbox::kIdYes);
    window.setMessageBoxes(yes);
    bool closed = false;
    window.setOnClosed([&] { closed = true; });
    createAndStart();
    big->throwIn = "clear devices";
    bool boxShown = false;
    std::optional<bool> closedInsideTheBox;
    QTimer operatorHand;
    QObject::connect(&operatorHand, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box->windowTitle() != "Exception WMPowerBroadcast" || boxShown) return;
        boxShown = true;
        big->throwIn.clear();  // the close clears the set without a fault
        EXPECT_TRUE(WaitGate::main().waiting()) << "the gate does not know of the box";
        window.close();
        closedInsideTheBox = closed;
        // Not given up: the operator answers it.
        if (box == QApplication::activeModalWidget()) box->button(QMessageBox::Ok)->click();
    });
    operatorHand.start(10);
    QTimer::singleShot(0, &window, [&] { power.deliver(PowerEvent::Suspend); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed; }, 15000));
    EXPECT_TRUE(boxShown);
    EXPECT_EQ(closedInsideTheBox, std::optional<bool>(false));
    EXPECT_EQ(power.released, 1) << "the suspend's steps ended before the program";
}

TEST_F(MainValueWindowTest, OnceTheSessionEndsTheSleepIsNotHeldAndNothingIsTornDown) {
    window.setPowerSource(power);
    createAndStart();
    window.endSession();
    calls.clear();
    power.deliver(PowerEvent::Suspend);
    EXPECT_EQ(power.released, 1);
    EXPECT_TRUE(calls.empty());
}

// ---- incoming inspection -------------------------------------------------------

TEST_F(MainValueWindowTest, AScannedCodeEndedByEnterOpensItsTemplateAndEmptiesTheField) {
    createAndStart({"II"});
    ASSERT_TRUE(window.PnlBarcode->isVisible());
    EXPECT_TRUE(window.TimerBarcode.isActive());
    EXPECT_EQ(window.TimerBarcode.interval(), 200);
    EXPECT_GE(window.height(), 178);
    // Between the value and the buttons.
    EXPECT_EQ(window.PnlBarcode->y() + window.PnlBarcode->height(), window.PnlBottom->y());
    EXPECT_LE(window.PnlMw->y() + window.PnlMw->height(), window.PnlBarcode->y());
    engine->incomeInspectFolder = dir.path() + "/";

    QTest::keyClicks(window.EdtBarcode, QStringLiteral("47 11"));
    EXPECT_TRUE(only("load table").empty());
    QTest::keyClick(window.EdtBarcode, Qt::Key_Return);
    EXPECT_EQ(only("load table"), (CallLog{"load table 4711"}));
    EXPECT_TRUE(window.EdtBarcode->text().isEmpty());
}

TEST_F(MainValueWindowTest, TheBarcodeFieldStaysHiddenWithoutSwitchII) {
    createAndStart();
    EXPECT_FALSE(window.PnlBarcode->isVisible());
    EXPECT_FALSE(window.TimerBarcode.isActive());
}

// ---- resize --------------------------------------------------------------------

TEST_F(MainValueWindowTest, AResizeKeepsTheMinimumAndTheValuePanelsShape) {
    createAndStart();
    window.resize(200, 100);
    loop.pumpFor(0ms);
    EXPECT_GE(window.width(), 278);
    EXPECT_GE(window.height(), 138);
    const double aspect = static_cast<double>(window.PnlMw->width()) / window.PnlMw->height();
    EXPECT_NEAR(aspect, 255.0 / 82.0, 0.05);
    // The lamp stays at the right edge, the buttons at the bottom.
    EXPECT_EQ(window.LedMw->x() + window.LedMw->width() + 5, window.width());
    EXPECT_EQ(window.PnlBottom->y() + window.PnlBottom->height(), window.height());

    window.resize(600, 300);
    loop.pumpFor(0ms);
    EXPECT_GT(window.PnlMw->font().pixelSize(), 21);
    EXPECT_LE(window.PnlMw->y() + window.PnlMw->height(), window.PnlBottom->y());
    EXPECT_LE(window.PnlMw->x() + window.PnlMw->width(), window.width());
}

}  // namespace
}  // namespace quorix
