// The data module's ANT side on a simulated stick: the device-set
// generation on the stick's messages, and the part-number write to a gauge
// that confirms nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "engine/device/Device.h"
#include "engine/devicelinks/DeviceLinkOps.h"
#include "tests/engine/datamodule/radio/DataModuleRadioFixture.h"

namespace quorix::test {
namespace {

using namespace std::chrono_literals;

// The stick outlives a rebuild of the set, and a channel event of the
// former set names its device by a number a device of the new set may carry.
// Every WM_ANTMESSAGE therefore carries the generation of the set it was
// posted for, and the main thread finds no device for one of an older set.
TEST_F(DataModuleRadioTest, StickMessagesCarryTheGenerationOfTheirSet) {
    AddGauge(GaugeNumber(1), 4);
    TD& td = Make();
    BuildAnt(td);
    tAntUSBStick* stick = AntUSBSticks.Get(0);
    ASSERT_NE(stick, nullptr);
    tDevice& ant = NewAntDevice(4);
    ASSERT_TRUE(OpenChannel(ant));
    const std::uint64_t first = td.Generation();
    auto stamps = [&] {
        std::vector<std::uint64_t> out;
        for (const auto& m : poster.recorded.messagesOf(WM_ANTMESSAGE)) out.push_back(m.generation);
        poster.recorded.clear();
        return out;
    };
    const auto before = stamps();
    ASSERT_FALSE(before.empty());
    EXPECT_NE(first, 0u) << "0 is what an unstamped message carries";
    EXPECT_TRUE(std::all_of(before.begin(), before.end(), [&](auto g) { return g == first; }));

    // The rebuild puts a wired gauge at the number the ANT device had. The
    // channel's close, queued by the clear, is out before it.
    td.ClearDevices();
    ASSERT_TRUE(loop.pumpUntil([&] { return stick->ActionReady(); }, 5s));
    poster.recorded.clear();
    com12 = {1};
    BuildAnt(td);
    ASSERT_EQ(td.LstDevices.Count(), 2);
    tDevice& wired = td.LstDevices.At(0);
    ASSERT_EQ(wired.InterfaceType_, itRS232);
    tDevice& reloaded = td.LstDevices.At(1);
    ASSERT_EQ(reloaded.InterfaceType_, itANT_);
    const std::uint64_t second = td.Generation();
    ASSERT_NE(second, first);

    WindowMessage stale;
    stale.msg = WM_ANTMESSAGE;
    stale.wParam = aeChannelClosed;
    stale.lParam = 0;
    stale.generation = first;
    EXPECT_EQ(td.Radio().DeviceOf(stale), nullptr);

    reloaded.TypeID = 4;
    ASSERT_TRUE(OpenChannel(reloaded));
    const auto after = stamps();
    ASSERT_FALSE(after.empty());
    EXPECT_TRUE(std::all_of(after.begin(), after.end(), [&](auto g) { return g == second; }));
}

// A gauge that cannot report its identity keeps the part and serial numbers
// the operator gave it in the station file. A rebuild with its channel open
// keeps them: the clear saves the running set before the channel's close
// forgets the identity (which a gauge that reports it reads again).
TEST_F(DataModuleRadioTest, ARebuildKeepsTheTypedIdentityOfAnOpenGaugeThatCannotReportIt) {
    AddGauge(GaugeNumber(1), 4);
    TD& td = Make();
    BuildAnt(td);
    tDevice& dev = NewAntDevice(4);
    dev.GeraeteOption = 0;
    dev.SetPars(td);
    ASSERT_EQ(dev.CanId(), ciNone);
    dev.IdTeileNr = 4711;
    dev.IdSerienNr = 815;
    ASSERT_TRUE(OpenChannel(dev));
    ASSERT_TRUE(dev.IsOpen.load());

    td.ClearDevices();
    ASSERT_TRUE(td.TmpSaved);
    BuildAnt(td);
    ASSERT_EQ(td.LstDevices.Count(), 1);
    const tDevice& reloaded = td.LstDevices.At(0);
    ASSERT_EQ(reloaded.InterfaceType_, itANT_);
    ASSERT_EQ(reloaded.CanId(), ciNone);
    EXPECT_EQ(reloaded.IdTeileNr, 4711u);
    EXPECT_EQ(reloaded.IdSerienNr, 815u);
}

// An ANT link event that reaches a device of another kind (an unstamped
// one, or one whose set check was passed) leaves it alone.
// A suspend handled while the build waits for its stick to open clears the
// set and frees the sticks under the build: the build looks at the freed
// sticks no more and adds nothing to the cleared set; the resume's build
// makes the stick anew, and its gauges work.
TEST_F(DataModuleRadioTest, ASuspendWhileTheStickOpensLeavesTheBuildNothingToAddTo) {
    AddGauge(GaugeNumber(1), 4);
    com12 = {1};
    TD& td = Make();
    bool suspended = false;
    loop.post([&] {
        suspended = true;
        td.ClearDevices();
        td.FreeAllAntUsbSticks_();
    });
    BuildAnt(td);
    ASSERT_TRUE(suspended) << "the build did not wait for its stick";
    EXPECT_EQ(td.LstDevices.Count(), 0) << "devices were added to the cleared set";
    EXPECT_EQ(td.CreatedAntUsbStickCount, 0) << "freed sticks are counted as made";
    EXPECT_EQ(AntUSBSticks.Get(0), nullptr);

    BuildAnt(td);
    ASSERT_NE(AntUSBSticks.Get(0), nullptr);
    EXPECT_EQ(td.CreatedAntUsbStickCount, 1);
    ASSERT_EQ(td.LstDevices.Count(), 1);
    tDevice& ant = NewAntDevice(4);
    EXPECT_TRUE(OpenChannel(ant));
}

TEST_F(DataModuleRadioTest, AnAntEventForAWiredGaugeChangesNothing) {
    com12 = {1};
    TD& td = Make();
    BuildAnt(td);
    ASSERT_EQ(td.LstDevices.Count(), 1);
    tDevice& wired = td.LstDevices.At(0);
    ASSERT_EQ(wired.InterfaceType_, itRS232);
    wired.IsOpen = true;
    td.Radio().HandleAntMessage(wired, aeChannelClosed);
    EXPECT_TRUE(wired.IsOpen.load());
    wired.IsOpen = false;
    td.Radio().HandleAntMessage(wired, aeChannelOpened);
    EXPECT_FALSE(wired.IsOpen.load());
    wired.AktAction = daSetSerNr;
    td.Radio().HandleAntMessage(wired, aeAckSendFailed);
    EXPECT_EQ(wired.ANT_TryCount.load(), 0);
    EXPECT_EQ(wired.AktAction.load(), daSetSerNr);
}

// A part or serial number write that the gauge never confirms goes out three
// times at most: the first send and two more after failed transfers, then
// the write ends. The device's worker, the stick and the main thread run as
// in the program; the device's clock runs on 20 s per write while the gauge
// stays deaf.
TEST_F(DataModuleRadioTest, AnUnconfirmedIdentityWriteIsSentThreeTimesAtMost) {
    const std::uint16_t number = GaugeNumber(1);
    AddGauge(number, 4);
    TD& td = Make();
    BuildAnt(td);
    tDevice& dev = NewAntDevice(4);
    ASSERT_EQ(dev.CanId(), ciBoth);
    ASSERT_TRUE(OpenChannel(dev));
    tAntUSBStick* stick = AntUSBSticks.Get(0);
    ASSERT_NE(stick, nullptr);
    sim.failNextAcks(number, 100000);
    td.StartThread(dev.LstDeviceIndex);
    dev.NewIdTeileNr = 4711;
    dev.NewIdSerienNr = 815;

    // The stick's acknowledged sends and their outcomes, as it posts them.
    const auto ackEvents = [&](std::initializer_list<std::int32_t> events) {
        const auto posted = poster.recorded.messagesOf(WM_ANTMESSAGE);
        return std::count_if(posted.begin(), posted.end(), [&](const auto& m) {
            return std::find(events.begin(), events.end(), m.wParam) != events.end();
        });
    };
    const auto ackSends = [&] { return ackEvents({aeAckSendStarted}); };
    const auto ackOutcomes = [&] {
        return ackEvents({aeAckSendCompleted, aeAckSendFailed, aeAckSendFailedToStart});
    };

    struct Case {
        tDeviceAction write;
        std::uint8_t letter;  // P2 of the write message
    };
    for (const Case c : {Case{daSetTeileNr, 'T'}, Case{daSetSerNr, 'S'}}) {
        SCOPED_TRACE(ActionName(c.write));
        auto writes = [&] {
            const auto received = sim.received();
            return std::count_if(received.begin(), received.end(), [&](const auto& m) {
                return m.id == 0x4F && m.data.size() > 3 && m.data[3] == c.letter;
            });
        };
        dev.NextAction = c.write;
        td.Workers().Wake(dev.LstDeviceIndex);
        ASSERT_TRUE(loop.pumpUntil([&] { return writes() >= 1; }, 5s));
        for (int step = 0; step < 400 && writes() <= 3; ++step) {
            // The stick's bound for a send and the device's answer wait run
            // on the device's clock; neither may run out while a send waits
            // on the stick or the gauge's refusal is still on its way,
            // however slowly the threads run here: the clock moves on only
            // once the stick has nothing to do and every acknowledged send
            // has its outcome.
            ASSERT_TRUE(loop.pumpUntil([&] { return stick->IsNoAction() && ackOutcomes() >= ackSends(); }, 20s))
                << "a send had no outcome";
            clock.advance(50);
            loop.pumpFor(2ms);
        }
        EXPECT_EQ(writes(), 3) << "the first send and two more";
        EXPECT_EQ(dev.AktAction.load(), daNone);
        EXPECT_EQ(dev.NextAction.load(), daNone);
    }
    EXPECT_TRUE(td.StopThread(dev.LstDeviceIndex));
}

}  // namespace
}  // namespace quorix::test
