/*
 * Tests tSteuteReceiver on a FakeSerialLine, which scripts input, read failures, open errors and
 * hang-ups, and records the settings, written bytes, path and open count that a pty cannot show.
 * Each receiver gets a TComm over FakeSerialPort with a 50 ms read timeout, a RecordingPoster that
 * collects posted messages, and a FakeClock. Reopen attempts therefore happen only when a test
 * advances the clock. Construction probes the port; once the probe is answered, a worker thread
 * posts WM_STEUTEMESSAGE or WM_STEUTEERROR, and tests wait on the poster for up to 10 s.
 */
#include <gtest/gtest.h>

#include <thread>

#include "foundation/FakeClock.h"
#include "foundation/HeadlessMainLoop.h"
#include "foundation/RecordingPoster.h"
#include "foundation/WindowMessages.h"
#include "links/steute/SteuteReceiver.h"
#include "platform/serial/ComPortMap.h"
#include "platform/serial/FakeSerialPort.h"
#include "tests/foundation/WaitUntil.h"

namespace quorix {
namespace {

using namespace std::chrono_literals;

constexpr int kPort = 4;
constexpr auto kWait = 10s;

std::string bytes(std::initializer_list<std::uint8_t> b) {
    return std::string(b.begin(), b.end());
}

// The reply the probe accepts. Tests feed it before construction so that the probe finds it
// waiting.
const std::string kReply = bytes({0x03, 0x08, 0x27, 0x01, 0x03, 0x02, 0x11, 0x01, 0x04, 0x43});

// The receiver on a scripted line: failing reads, open counts and the wire
// settings that a pty does not show.
class SteuteOnFakeLine : public ::testing::Test {
  protected:
    void SetUp() override {
        // SteuteComPort is global, and an answering receiver sets it; it is reset so that no
        // earlier test's value leaks in.
        SteuteComPort = 0;
        ASSERT_TRUE(map.set(kPort, "/dev/fake-steute"));
    }

    std::unique_ptr<tSteuteReceiver> receiver() {
        auto comm = std::make_unique<TComm>(std::make_unique<FakeSerialPort>(line), map);
        comm->SetEnterTimeout(50);
        // The receiver takes ownership of the comm and probes during construction, which is why
        // tests can check Answered right after this call.
        return std::make_unique<tSteuteReceiver>(kPort, poster, clock, &loop, std::move(comm));
    }
    // The wParam of each WM_STEUTEERROR in posting order: 1 where a failure was reported and 0
    // where recovery was.
    std::vector<std::int32_t> errors() const {
        std::vector<std::int32_t> out;
        for (const auto& m : poster.messagesOf(WM_STEUTEERROR)) out.push_back(m.wParam);
        return out;
    }
    bool waitUntil(const std::function<bool()>& cond) { return test::WaitUntil(cond, kWait); }

