/*
 * Tests the pure row-view functions of the device list (ViewOfDevice, DestOf, AnforderOf,
 * ApplyErrorMsg, IdOf, OrderByViewPos, FunkSymOf, MissingDeviceView) without building any widget.
 * Each test builds a tDevice over a fake context, gives it a catalogue description where needed,
 * and passes it with a RowContext. The RowContext holds fixed label texts and callbacks, so every
 * expected string can be written out literally. The parameterised tables run one assertion body
 * over many named cases; the case name becomes the test name.
 */
#include <gtest/gtest.h>

#include "engine/catalogue/DeviceCatalogue.h"
#include "links/fm2/FM2Device.h"
#include "links/steute/SteuteDevice.h"
#include "tests/engine/device/DeviceTestSupport.h"
#include "ui/devicelist/DeviceRowView.h"

namespace quorix {
namespace {

using test::DescrIndex;

// Every device made here is built over the member `ctx`, which the fixture keeps alive for the
// whole test.
class DeviceRowViewTest : public ::testing::Test {
  protected:
    // Builds a device of the given interface kind and sets its description from the test catalogue
    // entry for that kind and cable name. If `link` is null, the ref carries no link.
    std::unique_ptr<tDevice> Make(tInterfaceType_ kind, std::string_view kabel, tDeviceLink* link = nullptr) {
        tLinkRef ref;
        ref.Link = link;
        auto d = std::make_unique<tDevice>(kind, ref, 0, 0, ctx);
        d->SetDescription(test::Catalogue(), DescrIndex(kind, kabel));
        return d;
    }
    // Its callbacks make the outputs predictable. Key 5 reads "F5", only the serial "COM3_1" has a
    // name ("Pedal"), and 5000 ms becomes "5s" by integer division by 1000.
    RowContext Row() {
        RowContext c;
        c.StrSchalter = "Schalter";
        c.StrBetaetigung = "Betaetigung";
        c.StrErrSteute = "Steute-Empfaenger fehlt";
        c.StrAnforder = {"keine", "Taste", "Schalter", "Timer/Button"};
        c.StrMwZielAppl = {"kein Ziel", "Excel", "Textdatei", "Tastatur", "Box"};
        c.Messplatz = 7;
        c.TasteText = [](int k) { return "F" + std::to_string(k); };
        c.GetNameToSerNr = [](const std::string& s) {
            return s == "COM3_1" ? std::string("Pedal") : std::string();
        };
        c.TicksToTimeString = [](std::uint32_t ms) { return std::to_string(ms / 1000) + "s"; };
        return c;
    }
    test::FakeDeviceContext ctx;
};

// Key binding 5 shows as "Anforderung: Taste: F5". The text-file target shows only the file name,
// so "/data/values.txt" reads "values.txt".
TEST_F(DeviceRowViewTest, AGaugeShowsPortNameTypeRequestAndTarget) {
    test::FakeLink link;
    link.port = 1;
    auto d = Make(itRS232, "Opto Duplex", &link);
    d->DeviceName = "Bore gauge";
    d->DeviceType.Set("Dial 5");
    d->Binding(dfAnforder) = {affKeyb, 5, {}};
    d->MwZielAppl = zaText;
    d->MwTxtZielFile = "/data/values.txt";
    const RowView v = ViewOfDevice(*d, Row());
    EXPECT_TRUE(v.valid);
    EXPECT_EQ(v.name, "Bore gauge");
    EXPECT_EQ(v.typ, "Dial 5");
    EXPECT_EQ(v.intf, "Opto Duplex");
    EXPECT_EQ(v.intfPicture, IntfPicture::Rs232);
    EXPECT_EQ(v.pictureType, "Dial 5");
    EXPECT_EQ(v.anforder.anforder, "Anforderung: Taste: F5");
    EXPECT_TRUE(v.anforder.anforderVisible);
    EXPECT_FALSE(v.anforder.timerVisible);
    EXPECT_EQ(v.dest, "Textdatei: values.txt");
    // The description's only picture names the gauge's type.
    EXPECT_EQ(ViewOfDevice(*d, Row(), "Caliper").pictureType, "Caliper");
    // A picture type passed as the third argument replaces both the picture type and the shown
    // type "Dial 5".
    EXPECT_EQ(ViewOfDevice(*d, Row(), "Caliper").typ, "Caliper");
}

TEST_F(DeviceRowViewTest, ASpreadsheetTargetShowsBookSheetAndCell) {
    auto d = Make(itRS232, "Opto Duplex");
    d->MwZielAppl = zaExcel;
    d->MwXlsZielVorlageSlct = false;
    d->MwXlsZielFile = "/data/dat/Line4.xls";
    d->MwXlsZielCycle[0].Table = "Sheet1";
    // Column 2 is written as the letter B and the row is the cycle's StartRowCol of 7, which gives
    // "B,7".
    d->MwXlsZielColRowSlct = true;  // a fixed column, values go down it
    // No workbook started yet: the first value goes to the cycle's start.
    d->MwXlsZielCycle[0].ColRow = 2;
    d->MwXlsZielCycle[0].StartRowCol = 7;
    EXPECT_EQ(DestOf(*d, Row()), "Excel: Line4.xls/Sheet1/B,7");
}

TEST_F(DeviceRowViewTest, ATimerGaugeShowsTheTimerAndItsInterval) {
    auto d = Make(itRS232, "Opto Duplex");
    // The request comes from the timer while start/stop is on key 3, so the row shows the timer
    // ("Timer Global: F3") instead of the request line. The 5000 ticks read "5s".
    d->Binding(dfAnforder) = {affTimerOrButton, 0, {}};
    d->Binding(dfStartStop) = {affKeyb, 3, {}};
    d->AnforderTicksTimer = 5000;
    const AnforderView a = AnforderOf(*d, Row());
    EXPECT_TRUE(a.timerVisible);
    EXPECT_FALSE(a.anforderVisible);
    EXPECT_EQ(a.timer, "Timer Global: F3");
    EXPECT_EQ(a.time, "5s");
    EXPECT_FALSE(a.timerOn);
}

TEST_F(DeviceRowViewTest, ASwitchBoundRequestShowsTheSwitchAndItsCycle) {
    auto d = Make(itRS232, "Opto Duplex");
    // The switch serial "COM3_1" is shown by the name Row() maps it to. The cycle {2, -1, 3} reads
    // "2,3", without the -1 entry.
    d->Binding(dfAnforder) = {affSwitch, 0, "COM3_1"};
    d->AnforderCycle = true;
    d->AnforderCycleIdx = {2, -1, 3};
    d->Binding(dfSkip) = {affKeyb, 9, {}};
    const AnforderView a = AnforderOf(*d, Row());
    EXPECT_EQ(a.anforder, "Anforderung: Schalter: Pedal");
    EXPECT_EQ(a.betaetigung, "Betaetigung: 2,3");
    EXPECT_EQ(a.nullenEtc, "Überspringen: F9");
}

TEST_F(DeviceRowViewTest, SteuteSwitchWithoutReceiverShowsRedLampAndText) {
    // The same Steute device is viewed twice. With no receiver present it gets the red error text
    // and the inactive radio symbol. With a receiver present it gets the green "OK" and the "on"
    // symbol. Cycle index 1 of count 3 reads "1/3".
    tSteuteDevice steute(0, 0, 0x123456);
    auto d = std::make_unique<tDevice>(itSteute, LinkRefOf(&steute), 0, 0, ctx);
    d->SetDescription(test::Catalogue(), DescrIndex(itSteute, "Steute"));
    d->SchalterCycleIdx = 1;
    d->SchalterCycleCount = 3;
    RowContext c = Row();
    c.SteuteReceiverPresent = false;
    RowView v = ViewOfDevice(*d, c);
    EXPECT_TRUE(v.hasError);
    EXPECT_EQ(v.error, (ErrorDisplay{"Steute-Empfaenger fehlt", LampColour::Red, true, false}));
    EXPECT_EQ(v.intfPicture, IntfPicture::RfUpInactiv);
    EXPECT_EQ(v.intfTag, kRfTagInactive);
    EXPECT_EQ(v.typ, "Schalter");
    EXPECT_TRUE(v.switchPicture);
    EXPECT_EQ(v.anforder.anforder, "Betaetigung: 1/3");

    c.SteuteReceiverPresent = true;
    v = ViewOfDevice(*d, c);
    EXPECT_EQ(v.error, (ErrorDisplay{"OK", LampColour::Green, true, false}));
    EXPECT_EQ(v.intfPicture, IntfPicture::RfOn);
    EXPECT_EQ(v.intfTag, kRfTagOn);
}

TEST_F(DeviceRowViewTest, AnAntGaugeShowsStationAndRadioNumber) {
    tLinkRef ref;
    auto d = std::make_unique<tDevice>(itANT_, ref, 0, 0, ctx);
    // Messplatz 7 from Row() and radio number 42 end the interface text as " 07042".
    d->ANT_DeviceNo_ = 42;
    const RowView v = ViewOfDevice(*d, Row());
    EXPECT_EQ(v.intf.substr(v.intf.size() - 6), " 07042");
    // No stick link: the symbol is the inactive one.
    EXPECT_EQ(v.intfPicture, IntfPicture::RfUpInactiv);
}

// An active radio gauge's row shows the symbol it showed before a refresh,
// and a gauge that answers shows the connected symbol at once rather than at
// its next radio event.
TEST_F(DeviceRowViewTest, AnActiveRadioGaugeShowsItsCurrentSymbol) {
    // One FM2 link is reused for all cases. Only IsConnected and the previously shown tag change
    // between rows.
    tFM2Device fm2(0, 0, {});
    auto d = std::make_unique<tDevice>(itFM2, LinkRefOf(&fm2), 0, 0, ctx);
    d->SetDescription(test::Catalogue(), DescrIndex(itFM2, "FM2"));
    struct Case {
        bool connected;
        int shownTag;
        int tag;
        IntfPicture picture;
    };
    // A shown tag of -1 means no symbol has been drawn yet. An unconnected link moves to Up unless
    // it already blinks. A connected link goes straight to On.
    for (const Case& c :
         {Case{false, -1, kRfTagUp, IntfPicture::RfUp},
          Case{false, kRfTagBlink, kRfTagBlink, IntfPicture::RfBlink},
          Case{false, kRfTagInactive, kRfTagUp, IntfPicture::RfUp},
          Case{true, -1, kRfTagOn, IntfPicture::RfOn}, Case{true, kRfTagUp, kRfTagOn, IntfPicture::RfOn}}) {
        fm2.IsConnected = c.connected;
        const RowView v = ViewOfDevice(*d, Row(), {}, c.shownTag);
        EXPECT_EQ(v.intfTag, c.tag) << c.connected << " " << c.shownTag;
        EXPECT_EQ(v.intfPicture, c.picture) << c.connected << " " << c.shownTag;
    }
}

// A box target names the box as the box settings have it: its COM port and
// type once its port exists, "not assigned" while it does not, "-" for a box
// that is off; then the gauge's channel on it.
TEST_F(DeviceRowViewTest, ABoxTargetNamesTheBoxItsPortAndTheChannel) {
    auto d = Make(itRS232, "Opto Duplex");
    d->MwZielAppl = zaBox;
    RowContext c = Row();
    c.StrErrNotAssigned = "Nicht zugewiesen";
    // Box 2 (the third) has its first flag false and reads "Box: 3: -", numbered from one. Box 1
    // has its second flag false and shows the not-assigned text instead of a port.
    c.Boxes[0] = {true, true, 3, "Vex60 Zorv-Box"};
    c.Boxes[1] = {true, false, 4, "LN-KO-VAL-Box"};
    c.Boxes[2] = {false, false, 5, "Vex60 Zorv-Box"};
    struct Case {
        int box;
        int channel;
        const char* text;
    };
    for (const Case& k :
         {Case{0, 5, "Box: COM 3 / Vex60 Zorv-Box / 5"}, Case{0, 0, "Box: COM 3 / Vex60 Zorv-Box"},
          Case{1, 2, "Box: LN-KO-VAL-Box / Nicht zugewiesen / 2"}, Case{2, 0, "Box: 3: -"}}) {
        d->MwBoxZielTypeIdx = k.box;
        // The channel array is cleared every round, so only the chosen box has a channel set.
        // Channel 0 leaves the " / channel" suffix off, as in the second case.
        d->MwBoxChannel = {};
        d->MwBoxChannel[static_cast<std::size_t>(k.box)] = k.channel;
        EXPECT_EQ(DestOf(*d, c), k.text);
    }
}

// A gauge requested by nothing still shows its other functions' keys and the
// renamed preset button.
TEST_F(DeviceRowViewTest, AGaugeWithoutRequestKeepsItsOtherFunctions) {
    auto d = Make(itRS232, "Opto Duplex");
    d->Binding(dfAnforder) = {affNone, 0, {}};
    d->Binding(dfSkip) = {affKeyb, 9, {}};
    d->Binding(dfPreset) = {affTimerOrButton, 0, {}};
    RowContext c = Row();
    // The preset button's caption comes from LblTxtPRE. The skip key still fills the nullenEtc
    // line even though the request is off.
    c.LblTxtPRE = "PRE";
    const AnforderView a = AnforderOf(*d, c);
    EXPECT_FALSE(a.anforderVisible);
    EXPECT_FALSE(a.timerVisible);
    EXPECT_TRUE(a.nullenEtcVisible);
    EXPECT_NE(a.nullenEtc.find("Überspringen: F9"), std::string::npos) << a.nullenEtc;
    EXPECT_EQ(a.presetCaption, "PRE");
}

// The spreadsheet target names the cell the next value goes to: before the
// first value (no book id yet) the first cell of the first cycle, whatever
// the walk was left on; then the walk's cell, kept inside its cycle.
TEST_F(DeviceRowViewTest, ASpreadsheetTargetNamesTheCellOfTheNextValue) {
    auto d = Make(itRS232, "Opto Duplex");
    d->MwZielAppl = zaExcel;
    d->MwXlsZielVorlageSlct = false;
    d->MwXlsZielFile = "/data/dat/Line4.xls";
    d->MwXlsZielColRowSlct = true;
    d->MwXlsZielCycleCnt = 2;
    // Cycle 0 is sheet Tabelle1, column 2 (B), starting at row 2. Cycle 1 is Tabelle2, column 3
    // (C), starting at row 1.
    d->MwXlsZielCycle[0] = {"Tabelle1", 2, 2, 10, 0, zsNextCycle};
    d->MwXlsZielCycle[1] = {"Tabelle2", 3, 1, 5, 0, zsEnd};
    d->MwXlsZielActCycle = 1;
    d->MwXlsZielActColRow = 0;
    d->MwXlsZielActRowCol = 0;
    // There is no ExcelBookIdS yet, so the walk position (cycle 1, row 0) is ignored and the first
    // cell of cycle 0 is named.
    EXPECT_EQ(DestOf(*d, Row()), "Excel: Line4.xls/Tabelle1/B,2");
    d->ExcelBookIdS = "Book7";
    d->MwXlsZielActRowCol = 4;
    d->MwXlsZielActColRow = 3;
    EXPECT_EQ(DestOf(*d, Row()), "Excel: Line4.xls/Tabelle2/C,4");
    d->MwXlsZielActRowCol = 0;
    // With a book id set, walk row 0 is below cycle 1's start of 1, so the start row is shown:
    // "C,1".
    EXPECT_EQ(DestOf(*d, Row()), "Excel: Line4.xls/Tabelle2/C,1");
}

// A template gauge whose book id this run has not reached (kept from an
// earlier run): which cell its next value takes only the office knows.
// A fixed workbook is written where its walk stands, reached or not.
TEST_F(DeviceRowViewTest, ATemplateWalkFromAnEarlierRunNamesTheNextFreeCell) {
    auto d = Make(itRS232, "Opto Duplex");
    d->MwZielAppl = zaExcel;
    d->MwXlsZielVorlageSlct = true;
    d->MwXlsZielVorlage = "/data/DAT/Pruefung.xlt";
    d->MwXlsZielFile = "/data/dat/Line4.xls";
    d->MwXlsZielColRowSlct = true;
    d->MwXlsZielCycleCnt = 1;
    d->MwXlsZielCycle[0] = {"Tabelle1", 2, 2, 10, 0, zsEnd};
    d->MwXlsZielActColRow = 2;
    d->MwXlsZielActRowCol = 7;
    d->ExcelBookIdS = "Quorix45000123456789";
    RowContext c = Row();
    c.StrNextFreeCell = "next free cell";
    bool reached = false;
    // A book counts as reached only while `reached` is set and only for this exact id.
    c.XlsBookReached = [&](const std::string& id) { return reached && id == "Quorix45000123456789"; };
    // A template whose book is not reached names the template file and the next-free-cell text
    // instead of a cell.
    EXPECT_EQ(DestOf(*d, c), "Excel: Pruefung.xlt/next free cell");
    reached = true;
    EXPECT_EQ(DestOf(*d, c), "Excel: Pruefung.xlt/Tabelle1/B,7");
    reached = false;
    d->MwXlsZielVorlageSlct = false;
    // Without a template the fixed workbook is named at the walk's cell B,7, even though the book
    // is not reached.
    EXPECT_EQ(DestOf(*d, c), "Excel: Line4.xls/Tabelle1/B,7");
    // The global choice of a template counts as the gauge's.
    c.XlsGlobSlct = true;
    c.XlsGlobVorlageSlct = true;
    c.XlsGlobVorlage = "/data/DAT/Global.xlt";
    EXPECT_EQ(DestOf(*d, c), "Excel: Global.xlt/next free cell");
    // Before the first value of a measurement: the first cell of a new workbook.
    d->ExcelBookIdS.clear();
    // With the book id cleared, even the global template names the first cell of the first cycle,
    // B,2.
    EXPECT_EQ(DestOf(*d, c), "Excel: Global.xlt/Tabelle1/B,2");
}

TEST(RowMissing, ARowWhoseDeviceIsGoneShowsUsbQuestionMark) {
    const RowView v = MissingDeviceView();
    EXPECT_FALSE(v.valid);
    EXPECT_EQ(v.device, "USB ?");
}

// `shown` is the display before the message and `expected` the display after ApplyErrorMsg with
// `errorNr` and `text`. `name` is used only as the test name.
struct ErrorCase {
    const char* name;
    ErrorDisplay shown;
    int errorNr;
    const char* text;
    ErrorDisplay expected;
};

class ErrorMsgTable : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ErrorMsgTable, ShowsWhatTheErrorNumberSays) {
    const ErrorCase& c = GetParam();
    EXPECT_EQ(ApplyErrorMsg(c.shown, c.errorNr, c.text), c.expected);
}

// The display error 108 produces from a green "OK" state; it is also the starting state of three
// cases.
const ErrorDisplay kShown108{"Timeout", LampColour::Red, true, false};

// Number 0 always gives a green "OK". A second 108 with the same text leaves the display
// unchanged, colour and flags included. Numbers 1 and 2 are green and differ only in the last
// flag.
INSTANTIATE_TEST_SUITE_P(
    Cases, ErrorMsgTable,
    ::testing::Values(
        ErrorCase{"ZeroIsOkInGreen", kShown108, 0, "x", {"OK", LampColour::Green, true, false}},
        ErrorCase{"Error108FirstTimeRed", {"OK", LampColour::Green, true, false}, 108, "Timeout", kShown108},
        ErrorCase{"Error108TwiceChangesNothing",
                  {"Timeout", LampColour::Green, false, true},
                  108,
                  "Timeout",
                  {"Timeout", LampColour::Green, false, true}},
        ErrorCase{"OneIsGreenFlashing", kShown108, 1, "Warte", {"Warte", LampColour::Green, true, true}},
        ErrorCase{"TwoIsGreenSteady", kShown108, 2, "Lese", {"Lese", LampColour::Green, true, false}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IdDisplayTable, ServiceModeNumbersAndColours) {
    // Without service mode the first id is seven digits and the second eight, zero-padded. A zero
    // second id is shown as X's in red when the third argument is true.
    EXPECT_EQ(IdOf(1234567, 0, true), (IdDisplay{"1234567", IdColour::Black, "XXXXXXXX", IdColour::Red}));
    EXPECT_EQ(IdOf(42, 7, true), (IdDisplay{"0000042", IdColour::Black, "00000007", IdColour::Black}));
    // Both ids are zero and the third argument is false, so both are grey X's.
    EXPECT_EQ(IdOf(0, 0, false), (IdDisplay{"XXXXXXX", IdColour::Grey, "XXXXXXXX", IdColour::Grey}));
}

TEST(ViewOrder, SmallestViewPosFirstAndTiesKeepTheirOrder) {
    // Indices are returned in order of their position, and ties keep input order. {2, 0, 2} gives
    // index 1 (position 0), then 0 and 2. An empty input gives an empty order.
    EXPECT_EQ(OrderByViewPos({2, 0, 2}), (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(OrderByViewPos({}), std::vector<int>{});
}

// `tag` is the symbol shown before the event. `open`, `connected` and `active` are passed to
// FunkSymOf in that order, with the last argument always false.
struct FunkCase {
    const char* name;
    tInterfaceType_ kind;
    int tag;
    tLedState state;
    bool open, connected, active;
    int expectedTag;
    IntfPicture picture;
};

class FunkSymTable : public ::testing::TestWithParam<FunkCase> {};

// The device has no link; only its kind and the passed states are used.
TEST_P(FunkSymTable, RadioSymbolFollowsTheLink) {
    const FunkCase& c = GetParam();
    test::FakeDeviceContext ctx;
    tDevice d(c.kind, tLinkRef{}, 0, 0, ctx);
    const FunkSym f = FunkSymOf(d, c.tag, c.state, c.open, c.connected, c.active, false);
    EXPECT_EQ(f.tag, c.expectedTag);
    EXPECT_EQ(f.changed, c.tag != c.expectedTag);
    // The picture and the timer-off flag are checked only for a change; a closed link turns the
    // timer off.
    if (f.changed) {
        EXPECT_EQ(f.picture, c.picture);
        EXPECT_EQ(f.timerOff, !c.open);
    }
    // Shown already: the next event of the same state draws nothing and
    // leaves the timer alone.
    const FunkSym again = FunkSymOf(d, c.expectedTag, c.state, c.open, c.connected, c.active, false);
    EXPECT_EQ(again.tag, c.expectedTag);
    EXPECT_FALSE(again.changed);
    EXPECT_FALSE(again.timerOff);
}

// ANT in lime is On when connected and blinks otherwise. In other states ANT is off while FM2
// blinks. A closed link shows Up, drawn inactive unless active.
INSTANTIATE_TEST_SUITE_P(Cases, FunkSymTable,
                         ::testing::Values(FunkCase{"AntLimeConnectedIsOn", itANT_, 0, lsLIME, true, true,
                                                    true, kRfTagOn, IntfPicture::RfOn},
                                           FunkCase{"AntLimeNotConnectedBlinks", itANT_, 0, lsLIME, true,
                                                    false, true, kRfTagBlink, IntfPicture::RfBlink},
                                           FunkCase{"AntOtherStateIsOff", itANT_, 0, lsRED, true, false, true,
                                                    kRfTagOff, IntfPicture::RfOff},
                                           FunkCase{"Fm2OtherStateBlinks", itFM2, 0, lsRED, true, false, true,
                                                    kRfTagBlink, IntfPicture::RfBlink},
                                           FunkCase{"ClosedInactiveIsGreyUp", itANT_, 3, lsGREY, false, false,
                                                    false, kRfTagUp, IntfPicture::RfUpInactiv},
                                           FunkCase{"ClosedActiveIsUp", itANT_, 3, lsGREY, false, false, true,
                                                    kRfTagUp, IntfPicture::RfUp}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorix
