#pragma once

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <memory>
#include <string>

#include "probelib/ProbeClock.h"
#include "probelib/ProbeLibrary.h"
#include "sim/probe/SimUsbBus.h"

namespace quorix {

class FakeProbeClock final : public ProbeClock {
  public:
    std::uint64_t nowUs() const override { return us_.load(); }
    void advanceMs(std::uint64_t ms) { us_.fetch_add(ms * 1000); }

  private:
    std::atomic<std::uint64_t> us_{5'000'000'000};
};

inline std::string probeConfigText(const std::string& serial, const std::string& polynomial = "0,1,0,0",
                                   const std::string& version = "2", const std::string& digits = "434782.6") {
    return "[Geometry]\nSerialNo=" + serial + "\n[ProbeSystem]\nVersion=" + version +
           "\nDigitsToMM=" + digits + "\n[Range_1]\nPolynomial=" + polynomial + "\n";
}

inline std::string withZero(std::string text) {
    text.push_back('\0');
    return text;
}

using Record = std::array<std::uint8_t, QZV_RECORD_SIZE>;

// A library instance on a simulated bus, with probes the test plugs in.
class ProbeLibraryTest : public ::testing::Test {
  protected:
    // A probe with a usable configuration, measuring on its own when started.
    std::shared_ptr<SimProbe> plugProbe(const std::string& serial, std::uint8_t controller = 1,
                                        std::vector<std::uint8_t> ports = {1}) {
        auto probe = std::make_shared<SimProbe>(serial);
        probe->storeConfigText(withZero(probeConfigText(serial)));
        probe->setFreeRunning(true);
        bus.plug(probe, controller, std::move(ports));
        return probe;
    }

    ProbeLibrary& library() {
        if (!library_) {
            ProbeLibrary::Environment env;
            env.makeBus = [this] {
                struct Forward final : UsbBus {
                    explicit Forward(SimUsbBus& b) : bus(b) {}
                    std::vector<UsbDeviceEntry> rescan() override { return bus.rescan(); }
                    std::unique_ptr<UsbDevice> open(const UsbDeviceEntry& e) override { return bus.open(e); }
                    SimUsbBus& bus;
                };
                return std::make_unique<Forward>(bus);
            };
            env.clock = &clock;
            env.simulationMode = [this] { return simulationMode.load(); };
            env.usbVersion = {1, 0, 26, 0};
            library_ = std::make_unique<ProbeLibrary>(std::move(env));
        }
        return *library_;
    }

    int initialize() {
        std::int32_t count = -1;
        EXPECT_EQ(library().initialize(&count), QZV_OK);
        return count;
    }

    Record record(int index) {
        Record r{};
        EXPECT_EQ(library().getDevice(index, r.data()), QZV_OK);
        return r;
    }

    // Lists and opens probe number index; the record keeps the handle.
    Record openProbe(int index, std::uint32_t flags = 0) {
        Record r = record(index);
        EXPECT_EQ(library().open(r.data(), flags), QZV_OK);
        return r;
    }

    void TearDown() override { library_.reset(); }

    // After a deadlock: threads stay blocked inside the library, so it is
    // never destroyed; the next call of library() makes a new one.
    void abandonLibrary() { (void)library_.release(); }

    SimUsbBus bus;
    FakeProbeClock clock;
    std::atomic<int> simulationMode{0};

  private:
    std::unique_ptr<ProbeLibrary> library_;
};

}  // namespace quorix
