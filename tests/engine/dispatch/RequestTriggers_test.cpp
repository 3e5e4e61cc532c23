/*
 * Tests tRequestTriggers, which turns a pressed key or a queued switch answer into the next action
 * of each gauge bound to it, and the key table behind it. Make() builds the triggers over the
 * fixture's device set, value dispatch and recording targets, so devices are set up first and
 * triggers made after. Keys come in as scan codes to KeyboardAnforderung; switch answers are
 * queued in the switch's LstAntworten and read by ScanNewMwStr. The checks are the NextAction each
 * gauge gets, the repeat wait, the timer messages posted to the window, the diagnostic lines, and
 * how gauge answers become values.
 */
#include "engine/dispatch/RequestTriggers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/dispatch/ValueDispatch.h"
#include "engine/settings/CommandLineFlags.h"
#include "engine/settings/ProgramSettings.h"
#include "engine/settings/TranslatedTexts.h"
#include "engine/settings/Translator.h"
#include "foundation/DiagLog.h"
#include "foundation/RecordingPoster.h"
#include "foundation/WindowMessages.h"
#include "foundation/language/LanguageEngine.h"
#include "tests/engine/datamodule/ShippedLanguage.h"
#include "tests/engine/outputs/OutputTestSupport.h"
#include "tests/support/CaseName.h"
#include "tests/ui/language/LanguageFixture.h"

namespace quorix::test {
namespace {

// kF5 is the scan code TasteToScanCode gives for key index 5; BindKey takes the indexes,
// KeyboardAnforderung the scan codes.
constexpr std::uint16_t kF5 = 116;
constexpr int kKeyF5 = 5;
constexpr int kKeyF6 = 6;

// The diagnostic window lines written meanwhile, without their time stamp.
class DiagCapture {
  public:
    // Turns diagnostics on and drains the window lines already there, so Lines() returns only
    // those written after; the destructor turns diagnostics off again.
    DiagCapture() {
        FrmDiag().Diagnose = true;
        FrmDiag().takeWindowLines();
    }
    ~DiagCapture() { FrmDiag().Diagnose = false; }
    std::vector<std::string> Lines() {
        std::vector<std::string> out;
        // The first 24 characters are the time stamp; a line no longer than that is kept whole.
        for (const auto& l : FrmDiag().takeWindowLines()) out.push_back(l.size() > 24 ? l.substr(24) : l);
        return out;
    }
};

class Triggers : public ::testing::Test {
  protected:
    // A new trigger object over the fixture's state on each call; the last environment member is
    // left empty.
    tRequestTriggers Make() {
        return tRequestTriggers(set, dispatch, targets,
                                tRequestTriggerEnv{set.context.clock, poster, set.context, {}});
    }
    // A switch answer queued and scanned.
    bool Press(int switchIndex, std::string answer = "ON ") {
        set.At(switchIndex).LstAntworten.Add(std::move(answer), true);
        auto triggers = Make();
        const bool result = triggers.ScanNewMwStr(switchIndex);
        set.At(switchIndex).LstAntworten.RemoveOldest();
        return result;
    }

