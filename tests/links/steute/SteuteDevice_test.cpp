/*
 * Tests tSteuteDevice as the device link of one switch and its persistence in a station ini file.
 * Each device reads and writes only an Adr key, in its own section named Steute_ followed by its
 * list index, and writes the address in decimal. Loading replaces only Adr and keeps the global
 * list index from construction. A missing section or a value that is not a number loads as 0.
 */
#include "links/steute/SteuteDevice.h"

#include <gtest/gtest.h>

#include "foundation/PgIniFile.h"
#include "tests/foundation/TempDir.h"

namespace quorix {
namespace {

TEST(SteuteDevice, IsTheLinkOfOneSwitch) {
    // Arguments are the list index, the global list index and the address; through the tDeviceLink
    // base the port number reads 0.
    tSteuteDevice d(2, 5, 0x0A0B0C);
    const tDeviceLink& link = d;
    EXPECT_EQ(link.LinkListIndex(), 2);
    EXPECT_EQ(link.SwitchAddress(), 0x0A0B0Cu);
    EXPECT_EQ(link.PortNumber(), 0);
    d.SetGlobalLstDeviceIndex(9);
    EXPECT_EQ(d.Global_LstDeviceIndex, 9);
    EXPECT_EQ(d.SectionName(), "Steute_2");
}

TEST(SteuteDevice, StationFileRoundTrip) {
    test::TempDir dir;
    const auto file = dir.file("STATION.QZC");
    {
        tPgIniFile ini(file);
        ini.WriteString("DEFAULT", "SteuteDeviceCount", "3");
        for (const auto& d :
             {tSteuteDevice(0, 4, 0x0A0B0C), tSteuteDevice(1, 5, 0xFFFFFF), tSteuteDevice(2, 6, 0)})
            d.SaveToIni(ini);
        ASSERT_TRUE(ini.FlushBuffer());
    }
    tPgIniFile ini(file);
    // Addresses are stored in decimal: 0x0A0B0C is 10·65536 + 11·256 + 12 = 658188, and 0xFFFFFF
    // is 16777215.
    EXPECT_EQ(ini.ReadString("Steute_0", "Adr", ""), "658188");
    EXPECT_EQ(ini.ReadString("Steute_1", "Adr", ""), "16777215");
    std::vector<std::string> keys;
    ini.ReadSection("Steute_1", keys);
    EXPECT_EQ(keys, std::vector<std::string>{"Adr"});

    // Links are created with address 0 and then read their own section.
    struct Case {
        int index;
        std::int32_t adr;
    };
    // Index 2 was saved with address 0, and index 3 has no section at all; both load as 0.
    for (const auto& c : {Case{0, 0x0A0B0C}, Case{1, 0xFFFFFF}, Case{2, 0}, Case{3, 0}}) {
        tSteuteDevice d(c.index, 10 + c.index, 0);
        d.LoadFromIni(ini);
        EXPECT_EQ(d.Adr, c.adr) << c.index;
        EXPECT_EQ(d.Global_LstDeviceIndex, 10 + c.index);
    }
}

TEST(SteuteDevice, AnAddressThatIsNoNumberReadsAsZero) {
    test::TempDir dir;
    const auto file = dir.file("STATION.QZC");
    test::writeBytes(file, "[Steute_0]\r\nAdr=switch\r\n[Steute_1]\r\nAdr=0x0A0B0C\r\n");
    tPgIniFile ini(file);
    // Both devices start with 77, so any 0 afterwards comes from loading; "0x0A0B0C" with its
    // prefix reads as hexadecimal.
    tSteuteDevice a(0, 0, 77), b(1, 1, 77);
    a.LoadFromIni(ini);
    b.LoadFromIni(ini);
    EXPECT_EQ(a.Adr, 0);
    EXPECT_EQ(b.Adr, 0x0A0B0C);
}

}  // namespace
}  // namespace quorix
