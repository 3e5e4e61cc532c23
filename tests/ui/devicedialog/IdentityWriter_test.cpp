// Writing a part and a serial number into an ANT gauge in service mode: the
// device's worker sends the commands through the real ANT library to the
// stick simulator, where a gauge stores what it is sent and reports it back.
#include "ui/devicedialog/sections/IdentityWriter.h"

#include <gtest/gtest.h>

#include <atomic>

#include "engine/device/Device.h"
#include "tests/engine/datamodule/radio/DataModuleRadioFixture.h"
#include "tests/foundation/WaitUntil.h"

namespace quorix::test {
namespace {

using Payload = sim::AntStickSimulator::Payload;

std::uint32_t Le32(const Payload& p, int at) {
    return static_cast<std::uint32_t>(p[at]) | (static_cast<std::uint32_t>(p[at + 1]) << 8) |
           (static_cast<std::uint32_t>(p[at + 2]) << 16) | (static_cast<std::uint32_t>(p[at + 3]) << 24);
}

// A gauge that stores the identity it is written and reports it when asked.
struct StoringGauge {
    std::atomic<std::uint32_t> teile{1111111};
    std::atomic<std::uint32_t> ser{22222222};
    std::atomic<bool> tookTeile{false};
    std::atomic<bool> answersId{true};
    // The part number's write is confirmed with an answer (any data ends
    // the command in the worker); the serial number's never is.
    std::atomic<bool> confirmsTeile{false};

