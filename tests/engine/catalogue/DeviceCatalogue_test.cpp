/*
 * Tests the built-in device catalogue. For each interface kind, the catalogue holds a list of
 * device description rows that starts with an "UNDEF" row, and rows are reached through Find,
 * FindIndex, At and List by trimmed cable identifier or index. Spot checks pin the rows that
 * depart from the usual text request answered by a line, and EveryRowIsConsistent checks limits
 * and mode rules on every row. Further tests cover lookup of arbitrary bytes, the single shared
 * BuiltIn instance, copies that leave the catalogue untouched, and the clamping of counted arrays
 * in rDeviceDescr.
 */
#include "engine/catalogue/DeviceCatalogue.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quorix {
namespace {

using namespace std::string_view_literals;

// All tests read the one instance that BuiltIn returns, which
// BuiltInIsBuiltOnceAndEqualsAFreshBuild checks against a freshly built catalogue.
const tDeviceCatalogue& Cat() {
    return tDeviceCatalogue::BuiltIn();
}

// Looks up a row by interface kind and cable identifier and returns its description. When the
// found row carries another identifier, the failure message names the one asked for.
const rDeviceDescr& Row(tInterfaceType_ kind, const char* kabelKennung) {
    const auto* descr = Cat().Find(kind, kabelKennung);
    EXPECT_NE(descr, nullptr);
    EXPECT_EQ(descr->Data.KabelKennung, kabelKennung) << "no row " << kabelKennung;
    return descr->Data;
}

// Copies a span into a vector so EXPECT_EQ can compare it with a vector literal and print both
// sides on failure.
std::vector<std::uint8_t> Bytes(std::span<const std::uint8_t> s) {
    return {s.begin(), s.end()};
}

// One spot check: the row to find by kind and identifier, and a lambda that holds the expectations
// for that row's description.
struct SpotCase {
    const char* what;
    tInterfaceType_ kind;
    const char* kabelKennung;
    std::function<void(const rDeviceDescr&)> check;
};

// The rows that differ from the common pattern of a text request answered
// with a CR-terminated line.
TEST(DeviceCatalogue, UnusualRows) {
    // Several identifiers appear under both itFTD2USB and itRS232, and the paired cases show where
    // the two rows differ. For example, K73xxvasti waits 1000 ticks for an answer on a cable but
    // keeps the default 500 on a port.
    const SpotCase cases[] = {
        {"bit answer of the foot switch cable", itFTD2USB, "KZ-I",
         [](const rDeviceDescr& d) {
             EXPECT_EQ(d.DeviceClass, dcSchalter);
             EXPECT_EQ(d.DeviceId, 91);
             EXPECT_EQ(d.AnforderMode, afNone);
             EXPECT_EQ(d.AntwortMode, awBit);
             EXPECT_EQ(d.AntwortBit, 5);
             EXPECT_FALSE(d.AntwortBitEin);
             EXPECT_EQ(d.AntwortSepCnt, 0);
             EXPECT_EQ(d.AntwortScan[0].ScanMode, kScanNone);
             EXPECT_TRUE(d.SetDTR && d.SetRTS);
             EXPECT_EQ(d.Baudrate, bd_4800);
             EXPECT_EQ(d.ByteSize, bs_7);
             EXPECT_EQ(d.Parity, pEven);
             EXPECT_EQ(d.StopBits, sb_2);
         }},
        {"byte request with CTS trigger", itFTD2USB, "946TAu",
         [](const rDeviceDescr& d) {
             EXPECT_EQ(d.Bezeichnung, "946TA/TI");
             EXPECT_EQ(d.AnforderMode, afBytes_);
             EXPECT_EQ(d.AnforderByteCnt, 3);
             // UsedAnforderBytes yields only the first AnforderByteCnt entries, here 3, so the
             // comparison covers exactly the request bytes and nothing past them.
             EXPECT_EQ(Bytes(d.UsedAnforderBytes()), (std::vector<std::uint8_t>{0x02, 0x0E, 0xC0}));
             EXPECT_EQ(d.AntwortMode, awBytes_);
             EXPECT_EQ(d.AntwortEndChars, "\r");
             EXPECT_TRUE(d.AnforderCTS);
             EXPECT_FALSE(d.AnforderDSR);
             EXPECT_TRUE(d.DoReset);
             EXPECT_EQ(d.EnterTimeout, 100);
             EXPECT_EQ(d.AntwortWaitTicksDefault, 2000u);
             EXPECT_EQ(d.Baudrate, bd_9600);
         }},
        {"amplifier on a cable: reset and long answer time", itFTD2USB, "K73xxvasti",
         [](const rDeviceDescr& d) {
             EXPECT_EQ(d.Bezeichnung, "Vastigon");
             EXPECT_EQ(d.AnforderString, "M\r");
             EXPECT_TRUE(d.DoReset);
             EXPECT_EQ(d.ResetString, "I\r");
             EXPECT_EQ(d.ResetAntwortTeil, "I,");
             EXPECT_EQ(d.ResetWaitTicks, 1000u);
             EXPECT_EQ(d.AntwortWaitTicksDefault, 1000u);
             EXPECT_EQ(d.SepChars(), ",");
             // The second case name shows the pattern: the last value of a field rule is the field
             // number. Here two rules take field 2 and then field 1 from the left.
             EXPECT_EQ(d.AntwortScan[0], (tScanRule{kScanFieldLeft, 0, 0, 2}));
             EXPECT_EQ(d.AntwortScan[1], (tScanRule{kScanFieldLeft, 0, 0, 1}));
             EXPECT_EQ(d.AntwortPartEndChars, ";");
         }},
        {"amplifier on a port keeps the default answer time", itRS232, "K73xxvasti",
         [](const rDeviceDescr& d) {
             EXPECT_EQ(d.ResetString, "I\r");
             EXPECT_EQ(d.ResetAntwortTeil, "I,");
             EXPECT_EQ(d.ResetWaitTicks, 1000u);
             EXPECT_EQ(d.AntwortWaitTicksDefault, 500u);
         }},
        {"characters 1 to 10 of a 15-character answer", itFTD2USB, "615M",
         [](const rDeviceDescr& d) {
             EXPECT_EQ(d.Bezeichnung, "Vastigon 615");
             // A position-and-length rule with 1 and 10 takes characters 1 to 10 of the
             // 15-character answer named in the case.
             EXPECT_EQ(d.AntwortScan[0], (tScanRule{kScanPosLen, 1, 10, 0}));
             EXPECT_EQ(d.AntwortPlausLen, 15);
             EXPECT_TRUE(d.XOnXOffIn && d.XOnXOffOut);
             EXPECT_EQ(d.AntwortEndChars, "\r\n");
         }},
        {"same on a port", itRS232, "615M",
         [](const rDeviceDescr& d) {
             EXPECT_EQ(d.AntwortScan[0], (tScanRule{kScanPosLen, 1, 10, 0}));
             EXPECT_EQ(d.AntwortPlausLen, 15);
         }},
        {"second field from the right", itFTD2USB, "TRB4",
         [](const rDeviceDescr& d) {
             EXPECT_EQ(d.Bezeichnung, "TRB 4");
             EXPECT_EQ(d.AnforderMode, afNone);
             EXPECT_EQ(d.AntwortScan[0], (tScanRule{kScanFieldRight, 0, 0, 2}));
             EXPECT_EQ(d.AntwortPlausPos, 7);
             EXPECT_EQ(d.AntwortPlausStr, "");
         }},
        {"request without CR, two separators", itFTD2USB, "3481/3483",
         [](const rDeviceDescr& d) {
             EXPECT_EQ(d.AnforderString, "V_");
             EXPECT_EQ(d.SepChars(), ", ");
             EXPECT_EQ(d.AntwortEndChars, "\r\n");
             EXPECT_EQ(d.AntwortScan[0].ScanFieldNo, 2);
             EXPECT_EQ(d.ByteSize, bs_8);
             EXPECT_EQ(d.Parity, pNone);
             EXPECT_EQ(d.StopBits, sb_1);
         }},
        {"DTR pulse request", itRS232, "Opto",
         [](const rDeviceDescr& d) {
             EXPECT_EQ(d.AnforderMode, afDTR);
             EXPECT_EQ(d.AnforderDelay, 120);
             EXPECT_EQ(d.AntwortPartEndChars, ";");
         }},
        {"duplex cable zeroes only", itFTD2USB, "Opto Duplex",
         [](const rDeviceDescr& d) {
             EXPECT_EQ(d.NullenString, "RST\r");
             // The cable row leaves GetIdString empty while the port row with the same identifier
             // sets it. The two rows are therefore checked as separate cases.
             EXPECT_EQ(d.GetIdString, "");
             EXPECT_FALSE(d.SetRTS);
         }},
        {"duplex port also asks for its identity", itRS232, "Opto Duplex",
         [](const rDeviceDescr& d) {
             EXPECT_EQ(d.GetIdString, "ID?\r");
             EXPECT_EQ(d.GetSerNrString, "SN?\r");
         }},
        {"lines off, reset with an empty answer part", itFTD2USB, "Lintrova",
         [](const rDeviceDescr& d) {
             EXPECT_FALSE(d.SetDTR || d.SetRTS);
             EXPECT_EQ(d.AnforderString, "R1\r");
             EXPECT_EQ(d.ResetString, "XX1\r");
             // This row pairs a non-empty ResetString with an empty ResetAntwortTeil, unlike the
             // amplifier rows, which expect "I,".
             EXPECT_EQ(d.ResetAntwortTeil, "");
         }},
        {"fast line with commands", itFTD2USB, "Stelvik931WJT",
         [](const rDeviceDescr& d) {
             EXPECT_EQ(d.Baudrate, bd_57600);
             EXPECT_EQ(d.ByteSize, bs_8);
             EXPECT_EQ(d.Parity, pEven);
             EXPECT_EQ(d.StopBits, sb_1);
             EXPECT_EQ(d.PresetString, "PRE1\r");
             EXPECT_EQ(d.AbsolutString, "ABS\r");
             EXPECT_EQ(d.AntwortScan[0].ScanFieldNo, 2);
         }},
        {"Bluetooth gauge", itBThCom, "H520",
         [](const rDeviceDescr& d) {
             EXPECT_EQ(d.Bezeichnung, "BTh");
             EXPECT_EQ(d.DeviceId, 15);
             EXPECT_EQ(d.Baudrate, bd_9600);
             EXPECT_EQ(d.ByteSize, bs_7);
             EXPECT_EQ(d.OutputTimeout, 100);
             EXPECT_EQ(d.AntwortPartEndChars, ";");
         }},
        {"radio row sets only its own fields", itANT_, "RF",
         [](const rDeviceDescr& d) {
             EXPECT_EQ(d.Bezeichnung, "Tarvo-RF");
             EXPECT_EQ(d.DeviceId, 13);
             EXPECT_EQ(d.AnforderMode, afANT_);
             EXPECT_EQ(d.AntwortMode, awANT);
             EXPECT_EQ(d.AntwortScan[0].ScanMode, kScanWhole);
             // The radio row sets only its own fields, so OutputTimeout and AntwortSepCnt stay 0
             // and the answer wait stays at the 500-tick default from NewDescriptionDefaults.
             EXPECT_EQ(d.OutputTimeout, 0);
             EXPECT_EQ(d.AntwortSepCnt, 0);
             EXPECT_EQ(d.AntwortWaitTicksDefault, 500u);
         }},
        {"foot switch receiver", itSteute, "Steute",
         [](const rDeviceDescr& d) {
             EXPECT_EQ(d.DeviceClass, dcSchalter);
             EXPECT_EQ(d.AnforderMode, afNone);
             EXPECT_EQ(d.AntwortMode, awNone);
             EXPECT_EQ(d.AntwortScan[0].ScanMode, kScanNone);
         }},
    };
    // SCOPED_TRACE tags every failure raised inside the unnamed check lambda with the case text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.check(Row(c.kind, c.kabelKennung));
    }
}

