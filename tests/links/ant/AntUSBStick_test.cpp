// One ANT stick driven through the real ANT library against the stick
// simulator: open sequence, pairing, gauge data, transfer outcomes, the
// worker's action rules and closing while traffic flows.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <random>

#include "foundation/FakeClock.h"
#include "links/ant/AntChannelEvent.h"
#include "links/ant/AntDevice.h"
#include "links/ant/AntLinkEvent.h"
#include "tests/links/ant/AntStickFixture.h"

namespace quorix::test {
namespace {

constexpr std::uint16_t kGauge = 12005;  // station 12, ANT device number 5
constexpr std::uint8_t kRf = 39;

// Closes a stick at the end of a scope, before what its worker reads goes.
struct StickClosedFirst {
    tAntUSBStick* stick;
    ~StickClosedFirst() { stick->Close(); }
};

class AntUSBStickTest : public AntStickFixture {
  protected:
    void SetUp() override { restartSim({}); }

    void restartSim(AntStickSimulator::Options options) {
        sim.reset();
        sim = std::make_unique<AntStickSimulator>(options);
        useSticks({sim.get()});
    }

    // Opens the test gauge's channel (pairing off) on device 7's link.
    bool openGaugeChannel(tAntDevice& link) {
        link.StartOpenChannel(kGauge, 5, 1, false, kRf, 4.0);
        return waitAntMessage(aeChannelOpened, 7);
    }

    // Ends callbacks before the test's links go: no hook runs on a freed link.
    void quiesce(tAntUSBStick* stick) {
        sink.setHook({});
        stick->Close();
    }

    std::ptrdiff_t countEvents(std::int32_t device, std::int32_t event) const {
        const auto events = antEvents(device);
        return std::count(events.begin(), events.end(), event);
    }

    std::vector<AntStickSimulator::Message> received(std::uint8_t id) const {
        std::vector<AntStickSimulator::Message> out;
        for (const auto& m : sim->received())
            if (m.id == id) out.push_back(m);
        return out;
    }

    static bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds bound = 5000ms) {
        const auto end = std::chrono::steady_clock::now() + bound;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= end) return false;
            std::this_thread::sleep_for(2ms);
        }
        return true;
    }

    std::unique_ptr<AntStickSimulator> sim;
};

TEST_F(AntUSBStickTest, InitOpensTheStickWithItsSerialNumberAndTheNetworkKey) {
    tAntUSBStick* stick = openStick(0);
    ASSERT_TRUE(stick);
    EXPECT_TRUE(stick->InitOk());
    EXPECT_EQ(stick->sSerialNo(), "1A-2B-3C-4D");
    EXPECT_EQ(stick->bSerialNo(), (std::array<std::uint8_t, 4>{0x1A, 0x2B, 0x3C, 0x4D}));
    ASSERT_TRUE(sim->waitForMessage(0x46, {1}));
    ASSERT_TRUE(sim->networkKey(1));
    EXPECT_EQ(*sim->networkKey(1), testKey().bytes());
}

TEST_F(AntUSBStickTest, OpenSequenceSetsUpTheChannelFromItsParameters) {
    struct Case {
        const char* name;
        bool pairing;
        double msgFreq;
        std::uint8_t expectedType;
        std::uint16_t expectedPeriod;
    };
    const Case cases[] = {
        {"pairing sets bit 7 of the device type", true, 4.0, 133, 8192},
        {"economy rate", false, 2.0, 5, 16384},
        {"rate 0 means 4 Hz", false, 0.0, 5, 8192},
    };
    tAntUSBStick* stick = openStick(0);
    ASSERT_TRUE(stick);
    std::int32_t index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int32_t device = 20 + index;
        tAntDevice link(index, device, AntUSBSticks);
        link.StartOpenChannel(static_cast<std::uint16_t>(kGauge + index), 5, 1, c.pairing, kRf, c.msgFreq);
        ASSERT_TRUE(waitAntMessage(aeChannelOpened, device));
        const auto ch = sim->channel(static_cast<std::uint8_t>(index));
        EXPECT_TRUE(ch.assigned);
        EXPECT_TRUE(ch.open);
        EXPECT_EQ(ch.type, 0x10);
        EXPECT_EQ(ch.network, 1);
        EXPECT_EQ(ch.deviceNumber, kGauge + index);
        EXPECT_EQ(ch.deviceType, c.expectedType);
        EXPECT_EQ(ch.transmissionType, 1);
        EXPECT_EQ(ch.period, c.expectedPeriod);
        EXPECT_EQ(ch.rfFrequency, kRf);
        EXPECT_TRUE(stick->ChannelPars(index).Opened);
        EXPECT_EQ(antEvents(device), (std::vector<std::int32_t>{aeChannelOpened}));
        ++index;
    }
}