    TestDeviceSet set;
    tProgramSettings settings;
    tCommandLineFlags flags;
    RecordingTargets targets;
    RecordingPoster poster;
    tValueDispatch dispatch{set, settings, flags, targets};
};

// Key indexes 1 to 16 have scan codes and 0 or 17 give 0; a caption outside the table is "?";
// InTasteDef is true only for scan codes in the table.
TEST(RequestKeyTable, MapsIndexesVirtualKeysAndCaptions) {
    EXPECT_EQ(TasteToScanCode(1), 112);
    EXPECT_EQ(TasteToScanCode(kKeyF5), kF5);
    EXPECT_EQ(TasteToScanCode(16), 39);
    EXPECT_EQ(TasteToScanCode(0), 0);
    EXPECT_EQ(TasteToScanCode(17), 0);
    tTranslatedTexts texts;
    texts.Translate(tIdentityTranslator());
    EXPECT_EQ(texts.TasteText(kKeyF5), "F5");
    EXPECT_EQ(texts.TasteText(13), "Page Up");
    EXPECT_EQ(texts.TasteText(0), "?");
    EXPECT_EQ(texts.TasteText(-3), "?");
    EXPECT_EQ(texts.TasteText(17), "?");
    EXPECT_TRUE(InTasteDef(kF5));
    EXPECT_TRUE(InTasteDef(34));
    EXPECT_FALSE(InTasteDef(65));
    EXPECT_FALSE(InTasteDef(0));
}

// Setting LngName and translating again switches every caption to the new language.
TEST(RequestKeyTable, CaptionsComeFromTheShippedLanguageFiles) {
    // The data module's translator as the program wires it.
    test::ShippedLanguage shipped("English");
    struct Case {
        const char* language;
        int key;
        const char* caption;
    };
    const Case cases[] = {{"English", 13, "Page Up"}, {"English", 14, "Page Down"},
                          {"English", kKeyF5, "F5"},  {"Deutsch", 13, "Bild auf"},
                          {"Deutsch", 14, "Bild ab"}, {"Deutsch", 16, "->"},
                          {"English", 0, "?"}};
    // The captions are the data module's texts: translated with them, and
    // again when the language changes.
    tTranslatedTexts texts;
    for (const Case& c : cases) {
        shipped.engine.LngName = c.language;
        texts.Translate(shipped.translator);
        EXPECT_EQ(texts.TasteText(c.key), c.caption) << c.language << " " << c.key;
    }
}

// a and b share F5 and are requested together; the earlier list holding device 1 is replaced by 0
// and 2, and device 1's LastExcelStep is cleared. The request tick is now, and two RS232 gauges
// need a repeat wait of 500.
TEST_F(Triggers, TwoExcelGaugesOnOneKeyAreRequestedAndRememberedTogether) {
    tDevice& a = set.AddGauge();
    tDevice& other = set.AddGauge();
    tDevice& b = set.AddGauge();
    for (tDevice* g : {&a, &other, &b}) g->MwZielAppl = zaExcel;
    BindKey(a, dfAnforder, kKeyF5);
    BindKey(other, dfAnforder, kKeyF6);
    BindKey(b, dfAnforder, kKeyF5);
    dispatch.AddLastExcelDevice(1);  // from an earlier key
    set.At(1).LastExcelStep.Defined = true;

    auto triggers = Make();
    EXPECT_TRUE(triggers.KeyboardAnforderung(kF5));
    EXPECT_EQ(a.NextAction.load(), daAnforder1);
    EXPECT_EQ(b.NextAction.load(), daAnforder1);
    EXPECT_EQ(other.NextAction.load(), daNone);
    EXPECT_EQ(dispatch.LstLastExcelDevices(), (std::vector<int>{0, 2}));
    EXPECT_FALSE(set.At(1).LastExcelStep.Defined);
    EXPECT_EQ(a.LastAnforderTick, set.context.clock.nowMs());
    EXPECT_EQ(a.RepeatWaitTicks, 500u);
}

// Scan code 65 is not in the key table, so nothing is set and not even a diagnostic line is
// written.
TEST_F(Triggers, KeyThatIsNoRequestKeyDoesNothingAndLogsNothing) {
    tDevice& g = set.AddGauge();
    BindKey(g, dfAnforder, kKeyF5);
    DiagCapture diag;
    auto triggers = Make();
    EXPECT_FALSE(triggers.KeyboardAnforderung(65));
    EXPECT_EQ(g.NextAction.load(), daNone);
    EXPECT_TRUE(diag.Lines().empty());
}

// One gauge busy in daAnforder2 drops the key for every gauge on it, the idle one too, and logs
// EXIT.
TEST_F(Triggers, BusyGaugeThatMayNotAbortDropsTheWholeKey) {
    tDevice& idle = set.AddGauge();
    tDevice& busy = set.AddGauge();
    BindKey(idle, dfAnforder, kKeyF5);
    BindKey(busy, dfAnforder, kKeyF5);
    busy.AktAction = daAnforder2;
    DiagCapture diag;
    auto triggers = Make();
    EXPECT_FALSE(triggers.KeyboardAnforderung(kF5));
    EXPECT_EQ(idle.NextAction.load(), daNone);
    EXPECT_EQ(busy.NextAction.load(), daNone);
    EXPECT_EQ(diag.Lines(), (std::vector<std::string>{"EXIT"}));
}

// With the startStop entry for its type, a gauge still in daAnforder1 is aborted instead of the
// key being dropped.
TEST_F(Triggers, AbortableGaugeInItsFirstRequestIsAborted) {
    set.context.startStop["Brakenol 3485BR (Touch)"] = 1;
    tDevice& g = set.AddGauge(itFTD2USB, "YJ-W3", "Brakenol 3485BR (Touch)");
    BindKey(g, dfAnforder, kKeyF5);
    g.AktAction = daAnforder1;
    auto triggers = Make();
    EXPECT_TRUE(triggers.KeyboardAnforderung(kF5));
    EXPECT_EQ(g.NextAction.load(), daAbbruch);
}

// A running continuous request does not block the key: it is replaced by daAnforder1 and its
// stopped cycle restarted; a closed gauge is skipped without dropping the key.
TEST_F(Triggers, ContinuousRequestIsReplacedAndClosedGaugeIsLeftAlone) {
    tDevice& continuous = set.AddGauge();
    tDevice& closed = set.AddGauge();
    BindKey(continuous, dfAnforder, kKeyF5);
    BindKey(closed, dfAnforder, kKeyF5);
    continuous.AktAction = daDauerAnforder2;
    continuous.CycleStopped = true;
    closed.IsOpen = false;
    auto triggers = Make();
    EXPECT_TRUE(triggers.KeyboardAnforderung(kF5));
    EXPECT_EQ(continuous.NextAction.load(), daAnforder1);
    EXPECT_FALSE(continuous.CycleStopped);
    EXPECT_EQ(closed.NextAction.load(), daNone);
}

struct RepeatWaitCase {
    tInterfaceType_ first;
    bool firstEco;
    tInterfaceType_ second;
    std::uint32_t wait;  // given to both gauges of the key
};

class RepeatWait : public Triggers, public ::testing::WithParamInterface<RepeatWaitCase> {};

// Both gauges get the largest wait of the key: two RS232 give 500, an FM2, BlueDat or ANT_ next to
// RS232 raises both to 1500, and an ANT_ with ANT_ECO to 3000.
TEST_P(RepeatWait, IsTheLongestThatAGaugeOfTheKeyNeeds) {
    const RepeatWaitCase& c = GetParam();
    tDevice& a = set.AddGauge(c.first);
    tDevice& b = set.AddGauge(c.second);
    a.ANT_ECO = c.firstEco;
    BindKey(a, dfAnforder, kKeyF5);
    BindKey(b, dfAnforder, kKeyF5);
    auto triggers = Make();
    ASSERT_TRUE(triggers.KeyboardAnforderung(kF5));
    EXPECT_EQ(a.RepeatWaitTicks, c.wait);
    EXPECT_EQ(b.RepeatWaitTicks, c.wait);
}

INSTANTIATE_TEST_SUITE_P(Kinds, RepeatWait,
                         ::testing::Values(RepeatWaitCase{itRS232, false, itRS232, 500},
                                           RepeatWaitCase{itRS232, false, itFM2, 1500},
                                           RepeatWaitCase{itBlueDat, false, itRS232, 1500},
                                           RepeatWaitCase{itANT_, false, itRS232, 1500},
                                           RepeatWaitCase{itANT_, true, itRS232, 3000}),
                         quorix::test::CaseName());

struct SingleActionCase {
    const char* name;
    tDeviceFunction fn;
    const char* kabel;  // FTDI description
    const char* type;
    tDeviceAction expected;  // daNone: the gauge cannot do it
};

class SingleActions : public Triggers, public ::testing::WithParamInterface<SingleActionCase> {};

// The key reports true exactly when the gauge can do the bound function and gets its action.
TEST_P(SingleActions, KeyGivesTheActionWhenTheGaugeCanDoIt) {
    const SingleActionCase& c = GetParam();
    tDevice& g = set.AddGauge(itFTD2USB, c.kabel, c.type);
    BindKey(g, c.fn, kKeyF6);
    auto triggers = Make();
    EXPECT_EQ(triggers.KeyboardAnforderung(TasteToScanCode(kKeyF6)), c.expected != daNone);
    EXPECT_EQ(g.NextAction.load(), c.expected);
}

// Each case binds one function to F6 on a gauge of the given cable and type; Opto without Duplex
// cannot zero and the Brakenol type cannot start.
INSTANTIATE_TEST_SUITE_P(
    Functions, SingleActions,
    ::testing::Values(
        SingleActionCase{"Nullen", dfNullen, "Opto Duplex", "", daNullen},
        SingleActionCase{"NullenCannot", dfNullen, "Opto", "", daNone},
        SingleActionCase{"NullenAna", dfNullenAna, "YJ-W3", "Brakenol 3485BR (Touch)", daNullenAnalog},
        SingleActionCase{"Meister", dfMeister, "YJ-W3", "Vastigon K7305", daMeister},
        SingleActionCase{"ResetExtrem", dfResetExtrem, "YJ-W3", "Vastigon K7305", daResetExtrem},
        SingleActionCase{"Start", dfStart, "YJ-W3", "Vastigon K7305", daStart},
        SingleActionCase{"StartCannot", dfStart, "YJ-W3", "Brakenol 3485BR (Touch)", daNone},
        // A max/min gauge stops and pauses by key without start/stop/pause.
        SingleActionCase{"StopMaxMin", dfStop, "YJ-W3", "Brakenol 3485BR (Touch)", daStop},
        SingleActionCase{"PauseMaxMin", dfPause, "YJ-W3", "Brakenol 3485BR (Touch)", daPause},
        SingleActionCase{"MaxMin", dfMaxMin, "YJ-W3", "Brakenol 3485BR (Touch)", daMax}),
    [](const auto& info) { return std::string(info.param.name); });

// exchange clears NextAction after each press, so every press is seen: Max, Min, Dif, Nor and back
// to Max. A gauge busy in daGetId gets no single action and the key reports false.
TEST_F(Triggers, MaxMinKeyCyclesTheDisplayAndBusyGaugeGetsNoSingleAction) {
    tDevice& g = set.AddGauge(itFTD2USB, "YJ-W3", "Brakenol 3485BR (Touch)");
    BindKey(g, dfMaxMin, kKeyF6);
    auto triggers = Make();
    std::vector<tDeviceAction> seen;
    for (int press = 0; press < 5; ++press) {
        triggers.KeyboardAnforderung(TasteToScanCode(kKeyF6));
        seen.push_back(g.NextAction.exchange(daNone));
    }
    EXPECT_EQ(seen, (std::vector<tDeviceAction>{daMax, daMin, daDif, daNor, daMax}));

    g.AktAction = daGetId;
    EXPECT_FALSE(triggers.KeyboardAnforderung(TasteToScanCode(kKeyF6)));
    EXPECT_EQ(g.NextAction.load(), daNone);
}

// Starting clears the old answers and makes the next request due now; stopping sets the tick to 0.
// Each toggle posts WM_TIMERONOFF, wParam 1 for on and 0 for off, lParam the gauge's index.
TEST_F(Triggers, TimerKeyTogglesTheRequestTimerAndTellsTheWindow) {
    tDevice& g = set.AddGauge();
    g.Binding(dfAnforder).Fkt = affTimerOrButton;
    BindKey(g, dfStartStop, kKeyF5);
    g.LstAntworten.Add("old", true);
    auto triggers = Make();
    triggers.KeyboardAnforderung(kF5);
    EXPECT_TRUE(g.TimerAnforderActive);
    EXPECT_TRUE(g.LstAntworten.Empty());
    EXPECT_EQ(g.NextAnforderTick, set.context.clock.nowMs());
    triggers.KeyboardAnforderung(kF5);
    EXPECT_FALSE(g.TimerAnforderActive);
    EXPECT_EQ(g.NextAnforderTick, 0u);
    const auto msgs = poster.messagesOf(WM_TIMERONOFF);
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(msgs[0].wParam, 1);
    EXPECT_EQ(msgs[1].wParam, 0);
    EXPECT_EQ(msgs[0].lParam, 0);
}

// The skip key hands an empty value to the gauge's text target and reports no action.
TEST_F(Triggers, SkipKeySendsAnEmptyValueAndCountsAsNoAction) {
    tDevice& g = set.AddGauge();
    g.MwZielAppl = zaText;
    g.ActMesswertStr = "1.5";
    BindKey(g, dfSkip, kKeyF5);
    auto triggers = Make();
    EXPECT_FALSE(triggers.KeyboardAnforderung(kF5));
    EXPECT_EQ(targets.calls, (std::vector<TargetCall>{{"text", 0, ""}}));
}

// With three cycle positions the gauge reacts at positions 2 and 3: presses 1 to 4 give false,
// true, true, false, and after the fourth the switch is back at position 1.
TEST_F(Triggers, SwitchCyclePositionsTwoAndThree) {
    tDevice& sw = set.AddFtdiSwitch("FT1234");
    sw.SchalterCycleCount = 3;
    tDevice& g = set.AddGauge();
    BindSwitch(g, dfAnforder, "FT1234");
    g.AnforderCycle = true;
    g.AnforderCycleIdx = {2, 3, -1};
    std::vector<bool> reacted;
    for (int press = 1; press <= 4; ++press) {
        Press(0);
        reacted.push_back(g.NextAction.exchange(daNone) == daAnforder1);
    }
    EXPECT_EQ(reacted, (std::vector<bool>{false, true, true, false}));
    EXPECT_EQ(sw.SchalterCycleIdx, 1);
}

// Only the gauge bound to FT1234 is requested; as a zaExcel gauge at index 1 it is remembered, the
// switch is passed to the boxes, and the answer becomes the switch's value.
TEST_F(Triggers, SwitchOnRequestsItsGaugesAndBoxes) {
    set.AddFtdiSwitch("FT1234");
    tDevice& mine = set.AddGauge();
    tDevice& foreign = set.AddGauge();
    BindSwitch(mine, dfAnforder, "FT1234");
    BindSwitch(foreign, dfAnforder, "FT9999");
    mine.MwZielAppl = zaExcel;
    EXPECT_TRUE(Press(0));
    EXPECT_EQ(mine.NextAction.load(), daAnforder1);
    EXPECT_EQ(foreign.NextAction.load(), daNone);
    EXPECT_EQ(dispatch.LstLastExcelDevices(), (std::vector<int>{1}));
    EXPECT_EQ(targets.boxSwitches, (std::vector<std::string>{"FT1234"}));
    EXPECT_EQ(set.At(0).ActMesswertStr, "ON ");
}

// An OFF answer triggers nothing and is delivered as kMwSwitchOff.
TEST_F(Triggers, SwitchOffTriggersNothingAndDeliversTwo) {
    set.AddFtdiSwitch("FT1234");
    tDevice& g = set.AddGauge();
    BindSwitch(g, dfAnforder, "FT1234");
    set.At(0).LstAntworten.Add("OFF", true);
    auto triggers = Make();
    EXPECT_FALSE(triggers.ScanNewMwStr(0));
    EXPECT_EQ(g.NextAction.load(), daNone);
    EXPECT_TRUE(targets.boxSwitches.empty());
    EXPECT_EQ(dispatch.SendNewMw(0), kMwSwitchOff);
}

// A steute switch is bound by its address as text; the Opto Duplex description lets the gauge
// zero.
TEST_F(Triggers, SteuteSwitchIsBoundByItsAddress) {
    set.AddSteuteSwitch(4711);
    tDevice& g = set.AddGauge();
    BindSwitch(g, dfNullen, "4711");
    g.SetDescription(Catalogue(), DescrIndex(itRS232, "Opto Duplex"));
    EXPECT_TRUE(Press(0));
    EXPECT_EQ(g.NextAction.load(), daNullen);
}

// Only the open gauge's timer starts, so a single message is posted, lParam 1 being that gauge's
// index.
TEST_F(Triggers, TimerSwitchOnlyRunsTheTimerOfAnOpenGauge) {
    set.AddFtdiSwitch("FT1234");
    tDevice& open = set.AddGauge();
    tDevice& closed = set.AddGauge();
    for (tDevice* g : {&open, &closed}) {
        g->Binding(dfAnforder).Fkt = affTimerOrButton;
        BindSwitch(*g, dfStartStop, "FT1234");
    }
    closed.IsOpen = false;
    Press(0);
    EXPECT_TRUE(open.TimerAnforderActive);
    EXPECT_FALSE(closed.TimerAnforderActive);
    const auto msgs = poster.messagesOf(WM_TIMERONOFF);
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].lParam, 1);
}

