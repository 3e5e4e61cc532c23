// The ANT stick library, loaded as the engine loads it, against the stick
// simulator on a pseudo-terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "platform/ant/AntLibrary.h"
#include "sim/ant/AntStickSimulator.h"

namespace quorix {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using sim::AntStickSimulator;

// One recorded library callback, kept in arrival order.
struct Callback {
    bool isResponse;
    std::uint8_t channel;
    std::uint8_t code;  // message id of a response, event code of a channel event
    Bytes buffer;       // the registered buffer right after the library filled it
};

// The library calls plain functions with no user pointer, so what they see is
// kept in statics; one recorder per stick keeps two instances apart.
template <int Stick>
struct Recorder {
    // Guards calls, onEvent and the buffer snapshots; cv is notified after each recorded call so
    // waiters wake.
    static inline std::mutex mutex;
    static inline std::condition_variable cv;
    static inline std::vector<Callback> calls;
    // Filled by the library before it calls response; only the first nine bytes are copied into
    // each Callback.
    static inline std::uint8_t responseBuffer[20];
    // One receive buffer per channel 0 to 7, indexed by the channel number the library passes.
    static inline std::uint8_t rxBuffers[8][20];
    // Runs on the library thread inside the channel event callback.
    static inline std::function<void(std::uint8_t, std::uint8_t)> onEvent;

    // The statics outlive each test, so each test clears what an earlier one left.
    static void reset() {
        std::lock_guard lock(mutex);
        calls.clear();
        onEvent = nullptr;
        std::fill(std::begin(responseBuffer), std::end(responseBuffer), std::uint8_t{0});
        for (auto& rx : rxBuffers) std::fill(std::begin(rx), std::end(rx), std::uint8_t{0});
    }

    // Snapshots the response buffer under the lock, notifies outside it, and returns true to the
    // library.
    static bool response(std::uint8_t channel, std::uint8_t messageId) {
        {
            std::lock_guard lock(mutex);
            calls.push_back({true, channel, messageId, Bytes(responseBuffer, responseBuffer + 9)});
        }
        cv.notify_all();
        return true;
    }

    static bool channelEvent(std::uint8_t channel, std::uint8_t event) {
        std::function<void(std::uint8_t, std::uint8_t)> hook;
        {
            std::lock_guard lock(mutex);
            // rxBuffers[channel] exists only for channels 0 to 7; the noise test checks that no
            // other channel is ever recorded.
            calls.push_back({false, channel, event, Bytes(rxBuffers[channel], rxBuffers[channel] + 9)});
            // The hook is copied under the lock and called after releasing it, so it runs without
            // the test's mutex held and a waiter is not blocked while it sends or closes.
            hook = onEvent;
        }
        cv.notify_all();
        if (hook) hook(channel, event);
        return true;
    }

    // The first call matching, within a generous bound.
    static std::optional<Callback> waitFor(bool isResponse, std::uint8_t channel, std::uint8_t code,
                                           std::chrono::milliseconds timeout = 5000ms) {
        std::unique_lock lock(mutex);
        std::optional<Callback> found;
        // With a predicate, wait_for first looks at calls already recorded, so a callback that
        // came before the wait is still found; found stays empty on timeout.
        cv.wait_for(lock, timeout, [&] {
            for (const auto& c : calls) {
                if (c.isResponse == isResponse && c.channel == channel && c.code == code) {
                    found = c;
                    return true;
                }
            }
            return false;
        });
        return found;
    }

