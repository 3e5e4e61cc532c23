/*
 * Checks how FtDeviceList counts the cables on a simulated bus, builds and frees its list of
 * tFT_Device objects, and reports count errors through a message callback. The SimFtBus and the
 * main loop share one FakeClock, and the loop's pumps only advance that clock, so retry pauses
 * during a build cost no real time and are counted in loop.pumps. Failures are injected per cable
 * with failNext. The tests then read back the listed indices, the unit's public status fields, the
 * recorded message texts and, in one test, the diagnostic window lines.
 */
#include "links/ftdi/FtDeviceList.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "foundation/DiagLog.h"
#include "foundation/FakeClock.h"
#include "sim/ftdi/SimFtBus.h"

namespace quorix {
namespace {

using namespace std::chrono_literals;

// A main loop whose pumps take no real time: each moves the fake clock on by
// the pumped duration and is recorded.
class SteppingMainLoop final : public MainLoop {
  public:
    explicit SteppingMainLoop(FakeClock& clock) : clock_(clock) {}
    // Runs each task at once, so anything posted during a build has finished before the call
    // returns.
    void post(Task task) override { task(); }
    void pumpFor(std::chrono::milliseconds duration) override {
        pumps.push_back(duration);
        clock_.advance(static_cast<std::uint64_t>(duration.count()));
    }
    // Always pumps the whole bound before asking done once, so every wait costs exactly bound on
    // the fake clock.
    bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds bound) override {
        pumpFor(bound);
        return done();
    }
    TimerId startTimer(std::chrono::milliseconds, Task) override { return 1; }
    void stopTimer(TimerId) override {}

    std::vector<std::chrono::milliseconds> pumps;