TEST_F(AntUSBStickTest, OpenStepRefusedByTheStickIsACommandErrorAndLeavesTheChannelClosed) {
    const std::uint8_t steps[] = {0x42, 0x51, 0x43, 0x45, 0x4B};
    tAntUSBStick* stick = openStick(0);
    ASSERT_TRUE(stick);
    std::int32_t index = 0;
    for (std::uint8_t step : steps) {
        SCOPED_TRACE(testing::Message() << "refused message 0x" << std::hex << int(step));
        const std::int32_t device = 30 + index;
        tAntDevice link(index, device, AntUSBSticks);
        sim->failNextCommand(step, AntStickSimulator::kChannelInWrongState);
        link.StartOpenChannel(kGauge, 5, 1, false, kRf, 4.0);
        ASSERT_TRUE(waitAntMessage(aeCommandError, device));
        ASSERT_TRUE(waitUntil([&] { return stick->ActionReady(); }));
        EXPECT_FALSE(stick->ChannelPars(index).Opened);
        EXPECT_FALSE(sim->channel(static_cast<std::uint8_t>(index)).open);
        EXPECT_EQ(antEvents(device), (std::vector<std::int32_t>{aeCommandError}));

        // The worker goes on: the same channel opens on the next try.
        link.StartOpenChannel(kGauge, 5, 1, false, kRf, 4.0);
        ASSERT_TRUE(waitAntMessage(aeChannelOpened, device));
        ++index;
    }
}

TEST_F(AntUSBStickTest, PairedGaugeAnswersARequestAndItsDataReachTheDataModule) {
    sim->addGauge(scriptedGauge(kGauge, {{valuePayload()}}));
    tAntUSBStick* stick = openStick(0);
    ASSERT_TRUE(stick);
    tAntDevice link(0, 7, AntUSBSticks);
    link.StartOpenChannel(kGauge, 5, 1, true, kRf, 4.0);
    ASSERT_TRUE(waitAntMessage(aeChannelOpened, 7));

    link.SendAnforder(1);
    ASSERT_TRUE(
        sink.waitForEvent([](const auto& e) { return e.device == 7 && e.code == aceRxAcknowledged; }));
    const auto events = sink.channelEvents();
    const auto data =
        std::find_if(events.begin(), events.end(), [](const auto& e) { return e.code == aceRxAcknowledged; });
    const auto value = valuePayload();
    EXPECT_EQ(Bytes(data->rx.begin(), data->rx.begin() + 9),
              (Bytes{0, value[0], value[1], value[2], value[3], value[4], value[5], value[6], value[7]}));
    ASSERT_TRUE(waitAntMessage(aeAckSendCompleted, 7));
    EXPECT_EQ(antEvents(7),
              (std::vector<std::int32_t>{aeChannelOpened, aeAckSendStarted, aeAckSendCompleted}));
    EXPECT_EQ(stick->ChannelPars(0).TxState, 1);
    ASSERT_FALSE(received(0x4F).empty());
    EXPECT_EQ(received(0x4F).front().data, (Bytes{0, 0, 1, '?', 0, 0, 0, 0, 0}));
    // The channel responses went to the data module with the stick and channel.
    const auto protocol = sink.protocolEvents();
    EXPECT_TRUE(std::any_of(protocol.begin(), protocol.end(),
                            [](const auto& p) { return p.stick == 0 && p.channel == 0 && p.code == 0x40; }));

    // Pairing ends: the channel is identified again without the pairing bit.
    link.SetChannelId(kGauge, 5, 1, false, kRf, 4.0);
    ASSERT_TRUE(sim->waitForMessage(0x51, {0, kGauge & 0xFF, kGauge >> 8, 5, 1}));
    ASSERT_TRUE(waitUntil([&] { return stick->ActionReady(); }));
    EXPECT_EQ(sim->channel(0).deviceType, 5);
    EXPECT_EQ(countEvents(7, aeCommandError), 0);
    quiesce(stick);
}

