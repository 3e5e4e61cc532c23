#include "engine/outputs/KeyboardOutput.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine/settings/ProgramSettings.h"
#include "foundation/DiagLog.h"
#include "foundation/FormatSettings.h"
#include "foundation/KeyboardEmulation.h"
#include "platform/keyboard/RecordingKeySink.h"
#include "platform/keyboard/VirtualKeys.h"
#include "tests/engine/outputs/OutputTestSupport.h"
#include "tests/support/CaseName.h"

namespace quorix::test {
namespace {

// What the recorded key events type, readable: characters as themselves,
// named keys in angle brackets.
std::string Typed(const std::vector<KeyInput>& events) {
    std::string out;
    bool shift = false;
    for (const KeyInput& e : events) {
        if (e.vk == VK_SHIFT) {
            shift = !e.up;
            continue;
        }
        if (e.up) continue;
        const std::uint16_t vk = e.vk;
        if (vk >= '0' && vk <= '9' && !shift)
            out += static_cast<char>(vk);
        else if (vk >= 'A' && vk <= 'Z')
            out += static_cast<char>(shift ? vk : vk - 'A' + 'a');
        else if (vk == VK_OEM_COMMA)
            out += ',';
        else if (vk == VK_OEM_PERIOD)
            out += '.';
        else if (vk == VK_OEM_MINUS)
            out += shift ? '_' : '-';
        else if (vk == VK_OEM_1)
            out += shift ? ':' : ';';
        else if (vk == VK_SPACE)
            out += ' ';
        else if (vk == VK_TAB)
            out += "<Tab>";
        else if (vk == VK_RETURN)
            out += "<Enter>";
        else
            out += "<" + std::to_string(vk) + ">";
    }
    return out;
}

class KeyboardOut : public ::testing::Test {
  protected:
    KeyboardOut() {
        keyboard.setSink(&sink);
        format.dateSeparator = '.';
        format.dateOrder = FormatSettings::DateOrder::DayMonthYear;
        format.timeSeparator = ':';
        set.context.clock.setLocal({2026, 12, 14, 9, 5, 7, 0});
    }
    tKeyboardOutput Make() {
        return tKeyboardOutput(set, tKeyboardOutputEnv{keyboard, settings, set.context, set.context.clock,
                                                       &format, [this] { return ownWindow; }, nullptr,
                                                       [this] {
                                                           ++keyWaits;
                                                           return !keyHeld;
                                                       }});
    }
    tDevice& Gauge() {
        tDevice& g = set.AddGauge();
        g.MwZielAppl = zaKeybd;
        g.MwKeybdDecSep = ',';
        g.MwKeybdEndCnt = {1, 1, 0};
        g.MwKeybdEnd = {tEndKeyGroup{kEndKeyTab, 0, 0}, tEndKeyGroup{kEndKeyEnter, 0, 0},
                        tEndKeyGroup{0, 0, 0}};
        return g;
    }
    // `count` gauges typed in the fixed order 1, 2, ..., with no end keys
    // after their values.
    void GaugesInFixedOrder(int count) {
        for (int n = 1; n <= count; ++n) {
            tDevice& g = Gauge();
            g.MwKeybdInOrder = true;
            g.MwKeybdOrderNumber = n;
            g.MwKeybdEndCnt = {1, 0, 0};
        }
    }
    // One delivery as the value dispatch makes it.
    bool Deliver(tKeyboardOutput& out, int index, std::string text, int param = 0) {
        tDevice& g = set.At(index);
        g.ActMesswertStr = std::move(text);
        g.ActMesswertParam = param;
        const bool ok = out.SendMwToKeybd(index);
        g.ActMesswertParamOld = g.ActMesswertParam;
        return ok;
    }
    std::string TypedSoFar() {
        const std::string t = Typed(sink.events());
        sink.clear();
        return t;
    }

