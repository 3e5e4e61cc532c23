/*
 * Checks open(), close() and getPolynom() on records taken from the enumerated list. open() finds
 * the physical probe for a record, reads its identification, runs a short measurement test and
 * stops the probe again, then writes a handle, identification text and status bits into the
 * record; close() clears that area and invalidates the handle. SimProbe fault settings inject
 * timeouts, malformed identification frames, failed claims and failed async setup, so that each
 * failure can be tied to its result code. Tests that loop over cases call unplugAll() and free()
 * first, so that each case enumerates afresh.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "probelib/ProbeRecord.h"
#include "tests/probelib/ProbeFixture.h"

namespace quorix {
namespace {

using ProbeOpenTest = ProbeLibraryTest;

// The EXPECT reports a failed call but the helper still returns the zeroed array, so the
// coefficient checks that follow also fail visibly.
std::array<double, 4> polynomial(ProbeLibrary& lib, const Record& r) {
    std::array<double, 4> c{};
    EXPECT_EQ(lib.getPolynom(qzvRecordHandle(r.data()), c.data()), QZV_OK);
    return c;
}

TEST_F(ProbeOpenTest, OpenFillsTheRecordAndStopsTheProbe) {
    auto probe = plugProbe("4711");
    ASSERT_EQ(initialize(), 1);
    Record r = openProbe(0);
    // A nonzero handle marks an open record; each failed open below leaves it at 0.
    EXPECT_NE(qzvRecordHandle(r.data()), 0u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r[QZV_RECORD_IDENT])), "Zorv GmbH LP10 1.2.3");
    // The simulated probe stores no correction block by default, so only the correction bit is
    // set.
    EXPECT_EQ(ProbeRecord(r).status(), QZV_STATUS_CORRECTION_UNUSABLE);  // it has no correction block
    EXPECT_FALSE(probe->measuring());
    EXPECT_EQ(library().openProbes(), 1);
    // The open test started it with the high-rate bit (firmware above 6).
    EXPECT_EQ(probe->lastStartMode(), 0x80);
}

// One identification timeout is absorbed inside open by resetting the configuration and asking
// again; a first ident byte of 'Z' shows the text was read.
TEST_F(ProbeOpenTest, FirstIdentificationTimeoutResetsConfigurationAndRetries) {
    auto probe = plugProbe("4711");
    SimProbe::Faults f;
    f.identTimeouts = 1;
    probe->setFaults(f);
    ASSERT_EQ(initialize(), 1);
    Record r = openProbe(0);
    EXPECT_EQ(r[QZV_RECORD_IDENT], 'Z');
}

TEST_F(ProbeOpenTest, IdentificationFaults) {
    // Builds an identification answer: byte 0 is the frame type, byte 1 the protocol major
    // version, and the text starts at byte 3; the resize then cuts it, where 32 is a full frame
    // and 20 a short one.
    auto frame = [](std::uint8_t type, std::uint8_t major, std::size_t size) {
        std::vector<std::uint8_t> f(32, 0);
        f[0] = type;
        f[1] = major;
        std::memcpy(f.data() + 3, "Zorv GmbH LP10 1.2.3", 20);
        f.resize(size);
        return f;
    };
    auto offering = [](std::vector<std::uint8_t> bytes) {
        SimProbe::Faults f;
        f.identFrame = std::move(bytes);
        return f;
    };
    SimProbe::Faults silent;
    silent.identTimeouts = 4;
    SimProbe::Faults unclaimable;
    unclaimable.claimFails = true;
    // Every case must fail with no probe counted as open and the record's handle left at 0.
    struct Case {
        const char* name;
        SimProbe::Faults faults;
        int expected;
    } cases[] = {
        {"short frame", offering(frame(1, 1, 20)), QZV_ERR_SHORT_ANSWER},
        {"other frame type", offering(frame(2, 1, 32)), QZV_ERR_PROTOCOL},
        {"protocol 2", offering(frame(1, 2, 32)), QZV_ERR_PROTOCOL},
        // Without identification the probe cannot be started, so the open test fails twice.
        {"never identifies", silent, QZV_ERR_FAILED},
        {"protocol 0 cannot start", offering(frame(1, 0, 32)), QZV_ERR_FAILED},
        {"claim fails", unclaimable, QZV_ERR_FAILED},
    };
    for (const auto& c : cases) {
        auto probe = std::make_shared<SimProbe>("1");
        // Free running keeps the open test supplied with samples, so that only the injected fault
        // can make the open fail.
        probe->setFreeRunning(true);
        probe->setFaults(c.faults);
        bus.unplugAll();
        bus.plug(probe, 1, {1});
        // In the first pass nothing is initialised yet and free fails; its result is ignored for
        // that reason.
        library().free();
        ASSERT_EQ(initialize(), 1);
        Record r = record(0);
        EXPECT_EQ(library().open(r.data(), 0), c.expected) << c.name;
        EXPECT_EQ(library().openProbes(), 0) << c.name;
        EXPECT_EQ(qzvRecordHandle(r.data()), 0u) << c.name;
    }
}

TEST_F(ProbeOpenTest, SecondIdentificationTimeoutIsRetriedByTheOpenTest) {
    auto probe = plugProbe("1");
    SimProbe::Faults f;
    f.identTimeouts = 2;  // first attempt goes on without identification and fails its test
    probe->setFaults(f);
    ASSERT_EQ(initialize(), 1);
    Record r = openProbe(0);
    EXPECT_EQ(r[QZV_RECORD_IDENT], 'Z');
}

// The record's serial picks the probe; when the probe's own serial cannot be read, the open is
// accepted only if a single probe is listed, because it cannot be told apart from a second one.
TEST_F(ProbeOpenTest, FindsTheProbeBySerialNumber) {
    struct Case {
        const char* name;
        const char* recordSerial;
        bool serialReadable;
        bool secondProbe;
        int expected;
    } cases[] = {
        {"same serial", "4711", true, true, QZV_OK},
        {"other serial, one listed", "9999", true, false, QZV_ERR_FAILED},
        {"unreadable serial, one listed", "9999", false, false, QZV_OK},
        {"unreadable serial, two listed", "9999", false, true, QZV_ERR_FAILED},
    };
    for (const auto& c : cases) {
        bus.unplugAll();
        library().free();
        auto probe = plugProbe("4711");
        SimProbe::Faults f;
        f.serialUnreadable = !c.serialReadable;
        probe->setFaults(f);
        if (c.secondProbe) plugProbe("0815", 1, {2});
        initialize();
        Record r = record(0);
        // All 12 serial bytes are cleared first, so that the shorter serial written next leaves no
        // old characters behind it.
        std::memset(&r[QZV_RECORD_SERIAL], 0, 12);
        std::memcpy(&r[QZV_RECORD_SERIAL], c.recordSerial, std::strlen(c.recordSerial));
        EXPECT_EQ(library().open(r.data(), 0), c.expected) << c.name;
    }
}

// The probe reports 14 characters but the record holds only 11; it still matches, and the second
// probe shows the match is made by serial rather than by being the only probe listed.
TEST_F(ProbeOpenTest, LongSerialMatchesByTheCharactersTheRecordHolds) {
    plugProbe("12345678901234");
    plugProbe("0815", 1, {2});
    ASSERT_EQ(initialize(), 2);
    Record r = openProbe(0);
    EXPECT_NE(qzvRecordHandle(r.data()), 0u);
}

// The start mode is the high-rate bit 0x80 plus a mode number: settings 0 to 3 give 0x80 to 0x83
// even when simulation flags are passed (setting 2 with flags 1|3 still gives 0x82), and setting 7
// with the simulation-3 flag gives 0x83.
TEST_F(ProbeOpenTest, SimulationModeFromTheSettingsSelectsTheStartMode) {
    struct Case {
        int setting;
        std::uint32_t flags;
        std::uint8_t mode;
    } cases[] = {{0, 0, 0x80},
                 {1, 0, 0x81},
                 {2, QZV_FLAG_SIMULATION_1 | QZV_FLAG_SIMULATION_3, 0x82},
                 {3, 0, 0x83},
                 {7, QZV_FLAG_SIMULATION_3, 0x83}};
    for (const auto& c : cases) {
        bus.unplugAll();
        library().free();
        auto probe = plugProbe("1");
        simulationMode = c.setting;
        initialize();
        Record r = openProbe(0, c.flags);
        EXPECT_EQ(probe->lastStartMode(), c.mode) << c.setting;
        ASSERT_EQ(library().close(r.data()), QZV_OK);
    }
}

// Version 1 stores the slope's deviation, so 0.002 becomes a slope of 1 - 0.002 = 0.998, while
// version 2 is taken as stored; a readable correction block replaces the configuration polynomial
// and clears the status. Without any configuration the polynomial is the identity {0, 1, 0, 0},
// and a configuration without a polynomial gives all zeros with status 3.
TEST_F(ProbeOpenTest, BlocksDecideCoefficientsAndStatus) {
    const std::string v1 = probeConfigText("1", "0,0.002,0,0", "1");
    const std::string v2 = probeConfigText("1", "0.1,0.998,0,0", "2");
    struct Case {
        const char* name;
        std::string config;
        std::string correction;  // empty: none stored
        std::uint32_t status;
        std::array<double, 4> c;
    } cases[] = {
        {"version 1 stores the slope deviation", v1, "", QZV_STATUS_CORRECTION_UNUSABLE, {0, 0.998, 0, 0}},
        {"version 2 as stored", v2, "", QZV_STATUS_CORRECTION_UNUSABLE, {0.1, 0.998, 0, 0}},
        {"correction replaces", v2, "[Range_1]\nPolynomial=1,2,3,4\n", 0, {1, 2, 3, 4}},
        {"no configuration gives the identity",
         "",
         "",
         QZV_STATUS_CONFIG_UNUSABLE | QZV_STATUS_CORRECTION_UNUSABLE,
         {0, 1, 0, 0}},
        {"configuration without polynomial", "[ProbeSystem]\nVersion=2\n", "", 3, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        bus.unplugAll();
        library().free();
        auto probe = std::make_shared<SimProbe>("1");
        probe->setFreeRunning(true);
        if (!c.config.empty()) probe->storeConfigText(withZero(c.config));
        if (!c.correction.empty()) probe->storeCorrectionText(withZero(c.correction));
        bus.plug(probe, 1, {1});
        initialize();
        Record r = openProbe(0);
        EXPECT_EQ(ProbeRecord(r).status(), c.status) << c.name;
        auto coefficients = polynomial(library(), r);
        for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(coefficients[i], c.c[i]) << c.name << " c" << i;
        ASSERT_EQ(library().close(r.data()), QZV_OK);
    }
}

TEST_F(ProbeOpenTest, CorruptCorrectionSetsItsStatusBit) {
    auto probe = plugProbe("1");
    // The extra argument makes the stored block count as corrupt: the correction bit is set and
    // the configuration's slope of 1.0 is kept.
    probe->storeCorrectionText(withZero("[Range_1]\nPolynomial=1,2,3,4\n"), 0xDEADBEEF);
    initialize();
    Record r = openProbe(0);
    EXPECT_EQ(ProbeRecord(r).status(), QZV_STATUS_CORRECTION_UNUSABLE);
    EXPECT_DOUBLE_EQ(polynomial(library(), r)[1], 1.0);
}

TEST_F(ProbeOpenTest, CloseTwiceAndStaleHandles) {
    plugProbe("1");
    initialize();
    Record r = openProbe(0);
    Record copy = r;
    ASSERT_EQ(library().close(r.data()), QZV_OK);
    // close() zeroes everything from the identification field to the end and clears the status.
    for (std::size_t i = QZV_RECORD_IDENT; i < QZV_RECORD_SIZE; ++i) EXPECT_EQ(r[i], 0) << i;
    EXPECT_EQ(ProbeRecord(r).status(), 0u);
    // The closed record now holds handle 0, so it is reported as not open rather than as an
    // unknown probe.
    EXPECT_EQ(library().close(r.data()), QZV_ERR_NOT_OPEN);
    // A copy of the record still names the closed probe: refused, never followed.
    EXPECT_EQ(library().close(copy.data()), QZV_ERR_NOT_A_PROBE);
    EXPECT_EQ(library().openProbes(), 0);
    // A new open gets a new handle; the old one stays invalid.
    Record again = openProbe(0);
    // Handles are not reused, so a stale copy cannot reach the newly opened probe.
    EXPECT_NE(qzvRecordHandle(again.data()), qzvRecordHandle(copy.data()));
    std::array<double, 4> c{};
    EXPECT_EQ(library().getPolynom(qzvRecordHandle(copy.data()), c.data()), QZV_ERR_NOT_A_PROBE);
    EXPECT_EQ(library().close(nullptr), QZV_ERR_INVALID_ARGUMENT);
}

TEST_F(ProbeOpenTest, OpenNeedsTheLibraryAndAProbeThatMeasures) {
    auto probe = std::make_shared<SimProbe>("1");
    bus.plug(probe, 1, {1});  // sends no samples: the open test fails twice
    Record r{};
    // Before initialisation, open reports the generic failure code.
    EXPECT_EQ(library().open(r.data(), 0), QZV_ERR_FAILED);  // not initialised
    initialize();
    r = record(0);
    EXPECT_EQ(library().open(r.data(), 0), QZV_ERR_FAILED);
    EXPECT_EQ(library().openProbes(), 0);
    EXPECT_EQ(qzvRecordHandle(r.data()), 0u);
    EXPECT_EQ(library().open(nullptr, 0), QZV_ERR_INVALID_ARGUMENT);
}

// When async setup fails after the probe was already opened, open reports a failure but leaves the
// handle set and the probe counted as open, so the caller still has to close it.
TEST_F(ProbeOpenTest, FailedAsyncSetupLeavesTheProbeOpen) {
    auto probe = plugProbe("1");
    SimProbe::Faults f;
    f.asyncSetupFails = true;
    probe->setFaults(f);
    initialize();
    Record r = record(0);
    EXPECT_EQ(library().open(r.data(), 0), QZV_ERR_FAILED);
    EXPECT_NE(qzvRecordHandle(r.data()), 0u);
    EXPECT_EQ(library().openProbes(), 1);
    EXPECT_EQ(library().close(r.data()), QZV_OK);
}

}  // namespace
}  // namespace quorix
