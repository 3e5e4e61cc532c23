/*
 * A test fixture that builds one device at a time on an RS-232 fake line, a simulated FTDI cable
 * or an ANT stick, each bound to a description the fixture owns. Every builder resets the previous
 * device before making the next one, so the old device never points at a freed description or
 * link. The link env's sleep records each pause and advances the fake clock, so timed waits cost
 * no real time. Members depend on their declaration order: link uses poster and context.clock, env
 * uses link and context, and bus uses the clock. Helpers read the recorded window messages and the
 * queued answers.
 */
#pragma once

// A device on a fake link with a fake clock, and a driver that runs passes
// of its work cycle while the clock moves on.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/device/Device.h"
#include "engine/devicelinks/DeviceLinkOps.h"
#include "engine/workers/DeviceWorkEnv.h"
#include "engine/devicelinks/RS232Device.h"
#include "engine/cycle/WorkCycle.h"
#include "foundation/DiagLog.h"
#include "foundation/RecordingPoster.h"
#include "foundation/WindowMessages.h"
#include "links/ant/AntDevice.h"
#include "links/ant/AntUSBSticks.h"
#include "links/ftdi/FtDevice.h"
#include "links/serial/TComm.h"
#include "platform/serial/ComPortMap.h"
#include "platform/serial/FakeSerialPort.h"
#include "sim/ftdi/SimFtBus.h"
#include "tests/engine/device/DeviceTestSupport.h"

namespace quorix::test {

// Records the modem line changes the program makes on a simulated cable.
class LinePeer final : public SimFtPeer {
  public:
    // One record per modem line call, in call order.
    struct Change {
        bool dtr;
        bool rts;
    };
    // Written bytes are ignored here; the cable itself keeps them for written().
    void onWrite(SimFtDevice&, const std::vector<std::uint8_t>&) override {}
    void onModemLines(SimFtDevice&, bool dtr, bool rts) override {
        // The mutex guards changes against concurrent callbacks.
        std::lock_guard lock(mutex);
        changes.push_back({dtr, rts});
    }
    std::mutex mutex;
    std::vector<Change> changes;
};

// A plain text gauge description; tests change what they need.
inline rDeviceDescr TextGauge() {
    // Text request "?\r", answers ending at CR, a 500-tick answer wait, and description id 2.
    rDeviceDescr d;
    d.KabelKennung = "Test";
    d.DeviceClass = dcMessgeraet;
    d.DeviceId = 2;
    d.Baudrate = bd_9600;
    d.ByteSize = bs_8;
    d.Parity = pNone;
    d.EnterTimeout = 0;
    d.AnforderMode = afString;
    d.AnforderString = "?\r";
    d.AntwortMode = awString;
    d.AntwortEndChars = "\r";
    d.AntwortWaitTicksDefault = 500;
    return d;
}

class CycleRig : public ::testing::Test {
  protected:
    // A start well past zero. With it, Make's 2-second slot is 100000 / 2000 = 50.
    static constexpr std::uint64_t kStart = 100'000;

    CycleRig() {
        // Advances by the difference so the clock reads exactly kStart, whatever the fake context
        // starts at.
        context.clock.advance(kStart - context.clock.nowMs());
        // Port 1 maps to a fake path; the FakeSerialPort built in Serial talks to line.
        map.set(1, "/dev/fake-com1");
    }

    // Diagnosis is switched off again, so a test that turned it on does not affect later tests.
    ~CycleRig() override { FrmDiag().Diagnose = false; }

    std::uint64_t Now() const { return context.clock.nowMs(); }

    // A device past its start quiet time, bound to `descr`.
    tDevice& Make(tInterfaceType_ kind, tLinkRef ref, rDeviceDescr descr) {
        // The description is replaced before the new device exists; every caller resets device
        // first, so no live device points at the old one.
        description = std::make_unique<tDeviceDescr>(std::move(descr));
        device = std::make_unique<tDevice>(kind, ref, 0, 0, context);
        device->DeviceDescr = description.get();
        device->LstDeviceDescrIndex = 1;
        device->NewCreated = false;
        // Puts the device in the current 2-second slot: at kStart that is slot 50.
        device->OldSek = Now() / 2000;
        return *device;
    }

    tDevice& Serial(rDeviceDescr descr) {
        device.reset();
        // Each call builds a new port on whatever line currently holds, so a test that swaps line
        // first gets a fresh write record.
        rs232 = std::make_unique<tRS232_Device>(
            0, 1, std::make_unique<TComm>(std::make_unique<FakeSerialPort>(line), map));
        tDevice& d = Make(itRS232, LinkRefOf(rs232.get()), std::move(descr));
        d.RS232Device = rs232.get();
        EXPECT_TRUE(DeviceOpen(d, 1, true, link));
        return d;
    }