// Device ids are not unique across rows. Two FTDI rows share 16, and an FTDI row shares 15 with
// the Bluetooth row, so an id alone cannot pick a row.
TEST(DeviceCatalogue, KindsThatShareADeviceId) {
    EXPECT_EQ(Row(itFTD2USB, "Control Panel").DeviceId, 16);
    EXPECT_EQ(Row(itFTD2USB, "Stelvik931WJT").DeviceId, 16);
    EXPECT_EQ(Row(itFTD2USB, "YJ-W3").DeviceId, 15);
    EXPECT_EQ(Row(itBThCom, "H520").DeviceId, 15);
}

// Index 0 is the UNDEF row and also stands for no match, so asking for "UNDEF" itself gives 0.
// Lookup strips leading and trailing bytes from 0 to 32, NUL included. It keeps bytes above 127
// and inner blanks, then compares the whole text case-sensitively.
TEST(DeviceCatalogue, LookupByCableIdentifier) {
    const struct {
        tInterfaceType_ kind;
        std::string_view text;
        int index;
    } cases[] = {
        {itFTD2USB, "Opto", 2},
        {itFTD2USB, "KZ-I", 1},
        {itFTD2USB, "Stelvik931WJT", 18},
        {itRS232, "Opto", 1},
        {itRS232, "615M", 8},
        {itFTD2USB, "", 0},
        {itFTD2USB, "opto", 0},  // case-sensitive
        {itFTD2USB, "OPTO", 0},
        {itFTD2USB, "  Opto \t\r\n", 2},   // trimmed
        {itFTD2USB, "\x01Opto\x1F"sv, 2},  // control characters are trimmed
        {itFTD2USB, "\0Opto\0"sv, 2},
        {itFTD2USB, "\xA0Opto"sv, 0},  // bytes above 127 are not
        {itFTD2USB, "Opto\xFF"sv, 0},
        {itFTD2USB, "Opto Duplex", 3},
        {itFTD2USB, " Opto Duplex ", 3},
        {itFTD2USB, "Opto  Duplex", 0},  // inner blanks are not trimmed
        {itFTD2USB, "Opt", 0},           // whole, not a prefix
        {itFTD2USB, "Opto Duplex 2", 0},
        {itFTD2USB, "UNDEF", 0},
        {itFTD2USB, "   ", 0},
        {itRS232, "Probe_usb", 0},  // a cable kind that has no port row
        {itANT_, "RF", 1},
        {itFM2, "FM2", 1},
        {itBlueDat, "blueDAT", 1},
        {itBlueDat, "BlueDat", 0},
        {itSteute, "steute", 0},
        {itBThCom, "H520", 1},
        {itNone, "Opto", 0},
        {static_cast<tInterfaceType_>(9), "Opto", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("kind ") + std::to_string(c.kind) + " '" + std::string(c.text) + "'");
        EXPECT_EQ(Cat().FindIndex(c.kind, c.text), c.index);
        const auto* found = Cat().Find(c.kind, c.text);
        // Find gives null only for a kind whose list is empty. For a listed kind, even a miss
        // returns a row: the UNDEF row at index 0.
        if (Cat().List(c.kind).empty()) {
            EXPECT_EQ(found, nullptr);
        } else {
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found, &Cat().List(c.kind)[static_cast<std::size_t>(c.index)]);
        }
    }
}