TEST_F(AntUSBStickTest, UnconfirmedTransferIsReportedAndSentAgainFromInsideTheCallback) {
    sim->addGauge(scriptedGauge(kGauge, {{valuePayload()}}));
    sim->failNextAcks(kGauge, 1);
    tAntUSBStick* stick = openStick(0);
    ASSERT_TRUE(stick);
    auto link = std::make_unique<tAntDevice>(0, 7, AntUSBSticks);
    link->StartOpenChannel(kGauge, 5, 1, false, kRf, 4.0);
    ASSERT_TRUE(waitAntMessage(aeChannelOpened, 7));

    // The data module repeats a failed command on the library thread.
    sink.setHook([&](const RecordingAntSink::ChannelEvent& e) {
        if (e.code == aceTransferTxFailed) link->RepeatSendBytes();
    });
    link->SendCmd(67, 1, 3);
    ASSERT_TRUE(waitAntMessage(aeAckSendFailed, 7));
    ASSERT_TRUE(waitAntMessage(aeAckSendCompleted, 7));
    ASSERT_TRUE(sink.waitForEvent([](const auto& e) { return e.code == aceRxAcknowledged; }));
    const auto sent = received(0x4F);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].data, (Bytes{0, 0x00, 0x60, 0x43, 0x01, 0, 0, 0, 0}));
    EXPECT_EQ(sent[1].data, sent[0].data);
    EXPECT_EQ(stick->ChannelPars(0).TxState, 1);
    quiesce(stick);
}

TEST_F(AntUSBStickTest, SendTheLibraryRefusesIsReportedAsFailedToStart) {
    sim->addGauge(scriptedGauge(kGauge));
    tAntUSBStick* stick = openStick(0);
    ASSERT_TRUE(stick);
    tAntDevice link(0, 7, AntUSBSticks);
    ASSERT_TRUE(openGaugeChannel(link));

    sim->unplug();
    link.SendAnforder(1);
    ASSERT_TRUE(waitAntMessage(aeAckSendFailedToStart, 7));
    EXPECT_EQ(antEvents(7),
              (std::vector<std::int32_t>{aeChannelOpened, aeAckSendStarted, aeAckSendFailedToStart}));
}

