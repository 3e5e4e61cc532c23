// Device fields that a worker (or a radio event) writes while the main thread
// reads them, each exercised by a real device worker while this thread
// reads and writes the same fields the way the main thread does: formatting
// and sending values, the spreadsheet cycle, radio value events and closes.
// Under ThreadSanitizer every unsynchronised field here is a report.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "engine/box/BoxProtocol.h"
#include "engine/devicelinks/DeviceLinkOps.h"
#include "engine/catalogue/DeviceParsIni.h"
#include "engine/valuetext/DeviceValueText.h"
#include "engine/workers/DeviceWorkEnv.h"
#include "engine/workers/DeviceWorkers.h"
#include "engine/device/FairnessGate.h"
#include "engine/devicelinks/RS232Device.h"
#include "engine/radio/RadioEvents.h"
#include "engine/cycle/RequestSender.h"
#include "engine/dispatch/ValueDispatchTargets.h"
#include "engine/cycle/WorkCycle.h"
#include "foundation/Clock.h"
#include "foundation/HeadlessMainLoop.h"
#include "foundation/RecordingPoster.h"
#include "foundation/WindowMessages.h"
#include "links/fm2/FM2Device.h"
#include "links/ftdi/FtDevice.h"
#include "platform/serial/ComPortMap.h"
#include "platform/serial/TermiosSerialPort.h"
#include "sim/ftdi/SimFtBus.h"
#include "sim/gaugesim/GaugeSimulator.h"
#include "tests/engine/workers/WorkerTestSupport.h"

namespace quorix {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kPartNumber = 123456789;
constexpr std::uint32_t kSerialNumber = 12345678;
constexpr std::string_view kListedType = "Dornatrix 5301W";

class RadioHost final : public tRadioEventHost {
  public:
    bool RfAutoDisconnect() const override { return false; }
    std::string StrErrMaxMin() const override { return "Max/Min error"; }
    std::string StrErrSenderOff() const override { return "Transmitter off"; }
    void AutoDisconnect(tDevice&) override {}
    void ResendIdWrite(tDevice&, tDeviceAction) override {}
};

// Devices run by real workers on the real clock; this thread stands in for
// the main thread.
class DeviceFieldRaces : public ::testing::Test, protected test::WorkerTestEnv {
  protected:
    void SetUp() override { BindRequestSender(env); }

    // Runs the workers while `mainStep` is repeated on this thread, until it
    // returns true or the bound has passed. The workers are joined before
    // returning, so the test may then read every field freely.
    bool RunWorkersWhile(const std::function<bool()>& mainStep, std::chrono::milliseconds bound = 10s) {
        tDeviceWorkers workers(set, gate, loop,
                               [this](tDevice& d, int idx) { return DeviceWorkerPass(d, idx, env); });
        workers.StartAllThreads();
        const auto until = std::chrono::steady_clock::now() + bound;
        bool done = false;
        while (!done && std::chrono::steady_clock::now() < until) {
            done = mainStep();
            if (!done) std::this_thread::yield();
        }
        EXPECT_TRUE(workers.StopAllThreads());
        workers.JoinAll();
        return done;
    }

