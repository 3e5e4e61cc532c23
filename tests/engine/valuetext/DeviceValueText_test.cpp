/*
 * Exercises the value text functions on devices bound to the built-in catalogue. Scanning copies
 * the queued answer into the device's current value fields. Cleaning and plausibility checks are
 * chosen by cable row and device type. Layout detection and formatting are kept per device. Make
 * builds each device on the fixture's fake link and context, binds it to a catalogue row by
 * interface kind and cable name, and sets its device type text.
 */
#include "engine/valuetext/DeviceValueText.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/valuetext/ValueScan.h"
#include "foundation/FormatSettings.h"
#include "tests/engine/device/DeviceTestSupport.h"

namespace quorix {
namespace {

using test::Catalogue;
using test::DescrIndex;

class DeviceValueTextTest : public testing::Test {
  protected:
    std::unique_ptr<tDevice> Make(tInterfaceType_ kind, const char* kabelKennung, std::string type = {}) {
        auto d = std::make_unique<tDevice>(kind, tLinkRef{&link, {}}, 0, 0, ctx);
        d->SetDescription(Catalogue(), DescrIndex(kind, kabelKennung));
        d->DeviceType = std::move(type);
        return d;
    }

    test::FakeDeviceContext ctx;
    test::FakeLink link;
};

// Scanning reads the front of the answer queue without removing it, so the caller must remove the
// oldest answer before the next scan. An answer with parts still queued reports kAntwortMoreParts,
// and the last part reports kAntwortLastPart.
TEST_F(DeviceValueTextTest, ScanTakesTheOldestAnswerAndLeavesItQueued) {
    auto d = Make(itFTD2USB, "Opto Duplex");
    d->LstAntworten.AddParts(std::vector<std::string>{"+0012.345 mm", "-0,5"});
    ScanAntwort(*d);
    EXPECT_EQ(d->ActMesswertStr, "12.345");
    EXPECT_DOUBLE_EQ(d->ActMesswert, 12.345);
    EXPECT_EQ(d->ActMesswertParam, kAntwortMoreParts);
    EXPECT_FALSE(d->MesswertIstWinkel);
    EXPECT_EQ(d->LstAntworten.Size(), 2u);

    d->LstAntworten.RemoveOldest();
    ScanAntwort(*d);
    EXPECT_EQ(d->ActMesswertStr, "-0.5");
    EXPECT_DOUBLE_EQ(d->ActMesswert, -0.5);
    EXPECT_EQ(d->ActMesswertParam, kAntwortLastPart);
}

// Nothing of an earlier reading survives into a later one that carries no
// number: neither its text nor its number.
TEST_F(DeviceValueTextTest, NoStaleValue) {
    struct Case {
        const char* answer;
        const char* text;
        bool angle;
    };
    // For the K7305 the out-of-range "-.--" shows as "-", and a dms answer shows as degrees,
    // minutes and seconds and is flagged as an angle. Yet in every case the number falls back to
    // 0.
    for (const Case& c : {Case{"", "", false}, Case{"no data", "no data", false},
                          Case{"M1,A 12:34:56 dms",
                               "12\u00B0"
                               "34'56\"",
                               true},
                          Case{"M1,A -.--", "-", false}}) {
        auto d = Make(itFTD2USB, "K73xxvasti", std::string(kDeviceTypeK7305));
        d->LstAntworten.Add("M1,A +0012.5", true);
        ScanAntwort(*d);
        ASSERT_EQ(d->ActMesswertStr, "12.5");
        d->LstAntworten.RemoveOldest();
        d->LstAntworten.Add(c.answer, true);
        ScanAntwort(*d);
        EXPECT_EQ(d->ActMesswertStr, c.text) << c.answer;
        EXPECT_EQ(d->ActMesswert, 0.0) << c.answer;
        EXPECT_EQ(d->MesswertIstWinkel, c.angle) << c.answer;
    }
}

// The plain opto cable drops a leading status letter, and a roughness tester's type name keeps
// only the number. The 615M row rejects the same answer once its trailing blanks are gone, so its
// test is on length.
TEST_F(DeviceValueTextTest, CleaningAndPlausibilityFollowTheDevice) {
    auto opto = Make(itRS232, "Opto");
    EXPECT_EQ(CleanAntwort(*opto, "A+1.5"), "+1.5");
    auto rough = Make(itFTD2USB, "Opto Duplex", "Rivulan H 620");
    EXPECT_EQ(CleanAntwort(*rough, "Ra 0.8 um"), "0.8");
    auto m615 = Make(itFTD2USB, "615M");
    EXPECT_TRUE(AntwortPlausibel(*m615, "+00012.34 mm   "));
    EXPECT_FALSE(AntwortPlausibel(*m615, "+00012.34 mm"));
}

// A reported layout changes only the device that reported it.
TEST_F(DeviceValueTextTest, DetectedFormatStaysWithItsDevice) {
    auto a = Make(itFTD2USB, "Control Panel");
    auto b = Make(itFTD2USB, "Control Panel");
    const tValueFormat catalogue = a->DeviceDescr->Data.ValueFormat();
    rFormat f;
    // From "+012,345" the comma and three decimals go into a's own format, and f receives the
    // layout that the sending calls below use.
    DetectValueFormat(*a, "+012,345", f);
    EXPECT_EQ(a->ValueFormat.Get().DecSep, ',');
    EXPECT_EQ(a->ValueFormat.Get().Decimals, 3);
    EXPECT_EQ(b->ValueFormat, catalogue);
    EXPECT_EQ(a->DeviceDescr->Data.ValueFormat(), catalogue);

    // Sent back, each device uses its own separator.
    EXPECT_EQ(FormatValueString(*a, true, "12.5", f).Text, "+012,500");
    EXPECT_EQ(FormatValueString(*b, true, "12.5", f).Text, "+012.500");
}

TEST_F(DeviceValueTextTest, RadioLayoutFromTheDevice) {
    auto d = Make(itANT_, "RF");
    d->TypeID = 6;
    d->ValueFormat.Update([](tValueFormat& f) { f.Decimals = 2; });
    // The display separator comes from the global format settings. They are restored right after
    // formatting and before any check, so a failing expectation cannot leave the comma in place
    // for later tests.
    const FormatSettings saved = formatSettings();
    FormatSettings comma = saved;
    comma.decimalSeparator = ',';
    setFormatSettings(comma);
    const tFormattedValue shown = FormatValueString(*d, false, "1234.567", rFormat{});
    setFormatSettings(saved);
    // A type 6 radio gauge with two decimals cuts 1234.567 rather than rounding it. Its edit
    // allows four integer digits, up to 9999.99.
    EXPECT_EQ(shown.Text, "+1234,56");
    const tNumEditSetup edit = FormatNumEdit(*d, rFormat{});
    EXPECT_EQ(edit.PositiveMask, "+0000.00");
    EXPECT_EQ(edit.Max, 9999.99);
}

}  // namespace
}  // namespace quorix