    TestDeviceSet set;
    tProgramSettings settings;
    FormatSettings format;
    RecordingKeySink sink;
    KeyboardEmulation keyboard{[](std::chrono::milliseconds) {}};
    // The operator (or a foot pedal) still holds a request key the program
    // took: the wait for its release ends with it still down.
    bool keyHeld = false;
    int keyWaits = 0;
    // A window of the program is active.
    bool ownWindow = false;
};

TEST_F(KeyboardOut, ValueWithDateItemAndEndKeys) {
    tDevice& g = Gauge();
    settings.ZusatzDatum = true;
    settings.ZusatzSortIdx = {0, 2, 3, 4, 1, 5};  // date right after the value
    auto out = Make();
    EXPECT_TRUE(Deliver(out, 0, "12.5"));
    EXPECT_EQ(TypedSoFar(), "12,5<Tab>14.12.2026<Enter>");
    (void)g;
}

TEST_F(KeyboardOut, EveryItemInItsOrder) {
    tDevice& g = Gauge();
    g.DeviceName = "Ab";
    g.IdSerienNr = 4711;
    g.IdTeileNr = 42;
    settings.ZusatzBeschreibung = settings.ZusatzSerNr = settings.ZusatzTeileNr = true;
    settings.ZusatzDatum = settings.ZusatzZeit = true;
    settings.ZusatzSortIdx = {5, 4, 3, 2, 1, 0};  // reversed
    auto out = Make();
    EXPECT_TRUE(out.SendDeviceKeybdEvents(g, "-0.50", 0));
    EXPECT_EQ(TypedSoFar(), "09:05:07<Tab>14.12.2026<Tab>0000042<Tab>00004711<Tab>Ab<Tab>-0,50<Enter>");
}

struct EndKeyCase {
    const char* name;
    tEndKeyGroup group1;
    int count1;
    std::string typed;
};

class EndKeys : public KeyboardOut, public ::testing::WithParamInterface<EndKeyCase> {};

TEST_P(EndKeys, CodesAreKeysCharactersOrNothing) {
    const EndKeyCase& c = GetParam();
    tDevice& g = Gauge();
    g.MwKeybdEnd[1] = c.group1;
    g.MwKeybdEndCnt[1] = c.count1;
    auto out = Make();
    out.SendDeviceKeybdEvents(g, "1", 0);
    EXPECT_EQ(TypedSoFar(), "1" + c.typed);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, EndKeys,
    ::testing::Values(EndKeyCase{"Character", {65, 0, 0}, 1, "A"},
                      EndKeyCase{"Ignored", {300, 0, 499}, 1, ""},
                      EndKeyCase{"Repeated", {513, 509, 0}, 2, "<Enter><Tab><Enter><Tab>"},
                      EndKeyCase{"CountZero", {513, 0, 0}, 0, ""},
                      EndKeyCase{"NegativeCount", {513, 0, 0}, -4, ""},
                      EndKeyCase{"Bounded", {65, 0, 0}, 100000, std::string(kMaxEndKeyRepeats, 'A')},
                      EndKeyCase{"NoSuchVirtualKey", {500 + 0x1234, 0, 0}, 1, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyboardOut, EmptyValueTypesOnlyTheEndKeys) {
    tDevice& g = Gauge();
    settings.ZusatzDatum = true;
    auto out = Make();
    out.SendDeviceKeybdEvents(g, "", 0);
    EXPECT_EQ(TypedSoFar(), "<Enter>");
}

TEST_F(KeyboardOut, PartsOfAColumnGaugeEndWithEnterOrTab) {
    set.context.keybdColRow["Brakenol 3485R (Touch)"] = 1;
    tDevice& g = Gauge();
    g.DeviceType = "Brakenol 3485R (Touch)";
    g.MwKeybdColRowSelect = true;
    g.MwKeybdColSelect = true;
    auto out = Make();
    out.SendDeviceKeybdEvents(g, "1", 1);
    EXPECT_EQ(TypedSoFar(), "1<Enter>");
    g.MwKeybdColSelect = false;
    out.SendDeviceKeybdEvents(g, "2", 1);
    EXPECT_EQ(TypedSoFar(), "2<Tab>");
    out.SendDeviceKeybdEvents(g, "3", 0);  // the last part: the end keys
    EXPECT_EQ(TypedSoFar(), "3<Enter>");
}

TEST_F(KeyboardOut, CharacterTheLayoutLacksIsLoggedAndTheRestTyped) {
    tDevice& g = Gauge();
    g.DeviceName =
        "A\xC2\xB5"
        "B";  // AµB
    settings.ZusatzBeschreibung = true;
    sink.setKey(U'\u00B5', std::nullopt);
    FrmDiag().Diagnose = true;
    FrmDiag().takeWindowLines();
    auto out = Make();
    EXPECT_FALSE(Deliver(out, 0, "7"));
    const auto lines = FrmDiag().takeWindowLines();
    FrmDiag().Diagnose = false;
    EXPECT_EQ(TypedSoFar(), "7<Tab>AB<Enter>");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(24), "Error SendKeybd");
}

TEST_F(KeyboardOut, NothingTypedWithoutAKeySink) {
    Gauge();
    keyboard.setSink(nullptr);
    auto out = Make();
    EXPECT_FALSE(Deliver(out, 0, "7"));
}

// A request key still held when a value is to be typed: its grab would
// take every key. The output waits for its release once per value (not per
// key), and with the key still down types nothing; the row says so.
TEST_F(KeyboardOut, AValueIsNotTypedWhileARequestKeyIsStillHeld) {
    Gauge();
    auto out = Make();
    keyHeld = true;
    EXPECT_FALSE(Deliver(out, 0, "12.345"));
    EXPECT_EQ(TypedSoFar(), "");
    EXPECT_EQ(keyWaits, 1);
    EXPECT_EQ(set.At(0).GetErrorTxt(), "Nicht getippt: eine Anforderungstaste wird noch gehalten");

    keyHeld = false;
    EXPECT_TRUE(Deliver(out, 0, "12.345"));
    EXPECT_EQ(TypedSoFar(), "12,345<Enter>");
    EXPECT_EQ(keyWaits, 2);
}

// In the fixed order the wait comes when the round is typed. A value that
// only waits for its round waits for no key; the value that completes the
// round with the key still held is not kept, and the round is typed with
// that gauge's next value.
TEST_F(KeyboardOut, FixedOrderRoundIsNotTypedWhileARequestKeyIsStillHeld) {
    GaugesInFixedOrder(2);
    auto out = Make();
    keyHeld = true;
    Deliver(out, 0, "1");
    EXPECT_EQ(keyWaits, 0);
    EXPECT_FALSE(Deliver(out, 1, "2"));
    EXPECT_EQ(keyWaits, 1);
    EXPECT_EQ(TypedSoFar(), "");
    EXPECT_EQ(set.At(1).GetErrorTxt(), "Nicht getippt: eine Anforderungstaste wird noch gehalten");
    EXPECT_TRUE(set.At(0).MwKeybdSaved);
    EXPECT_FALSE(set.At(1).MwKeybdSaved);

    keyHeld = false;
    EXPECT_TRUE(Deliver(out, 1, "3"));
    EXPECT_EQ(TypedSoFar(), "13");
    EXPECT_EQ(keyWaits, 2);
}

// A part of a multi-part answer that was not typed (a request key still
// held, a window of the program active) takes the later parts of that
// answer with it, whatever holds then: each would land in the field meant
// for the part before it. The row keeps the reason; the next answer is
// typed whole.
TEST_F(KeyboardOut, APartNotTypedTakesTheRestOfItsAnswerWithIt) {
    struct Step {
        const char* text;
        int param;  // 1: more parts follow
        bool held;  // a request key is held down
        bool own;   // a window of the program is active
        bool typed;
    };
    struct Case {
        const char* name;
        bool inOrder;
        std::vector<Step> steps;
        std::string typed;
        std::string why;
    };
    const std::string held = "Nicht getippt: eine Anforderungstaste wird noch gehalten";
    const std::string own = "Nicht getippt: ein Fenster des Programms ist aktiv";
    const Case cases[] = {
        {"first part under a held key",
         false,
         {{"1", 1, true, false, false}, {"2", 0, false, false, false}, {"3", 0, false, false, true}},
         "3<Enter>",
         held},
        {"middle part in a window of the program",
         false,
         {{"1", 1, false, false, true},
          {"2", 1, false, true, false},
          {"3", 0, false, false, false},
          {"4", 0, false, false, true}},
         "1<Enter>4<Enter>",
         own},
        {"first part of a gauge in the fixed order",
         true,
         {{"1", 1, false, true, false}, {"2", 0, false, false, false}, {"3", 0, false, false, true}},
         "3",
         own},
    };
    // A gauge of its own per case; the one in the fixed order comes last,
    // alone in its order.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int index = set.Count();
        tDevice& g = Gauge();
        if (c.inOrder) {
            g.MwKeybdInOrder = true;
            g.MwKeybdOrderNumber = 1;
            g.MwKeybdEndCnt = {1, 0, 0};
        }
        auto out = Make();
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.text);
            keyHeld = step.held;
            ownWindow = step.own;
            EXPECT_EQ(Deliver(out, index, step.text, step.param), step.typed);
            if (!step.typed) {
                EXPECT_EQ(g.GetErrorTxt(), c.why);
            }
        }
        EXPECT_EQ(TypedSoFar(), c.typed);
    }
    keyHeld = ownWindow = false;
}