    // What the main thread takes from a device to format, show and send one
    // of its values (no lock of the device's taken here).
    static void ReadAsMainThread(const tDevice& d, tParamDevice& param, BoxValue& box) {
        param = ParamDeviceOf(d);
        box = BoxValueOf(d);
        (void)d.CanNullen();
        (void)d.CanMaxMinAnforder();
    }
};

// A TS-form gauge on a serial port: the worker reads its identity, takes the
// type from the part-number list and reads its version, while the main
// thread formats values and asks what the gauge can do.
TEST_F(DeviceFieldRaces, IdentityTypeAndVersionReadByTheWorker) {
    GaugeSimulator sim;
    GaugeProfile profile = *GaugeProfile::byName("Opto Duplex");
    profile.commands = {
        {"ID?\r", "T " + std::to_string(kPartNumber) + " S " + std::to_string(kSerialNumber) + "\r"},
        {"VER?\r", "VER 1_23\r"}};
    const std::size_t gauge = sim.addGauge(profile);
    ComPortMap map;
    map.set(1, sim.slavePath(gauge));
    tDevicePars pars;
    pars.LstPartNumbers.Add(std::string(kListedType), static_cast<std::int32_t>(kPartNumber));
    pars.LstPartNumbers.Sort();
    env.DevicePars = &pars;

    tRS232_Device port(0, 1, std::make_unique<TComm>(std::make_unique<TermiosSerialPort>(), map));
    tDevice& d = set.Add(itRS232, LinkRefOf(&port), context);
    d.RS232Device = &port;
    d.SetDescription(test::Catalogue(), test::DescrIndex(itRS232, "Opto Duplex"));
    // A gauge that reports its identity in the TS form.
    tDeviceDescr descr(*d.DeviceDescr);
    descr.Data.DeviceId = 15;
    d.DeviceDescr = &descr;
    d.NewCreated = false;
    ASSERT_TRUE(DeviceOpen(d, 1, false, link));

    tParamDevice param;
    BoxValue box;
    const bool read = RunWorkersWhile([&] {
        ReadAsMainThread(d, param, box);
        return param.DeviceType == kListedType && box.partNumber == kPartNumber &&
               box.serialNumber == kSerialNumber && d.Firmware == 123;
    });
    EXPECT_TRUE(read) << "type '" << param.DeviceType << "', part " << box.partNumber << ", serial "
                      << box.serialNumber << ", firmware " << d.Firmware;
    EXPECT_TRUE(d.IdReaded);
    EXPECT_EQ(d.DeviceType, kListedType);
    EXPECT_EQ(poster.messagesOf(WM_DEVICETYPE).size(), 1u);
    DeviceClose(d, false, link);
}

// A byte-frame gauge on an FTDI cable: the worker puts it back to continuous
// sending (clearing the stopped cycle) and takes the unit from its status
// frames, while the main thread formats its values and stops and checks the
// spreadsheet cycle.
TEST_F(DeviceFieldRaces, ByteFrameUnitAndCycleStopOfTheWorker) {
    SimFtBus bus{systemClock()};
    auto peer = std::make_shared<SimFtScriptedPeer>();
    // Asked to send continuously, the gauge first reports its status: 0x04,
    // it measures in inch.
    peer->on(std::string(kFrameContinuousRequest.begin(), kFrameContinuousRequest.end()),
             std::string("\x60\x04\xC0", 3));
    const int byteFrameGauge = test::DescrIndex(itFTD2USB, "946TAu");
    ASSERT_GT(byteFrameGauge, 0);
    auto cable = bus.plug("FT1", "946TAu");
    cable->setPeer(peer);
    std::uint32_t count = 0;
    bus.listNumber(count);
    tFT_Device ft(bus, 0, 4096, 4096, [](std::chrono::milliseconds) {});

    tDevice& d = set.Add(itFTD2USB, LinkRefOf(&ft), context);
    d.FTDevice_ = &ft;
    d.SetDescription(test::Catalogue(), byteFrameGauge);
    tDeviceDescr descr(*d.DeviceDescr);
    descr.Data.DoReset = false;
    descr.Data.AnforderCTS = false;
    d.DeviceDescr = &descr;
    d.NewCreated = false;
    ASSERT_EQ(ParamDeviceOf(d).Format.ValUnit, vuMm);
    ASSERT_TRUE(DeviceOpen(d, 1, false, link));
    d.NextAction = daNone;

    tParamDevice param;
    BoxValue box;
    int stops = 0;
    const bool inch = RunWorkersWhile([&] {
        ReadAsMainThread(d, param, box);
        // The spreadsheet output ends a cycle; the value window looks.
        if (!d.CycleStopped) {
            d.CycleStopped = true;
            ++stops;
        }
        return param.Format.ValUnit == vuInch && box.inch && stops > 0;
    });
    EXPECT_TRUE(inch);
    EXPECT_EQ(ParamDeviceOf(d).Format.ValUnit, vuInch);

    DeviceClose(d, false, link);
}

// An FM2 gauge: the worker watches the sender's silence and takes commands
// over while the main thread hands it values from the radio, closes it and
// opens it again.
TEST_F(DeviceFieldRaces, FM2ConnectionAndLastValueOfTheMainThread) {
    tFM2Device fm2(0, 0, {});
    tDevice& d = set.Add(itFM2, tLinkRef{nullptr, tTypedLink{&fm2}}, context);
    ASSERT_EQ(d.FM2Device, &fm2);
    d.SetDescription(test::Catalogue(), test::DescrIndex(itFM2, "FM2"));
    d.NewCreated = false;
    d.RequestTimeout = 1;
    // Opened with its transceiver: marked open and connected the way the
    // open does.
    d.IsOpen = true;
    fm2.IsConnected = true;

    RadioHost host;
    tRadioEvents events(poster, systemClock(), loop, host, context);
    int values = 0;
    const bool ran = RunWorkersWhile([&] {
        d.NextAction = daAnforder1;
        events.HandleFM2Message(d, fmeNewValue, "+012.345");
        ++values;
        if (values % 16 == 0) {
            DeviceClose(d, false, link);
            d.IsOpen = true;
            fm2.IsConnected = true;
        }
        std::this_thread::sleep_for(1ms);
        return values >= 200;
    });
    EXPECT_TRUE(ran);
    EXPECT_TRUE(d.SenderOn);
    const std::uint64_t lastValue = fm2.LastValTick;
    EXPECT_GT(lastValue, 0u);
}

}  // namespace
}  // namespace quorix