TEST_F(AntUSBStickTest, BroadcastGoesOutWithoutHoldingTheQueueAndOnlyWhenChanged) {
    // The clock stands still: an action that held the queue would never end.
    FakeClock clock;
    sim->addGauge(scriptedGauge(kGauge));
    tAntUSBStick* stick = openStick(0, &clock);
    ASSERT_TRUE(stick);
    const StickClosedFirst closedFirst{stick};
    tAntDevice link(0, 7, AntUSBSticks);
    ASSERT_TRUE(openGaugeChannel(link));

    const std::array<std::uint8_t, 10> state{1, 2, 3, 4, 5, 6, 7, 8, 0, 0};
    link.SetBroadCastBuf(state);
    link.SetBroadCastBuf(state);
    link.SendAnforder(1);
    ASSERT_TRUE(sim->waitForMessage(0x4F));
    ASSERT_TRUE(waitAntMessage(aeAckSendCompleted, 7));
    const auto broadcasts = received(0x4E);
    ASSERT_EQ(broadcasts.size(), 1u);
    EXPECT_EQ(broadcasts[0].data, (Bytes{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(countEvents(7, aeAckSendFailed), 0);
}

TEST_F(AntUSBStickTest, EveryBroadcastPeriodSendsTheStateDataFromInsideTheCallback) {
    restartSim({.txEvents = true});
    tAntUSBStick* stick = openStick(0);
    ASSERT_TRUE(stick);
    tAntDevice link(0, 7, AntUSBSticks);
    ASSERT_TRUE(openGaugeChannel(link));

    const std::array<std::uint8_t, 10> state{9, 8, 7, 6, 5, 4, 3, 2, 0, 0};
    // Straight into the channel: only the period event can send it.
    stick->SetBcTxBytes(0, state);
    EXPECT_TRUE(sim->waitForMessage(0x4E, {0, 9, 8, 7, 6, 5, 4, 3, 2}));
    quiesce(stick);
}

TEST_F(AntUSBStickTest, TransferOutcomeEndsOnlyTheActionOfItsOwnChannel) {
    FakeClock clock;
    tAntUSBStick* stick = openStick(0, &clock);
    ASSERT_TRUE(stick);
    // The stick's worker reads the clock: it ends before the clock goes,
    // also when an assertion leaves the test early.
    const StickClosedFirst closedFirst{stick};
    tAntDevice opened(0, 7, AntUSBSticks);
    tAntDevice waiting(1, 8, AntUSBSticks);
    opened.StartOpenChannel(kGauge, 5, 1, false, kRf, 4.0);
    ASSERT_TRUE(waitAntMessage(aeChannelOpened, 7));

    // Null data to a channel that is not open gets no transfer outcome: the
    // action keeps running.
    waiting.SendNullBytes();
    ASSERT_TRUE(waitAntMessage(aeAckSendStarted, 8));
    ASSERT_TRUE(sim->waitForMessage(0x4F, {1}));
    EXPECT_EQ(stick->AktAction(), tAntAction::aaSendAcknowledgedNullData);

    sim->sendFrame(0x40, {0, 0x01, 0x05});  // completed, channel 0
    ASSERT_TRUE(waitAntMessage(aeAckSendCompleted, 7));
    EXPECT_EQ(stick->AktAction(), tAntAction::aaSendAcknowledgedNullData);

    // Without an outcome the action ends after its time, as a failed send.
    clock.advance(tAntUSBStick::kActionTimeoutMs + 1);
    ASSERT_TRUE(waitAntMessage(aeAckSendFailed, 8));
    ASSERT_TRUE(waitUntil([&] { return stick->AktAction() == tAntAction::aaNone; }));

    // The outcome of its own channel ends it at once.
    poster.clear();
    waiting.SendNullBytes();
    ASSERT_TRUE(waitAntMessage(aeAckSendStarted, 8));
    ASSERT_TRUE(waitUntil([&] { return stick->AktAction() == tAntAction::aaSendAcknowledgedNullData; }));
    sim->sendFrame(0x40, {1, 0x01, 0x06});  // failed, channel 1
    ASSERT_TRUE(waitAntMessage(aeAckSendFailed, 8));
    ASSERT_TRUE(waitUntil([&] { return stick->AktAction() == tAntAction::aaNone; }));
    EXPECT_EQ(stick->ChannelPars(1).TxState, -1);
}

TEST_F(AntUSBStickTest, EventOnAReleasedChannelIsReportedButNotHandedToTheDataModule) {
    tAntUSBStick* stick = openStick(0);
    ASSERT_TRUE(stick);
    {
        tAntDevice gone(2, 9, AntUSBSticks);
        EXPECT_TRUE(stick->ChannelPars(2).Assigned);
        EXPECT_EQ(stick->ChannelPars(2).LstDeviceIndex, 9);
    }
    EXPECT_FALSE(stick->ChannelPars(2).Assigned);
    EXPECT_EQ(stick->ChannelPars(2).LstDeviceIndex, kChannelFree);

    sim->sendFrame(0x40, {2, 0x01, 0x05});
    ASSERT_TRUE(waitAntMessage(aeAckSendCompleted, kChannelFree));
    EXPECT_EQ(stick->ChannelPars(2).TxState, 1);
    EXPECT_TRUE(stick->TxComplete());
    for (const auto& e : sink.channelEvents()) EXPECT_NE(e.device, 9);
}

TEST_F(AntUSBStickTest, CloseWhileCallbacksSendAndTheWorkerRuns) {
    restartSim({.txEvents = true});
    AntStickSimulator::Gauge gauge = scriptedGauge(kGauge);
    gauge.onCommand = [](const AntStickSimulator::Payload&) {
        return std::vector<AntStickSimulator::Payload>{valuePayload()};
    };
    sim->addGauge(gauge);
    tAntUSBStick* stick = openStick(0);
    ASSERT_TRUE(stick);
    auto link = std::make_unique<tAntDevice>(0, 7, AntUSBSticks);
    auto other = std::make_unique<tAntDevice>(1, 8, AntUSBSticks);
    link->StartOpenChannel(kGauge, 5, 1, false, kRf, 4.0);
    ASSERT_TRUE(waitAntMessage(aeChannelOpened, 7));

    // Every value asks for the next one, from the library thread.
    sink.setHook([&](const RecordingAntSink::ChannelEvent& e) {
        if (e.code == aceRxAcknowledged) link->SendAnforder(1);
        link->SetBroadCastBuf(std::span(e.rx).first(8));
    });
    link->SendAnforder(1);
    ASSERT_TRUE(sink.waitForEvent([](const auto& e) { return e.code == aceRxAcknowledged; }, 5));
    other->StartOpenChannel(kGauge + 1, 5, 1, false, kRf, 4.0);

    stick->Close();
    EXPECT_FALSE(stick->IsOpen());
    // The library's thread has ended: nothing arrives any more.
    const auto seen = sink.channelEvents().size();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(sink.channelEvents().size(), seen);
    sink.setHook({});
    link.reset();
    other.reset();
    AntUSBSticks.Free(0);
    EXPECT_EQ(AntUSBSticks.Get(0), nullptr);
}

TEST_F(AntUSBStickTest, RandomTrafficFromTheStickLeavesItWorking) {
    tAntUSBStick* stick = openStick(0);
    ASSERT_TRUE(stick);
    tAntDevice link(0, 7, AntUSBSticks);
    const std::uint8_t ids[] = {0x40, 0x4E, 0x4F, 0x61, 0x6F, 0x01, 0xFF};
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::mt19937 random(seed);
        for (int frame = 0; frame < 10; ++frame) {
            Bytes data(random() % 13);
            for (auto& b : data) b = static_cast<std::uint8_t>(random());
            // Mostly channels that exist, some that do not.
            if (!data.empty() && random() % 4 != 0) data[0] %= 8;
            sim->sendFrame(ids[random() % std::size(ids)], data);
        }
    }
    // Whatever the stick said, the link still opens and the serial stays a serial.
    sim->sendFrame(0x61, {0x1A, 0x2B, 0x3C, 0x4D});
    ASSERT_TRUE(waitUntil([&] { return stick->sSerialNo() == "1A-2B-3C-4D"; }));
    ASSERT_TRUE(waitUntil([&] { return stick->ActionReady(); }));
    stick->CancelAktAction();
    link.StartOpenChannel(kGauge, 5, 1, false, kRf, 4.0);
    EXPECT_TRUE(waitAntMessage(aeChannelOpened, 7));
}

// An idle stick's worker sleeps instead of looking every millisecond; a
// queued action wakes it, and the answer that ends a running transfer does.
TEST_F(AntUSBStickTest, AnIdleWorkerSleepsUntilAnActionIsQueuedOrEnded) {
    sim->addGauge(scriptedGauge(kGauge, {{valuePayload()}}));
    tAntUSBStick* stick = openStick(0);
    ASSERT_TRUE(stick);
    tAntDevice link(0, 7, AntUSBSticks);
    link.StartOpenChannel(kGauge, 5, 1, true, kRf, 4.0);
    ASSERT_TRUE(waitAntMessage(aeChannelOpened, 7));
    ASSERT_TRUE(waitUntil([&] { return stick->ActionReady(); }));

    const std::uint64_t before = stick->WorkerPasses();
    std::this_thread::sleep_for(1s);
    EXPECT_LE(stick->WorkerPasses() - before, 5u) << "idle: not a pass every millisecond";

    // The request goes out and its transfer ends well within the idle bound.
    const auto start = std::chrono::steady_clock::now();
    link.SendAnforder(1);
    ASSERT_TRUE(waitAntMessage(aeAckSendCompleted, 7));
    ASSERT_TRUE(waitUntil([&] { return stick->ActionReady(); }));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 900ms);
    quiesce(stick);
}

// After its action the worker sleeps until it is needed: a broadcast (ended
// by the worker itself) costs one pass, a null transfer two (sending it, and
// the outcome that ends it), not one more pass a millisecond later that
// finds nothing to do.
TEST_F(AntUSBStickTest, AfterItsActionTheWorkerSleepsUntilWoken) {
    sim->addGauge(scriptedGauge(kGauge));
    tAntUSBStick* stick = openStick(0);
    ASSERT_TRUE(stick);
    tAntDevice link(0, 7, AntUSBSticks);
    ASSERT_TRUE(openGaugeChannel(link));
    ASSERT_TRUE(waitUntil([&] { return stick->ActionReady(); }));

    struct Case {
        const char* what;
        std::function<void(std::uint8_t round)> queue;
        std::function<bool(std::uint8_t round)> done;
        std::uint64_t passesEach;
    };
    const Case cases[] = {
        {"broadcast",
         [&](std::uint8_t round) {
             link.SetBroadCastBuf(std::array<std::uint8_t, 10>{round, 1, 2, 3, 4, 5, 6, 7, 0, 0});
         },
         [&](std::uint8_t round) {
             return sim->waitForMessage(0x4E, {0, round}, kWokenBound);
         },
         1},
        {"null transfer", [&](std::uint8_t) { link.SendNullBytes(); },
         [&](std::uint8_t round) {
             return sink.waitForEvent([](const auto& e) { return e.code == aceTransferTxCompleted; }, round,
                                      kWokenBound);
         },
         2},
    };
    constexpr std::uint8_t kRounds = 10;
    for (const Case& c : cases) {
        const std::uint64_t before = stick->WorkerPasses();
        for (std::uint8_t round = 1; round <= kRounds; ++round) {
            c.queue(round);
            ASSERT_TRUE(c.done(round)) << c.what << " " << int{round};
            ASSERT_TRUE(waitUntil([&] { return stick->ActionReady(); }, kWokenBound)) << c.what;
            // Spaced out, so that a pass a millisecond after the action
            // would come before the next one is queued.
            std::this_thread::sleep_for(20ms);
        }
        // One idle-bound pass may fall into the rounds.
        EXPECT_LE(stick->WorkerPasses() - before, kRounds * c.passesEach + 1) << c.what;
    }
    quiesce(stick);
}

TEST(AntChannelPeriod, IsThePeriodOfTheRateRoundedToEven) {
    struct Case {
        double msgFreq;
        std::uint16_t period;
    };
    const Case cases[] = {
        {4.0, 8192},  {2.0, 16384},       {0.0, 8192},        {-1.0, 8192},
        {3.0, 10923}, {32768.0 / 2.5, 2}, {32768.0 / 3.5, 4}, {0.1, 65535},
    };
    for (const Case& c : cases) EXPECT_EQ(tAntUSBStick::ChannelPeriod(c.msgFreq), c.period) << c.msgFreq;
}

}  // namespace
}  // namespace quorix::test
