/*
 * Checks pollData(), which fills two values per handle into the caller's array. scriptedProbe
 * plugs probes that run freely only for open's measurement test; openScripted or scriptOnly then
 * switches them to send only the packets a test queues, so each poll sees exactly those packets.
 * The cases cover turning counts into values through the configured scale and polynomial, choosing
 * samples from buffered and fresh packets by their age, and the error codes for bad packets,
 * failed reads and bad arguments.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/probelib/ProbeFixture.h"

namespace quorix {
namespace {

// The count that reads as 0.0 with the default scale; in the cases below, 434783 counts above or
// below it read as +1.0 or -1.0.
constexpr std::uint32_t kZero = 0x100000;

class ProbePollingTest : public ProbeLibraryTest {
  protected:
    // A probe that sends only the packets the test queues.
    std::shared_ptr<SimProbe> scriptedProbe(const std::string& serial, const std::string& config,
                                            std::vector<std::uint8_t> ports = {1},
                                            std::string firmware = "1.2.3") {
        auto probe = std::make_shared<SimProbe>(serial, "LP10", firmware);
        probe->storeConfigText(withZero(config));
        // Measures on its own for the test poll of open only.
        probe->setFreeRunning(true);
        bus.plug(probe, 1, std::move(ports));
        // Kept so that scriptOnly can switch every plugged probe to scripted sending at once.
        probes_.push_back(probe);
        return probe;
    }

    Record openScripted(int index, std::uint32_t flags = 0) {
        Record r = openProbe(index, flags);
        scriptOnly();
        return r;
    }
    void scriptOnly() {
        for (auto& p : probes_) p->setFreeRunning(false);
    }

    // values must have room for two doubles per handle.
    int poll(const std::vector<qzvHandle>& handles, std::vector<double>& values) {
        return library().pollData(static_cast<std::int32_t>(handles.size()), handles.data(), values.data());
    }

  private:
    std::vector<std::shared_ptr<SimProbe>> probes_;
};

// The polynomial case gives 0.5 + 2·1 + 0·1 + 0.25·1 = 2.75 at x = 1. Own scale: version 2 with
// 1000 counts per unit turns 1500 counts into 1.5. Probe system version 1 ignores the stored scale
// and keeps the default.
TEST_F(ProbePollingTest, ValuesOfSamples) {
    struct Case {
        const char* name;
        std::string config;
        std::uint32_t flags;
        std::uint32_t count;
        double expected;
        double tolerance;
    } cases[] = {
        {"zero point", probeConfigText("1"), 0, kZero, 0.0, 0},
        {"one millimetre", probeConfigText("1"), 0, kZero + 434783, 1.0, 1e-5},
        {"below zero", probeConfigText("1"), 0, kZero - 434783, -1.0, 1e-5},
        {"polynomial", probeConfigText("1", "0.5,2,0,0.25"), 0, kZero + 434783, 0.5 + 2 + 0.25, 1e-4},
        {"linear ignores the polynomial", probeConfigText("1", "0.5,2,0,0.25"), QZV_FLAG_LINEAR,
         kZero + 434783, 1.0, 1e-5},
        {"simulation gives the count", probeConfigText("1"), QZV_FLAG_SIMULATION_1, 5, 5.0, 0},
        {"own scale", probeConfigText("1", "0,1,0,0", "2", "1000"), 0, kZero + 1500, 1.5, 1e-12},
        {"old probe system keeps the default scale", probeConfigText("1", "0,0,0,0", "1", "1000"), 0,
         kZero + 434783, 1.0, 1e-5},
    };
    for (const auto& c : cases) {
        bus.unplugAll();
        library().free();
        auto probe = scriptedProbe("1", c.config);
        initialize();
        Record r = openScripted(0, c.flags);
        // Samples are {sequence, count} pairs; from three samples the poll reports the last two,
        // as ValuesOfSamples shows both slots carrying c.count.
        probe->queuePacket(SimProbe::packet({{2, 0}, {3, c.count}, {4, c.count}}));
        std::vector<double> values(2, -99);
        ASSERT_EQ(poll({qzvRecordHandle(r.data())}, values), QZV_OK) << c.name;
        EXPECT_NEAR(values[0], c.expected, c.tolerance) << c.name;
        EXPECT_NEAR(values[1], c.expected, c.tolerance) << c.name;
        // Polling leaves the probe measuring, unlike open, which stops it.
        EXPECT_TRUE(probe->measuring()) << c.name;  // polling leaves it measuring
    }
}

TEST_F(ProbePollingTest, OlderValueFirstAndStalePacketsSkipped) {
    auto probe = scriptedProbe("1", probeConfigText("1"));
    initialize();
    Record r = openScripted(0, QZV_FLAG_SIMULATION_1);
    const qzvHandle h = qzvRecordHandle(r.data());
    std::vector<double> values(2);
    probe->queuePacket(SimProbe::packet({{2, 10}, {3, 11}, {4, 12}}));
    ASSERT_EQ(poll({h}, values), QZV_OK);
    // Of the three samples 10, 11 and 12, the two newest are reported, older first.
    EXPECT_EQ(values, (std::vector<double>{11, 12}));

    // After more than 10 ms the buffered packet is old: the next one counts,
    // and only its newest sample.
    clock.advanceMs(11);
    probe->queuePacket(SimProbe::packet({{5, 20}, {6, 21}}));
    probe->queuePacket(SimProbe::packet({{7, 30}, {8, 31}}));
    ASSERT_EQ(poll({h}, values), QZV_OK);
    // Both slots get 31: the stale packet with 20 and 21 is skipped, and the newest sample of the
    // fresh packet fills both places.
    EXPECT_EQ(values, (std::vector<double>{31, 31}));

    clock.advanceMs(10);  // exactly 10 ms is not more than 10 ms
    probe->queuePacket(SimProbe::packet({{9, 40}, {10, 41}}));
    ASSERT_EQ(poll({h}, values), QZV_OK);
    // After exactly 10 ms the packet is not stale, so both of its samples are reported.
    EXPECT_EQ(values, (std::vector<double>{40, 41}));
}

// Firmware 0.0.6 starts without the high-rate bit (mode 0x01 for simulation 1), and even after
// 1000 ms its buffered packet is used.
TEST_F(ProbePollingTest, OldFirmwareNeverSkipsAPacket) {
    auto probe = scriptedProbe("1", probeConfigText("1"), {1}, "0.0.6");
    initialize();
    Record r = openScripted(0, QZV_FLAG_SIMULATION_1);
    clock.advanceMs(1000);
    probe->queuePacket(SimProbe::packet({{2, 10}, {3, 11}}));
    std::vector<double> values(2);
    ASSERT_EQ(poll({qzvRecordHandle(r.data())}, values), QZV_OK);
    EXPECT_EQ(values, (std::vector<double>{10, 11}));
    EXPECT_EQ(probe->lastStartMode(), 0x01);  // no high-rate bit for this firmware
}

// A failing read on the first probe does not stop the poll: the second probe's slots are filled,
// the first's keep -1 and -2, and the call reports a transfer error.
TEST_F(ProbePollingTest, FailedReadLeavesItsPlacesAndTheOthersAreFilled) {
    auto first = scriptedProbe("1", probeConfigText("1"));
    auto second = scriptedProbe("2", probeConfigText("2"), {2});
    initialize();
    Record a = openProbe(0, QZV_FLAG_SIMULATION_1);
    Record b = openProbe(1, QZV_FLAG_SIMULATION_1);
    scriptOnly();
    SimProbe::Faults f;
    f.interruptErrors = 1;
    first->setFaults(f);
    second->queuePacket(SimProbe::packet({{2, 7}, {3, 8}}));
    std::vector<double> values = {-1, -2, -3, -4};
    EXPECT_EQ(poll({qzvRecordHandle(a.data()), qzvRecordHandle(b.data())}, values), QZV_ERR_TRANSFER);
    EXPECT_EQ(values, (std::vector<double>{-1, -2, 7, 8}));
}

TEST_F(ProbePollingTest, PacketsWithoutTwoSamplesAreRejected) {
    auto probe = scriptedProbe("1", probeConfigText("1"));
    initialize();
    Record r = openScripted(0, QZV_FLAG_SIMULATION_1);
    // A single-sample packet and seven raw bytes both fail, and the values stay untouched.
    for (std::vector<std::uint8_t> packet :
         {SimProbe::packet({{2, 10}}), std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7}}) {
        probe->queuePacket(packet);
        std::vector<double> values = {-1, -2};
        EXPECT_EQ(poll({qzvRecordHandle(r.data())}, values), QZV_ERR_TRANSFER);
        EXPECT_EQ(values, (std::vector<double>{-1, -2}));
    }
    // A packet larger than the read is an error too.
    probe->queuePacket(std::vector<std::uint8_t>(68, 0));
    std::vector<double> values = {-1, -2};
    EXPECT_EQ(poll({qzvRecordHandle(r.data())}, values), QZV_ERR_TRANSFER);
}

TEST_F(ProbePollingTest, Arguments) {
    scriptedProbe("1", probeConfigText("1"));
    initialize();
    Record r = openScripted(0);
    std::vector<double> values(4);
    // The second handle names no open probe.
    qzvHandle handles[2] = {qzvRecordHandle(r.data()), qzvRecordHandle(r.data()) + 99};
    EXPECT_EQ(library().pollData(1, nullptr, values.data()), QZV_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(library().pollData(1, handles, nullptr), QZV_ERR_INVALID_ARGUMENT);
    // A count of zero or below returns OK without reading anything.
    EXPECT_EQ(library().pollData(0, handles, values.data()), QZV_OK);
    EXPECT_EQ(library().pollData(-3, handles, values.data()), QZV_OK);
    // One unknown handle makes the whole call fail.
    EXPECT_EQ(library().pollData(2, handles, values.data()), QZV_ERR_NOT_A_PROBE);
}

}  // namespace
}  // namespace quorix