// Cable identifiers come from station files and from what an FTDI cable
// reports about itself: any bytes at all.
TEST(DeviceCatalogue, LookupOfRandomBytes) {
    // Each seed gives a repeatable case. A listed identifier wrapped in up to four padding bytes
    // from 0 to 0x20 must still find its own index. Up to 24 bytes of any value must give an index
    // inside the list.
    const auto list = Cat().List(itFTD2USB);
    for (unsigned seed = 1; seed <= 300; ++seed) {
        std::mt19937 rng(seed);
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        auto padding = [&] {
            std::string pad(static_cast<std::size_t>(pick(0, 4)), ' ');
            for (auto& c : pad) c = static_cast<char>(pick(0, 0x20));
            return pad;
        };

        // Starts at 1 so every case targets a real row rather than UNDEF.
        const int index = pick(1, static_cast<int>(list.size()) - 1);
        const auto padded = padding() + list[static_cast<std::size_t>(index)].Data.KabelKennung + padding();
        EXPECT_EQ(Cat().FindIndex(itFTD2USB, padded), index) << "seed " << seed;

        std::string garbage(static_cast<std::size_t>(pick(0, 24)), ' ');
        for (auto& c : garbage) c = static_cast<char>(pick(0, 255));
        const int found = Cat().FindIndex(itFTD2USB, garbage);
        // ASSERT ends the test at the first index outside the list, before list[found] would read
        // past it.
        ASSERT_GE(found, 0);
        ASSERT_LT(found, static_cast<int>(list.size()));
        if (found > 0) {
            // Any non-zero match for random bytes must be the row whose identifier equals exactly
            // what TrimKabelKennung leaves of them.
            EXPECT_EQ(list[static_cast<std::size_t>(found)].Data.KabelKennung, TrimKabelKennung(garbage));
        }
    }
}

