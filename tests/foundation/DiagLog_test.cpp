/*
 * Checks the diagnostic log: control characters turned into markers, stamps and file names, and
 * how the Diagnose, Detail and DoLog switches route lines to the window buffer, an attached sink
 * and the daily log file. The fixture uses a temporary folder and a fake clock, so stamps are
 * fixed and midnight can be stepped over. Each test calls flushLog or shutdown before it reads the
 * file.
 */
#include "foundation/DiagLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <thread>

#include "foundation/FakeClock.h"
#include "foundation/HeadlessMainLoop.h"
#include "tests/foundation/TempDir.h"

namespace quorix {
namespace {

using namespace std::chrono_literals;
using test::readBytes;
using test::TempDir;

constexpr auto kBound = 10s;

TEST(DiagLogText, ControlCharactersBecomeMarkers) {
    // Each byte below 0x20 becomes a marker holding its two hex digits; multi-byte characters pass
    // unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"a\r\nb", "a[#$0D][#$0A]b"},
        {"\x01\x1F ", "[#$01][#$1F] "},
        {"tab\there", "tab[#$09]here"},
        {"\u2013 \u201Equoted\u201C", "\u2013 \u201Equoted\u201C"},  // above 255: kept
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(DiagLog::escapeControlChars(in), out);
}

TEST(DiagLogText, StampsAndFileNames) {
    const LocalTime t{2026, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(DiagLog::windowStamp(t), "2026.03.04 05:06:07:008");
    EXPECT_EQ(DiagLog::logLine(t, "x\ry"), "04.03.2026 05:06:07 x[#$0D]y");
    // The time is left out only at exactly midnight with zero milliseconds; a single millisecond
    // brings it back, though milliseconds are not printed.
    EXPECT_EQ(DiagLog::logLine(LocalTime{2026, 3, 4, 0, 0, 0, 0}, "m"), "04.03.2026 m");
    EXPECT_EQ(DiagLog::logLine(LocalTime{2026, 3, 4, 0, 0, 0, 1}, "m"), "04.03.2026 00:00:00 m");
    // The folder is joined the same way with or without its trailing slash.
    EXPECT_EQ(DiagLog::logFileName("/data/", t), "/data/LOG/20260304.LOG");
    EXPECT_EQ(DiagLog::logFileName("/data", t), "/data/LOG/20260304.LOG");
}

class RecordingSink : public DiagWindowSink {
  public:
    void appendLine(const std::string& line) override {
        // Fails the test if a line is delivered on any thread but the one that built the sink.
        EXPECT_EQ(std::this_thread::get_id(), mainThread);
        lines.push_back(line);
    }
    std::thread::id mainThread = std::this_thread::get_id();
    std::vector<std::string> lines;
};

class DiagLogFixture : public ::testing::Test {
  protected:
    TempDir dir;
    FakeClock clock{1000, LocalTime{2026, 12, 14, 9, 30, 0, 250}};
    DiagLog log{clock, [this] { return dir.path() + "/"; }};

    std::string logFile(const char* day) { return dir.path() + "/LOG/" + day + ".LOG"; }
};

TEST_F(DiagLogFixture, SwitchesDecideWhereLinesGo) {
    struct Case {
        bool diagnose, detail, doLog;
        int windowLines, fileLines;
    } cases[] = {
        {false, false, false, 0, 0},
        {true, false, false, 3, 0},  // Add, AddLog, AddCRLF
        {false, false, true, 0, 1},  // only AddLog reaches the file
        {true, true, true, 4, 3},
    };
    int fileLinesSoFar = 0;
    for (const auto& c : cases) {
        log.Diagnose = c.diagnose;
        log.Detail = c.detail;
        log.DoLog = c.doLog;
        log.Add("add");
        log.AddDetail("detail");
        log.AddLog("addlog");
        log.AddCRLF();
        log.AddToMemo("memo");
        EXPECT_EQ(log.AppendToLog("append") ? 1 : 0, c.doLog ? 1 : 0);
        // Taking the lines empties the window buffer, so each case counts only its own lines.
        const auto window = log.takeWindowLines();
        EXPECT_EQ(static_cast<int>(window.size()), c.windowLines + (c.diagnose ? 1 : 0));
        ASSERT_TRUE(log.flushLog(kBound));
        // Every case writes into the same day's file, so the expected newline count adds up across
        // cases.
        fileLinesSoFar += c.fileLines + (c.doLog ? 1 : 0);
        const std::string file = readBytes(logFile("20261214"));
        EXPECT_EQ(static_cast<int>(std::count(file.begin(), file.end(), '\n')), fileLinesSoFar);
    }
}

TEST_F(DiagLogFixture, WindowLinesReachTheSinkOnTheMainThreadInOrder) {
    HeadlessMainLoop loop(clock);
    RecordingSink sink;
    log.Diagnose = true;
    log.Add("before attach");
    log.attachWindow(loop, sink);
    std::thread worker([&] {
        for (int i = 0; i < 50; ++i) log.Add("worker " + std::to_string(i));
    });
    worker.join();
    log.AddCRLF();
    // 52 lines: the one queued before attach, the worker's 50 and the empty line from AddCRLF.
    ASSERT_TRUE(loop.pumpUntil([&] { return sink.lines.size() == 52; }, kBound));
    EXPECT_EQ(sink.lines.front(), "2026.12.14 09:30:00:250 before attach");
    EXPECT_EQ(sink.lines[1], "2026.12.14 09:30:00:250 worker 0");
    EXPECT_EQ(sink.lines[50], "2026.12.14 09:30:00:250 worker 49");
    EXPECT_EQ(sink.lines.back(), "");
    log.detachWindow();
    log.Add("after detach");
    loop.runPending();
    // After detach the sink gets nothing more; the line waits in the buffer for takeWindowLines.
    EXPECT_EQ(sink.lines.size(), 52u);
    EXPECT_EQ(log.takeWindowLines().size(), 1u);
}

TEST_F(DiagLogFixture, LogFileIsAnsiWithCrLfAndEscapedControls) {
    log.DoLog = true;
    log.AddLog("Ma\u00DF: 12,5\r\nforged line \u20AC \u4E2D");
    ASSERT_TRUE(log.flushLog(kBound));
    // The text is converted to windows-1252, with the sharp s and euro as single bytes and the CJK
    // character as '?', and the CR LF inside the message is escaped, so only the real line end is
    // CR LF.
    EXPECT_EQ(readBytes(logFile("20261214")),
              "14.12.2026 09:30:00 Ma\xDF: 12,5[#$0D][#$0A]forged line \x80 ?\r\n");
}

TEST_F(DiagLogFixture, FirstLineAfterMidnightStartsANewFile) {
    log.DoLog = true;
    clock.setLocal(LocalTime{2026, 12, 31, 23, 59, 59, 999});
    log.AddLog("old year");
    // One millisecond later is the next day, so this line starts the next day's file and, being at
    // exactly midnight, shows no time.
    clock.advance(1);
    log.AddLog("new year");
    clock.advance(1000);
    log.AddLog("later");
    ASSERT_TRUE(log.flushLog(kBound));
    EXPECT_EQ(readBytes(logFile("20261231")), "31.12.2026 23:59:59 old year\r\n");
    EXPECT_EQ(readBytes(logFile("20270101")), "01.01.2027 new year\r\n01.01.2027 00:00:01 later\r\n");
}

TEST_F(DiagLogFixture, LinesOfManyThreadsStayWhole) {
    log.DoLog = true;
    constexpr int kThreads = 4, kLines = 500;
    const std::string payload(200, 'x');
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kLines; ++i)
                log.AddLog(std::to_string(t) + ":" + std::to_string(i) + ":" + payload);
        });
    for (auto& th : threads) th.join();
    ASSERT_TRUE(log.flushLog(kBound));
    std::istringstream file(readBytes(logFile("20261214")));
    std::set<std::string> seen;
    std::string line;
    while (std::getline(file, line)) {
        // getline drops the '\n', so each line must still end in the '\r' of its CR LF.
        ASSERT_EQ(line.back(), '\r');
        const std::string prefix = "14.12.2026 09:30:00 ";
        ASSERT_EQ(line.compare(0, prefix.size(), prefix), 0) << line;
        const std::string body = line.substr(prefix.size(), line.size() - prefix.size() - 1);
        ASSERT_EQ(body.substr(body.rfind(':') + 1), payload);
        seen.insert(body.substr(0, body.rfind(':')));
    }
    // 2000 distinct thread:index ids, each with a whole payload, mean no line was lost, doubled or
    // cut into another.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kLines));
}

