/*
 * Checks reading and writing of the per-box virtual COM settings through the INI file class, and
 * the in-place marking of a port in the COM database text. Reading takes a base settings object
 * whose values fill in any missing key. The round-trip test writes with one file object, flushes
 * it, and reads back through a second one.
 */
#include "engine/box/BoxSettings.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/devicelinks/ComDbText.h"
#include "foundation/NewIniFile.h"
#include "tests/foundation/TempDir.h"

namespace quorix {
namespace {

TEST(BoxSettings, MissingKeysTakeTheGivenDefaults) {
    test::TempDir dir;
    // Nothing has been written to this file, so every key read below is missing.
    TNewIniFile ini(dir.file("Quorix.INI"));

    // Program settings: COM 3 to 10, inactive, the one box type, no switch.
    const BoxSettings fresh = ReadBoxSettings(ini, BoxSettings{});
    // With the default base, box b gets COM number b + 3.
    for (int b = 0; b < kBoxCount; ++b) {
        const auto& s = fresh.box[std::size_t(b)];
        EXPECT_EQ(s.virtualCom, b + 3);
        EXPECT_FALSE(s.virtualComActive);
        EXPECT_EQ(s.virtualComBoxType, btZBox2);
        EXPECT_EQ(s.virtualComSwitch, "");
    }

    // A station file keeps what is in use, except the switch.
    BoxSettings current;
    // With every key missing, the COM number and the active flag fall back to current's values,
    // but ReadBoxSettings does not take the switch name from the base.
    current.box[2] = {17, true, btZBox2, "SW-1"};
    const BoxSettings station = ReadBoxSettings(ini, current);
    EXPECT_EQ(station.box[2].virtualCom, 17);
    EXPECT_TRUE(station.box[2].virtualComActive);
    EXPECT_EQ(station.box[2].virtualComSwitch, "");
}

TEST(BoxSettings, WriteThenReadGivesTheSameSettingsAndKeyOrder) {
    test::TempDir dir;
    BoxSettings written;
    written.box[0] = {12, true, btZBox2, "Sch\xE4lter 7"};  // an ANSI byte survives the UTF-16 file
    written.box[7] = {0, false, btZBox2, ""};
    {
        TNewIniFile ini(dir.file("DEFAULT.QZC"));
        WriteBoxSettings(ini, written);
        ASSERT_TRUE(ini.FlushBuffer());
    }
    TNewIniFile ini(dir.file("DEFAULT.QZC"));
    EXPECT_EQ(ReadBoxSettings(ini, BoxSettings{}), written);
    // ReadString hands back the stored text with that byte in another form, while ReadBoxSettings
    // above returned the written bytes, so the box settings convert between the two forms.
    EXPECT_EQ(ini.ReadString("DEFAULT", "VirtualComBoxKZI0", ""), "Sch\xC3\xA4lter 7");

    std::vector<std::string> keys;
    ini.ReadSection("DEFAULT", keys);
    // Four keys per box, written box by box in the order number, active flag, type and switch: 32
    // keys for 8 boxes.
    ASSERT_EQ(keys.size(), 32u);
    EXPECT_EQ(keys[0], "VirtualCom0");
    EXPECT_EQ(keys[1], "VirtualComActive0");
    EXPECT_EQ(keys[2], "VirtualComBoxType0");
    EXPECT_EQ(keys[3], "VirtualComBoxKZI0");
    EXPECT_EQ(keys[4], "VirtualCom1");
}

// The text is a comma-separated list of two-digit hex bytes. Port p is bit (p-1) % 8 of byte (p-1)
// / 8, so port 9 sets the low bit of the second byte, and port 5 turns "0f" into upper-case "1F".
TEST(ComDbText, MarksThePortBitInPlace) {
    const struct {
        const char* before;
        int port;
        const char* after;
        bool changed;
    } cases[] = {
        {"00,00", 1, "01,00", true},
        {"00,00", 3, "04,00", true},
        {"00,00", 8, "80,00", true},
        {"00,00", 9, "00,01", true},
        {"0f,00", 5, "1F,00", true},
        {"01,00", 1, "01,00", false},   // already reserved
        {"00,00", 17, "00,00", false},  // the text never grows
        {"", 3, "", false},
        {"0", 1, "0", false},          // half a byte
        {"zz,00", 1, "zz,00", false},  // damaged text is left alone
        {"00,00", 0, "00,00", false},
        {"00,00", -4, "00,00", false},
    };
    for (const auto& c : cases) {
        std::string text = c.before;
        // false means the text was left untouched: the bit was already set, the port lay beyond
        // the bytes present, the port was zero or negative, or the text was short or damaged.
        EXPECT_EQ(ComDbMarkPort(text, c.port), c.changed) << c.before << " " << c.port;
        EXPECT_EQ(text, c.after) << c.before << " " << c.port;
    }
}

}  // namespace
}  // namespace quorix