    sim::AntStickSimulator::Gauge gauge(std::uint16_t number) {
        sim::AntStickSimulator::Gauge g;
        g.deviceNumber = number;
        g.deviceType = 4;
        g.transmissionType = 1;
        g.onCommand = [this](const Payload& p) -> std::vector<Payload> {
            if (p[2] == 'T') {
                teile = Le32(p, 3);
                tookTeile = true;
                if (confirmsTeile) return {p};
            } else if (p[2] == 'S') {
                ser = Le32(p, 3);
            } else if (p[2] == 'I' && answersId) {
                Payload id{};
                for (int i = 0; i < 4; ++i) {
                    id[i] = static_cast<std::uint8_t>(teile.load() >> (8 * i));
                    id[4 + i] = static_cast<std::uint8_t>(ser.load() >> (8 * i));
                }
                return {id};
            }
            return {};
        };
        return g;
    }
};

class IdentityWrite : public DataModuleRadioTest {
  protected:
    void TearDown() override {
        if (d) d->StopAllDevices(true);
        DataModuleRadioTest::TearDown();
    }
    // The data module, its stick on the same clock as the device, so the
    // quiet time an ANT command waits for runs on it too.
    TD& MakeOnOneClock() {
        tDataModuleEnv e = radioEnv();
        auto setup = e.antStickSetup;
        e.antStickSetup = [this, setup] {
            tAntUSBStick::Setup s = setup();
            s.clock = &clock;
            return s;
        };
        d = std::make_unique<TD>(e);
        d->SetMessplatz(kMessplatz);
        poster.deliver = [this](const WindowMessage& m) {
            if (!d) return;
            if (tDevice* device = d->Radio().DeviceOf(m)) d->Radio().HandleAntMessage(*device, m.wParam);
        };
        return *d;
    }
    // Steps the write on the clock until it ends, bounded.
    bool Run(IdentityWriter& w, const std::function<void()>& each = {}) {
        for (int i = 0; i < 3000; ++i) {
            if (!w.Step()) return true;
            // The stick, its gauge and the worker run in real time: the
            // clock moves no faster, so a loaded machine does not turn a
            // slow answer into a time-out.
            loop.pumpFor(std::chrono::milliseconds(10));
            if (each) each();
            clock.advance(10);
        }
        return !w.Step();
    }
};

// Where the write stalls: the device's worker stops (it takes no further
// command), the gauge does not answer the identity request, or the radio
// link goes deaf; or the gauge takes the serial number without confirming
// it, so that the worker is still inside its write when the write's wait
// runs out.
enum class Stall { Nowhere, BeforeTeile, AfterTeile, NoIdAnswer, DeafRadio, SerUnconfirmed };

struct WriteCase {
    const char* name;
    Stall stall;
    IdWriteOutcome outcome;
    tDeviceAction failedAt;
    std::uint32_t teile;  // what the gauge holds afterwards
    std::uint32_t ser;
};

class IdentityWriteSteps : public IdentityWrite, public testing::WithParamInterface<WriteCase> {
  protected:
    // The simulated stick's thread answers the devices' commands from the
    // gauge, also those of the close in TearDown: the gauge lives as long
    // as the case's fixture, not only its body.
    StoringGauge stored;
};

TEST_P(IdentityWriteSteps, EachStepIsBoundedAndAFailureSaysHowFarItGot) {
    const WriteCase& c = GetParam();
    const std::uint16_t number = GaugeNumber(1);
    sim.addGauge(stored.gauge(number));
    TD& td = MakeOnOneClock();
    BuildAnt(td);
    tDevice& dev = NewAntDevice(4);
    ASSERT_EQ(dev.CanId(), ciBoth);
    ASSERT_TRUE(OpenChannel(dev));
    td.StartThread(dev.LstDeviceIndex);
    const int idx = dev.LstDeviceIndex;
    if (c.stall == Stall::BeforeTeile) td.StopThread(idx);
    if (c.stall == Stall::DeafRadio) sim.failNextAcks(number, 100000);
    if (c.stall == Stall::NoIdAnswer) stored.answersId = false;
    if (c.stall == Stall::SerUnconfirmed) {
        stored.confirmsTeile = true;
        // The worker repeats the unconfirmed write longer than the dialog
        // waits for it.
        dev.ANT_ECO = true;
    }
    bool stalled = false;
    // The serial number's write was running when its wait ran out.
    bool inWriteAtTimeout = false;
    std::uint64_t serStart = 0;

    IdentityWriter writer(dev, clock, [&] { td.Workers().Wake(idx); });
    ASSERT_TRUE(writer.Start(ciBoth, 4711, 815));
    EXPECT_FALSE(writer.Start(ciBoth, 1, 1)) << "one write at a time";
    ASSERT_TRUE(Run(writer, [&] {
        if (dev.AktAction.load() == daSetSerNr) {
            if (serStart == 0) serStart = clock.nowMs();
            if (clock.nowMs() - serStart >= kIdCommandWaitMs - 20) inWriteAtTimeout = true;
        }
        if (stalled) return;
        // The part number is stored and its command ended: the pause before
        // the serial number runs.
        if (c.stall == Stall::AfterTeile && stored.teile == 4711u && dev.AktAction.load() == daNone &&
            dev.NextAction.load() == daNone) {
            td.StopThread(idx);
            stalled = true;
        }
    }));
    if (c.stall == Stall::SerUnconfirmed) {
        EXPECT_TRUE(inWriteAtTimeout) << "the worker had ended the write before its wait ran out";
    }
    if (c.stall == Stall::DeafRadio) {
        // The radio gives up on a write it cannot deliver without a
        // time-out; the identity read back still tells it was not written.
        EXPECT_NE(writer.Outcome(), IdWriteOutcome::Written);
    } else {
        EXPECT_EQ(writer.Outcome(), c.outcome);
        EXPECT_EQ(static_cast<int>(writer.FailedAt()), static_cast<int>(c.failedAt));
    }
    EXPECT_EQ(stored.teile.load(), c.teile);
    EXPECT_EQ(stored.ser.load(), c.ser);
    // The counting serial number moves on only after a whole write.
    EXPECT_EQ(writer.DoAutoIncrAntSerNr, c.outcome == IdWriteOutcome::Written);
    // A command that timed out is withdrawn; one the worker was running it
    // ends through its own abort (the main thread never clears the running
    // command under the worker's feet).
    EXPECT_TRUE(WaitUntil([&] { return dev.NextAction.load() == daNone && dev.AktAction.load() == daNone; }))
        << "next " << dev.NextAction.load() << " running " << dev.AktAction.load();
    if (c.outcome == IdWriteOutcome::Written) {
        EXPECT_EQ(dev.IdTeileNr.load(), 4711u);
        EXPECT_EQ(dev.IdSerienNr.load(), 815u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    IdentityWrite, IdentityWriteSteps,
    testing::Values(
        WriteCase{"Written", Stall::Nowhere, IdWriteOutcome::Written, daNone, 4711, 815},
        WriteCase{"StallAtPartNumber", Stall::BeforeTeile, IdWriteOutcome::TimedOut, daSetTeileNr, 1111111,
                  22222222},
        WriteCase{"StallBetweenTheWrites", Stall::AfterTeile, IdWriteOutcome::HalfWritten, daSetSerNr, 4711,
                  22222222},
        // The worker gives up waiting for the answer: no identity to compare.
        WriteCase{"NoIdentityAnswer", Stall::NoIdAnswer, IdWriteOutcome::NotConfirmed, daGetId, 4711, 815},
        WriteCase{"DeafRadio", Stall::DeafRadio, IdWriteOutcome::TimedOut, daNone, 1111111, 22222222},
        // The worker is still writing the serial number when the wait runs
        // out: it takes the abort before the identity is asked for, and the
        // identity read back shows the gauge took the number after all.
        WriteCase{"SerialNumberUnconfirmed", Stall::SerUnconfirmed, IdWriteOutcome::Written, daNone, 4711,
                  815}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorix::test