    tDevice& Ftdi(rDeviceDescr descr, std::string type = {}) {
        device.reset();
        ft.reset();
        // The previous cable is unplugged and a new one is plugged with a rising serial, FT1, FT2
        // and so on, so each device has its own written bytes.
        if (cable) bus.unplug(cable);
        cable = bus.plug("FT" + std::to_string(++cables), "Test cable");
        cable->setPeer(peer);
        std::uint32_t count = 0;
        bus.listNumber(count);  // the driver knows a cable once the bus has been counted
        // 4096-byte buffers, and a sleep callback that does nothing.
        ft = std::make_unique<tFT_Device>(bus, 0, 4096, 4096, [](std::chrono::milliseconds) {});
        tDevice& d = Make(itFTD2USB, LinkRefOf(ft.get()), std::move(descr));
        d.FTDevice_ = ft.get();
        d.DeviceType = std::move(type);
        EXPECT_TRUE(DeviceOpen(d, 1, true, link));
        // Opening asks for the identity of gauges that have one.
        d.NextAction = daNone;
        return d;
    }

    tDevice& Ant(rDeviceDescr descr) {
        device.reset();
        // The ANT request and answer modes are forced, whatever descr held.
        descr.AnforderMode = afANT_;
        descr.AntwortMode = awANT;
        ant = std::make_unique<tAntDevice>(0, 0, sticks);
        tDevice& d = Make(itANT_, LinkRefOf(ant.get()), std::move(descr));
        d.AntDevice_ = ant.get();
        // ANT devices are not opened through DeviceOpen. They are marked open directly and get a
        // fresh radio contact tick.
        d.IsOpen = true;
        d.LastFunkConnectTick = Now();
        return d;
    }

    // Runs passes, moving the clock `stepMs` after each, until `until` ms
    // have passed.
    void RunFor(std::uint64_t ms, std::uint64_t stepMs = 10) {
        const std::uint64_t end = Now() + ms;
        while (Now() < end) {
            DeviceThreadExecute(*device, 0, env);
            context.clock.advance(stepMs);
        }
    }
    // A single pass without moving the clock; it returns the pass's result.
    bool Pass() { return DeviceThreadExecute(*device, 0, env); }

    std::vector<WindowMessage> Msgs(std::uint32_t msg) const { return poster.messagesOf(msg); }
    // The wParam of each posted message of that kind, in posting order.
    std::vector<std::int32_t> WParams(std::uint32_t msg) const {
        std::vector<std::int32_t> out;
        for (const auto& m : poster.messagesOf(msg)) out.push_back(m.wParam);
        return out;
    }
    std::vector<std::string> Queued() {
        std::vector<std::string> out;
        // Copies the texts under the list's own lock.
        device->LstAntworten.WithLock([&](auto& entries) {
            for (const auto& e : entries) out.push_back(e.Text);
        });
        return out;
    }
    static std::size_t Count(const std::string& text, const std::string& what) {
        std::size_t n = 0;
        // Counts matches that do not overlap: in "aaa" the text "aa" counts once.
        for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
        return n;
    }

    FakeDeviceContext context;
    RecordingPoster poster;
    std::vector<std::chrono::milliseconds> sleeps;
    // The sleep records each pause and advances the fake clock by it. The trailing 7 is the
    // generation that posted messages carry.
    tDeviceLinkEnv link{poster,
                        context.clock,
                        nullptr,
                        [this](std::chrono::milliseconds ms) {
                            sleeps.push_back(ms);
                            context.clock.advance(static_cast<std::uint64_t>(ms.count()));
                        },
                        "Port not open",
                        "Transmitter off",
                        7};
    tDeviceWorkEnv env{.Link = link, .Context = context};

    ComPortMap map;
    std::shared_ptr<FakeSerialLine> line = std::make_shared<FakeSerialLine>();
    std::unique_ptr<tRS232_Device> rs232;

    // The simulated bus runs on the same fake clock as the device.
    SimFtBus bus{context.clock};
    std::shared_ptr<LinePeer> peer = std::make_shared<LinePeer>();
    std::shared_ptr<SimFtDevice> cable;
    std::unique_ptr<tFT_Device> ft;
    int cables = 0;

    tAntUSBSticks sticks;
    std::unique_ptr<tAntDevice> ant;

    std::unique_ptr<tDeviceDescr> description;
    std::unique_ptr<tDevice> device;
};

}  // namespace quorix::test
