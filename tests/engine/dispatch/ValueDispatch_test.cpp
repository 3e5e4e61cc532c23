/*
 * Tests tValueDispatch, which hands a device's current value to the target the device names and
 * turns that target's answer into a result code. It also tests the free helpers around it:
 * angle-to-time text, the negative-time formula, switch names and identities, and the cycle reset.
 * The fixture builds the device set, settings, flags and RecordingTargets before the dispatch,
 * which holds all four. Each test changes that state after construction and then checks the
 * returned code and the calls recorded by the targets.
 */
#include "engine/dispatch/ValueDispatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/settings/CommandLineFlags.h"
#include "engine/settings/ProgramSettings.h"
#include "engine/valuetext/ValueDispatchNames.h"
#include "tests/engine/outputs/OutputTestSupport.h"
#include "tests/support/CaseName.h"

namespace quorix::test {
namespace {

// The literal is split after the degree sign's bytes because a hex escape takes every hex digit
// that follows; written as one literal, "\xB002" would be read as a single escape.
const std::string kAngle =
    "-1\xC2\xB0"
    "02'03\"";  // -1°02'03" as the scan gives it

class Dispatch : public ::testing::Test {
  protected:
    TestDeviceSet set;
    tProgramSettings settings;
    tCommandLineFlags flags;
    RecordingTargets targets;
    // Declared last because members are built in declaration order, so the four objects it takes
    // must already exist.
    tValueDispatch dispatch{set, settings, flags, targets};
};

// One row per target: the flag and the target's answers go in, and the expected call name and
// result code come out.
struct TargetCase {
    tMwZielAppl target;
    bool incomeInspect;
    int excelResult;
    bool textOk;
    bool keybdOk;
    const char* called;  // "" for none
    int result;
    // Defaults to true, so only the row for a refusing box has to set it.
    bool boxOk = true;
};

class DispatchTargets : public Dispatch, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(DispatchTargets, ValueGoesToItsTargetWithItsResult) {
    const TargetCase& c = GetParam();
    tDevice& g = set.AddGauge();
    g.MwZielAppl = c.target;
    g.ActMesswertStr = "12.5";
    // The parameter differs from its old copy; after any send, including one to zaNone, the old
    // copy must equal it and the value must be marked ready.
    g.ActMesswertParam = 1;
    g.ActMesswertParamOld = 0;
    g.MesswertReady = false;
    flags.IncomeInspect = c.incomeInspect;
    targets.excelResult = c.excelResult;
    targets.textOk = c.textOk;
    targets.keybdOk = c.keybdOk;
    targets.boxOk = c.boxOk;
    EXPECT_EQ(dispatch.SendNewMw(0), c.result);
    // An empty name marks the zaNone row, where no target may be called at all.
    if (std::string(c.called).empty())
        EXPECT_TRUE(targets.calls.empty());
    else
        EXPECT_EQ(targets.calls, (std::vector<TargetCall>{{c.called, 0, "12.5"}}));
    EXPECT_TRUE(g.MesswertReady);
    EXPECT_EQ(g.ActMesswertParamOld, 1);
}

// The spreadsheet's answer maps as 0 to delivered, 1 to cycle ended and -1 to book id failed. With
// the incoming-inspection flag set, the call goes to "inspect" instead of "excel". A text or
// keyboard target that fails gives kMwNotDelivered.
INSTANTIATE_TEST_SUITE_P(
    Targets, DispatchTargets,
    ::testing::Values(TargetCase{zaExcel, false, 0, true, true, "excel", kMwDelivered},
                      TargetCase{zaExcel, false, 1, true, true, "excel", kMwCycleEnded},
                      TargetCase{zaExcel, false, -1, true, true, "excel", kMwBookIdFailed},
                      TargetCase{zaExcel, true, 0, true, true, "inspect", kMwDelivered},
                      TargetCase{zaText, false, 0, true, true, "text", kMwDelivered},
                      TargetCase{zaText, false, 0, false, true, "text", kMwNotDelivered},
                      TargetCase{zaKeybd, false, 0, true, true, "keybd", kMwDelivered},
                      TargetCase{zaKeybd, false, 0, true, false, "keybd", kMwNotDelivered},
                      TargetCase{zaBox, false, 0, true, true, "box", kMwDelivered},
                      TargetCase{zaBox, false, 0, true, true, "box", kMwNotDelivered, false},
                      TargetCase{zaNone, false, 0, true, true, "", kMwDelivered}),
    quorix::test::CaseName());

// With no device in the set, index 0 and -1 are both out of range, and both still report
// kMwDelivered.
TEST_F(Dispatch, OutOfRangeDeliversNothing) {
    EXPECT_EQ(dispatch.SendNewMw(0), kMwDelivered);
    EXPECT_EQ(dispatch.SendNewMw(-1), kMwDelivered);
    dispatch.ClearLastMw(3);  // nothing to clear, nothing breaks
}

// Only the exact answer "OFF" gives kMwSwitchOff; "ON " with its trailing space is delivered.
// Neither answer reaches any target.
TEST_F(Dispatch, SwitchAnswersGiveTwoOnlyForOff) {
    tDevice& sw = set.AddFtdiSwitch("FT1");
    sw.ActMesswertStr = "OFF";
    EXPECT_EQ(dispatch.SendNewMw(0), kMwSwitchOff);
    sw.ActMesswertStr = "ON ";
    EXPECT_EQ(dispatch.SendNewMw(0), kMwDelivered);
    EXPECT_TRUE(targets.calls.empty());
}

struct AngleCase {
    std::string value;
    bool negativeSetting;
    std::string toExcel;
};

class AngleToExcel : public Dispatch, public ::testing::WithParamInterface<AngleCase> {};

TEST_P(AngleToExcel, BecomesTimeNotationAndNegativeTimesAFormula) {
    const AngleCase& c = GetParam();
    tDevice& g = set.AddGauge();
    g.MwZielAppl = zaExcel;
    g.ActMesswertStr = c.value;
    settings.ExcelFormatNegativAngels = c.negativeSetting;
    dispatch.SendNewMw(0);
    ASSERT_EQ(targets.calls.size(), 1u);
    EXPECT_EQ(targets.calls[0].value, c.toExcel);
}

// Traced cases: with the setting on, kAngle becomes the formula =-"1:02:03", and with it off the
// plain -1:02:03. Dropping the sign with substr(1) gives no formula. "-12.5" is no angle and stays
// as it is.
INSTANTIATE_TEST_SUITE_P(
    Texts, AngleToExcel,
    ::testing::Values(AngleCase{kAngle, true, "=-\"1:02:03\""}, AngleCase{kAngle, false, "-1:02:03"},
                      AngleCase{kAngle.substr(1), true, "1:02:03"}, AngleCase{"-12.5", true, "-12.5"},
                      // Only a signed h:mm:ss text becomes a formula.
                      AngleCase{"-1:02:03\"&\"x", true, "-1:02:03\"&\"x"}, AngleCase{"-1:2", true, "-1:2"}),
    quorix::test::CaseName());

// The fraction is allowed only after digits of the seconds, so "-1:2:3." fails, and any text
// before or after the signed h:mm:ss also fails.
TEST(NegativeTimeFormula, AcceptsOnlySignedHoursMinutesSeconds) {
    EXPECT_EQ(NegativeTimeFormula("-12:34:56"), "=-\"12:34:56\"");
    EXPECT_EQ(NegativeTimeFormula("-0:00:01.5"), "=-\"0:00:01.5\"");
    for (const char* bad : {"", "-", "12:34:56", "-:34:56", "-12:345:56", "-12:34:56:", "-12:34:56 ",
                            "-1a:2:3", "-1:2:3.", "=-1:2:3", "-1:2:3\")"})
        EXPECT_FALSE(NegativeTimeFormula(bad)) << bad;
}

// The text converts only when the degree sign, the apostrophe and the quote are all present;
// otherwise it comes back unchanged.
TEST(AngleToTimeText, NeedsAllThreeMarks) {
    EXPECT_EQ(AngleToTimeText("12\xC2\xB0"
                              "34'56\""),
              "12:34:56");
    EXPECT_EQ(AngleToTimeText("12\xC2\xB0"
                              "34'"),
              "12\xC2\xB0"
              "34'");
    EXPECT_EQ(AngleToTimeText("no data"), "no data");
}

// Two answers are queued; clearing removes "1", the oldest, so "2" is left.
TEST_F(Dispatch, ClearLastMwDropsTheOldestAnswer) {
    tDevice& g = set.AddGauge();
    g.LstAntworten.Add("1", true);
    g.LstAntworten.Add("2", true);
    dispatch.ClearLastMw(0);
    ASSERT_EQ(g.LstAntworten.Size(), 1u);
    EXPECT_EQ(g.LstAntworten.Oldest()->Text, "2");
}

// Only device 0 is listed, yet both devices' steps end up undefined, so the clear reaches every
// device and not only the listed ones.
TEST_F(Dispatch, ClearLastExcelDevicesForgetsEveryStep) {
    set.AddGauge().LastExcelStep.Defined = true;
    set.AddGauge().LastExcelStep.Defined = true;
    dispatch.AddLastExcelDevice(0);
    dispatch.ClearLastExcelDevices();
    EXPECT_TRUE(dispatch.LstLastExcelDevices().empty());
    EXPECT_FALSE(set.At(0).LastExcelStep.Defined);
    EXPECT_FALSE(set.At(1).LastExcelStep.Defined);
}

// Each enabled item adds one to the count: three give 3, and two more give 5.
TEST_F(Dispatch, CountsTheEnabledAdditionalItems) {
    EXPECT_EQ(dispatch.CntZusatzDaten(), 0);
    settings.ZusatzBeschreibung = settings.ZusatzDatum = settings.ZusatzZeit = true;
    EXPECT_EQ(dispatch.CntZusatzDaten(), 3);
    settings.ZusatzSerNr = settings.ZusatzTeileNr = true;
    EXPECT_EQ(dispatch.CntZusatzDaten(), 5);
}

// A name that is only spaces falls back to the identity itself, an unknown identity gives "---",
// and a Steute switch is looked up by its number written as decimal text.
TEST_F(Dispatch, NameOfASwitchByItsIdentity) {
    tDevice& named = set.AddFtdiSwitch("FT1");
    named.DeviceName = "Pedal links";
    tDevice& blank = set.AddFtdiSwitch("FT2");
    blank.DeviceName = "  ";
    set.AddSteuteSwitch(4711).DeviceName = "Pedal rechts";
    EXPECT_EQ(dispatch.GetNameToSerNr("FT1"), "Pedal links");
    EXPECT_EQ(dispatch.GetNameToSerNr("FT2"), "FT2");
    EXPECT_EQ(dispatch.GetNameToSerNr("4711"), "Pedal rechts");
    EXPECT_EQ(dispatch.GetNameToSerNr("FT3"), "---");
}

// A gauge's identity is "COM" followed by its link's port. A cleared switch name shows the
// identity, but a gauge whose name is a single space shows "".
TEST_F(Dispatch, DeviceNamesAndIdentities) {
    tDevice& rs = set.AddGauge();
    set.LinkOf(0).port = 3;
    tDevice& ft = set.AddFtdiSwitch("FT77");
    tDevice& st = set.AddSteuteSwitch(12);
    EXPECT_EQ(DeviceSwitchId(rs), "COM3");
    EXPECT_EQ(DeviceSwitchId(ft), "FT77");
    EXPECT_EQ(DeviceSwitchId(st), "12");
    ft.DeviceName.clear();
    EXPECT_EQ(DeviceShownName(ft), "FT77");
    rs.DeviceName = " ";
    EXPECT_EQ(DeviceShownName(rs), "");
    rs.DeviceName = "Bügelmessschraube";
    EXPECT_EQ(DeviceShownName(rs), "Bügelmessschraube");
}

// The current book id moves into the older one and is emptied. The active column and row are taken
// from cycle 0's ColRow and StartRowCol (3 and 5).
TEST(ResetZyklus, StartsTheCycleAgain) {
    TestDeviceSet set;
    tDevice& g = set.AddGauge();
    g.ExcelBookIdS = "Q1-123";
    g.ExcelBookIdSAlt = "old";
    g.SchalterCycleIdx = 2;
    g.MwXlsTableDefined = true;
    g.MwXlsZielActCycle = 4;
    g.MwXlsZielCycle[0].ColRow = 3;
    g.MwXlsZielCycle[0].StartRowCol = 5;
    g.MwKeybdSaved = true;
    ResetZyklus(g);
    EXPECT_EQ(g.ExcelBookIdSAlt, "Q1-123");
    EXPECT_TRUE(g.ExcelBookIdS.empty());
    EXPECT_EQ(g.SchalterCycleIdx, 0);
    EXPECT_FALSE(g.MwXlsTableDefined);
    EXPECT_EQ(g.MwXlsZielActCycle, 0);
    EXPECT_EQ(g.MwXlsZielActColRow, 3);
    EXPECT_EQ(g.MwXlsZielActRowCol, 5);
    EXPECT_FALSE(g.MwKeybdSaved);
    ResetZyklus(g);  // an empty book id does not overwrite the older one
    EXPECT_EQ(g.ExcelBookIdSAlt, "Q1-123");
}

}  // namespace
}  // namespace quorix::test
