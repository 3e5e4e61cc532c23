/*
 * Tests the diagnostic window as fed by a private DiagLog. The fixture holds a Qt main loop, the
 * window and a log with Diagnose switched on. Each test attaches the log to the window, adds lines
 * (from worker threads in one test) and pumps the loop until the memo shows them. memoLines reads
 * back exactly the lines the memo displays. The destructor detaches the window before any member
 * is destroyed.
 */
#include "ui/widgets/TFrmDiag.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextBlock>
#include <thread>
#include <vector>

#include "foundation/Clock.h"
#include "foundation/DiagLog.h"
#include "tests/ui/WindowFit.h"
#include "ui/runtime/QtMainLoop.h"

namespace quorix {
namespace {

using namespace std::chrono_literals;

QStringList memoLines(const TFrmDiag& w) {
    QStringList lines;
    // Each QTextBlock is one memo line; the loop stops at the invalid block that follows the last
    // one.
    for (QTextBlock b = w.Memo->document()->begin(); b.isValid(); b = b.next()) lines << b.text();
    // An empty memo still has one empty block.
    if (lines.size() == 1 && lines.front().isEmpty() && w.Memo->document()->isEmpty()) lines.clear();
    return lines;
}

// A log of its own, so the program's single log stays untouched.
class DiagWindowTest : public ::testing::Test {
  protected:
    DiagWindowTest() : log(systemClock(), [] { return std::string("/nonexistent/"); }) {
        log.Diagnose = true;
    }
    ~DiagWindowTest() override { log.detachWindow(); }

    // Pumps the loop until the memo holds at least n lines or 20 s pass; false on time-out, so the
    // ASSERT ends the test before a short memo is read.
    bool waitForLines(int n) {
        return loop.pumpUntil([&] { return memoLines(window).size() >= n; }, 20s);
    }

    QtMainLoop loop;
    TFrmDiag window;
    DiagLog log;
};

TEST_F(DiagWindowTest, IsTheReadOnlyDiagnoseWindow) {
    EXPECT_EQ(window.windowTitle(), "Diagnose");
    EXPECT_TRUE(window.Memo->isReadOnly());
    // A maximum block count of 0 means Qt keeps every line, none are dropped from the top.
    EXPECT_EQ(window.Memo->maximumBlockCount(), 0);
}

TEST_F(DiagWindowTest, FitsTheSmallestWorkArea) {
    test::ExpectFitsWorkArea(window, "FrmDiag");
}

// Four threads of 200 lines each give 800 lines; lines of different threads may interleave, but
// each thread's numbers must arrive as 0, 1, 2, … with none split or lost.
TEST_F(DiagWindowTest, LinesFromThreadsArriveWholeAndInTheirOrder) {
    log.attachWindow(loop, window);
    constexpr int kThreads = 4;
    constexpr int kEach = 200;
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) log.Add(std::to_string(t) + ": line " + std::to_string(i));
        });
    for (auto& w : workers) w.join();
    ASSERT_TRUE(waitForLines(kThreads * kEach));

    // A date and time stamp with any separator between the time parts, then the thread digit
    // (group 1) and the line number (group 2).
    const QRegularExpression shape(
        QStringLiteral(R"(^\d{4}\.\d{2}\.\d{2} \d{2}\D\d{2}\D\d{2}\D\d{3} (\d): line (\d+)$)"));
    std::vector<int> next(kThreads, 0);
    const QStringList lines = memoLines(window);
    ASSERT_EQ(lines.size(), kThreads * kEach);
    for (const QString& line : lines) {
        const auto m = shape.match(line);
        ASSERT_TRUE(m.hasMatch()) << line.toStdString();
        // The thread digit 0..3 picks the counter holding that thread's next expected line number.
        const auto t = static_cast<std::size_t>(m.captured(1).toInt());
        EXPECT_EQ(m.captured(2).toInt(), next[t]);
        ++next[t];
    }
}

// CR, LF and tab become hex markers inside one line, UTF-8 text passes unchanged, and AddCRLF adds
// a wholly empty line with no stamp.
TEST_F(DiagWindowTest, ControlCharactersShowAsMarkersAndOtherTextStays) {
    log.attachWindow(loop, window);
    log.Add("a\r\nb\tc");
    log.Add("0,5 \xE2\x80\x93 \xE2\x80\x9Eok\xE2\x80\x9C \xC2\xB5m");  // dash, quotes, micro sign
    log.AddCRLF();
    ASSERT_TRUE(waitForLines(3));
    const QStringList lines = memoLines(window);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" a[#$0D][#$0A]b[#$09]c"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith(QString::fromUtf8("0,5 \xE2\x80\x93 \xE2\x80\x9Eok\xE2\x80\x9C \xC2\xB5m")))
        << lines[1].toStdString();
    EXPECT_EQ(lines[2], QString());
}

TEST_F(DiagWindowTest, LinesMadeBeforeTheWindowIsAttachedFollowLater) {
    log.Add("early");
    log.Detail = false;
    log.AddDetail("not shown");
    // Nothing reaches the window while it is not attached, however long the loop runs.
    loop.pumpFor(20ms);
    EXPECT_TRUE(memoLines(window).isEmpty());
    // The line held since before the attach arrives now; the detail line, added with Detail off,
    // never does, so exactly two lines show.
    log.attachWindow(loop, window);
    ASSERT_TRUE(waitForLines(1));
    log.Add("late");
    ASSERT_TRUE(waitForLines(2));
    const QStringList lines = memoLines(window);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" early")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(" late")));
}

TEST_F(DiagWindowTest, NothingWithoutDiagnose) {
    log.attachWindow(loop, window);
    log.Diagnose = false;
    log.Add("hidden");
    log.AddLog("hidden too");
    // The pump gives any queued delivery time to arrive, so an empty memo shows nothing was sent.
    loop.pumpFor(30ms);
    EXPECT_TRUE(memoLines(window).isEmpty());
}

}  // namespace
}  // namespace quorix
