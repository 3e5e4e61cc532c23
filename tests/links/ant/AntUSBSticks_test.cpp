// The stick slots: several sticks at once, the stick count, and ANT staying
// off (with the rest running) when the library or the network key is missing.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "foundation/DiagLog.h"
#include "links/ant/AntChannelEvent.h"
#include "links/ant/AntDevice.h"
#include "links/ant/AntLinkEvent.h"
#include "platform/ant/AntLibrary.h"
#include "tests/foundation/TempDir.h"
#include "tests/links/ant/AntStickFixture.h"

namespace quorix::test {
namespace {

constexpr std::uint8_t kRf = 39;

class AntUSBSticksTest : public AntStickFixture {
  protected:
    // Collects the diagnostic window lines written meanwhile.
    struct DiagCapture {
        DiagCapture() {
            FrmDiag().takeWindowLines();
            FrmDiag().Diagnose = true;
        }
        ~DiagCapture() { FrmDiag().Diagnose = false; }
        bool saw(std::string_view text) {
            for (const auto& line : FrmDiag().takeWindowLines()) lines.push_back(line);
            return std::any_of(lines.begin(), lines.end(),
                               [&](const std::string& l) { return l.find(text) != std::string::npos; });
        }
        std::vector<std::string> lines;
    };

    AntStickSimulator first;
    AntStickSimulator second{{.serialNumber = {0x00, 0x11, 0xA2, 0xFF}}};
};

TEST_F(AntUSBSticksTest, TwoSticksCarryTheirOwnGaugesAndSerialNumbers) {
    first.addGauge(scriptedGauge(12001, {{valuePayload(0)}}));
    second.addGauge(scriptedGauge(12002, {{valuePayload(1)}}));
    useSticks({&first, &second});
    EXPECT_EQ(AntUSBSticks.GetNumDevices(QUORIX_ANT_LIBRARY_DIR), 2u);

    tAntUSBStick* stick0 = openStick(0);
    tAntUSBStick* stick1 = openStick(1);
    ASSERT_TRUE(stick0 && stick1);
    EXPECT_EQ(stick0->sSerialNo(), "1A-2B-3C-4D");
    EXPECT_EQ(stick1->sSerialNo(), "00-11-A2-FF");

    // Index 3 is channel 3 of stick 0; index 9 is channel 1 of stick 1.
    tAntDevice onFirst(3, 40, AntUSBSticks);
    tAntDevice onSecond(9, 41, AntUSBSticks);
    EXPECT_EQ(onFirst.AntUsbStick(), stick0);
    EXPECT_EQ(onSecond.AntUsbStick(), stick1);
    EXPECT_EQ(onSecond.ChannelIdx(), 1);
    EXPECT_EQ(onSecond.sUsbStickSerNo(), "00-11-A2-FF");
    onFirst.StartOpenChannel(12001, 5, 1, false, kRf, 4.0);
    onSecond.StartOpenChannel(12002, 5, 1, false, kRf, 4.0);
    ASSERT_TRUE(waitAntMessage(aeChannelOpened, 40));
    ASSERT_TRUE(waitAntMessage(aeChannelOpened, 41));
    EXPECT_TRUE(first.channel(3).open);
    EXPECT_TRUE(second.channel(1).open);
    EXPECT_FALSE(first.channel(1).open);

    onFirst.SendAnforder(1);
    onSecond.SendAnforder(1);
    ASSERT_TRUE(
        sink.waitForEvent([](const auto& e) { return e.code == aceRxAcknowledged && e.device == 40; }));
    ASSERT_TRUE(
        sink.waitForEvent([](const auto& e) { return e.code == aceRxAcknowledged && e.device == 41; }));
    for (const auto& e : sink.channelEvents()) {
        if (e.code != aceRxAcknowledged) continue;
        // The toggle byte tells the gauges apart: 0 on the first stick, 1 on the second.
        EXPECT_EQ(e.rx[0], e.device == 40 ? 3 : 1);
        EXPECT_EQ(e.rx[2], e.device == 40 ? 0 : 1);
    }
    stick0->Close();
    stick1->Close();
}

// The hardware watch counts the sticks on every tick: the library is loaded
// once for the count and stays, not loaded and unloaded each time, and the
// count still follows the sticks plugged in.
TEST_F(AntUSBSticksTest, TheCountKeepsItsLibraryLoadedAndFollowsTheSticks) {
    const auto file = AntLibrary::stickFile(QUORIX_ANT_LIBRARY_DIR, 0);
    useSticks({&first});
    EXPECT_EQ(AntUSBSticks.GetNumDevices(QUORIX_ANT_LIBRARY_DIR), 1u);
    void* kept = ::dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(kept, nullptr) << "the library was unloaded after the count";
    if (kept != nullptr) ::dlclose(kept);
    useSticks({&first, &second});
    EXPECT_EQ(AntUSBSticks.GetNumDevices(QUORIX_ANT_LIBRARY_DIR), 2u);
}

TEST_F(AntUSBSticksTest, MissingLibraryLeavesAntOffAndTheOtherStickRunning) {
    TempDir empty;
    useSticks({&first, &second});
    DiagCapture diag;
    EXPECT_EQ(AntUSBSticks.GetNumDevices(empty.path()), 0u);
    EXPECT_TRUE(diag.saw("ANT library not available"));

    tAntUSBStick::Setup without = setup();
    without.libraryFolder = empty.path();
    tAntUSBStick* missing = AntUSBSticks.Create(0, std::move(without));
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->LibraryLoaded());
    EXPECT_FALSE(missing->Init());
    EXPECT_FALSE(missing->IsOpen());
    EXPECT_TRUE(diag.saw("no ANT library"));