// At checks both bounds. The FTDI list has 19 rows, so 18 is its last index, and a kind with no
// list or outside the enum gives null.
TEST(DeviceCatalogue, EntriesByIndexAreRangeChecked) {
    EXPECT_NE(Cat().At(itFTD2USB, 18), nullptr);
    EXPECT_EQ(Cat().At(itFTD2USB, 19), nullptr);
    EXPECT_EQ(Cat().At(itFTD2USB, -1), nullptr);
    EXPECT_EQ(Cat().At(itNone, 0), nullptr);
    EXPECT_EQ(Cat().At(static_cast<tInterfaceType_>(200), 0), nullptr);
}

// Kinds that have a list. itNone is left out because its list is empty.
const tInterfaceType_ kListedKinds[] = {itRS232, itFTD2USB, itANT_,   itZorvUSB,
                                        itFM2,   itBlueDat, itSteute, itBThCom};

// Wired kinds must carry the serial buffer and timeout values checked in EveryRowIsConsistent. The
// other kinds are held to the radio, probe and switch rules there.
bool IsWired(tInterfaceType_ kind) {
    return kind == itRS232 || kind == itFTD2USB || kind == itBThCom;
}

TEST(DeviceCatalogue, ListSizes) {
    const struct {
        tInterfaceType_ kind;
        std::size_t size;
    } cases[] = {{itNone, 0}, {itRS232, 9},   {itFTD2USB, 19}, {itANT_, 2},  {itZorvUSB, 2},
                 {itFM2, 2},  {itBlueDat, 2}, {itSteute, 2},   {itBThCom, 2}};
    // Each size counts the UNDEF row, so a kind with size 2 has one real row.
    for (const auto& c : cases) EXPECT_EQ(Cat().List(c.kind).size(), c.size) << int(c.kind);
}