    // Shared between the test and the FakeSerialPort, so the test can keep scripting the line
    // after the port owns it.
    std::shared_ptr<FakeSerialLine> line = std::make_shared<FakeSerialLine>();
    ComPortMap map;
    RecordingPoster poster;
    FakeClock clock;
    HeadlessMainLoop loop{clock};
};

// The probe must configure 38400 baud, 8 data bits, no parity and one stop bit, and write exactly
// these four bytes.
TEST_F(SteuteOnFakeLine, ProbesAt38400WithTheVersionRequest) {
    line->feed(kReply);
    auto r = receiver();
    EXPECT_TRUE(r->Answered());
    EXPECT_EQ(line->settings().baud, 38400u);
    EXPECT_EQ(line->settings().dataBits, 8);
    EXPECT_EQ(line->settings().parity, SerialParity::None);
    EXPECT_EQ(line->settings().stopBits, SerialStopBits::One);
    EXPECT_EQ(line->written(), bytes({0x03, 0x02, 0x27, 0x2C}));
    EXPECT_EQ(line->openedPath(), "/dev/fake-steute");
}

// A telegram arriving in the same read as the probe reply must reach the worker and not be
// discarded with the probe's input. It is posted with wParam 1 and lParam 0x0A0B0C.
TEST_F(SteuteOnFakeLine, TelegramRightBehindTheReplyIsNotLost) {
    line->feed(kReply + bytes({0x03, 0x0A, 0x00, 0x0A, 0x0B, 0x0C, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2F}));
    auto r = receiver();
    ASSERT_TRUE(r->Answered());
    ASSERT_TRUE(poster.waitForMsg(WM_STEUTEMESSAGE, kWait));
    const auto m = poster.messagesOf(WM_STEUTEMESSAGE).at(0);
    EXPECT_EQ(m.wParam, 1);
    EXPECT_EQ(m.lParam, 0x0A0B0C);
}

// The open count traces the retries. It is 1 after the probe and stays 1 after the first failure,
// which posts a single error 1 and closes the line. It becomes 2 on the reopen due after
// kReopenIntervalMs, which fails again silently, and 3 on the reopen that works, which posts 0 and
// clears ComError.
TEST_F(SteuteOnFakeLine, ReadFailuresAreReportedOnceAndRetriedOncePerInterval) {
    line->feed(kReply);
    auto r = receiver();
    ASSERT_TRUE(r->ThreadRunning());
    ASSERT_EQ(line->openCount(), 1);

    line->setReadFails(true);
    ASSERT_TRUE(poster.waitForMsg(WM_STEUTEERROR, kWait));
    ASSERT_TRUE(waitUntil([&] { return !line->isOpen(); }));
    // The clock stands still: however many passes run, no reopen is due.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(line->openCount(), 1);

    // Due once the interval has passed; the read fails again and is not
    // reported a second time.
    clock.advance(tSteuteReceiver::kReopenIntervalMs);
    ASSERT_TRUE(waitUntil([&] { return line->openCount() == 2 && !line->isOpen(); }));
    EXPECT_EQ(errors(), std::vector<std::int32_t>{1});
    EXPECT_TRUE(r->ComError());

    // Reading works again: one WM_STEUTEERROR 0 at the next quiet read.
    line->setReadFails(false);
    clock.advance(tSteuteReceiver::kReopenIntervalMs);
    ASSERT_TRUE(poster.waitFor(
        [](const WindowMessage& m) { return m.msg == WM_STEUTEERROR && m.wParam == 0; }, kWait));
    EXPECT_EQ(line->openCount(), 3);
    EXPECT_FALSE(r->ComError());
    EXPECT_EQ(errors(), (std::vector<std::int32_t>{1, 0}));
    for (const auto& m : poster.messagesOf(WM_STEUTEERROR)) EXPECT_EQ(m.lParam, 0);
}

// While opening fails with ENOENT, each advance of the interval brings a reopen attempt that
// leaves the line closed and posts nothing more. The 20 ms sleeps give the worker time to make its
// attempt. Once opening works, the next reopen posts 0 and telegrams are delivered again.
TEST_F(SteuteOnFakeLine, AReceiverThatCannotBeReopenedIsRetriedUntilItIsBack) {
    line->feed(kReply);
    auto r = receiver();
    ASSERT_TRUE(r->ThreadRunning());
    line->hangUp();
    ASSERT_TRUE(poster.waitForMsg(WM_STEUTEERROR, kWait));
    line->setOpenError(ENOENT);
    for (int i = 0; i < 3; ++i) {
        clock.advance(tSteuteReceiver::kReopenIntervalMs);
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_FALSE(line->isOpen());
    line->setOpenError(0);
    clock.advance(tSteuteReceiver::kReopenIntervalMs);
    ASSERT_TRUE(poster.waitFor(
        [](const WindowMessage& m) { return m.msg == WM_STEUTEERROR && m.wParam == 0; }, kWait));
    EXPECT_EQ(errors(), (std::vector<std::int32_t>{1, 0}));
    line->feed(bytes({0x03, 0x0A, 0x00, 0x0A, 0x0B, 0x0C, 0x10, 0x00, 0x00, 0x00, 0x00, 0x3E}));
    ASSERT_TRUE(poster.waitForMsg(WM_STEUTEMESSAGE, kWait));
    EXPECT_EQ(poster.messagesOf(WM_STEUTEMESSAGE).at(0).wParam, 0x10);
}

// Destruction must stop and join the worker before the comm is freed; afterwards the line is
// closed and SteuteComPort is back to 0.
TEST_F(SteuteOnFakeLine, DestroyingTheReceiverEndsItsWorkerFirst) {
    line->feed(kReply);
    auto r = receiver();
    ASSERT_TRUE(r->ThreadRunning());
    // Input keeps coming while the receiver goes away; ASan and TSan watch
    // that nothing is used after it is freed.
    std::atomic<bool> stop{false};
    std::thread feeder([&] {
        while (!stop) {
            line->feed(std::string(32, '\x55'));
            std::this_thread::sleep_for(1ms);
        }
    });
    std::this_thread::sleep_for(20ms);
    r.reset();
    stop = true;
    feeder.join();
    EXPECT_FALSE(line->isOpen());
    EXPECT_EQ(SteuteComPort.load(), 0);
}

}  // namespace
}  // namespace quorix
