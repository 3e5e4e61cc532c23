/*
 * Checks when HardwareWatch::tick asks for the device set to be rebuilt. The answer comes from
 * comparing the tick's three device counts with the reference set by setBuiltWith. Some ticks
 * defer the rebuild: those with doSrchDevices off or threads suspended. A rebuild owed through
 * setDevicesChanged also waits for an allowed tick. After a tick returns true, the caller must
 * call rebuilt(), which makes that tick's counts the new reference.
 */
#include <gtest/gtest.h>

#include "ui/devicelist/HardwareWatch.h"

namespace quorix {
namespace {

// One tick's input and the result tick must give for it.
struct Tick {
    WatchTickInput in;
    bool rebuild;
};

// `built` is the reference the watch starts from; the ticks run in order on that one watch.
struct WatchCase {
    const char* name;
    HardwareCounts built;
    std::vector<Tick> ticks;
};

class HardwareWatchTable : public ::testing::TestWithParam<WatchCase> {};

TEST_P(HardwareWatchTable, RebuildsOnTheTicksExpected) {
    HardwareWatch w;
    w.setBuiltWith(GetParam().built);
    int n = 0;
    for (const Tick& t : GetParam().ticks) {
        EXPECT_EQ(w.tick(t.in), t.rebuild) << "tick " << n;
        // Example from FtdiPlugRebuildsAtTheNextTickOnce: built {1,0,0}, then a tick of {2,0,0}
        // returns true and rebuilt() takes {2,0,0}. A second {2,0,0} tick then returns false, and
        // {1,0,0} returns true again.
        if (t.rebuild) w.rebuilt();
        ++n;
    }
}

// The three numbers fill `now` in the order of HardwareCounts; every other flag keeps its default.
WatchTickInput counts(int ft, int ant, int blueDat) {
    WatchTickInput in;
    in.now = {ft, ant, blueDat};
    return in;
}
// doSrchDevices off holds back the rebuild, as the DialogOpenDefersTheRebuild case expects.
WatchTickInput dialogOpen(int ft) {
    WatchTickInput in = counts(ft, 0, 0);
    in.doSrchDevices = false;
    return in;
}
WatchTickInput suspended(int ft) {
    WatchTickInput in = counts(ft, 0, 0);
    in.threadsSuspended = true;
    return in;
}
WatchTickInput noSrch(int ft) {
    WatchTickInput in = counts(ft, 0, 0);
    in.noSrch = true;
    return in;
}

// A blue-DAT count that falls must hold for four ticks before tick returns true. Three missing
// ticks followed by the count coming back ask for nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, HardwareWatchTable,
    ::testing::Values(
        WatchCase{
            "NothingChangesNothingHappens", {1, 0, 0}, {{counts(1, 0, 0), false}, {counts(1, 0, 0), false}}},
        WatchCase{"FtdiPlugRebuildsAtTheNextTickOnce",
                  {1, 0, 0},
                  {{counts(2, 0, 0), true}, {counts(2, 0, 0), false}, {counts(1, 0, 0), true}}},
        WatchCase{"AntStickRebuilds", {0, 0, 0}, {{counts(0, 1, 0), true}}},
        WatchCase{"BlueDatFlickerOfThreeTicksIsIgnored",
                  {0, 0, 1},
                  {{counts(0, 0, 0), false},
                   {counts(0, 0, 0), false},
                   {counts(0, 0, 0), false},
                   {counts(0, 0, 1), false},
                   {counts(0, 0, 1), false}}},
        WatchCase{"BlueDatGoneOnFourTicksRebuilds",
                  {0, 0, 1},
                  {{counts(0, 0, 0), false},
                   {counts(0, 0, 0), false},
                   {counts(0, 0, 0), false},
                   {counts(0, 0, 0), true},
                   {counts(0, 0, 0), false}}},
        WatchCase{"DialogOpenDefersTheRebuild",
                  {1, 0, 0},
                  {{dialogOpen(2), false}, {dialogOpen(1), false}, {counts(1, 0, 0), true}}},
        WatchCase{"SuspendDefersTheRebuild", {1, 0, 0}, {{suspended(2), false}, {counts(2, 0, 0), true}}},
        WatchCase{"NoSrchNeverRebuilds", {1, 0, 0}, {{noSrch(2), false}, {noSrch(3), false}}}),
    [](const auto& info) { return std::string(info.param.name); });

// rebuilt(&lines) writes one "label: old > new" line for each count that changed, in count order.
// The unchanged blue-DAT count gets no line.
TEST(HardwareWatch, TheCountsOfTheTickAreTheNewReference) {
    HardwareWatch w;
    w.setBuiltWith({1, 0, 0});
    ASSERT_TRUE(w.tick(counts(2, 1, 0)));
    std::vector<std::string> lines;
    w.rebuilt(&lines);
    EXPECT_EQ(w.builtWith(), (HardwareCounts{2, 1, 0}));
    EXPECT_EQ(lines, (std::vector<std::string>{"FT-Devices: 1 > 2", "Tarvoplugs: 0 > 1"}));
    // A stick plugged in while the set was rebuilt differs at the next tick.
    EXPECT_TRUE(w.tick(counts(2, 2, 0)));
}

// An owed rebuild survives a deferred tick and is done at the next allowed one, even though the
// counts never changed; that tick also clears devicesChanged.
TEST(HardwareWatch, AnOwedRebuildRunsAtTheNextAllowedTick) {
    HardwareWatch w;
    w.setDevicesChanged();
    EXPECT_FALSE(w.tick(dialogOpen(0)));
    EXPECT_TRUE(w.tick(counts(0, 0, 0)));
    EXPECT_FALSE(w.devicesChanged());
}

}  // namespace
}  // namespace quorix
