// The rules of the device-parameter pages, headless: lock bits, the
// tolerance span rule, the tab and button decisions, the "~Senden" state,
// the per-page tables, the dial-comparator kinds and the amplifier checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/devicedialog/params/AmplifierChecks.h"
#include "ui/devicedialog/params/DialComparatorRules.h"
#include "ui/devicedialog/params/ParamLockBits.h"
#include "ui/devicedialog/params/ParamPagesState.h"
#include "ui/devicedialog/params/ParamTabs.h"
#include "ui/devicedialog/params/ToleranceSpanRule.h"

namespace quorix {
namespace {

// The tag's tens digit picks the character of the lock text and its units digit the bit in it.
// Units 8 and 9 have no bit, and neither do tags outside 0 to 99: 42 is character 4, bit 2, while
// 100 gives none.
TEST(ParamLockBits, TagNamesCharacterAndBit) {
    struct Case {
        int tag;
        std::optional<LockBitPos> pos;
    };
    const Case cases[] = {{0, LockBitPos{0, 0}},  {3, LockBitPos{0, 3}}, {13, LockBitPos{1, 3}},
                          {42, LockBitPos{4, 2}}, {7, LockBitPos{0, 7}}, {8, std::nullopt},
                          {19, std::nullopt},     {-1, std::nullopt},    {97, LockBitPos{9, 7}},
                          {100, std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        EXPECT_EQ(LockBitOf(c.tag), c.pos);
    }
}

TEST(ParamLockBits, SetAndReadBackOnTheCharactersOfZero) {
    std::string s = "000";
    // Bits are ORed into the character code of '0': tag 13 is character 1, bit 3, so '0' plus 8
    // reads '8'; tag 21 sets bit 1 of character 2, giving '2'. Clearing bit 3 turns the '8' back
    // into '0'.
    SetLockBit(s, 0, true);
    SetLockBit(s, 13, true);
    SetLockBit(s, 21, true);
    EXPECT_EQ(s, std::string({'1', '8', '2'}));
    EXPECT_TRUE(IsLockBitSet(s, 13));
    EXPECT_FALSE(IsLockBitSet(s, 12));
    SetLockBit(s, 13, false);
    EXPECT_EQ(s, "102");
    SetLockBit(s, 18, true);  // bit 8: no such bit
    EXPECT_EQ(s, "102");
}

TEST(ParamLockBits, AShortGaugeTextIsPaddedBeforeABitIsSet) {
    // A gauge that reported one character; the 61HKR page's boxes reach
    // characters 4 and 5.
    std::string s = "1";
    // Tag 32 first pads the text with '0' up to character 3 and sets bit 2 there, giving '4'. Tag
    // 41 then appends character 4 with bit 1, giving '2'.
    SetLockBit(s, 32, true);
    SetLockBit(s, 41, true);
    EXPECT_EQ(s, std::string({'1', '0', '0', '4', '2'}));
    EXPECT_FALSE(IsLockBitSet("1", 32)) << "a character the text has not holds no lock";
    // Clearing a bit the text has no character for changes nothing: an
    // unchanged page reads back what the gauge reported.
    std::string empty;
    SetLockBit(empty, 41, false);
    EXPECT_EQ(empty, "");
    std::string shortText = "1";
    SetLockBit(shortText, 32, false);
    EXPECT_EQ(shortText, "1");
}

TEST(ParamLockBits, AResetKeepsCharactersBeyondThePagesBoxes) {
    struct Case {
        const char* reset;
        const char* current;
        const char* out;
    };
    // ResetLockText writes the reset text over the first characters of the current text and keeps
    // the rest, so "000" over "1234" gives "0004" and "0" over "91" gives "01". A current text no
    // longer than the reset gives the reset itself, as "000" over "12" shows.
    for (const Case& c : {Case{"000", "1234", "0004"}, Case{"000", "12", "000"}, Case{"0", "", "0"},
                          Case{"00000", "123", "00000"}, Case{"0", "91", "01"}}) {
        EXPECT_EQ(ResetLockText(c.reset, c.current), c.out) << c.reset << "/" << c.current;
    }
}

TEST(ToleranceSpanRule, SpanAtEveryDecimalCountInMmAndInch) {
    struct Case {
        const char* tol0;
        const char* tol1;
        int decimals;
        tValUnit unit;
        bool right;
    };
    const Case cases[] = {
        {"0.000", "1.600", 3, vuMm, true},
        {"0.000", "1.601", 3, vuMm, false},
        {"-0.800", "0.800", 3, vuMm, true},
        {"0.5", "0.5", 3, vuMm, false},  // equal: never right
        {"0.6", "0.5", 3, vuMm, false},
        {"0.0000", "1.6000", 4, vuMm, true},
        {"0.0000", "1.6001", 4, vuMm, false},
        {"0.00", "1.60", 2, vuMm, true},
        {"0.00", "1.61", 2, vuMm, false},
        {"0.0", "1.6", 1, vuMm, true},
        {"0.0", "1.7", 1, vuMm, false},
        // At 0 decimals a whole step of 2 mm is above the limit.
        {"0", "1", 0, vuMm, true},
        {"0", "2", 0, vuMm, false},
        {"0.0000", "0.0600", 4, vuInch, true},
        {"0.0000", "0.0601", 4, vuInch, false},
        {"0.000", "0.060", 3, vuInch, true},
        {"0.000", "0.061", 3, vuInch, false},
        {"0.00", "0.06", 2, vuInch, true},
        {"0.00", "0.07", 2, vuInch, false},
        // At 1 or 0 decimals no step fits into 0.06 inch.
        {"0.0", "0.1", 1, vuInch, false},
        {"0", "1", 0, vuInch, false},
        {"0", "100", 0, vuDeg, true},  // degrees: order only
        {"5", "1", 0, vuDeg, false},
        {"-0,020", "+0,020", 3, vuMm, true},  // either decimal separator
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tol0) + " " + c.tol1 + " d=" + std::to_string(c.decimals) +
                     " u=" + std::to_string(c.unit));
        EXPECT_EQ(TolerancesRight(c.tol0, c.tol1, c.decimals, c.unit), c.right);
    }
}

// Several families share one page: 27HKRi shares Erweitert with the generic family, and the 3485
// Touch and the 861HKR use the DN5300W page. adtNone gets no tab at all.
TEST(ParamTabs, FamilyShowsItsTab) {
    struct Case {
        tDeviceParamsType type;
        std::optional<ParamTab> tab;
    };
    const Case cases[] = {{adtNone, std::nullopt},
                          {adtOldFirmware, ParamTab::NotSupported},
                          {adtOthers, ParamTab::Erweitert},
                          {adt27HKRi, ParamTab::Erweitert},
                          {adt57HKR, ParamTab::Erweitert57HKR},
                          {adtRivulan, ParamTab::Rivulan},
                          {adtK7305, ParamTab::K7305},
                          {adtDN5300W, ParamTab::DN5300W},
                          {adt3485Touch, ParamTab::DN5300W},
                          {adt861HKR, ParamTab::DN5300W},
                          {adt61HKR, ParamTab::Erweitert61HKR},
                          {adt730HKR, ParamTab::Erweitert730HKR}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        EXPECT_EQ(TabOfParamsType(c.type), c.tab);
    }
    // RefreshPageOf differs from TabOfParamsType. With no family known a refresh still goes to
    // Erweitert, while old firmware, shown on the NotSupported tab, has no page to refresh.
    EXPECT_EQ(RefreshPageOf(adtNone), ParamTab::Erweitert);
    EXPECT_EQ(RefreshPageOf(adtOldFirmware), std::nullopt);
}

// The lock text each page starts from before it reads its boxes, and
// whether a write confirmed over the radio link fills the page again.
TEST(ParamTabs, PagesDifferInLockResetAndRadioRefill) {
    struct Case {
        ParamTab tab;
        std::string_view reset;
        bool refill;
    };
    // Only 61HKR leaves its page unfilled after a radio-confirmed write. 57HKR starts its boxes
    // from "000", 730HKR from "0" and every other page listed here from an empty lock text. The
    // NotSupported tab has no row.
    const Case cases[] = {
        {ParamTab::Erweitert, "", true},       {ParamTab::Erweitert57HKR, "000", true},
        {ParamTab::Erweitert61HKR, "", false}, {ParamTab::Erweitert730HKR, "0", true},
        {ParamTab::DN5300W, "", true},         {ParamTab::Rivulan, "", true},
        {ParamTab::K7305, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(TabSheetName(c.tab));
        const ParamPageRules& r = RulesOf(c.tab);
        EXPECT_EQ(r.SperrReset, c.reset);
        EXPECT_EQ(r.RefillsOnRadioWrite, c.refill);
    }
}

// CheckErweitert takes the family, whether the gauge is connected and the active tab. It returns
// which tabs show, which tab to activate, whether to start a read and whether the buttons show.
TEST(ParamPagesState, TabsAndReadingFollowFamilyAndConnection) {
    ParamPagesState s;
    // A radio gauge not connected, the settings tab active: nothing shows.
    auto d = s.CheckErweitert(adt57HKR, false, std::nullopt);
    // Visible is indexed through Index(tab); a value-initialised array means every tab is hidden.
    EXPECT_EQ(d.Visible, (std::array<bool, kParamTabCount>{}));
    EXPECT_FALSE(d.StartRead);
    EXPECT_FALSE(d.ButtonsVisible);
    // It connects while the operator is on the (hidden) parameter tab: the
    // tab shows, becomes active and reading starts.
    d = s.CheckErweitert(adt57HKR, true, ParamTab::Erweitert57HKR);
    EXPECT_TRUE(d.Visible[Index(ParamTab::Erweitert57HKR)]);
    EXPECT_TRUE(d.StartRead);
    EXPECT_EQ(d.Activate, ParamTab::Erweitert57HKR);
    EXPECT_TRUE(d.ButtonsVisible);
    s.ReadRequested();
    // The same set again: no new read.
    d = s.CheckErweitert(adt57HKR, true, ParamTab::Erweitert57HKR);
    EXPECT_FALSE(d.StartRead);
    // Old firmware: the text tab only, no buttons, no read.
    d = s.CheckErweitert(adtOldFirmware, true, ParamTab::Erweitert57HKR);
    EXPECT_TRUE(d.Visible[Index(ParamTab::NotSupported)]);
    EXPECT_FALSE(d.StartRead);
    EXPECT_FALSE(d.ButtonsVisible);
    // After this sequence InitialAdvancedRefresh reads true, though no refresh has finished.
    EXPECT_TRUE(s.InitialAdvancedRefresh);
}

TEST(ParamPagesState, TabChangeReadsOnceAndButtonsShowOnContentTabs) {
    ParamPagesState s;
    // Before ReadRequested, a content tab asks for a read, while NotSupported and no active tab
    // never show the buttons. After ReadRequested the same content tab shows the buttons but
    // starts no read.
    EXPECT_TRUE(s.PageCtrlChange(ParamTab::DN5300W).StartRead);
    EXPECT_FALSE(s.PageCtrlChange(ParamTab::NotSupported).StartRead);
    EXPECT_FALSE(s.PageCtrlChange(ParamTab::NotSupported).ButtonsVisible);
    EXPECT_FALSE(s.PageCtrlChange(std::nullopt).ButtonsVisible);
    s.ReadRequested();
    EXPECT_FALSE(s.PageCtrlChange(ParamTab::DN5300W).StartRead);
    EXPECT_TRUE(s.PageCtrlChange(ParamTab::DN5300W).ButtonsVisible);
    // RefreshClicked raises both flags; the next test shows FinishRefresh clearing them.
    s.RefreshClicked();
    EXPECT_TRUE(s.InitialAdvancedRefresh);
    EXPECT_TRUE(s.FillDeviceParams);
}

TEST(ParamPagesState, SendIsEnabledOnlyAfterARefreshForAChangedAcceptablePage) {
    ParamPagesState s;
    // The first refresh never enables it, whatever the image.
    EXPECT_FALSE(s.FinishRefresh(false));
    EXPECT_TRUE(s.DeviceParamsReaded);
    EXPECT_FALSE(s.InitialAdvancedRefresh);
    EXPECT_FALSE(s.FillDeviceParams);
    struct Case {
        bool pageOk, equal, enabled;
    };
    // After that refresh, SendEnabled is true only for a page that passes its checks and differs
    // from the image read. An acceptable but unchanged page, or any failing page, keeps it off.
    for (const Case c : {Case{true, false, true}, Case{true, true, false}, Case{false, false, false},
                         Case{false, true, false}}) {
        EXPECT_EQ(s.SendEnabled(c.pageOk, c.equal), c.enabled) << c.pageOk << c.equal;
    }
    // Later refreshes follow their argument the way SendEnabled follows its equal flag for an
    // acceptable page: false enables, true does not.
    EXPECT_TRUE(s.FinishRefresh(false));
    EXPECT_FALSE(s.FinishRefresh(true));
    ParamPagesState fresh;
    EXPECT_FALSE(fresh.SendEnabled(true, false)) << "no refresh yet";
}

TEST(ParamPagesState, ResultsAndWaits) {
    ParamPagesState s;
    // Result maps an outcome code: 0 and 2 mean a refresh, 1 a timeout and 3 a failed radio send.
    // Only the last two set AdDataSendError, and the flag is cleared in between, so the check
    // after code 3 rests on that code alone.
    EXPECT_EQ(s.Result(0), ParamPagesState::ResultKind::Refresh);
    EXPECT_EQ(s.Result(2), ParamPagesState::ResultKind::Refresh);
    EXPECT_FALSE(s.AdDataSendError);
    EXPECT_EQ(s.Result(1), ParamPagesState::ResultKind::Timeout);
    EXPECT_TRUE(s.AdDataSendError);
    s.AdDataSendError = false;
    EXPECT_EQ(s.Result(3), ParamPagesState::ResultKind::RadioFailed);
    EXPECT_TRUE(s.AdDataSendError);
    // USB and Bluetooth get 5 s here. ANT waits 10 s, and 20 s when the flag is true.
    EXPECT_EQ(SendWaitMs(itFTD2USB, true), 5000u);
    EXPECT_EQ(SendWaitMs(itBThCom, false), 5000u);
    EXPECT_EQ(SendWaitMs(itANT_, false), 10000u);
    EXPECT_EQ(SendWaitMs(itANT_, true), 20000u);
}

// DialKindOf takes the type text, the firmware number and the inch flag. The kind decides which
// panels show and which warning list applies, and its Comparator flag picks the resolution list.
TEST(DialComparatorRules, KindDecidesPanelsAndLists) {
    struct Case {
        const char* name;
        const char* type;
        int firmware;
        bool inch;
        DialPanels panels;
        DialWarnList warn;
        std::vector<std::string> resolution;
    };
    // Members left out of each designated initialiser keep DialPanels' defaults, so touch3485 is
    // the default set. Firmware 5 hides Direction and LedTime on top of what firmware 51 hides.
    DialPanels comparator5{.Records = 1,
                           .PresetTabs = false,
                           .PresetWechseln = false,
                           .Scale = false,
                           .Direction = false,
                           .LedTime = false,
                           .Skalenteilung = false};
    DialPanels comparator51{
        .Records = 1, .PresetTabs = false, .PresetWechseln = false, .Scale = false, .Skalenteilung = false};
    DialPanels touch3484{.Scale = false, .MaxMin = false, .Skalenteilung = false};
    DialPanels touch3485{};
    DialPanels hkr861{.Scale = false,
                      .Direction = false,
                      .MaxMin = false,
                      .Faktor = false,
                      .Resolution = false,
                      .Skalenteilung = false};
    // The 5300W comparator lists seven mm steps and the other kinds five; the inch 3485 gets inch
    // steps instead.
    const std::vector<std::string> mm17{"0.0001", "0.0002", "0.0005", "0.001", "0.002", "0.005", "0.01"};
    const std::vector<std::string> mm37{"0.0005", "0.001", "0.002", "0.005", "0.01"};
    const std::vector<std::string> inch37{"00.00002", "00.00005", "00.0001", "00.0002", "00.0005"};
    const Case cases[] = {
        {"comparator firmware 5", "Dornatrix 5300W", 5, false, comparator5, DialWarnList::OldComparator,
         mm17},
        {"comparator firmware 51", "Dornatrix 5300W", 51, false, comparator51, DialWarnList::All, mm17},
        {"3484", "Brakenol 3484R (Touch)", 10, false, touch3484, DialWarnList::All, mm37},
        {"inch 3485", "Brakenol 3485R (Touch)", 10, true, touch3485, DialWarnList::All, inch37},
        {"861HKR", "Tremosal 861HKR", 10, false, hkr861, DialWarnList::Micrometer861, mm37},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DialKind k = DialKindOf(c.type, c.firmware, c.inch);
        EXPECT_EQ(DialPanelsOf(k), c.panels);
        EXPECT_EQ(DialWarnListOf(k), c.warn);
        EXPECT_EQ(DialResolutionItems(k.Comparator, c.inch), c.resolution);
    }
    // The 5301W has the scale-division lock; the 5300W has not.
    EXPECT_TRUE(DialPanelsOf(DialKindOf("Dornatrix 5301W", 51, false)).Skalenteilung);
}

TEST(DialComparatorRules, WarningListBothWays) {
    struct Case {
        DialWarnList list;
        int entry;
        DialTolW image;
    };
    // In All, entries 0 to 2 store first value 0 with 'N', 'I' or 'O', and each entry n from 3 on
    // stores n-2 with a blank. The other two lists have two lettered entries, in opposite order,
    // and store n-1 from entry 2 on.
    const Case cases[] = {
        {DialWarnList::All, 0, {0, 'N'}},           {DialWarnList::All, 1, {0, 'I'}},
        {DialWarnList::All, 2, {0, 'O'}},           {DialWarnList::All, 3, {1, ' '}},
        {DialWarnList::All, 5, {3, ' '}},           {DialWarnList::Micrometer861, 0, {0, 'O'}},
        {DialWarnList::Micrometer861, 1, {0, 'I'}}, {DialWarnList::Micrometer861, 3, {2, ' '}},
        {DialWarnList::OldComparator, 0, {0, 'I'}}, {DialWarnList::OldComparator, 1, {0, 'O'}},
        {DialWarnList::OldComparator, 4, {3, ' '}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.list)) + "/" + std::to_string(c.entry));
        EXPECT_EQ(DialTolWOfEntry(c.list, c.entry), c.image);
    }
    // Showing maps back; the 861HKR's lamp entry stores "O", which shows as
    // entry 0 (its list has no outer measurement).
    EXPECT_EQ(DialEntryOfTolW(DialWarnList::All, 0, 'N'), 0);
    EXPECT_EQ(DialEntryOfTolW(DialWarnList::All, 0, 'I'), 1);
    EXPECT_EQ(DialEntryOfTolW(DialWarnList::All, 0, 'O'), 2);
    EXPECT_EQ(DialEntryOfTolW(DialWarnList::All, 0, ' '), 0);
    EXPECT_EQ(DialEntryOfTolW(DialWarnList::All, 2, ' '), 4);
    EXPECT_EQ(DialEntryOfTolW(DialWarnList::Micrometer861, 0, 'O'), 0);
    EXPECT_EQ(DialEntryOfTolW(DialWarnList::Micrometer861, 0, 'I'), 1);
    EXPECT_EQ(DialEntryOfTolW(DialWarnList::OldComparator, 0, 'I'), 0);
    EXPECT_EQ(DialEntryOfTolW(DialWarnList::OldComparator, 0, 'O'), 1);
    EXPECT_EQ(DialEntryOfTolW(DialWarnList::OldComparator, 1, ' '), 2);
    EXPECT_EQ(DialEntryOfTolW(DialWarnList::All, 8, ' '), -1) << "no entry for 80 %";
    // Entries outside the list, such as 5 in the 861HKR's five items or -1, give no image.
    EXPECT_EQ(DialTolWOfEntry(DialWarnList::Micrometer861, 5), std::nullopt);
    EXPECT_EQ(DialTolWOfEntry(DialWarnList::All, -1), std::nullopt);
    EXPECT_EQ(DialWarnItems(DialWarnList::OldComparator).front(), "~0% Innenmessung");
    EXPECT_EQ(DialWarnItems(DialWarnList::Micrometer861).size(), 5u);
}

