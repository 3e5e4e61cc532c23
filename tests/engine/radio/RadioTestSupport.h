/*
 * Builds the fixture the radio-event tests share: a device set backed by a vector, a host that
 * records what the events hand back to it, and `RadioRig`, which wires one `tRadioEvents` to a
 * recording poster, a fake clock, a headless loop and that host. Each `Add…Device` helper appends
 * one device whose list index and device index both equal its position, owning its link in a
 * per-kind vector. `Attach` then hands the set to the events under generation 7. `TearDown`
 * detaches before anything is freed. `Rx`, `Deliver`, `Event` and `BcdFrame` shape the raw stick
 * buffers, and `OpenSimulatedStick` brings up a real stick against the simulator.
 */
#pragma once

// A small device set with radio devices, a data-module stand-in for the
// radio events, and an ANT stick that exists (so the events act) but runs
// no worker unless a test initialises it against the stick simulator.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/device/Device.h"
#include "engine/device/DeviceSet.h"
#include "engine/radio/AntPayload.h"
#include "engine/radio/RadioEvents.h"
#include "foundation/DiagLog.h"
#include "foundation/FakeClock.h"
#include "foundation/HeadlessMainLoop.h"
#include "foundation/RecordingPoster.h"
#include "foundation/WindowMessages.h"
#include "links/ant/AntDevice.h"
#include "links/ant/AntUSBSticks.h"
#include "links/fm2/FM2Device.h"
#include "links/steute/SteuteDevice.h"
#include "platform/ant/AntNetworkKey.h"
#include "tests/engine/device/DeviceTestSupport.h"
#include "tests/support/SimulatedAntStick.h"

namespace quorix::test {

// `At` goes through `vector::at`, so an index outside the set throws `std::out_of_range` rather
// than reading past the end.
class VectorDeviceSet final : public tDeviceSet {
  public:
    int Count() const override { return static_cast<int>(devices.size()); }
    tDevice& At(int index) override { return *devices.at(static_cast<std::size_t>(index)); }
    std::vector<std::unique_ptr<tDevice>> devices;
};

// Every recording method takes the mutex because the stick tests call into the events from a
// second thread while the main thread reads these vectors. Only the device's `LstDeviceIndex` is
// stored, never a reference, so the records outlive a rebuilt set.
class FakeRadioHost final : public tRadioEventHost {
  public:
    bool RfAutoDisconnect() const override { return autoDisconnect; }
    std::string StrErrMaxMin() const override { return "Max/Min error"; }
    std::string StrErrSenderOff() const override { return "Transmitter off"; }
    void AutoDisconnect(tDevice& device) override {
        std::lock_guard lock(mutex);
        disconnected.push_back(device.LstDeviceIndex);
    }
    void ResendIdWrite(tDevice& device, tDeviceAction action) override {
        std::lock_guard lock(mutex);
        resent.push_back({device.LstDeviceIndex, action});
    }
    void HandleAntParamAnswer(tDevice& device, const tAntPayload&) override {
        std::lock_guard lock(mutex);
        paramAnswers.push_back(device.LstDeviceIndex);
    }

    bool autoDisconnect = false;
    std::mutex mutex;
    std::vector<int> disconnected;
    std::vector<std::pair<int, tDeviceAction>> resent;
    std::vector<int> paramAnswers;
};

// Substring search over captured lines; an empty list gives false.
inline bool AnyLineContains(const std::vector<std::string>& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const auto& l) { return l.find(text) != std::string::npos; });
}

// The radio events over a device set; devices are made by the helpers.
class RadioRig : public ::testing::Test {
  protected:
    void SetUp() override {
        // Diagnosis is switched on, and lines left by earlier tests are taken and dropped so each
        // test sees only its own.
        FrmDiag().Diagnose = true;
        FrmDiag().takeWindowLines();
    }
    void TearDown() override {
        // Detach comes first so no event can reach a device or link being freed. Devices go before
        // their links, and links before the sticks they use.
        events.Detach();
        set.devices.clear();
        antLinks.clear();
        fm2Links.clear();
        steuteLinks.clear();
        sticks.FreeAll();
        FrmDiag().Diagnose = false;
    }

    // A stick in slot 0 that exists without being opened: the events act on
    // its links, and what they queue on it stays queued.
    void MakeIdleStick() {
        // The folder does not exist and `Init` is never called, so the stick has no worker.
        // Whatever the events queue on it stays queued for the test to inspect.
        tAntUSBStick::Setup s;
        s.libraryFolder = "/nonexistent";
        s.poster = &poster;
        s.clock = &context.clock;
        sticks.Create(0, s);
    }

    // An ANT gauge of radio type `typeId` on channel `channel` of stick 0.
    tDevice& AddAntDevice(std::uint8_t typeId = 1, int channel = -1) {
        // The new device's position is both its index in the set and the index the messages carry
        // in `lParam`. Unless a channel is given, the channel equals that index; the rebuild test
        // passes channels 0..3 explicitly.
        const int index = set.Count();
        antLinks.push_back(std::make_unique<tAntDevice>(channel < 0 ? index : channel, index, sticks));
        auto d = std::make_unique<tDevice>(itANT_, LinkRefOf(antLinks.back().get()), index, index, context);
        d->SetDescription(context.Catalogue(), DescrIndex(itANT_, "RF"));
        d->TypeID = typeId;
        d->SetPars(context);
        set.devices.push_back(std::move(d));
        return *set.devices.back();
    }