  private:
    FakeClock& clock_;
};

class FtDeviceListTest : public ::testing::Test {
  protected:
    FakeClock clock;
    SimFtBus bus{clock};
    SteppingMainLoop loop{clock};
    std::vector<std::string> boxes;
    // The third argument receives each message box text; the tests look at boxes to see whether an
    // error was shown.
    FtDeviceList unit{bus, loop, [this](const std::string& text) { boxes.push_back(text); }};
};

TEST_F(FtDeviceListTest, NoDeviceGivesAnEmptyCreatedList) {
    tFT_DeviceList list;
    unit.CreateFTDeviceList(list);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(unit.FTDeviceCount, 0);
    EXPECT_TRUE(unit.FTDeviceListCreated);
    EXPECT_TRUE(loop.pumps.empty());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(FtDeviceListTest, FreeBeforeTheFirstBuildDoesNothing) {
    bus.plug("FT1", "KZ-I");
    std::uint32_t count = 0;
    // Lists the bus before constructing a tFT_Device by hand, the same order the device tests'
    // make() follows.
    ASSERT_EQ(bus.listNumber(count), FT_OK);
    tFT_DeviceList list;
    list.push_back(std::make_unique<tFT_Device>(bus, 0, 100, 100));
    // Before any build, Free leaves a filled list untouched; only after CreateFTDeviceList has run
    // does it empty the list, and FTDeviceListCreated stays true.
    unit.FreeFTDeviceList(list);
    EXPECT_EQ(list.size(), 1u);
    unit.CreateFTDeviceList(list);
    unit.FreeFTDeviceList(list);
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(unit.FTDeviceListCreated);
}

TEST_F(FtDeviceListTest, ACountErrorIsShownOnceUntilItsStatusChanges) {
    const struct {
        FtStatus status;
        bool shown;
    } steps[] = {
        {FT_DEVICE_NOT_FOUND, true}, {FT_DEVICE_NOT_FOUND, false}, {FT_OK, false},
        {FT_DEVICE_NOT_FOUND, true}, {FT_IO_ERROR, true},          {FT_IO_ERROR, false},
    };
    // Trace: the first NOT_FOUND shows a box and its repeat does not; an FT_OK call resets what
    // was remembered, so the next NOT_FOUND shows again; a different status, IO_ERROR, also shows
    // once.
    for (const auto& step : steps) {
        // Without an injected failure the bus lists with FT_OK.
        if (step.status != FT_OK) bus.failNext(SimFtCall::ListNumber, step.status);
        boxes.clear();
        EXPECT_EQ(unit.GetFTDeviceCount(), step.status);
        EXPECT_EQ(unit.LastFTDeviceCountStatus, step.status);
        EXPECT_EQ(boxes.size(), step.shown ? 1u : 0u) << step.status;
    }
    bus.failNext(SimFtCall::ListNumber, FT_DEVICE_NOT_FOUND);
    boxes.clear();
    // The remembered status is a public field, and resetting it to FT_OK by hand is enough to make
    // the same failure show again.
    unit.LastFTDeviceCountStatus = FT_OK;
    unit.GetFTDeviceCount();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "GetFTDeviceCount - Device not Found....");
}

// How many times each cable's serial and description reads fail (after how
// many good ones), what the list then holds and how often the build paused.
struct Cable {
    // Counts of injected FT_IO_ERROR results; kNever makes a read fail through any retry budget.
    int serialFails = 0;
    int descriptionFails = 0;
    // Good serial reads let through before the failures start; 1 means the first read works and
    // the second fails.
    int serialFailsAfter = 0;
};
struct BuildCase {
    const char* name;
    std::vector<Cable> cables;
    // Expected LstFTDeviceIndex of each listed device, in list order.
    std::vector<std::int32_t> listedIndices;
    // Expected number of 500 ms pumps during the build.
    std::size_t pauses;
};

// Lets gtest name a failing case by its name instead of dumping its bytes.
void PrintTo(const BuildCase& c, std::ostream* os) {
    *os << c.name;
}

class FtDeviceListBuildTest : public FtDeviceListTest, public ::testing::WithParamInterface<BuildCase> {};

// Large enough that an injected failure outlasts every retry of a build.
constexpr int kNever = 1'000'000;

TEST_P(FtDeviceListBuildTest, RetriesWithinTheBudgetAndKeepsReadableDevices) {
    const BuildCase& c = GetParam();
    for (std::size_t i = 0; i < c.cables.size(); ++i) {
        // Cable i gets serial "FTi", so a listed index leads straight back to its cable.
        auto cable = bus.plug("FT" + std::to_string(i), "KZ-I");
        if (c.cables[i].serialFails)
            cable->failNext(SimFtCall::ListSerialNumber, FT_IO_ERROR, c.cables[i].serialFails,
                            c.cables[i].serialFailsAfter);
        if (c.cables[i].descriptionFails)
            cable->failNext(SimFtCall::ListDescription, FT_IO_ERROR, c.cables[i].descriptionFails);
    }
    const std::uint64_t start = clock.nowMs();
    tFT_DeviceList list;
    unit.CreateFTDeviceList(list);

    std::vector<std::int32_t> indices;
    for (const auto& dev : list) indices.push_back(dev->LstFTDeviceIndex);
    EXPECT_EQ(indices, c.listedIndices);
    EXPECT_EQ(loop.pumps.size(), c.pauses);
    for (auto pump : loop.pumps) EXPECT_EQ(pump, 500ms);
    // Each pause moves the fake clock 500 ms, e.g. UnreadableFirst's 21 pauses advance it 10500
    // ms.
    EXPECT_EQ(clock.nowMs() - start, 500 * c.pauses);
    EXPECT_TRUE(unit.FTDeviceListCreated);
    for (const auto& dev : list) EXPECT_EQ(dev->FT_DeviceDescription, "KZ-I");
}

// Pause totals per case: TwoUnreadable is 21 + 11, SlowThenUnreadable is 3 retries for the slow
// cable plus 11, and OneRetryThenUnreadable is 1 plus 20.
INSTANTIATE_TEST_SUITE_P(
    Cases, FtDeviceListBuildTest,
    ::testing::Values(BuildCase{"AllReadable", {{}, {}, {}}, {0, 1, 2}, 0},
                      // 21 retries for the first unreadable device; those after it stay
                      // reachable at their own index.
                      BuildCase{"UnreadableFirst", {{kNever, kNever}, {}, {}}, {1, 2}, 21},
                      // After a slow device every later one gets 11 retries.
                      BuildCase{"TwoUnreadable", {{kNever, kNever}, {kNever, kNever}}, {}, 32},
                      BuildCase{"SlowThenUnreadable", {{3, 1}, {kNever, kNever}}, {0}, 3 + 11},
                      // One retry does not shrink the budget of the next device.
                      BuildCase{"OneRetryThenUnreadable", {{1, 1}, {kNever, kNever}}, {0}, 1 + 20},
                      // Its second serial read fails after it was listed: listed once.
                      BuildCase{"SecondReadFails", {{1, 0, 1}, {}}, {0, 1}, 0}),
    [](const ::testing::TestParamInfo<BuildCase>& info) { return std::string(info.param.name); });

TEST_F(FtDeviceListTest, ACableRefusedToThisUserIsCountedAndNotRetried) {
    bus.plug("FT0", "KZ-I");
    auto refused = bus.plug("FT1", "KZ-I");
    // FT_NO_ACCESS on both reads marks the cable as refused rather than unreadable, so it gets no
    // retry pauses.
    refused->failNext(SimFtCall::ListSerialNumber, FT_NO_ACCESS, kNever);
    refused->failNext(SimFtCall::ListDescription, FT_NO_ACCESS, kNever);
    bus.plug("FT2", "KZ-I");
    tFT_DeviceList list;
    unit.CreateFTDeviceList(list);
    std::vector<std::int32_t> indices;
    for (const auto& dev : list) indices.push_back(dev->LstFTDeviceIndex);
    EXPECT_EQ(indices, (std::vector<std::int32_t>{0, 2}));
    EXPECT_EQ(unit.RefusedFTDeviceCount, 1);
    EXPECT_TRUE(loop.pumps.empty()) << "no retry pauses for a refused cable";

    // Once the rule is installed the cable lists, and nothing is refused.
    refused->failNext(SimFtCall::ListSerialNumber, FT_NO_ACCESS, 0);
    // With a count of 0, failNext lifts the injected failure for that call, as on the line above.
    refused->failNext(SimFtCall::ListDescription, FT_NO_ACCESS, 0);
    // A fresh build works out the refused count anew, so it drops back to 0.
    unit.FreeFTDeviceList(list);
    unit.CreateFTDeviceList(list);
    EXPECT_EQ(list.size(), 3u);
    EXPECT_EQ(unit.RefusedFTDeviceCount, 0);
}

TEST_F(FtDeviceListTest, TheBuildTracesEachDeviceAndTheOneLeftOut) {
    auto unreadable = bus.plug("FT0", "KZ-I");
    unreadable->failNext(SimFtCall::ListSerialNumber, FT_IO_ERROR, kNever);
    unreadable->failNext(SimFtCall::ListDescription, FT_IO_ERROR, kNever);
    bus.plug("FT1", "KZ-I");
    // FrmDiag returns one shared log. Diagnose is on only for this build and is switched off
    // again, and the first takeWindowLines drains lines left over from earlier.
    DiagLog& diag = FrmDiag();
    diag.Diagnose = true;
    diag.takeWindowLines();
    tFT_DeviceList list;
    unit.CreateFTDeviceList(list);
    const auto lines = diag.takeWindowLines();
    diag.Diagnose = false;
    // Matches the line's tail after a space, so a text like "FTDI 3" does not also match a line
    // ending in "FTDI 13".
    const auto count = [&](std::string_view text) {
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.ends_with(" " + std::string(text));
        });
    };
    EXPECT_EQ(count("FTDI 1"), 1);
    EXPECT_EQ(count("FTDI 2"), 1);
    EXPECT_EQ(count("FTDI 3"), 2);
    // One trace line per failed retry of the unreadable first cable, matching the 21 pauses of the
    // UnreadableFirst case.
    EXPECT_EQ(count("FTDI 3a <> FT_OK a"), 21);
    EXPECT_EQ(count("FTDI 4"), 1);
    EXPECT_EQ(count("FTDI 5"), 2);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->FT_DeviceSerialNo, "FT1");
}

TEST_F(FtDeviceListTest, ADeviceListedDespiteAFailedSecondReadIsListedOnce) {
    auto cable = bus.plug("FT0", "KZ-I");
    cable->failNext(SimFtCall::ListSerialNumber, FT_IO_ERROR, 1, 1);
    tFT_DeviceList list;
    unit.CreateFTDeviceList(list);
    ASSERT_EQ(list.size(), 1u);
    // The device is kept although its second serial read failed; it carries that status and an
    // empty serial.
    EXPECT_EQ(list[0]->FT_IO_Status, FT_IO_ERROR);
    EXPECT_EQ(list[0]->FT_DeviceSerialNo, "");
    unit.FreeFTDeviceList(list);
    EXPECT_TRUE(list.empty());
}

}  // namespace
}  // namespace quorix
