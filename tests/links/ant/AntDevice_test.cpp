// The ANT link of a gauge: its command payloads on the wire and its
// station-file section.
#include <gtest/gtest.h>

#include "foundation/PgIniFile.h"
#include "links/ant/AntDevice.h"
#include "links/ant/AntLinkEvent.h"
#include "tests/foundation/TempDir.h"
#include "tests/links/ant/AntStickFixture.h"

namespace quorix::test {
namespace {

constexpr std::uint16_t kGauge = 12005;

class AntDeviceTest : public AntStickFixture {
  protected:
    void SetUp() override { useSticks({&sim}); }
    AntStickSimulator sim;
};

// Each case's payload is the 8 bytes the gauge should get after the channel byte; SendBytes with
// 12 bytes shows that only the first 8 go on the wire.
TEST_F(AntDeviceTest, CommandsTravelAsEightPayloadBytes) {
    struct Case {
        const char* name;
        std::function<void(tAntDevice&)> send;
        Bytes payload;
    };
    const Case cases[] = {
        {"command with id", [](tAntDevice& d) { d.SendCmd(67, 1, 3); }, {0x00, 0x60, 0x43, 0x01, 0, 0, 0, 0}},
        {"id wraps at 256", [](tAntDevice& d) { d.SendCmd('Z', 0, 9); }, {0x00, 0x20, 'Z', 0, 0, 0, 0, 0}},
        {"value request", [](tAntDevice& d) { d.SendAnforder(0x5A); }, {0x00, 0x5A, '?', 0, 0, 0, 0, 0}},
        {"max/min request", [](tAntDevice& d) { d.SendMaxMinAnforder(2); }, {0x00, 0x02, 'o', 0, 0, 0, 0, 0}},
        {"null data", [](tAntDevice& d) { d.SendNullBytes(); }, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"bytes beyond 8 stay home",
         [](tAntDevice& d) {
             d.SendBytes(std::array<std::uint8_t, 12>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
         },
         {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    sim.addGauge(scriptedGauge(kGauge));
    ASSERT_TRUE(openStick(0));
    // Channel 0 on the stick in slot 0, reported as device 7, which is the number every
    // waitAntMessage below matches.
    tAntDevice link(0, 7, AntUSBSticks);
    // Gauge device type 5, transmission type 1, pairing off, RF 39, 4 Hz.
    link.StartOpenChannel(kGauge, 5, 1, false, 39, 4.0);
    ASSERT_TRUE(waitAntMessage(aeChannelOpened, 7));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the posted messages are cleared, so the wait below sees this case's completion and
        // not an earlier one.
        poster.clear();
        c.send(link);
        ASSERT_TRUE(waitAntMessage(aeAckSendCompleted, 7));
        Bytes last;
        // The simulator keeps every message it received across cases, so only the latest 0x4F
        // frame belongs to this case.
        for (const auto& m : sim.received())
            if (m.id == 0x4F) last = m.data;
        // The frame starts with the channel number, 0 here: the first case expects {0, 0x00, 0x60,
        // 0x43, 0x01, 0, 0, 0, 0}.
        Bytes expected{0};
        expected.insert(expected.end(), c.payload.begin(), c.payload.end());
        EXPECT_EQ(last, expected);
    }
    // The last command is kept for a repeat: its first 10 bytes.
    link.SendBytes(std::array<std::uint8_t, 12>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    // Of the 12 bytes given, bytes 11 and 12 read back as zero, because only 10 are kept.
    const tBufBytes kept = link.SendedBytes();
    EXPECT_EQ(Bytes(kept.begin(), kept.begin() + 12), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 0}));
    // Lets this last send finish before the test ends.
    ASSERT_TRUE(waitAntMessage(aeAckSendCompleted, 7));
}

TEST(AntDeviceStationFile, SectionRoundTripsAndMissingKeysTakeTheirDefaults) {
    TempDir dir;
    const std::string file = dir.file("station.qzc");
    // An empty stick list: the section is written and read without any stick.
    tAntUSBSticks noSticks;
    {
        tAntDevice link(12, 3, noSticks);
        EXPECT_EQ(link.SectionName(), "ANT_12");
        link.OpenSelected = true;
        link.SetWasPaired(false);
        tPgIniFile ini(file);
        link.SaveToIni(ini);
    }
    {
        tPgIniFile ini(file);
        // Without a stick the serial is written empty; the "?" default would show a missing key
        // instead.
        EXPECT_EQ(ini.ReadString("ANT_12", "UsbStickSerNo", "?"), "");
        EXPECT_EQ(ini.ReadString("ANT_12", "OpenSelected", "?"), "1");
        EXPECT_EQ(ini.ReadString("ANT_12", "ANT_WasConnected", "?"), "0");
        std::vector<std::string> keys;
        ini.ReadSection("ANT_12", keys);
        // The section holds exactly these three keys, in this order.
        EXPECT_EQ(keys, (std::vector<std::string>{"UsbStickSerNo", "OpenSelected", "ANT_WasConnected"}));

        tAntDevice again(12, 3, noSticks);
        again.LoadFromIni(ini);
        EXPECT_TRUE(again.OpenSelected);
        EXPECT_FALSE(again.WasPaired());

        // Section ANT_13 is absent, so loading resets OpenSelected to false even though it was
        // set, and WasPaired defaults to true.
        tAntDevice fresh(13, 4, noSticks);
        fresh.OpenSelected = true;
        fresh.LoadFromIni(ini);
        EXPECT_FALSE(fresh.OpenSelected);
        EXPECT_TRUE(fresh.WasPaired());
    }
}

TEST_F(AntDeviceTest, StationFileCarriesTheStickSerialAndLoadingClaimsTheChannelAgain) {
    TempDir dir;
    tAntUSBStick* stick = openStick(0);
    ASSERT_TRUE(stick);
    tAntDevice link(5, 17, AntUSBSticks);
    {
        tPgIniFile ini(dir.file("station.qzc"));
        link.SaveToIni(ini);
    }
    // Releasing every channel means only LoadFromIni can assign channel 5 again.
    stick->ClearAllAssigments();
    EXPECT_FALSE(stick->ChannelPars(5).Assigned);
    tPgIniFile ini(dir.file("station.qzc"));
    // The serial saved is the one the simulated stick reported.
    EXPECT_EQ(ini.ReadString("ANT_5", "UsbStickSerNo", ""), "1A-2B-3C-4D");
    link.LoadFromIni(ini);
    EXPECT_TRUE(stick->ChannelPars(5).Assigned);
    EXPECT_EQ(stick->ChannelPars(5).LstDeviceIndex, 17);
    // Renumbered, the device keeps its channel under the new number.
    link.SetGlobalLstDeviceIndex(16);
    EXPECT_EQ(link.Global_LstDeviceIndex(), 16);
    EXPECT_EQ(stick->ChannelPars(5).LstDeviceIndex, 16);
}

}  // namespace
}  // namespace quorix::test