TEST_F(KeyboardOut, FixedOrderTypesTheRoundInOrderOnceAllDelivered) {
    GaugesInFixedOrder(3);
    auto out = Make();
    Deliver(out, 2, "3");
    Deliver(out, 0, "1");
    EXPECT_EQ(TypedSoFar(), "");
    Deliver(out, 1, "2");
    EXPECT_EQ(TypedSoFar(), "123");
    EXPECT_FALSE(set.At(0).MwKeybdSaved);
}

TEST_F(KeyboardOut, FixedOrderKeepsOnlyTheNewestAnswerOfAGauge) {
    GaugesInFixedOrder(2);
    auto out = Make();
    Deliver(out, 0, "5", 1);  // first part of an answer
    Deliver(out, 0, "6", 0);  // its last part
    Deliver(out, 0, "7", 0);  // a new answer replaces it as a whole
    Deliver(out, 1, "8");
    EXPECT_EQ(TypedSoFar(), "78");
}

TEST_F(KeyboardOut, FixedOrderTypesThePartsOfAnAnswerTogether) {
    GaugesInFixedOrder(2);
    auto out = Make();
    Deliver(out, 1, "9");
    Deliver(out, 0, "5", 1);
    EXPECT_EQ(TypedSoFar(), "");
    Deliver(out, 0, "6", 0);
    EXPECT_EQ(TypedSoFar(), "569");
}

