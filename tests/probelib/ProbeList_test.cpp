/*
 * Checks how the probe library lists probes as fixed-size records: initialize() enumerates the
 * simulated bus once and returns the probe count, getDevice() copies one record out by index, and
 * free() drops the list so that a later initialize() enumerates again. Each test plugs devices
 * into the fixture's bus first and reads records through the fixture's helpers.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "probelib/ProbeRecord.h"
#include "tests/probelib/ProbeFixture.h"

namespace quorix {
namespace {

using ProbeListTest = ProbeLibraryTest;

// Reads the serial field as a C string, so it stops at the first zero byte inside the record.
std::string serialOf(const Record& r) {
    return reinterpret_cast<const char*>(r.data() + QZV_RECORD_SERIAL);
}

std::vector<std::uint8_t> pathOf(const Record& r) {
    // Seven path bytes: the controller first, then one port per hop, with unused hops zero.
    return {r.begin() + QZV_RECORD_PATH, r.begin() + QZV_RECORD_PATH + 7};
}

// Expected order is controller 1 before controller 2, then ports ascending, with a hub's own probe
// (B at port 3) ahead of the probes behind it (3,1 before 3,2).
TEST_F(ProbeListTest, OrdersByControllerThenPortsDepthFirst) {
    // Plugged in an order unlike the tree's; the bus also reports it backwards.
    bus.plug(std::make_shared<SimProbe>("C"), 2, {1});
    bus.plug(std::make_shared<SimProbe>("B2"), 1, {3, 2});
    bus.plug(std::make_shared<SimProbe>("A"), 1, {1});
    // Devices plugged with plugOther are not probes and are neither counted nor listed, so seven
    // devices give five records.
    bus.plugOther(0x046D, 0xC077, 1, {2});  // a mouse between them
    bus.plug(std::make_shared<SimProbe>("B"), 1, {3});
    bus.plug(std::make_shared<SimProbe>("B1"), 1, {3, 1});
    bus.plugOther(0x1D88, 0x0003, 1, {4});  // same maker, other product
    // With the bus reporting backwards, the expected order can only come from the library's own
    // sort.
    bus.reverseScanOrder(true);

    ASSERT_EQ(initialize(), 5);
    const std::vector<std::string> order = {"A", "B", "B1", "B2", "C"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(serialOf(record(i)), order[i]);

    Record behindHub = record(2);
    // Depth counts port hops: B1 at ports {3, 1} has depth 2, while A at {1} has depth 1.
    EXPECT_EQ(behindHub[QZV_RECORD_DEPTH], 2);
    EXPECT_EQ(pathOf(behindHub), (std::vector<std::uint8_t>{1, 3, 1, 0, 0, 0, 0}));
    Record first = record(0);
    EXPECT_EQ(first[QZV_RECORD_DEPTH], 1);
    EXPECT_EQ(pathOf(first), (std::vector<std::uint8_t>{1, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(record(4)[QZV_RECORD_PATH], 2);
}

// The 0xEE fill shows which bytes getDevice writes: every byte checked below must have been
// overwritten.
TEST_F(ProbeListTest, RecordFieldsAfterEnumeration) {
    bus.plug(std::make_shared<SimProbe>("12345678901234"), 1, {1},
             "A description that is longer than forty characters in all");
    ASSERT_EQ(initialize(), 1);
    Record r{};
    r.fill(0xEE);
    ASSERT_EQ(library().getDevice(0, r.data()), QZV_OK);
    // A 14-character serial keeps its first 11 characters.
    EXPECT_EQ(serialOf(r), "12345678901");  // cut to 11
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data()), 40),
              "A description that is longer than forty ");
    EXPECT_EQ(ProbeRecord(r).status(), 0u);
    // From the identification field to the end the record stays zero until an open fills it.
    for (std::size_t i = QZV_RECORD_IDENT; i < QZV_RECORD_SIZE; ++i) EXPECT_EQ(r[i], 0) << i;
}

TEST_F(ProbeListTest, CopyRefusesIndexesOutsideTheList) {
    plugProbe("1");
    plugProbe("2", 1, {2});
    ASSERT_EQ(initialize(), 2);
    Record r{};
    EXPECT_EQ(library().getDevice(2, r.data()), QZV_ERR_BAD_INDEX);
    EXPECT_EQ(library().getDevice(-1, r.data()), QZV_ERR_BAD_INDEX);
    EXPECT_EQ(library().getDevice(1, nullptr), QZV_ERR_INVALID_ARGUMENT);
}

// With an empty list, index 0 is not refused: the call succeeds but writes nothing, so the 0xAB
// pattern survives.
TEST_F(ProbeListTest, NoProbesGivesZeroAndCopyLeavesBufferAlone) {
    bus.plugOther(0x046D, 0xC077, 1, {1});
    EXPECT_EQ(initialize(), 0);
    Record r{};
    r.fill(0xAB);
    EXPECT_EQ(library().getDevice(0, r.data()), QZV_OK);
    for (auto b : r) EXPECT_EQ(b, 0xAB);
}

TEST_F(ProbeListTest, SecondInitialisationLeavesCountAlone) {
    plugProbe("1");
    ASSERT_EQ(initialize(), 1);
    // 77 is a sentinel: a second initialize succeeds without writing the count.
    std::int32_t count = 77;
    EXPECT_EQ(library().initialize(&count), QZV_OK);
    EXPECT_EQ(count, 77);
    EXPECT_EQ(library().initialize(nullptr), QZV_ERR_INVALID_ARGUMENT);
}

TEST_F(ProbeListTest, ConcurrentFirstInitialisationIsSafe) {
    plugProbe("1");
    plugProbe("2", 1, {2});
    ProbeLibrary& lib = library();
    std::vector<std::thread> threads;
    // -1 marks a count that was never written; only the one thread that enumerated should see 2.
    std::array<std::int32_t, 4> counts{-1, -1, -1, -1};
    for (auto& c : counts) threads.emplace_back([&] { EXPECT_EQ(lib.initialize(&c), QZV_OK); });
    for (auto& t : threads) t.join();
    // Exactly one call enumerated; the others returned once it had finished.
    EXPECT_EQ(std::count(counts.begin(), counts.end(), 2), 1);
    EXPECT_EQ(std::count(counts.begin(), counts.end(), -1), 3);
    Record r{};
    EXPECT_EQ(library().getDevice(1, r.data()), QZV_OK);
}

TEST_F(ProbeListTest, FreeNeedsInitialisationAndAllowsANewStart) {
    // free() fails when nothing was initialised.
    EXPECT_EQ(library().free(), QZV_ERR_FAILED);
    plugProbe("1");
    ASSERT_EQ(initialize(), 1);
    EXPECT_EQ(library().free(), QZV_OK);
    Record r{};
    r.fill(0xAB);
    // After free, getDevice behaves as with an empty list.
    EXPECT_EQ(library().getDevice(0, r.data()), QZV_OK);  // no list any more
    EXPECT_EQ(r[0], 0xAB);
    plugProbe("2", 1, {2});
    // The new initialize enumerates again and also finds the probe plugged after the free.
    EXPECT_EQ(initialize(), 2);
}

}  // namespace
}  // namespace quorix
