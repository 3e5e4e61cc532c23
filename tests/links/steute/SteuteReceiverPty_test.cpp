/*
 * Tests tSteuteReceiver against SteuteReceiverSimulator, which serves a pty whose device path the
 * COM map gives as COM 7, so that real termios reads are exercised. The fixture turns on FrmDiag
 * diagnosis and drains earlier lines, so tests can search the receiver's logged lines; TearDown
 * turns it off. The tests cover probe acceptance, switch telegrams reaching the poster, dropping
 * of noise and corrupt telegrams, recovery after unplug and replug driven by the FakeClock reopen
 * interval, and how Close ends the worker.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "foundation/DiagLog.h"
#include "foundation/FakeClock.h"
#include "foundation/HeadlessMainLoop.h"
#include "foundation/RecordingPoster.h"
#include "foundation/WindowMessages.h"
#include "links/steute/SteuteReceiver.h"
#include "platform/serial/ComPortMap.h"
#include "platform/serial/TermiosSerialPort.h"
#include "sim/steute/SteuteReceiverSimulator.h"

namespace quorix {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using sim::SteuteReceiverSimulator;

constexpr int kPort = 7;
constexpr auto kWait = 10s;

// True when any line contains the text as a substring.
bool anyLineContains(const std::vector<std::string>& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const auto& l) { return l.find(text) != std::string::npos; });
}

// The receiver simulated on a pty that the COM map gives as COM7; the
// receiver's port reads time out after 200 ms so that stopping is quick.
class SteuteOnPty : public ::testing::Test {
  protected:
    void SetUp() override {
        SteuteComPort = 0;
        ASSERT_TRUE(map.set(kPort, sim.devicePath()));
        FrmDiag().Diagnose = true;
        // This discards lines left by earlier tests, so log checks see only this test's output.
        FrmDiag().takeWindowLines();
    }
    void TearDown() override { FrmDiag().Diagnose = false; }

    // No port number is set on the comm: tSteuteReceiver is given it separately, and a bare comm
    // needs SetPort before Open.
    std::unique_ptr<TComm> comm(int enterTimeoutMs = 200) {
        auto c = std::make_unique<TComm>(std::make_unique<TermiosSerialPort>(), map);
        c->SetEnterTimeout(enterTimeoutMs);
        return c;
    }
    std::unique_ptr<tSteuteReceiver> receiver(int port = kPort) {
        return std::make_unique<tSteuteReceiver>(port, poster, clock, &loop, comm());
    }
    // Rechecks the count after each wait of up to 5 ms and ignores waitForMsg's own result.
    // Returns false only once the 10 s deadline has passed with fewer than n messages.
    bool waitForMessages(std::uint32_t msg, std::size_t n) {
        const auto end = std::chrono::steady_clock::now() + kWait;
        while (poster.messagesOf(msg).size() < n) {
            if (std::chrono::steady_clock::now() > end) return false;
            poster.waitForMsg(msg, 5ms);
        }
        return true;
    }
    // The (WParam, LParam) pairs of the switch telegrams posted so far.
    std::vector<std::pair<std::int32_t, std::int32_t>> events() const {
        std::vector<std::pair<std::int32_t, std::int32_t>> out;
        for (const auto& m : poster.messagesOf(WM_STEUTEMESSAGE)) out.emplace_back(m.wParam, m.lParam);
        return out;
    }

    SteuteReceiverSimulator sim;
    ComPortMap map;
    RecordingPoster poster;
    FakeClock clock;
    HeadlessMainLoop loop{clock};
};

// An answering receiver leaves only the four-byte request at the simulator. AppVerTel holds the
// first nine bytes of the reply, and SteuteComPort holds the port until the receiver is destroyed.
TEST_F(SteuteOnPty, AnsweringReceiverIsTakenAndItsWorkerStarts) {
    auto r = receiver();
    ASSERT_TRUE(sim.waitForVersionRequests(1, kWait));
    EXPECT_EQ(sim.received(), (Bytes{0x03, 0x02, 0x27, 0x2C}));
    EXPECT_TRUE(r->InitOk());
    EXPECT_TRUE(r->IsOpen());
    EXPECT_TRUE(r->Answered());
    EXPECT_EQ(r->AppVerTel(), (rAppVerTel{0x03, 0x08, 0x27, 0x01, 0x03, 0x02, 0x11, 0x01, 0x04}));
    EXPECT_EQ(SteuteComPort.load(), kPort);
    EXPECT_TRUE(r->ThreadRunning());
    EXPECT_FALSE(r->ComError());
    r.reset();
    EXPECT_EQ(SteuteComPort.load(), 0);
}

// Three rejected cases: a reply differing in its third byte, a reply one byte short, and no reply.
// In each, nothing is answered, no worker starts and SteuteComPort stays 0.
TEST_F(SteuteOnPty, WhatIsNotAReceiverIsNotTaken) {
    struct Case {
        const char* name;
        bool answers;
        Bytes reply;
    };
    const Case cases[] = {
        {"other command in the reply", true, {0x03, 0x08, 0x26, 0x01, 0x03, 0x02, 0x11, 0x01, 0x04, 0x43}},
        {"reply one byte short", true, {0x03, 0x08, 0x27, 0x01, 0x03, 0x02, 0x11, 0x01, 0x04}},
        {"no reply", false, {}},
    };
    for (const auto& c : cases) {
        // Reset for each case, so a wrongly accepted earlier case cannot hide a later one.
        SteuteComPort = 0;
        sim.setAnswersVersion(c.answers);
        sim.setVersionReply(c.reply);
        auto r = receiver();
        EXPECT_FALSE(r->Answered()) << c.name;
        EXPECT_FALSE(r->ThreadRunning()) << c.name;
        EXPECT_EQ(SteuteComPort.load(), 0) << c.name;
        // The port stays open until the owner lets the receiver go.
        EXPECT_TRUE(r->IsOpen()) << c.name;
    }
}

// Ports 9 (unmapped), 0 and 300 all fail to open. InitOk is still true, yet nothing is open, no
// worker runs and the simulator sees no request.
TEST_F(SteuteOnPty, APortThatCannotBeOpenedLeavesTheReceiverClosed) {
    for (const int port : {9, 0, 300}) {
        auto r = receiver(port);
        EXPECT_TRUE(r->InitOk());
        EXPECT_FALSE(r->IsOpen()) << port;
        EXPECT_FALSE(r->ThreadRunning()) << port;
        EXPECT_EQ(SteuteComPort.load(), 0) << port;
    }
    EXPECT_EQ(sim.versionRequests(), 0u);
}

// Each event is posted with the state byte as wParam and the address as lParam, in sending order
// and with generation 0. The diagnostic log shows each raw telegram as bracketed hex bytes.
TEST_F(SteuteOnPty, SwitchEventsReachTheMainWindow) {
    auto r = receiver();
    ASSERT_TRUE(r->ThreadRunning());
    struct Case {
        std::uint32_t address;
        std::uint8_t state;
    };
    const Case cases[] = {
        {0x0A0B0C, 0x01},
        {0x0A0B0C, SteuteReceiverSimulator::kPressed},
        {0x0A0B0C, SteuteReceiverSimulator::kReleased},
        {0xFFFFFF, SteuteReceiverSimulator::kPressed},
        {0x000001, 0xFF},
    };
    std::vector<std::pair<std::int32_t, std::int32_t>> expected;
    for (const auto& c : cases) {
        sim.sendEvent(c.address, c.state);
        expected.emplace_back(c.state, static_cast<std::int32_t>(c.address));
    }
    ASSERT_TRUE(waitForMessages(WM_STEUTEMESSAGE, expected.size()));
    EXPECT_EQ(events(), expected);
    for (const auto& m : poster.messagesOf(WM_STEUTEMESSAGE)) EXPECT_EQ(m.generation, 0u);
    EXPECT_TRUE(anyLineContains(FrmDiag().takeWindowLines(),
                                "Steute RX; [03][0A][01][0A][0B][0C][01][5A][00][00][00][8A]"));
}

TEST_F(SteuteOnPty, GarbageAndBrokenTelegramsAreDroppedAndLogged) {
    auto r = receiver();
    ASSERT_TRUE(r->ThreadRunning());
    // badSum differs from a valid telegram only in byte 11, which is inverted.
    auto badSum = SteuteReceiverSimulator::eventTelegram(0x111111, 0x10);
    badSum[11] ^= 0xFF;
    // Leading garbage; together with the bad telegram and the one missing a byte, it must be
    // dropped without breaking sync for the press and release that follow.
    sim.sendRaw({0x55, 0xAA, 0x03, 0x03, 0x0A, 0x00, 0xFF});
    sim.sendRaw(Bytes(badSum.begin(), badSum.end()));
    sim.sendEventWithoutByte(0x222222, 0x10, 6);  // a byte lost on the line
    sim.press(0x0A0B0C);
    sim.release(0x0A0B0C);
    // Only the press and release are posted, no error message is posted, and the drops appear in
    // the log.
    ASSERT_TRUE(waitForMessages(WM_STEUTEMESSAGE, 2));
    // The worker has read everything once it posted the release.
    EXPECT_EQ(events(),
              (std::vector<std::pair<std::int32_t, std::int32_t>>{{0x10, 0x0A0B0C}, {0x00, 0x0A0B0C}}));
    EXPECT_TRUE(poster.messagesOf(WM_STEUTEERROR).empty());
    EXPECT_TRUE(anyLineContains(FrmDiag().takeWindowLines(), "Steute RX dropped"));
}

// Unplugging posts one error with wParam 1 and lParam 0 and sets ComError, while the worker keeps
// running. After the map points to the new device name and the interval passes, a reopen posts 0
// and presses arrive again.
TEST_F(SteuteOnPty, APulledReceiverReportsOnceAndItsReturnAgain) {
    auto r = receiver();
    ASSERT_TRUE(r->ThreadRunning());
    sim.press(0x0A0B0C);
    ASSERT_TRUE(waitForMessages(WM_STEUTEMESSAGE, 1));

    sim.unplug();
    ASSERT_TRUE(waitForMessages(WM_STEUTEERROR, 1));
    EXPECT_EQ(poster.messagesOf(WM_STEUTEERROR)[0].wParam, 1);
    EXPECT_EQ(poster.messagesOf(WM_STEUTEERROR)[0].lParam, 0);
    EXPECT_TRUE(r->ComError());
    EXPECT_TRUE(r->ThreadRunning());

    // Plugged in again it comes back under another device name; the COM map
    // follows it, and the next reopen attempt finds it.
    ASSERT_TRUE(map.set(kPort, sim.plugIn()));
    clock.advance(tSteuteReceiver::kReopenIntervalMs);
    ASSERT_TRUE(waitForMessages(WM_STEUTEERROR, 2));
    const auto errors = poster.messagesOf(WM_STEUTEERROR);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[1].wParam, 0);
    EXPECT_FALSE(r->ComError());

    sim.press(0x0D0E0F);
    ASSERT_TRUE(waitForMessages(WM_STEUTEMESSAGE, 2));
    EXPECT_EQ(events().back(), (std::pair<std::int32_t, std::int32_t>{0x10, 0x0D0E0F}));
    // No version request on the way back: the receiver is the one probed.
    EXPECT_EQ(sim.versionRequests(), 1u);
}

// An idle worker sleeps on the port, not in a read: however long the port's
// read timeout, a stop ends the sleep at once, and a press still comes in.
TEST_F(SteuteOnPty, AnIdleWorkerSleepsOnThePortAndStopsAtOnce) {
    // Even with a 60 s read timeout, Close returns with the worker stopped, which shows it was not
    // blocked in a read.
    auto r = std::make_unique<tSteuteReceiver>(kPort, poster, clock, &loop, comm(60'000));
    ASSERT_TRUE(r->ThreadRunning());
    sim.press(0x0A0B0C);
    ASSERT_TRUE(waitForMessages(WM_STEUTEMESSAGE, 1));
    r->Close();
    EXPECT_FALSE(r->ThreadRunning()) << "the worker was still in a read";
    EXPECT_FALSE(r->IsOpen());
}

// Close is idempotent and releases the tty for other holders; Init on the same object reopens,
// probes and starts a new worker.
TEST_F(SteuteOnPty, CloseStopsTheWorkerAndThePort) {
    auto r = receiver();
    ASSERT_TRUE(r->ThreadRunning());
    r->Close();
    EXPECT_FALSE(r->ThreadRunning());
    EXPECT_FALSE(r->IsOpen());
    r->Close();  // a second Close has nothing to do
    // The port is free again: another holder can open it.
    auto other = comm();
    other->SetPort(kPort);
    EXPECT_TRUE(other->Open());
    other->Close();
    // Opened again by Init, the receiver probes and works as before.
    r->Init(kPort);
    EXPECT_TRUE(r->ThreadRunning());
    sim.press(0x0A0B0C);
    EXPECT_TRUE(waitForMessages(WM_STEUTEMESSAGE, 1));
}

// Continuous input means reads never time out, yet Close must still end the worker within 2.5 s.
TEST_F(SteuteOnPty, CloseEndsAWorkerThatNeverSeesAQuietLine) {
    auto r = receiver();
    ASSERT_TRUE(r->ThreadRunning());
    std::atomic<bool> stop{false};
    std::thread noise([&] {
        Bytes burst(256, 0x55);
        while (!stop) {
            sim.sendRaw(burst);
            sim.press(0x0A0B0C);
        }
    });
    ASSERT_TRUE(waitForMessages(WM_STEUTEMESSAGE, 3));
    const auto start = std::chrono::steady_clock::now();
    r->Close();
    const auto took = std::chrono::steady_clock::now() - start;
    stop = true;
    noise.join();
    EXPECT_FALSE(r->ThreadRunning());
    EXPECT_FALSE(r->IsOpen());
    EXPECT_LT(took, 2500ms);
}

// A probe on COM 8 to a simulator that stays silent must leave SteuteComPort and the working
// receiver as they were. The inner scope destroys the probe before the checks run.
TEST_F(SteuteOnPty, AProbeThatFindsNothingLeavesTheWorkingReceiverAlone) {
    auto working = receiver();
    ASSERT_EQ(SteuteComPort.load(), kPort);
    SteuteReceiverSimulator mute;
    mute.setAnswersVersion(false);
    ASSERT_TRUE(map.set(8, mute.devicePath()));
    {
        auto probe = receiver(8);
        EXPECT_FALSE(probe->Answered());
    }
    EXPECT_EQ(SteuteComPort.load(), kPort);
    sim.press(0x0A0B0C);
    EXPECT_TRUE(waitForMessages(WM_STEUTEMESSAGE, 1));
}

}  // namespace
}  // namespace quorix