TEST(DeviceCatalogue, EveryListStartsWithUndef) {
    // A default-built description is the reference for every field an UNDEF row must leave
    // untouched.
    const rDeviceDescr fresh;
    for (const auto kind : kListedKinds) {
        SCOPED_TRACE(int(kind));
        const auto& undef = Cat().List(kind).front();
        EXPECT_TRUE(undef.LstDeviceTypePics.empty());
        const auto& d = undef.Data;
        EXPECT_EQ(d.FileName, "");
        EXPECT_EQ(d.KabelKennung, "UNDEF");
        EXPECT_EQ(d.Bezeichnung, "UNDEF");
        EXPECT_EQ(d.DeviceClass, dcNone);
        EXPECT_EQ(d.DeviceId, 0);
        // The values of wired rows do not reach the "UNDEF" rows.
        auto rest = d;
        // Restoring the two "UNDEF" texts on a copy lets one equality check cover every other
        // field.
        rest.KabelKennung = fresh.KabelKennung;
        rest.Bezeichnung = fresh.Bezeichnung;
        EXPECT_EQ(rest, fresh);
    }
}

// These defaults are what a row gets for each field it does not set itself.
TEST(DeviceCatalogue, NewDescriptionDefaults) {
    const rDeviceDescr d;
    EXPECT_EQ(d.InitWaitTicks, 1000);
    EXPECT_EQ(d.ResetWaitTicks, 1000u);
    EXPECT_EQ(d.EnterTimeout, 1);
    EXPECT_EQ(d.AntwortWaitTicksDefault, 500u);
    for (const auto& rule : d.AntwortScan) EXPECT_EQ(rule.ScanMode, kScanNone);
}