TEST_F(KeyboardOut, ClosedGaugeDoesNotHoldTheFixedOrder) {
    GaugesInFixedOrder(2);
    set.At(0).IsOpen = false;
    auto out = Make();
    Deliver(out, 1, "2");
    EXPECT_EQ(TypedSoFar(), "2");
}

struct OrderCase {
    std::vector<int> numbers;
    std::vector<int> renumbered;
};

class CleanOrder : public KeyboardOut, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(CleanOrder, RenumbersKeepingTheOrder) {
    const OrderCase& c = GetParam();
    for (int n : c.numbers) {
        tDevice& g = Gauge();
        g.MwKeybdInOrder = true;
        g.MwKeybdOrderNumber = n;
    }
    tDevice& unordered = Gauge();
    unordered.MwKeybdOrderNumber = 77;
    auto out = Make();
    out.CleanKeybdOrder();
    std::vector<int> got;
    for (std::size_t i = 0; i < c.numbers.size(); ++i)
        got.push_back(set.At(static_cast<int>(i)).MwKeybdOrderNumber);
    EXPECT_EQ(got, c.renumbered);
    EXPECT_EQ(unordered.MwKeybdOrderNumber, 77);
}

INSTANTIATE_TEST_SUITE_P(Numbers, CleanOrder,
                         ::testing::Values(OrderCase{{5, 2, 9}, {2, 1, 3}},
                                           OrderCase{{100, 99, 5}, {3, 2, 1}},
                                           OrderCase{{3, 3, 1}, {2, 3, 1}}),
                         quorix::test::CaseName());

}  // namespace
}  // namespace quorix::test