    tDevice& AddFM2Device() {
        const int index = set.Count();
        fm2Links.push_back(std::make_unique<tFM2Device>(static_cast<std::int32_t>(fm2Links.size()), index,
                                                        std::span<const std::shared_ptr<tFM2Transceiver>>{}));
        // The FM2 link goes in as a typed link with no plain link beside it.
        tLinkRef ref{nullptr, tTypedLink{fm2Links.back().get()}};
        set.devices.push_back(std::make_unique<tDevice>(itFM2, ref, index, index, context));
        return *set.devices.back();
    }

    tDevice& AddBlueDatDevice() {
        const int index = set.Count();
        // A blue-DAT device gets an empty link reference; its messages arrive with their data
        // already parsed.
        set.devices.push_back(std::make_unique<tDevice>(itBlueDat, tLinkRef{}, index, index, context));
        return *set.devices.back();
    }

    tDevice& AddSteuteDevice(std::int32_t adr) {
        const int index = set.Count();
        steuteLinks.push_back(
            std::make_unique<tSteuteDevice>(static_cast<int>(steuteLinks.size()), index, adr));
        set.devices.push_back(
            std::make_unique<tDevice>(itSteute, LinkRefOf(steuteLinks.back().get()), index, index, context));
        return *set.devices.back();
    }

    void Attach() { events.Attach(set, kGeneration); }

    // The receive buffer the stick hands over: [channel, P0 .. P7, 0 ...].
    static std::vector<std::uint8_t> Rx(const tAntPayload& p) {
        // A 20-byte buffer: byte 0, the channel, stays 0, and the 8 payload bytes go to positions
        // 1..8. For example, a payload whose third byte is `kAntValueBcd` lands at index 3.
        std::vector<std::uint8_t> rx(20, 0);
        std::copy(p.begin(), p.end(), rx.begin() + 1);
        return rx;
    }
    bool Deliver(int device, const tAntPayload& p) {
        const auto rx = Rx(p);
        // Frames go in as acknowledged receives, the way a gauge's answer arrives.
        return events.ExtANTChannelEventProcess(device, aceRxAcknowledged, rx);
    }
    bool Event(int device, std::uint8_t code) {
        // A bare channel event carries an all-zero buffer; only the code matters.
        const std::vector<std::uint8_t> rx(20, 0);
        return events.ExtANTChannelEventProcess(device, code, rx);
    }

    std::vector<WindowMessage> MessagesFor(int device, std::uint32_t msg) const {
        std::vector<WindowMessage> out;
        // `lParam` holds the device index, so this keeps one device's posts of one message kind,
        // in posting order.
        for (auto& m : poster.messagesOf(msg))
            if (m.lParam == device) out.push_back(m);
        return out;
    }
    static std::vector<tAntwort> Queue(tDevice& d) {
        // The answer queue is copied under its own lock, so the comparison never reads it while
        // another thread appends.
        return d.LstAntworten.WithLock([](auto& q) { return std::vector<tAntwort>(q.begin(), q.end()); });
    }

    // Nonzero, so a message stamped with the previous generation, 6, can be told apart.
    static constexpr std::uint64_t kGeneration = 7;

    FakeDeviceContext context;
    RecordingPoster poster;
    HeadlessMainLoop loop{context.clock};
    FakeRadioHost host;
    tAntUSBSticks sticks;
    std::vector<std::unique_ptr<tAntDevice>> antLinks;
    std::vector<std::unique_ptr<tFM2Device>> fm2Links;
    std::vector<std::unique_ptr<tSteuteDevice>> steuteLinks;
    VectorDeviceSet set;
    // Declared last because members are built in declaration order, and the events keep references
    // to the poster, clock, loop, host and context declared above.
    tRadioEvents events{poster, context.clock, loop, host, context};
};

// Value frames: P1 flags, P2 kind, P3 status, P4..P7 magnitude.
inline tAntPayload BcdFrame(bool toggle, std::uint8_t status = 0x20,
                            std::array<std::uint8_t, 4> bcd = {0x67, 0x45, 0, 0}, bool wrongId = false) {
    // P1 carries the toggle in bit 0x01 and a wrong-id mark in 0x10. With the defaults,
    // `BcdFrame(true)` is {0x00, 0x01, kAntValueBcd, 0x20, 0x67, 0x45, 0x00, 0x00}.
    return {0x00,         static_cast<std::uint8_t>((toggle ? 0x01 : 0) | (wrongId ? 0x10 : 0)),
            kAntValueBcd, status,
            bcd[0],       bcd[1],
            bcd[2],       bcd[3]};
}

// Opens stick 0 on the ANT library in `libraryFolder` (served by the stick
// simulator the test runs) with a test network key; null when it does not
// open within 5 s.
inline tAntUSBStick* OpenSimulatedStick(tAntUSBSticks& sticks, const std::filesystem::path& libraryFolder,
                                        MessagePoster& poster, AntEventSink& events) {
    using namespace std::chrono_literals;
    tAntUSBStick::Setup s;
    s.libraryFolder = libraryFolder;
    s.poster = &poster;
    s.events = &events;
    s.networkKey = TestAntNetworkKey();
    tAntUSBStick* stick = sticks.Create(0, s);
    // A null stick from `Create` or a failed `Init` both give null, so callers only test the
    // pointer.
    if (stick == nullptr || !stick->Init()) return nullptr;
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (!stick->IsOpen() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(5ms);
    return stick->IsOpen() ? stick : nullptr;
}

}  // namespace quorix::test