// Checks that hold for every row, so that a row added later cannot break the
// rules the engine relies on.
TEST(DeviceCatalogue, EveryRowIsConsistent) {
    for (const auto kind : kListedKinds) {
        const auto list = Cat().List(kind);
        std::set<std::string> identifiers;
        // Starts at 1 to skip the UNDEF row, which EveryListStartsWithUndef covers.
        for (std::size_t i = 1; i < list.size(); ++i) {
            const auto& d = list[i].Data;
            SCOPED_TRACE(std::to_string(kind) + "/" + std::to_string(i) + " " + d.KabelKennung);
            EXPECT_TRUE(identifiers.insert(d.KabelKennung).second) << "identifier twice in one list";
            // An identifier that trimming would change could never be found, because lookup trims
            // its input before comparing.
            EXPECT_EQ(d.KabelKennung, std::string(TrimKabelKennung(d.KabelKennung)));
            EXPECT_NE(d.KabelKennung, "UNDEF");
            EXPECT_FALSE(d.Bezeichnung.empty());
            EXPECT_TRUE(d.FileName.ends_with(".QZD1")) << d.FileName;
            EXPECT_NE(d.DeviceClass, dcNone);
            EXPECT_GT(d.DeviceId, 0);
            EXPECT_TRUE(list[i].LstDeviceTypePics.empty());

            // Every command text and answer text must fit its fixed maximum, and the separator
            // count must lie between 0 and kMaxSepChars.
            for (const auto* text :
                 {&d.ResetString, &d.ResetAntwortTeil, &d.NullenString, &d.PresetString, &d.AbsolutString,
                  &d.GetIdString, &d.GetSerNrString, &d.AnforderString, &d.InitString, &d.InitAntwortTeil})
                EXPECT_LE(text->size(), kMaxCommandText);
            EXPECT_LE(d.AntwortPlausStr.size(), kMaxPlausText);
            EXPECT_LE(d.AntwortEndChars.size(), kMaxEndeChars);
            EXPECT_LE(d.AntwortPartEndChars.size(), kMaxEndeChars);
            EXPECT_GE(d.AntwortSepCnt, 0);
            EXPECT_LE(d.AntwortSepCnt, static_cast<int>(kMaxSepChars));
            // Byte counts must lie within 0 to 10, the same bound to which UsedAnforderBytes
            // clamps in UsedPartsAreClampedToTheirArrays.
            for (const int count :
                 {d.AnforderByteCnt, d.NullenByteCnt, d.PresetByteCnt, d.AbsolutByteCnt, d.GetIdByteCnt}) {
                EXPECT_GE(count, 0);
                EXPECT_LE(count, 10);
            }

            // Each mode must come with the data it needs. A string request needs a non-empty
            // string, a byte request at least one byte, and a text or byte answer at least one end
            // character.
            if (d.AnforderMode == afString) {
                EXPECT_FALSE(d.AnforderString.empty());
            }
            if (d.AnforderMode == afBytes_) {
                EXPECT_GT(d.AnforderByteCnt, 0);
            }
            if (d.AntwortMode == awString || d.AntwortMode == awBytes_) {
                EXPECT_FALSE(d.AntwortEndChars.empty());
            }
            // Bit answers come from an input pin, which only the FTDI cables have.
            if (d.AntwortMode == awBit) {
                EXPECT_EQ(kind, itFTD2USB);
                EXPECT_GE(d.AntwortBit, 0);
                EXPECT_LE(d.AntwortBit, 7);
            }
            // A reset that sends a string must also wait a positive number of ticks.
            if (d.DoReset && !d.ResetString.empty()) {
                EXPECT_GT(d.ResetWaitTicks, 0u);
            }
            // Field numbers, positions and lengths must be positive for the modes that use them.
            // Rules left in kScanNone are not checked.
            for (const auto& rule : d.AntwortScan) {
                if (rule.ScanMode == kScanFieldLeft || rule.ScanMode == kScanFieldRight) {
                    EXPECT_GT(rule.ScanFieldNo, 0);
                }
                if (rule.ScanMode == kScanPosLen) {
                    EXPECT_GT(rule.ScanPos, 0);
                    EXPECT_GT(rule.ScanLen, 0);
                }
            }

            // Wired rows share one buffer size and output timeout, and they use only the
            // line-based request modes.
            if (IsWired(kind)) {
                EXPECT_EQ(d.OutputTimeout, 100);
                EXPECT_EQ(d.BufferInSize, 100);
                EXPECT_EQ(d.BufferOutSize, 100);
                EXPECT_TRUE(d.AnforderMode == afNone || d.AnforderMode == afString ||
                            d.AnforderMode == afDTR || d.AnforderMode == afRTS || d.AnforderMode == afBytes_);
            } else {
                // A radio, probe or switch row is asked and answered its own way.
                EXPECT_EQ(d.Baudrate, bd_110);
                EXPECT_EQ(d.OutputTimeout, 0);
                EXPECT_FALSE(d.AnforderMode == afString || d.AnforderMode == afDTR ||
                             d.AnforderMode == afRTS || d.AnforderMode == afBytes_);
            }
            // No catalogue row sets a value format. Every row keeps vuMm, 0 decimals and a NUL
            // DecSep, and a device changes these only on its own copy.
            EXPECT_EQ(d.ValUnit, vuMm);
            EXPECT_EQ(d.Decimals, 0);
            EXPECT_EQ(d.DecSep, '\0');
        }
    }
}