TEST_F(DiagLogFixture, UnwritableFolderDropsLinesAndNotesThemLater) {
    // A plain file named LOG keeps the log folder from being created.
    test::writeBytes(dir.file("LOG"), "a file where the folder should be");
    log.DoLog = true;
    log.AddLog("lost 1");
    log.AddLog("lost 2");
    ASSERT_TRUE(log.flushLog(kBound));
    // flushLog still succeeds; the lines that could not be written are counted, not kept.
    EXPECT_EQ(log.droppedLines(), 2u);
    std::filesystem::remove(dir.file("LOG"));
    log.AddLog("back");
    ASSERT_TRUE(log.flushLog(kBound));
    // Once the folder can be made again, the count of lost lines is written before the new line.
    EXPECT_EQ(readBytes(logFile("20261214")),
              "14.12.2026 09:30:00 2 diagnostic lines were lost\r\n14.12.2026 09:30:00 back\r\n");
}

TEST_F(DiagLogFixture, ShutdownWritesWhatIsQueuedAndRefusesMore) {
    log.DoLog = true;
    for (int i = 0; i < 100; ++i) log.AddLog("line");
    log.shutdown(kBound);
    const std::string file = readBytes(logFile("20261214"));
    // shutdown writes all 100 queued lines before it returns.
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 100);
    EXPECT_FALSE(log.AppendToLog("too late"));
    log.shutdown(kBound);  // a second call is harmless
}

}  // namespace
}  // namespace quorix
