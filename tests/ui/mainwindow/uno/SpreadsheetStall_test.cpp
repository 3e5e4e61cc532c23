/*
 * Runs the spreadsheet output against a real headless office whose processes are paused with
 * SIGSTOP. ThreadedSpreadsheetHost bounds each office call to 3 s and reports a wait after 250 ms
 * through SpreadsheetWaitPump, which tests show keeps Qt timers and clicks working meanwhile. Each
 * test first delivers one value, then stops the office. It then checks that the value is refused
 * with an Excel error posted, that further values fail quickly while the host is stuck, and that
 * giving up the wait ends a send early. After the office is resumed, values are delivered again.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "engine/outputs/ExcelOutput.h"
#include "platform/spreadsheet/ThreadedSpreadsheetHost.h"
#include "platform/spreadsheet/uno/UnoSpreadsheetHost.h"
#include "tests/engine/outputs/ExcelTestSupport.h"
#include "tests/support/HeadlessOffice.h"
#include "ui/mainwindow/SpreadsheetWaitPump.h"

namespace quorix::test {
namespace {

using namespace std::chrono_literals;

const std::filesystem::path kTemplates = std::filesystem::path(QUORIX_SOURCE_DIR) / "templates";

using Office = HeadlessOffice;
// One environment for the whole run starts the office; when it cannot, skipReason is set and every
// test skips in SetUp.
const auto* const office = ::testing::AddGlobalTestEnvironment(new HeadlessOffice("quorix_stall_test_"));

// Lets the office go on when a test ends early.
struct Resume {
    ~Resume() { Office::Resume(); }
};

class SpreadsheetStall : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!Office::skipReason.empty()) GTEST_SKIP() << Office::skipReason;
        ASSERT_TRUE(Office::host);
        host.settings.DataFolder = Office::dir->folder();
        std::filesystem::copy_file(kTemplates / "DAT/Default.xlt", Office::dir->path() / "Default.xlt",
                                   std::filesystem::copy_options::overwrite_existing);
        // The 3 s bound is what makes a stopped office end in an error instead of a hang; 250 ms
        // is the delay before the wait is reported as shown.
        threaded = std::make_unique<ThreadedSpreadsheetHost>(
            Office::host, ThreadedSpreadsheetOptions{.callBound = 3s, .waitingShownAfter = 250ms});
        threaded->setWait(&wait);
        out = std::make_unique<tExcelOutput>(*threaded, devices, poster, clock, host);
        devices.devices.push_back(
            MakeExcelGauge(ctx, link, 0, Office::dir->folder() + "Default.xlt", 2, 5, 20));
    }
    // Does nothing if SetUp skipped before creating the host. out is reset before threaded because
    // the output holds a reference to it. The loop then closes workbook 1 until none are left
    // open.
    void TearDown() override {
        if (!threaded) return;
        out.reset();
        threaded.reset();
        auto app = Office::host->connect().app;
        while (app->workbookCount() > 0) app->workbook(1)->close();
    }

    // Sets device 0's value text and sends it; the result is compared with kXlsDelivered.
    int Send(const std::string& value) {
        tDevice& d = devices.At(0);
        d.ActMesswertStr = value;
        return out->SendMwToExcel(d, 0);
    }
    // The office stops answering: its processes are stopped (SIGSTOP).
    static void StopOffice() {
        // An ASSERT here only leaves this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
        // stop the test as well.
        const auto processes = OfficeProcesses(Office::options.pipeName);
        ASSERT_FALSE(processes.empty());
        for (pid_t p : processes) ASSERT_EQ(kill(p, SIGSTOP), 0);
    }
    // The office goes on; the call that waited on it ends within a minute.
    void ResumeOffice() {
        Office::Resume();
        QElapsedTimer recover;
        recover.start();
        while (threaded->stuck() && recover.elapsed() < 60'000) QTest::qWait(20);
        ASSERT_FALSE(threaded->stuck());
    }
    // Looks for an error message posted with kErrExcel for device 0.
    bool ErrorPosted() const {
        for (const auto& m : poster.messagesOf(WM_ERRORMSG))
            if (m.wParam == kErrExcel && m.lParam == 0) return true;
        return false;
    }

    SpreadsheetWaitPump wait;
    std::unique_ptr<ThreadedSpreadsheetHost> threaded;
    FakeDeviceContext ctx;
    FakeLink link;
    DeviceList devices;
    RecordingPoster poster;
    FakeClock clock{1'000'000, LocalTime{2026, 12, 14, 9, 30, 0, 0}};
    ExcelHost host;
    std::unique_ptr<tExcelOutput> out;
};

// While Send("2.5") blocks on the stopped office, a 500 ms single shot clicks the button. A 50 ms
// ticker records its longest gap, which must stay under 1000 ms, well below the 3 s bound. The
// wait pump must report shown and then hidden exactly once.
TEST_F(SpreadsheetStall, AStoppedOfficeLeavesTheWindowsAnsweringAndTheValueIsReportedAsNotWritten) {
    ASSERT_EQ(Send("1.5"), kXlsDelivered) << devices.At(0).GetErrorTxt();

    // A window with a button, and a timer that ticks as the main loop runs.
    QPushButton button(QStringLiteral("Go on"));
    button.show();
    bool clicked = false;
    QObject::connect(&button, &QPushButton::clicked, [&] { clicked = true; });
    QElapsedTimer sinceTick;
    sinceTick.start();
    qint64 longestGap = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout,
                     [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
    ticker.start(50);
    QTimer::singleShot(500, &button, [&] { button.click(); });
    std::vector<bool> waitingShown;
    wait.setOnWaiting([&](bool on) { waitingShown.push_back(on); });

    const Resume resume;
    ASSERT_NO_FATAL_FAILURE(StopOffice());

    sinceTick.restart();
    const int result = Send("2.5");
    longestGap = std::max(longestGap, sinceTick.elapsed());
    ticker.stop();

    EXPECT_NE(result, kXlsDelivered);
    EXPECT_TRUE(ErrorPosted());
    // The output's texts untranslated are the German source texts.
    EXPECT_NE(devices.At(0).GetErrorTxt().find("hat nicht innerhalb von"), std::string::npos)
        << devices.At(0).GetErrorTxt();
    EXPECT_TRUE(clicked);
    EXPECT_LT(longestGap, 1000);
    EXPECT_EQ(waitingShown, (std::vector<bool>{true, false}));

    // While the office still hangs, the next value fails at once.
    poster.clear();
    QElapsedTimer next;
    next.start();
    // The host is still stuck, so the value fails within a second instead of waiting out another 3
    // s bound.
    EXPECT_NE(Send("3.5"), kXlsDelivered);
    EXPECT_LT(next.elapsed(), 1000);
    EXPECT_TRUE(ErrorPosted());

    // Let go, and the values land again.
    ASSERT_NO_FATAL_FAILURE(ResumeOffice());
    EXPECT_EQ(Send("4.5"), kXlsDelivered) << devices.At(0).GetErrorTxt();
}

// giveUp after 300 ms stands for the operator closing the program. Send must then fail within 2 s,
// sooner than the 3 s bound would allow.
TEST_F(SpreadsheetStall, ClosingTheProgramGivesUpTheWaitingValue) {
    ASSERT_EQ(Send("1.5"), kXlsDelivered) << devices.At(0).GetErrorTxt();
    const Resume resume;
    ASSERT_NO_FATAL_FAILURE(StopOffice());
    // The operator closes the program while the value waits.
    QTimer::singleShot(300, [&] { wait.giveUp(); });
    QElapsedTimer took;
    took.start();
    EXPECT_NE(Send("2.5"), kXlsDelivered);
    EXPECT_LT(took.elapsed(), 2000);
    EXPECT_TRUE(ErrorPosted());

    ASSERT_NO_FATAL_FAILURE(ResumeOffice());
    EXPECT_EQ(Send("3.5"), kXlsDelivered) << devices.At(0).GetErrorTxt();
}

}  // namespace
}  // namespace quorix::test
