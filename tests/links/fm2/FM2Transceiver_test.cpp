/*
 * Runs tFM2Transceiver against the simulated FTDI cable and transceiver simulator that FM2Rig sets
 * up. The tests check how it opens the cable, sends queued actions, judges answers against their
 * waits, delivers value lines to the channels bound to a sender Id, and stops its worker. The
 * worker runs on its own thread, so tests poll with eventually for what it has written, logged or
 * posted. Waits for answers move only when a test advances the fake clock. StallingPoster is a
 * poster that blocks or throws when posted to.
 */
#include "links/fm2/FM2Transceiver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <stdexcept>
#include <thread>

#include "tests/links/fm2/FM2TestRig.h"

namespace quorix {
namespace {

using namespace std::chrono_literals;
using test::eventually;

// The mark may sit anywhere in the description but must be upper case as written, so the
// lower-case form and an empty description do not count.
TEST(FM2TransceiverDescription, RecognisedByItsMark) {
    const struct {
        const char* description;
        bool transceiver;
    } cases[] = {
        {"ELIAS FM2", true},
        {"USB ELIAS Transceiver", true},
        {"FT232R USB UART", false},
        {"elias fm2", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tFM2Transceiver::IsTransceiverDescription(c.description), c.transceiver) << c.description;
}

class FM2TransceiverTest : public test::FM2Rig {};

// The cable is set to 4800 baud, 8 data bits, 1 stop bit, no parity, with 1 ms read and write
// timeouts. Every channel starts unassigned with kChannelFree as its device.
TEST_F(FM2TransceiverTest, InitOpensTheCableAt4800Baud8N1AndStartsTheWorker) {
    tFM2Transceiver& t = start();
    EXPECT_TRUE(t.InitOk);
    EXPECT_TRUE(t.IsOpen());
    EXPECT_TRUE(t.ThreadRunning());
    EXPECT_TRUE(cable->isOpen());
    EXPECT_EQ(cable->baudRate(), 4800u);
    EXPECT_EQ(cable->wordLength(), FT_BITS_8);
    EXPECT_EQ(cable->stopBits(), FT_STOP_BITS_1);
    EXPECT_EQ(cable->parity(), FT_PARITY_NONE);
    EXPECT_EQ(cable->readTimeoutMs(), 1u);
    EXPECT_EQ(cable->writeTimeoutMs(), 1u);
    for (std::size_t ch = 0; ch < tFM2Transceiver::kChannels; ++ch) {
        EXPECT_FALSE(t.ChannelPars(ch).Assigned);
        EXPECT_EQ(t.ChannelPars(ch).LstDeviceIndex, kChannelFree);
    }
}

// After Close no worker runs and the cable is closed, and Init on the same object opens both
// again.
TEST_F(FM2TransceiverTest, CloseStopsTheWorkerAndClosesTheCable) {
    tFM2Transceiver& t = start();
    ASSERT_TRUE(t.ThreadRunning());
    t.Close();
    EXPECT_FALSE(t.ThreadRunning());
    EXPECT_FALSE(t.IsOpen());
    EXPECT_FALSE(cable->isOpen());
    // Open again after a close.
    t.Init();
    EXPECT_TRUE(t.IsOpen());
    EXPECT_TRUE(t.ThreadRunning());
}

// With the open failed the worker still takes actions. EKO is logged as sent though nothing
// reaches the wire, and the action ends only once the clock passes its 1000 ms wait.
TEST_F(FM2TransceiverTest, ACableThatDoesNotOpenLeavesTheWorkerRunningAndCommandsTimeOut) {
    cable->failNext(SimFtCall::Open, FT_DEVICE_NOT_OPENED);
    tFM2Transceiver& t = start();
    EXPECT_FALSE(t.IsOpen());
    EXPECT_TRUE(t.ThreadRunning());
    ASSERT_TRUE(t.AddNextAction(tFM2Action::eaEndConfig, 0));
    // The command is "sent" into the closed cable before its wait runs.
    ASSERT_TRUE(logged("EKO"));
    clock.advance(1001);
    EXPECT_TRUE(logged("!! TIMEOUT !!"));
    EXPECT_TRUE(idle());
    EXPECT_EQ(cable->written(), "");
}

// A request interval of 10 s makes the interval command STR,11,12,0. Each call to written compares
// the whole wire so far, so no earlier command may have gone out twice. idle shows each action
// ended on its answer, and the request for SN000001 makes the simulator send back 1.5.
TEST_F(FM2TransceiverTest, EachCommandGoesOutAndEndsOnItsAnswer) {
    const struct {
        tFM2Action action;
        const char* wire;
    } cases[] = {
        {tFM2Action::eaStartConfig, "KE\r"},         {tFM2Action::eaReadSetup, "GET\r"},
        {tFM2Action::eaStartSenderConfig, "OK\r"},   {tFM2Action::eaSetRequest, "SDR,1\r"},
        {tFM2Action::eaResetRequest, "SDR,0\r"},     {tFM2Action::eaSetRequestTime, "STR,11,12,0\r"},
        {tFM2Action::eaEndConfig, "EKO\r"},          {tFM2Action::eaAnforderung, "R SN000001 03\r"},
        {tFM2Action::eaShutDown, "R SN000001 05\r"},
    };
    start();
    bind(2, 7, "SN000001", 10);
    sim->addTransmitter("SN000001", "1.5");
    std::string wire;
    for (const auto& c : cases) {
        ASSERT_TRUE(transceiver->AddNextAction(c.action, 2));
        wire += c.wire;
        EXPECT_TRUE(written(wire)) << c.wire;
        EXPECT_TRUE(idle()) << c.wire;
    }
    EXPECT_FALSE(inLog("!! TIMEOUT !!"));
    // The request's value came back from the sender.
    ASSERT_TRUE(fm2Count(1));
    EXPECT_EQ(fm2()[0].payload, "1.5");
}

// Open and close send nothing and end at once, so only the shutdown command reaches the wire.
TEST_F(FM2TransceiverTest, ChannelOpenAndCloseSendNothing) {
    tFM2Transceiver& t = start();
    bind(1, 4, "SN000001");
    ASSERT_TRUE(t.AddNextAction(tFM2Action::eaOpenChannel, 1));
    ASSERT_TRUE(t.AddNextAction(tFM2Action::eaCloseChannel, 1));
    ASSERT_TRUE(t.AddNextAction(tFM2Action::eaShutDown, 1));
    EXPECT_TRUE(written("R SN000001 05\r"));
    EXPECT_TRUE(idle());
}

// Channels 32, 40 and 255 lie outside the table. Actions and assignment for them return false, and
// reading one gives a free row.
TEST_F(FM2TransceiverTest, ActionsForAChannelOutsideTheTableAreRefused) {
    tFM2Transceiver& t = start();
    EXPECT_FALSE(t.AddNextAction(tFM2Action::eaAnforderung, 32));
    EXPECT_FALSE(t.InsertNextAction(tFM2Action::eaAnforderung, 255));
    EXPECT_FALSE(t.SetChannelAssigned(32, true, 1));
    EXPECT_EQ(t.ChannelPars(40).LstDeviceIndex, kChannelFree);
}

// Silent means no answer, so EndConfig ends only when the clock passes its 1000 ms wait. At
// exactly 1000 ms it still runs, and at 1001 ms it times out. The 30 ms sleep gives the worker
// time to see the 1000 ms clock before the check.
TEST_F(FM2TransceiverTest, ASilentTransceiverEndsTheCommandAfterItsWait) {
    sim->setAnswerMode(SimFm2Transceiver::AnswerMode::Silent);
    tFM2Transceiver& t = start();
    bind(0, 4, "SN000001");
    ASSERT_TRUE(t.AddNextAction(tFM2Action::eaEndConfig, 0));
    ASSERT_TRUE(t.AddNextAction(tFM2Action::eaAnforderung, 0));
    ASSERT_TRUE(written("EKO\r"));
    clock.advance(1000);
    // Not more than the wait yet: still waiting.
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(t.Th_AktAction(), tFM2Action::eaEndConfig);
    clock.advance(1);
    EXPECT_TRUE(logged("!! TIMEOUT !!"));
    // The next action runs; nothing was posted for the timeout.
    EXPECT_TRUE(written("EKO\rR SN000001 03\r"));
    // A timeout is only logged; nothing is posted to the main window.
    EXPECT_TRUE(fm2().empty());
}

// The answer comes 1500 ms after the command, inside the 2000 ms wait of StartSenderConfig, so the
// action ends without a timeout.
TEST_F(FM2TransceiverTest, ALateAnswerWithinTheWaitCounts) {
    sim->setAnswerMode(SimFm2Transceiver::AnswerMode::Late, 1500);
    tFM2Transceiver& t = start();
    ASSERT_TRUE(t.AddNextAction(tFM2Action::eaStartSenderConfig, 0));
    ASSERT_TRUE(written("OK\r"));
    clock.advance(1500);
    EXPECT_TRUE(idle());
    EXPECT_FALSE(inLog("!! TIMEOUT !!"));
}

// The same 1500 ms answer is late for EndConfig's 1000 ms wait. EK3 arrives after the timeout with
// no action awaiting it, is logged as a line without a value, and posts nothing.
TEST_F(FM2TransceiverTest, AnAnswerAfterTheWaitIsDroppedWithALogLine) {
    sim->setAnswerMode(SimFm2Transceiver::AnswerMode::Late, 1500);
    tFM2Transceiver& t = start();
    ASSERT_TRUE(t.AddNextAction(tFM2Action::eaEndConfig, 0));
    ASSERT_TRUE(written("EKO\r"));
    clock.advance(1001);
    ASSERT_TRUE(logged("!! TIMEOUT !!"));
    clock.advance(500);
    EXPECT_TRUE(logged("dropped line without a value: EK3"));
    EXPECT_TRUE(fm2().empty());
}

// Garbage never matches the exact OK and EK3 rules, so those actions time out, while SetRequest
// takes any line. Advancing 2001 ms passes both the 1000 and 2000 ms waits. The log is cleared per
// case so inLog judges that case alone.
TEST_F(FM2TransceiverTest, GarbageAnswers) {
    const struct {
        tFM2Action action;
        const char* wire;
        bool timesOut;
    } cases[] = {
        {tFM2Action::eaEndConfig, "EKO\r", true},         // must be exactly EK3
        {tFM2Action::eaStartSenderConfig, "OK\r", true},  // must be exactly OK
        {tFM2Action::eaSetRequest, "SDR,1\r", false},     // any line will do
    };
    sim->setAnswerMode(SimFm2Transceiver::AnswerMode::Garbage);
    tFM2Transceiver& t = start();
    std::string wire;
    for (const auto& c : cases) {
        log.clear();
        FrmDiag().takeWindowLines();
        ASSERT_TRUE(t.AddNextAction(c.action, 0));
        wire += c.wire;
        ASSERT_TRUE(written(wire)) << c.wire;
        if (c.timesOut) {
            clock.advance(2001);
            EXPECT_TRUE(logged("!! TIMEOUT !!")) << c.wire;
        }
        EXPECT_TRUE(idle()) << c.wire;
        EXPECT_EQ(inLog("!! TIMEOUT !!"), c.timesOut) << c.wire;
    }
    EXPECT_TRUE(fm2().empty());
}

// lParam carries the bound device number 17, not the channel 4, and the channel's Mw keeps the
// last value.
TEST_F(FM2TransceiverTest, AValueLineReachesItsChannelWithTheValueInTheMessage) {
    tFM2Transceiver& t = start();
    bind(4, 17, "SN000001");
    sim->addTransmitter("SN000001");
    sim->sendValue("SN000001", "0.125");
    ASSERT_TRUE(fm2Count(1));
    const WindowMessage m = fm2()[0];
    EXPECT_EQ(m.wParam, tFM2Transceiver::evNewValue);
    EXPECT_EQ(m.lParam, 17);
    EXPECT_EQ(m.payload, "0.125");
    EXPECT_EQ(t.ChannelPars(4).Mw, "0.125");
}

// An idle transceiver's worker sleeps instead of reading the cable every
// millisecond: a sender's value line and a queued command wake it at once.
TEST_F(FM2TransceiverTest, AnIdleWorkerSleepsUntilALineComesOrACommandIsQueued) {
    tFM2Transceiver& t = start();
    bind(4, 17, "SN000001");
    sim->addTransmitter("SN000001", "1.5");
    ASSERT_TRUE(idle());
    std::uint64_t before = t.WorkerPasses();
    std::this_thread::sleep_for(1s);
    EXPECT_LE(t.WorkerPasses() - before, 5u) << "idle: not a pass every millisecond";

    auto start = std::chrono::steady_clock::now();
    sim->sendValue("SN000001", "0.125");
    ASSERT_TRUE(fm2Count(1));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms) << "the line woke the worker";

    ASSERT_TRUE(idle());
    std::this_thread::sleep_for(50ms);
    start = std::chrono::steady_clock::now();
    ASSERT_TRUE(t.AddNextAction(tFM2Action::eaAnforderung, 4));
    ASSERT_TRUE(written("R SN000001 03\r"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms) << "the command woke the worker";
}

// One line from SN000001 gives one message per assigned channel bound to that Id, in channel
// order: devices 3 then 8. Channel 7 keeps the Id but was released, so it gets nothing and its Mw
// stays empty. The later SN000002 line lets the test wait until the first line is fully handled,
// and the count of exactly 3 confirms it.
TEST_F(FM2TransceiverTest, EveryAssignedChannelOfTheSenderGetsOneMessage) {
    tFM2Transceiver& t = start();
    bind(0, 3, "SN000001");
    bind(5, 8, "SN000001");
    bind(6, 9, "SN000002");
    // A released channel keeps its Id but no longer takes values.
    bind(7, 10, "SN000001");
    t.SetChannelAssigned(7, false, kChannelFree);
    sim->addTransmitter("SN000001");
    sim->sendValue("SN000001", "2.5");
    ASSERT_TRUE(fm2Count(2));
    sim->addTransmitter("SN000002");
    sim->sendValue("SN000002", "7.0");  // marks the end of the first line's messages
    ASSERT_TRUE(fm2Count(3));
    const auto msgs = fm2();
    ASSERT_EQ(msgs.size(), 3u);
    EXPECT_EQ(msgs[0].lParam, 3);
    EXPECT_EQ(msgs[1].lParam, 8);
    EXPECT_EQ(msgs[2].lParam, 9);
    EXPECT_EQ(msgs[2].payload, "7.0");
    EXPECT_EQ(t.ChannelPars(7).Mw, "");
}

// Each kind of dropped line leaves its own log text: too short or no blank, an Id no channel
// holds, a configuration line while no sender is awaited, and binary noise. A good line afterwards
// must yield exactly one message.
TEST_F(FM2TransceiverTest, LinesWithoutAValueAreDroppedWithALogLine) {
    const struct {
        const char* raw;
        const char* logText;
    } cases[] = {
        {"SN000001 1\r", "dropped line without a value: SN000001 1"},      // 10 characters
        {"SN0000011.25\r", "dropped line without a value: SN0000011.25"},  // no blank as 9th
        {"SN000009 3.5\r", "dropped value of a sender no channel has: SN000009 3.5"},
        {"SN000001 KONFIG\r", "dropped configuration line while no sender is awaited"},
        {"\x01\x02\xff\r", "dropped line without a value: "},
    };
    start();
    bind(0, 1, "SN000001");
    for (const auto& c : cases) {
        sim->sendRaw(c.raw);
        EXPECT_TRUE(logged(c.logText)) << c.raw;
    }
    // A good line after the noise still comes through, and only it.
    sim->sendRaw("SN000001 4.0\r");
    ASSERT_TRUE(fm2Count(1));
    EXPECT_EQ(fm2().size(), 1u);
    EXPECT_EQ(fm2()[0].payload, "4.0");
}

// 400 bytes without CR pass the line bound and are dropped with a log line. The leading CR then
// ends only an empty line, so the value line parses on its own.
TEST_F(FM2TransceiverTest, ALineTooLongWithoutEndIsDroppedAndTheNextLineWorks) {
    start();
    bind(0, 1, "SN000001");
    sim->sendRaw(std::string(400, 'x'));
    EXPECT_TRUE(logged("bytes without line end dropped"));
    sim->sendRaw("\rSN000001 5.0\r");
    ASSERT_TRUE(fm2Count(1));
    EXPECT_EQ(fm2()[0].payload, "5.0");
}

TEST_F(FM2TransceiverTest, TwoLinesInOneReadBothArriveInOrder) {
    start();
    bind(0, 1, "SN000001");
    bind(1, 2, "SN000002");
    sim->sendRaw("SN000001 1.0\rSN000002 2.0\r");
    ASSERT_TRUE(fm2Count(2));
    EXPECT_EQ(fm2()[0].lParam, 1);
    EXPECT_EQ(fm2()[0].payload, "1.0");
    EXPECT_EQ(fm2()[1].lParam, 2);
    EXPECT_EQ(fm2()[1].payload, "2.0");
}

// Each message carries its own value: a later line for the same channel
// must not change what an earlier message says.
TEST_F(FM2TransceiverTest, ValuesKeepTheirOwnTextWhenLinesFollowQuickly) {
    start();
    bind(0, 1, "SN000001");
    std::string burst;
    for (int i = 0; i < 30; ++i) burst += "SN000001 " + std::to_string(i) + ".0\r";
    sim->sendRaw(burst);
    ASSERT_TRUE(fm2Count(30));
    const auto msgs = fm2();
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(msgs[static_cast<std::size_t>(i)].payload, std::to_string(i) + ".0");
}

// Values from SN000001 and SN000002 arrive while commands on channel 2 (Id SN000003) are in
// flight. Each request makes SN000003 send a value, so 3 × 40 = 120 messages are expected. Values
// must arrive once each, in order per channel, and no answer may be missed among value lines.
TEST_F(FM2TransceiverTest, ValuesArrivingWhileCommandsGoOutAreNeitherLostNorDoubled) {
    tFM2Transceiver& t = start();
    bind(0, 1, "SN000001");
    bind(1, 2, "SN000002");
    sim->addTransmitter("SN000001");
    sim->addTransmitter("SN000002");
    sim->addTransmitter("SN000003");
    bind(2, 3, "SN000003");
    constexpr int kRounds = 40;
    for (int i = 0; i < kRounds; ++i) {
        sim->sendValue("SN000001", "a" + std::to_string(i));
        ASSERT_TRUE(t.AddNextAction(i % 2 ? tFM2Action::eaSetRequest : tFM2Action::eaStartSenderConfig, 2));
        sim->sendValue("SN000002", "b" + std::to_string(i));
        ASSERT_TRUE(t.AddNextAction(tFM2Action::eaAnforderung, 2));  // SN000003 answers with a value
        if (i % 8 == 0) {
            ASSERT_TRUE(idle());
        }
    }
    ASSERT_TRUE(idle());
    ASSERT_TRUE(fm2Count(3 * kRounds));
    std::vector<std::string> a, b;
    int c = 0;
    for (const auto& m : fm2()) {
        if (m.lParam == 1) a.push_back(m.payload);
        if (m.lParam == 2) b.push_back(m.payload);
        if (m.lParam == 3) ++c;
    }
    ASSERT_EQ(a.size(), static_cast<std::size_t>(kRounds));
    ASSERT_EQ(b.size(), static_cast<std::size_t>(kRounds));
    EXPECT_EQ(c, kRounds);
    for (int i = 0; i < kRounds; ++i) {
        EXPECT_EQ(a[static_cast<std::size_t>(i)], "a" + std::to_string(i));
        EXPECT_EQ(b[static_cast<std::size_t>(i)], "b" + std::to_string(i));
    }
    EXPECT_FALSE(inLog("!! TIMEOUT !!"));
}

// The answer and a value line in the same read: the answer counts and the
// value is delivered.
TEST_F(FM2TransceiverTest, AnAnswerFollowedByAValueInOneReadCountsAndKeepsTheValue) {
    sim->setAnswerMode(SimFm2Transceiver::AnswerMode::Silent);
    tFM2Transceiver& t = start();
    bind(0, 1, "SN000001");
    ASSERT_TRUE(t.AddNextAction(tFM2Action::eaStartSenderConfig, 0));
    ASSERT_TRUE(written("OK\r"));
    sim->sendRaw("OK\rSN000001 0.125\r");
    EXPECT_TRUE(idle());
    ASSERT_TRUE(fm2Count(1));
    EXPECT_EQ(fm2()[0].payload, "0.125");
    EXPECT_FALSE(inLog("!! TIMEOUT !!"));
}

// InsertNextAction puts SetRequest ahead of the queued ResetRequest. With no answers each action
// lasts its whole wait: SDR,1 follows EndConfig's 1000 ms, and SDR,0 follows SDR,1's 2000 ms.
TEST_F(FM2TransceiverTest, ThePriorityActionGoesFirst) {
    sim->setAnswerMode(SimFm2Transceiver::AnswerMode::Silent);
    tFM2Transceiver& t = start();
    ASSERT_TRUE(t.AddNextAction(tFM2Action::eaEndConfig, 0));
    ASSERT_TRUE(written("EKO\r"));
    ASSERT_TRUE(t.AddNextAction(tFM2Action::eaResetRequest, 0));
    ASSERT_TRUE(t.InsertNextAction(tFM2Action::eaSetRequest, 0));
    clock.advance(1001);
    ASSERT_TRUE(written("EKO\rSDR,1\r"));
    clock.advance(2001);
    EXPECT_TRUE(written("EKO\rSDR,1\rSDR,0\r"));
}

// With arguments, CancelAktAction ends the running action only if both action and channel match.
// Cancelling ends KE without a timeout and EKO runs; the call without arguments ends whatever
// runs.
TEST_F(FM2TransceiverTest, CancellingTheRunningActionLetsTheNextOneRun) {
    sim->setAnswerMode(SimFm2Transceiver::AnswerMode::Silent);
    tFM2Transceiver& t = start();
    ASSERT_TRUE(t.AddNextAction(tFM2Action::eaStartConfig, 0));
    ASSERT_TRUE(t.AddNextAction(tFM2Action::eaEndConfig, 0));
    ASSERT_TRUE(written("KE\r"));
    // Only the named action on the named channel is ended.
    EXPECT_FALSE(t.CancelAktAction(tFM2Action::eaStartConfig, 1));
    EXPECT_FALSE(t.CancelAktAction(tFM2Action::eaWaitPairing, 0));
    EXPECT_TRUE(t.CancelAktAction(tFM2Action::eaStartConfig, 0));
    EXPECT_TRUE(written("KE\rEKO\r"));
    t.CancelAktAction();
    EXPECT_TRUE(idle());
    EXPECT_FALSE(inLog("!! TIMEOUT !!"));
}

// Destruction must stop the worker and close the cable while another thread still writes value
// lines.
TEST_F(FM2TransceiverTest, DestroyedWhileValuesStream) {
    start();
    bind(0, 1, "SN000001");
    std::atomic<bool> stop{false};
    std::thread sender([&] {
        for (int i = 0; !stop; ++i) {
            sim->sendRaw("SN000001 " + std::to_string(i) + "\r");
            std::this_thread::sleep_for(1ms);
        }
    });
    ASSERT_TRUE(fm2Count(5));
    transceiver.reset();
    stop = true;
    sender.join();
    EXPECT_FALSE(cable->isOpen());
}

}  // namespace
}  // namespace quorix

namespace quorix {
namespace {

// A main window that stalls (or fails) when the worker posts to it.
class StallingPoster final : public MessagePoster {
  public:
    using MessagePoster::post;
    // A pending failOnce throws before anything is stored. Otherwise the post signals waitInside,
    // then blocks while stall is on before storing.
    void post(WindowMessage message) override {
        if (failFirst_.exchange(false)) throw std::runtime_error("poster failed");
        std::unique_lock lock(mutex_);
        inside_ = true;
        entered_.notify_all();
        released_.wait(lock, [&] { return !stall_; });
        messages_.push_back(std::move(message));
    }
    void stall(bool on) {
        {
            std::lock_guard lock(mutex_);
            stall_ = on;
        }
        released_.notify_all();
    }
    void failOnce() { failFirst_ = true; }
    bool waitInside() {
        std::unique_lock lock(mutex_);
        return entered_.wait_for(lock, 10s, [&] { return inside_; });
    }
    std::vector<WindowMessage> messages() {
        std::lock_guard lock(mutex_);
        return messages_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable entered_;
    std::condition_variable released_;
    bool stall_ = false;
    bool inside_ = false;
    std::atomic<bool> failFirst_{false};
    std::vector<WindowMessage> messages_;
};

// With the worker blocked inside a post, Close waits about 2 s and gives up, leaving the worker
// running and the cable open. Destroying the object waits for the worker, freed when the stall
// lifts after 20 ms, and only then closes the cable. The blocked message is stored.
TEST_F(FM2TransceiverTest, CloseWithABlockedWorkerGivesUpAndTheCableClosesWhenItEnds) {
    StallingPoster stalling;
    stalling.stall(true);
    ftDevice = std::make_unique<tFT_Device>(*bus, 0, 100, 100);
    auto t = std::make_unique<tFM2Transceiver>(0, *ftDevice, stalling, clock, &loop);
    t->SetChannelAssigned(0, true, 1);
    t->SetChannelPars(0, 1, 0, "SN000001", false, 0);
    sim->sendRaw("SN000001 1.0\r");
    ASSERT_TRUE(stalling.waitInside());
    const auto begin = std::chrono::steady_clock::now();
    t->Close();
    EXPECT_GE(std::chrono::steady_clock::now() - begin, 1900ms);
    // The worker still runs: its cable stays open under it.
    EXPECT_TRUE(t->ThreadRunning());
    EXPECT_TRUE(cable->isOpen());
    std::thread release([&] {
        std::this_thread::sleep_for(20ms);
        stalling.stall(false);
    });
    t.reset();  // waits for the worker, then closes the cable
    release.join();
    EXPECT_FALSE(cable->isOpen());
    EXPECT_EQ(stalling.messages().size(), 1u);
}

// The first post throws; its text is logged and the worker goes on. Only the second value is
// stored, since the failing post threw before storing.
TEST_F(FM2TransceiverTest, AFailingPassDoesNotEndTheWorker) {
    StallingPoster failing;
    failing.failOnce();
    ftDevice = std::make_unique<tFT_Device>(*bus, 0, 100, 100);
    auto t = std::make_unique<tFM2Transceiver>(0, *ftDevice, failing, clock, &loop);
    t->SetChannelAssigned(0, true, 1);
    t->SetChannelPars(0, 1, 0, "SN000001", false, 0);
    sim->sendRaw("SN000001 1.0\r");
    EXPECT_TRUE(logged("poster failed"));
    sim->sendRaw("SN000001 2.0\r");
    ASSERT_TRUE(eventually([&] { return failing.messages().size() == 1; }));
    EXPECT_EQ(failing.messages()[0].payload, "2.0");
    EXPECT_TRUE(t->ThreadRunning());
}

}  // namespace
}  // namespace quorix