    static void attach(const AntFunctions& f) {
        // Registers the static functions with the library together with the buffers it fills
        // before calling them.
        f.ANT_AssignResponseFunction(&response, responseBuffer);
        for (std::uint8_t ch = 0; ch < 8; ++ch)
            f.ANT_AssignChannelEventFunction(ch, &channelEvent, rxBuffers[ch]);
    }
};

// Device type 5 and transmission type 1 match what the tests pass to openChannel and SetChannelId;
// onCommand defaults to empty.
AntStickSimulator::Gauge gaugeOf(
    std::uint16_t deviceNumber,
    std::function<std::vector<AntStickSimulator::Payload>(const AntStickSimulator::Payload&)> onCommand =
        {}) {
    AntStickSimulator::Gauge gauge;
    gauge.deviceNumber = deviceNumber;
    gauge.deviceType = 5;
    gauge.transmissionType = 1;
    gauge.onCommand = std::move(onCommand);
    return gauge;
}

// EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning void;
// callers assert on the result.
std::unique_ptr<AntLibrary> loadStick(int stick) {
    std::string error;
    auto library = AntLibrary::loadForStick(QUORIX_ANT_LIBRARY_DIR, stick, error);
    EXPECT_TRUE(library) << error;
    return library;
}

// The first three bytes of a 0x40 response as waitForResponseTo returns them: channel, answered
// message id and result code, 0 in the accepted cases.
Bytes response(std::uint8_t channel, std::uint8_t messageId, std::uint8_t code) {
    return {channel, messageId, code};
}

class AntStickLibraryTest : public ::testing::Test {
  protected:
    using Rec = Recorder<0>;

    // The recorder is cleared before the library can call into it, the simulator's path is
    // published through QUORIX_ANT_DEVICES before load and Init, and callbacks are registered only
    // after Init succeeds.
    void SetUp() override {
        Rec::reset();
        ::setenv("QUORIX_ANT_DEVICES", stick.devicePath().c_str(), 1);
        library = loadStick(0);
        ASSERT_TRUE(library);
        ASSERT_TRUE(f().ANT_Init(0, 57600));
        Rec::attach(f());
    }
    void TearDown() override {
        // library is empty if SetUp failed while loading.
        if (library) f().ANT_Close();
        ::unsetenv("QUORIX_ANT_DEVICES");
    }

    const AntFunctions& f() const { return library->functions(); }

    // Assigns, identifies and opens channel 0 as the engine does.
    void openChannel(std::uint16_t deviceNumber, std::uint8_t deviceType) {
        // Each call's return only says the command went out; the stick's verdict comes as a 0x40
        // response, here for 0x42, 0x51, 0x43, 0x45 and 0x4B in turn.
        ASSERT_TRUE(f().ANT_AssignChannel(0, 0x10, 1));
        // Matches any 0x40 response on channel 0; in a fresh fixture no other channel 0 command
        // comes before this one.
        ASSERT_TRUE(Rec::waitFor(true, 0, 0x40)) << "no response to assign";
        ASSERT_TRUE(f().ANT_SetChannelId(0, deviceNumber, deviceType, 1));
        ASSERT_TRUE(f().ANT_SetChannelPeriod(0, 8192));
        ASSERT_TRUE(f().ANT_SetChannelRFFreq(0, 39));
        ASSERT_TRUE(f().ANT_OpenChannel(0));
        ASSERT_TRUE(waitForResponseTo(0x4B));
    }

    // The 0x40 response answering `messageId`, as the engine's wait sees it.
    std::optional<Bytes> waitForResponseTo(std::uint8_t messageId, std::uint8_t channel = 0) {
        // Byte 0 of the response buffer is the channel and byte 1 the message id answered, so
        // responses to other commands are passed over.
        std::unique_lock lock(Rec::mutex);
        std::optional<Bytes> found;
        Rec::cv.wait_for(lock, 5000ms, [&] {
            for (const auto& c : Rec::calls)
                if (c.isResponse && c.code == 0x40 && c.buffer[0] == channel && c.buffer[1] == messageId) {
                    found = Bytes(c.buffer.begin(), c.buffer.begin() + 3);
                    return true;
                }
            return false;
        });
        return found;
    }

