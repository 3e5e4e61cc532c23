// The rules of the function-bindings tab, without widgets.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ui/devicedialog/sections/BindingsModel.h"

namespace quorix {
namespace {

using Rows = std::set<tBedien>;

// Collects every row index from 0 to kBedienCount-1 whose panel the model reports as visible. Each
// case can then compare the whole set of shown rows in one check, and the set makes the order of
// rows irrelevant.
Rows visibleRows(const tBindingsModel& m) {
    Rows out;
    for (int r = 0; r < kBedienCount; ++r)
        if (m.PanelVisible(static_cast<tBedien>(r))) out.insert(static_cast<tBedien>(r));
    return out;
}

// The caps of a measuring gauge with every other field left at its default. The cases below start
// from this base and then turn on single capabilities or change the class.
tBindingsCaps gauge() {
    tBindingsCaps c;
    c.Class = dcMessgeraet;
    return c;
}

// One row of the capability table: the caps handed to SetCaps, the trigger put on the request row,
// and the exact set of rows expected to be visible.
struct CapsCase {
    const char* name;
    tBindingsCaps caps;
    tAnforderFkt request;
    Rows rows;
};

TEST(BindingsModel, CapabilitiesDecideTheRows) {
    tBindingsCaps all = gauge();
    // Turns on every capability flag at once. Together with StartStopPause on the next line, the
    // "every function" case expects separate start, stop and pause rows as well as the combined
    // rows.
    all.Nullen = all.NullenAna = all.Preset = all.Absolut = all.MaxMin = all.Meister = all.ResetExtrem = true;
    all.StartStopPause = true;
    tBindingsCaps startStopOnly = gauge();
    startStopOnly.StartStop = true;
    tBindingsCaps noRequest = gauge();
    noRequest.NoRequest = true;
    tBindingsCaps aSwitch = gauge();
    aSwitch.Class = dcSchalter;
    aSwitch.Nullen = true;
    tBindingsCaps undefined = gauge();
    undefined.Class = dcNone;

    // The start/stop row depends on the request's trigger, not on a capability: a plain gauge
    // shows only request and skip, and switching the request to affTimerOrButton adds bStartStop.
    // NoRequest removes both the request row and that timer row, leaving only skip.
    const CapsCase cases[] = {
        {"a plain gauge: request and skip", gauge(), affNone, {bAnforder, bSkip}},
        {"start/stop only while the request runs by timer",
         gauge(),
         affTimerOrButton,
         {bAnforder, bStartStop, bSkip}},
        {"every function",
         all,
         affKeyb,
         {bAnforder, bNullen, bNullenAna, bPreset, bAbsolut, bSkip, bMeister, bResetExtrem, bStart, bStop,
          bPause, bMaxMin}},
        {"start and stop without pause", startStopOnly, affNone, {bAnforder, bSkip, bStart, bStop}},
        {"no request: neither the request nor the timer row", noRequest, affTimerOrButton, {bSkip}},
        {"a switch shows no function rows", aSwitch, affKeyb, {}},
        {"no description: nothing", undefined, affNone, {}},
    };
    // Each case gets a fresh model with its caps set first and then the request trigger, since row
    // visibility depends on both.
    for (const CapsCase& c : cases) {
        SCOPED_TRACE(c.name);
        tBindingsModel m;
        m.SetCaps(c.caps);
        m.SetType(bAnforder, c.request);
        EXPECT_EQ(visibleRows(m), c.rows);
        // The switch-cycle control and the gauge rows follow the class alone, whatever the
        // capability flags say.
        EXPECT_EQ(m.SwitchCycleVisible(), c.caps.Class == dcSchalter);
        EXPECT_EQ(m.GaugeRowsVisible(), c.caps.Class == dcMessgeraet);
    }
}

// A second SetCaps on the same model re-evaluates visibility: dropping StartStopPause for
// StartStop hides pause, and start and stop stay.
TEST(BindingsModel, ChangingToATypeWithoutPauseHidesThePauseRow) {
    tBindingsCaps c = gauge();
    c.StartStopPause = true;
    tBindingsModel m;
    m.SetCaps(c);
    EXPECT_TRUE(m.PanelVisible(bPause));
    c.StartStopPause = false;
    c.StartStop = true;
    m.SetCaps(c);
    EXPECT_FALSE(m.PanelVisible(bPause));
    EXPECT_TRUE(m.PanelVisible(bStart));
    EXPECT_TRUE(m.PanelVisible(bStop));
}

// A row's lists by its trigger; a switch trigger without any switch shows
// the "no switch" label instead of an empty list.
TEST(BindingsModel, TheTriggerShowsItsList) {
    // Fields: the request's trigger, whether the model gets a switch list, and the expected
    // visibility of the key box, switch box, "no switch" label and cycle field.
    struct Case {
        tAnforderFkt type;
        bool withSwitches;
        bool key, sw, label, cycle;
    };
    // affSwitch with a switch list shows the switch box and the cycle field. Without switches it
    // shows only the label and no cycle field.
    const Case cases[] = {
        {affNone, true, false, false, false, false},          {affKeyb, true, true, false, false, false},
        {affSwitch, true, false, true, false, true},          {affSwitch, false, false, false, true, false},
        {affTimerOrButton, true, false, false, false, false},
    };
    for (const Case& c : cases) {
        // Combines the trigger's enum value with the switch flag, so a failure names its case.
        SCOPED_TRACE(static_cast<int>(c.type) * 10 + c.withSwitches);
        // The switch list is given at construction; one entry is enough for a switch trigger to
        // show a list.
        tBindingsModel m(c.withSwitches ? std::vector<tSwitchEntry>{{"Foot", "FT01"}}
                                        : std::vector<tSwitchEntry>{});
        m.SetCaps(gauge());
        m.SetType(bAnforder, c.type);
        EXPECT_EQ(m.KeyBoxVisible(bAnforder), c.key);
        EXPECT_EQ(m.SwitchBoxVisible(bAnforder), c.sw);
        EXPECT_EQ(m.NoSwitchLabelVisible(bAnforder), c.label);
        EXPECT_EQ(m.CycleVisible(), c.cycle);
        EXPECT_EQ(m.TimerVisible(), c.type == affTimerOrButton);
    }
}

// The request time-out panel: only for FM2 and blue-DAT gauges whose request
// has a trigger.
TEST(BindingsModel, TimeoutPanelOnlyForFm2AndBlueDat) {
    // A fresh model has no request trigger, so no link shows the timeout. Once the request uses
    // the keyboard, only FM2 and blue-DAT do.
    for (const tInterfaceType_ link : {itRS232, itFTD2USB, itANT_, itFM2, itBlueDat}) {
        tBindingsCaps c = gauge();
        c.Link = link;
        tBindingsModel m;
        m.SetCaps(c);
        EXPECT_FALSE(m.TimeoutVisible()) << link;
        m.SetType(bAnforder, affKeyb);
        EXPECT_EQ(m.TimeoutVisible(), link == itFM2 || link == itBlueDat) << link;
    }
}

// The duplicate rules: a key (or switch) counts only in a row whose list and
// panel are shown.
TEST(BindingsModel, DuplicateKeysAndSwitches) {
    using Choice = tBindingsModel::Choice;
    // Two switches make 0 and 1 the only valid switch indexes; the last block uses 2 as the
    // out-of-range choice.
    const std::vector<tSwitchEntry> switches{{"Left", "FT01"}, {"Right", "FT02"}};
    tBindingsCaps caps = gauge();
    caps.Nullen = caps.Preset = true;
    // Builds a fresh model for each block, with the zero and preset rows enabled so they can hold
    // keys.
    const auto make = [&] {
        tBindingsModel m(switches);
        m.SetCaps(caps);
        return m;
    };

    {
        SCOPED_TRACE("F3 on the request row refuses F3 on the zero row, which keeps its key");
        tBindingsModel m = make();
        m.SetType(bAnforder, affKeyb);
        // Key indexes are 0-based here, so 2 is the third key.
        ASSERT_EQ(m.ChooseKey(bAnforder, 2), Choice::Accepted);
        m.SetType(bNullen, affKeyb);
        ASSERT_EQ(m.ChooseKey(bNullen, 0), Choice::Accepted);
        // A refused choice leaves the row's earlier key in place, as the next check shows.
        EXPECT_EQ(m.ChooseKey(bNullen, 2), Choice::KeyTaken);
        EXPECT_EQ(m.At(bNullen).Key, 0);
        EXPECT_EQ(m.ChooseKey(bNullen, 3), Choice::Accepted);
    }
    {
        SCOPED_TRACE("a key held by a hidden row does not count");
        // The caps change after the key is chosen. The zero row is then hidden, so its key 2 no
        // longer blocks the request row.
        tBindingsCaps noZero = caps;
        noZero.Nullen = false;
        tBindingsModel m(switches);
        m.SetCaps(caps);
        m.SetType(bNullen, affKeyb);
        ASSERT_EQ(m.ChooseKey(bNullen, 2), Choice::Accepted);
        m.SetCaps(noZero);
        m.SetType(bAnforder, affKeyb);
        EXPECT_EQ(m.ChooseKey(bAnforder, 2), Choice::Accepted);
    }
    {
        SCOPED_TRACE("a key held by the start/stop row counts only while the request runs by timer");
        tBindingsModel m = make();
        // The start/stop row is visible only while the request uses the timer. Its key 5 blocks
        // the zero row until the request goes to affNone, which hides the row and frees 5.
        m.SetType(bAnforder, affTimerOrButton);
        m.SetType(bStartStop, affKeyb);
        ASSERT_EQ(m.ChooseKey(bStartStop, 5), Choice::Accepted);
        m.SetType(bNullen, affKeyb);
        EXPECT_EQ(m.ChooseKey(bNullen, 5), Choice::KeyTaken);
        m.SetType(bAnforder, affNone);
        EXPECT_EQ(m.ChooseKey(bNullen, 5), Choice::Accepted);
    }
    {
        SCOPED_TRACE("switching a row to keyboard while its key is taken empties its key without a message");
        tBindingsModel m = make();
        m.SetType(bPreset, affKeyb);
        ASSERT_EQ(m.ChooseKey(bPreset, 4), Choice::Accepted);
        // Preset keeps key 4 while it uses affNone, and a row without a shown list does not count.
        // This lets the request take 4. Switching preset back to the keyboard then finds 4 taken
        // and clears it.
        m.SetType(bPreset, affNone);
        m.SetType(bAnforder, affKeyb);
        ASSERT_EQ(m.ChooseKey(bAnforder, 4), Choice::Accepted);
        m.SetType(bPreset, affKeyb);
        EXPECT_EQ(m.At(bPreset).Key, tBindingsModel::kNone);
        EXPECT_EQ(m.At(bAnforder).Key, 4);
    }
    {
        SCOPED_TRACE("the same rules for switches");
        tBindingsModel m = make();
        m.SetType(bAnforder, affSwitch);
        ASSERT_EQ(m.ChooseSwitch(bAnforder, 1), Choice::Accepted);
        m.SetType(bNullen, affSwitch);
        // The refused row had no switch before, so it stays at kNone.
        EXPECT_EQ(m.ChooseSwitch(bNullen, 1), Choice::SwitchTaken);
        EXPECT_EQ(m.At(bNullen).Switch, tBindingsModel::kNone);
        EXPECT_EQ(m.ChooseSwitch(bNullen, 0), Choice::Accepted);
        // A key of the same index is no switch.
        m.SetType(bPreset, affKeyb);
        // Key index 1 on the preset row does not clash with switch index 1 on the request row.
        EXPECT_EQ(m.ChooseKey(bPreset, 1), Choice::Accepted);
        m.SetType(bAnforder, affNone);
        // Switching the request away and back restores its own switch 1.
        m.SetType(bAnforder, affSwitch);
        EXPECT_EQ(m.At(bAnforder).Switch, 1) << "its own switch, no other row shows it";
    }
    {
        SCOPED_TRACE("an item outside the list is refused");
        tBindingsModel m = make();
        m.SetType(bAnforder, affKeyb);
        // The keys run 0..15, so 16 is outside the list. An out-of-range choice is refused with
        // the same codes a duplicate gets.
        EXPECT_EQ(m.ChooseKey(bAnforder, 16), Choice::KeyTaken);
        EXPECT_EQ(m.ChooseSwitch(bAnforder, 2), Choice::SwitchTaken);
    }
}

// Start/stop by button and keyboard output exclude each other while the
// request runs by timer; the choice made last wins.
TEST(BindingsModel, ButtonAndKeyboardTargetExcludeEachOther) {
    tBindingsModel m;
    m.SetCaps(gauge());
    // Without the timer trigger, both the button and the keyboard target are offered.
    EXPECT_TRUE(m.ButtonOffered());
    EXPECT_TRUE(m.KeyboardTargetOffered());

    m.SetType(bAnforder, affTimerOrButton);
    m.SetType(bStartStop, affTimerOrButton);
    // While the request runs by timer and start/stop uses the button, the keyboard target is
    // withdrawn.
    EXPECT_FALSE(m.KeyboardTargetOffered());
    EXPECT_TRUE(m.ButtonOffered());

    // The keyboard target chosen anyway (from the target tab): the button
    // leaves the start/stop row, which falls back to its first item.
    m.SetTarget(zaKeybd);
    EXPECT_EQ(m.At(bStartStop).Type, affNone);
    EXPECT_FALSE(m.ButtonOffered());
    EXPECT_TRUE(m.KeyboardTargetOffered());

    // The button chosen again: the keyboard target falls back to none.
    m.SetType(bStartStop, affTimerOrButton);
    // The button chosen last pushes the target back to zaNone.
    EXPECT_EQ(m.Target(), zaNone);

    // Without the timer there is nothing to exclude.
    tBindingsModel k;
    k.SetCaps(gauge());
    k.SetTarget(zaKeybd);
    k.SetType(bAnforder, affKeyb);
    EXPECT_TRUE(k.ButtonOffered());
    EXPECT_TRUE(k.KeyboardTargetOffered());
    EXPECT_EQ(k.Target(), zaKeybd);
    // The request switched to the timer with the keyboard target in place:
    // no button offered, the target stays.
    k.SetType(bAnforder, affTimerOrButton);
    // Here the keyboard target came first, so the button is the one withheld.
    EXPECT_FALSE(k.ButtonOffered());
    EXPECT_EQ(k.Target(), zaKeybd);
}

TEST(BindingsModel, MinimumTimeHint) {
    struct Case {
        bool timerVisible;
        tInterfaceType_ link;
        bool eco;
        std::uint32_t ticks;
        bool shown;
    };
    // ANT shows the hint below 10000 ticks with ECO and below 5000 without: 7000 is shown with
    // ECO, 4999 is shown without. FM2 and blue-DAT show it below 5000 regardless of ECO. RS232 and
    // FTD2USB never show it, and neither does any link while the timer field is hidden.
    const Case cases[] = {
        {true, itANT_, true, 7000, true},     {true, itANT_, false, 7000, false},
        {true, itANT_, true, 10000, false},   {true, itANT_, false, 4999, true},
        {true, itFM2, false, 4000, true},     {true, itBlueDat, true, 4000, true},
        {true, itBlueDat, true, 7000, false}, {true, itFM2, false, 5000, false},
        {true, itRS232, false, 1000, false},  {true, itFTD2USB, true, 0, false},
        {false, itANT_, true, 1000, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tBindingsModel::MinTimeHintShown(c.timerVisible, c.link, c.eco, c.ticks), c.shown)
            << c.link << " eco " << c.eco << " " << c.ticks;
}

// The hint's seconds go in for a placeholder; other digits of a translated
// text stay as they are.
TEST(BindingsModel, MinimumTimeHintTextUsesAPlaceholder) {
    // Only %1 is replaced: by 10 for ANT with ECO and by 5 otherwise. The digits in "5.10" and "10
    // s/5 s" must come through untouched.
    const std::string text = "Below %1 s (see chapter 5.10, 10 s/5 s)";
    EXPECT_EQ(tBindingsModel::MinTimeHintText(text, itANT_, true), "Below 10 s (see chapter 5.10, 10 s/5 s)");
    EXPECT_EQ(tBindingsModel::MinTimeHintText(text, itANT_, false), "Below 5 s (see chapter 5.10, 10 s/5 s)");
    EXPECT_EQ(tBindingsModel::MinTimeHintText(text, itFM2, true), "Below 5 s (see chapter 5.10, 10 s/5 s)");
    // A text without %1 comes back unchanged, stray percent signs included.
    EXPECT_EQ(tBindingsModel::MinTimeHintText("50% %", itFM2, false), "50% %");
}

TEST(BindingsModel, RequestTimeoutAtMost35Minutes) {
    // 35 minutes is 35*60*1000 = 2100000 ms. Larger values clamp to it, while the limit itself and
    // 0 pass unchanged.
    EXPECT_EQ(tBindingsModel::ClampRequestTimeout(3600000), 2100000u);
    EXPECT_EQ(tBindingsModel::ClampRequestTimeout(2100001), 2100000u);
    EXPECT_EQ(tBindingsModel::ClampRequestTimeout(2100000), 2100000u);
    EXPECT_EQ(tBindingsModel::ClampRequestTimeout(0), 0u);
}

// Loading and storing: key indexes outside 1..16 from a file choose no key,
// a switch the set lacks chooses none; each row reaches its own function.
TEST(BindingsModel, LoadAndStoreTheBindings) {
    // The second switch has an empty name and the id "3". Bindings refer to switches by that id
    // string, so "3" loads as index 1.
    const std::vector<tSwitchEntry> switches{{"Left", "FT01"}, {"", "3"}};
    tFunctionBindings in{};
    // The file's keys are 1-based: key 6 becomes index 5, while 17 and -3 fall outside 1..16 and
    // become kNone.
    in[dfAnforder] = {affKeyb, 6, ""};
    in[dfNullen] = {affKeyb, 17, ""};
    in[dfPreset] = {affKeyb, -3, ""};
    in[dfSkip] = {affSwitch, 0, "3"};
    // The id "gone" is not in the set, so no switch is chosen. The key 16 is still loaded as index
    // 15.
    in[dfMaxMin] = {affSwitch, 16, "gone"};
    in[dfPause] = {affTimerOrButton, 1, ""};

    tBindingsModel m(switches);
    m.Load(in);
    EXPECT_EQ(m.At(bAnforder).Key, 5);
    EXPECT_EQ(m.At(bNullen).Key, tBindingsModel::kNone);
    EXPECT_EQ(m.At(bPreset).Key, tBindingsModel::kNone);
    EXPECT_EQ(m.At(bSkip).Switch, 1);
    EXPECT_EQ(m.At(bMaxMin).Switch, tBindingsModel::kNone);
    EXPECT_EQ(m.At(bMaxMin).Key, 15);
    EXPECT_EQ(m.At(bPause).Type, affTimerOrButton);

    tFunctionBindings out{};
    // Store writes key indexes back 1-based, and kNone as 0. Switches are written as their id, or
    // "" when none is set. dfStart, never set, keeps its default binding.
    m.Store(out);
    EXPECT_EQ(out[dfAnforder], (tFunctionBinding{affKeyb, 6, ""}));
    EXPECT_EQ(out[dfNullen], (tFunctionBinding{affKeyb, 0, ""}));
    EXPECT_EQ(out[dfSkip], (tFunctionBinding{affSwitch, 0, "3"}));
    EXPECT_EQ(out[dfMaxMin], (tFunctionBinding{affSwitch, 16, ""}));
    EXPECT_EQ(out[dfPause], (tFunctionBinding{affTimerOrButton, 1, ""}));
    EXPECT_EQ(out[dfStart], (tFunctionBinding{}));
}

TEST(BindingsModel, NumberFields) {
    // A zero or negative cycle index shows as an empty field.
    EXPECT_EQ(tBindingsModel::CycleIdxText(0), "");
    EXPECT_EQ(tBindingsModel::CycleIdxText(-1), "");
    EXPECT_EQ(tBindingsModel::CycleIdxText(3), "3");
    // Empty text, non-digits or a value too large for an int give -1; "0" gives 0.
    const std::pair<const char*, int> cycle[] = {{"", -1}, {"7", 7}, {"0", 0}, {"x", -1}, {"9999999999", -1}};
    for (const auto& [text, value] : cycle) EXPECT_EQ(tBindingsModel::CycleIdxFromText(text), value) << text;
    // An empty or non-numeric switch number falls back to 1.
    const std::pair<const char*, int> schalter[] = {{"", 1}, {"4", 4}, {"a", 1}};
    for (const auto& [text, value] : schalter)
        EXPECT_EQ(tBindingsModel::SchalterNumberFromText(text), value) << text;
}

}  // namespace
}  // namespace quorix