// DialResolutionCode is the 1-based position of a step in the comparator's mm list, whichever list
// the step came from. DialResolutionItem turns a code back into a position in the given list.
TEST(DialComparatorRules, ResolutionCodesMeanTheSameStepInEveryList) {
    for (bool comparator : {true, false}) {
        const auto items = DialResolutionItems(comparator, false);
        for (int i = 0; i < static_cast<int>(items.size()); ++i) {
            const int code = DialResolutionCode(comparator, i);
            EXPECT_EQ(DialResolutionItems(true, false)[static_cast<std::size_t>(code - 1)],
                      items[static_cast<std::size_t>(i)]);
            EXPECT_EQ(DialResolutionItem(comparator, code), i);
        }
    }
    // The non-comparator list starts at "0.0005", the comparator list's third step, hence code 3.
    // Code 2 ("0.0002") has no place in that list, and code 8 lies past the comparator's seven
    // steps.
    EXPECT_EQ(DialResolutionCode(false, 0), 3) << "inch 3485, entry 0";
    EXPECT_EQ(DialResolutionItem(false, 2), -1);
    EXPECT_EQ(DialResolutionItem(true, 8), -1);
}

// CheckAmplifierHalf sets one mark per edit. Equal two-point masters mark both, a warning limit
// outside the tolerance marks that limit, and reversed tolerances mark both tolerances (here the
// zero warnings then lie outside them as well). Equal tolerances with equal warnings pass.
TEST(AmplifierChecks, MarksOfOneHalf) {
    struct Case {
        const char* name;
        rAmplifierHalf half;
        AmplifierHalfMarks marks;
    };
    // The helper fixes Meister1P at "0" and Nenn at "12.5", so each row varies only the two-point
    // masters, the tolerances and the warnings.
    auto half = [](const char* p1, const char* p2, const char* t0, const char* t1, const char* w0,
                   const char* w1) {
        rAmplifierHalf h;
        h.Meister1P = "0";
        h.Nenn = "12.5";
        h.Meister2P1 = p1;
        h.Meister2P2 = p2;
        h.Tol0 = t0;
        h.Tol1 = t1;
        h.TolW0 = w0;
        h.TolW1 = w1;
        return h;
    };
    const Case cases[] = {
        {"plausible", half("0.1", "0.2", "-0.010", "0.010", "-0.008", "0.008"), {}},
        {"equal masters",
         half("0.2", "0.2", "-0.010", "0.010", "-0.008", "0.008"),
         {.Meister2P1 = true, .Meister2P2 = true}},
        {"tolerances reversed",
         half("0.1", "0.2", "0.010", "-0.010", "0", "0"),
         {.Tol0 = true, .Tol1 = true, .TolW0 = true, .TolW1 = true}},
        {"lower warning below the tolerance",
         half("0.1", "0.2", "-0.010", "0.010", "-0.012", "0.008"),
         {.TolW0 = true}},
        {"upper warning above the tolerance",
         half("0.1", "0.2", "-0.010", "0.010", "-0.008", "0.011"),
         {.TolW1 = true}},
        {"warning limits reversed",
         half("0.1", "0.2", "-0.010", "0.010", "0.005", "-0.005"),
         {.TolW0 = true, .TolW1 = true}},
        {"equal tolerances", half("0.1", "0.2", "0.010", "0.010", "0.010", "0.010"), {}},
        // An emptied edit holds no number: it is red on its own.
        {"emptied upper tolerance",
         half("0.1", "0.2", "-0.010", "", "-0.008", "0.008"),
         {.Tol1 = true, .TolW1 = true}},
        {"emptied master value",
         [&] {
             rAmplifierHalf h = half("0.1", "0.2", "-0.010", "0.010", "-0.008", "0.008");
             h.Meister1P = "";
             return h;
         }(),
         {.Meister1P = true}},
        {"nominal value without a number",
         [&] {
             rAmplifierHalf h = half("0.1", "0.2", "-0.010", "0.010", "-0.008", "0.008");
             h.Nenn = "abc";
             return h;
         }(),
         {.Nenn = true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CheckAmplifierHalf(c.half), c.marks);
        // Ok is compared on both sides too, so a row fails if the checker's marks and its Ok
        // disagree.
        EXPECT_EQ(CheckAmplifierHalf(c.half).Ok(), c.marks.Ok());
    }
}

// Against what the amplifier reported (an empty two-point master read as 0
// and 0, tolerances in reverse order): values as read never mark; a rule
// marks once one of its values is typed and it fails.
TEST(AmplifierChecks, OnlyTypedValuesAreJudged) {
    // These values break two rules: the two-point masters are equal, and Tol0 lies above Tol1.
    rAmplifierHalf read;
    read.Meister1P = "+0.0000";
    read.Meister2P1 = "+0.0000";
    read.Meister2P2 = "+0.0000";
    read.Nenn = "+12.5000";
    read.Tol0 = "+0.0100";
    read.Tol1 = "-0.0100";
    read.TolW0 = "-0.0080";
    read.TolW1 = "+0.0080";
    ASSERT_FALSE(CheckAmplifierHalf(read).Ok()) << "the rules themselves refuse these values";
    struct Case {
        const char* name;
        // A pointer to the member being edited; nullptr means the half stays as read.
        std::string rAmplifierHalf::*field;
        const char* typed;
        AmplifierHalfMarks marks;
    };
    // Typing Tol1 "+0.0050" marks Tol0, Tol1 and TolW1, whose rules involve Tol1, but not TolW0,
    // whose rule holds only untyped values. Retyping the read text counts as nothing typed.
    const Case cases[] = {
        {"nothing typed", nullptr, "", {}},
        {"the nominal value", &rAmplifierHalf::Nenn, "+12.6000", {}},
        {"the one-point master", &rAmplifierHalf::Meister1P, "+0.1000", {}},
        {"the read master typed again", &rAmplifierHalf::Meister2P2, "+0.0000", {}},
        {"a second master below the first",
         &rAmplifierHalf::Meister2P2,
         "-0.1000",
         {.Meister2P1 = true, .Meister2P2 = true}},
        {"an upper tolerance still below the lower",
         &rAmplifierHalf::Tol1,
         "+0.0050",
         {.Tol0 = true, .Tol1 = true, .TolW1 = true}},
        {"an upper tolerance that puts them in order", &rAmplifierHalf::Tol1, "+0.0200", {}},
        {"an emptied master", &rAmplifierHalf::Meister1P, "", {.Meister1P = true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rAmplifierHalf half = read;
        if (c.field != nullptr) half.*c.field = c.typed;
        // The two-argument form compares each field with read to tell typed values from read ones.
        EXPECT_EQ(CheckAmplifierHalf(half, read), c.marks);
    }
}

// AmplifierParamsOk checks every half of every Merkmal against read, so a fault in a
// characteristic other than the shown one still refuses the whole set.
TEST(AmplifierChecks, EveryCharacteristicIsCheckedNotOnlyTheShownOne) {
    rDeviceParamsK7305 p;
    for (auto& m : p.Merkmal)
        for (auto& h : m) {
            h.Meister1P = "0";
            h.Nenn = "10";
            h.Meister2P1 = "1";
            h.Meister2P2 = "2";
            h.Tol0 = "-1";
            h.Tol1 = "1";
            h.TolW0 = "-0.5";
            h.TolW1 = "0.5";
        }
    // read starts as a copy of p, so at first nothing counts as typed.
    const rDeviceParamsK7305 read = p;
    EXPECT_TRUE(AmplifierParamsOk(p, read));
    // A Tol1 of -2 lies below the Tol0 of -1, so the tolerances are reversed.
    p.Merkmal[2][1].Tol1 = "-2";  // the angle half of characteristic 3
    EXPECT_FALSE(AmplifierParamsOk(p, read));
    // The amplifier reported it so: nothing typed, nothing refused.
    EXPECT_TRUE(AmplifierParamsOk(p, p));
    // The comparison is field-wise: a changed format alone is a change.
    rDeviceParamsK7305 q = p;
    EXPECT_EQ(p, q);
    q.FormatWinkel.Decimals = 6;
    EXPECT_NE(p, q);
}

}  // namespace
}  // namespace quorix