    AntStickSimulator stick;
    std::unique_ptr<AntLibrary> library;
};

TEST_F(AntStickLibraryTest, InitResetsTheStickAndTheSerialNumberArrivesAsResponse0x61) {
    // Init itself sends message 0x4A with payload 0x00, the reset.
    EXPECT_TRUE(stick.waitForMessage(0x4A, {0x00}));
    ASSERT_TRUE(f().ANT_RequestMessage(0, 0x61));
    const auto serial = Rec::waitFor(true, 0, 0x61);
    ASSERT_TRUE(serial);
    // The simulator's default serial number, read from the first four buffer bytes.
    EXPECT_EQ(Bytes(serial->buffer.begin(), serial->buffer.begin() + 4), (Bytes{0x1A, 0x2B, 0x3C, 0x4D}));
}

TEST_F(AntStickLibraryTest, NetworkKeyReachesTheStickAndIsNeverPrinted) {
    std::uint8_t key[8] = {0xC3, 0x5E, 0x71, 0x0D, 0x9A, 0x24, 0xB6, 0xF8};
    ::testing::internal::CaptureStderr();
    // stderr is captured across the whole key exchange so any hex print of the key bytes can be
    // looked for.
    ASSERT_TRUE(f().ANT_SetNetworkKey(1, key));
    const auto answer = waitForResponseTo(0x46, 1);
    // Close comes before the capture ends, so anything the library prints while shutting down is
    // included too.
    f().ANT_Close();
    const std::string printed = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(answer);
    EXPECT_EQ((*answer)[2], 0);
    ASSERT_TRUE(stick.networkKey(1));
    EXPECT_EQ(*stick.networkKey(1),
              (std::array<std::uint8_t, 8>{0xC3, 0x5E, 0x71, 0x0D, 0x9A, 0x24, 0xB6, 0xF8}));
    // Upper and lower case forms of the first, second and last key bytes must not appear.
    for (const char* shown : {"C3", "c3", "5E", "5e", "F8", "f8"})
        EXPECT_EQ(printed.find(shown), std::string::npos);
    EXPECT_FALSE(f().ANT_SetNetworkKey(1, nullptr));
}

TEST_F(AntStickLibraryTest, OpenSequenceSetsUpTheChannelWithEachResponseInTheBuffer) {
    // 5 | 0x80 = 0x85, which the simulator stores unchanged as 133.
    openChannel(12005, 5 | 0x80);
    for (std::uint8_t id : {0x42, 0x51, 0x43, 0x45, 0x4B}) {
        const auto answer = waitForResponseTo(id);
        ASSERT_TRUE(answer) << "message " << int(id);
        EXPECT_EQ(*answer, response(0, id, 0)) << "message " << int(id);
    }
    const auto ch = stick.channel(0);
    EXPECT_TRUE(ch.open);
    EXPECT_EQ(ch.type, 0x10);
    EXPECT_EQ(ch.network, 1);
    EXPECT_EQ(ch.deviceNumber, 12005);
    EXPECT_EQ(ch.deviceType, 133);
    EXPECT_EQ(ch.transmissionType, 1);
    EXPECT_EQ(ch.period, 8192);
    EXPECT_EQ(ch.rfFrequency, 39);

    ASSERT_TRUE(f().ANT_CloseChannel(0));
    EXPECT_TRUE(waitForResponseTo(0x4C));
    // Closing a channel yields both the 0x4C response and a channel event with code 7.
    EXPECT_TRUE(Rec::waitFor(false, 0, 7));  // EVENT_CHANNEL_CLOSED
    ASSERT_TRUE(f().ANT_UnAssignChannel(0));
    EXPECT_TRUE(waitForResponseTo(0x41));
    EXPECT_FALSE(stick.channel(0).assigned);
}

TEST_F(AntStickLibraryTest, RefusedCommandsReportTheirCode) {
    // The simulator refuses the next 0x42 with code 0x15; AssignChannel still returns true, since
    // the refusal only shows in the response.
    stick.failNextCommand(0x42, 0x15);
    ASSERT_TRUE(f().ANT_AssignChannel(3, 0x10, 1));
    const auto answer = waitForResponseTo(0x42, 3);
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, response(3, 0x42, 0x15));
}