// The leading plus and zeros are dropped and the comma becomes a point; ActMesswertParam tells
// whether more parts follow. Scanning never removes the answer: only RemoveOldest moves on, and an
// index outside the set returns false.
TEST_F(Triggers, GaugeAnswerBecomesItsValueAndStaysQueued) {
    tDevice& g = set.AddGauge();
    g.LstAntworten.AddParts(std::vector<std::string>{"+0012.345\r", "-0,5\r"});
    auto triggers = Make();
    EXPECT_FALSE(triggers.ScanNewMwStr(0));
    EXPECT_EQ(g.ActMesswertStr, "12.345");
    EXPECT_DOUBLE_EQ(g.ActMesswert, 12.345);
    EXPECT_EQ(g.ActMesswertParam, kAntwortMoreParts);
    EXPECT_EQ(g.LstAntworten.Size(), 2u);
    // Scanned again, the oldest answer is still the one taken.
    EXPECT_FALSE(triggers.ScanNewMwStr(0));
    EXPECT_EQ(g.ActMesswertStr, "12.345");

    g.LstAntworten.RemoveOldest();
    EXPECT_FALSE(triggers.ScanNewMwStr(0));
    EXPECT_EQ(g.ActMesswertStr, "-0.5");
    EXPECT_EQ(g.ActMesswertParam, kAntwortLastPart);
    // An index outside the set changes no device.
    EXPECT_FALSE(triggers.ScanNewMwStr(5));
    EXPECT_EQ(g.ActMesswertStr, "-0.5");
}

}  // namespace
}  // namespace quorix::test