    // A link on it takes commands and does nothing with them.
    {
        tAntDevice link(0, 50, AntUSBSticks);
        link.StartOpenChannel(12001, 5, 1, false, kRf, 4.0);
        link.SendAnforder(1);
        link.SetBroadCastBuf(std::array<std::uint8_t, 10>{1});
    }
    AntUSBSticks.Free(0);

    second.addGauge(scriptedGauge(12002, {{valuePayload()}}));
    tAntUSBStick* working = openStick(1);
    ASSERT_TRUE(working);
    tAntDevice link(8, 51, AntUSBSticks);
    link.StartOpenChannel(12002, 5, 1, false, kRf, 4.0);
    ASSERT_TRUE(waitAntMessage(aeChannelOpened, 51));
    link.SendAnforder(1);
    EXPECT_TRUE(
        sink.waitForEvent([](const auto& e) { return e.code == aceRxAcknowledged && e.device == 51; }));
    working->Close();
}

TEST_F(AntUSBSticksTest, WithoutANetworkKeyTheStickStaysClosed) {
    useSticks({&first});
    DiagCapture diag;
    tAntUSBStick::Setup noKey = setup();
    noKey.networkKey.reset();
    tAntUSBStick* stick = AntUSBSticks.Create(0, std::move(noKey));
    ASSERT_TRUE(stick);
    EXPECT_TRUE(stick->LibraryLoaded());
    EXPECT_FALSE(stick->Init());
    EXPECT_TRUE(diag.saw("no ANT network key configured"));
    EXPECT_FALSE(stick->IsOpen());
    // The stick was never opened: nothing reached it.
    EXPECT_FALSE(first.waitForMessage(0x4A, {}, 300ms));
}

TEST_F(AntUSBSticksTest, SlotsOutsideTheTableAreRefused) {
    EXPECT_EQ(AntUSBSticks.Create(-1, setup()), nullptr);
    EXPECT_EQ(AntUSBSticks.Create(4, setup()), nullptr);
    EXPECT_EQ(AntUSBSticks.Get(4), nullptr);
    // A link whose stick does not exist has none.
    tAntDevice beyond(40, 60, AntUSBSticks);
    EXPECT_EQ(beyond.AntUsbStick(), nullptr);
    EXPECT_EQ(beyond.ChannelIdx(), 0);
}

}  // namespace
}  // namespace quorix::test