// A device works on its own copy of what the gauge reports; the shared
// description must stay as the catalogue built it.
TEST(DeviceCatalogue, CopiesAreIndependentOfTheCatalogue) {
    // Changing a copy, including its picture list, must leave the catalogue row's contents, its
    // ValueFormat and its address as they were.
    const auto* shared = Cat().Find(itFTD2USB, "Opto Duplex");
    ASSERT_NE(shared, nullptr);
    const tDeviceDescr before = *shared;

    tDeviceDescr copy = *shared;
    copy.Data.ValUnit = vuInch;
    copy.Data.Decimals = 4;
    copy.Data.DecSep = ',';
    copy.LstDeviceTypePics.push_back(3);

    EXPECT_EQ(*shared, before);
    EXPECT_EQ(shared->Data.ValueFormat(), (tValueFormat{false, vuMm, 0, '\0'}));
    EXPECT_EQ(copy.Data.ValueFormat(), (tValueFormat{false, vuInch, 4, ','}));
    EXPECT_EQ(Cat().Find(itFTD2USB, "Opto Duplex"), shared);
}

TEST(DeviceCatalogue, BuiltInIsBuiltOnceAndEqualsAFreshBuild) {
    // BuiltIn returns the same object on every call, and its lists equal those of a fresh build
    // for every listed kind.
    EXPECT_EQ(&tDeviceCatalogue::BuiltIn(), &tDeviceCatalogue::BuiltIn());
    const tDeviceCatalogue fresh;
    for (const auto kind : kListedKinds) {
        const auto a = fresh.List(kind);
        const auto b = Cat().List(kind);
        EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end())) << int(kind);
    }
}

// A count of -1 gives an empty part and counts of 11 or 1000 give 10. A bad count in a row
// therefore stays within its array.
TEST(DeviceDescr, UsedPartsAreClampedToTheirArrays) {
    const struct {
        int count;
        std::size_t used;
    } cases[] = {{-1, 0}, {0, 0}, {3, 3}, {10, 10}, {11, 10}, {1000, 10}};
    for (const auto& c : cases) {
        rDeviceDescr d;
        d.AnforderByteCnt = c.count;
        d.AntwortSepCnt = c.count;
        EXPECT_EQ(d.UsedAnforderBytes().size(), c.used) << c.count;
        EXPECT_EQ(d.SepChars().size(), c.used) << c.count;
    }
}

}  // namespace
}  // namespace quorix