TEST_F(AntStickLibraryTest, ReceivedDataArriveAsEvents0x9Aand0x9BWithChannelAndPayload) {
    stick.addGauge(gaugeOf(7001));
    openChannel(7001, 5);
    const AntStickSimulator::Payload broadcast{1, 2, 3, 4, 5, 6, 7, 8};
    const AntStickSimulator::Payload acknowledged{0, 0x21, 0xDB, 0x20, 0x45, 0x23, 0x01, 0x00};
    ASSERT_TRUE(stick.gaugeSend(7001, broadcast, false));
    ASSERT_TRUE(stick.gaugeSend(7001, acknowledged, true));
    const auto bc = Rec::waitFor(false, 0, 0x9A);
    const auto ack = Rec::waitFor(false, 0, 0x9B);
    ASSERT_TRUE(bc);
    ASSERT_TRUE(ack);
    // The event buffer holds the channel in byte 0 and the eight payload bytes after it.
    EXPECT_EQ(bc->buffer, (Bytes{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(ack->buffer, (Bytes{0, 0, 0x21, 0xDB, 0x20, 0x45, 0x23, 0x01, 0x00}));
}

TEST_F(AntStickLibraryTest, AcknowledgedSendEndsInCompletedOrFailedEvent) {
    // Atomic since onCommand may run on a thread other than the test's.
    std::atomic<int> commands = 0;
    // The gauge counts the commands it receives and replies with the command's byte 1 followed by
    // 'A'.
    stick.addGauge(gaugeOf(7001, [&](const AntStickSimulator::Payload& cmd) {
        ++commands;
        return std::vector<AntStickSimulator::Payload>{{0, cmd[1], 'A', 0, 0, 0, 0, 0}};
    }));
    openChannel(7001, 5);

    std::uint8_t command[8] = {0, 0x60, 0x43, 0x01, 0, 0, 0, 0};
    // The first acknowledged send fails with event 6 before reaching the gauge, so onCommand is
    // not called.
    stick.failNextAcks(7001, 1);
    ASSERT_TRUE(f().ANT_SendAcknowledgedData(0, command));
    EXPECT_TRUE(Rec::waitFor(false, 0, 6));  // EVENT_TRANSFER_TX_FAILED
    EXPECT_EQ(commands, 0);

    ASSERT_TRUE(f().ANT_SendAcknowledgedData(0, command));
    EXPECT_TRUE(Rec::waitFor(false, 0, 5));  // EVENT_TRANSFER_TX_COMPLETED
    const auto reply = Rec::waitFor(false, 0, 0x9B);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->buffer, (Bytes{0, 0, 0x60, 'A', 0, 0, 0, 0, 0}));
    // The simulator saw 0x4F carrying the channel and then the command bytes.
    EXPECT_TRUE(stick.waitForMessage(0x4F, {0, 0, 0x60, 0x43, 0x01}));

    std::uint8_t state[8] = {9, 8, 7, 6, 5, 4, 3, 2};
    ASSERT_TRUE(f().ANT_SendBroadcastData(0, state));
    // Broadcast data goes out as 0x4E with the same layout.
    EXPECT_TRUE(stick.waitForMessage(0x4E, {0, 9, 8, 7, 6, 5, 4, 3, 2}));
    // A null payload is refused.
    EXPECT_FALSE(f().ANT_SendAcknowledgedData(0, nullptr));
}

TEST_F(AntStickLibraryTest, AckToAChannelWithoutGaugeFails) {
    openChannel(4242, 5);
    std::uint8_t command[8] = {0, 0, '?', 0, 0, 0, 0, 0};
    ASSERT_TRUE(f().ANT_SendAcknowledgedData(0, command));
    // With no gauge to answer, the transfer ends in event 6.
    EXPECT_TRUE(Rec::waitFor(false, 0, 6));
}

TEST_F(AntStickLibraryTest, SendingFromInsideACallbackDoesNotDeadlock) {
    stick.addGauge(gaugeOf(
        7001, [](const AntStickSimulator::Payload&) { return std::vector<AntStickSimulator::Payload>{}; }));
    openChannel(7001, 5);
    // Copied into a local so the hook can call it without touching the fixture.
    const auto send = f().ANT_SendAcknowledgedData;
    std::atomic<bool> sent = false;
    {
        std::lock_guard lock(Rec::mutex);
        // Set under the mutex because the library thread reads onEvent inside channelEvent.
        Rec::onEvent = [&, send](std::uint8_t channel, std::uint8_t event) {
            // sent keeps the hook from answering more than one 0x9B.
            if (event != 0x9B || sent) return;
            std::uint8_t answer[8] = {0, 0, 'o', 0, 0, 0, 0, 0};
            sent = send(channel, answer);
        };
    }
    ASSERT_TRUE(stick.gaugeSend(7001, {1, 1, 1, 1, 1, 1, 1, 1}, true));
    EXPECT_TRUE(stick.waitForMessage(0x4F, {0, 0, 0, 'o'}));
    // The library thread is still alive: the transfer's outcome comes back,
    // on the same thread and so after the callback that sent it returned.
    EXPECT_TRUE(Rec::waitFor(false, 0, 5));
    EXPECT_TRUE(sent);
}

TEST_F(AntStickLibraryTest, ClosingFromInsideACallbackReturns) {
    stick.addGauge(gaugeOf(7001));
    openChannel(7001, 5);
    const auto close = f().ANT_Close;
    std::atomic<bool> closed = false;
    {
        std::lock_guard lock(Rec::mutex);
        Rec::onEvent = [&, close](std::uint8_t, std::uint8_t event) {
            if (event != 0x9A) return;
            close();
            // Set only after close returns, so the loop below proves ANT_Close returns when called
            // on the library's own thread.
            closed = true;
        };
    }
    ASSERT_TRUE(stick.gaugeSend(7001, {}, false));
    ASSERT_TRUE(Rec::waitFor(false, 0, 0x9A));
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!closed && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(closed);
    std::uint8_t command[8] = {};
    // After Close the library refuses sends.
    EXPECT_FALSE(f().ANT_SendAcknowledgedData(0, command));
    // A new Init after it works (and joins the old reader).
    EXPECT_TRUE(f().ANT_Init(0, 57600));
    EXPECT_TRUE(f().ANT_RequestMessage(0, 0x61));
}

TEST_F(AntStickLibraryTest, NoiseAndBrokenFramesOnTheLineAreSkipped) {
    Bytes broken{0xA4, 0x03, 0x40, 0x00, 0x42, 0x00, 0x00};  // wrong checksum
    // Noise holds a lone 0xA4, the frame sync byte, followed by 0xFF as a length, so the reader
    // must drop a false frame start as well.
    Bytes noise{0x00, 0xA4, 0xFF, 0x13, 0x37};
    ::testing::internal::CaptureStderr();
    stick.sendRaw(noise);
    stick.sendRaw(broken);
    stick.sendFrame(0x61, {0xDE, 0xAD, 0xBE, 0xEF});
    const auto serial = Rec::waitFor(true, 0, 0x61);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(serial);
    EXPECT_EQ(Bytes(serial->buffer.begin(), serial->buffer.begin() + 4), (Bytes{0xDE, 0xAD, 0xBE, 0xEF}));
    // The broken frame is reported on stderr as a bad checksum while the good frame after it still
    // arrives.
    EXPECT_NE(printed.find("bad checksum"), std::string::npos);
    // A response of the wrong size, or an event for a channel the library
    // does not have, is dropped rather than read past its end.
    stick.sendFrame(0x40, {0x00});
    // Channel 9 lies beyond the eight receive buffers.
    stick.sendFrame(0x4E, {0x09, 1, 2, 3, 4, 5, 6, 7, 8});
    stick.sendFrame(0x61, {0x01, 0x02, 0x03, 0x04});
    // The reply to this request is queued behind the three frames above, so once it is recorded
    // those frames have been handled.
    ASSERT_TRUE(f().ANT_RequestMessage(0, 0x54));
    std::unique_lock lock(Rec::mutex);
    EXPECT_TRUE(Rec::cv.wait_for(lock, 5000ms, [] {
        return std::any_of(Rec::calls.begin(), Rec::calls.end(),
                           [](const Callback& c) { return c.code == 0x54; });
    }));
    // No recorded call may name a channel above 7, so the frame for channel 9 was dropped.
    for (const auto& c : Rec::calls) EXPECT_LT(c.channel, 8);
}

TEST_F(AntStickLibraryTest, CommandsFailWhenTheStickIsClosed) {
    f().ANT_Close();
    f().ANT_Close();  // a second close is harmless
    std::uint8_t data[8] = {};
    // Every command fails once closed, whether it sets up a channel, sends data or requests a
    // message.
    EXPECT_FALSE(f().ANT_OpenChannel(0));
    EXPECT_FALSE(f().ANT_SendBroadcastData(0, data));
    EXPECT_FALSE(f().ANT_RequestMessage(0, 0x61));
}

TEST_F(AntStickLibraryTest, AScriptedGaugeAnswersCommandsInTurn) {
    AntStickSimulator::Gauge gauge = gaugeOf(7001);
    // Three script entries answer sends in turn: a reply with 'I', none, and a reply with 0xDB;
    // the fourth send gets no reply.
    gauge.script = {{{0, 0, 'I', 1, 0, 0, 0, 0}}, {}, {{0, 0, 0xDB, 0x20, 0x45, 0x23, 0, 0}}};
    stick.addGauge(gauge);
    openChannel(7001, 5);
    std::uint8_t command[8] = {0, 0, '?', 0, 0, 0, 0, 0};
    auto countOf = [](std::uint8_t event) {
        std::lock_guard lock(Rec::mutex);
        return std::count_if(Rec::calls.begin(), Rec::calls.end(),
                             [&](const Callback& c) { return !c.isResponse && c.code == event; });
    };
    auto waitCount = [&](std::uint8_t event, long n) {
        std::unique_lock lock(Rec::mutex);
        return Rec::cv.wait_for(lock, 5000ms, [&] {
            return std::count_if(Rec::calls.begin(), Rec::calls.end(),
                                 [&](const Callback& c) { return !c.isResponse && c.code == event; }) >= n;
        });
    };
    for (long sent = 1; sent <= 4; ++sent) {
        ASSERT_TRUE(f().ANT_SendAcknowledgedData(0, command));
        // Waiting for the sent-th completion, event 5, before the next send keeps each script step
        // paired with one send.
        ASSERT_TRUE(waitCount(5, sent));
    }
    // Replies come before the next transfer's outcome, so all are in now.
    ASSERT_TRUE(waitCount(0x9B, 2));
    EXPECT_EQ(countOf(0x9B), 2);
    std::lock_guard lock(Rec::mutex);
    std::vector<std::uint8_t> replies;
    // buffer[3] is payload byte 2, as byte 0 of the buffer is the channel.
    for (const auto& c : Rec::calls)
        if (!c.isResponse && c.code == 0x9B) replies.push_back(c.buffer[3]);
    EXPECT_EQ(replies, (Bytes{'I', 0xDB}));
}

TEST_F(AntStickLibraryTest, MasterChannelRaisesTxEventsWhileOpen) {
    // The fixture's stick keeps quiet about periods; this one does not.
    AntStickSimulator::Options options;
    // With txEvents this simulator raises channel events with code 3 while the channel is open.
    options.txEvents = true;
    AntStickSimulator ticking(options);
    // The fixture's library is closed and started again on the new simulator; the callbacks
    // attached in SetUp are not attached again.
    f().ANT_Close();
    ::setenv("QUORIX_ANT_DEVICES", ticking.devicePath().c_str(), 1);
    ASSERT_TRUE(f().ANT_Init(0, 57600));
    ASSERT_TRUE(f().ANT_AssignChannel(0, 0x10, 1));
    ASSERT_TRUE(f().ANT_SetChannelPeriod(0, 1638));  // 20 Hz
    ASSERT_TRUE(f().ANT_OpenChannel(0));
    std::unique_lock lock(Rec::mutex);
    EXPECT_TRUE(Rec::cv.wait_for(lock, 5000ms, [] {
        return std::count_if(Rec::calls.begin(), Rec::calls.end(),
                             [](const Callback& c) { return !c.isResponse && c.code == 3; }) >= 3;
    }));
    // Released before Close, since the library thread's callbacks take this mutex and Close could
    // wait on a thread blocked on it.
    lock.unlock();
    f().ANT_Close();
}

TEST_F(AntStickLibraryTest, AnUnpluggedStickRefusesFurtherCommands) {
    openChannel(7001, 5);
    stick.unplug();
    // A hung-up line refuses writes at once; the reader ends on its own.
    std::uint8_t data[8] = {};
    EXPECT_FALSE(f().ANT_SendBroadcastData(0, data));
    EXPECT_FALSE(f().ANT_RequestMessage(0, 0x61));
}

TEST(AntStickLibrary, InitFailsForAMissingOrBusyStickOrAnOddBaudRate) {
    AntStickSimulator stick;
    ::setenv("QUORIX_ANT_DEVICES", (stick.devicePath() + ",/nonexistent/ttyANT").c_str(), 1);
    const auto first = loadStick(0);
    const auto second = loadStick(1);
    ASSERT_TRUE(first && second);
    // Both list entries count, although the second path does not exist.
    EXPECT_EQ(first->functions().ANT_GetNumDevices(), 2u);
    EXPECT_FALSE(first->functions().ANT_Init(1, 57600));  // no such device
    EXPECT_FALSE(first->functions().ANT_Init(2, 57600));  // beyond the list
    EXPECT_FALSE(first->functions().ANT_Init(0, 12345));
    ASSERT_TRUE(first->functions().ANT_Init(0, 57600));
    // The first instance holds the simulator's tty, so the second cannot open it until the first
    // closes.
    EXPECT_FALSE(second->functions().ANT_Init(0, 57600));  // the tty belongs to the first instance
    first->functions().ANT_Close();
    EXPECT_TRUE(second->functions().ANT_Init(0, 57600));
    second->functions().ANT_Close();
    ::unsetenv("QUORIX_ANT_DEVICES");
}

TEST(AntStickLibrary, EachStickHasItsOwnLibraryInstance) {
    AntStickSimulator::Options other;
    other.serialNumber = {0x01, 0x02, 0x03, 0x04};
    AntStickSimulator stick0;
    // A second serial number tells the two sticks' replies apart.
    AntStickSimulator stick1(other);
    ::setenv("QUORIX_ANT_DEVICES", (stick0.devicePath() + "," + stick1.devicePath()).c_str(), 1);
    // Separate Recorder instantiations give each library its own callbacks and buffers, which
    // plain function pointers without a user argument could not otherwise keep apart.
    Recorder<0>::reset();
    Recorder<1>::reset();
    const auto lib0 = loadStick(0);
    const auto lib1 = loadStick(1);
    ASSERT_TRUE(lib0 && lib1);
    ASSERT_TRUE(lib0->functions().ANT_Init(0, 57600));
    // lib1 opens device 1, the second path in the list.
    ASSERT_TRUE(lib1->functions().ANT_Init(1, 57600));
    Recorder<0>::attach(lib0->functions());
    Recorder<1>::attach(lib1->functions());
    ASSERT_TRUE(lib0->functions().ANT_RequestMessage(0, 0x61));
    ASSERT_TRUE(lib1->functions().ANT_RequestMessage(0, 0x61));
    const auto s0 = Recorder<0>::waitFor(true, 0, 0x61);
    const auto s1 = Recorder<1>::waitFor(true, 0, 0x61);
    ASSERT_TRUE(s0 && s1);
    EXPECT_EQ(Bytes(s0->buffer.begin(), s0->buffer.begin() + 4), (Bytes{0x1A, 0x2B, 0x3C, 0x4D}));
    EXPECT_EQ(Bytes(s1->buffer.begin(), s1->buffer.begin() + 4), (Bytes{0x01, 0x02, 0x03, 0x04}));
    std::lock_guard lock(Recorder<0>::mutex);
    // Only one 0x61 reached Recorder<0>, so lib1's reply was not delivered to lib0's callbacks.
    EXPECT_EQ(std::count_if(Recorder<0>::calls.begin(), Recorder<0>::calls.end(),
                            [](const Callback& c) { return c.code == 0x61; }),
              1);
    lib0->functions().ANT_Close();
    lib1->functions().ANT_Close();
    ::unsetenv("QUORIX_ANT_DEVICES");
}

}  // namespace
}  // namespace quorix
