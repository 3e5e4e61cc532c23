/*
 * Tests the text-command parameter exchange for several gauge families against the ParamGauge
 * simulator. It checks which queries a full read sends for each family and firmware, and how the
 * answers fill the image and the state last read. Writes must send only what differs from that
 * state and match each answer against its own command. Time-outs, rejections, refusals and a
 * reused device number must end an exchange as described. Most tests first read with ReadAll,
 * change a copy of the image, store it and run a write, so every write is compared with what the
 * gauge last reported.
 */
#include <gtest/gtest.h>

#include "engine/params/DeviceParams.h"
#include "tests/engine/params/ParamsRig.h"

namespace quorix::test {
namespace {

using Cmds = std::vector<std::string>;

class DeviceParamsExchangeTest : public ParamsRig {
  protected:
    // A full read that must end with WM_DEVICEPARAMS 0.
    void ReadAll() {
        // The poster is cleared after the read, so the next WParams check sees only the action
        // that follows.
        ASSERT_TRUE(Run(daGetDeviceParams));
        ASSERT_EQ(WParams(WM_DEVICEPARAMS), std::vector<std::int32_t>{0});
        poster.clear();
    }
};

// A gauge family as the simulator items, type text, description ID and firmware, with the queries
// a full read must send in order.
struct ReadCase {
    const char* name;
    std::vector<ParamGauge::Item> items;
    const char* type;
    int descrId;
    int firmware;
    Cmds expected;
};

TEST_F(DeviceParamsExchangeTest, AFullReadSendsEachFamilysCommandsInOrder) {
    // Only the type text separates the 861HKR from the 61HKR, which skips FAK, CHA and LEDT. The
    // 5300W with firmware 5 drops CHA, SCAL and LEDT, and the simple family asks for TOL before
    // PRE.
    const ReadCase cases[] = {
        {"861HKR: three sets, no resolution, no scale",
         ParamGauge::ExtendedFamily(3, false, true, false),
         "Tremosal 861HKR",
         15,
         10,
         {"UN?", "PRE1?", "TOL1?", "TOLW1?", "PRE2?", "TOL2?", "TOLW2?", "PRE3?", "TOL3?", "TOLW3?", "KEY?",
          "OFF?", "FAK?", "PRA?", "CHA?", "LEDT?"}},
        {"61HKR: ten steps, no factor",
         ParamGauge::ExtendedFamily(3, false, true, false),
         "Tremosal 61HKR",
         15,
         10,
         {"UN?", "PRE1?", "TOL1?", "TOLW1?", "PRE2?", "TOL2?", "TOLW2?", "PRE3?", "TOL3?", "TOLW3?", "KEY?",
          "OFF?", "PRA?"}},
        {"5300W comparator: one set, no set number, no active set",
         ParamGauge::ExtendedFamily(1, true, false, true),
         "Dornatrix 5300W",
         15,
         6,
         {"UN?", "RES?", "PRE?", "TOL?", "TOLW?", "KEY?", "OFF?", "FAK?", "CHA?", "SCAL?", "LEDT?"}},
        {"5300W comparator with old firmware: no direction, scale, light time",
         ParamGauge::ExtendedFamily(1, true, false, true),
         "Dornatrix 5300W",
         15,
         5,
         {"UN?", "RES?", "PRE?", "TOL?", "TOLW?", "KEY?", "OFF?", "FAK?"}},
        {"simple family",
         ParamGauge::SimpleFamily(),
         "Varlo 57HKR",
         15,
         10,
         {"UN?", "TOL?", "PRE?", "TOLW?", "KEY?"}},
        {"730HKR",
         ParamGauge::Hkr730(),
         "Bolvane 730HKR",
         10,
         10,
         {"UNI?", "PRE?", "CHA?", "MUL?", "KEY?", "ANA?"}},
        {"roughness tester", ParamGauge::Roughness(3), "Rivulan H 520", 15, 10, {"UN?", "TOL?"}},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        poster.clear();
        // Each case builds a new gauge, so no state from the previous case is reused.
        Gauge(c.items, c.type, c.descrId, c.firmware);
        ASSERT_TRUE(Run(daGetDeviceParams));
        EXPECT_EQ(Sent(), c.expected);
        EXPECT_EQ(WParams(WM_DEVICEPARAMS), std::vector<std::int32_t>{0});
    }
}

TEST_F(DeviceParamsExchangeTest, AReadFillsTheImageAndTheStateLastRead) {
    Gauge(ParamGauge::ExtendedFamily(3, false, true, false), "Tremosal 861HKR");
    // "00 N" gives warning limit 0 with mode 'N' for set 2, and the active set "2" is stored as 1,
    // counting from 0.
    gauge->setValue("TOLW2?", "00 N");
    gauge->setValue("PRA?", "2");
    ReadAll();
    const tParamsImages img = store.Images();
    const rDeviceParams& p = img.DeviceParams;
    EXPECT_EQ(p.PresetTolCount, 3);
    EXPECT_EQ(p.PresetTol[0].Preset, "+0011.500");
    EXPECT_EQ(p.PresetTol[2].Preset, "+0013.500");
    EXPECT_EQ(p.PresetTol[1].Tol0, "-000.020");
    EXPECT_EQ(p.PresetTol[1].Tol1, "+000.020");
    EXPECT_EQ(p.PresetTol[0].TolW, 8);
    EXPECT_EQ(p.PresetTol[1].TolW, 0);
    EXPECT_EQ(p.PresetTol[1].TolWMode, 'N');
    EXPECT_EQ(p.PresetTol[0].Format.Decimals, 3);
    EXPECT_EQ(p.SperrBytes, "1010");
    EXPECT_EQ(p.OffMinutes, "10");
    EXPECT_EQ(p.Faktor, "1.0000");
    EXPECT_EQ(p.PresetTolAktiv, 1);
    EXPECT_EQ(p.Direction, '+');
    EXPECT_EQ(p.LedTime, 5);
    // The state last read holds the same values as the image after a successful read.
    EXPECT_EQ(img.DeviceParamsOld.PresetTol[2].Preset, "+0013.500");
    EXPECT_EQ(store.ReadFrom(), 0);
}

TEST_F(DeviceParamsExchangeTest, SimpleAnd730ReadsStoreTheirItems) {
    tDevice& d = Gauge(ParamGauge::SimpleFamily(), "Varlo 57HKR");
    // "IN" switches the device's value format to inches, while the tolerances keep the text the
    // gauge sent.
    gauge->setValue("UN?", "IN");
    ReadAll();
    rDeviceParams p = Params();
    EXPECT_EQ(d.ValueFormat.Get().ValUnit, vuInch);
    EXPECT_EQ(p.PresetTol[0].Tol0, "-0.020");
    EXPECT_EQ(p.PresetTol[0].Tol1, "+0.020");
    EXPECT_EQ(p.PresetTol[0].Preset, "+12.500");
    EXPECT_EQ(p.PresetTol[0].TolW, 8);
    EXPECT_EQ(p.SperrBytes, "0101");

    // The 730HKR is built with description ID 10, as in the other tests.
    Gauge(ParamGauge::Hkr730(), "Bolvane 730HKR", 10);
    gauge->setValue("KEY?", "0");
    ReadAll();
    p = Params();
    EXPECT_EQ(p.PresetTol[0].Preset, "+12.500");
    EXPECT_EQ(p.Direction, '+');
    EXPECT_EQ(p.Faktor, "1.0000");
    ASSERT_FALSE(p.SperrBytes.empty());
    EXPECT_EQ(p.SperrBytes[0] & 1, 1) << "key answer 0 sets bit 0";
    EXPECT_EQ(p.Scale, 1);
}

// One write: the edit applied to the image just read and the commands it must produce.
struct WriteCase {
    const char* name;
    std::vector<ParamGauge::Item> items;
    const char* type;
    int descrId;
    std::function<void(rDeviceParams&)> change;
    Cmds expected;
    const char* readItem;  // the gauge's item the write changed
    const char* stored;    // its value afterwards
};

TEST_F(DeviceParamsExchangeTest, AWriteSendsOnlyWhatChangedAndTheReadBackMatches) {
    // The numbers are sent in the width of the values read: "0.05" becomes "+000.050" next to the
    // read "-000.020", and in the simple family "3.25" becomes "+03.250" and a warning limit of 5
    // becomes "TOLW 50".
    const WriteCase cases[] = {
        {"extended: only the second limit of the second set",
         ParamGauge::ExtendedFamily(3, false, true, false),
         "Tremosal 861HKR",
         15,
         [](rDeviceParams& p) { p.PresetTol[1].Tol1 = "0.05"; },
         {"TOL2 -000.020 +000.050 mm"},
         "TOL2?",
         "-000.020 +000.050 mm"},
        {"extended: warning limit 0 with mode N on a touch gauge",
         ParamGauge::ExtendedFamily(3, true, true, true),
         "Brakenol 3485R (Touch)",
         15,
         [](rDeviceParams& p) {
             p.PresetTol[0].TolW = 0;
             p.PresetTol[0].TolWMode = 'N';
         },
         {"TOLW1 00 N"},
         "TOLW1?",
         "00 N"},
        {"extended: lock, switch-off and direction",
         ParamGauge::ExtendedFamily(1, true, false, true),
         "Dornatrix 5300W",
         15,
         [](rDeviceParams& p) {
             p.SperrBytes = "1111";
             p.OffMinutes = "30";
             p.Direction = '-';
         },
         {"KEY0 1111", "OFF 30", "CHA-"},
         "CHA?",
         "-"},
        {"simple: preset alone",
         ParamGauge::SimpleFamily(),
         "Varlo 57HKR",
         15,
         [](rDeviceParams& p) { p.PresetTol[0].Preset = "3.25"; },
         {"PRE +03.250"},
         "PRE?",
         "+03.250"},
        {"simple: preset, limits, warning limit and lock",
         ParamGauge::SimpleFamily(),
         "Varlo 57HKR",
         15,
         [](rDeviceParams& p) {
             p.PresetTol[0].Preset = "1";
             p.PresetTol[0].Tol1 = "0.1";
             p.PresetTol[0].TolW = 5;
             p.SperrBytes = "0000";
         },
         {"PRE +01.000", "TOL -00.020 +00.100", "TOLW 50", "KEY0 0000"},
         "KEY?",
         "0000"},
        {"730HKR: multiplier, key lock and analog display",
         ParamGauge::Hkr730(),
         "Bolvane 730HKR",
         10,
         [](rDeviceParams& p) {
             p.Faktor = "2.0";
             p.SperrBytes = "1";
             p.Scale = 0;
         },
         {"MUL 2.0", "KEY0", "ANA OFF"},
         "ANA?",
         "OFF"},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        Gauge(c.items, c.type, c.descrId);
        ReadAll();
        rDeviceParams p = Params();
        c.change(p);
        store.SetDeviceParams(p);
        // This call discards the commands of the read, so the next call returns only the write's
        // commands.
        Sent();
        ASSERT_TRUE(Run(daSetDeviceParams));
        const Cmds sent = Sent();
        EXPECT_EQ(sent, c.expected);
        EXPECT_EQ(gauge->value(c.readItem), c.stored);
        EXPECT_TRUE(poster.messagesOf(WM_DEVICEPARAMS).empty()) << "a finished write ends with daNone only";
        EXPECT_EQ(store.Images().AdDataError, 0);

        // The read-back of the changed items updates the state last read. Numbers are compared
        // with SameParamNumber because "0.05" comes back as "+000.050".
        ASSERT_TRUE(Run(daGetChangedDeviceParams));
        EXPECT_EQ(WParams(WM_DEVICEPARAMS), std::vector<std::int32_t>{0});
        poster.clear();
        const tParamsImages back = store.Images();
        EXPECT_EQ(back.DeviceParamsOld.SperrBytes, p.SperrBytes);
        EXPECT_EQ(back.DeviceParamsOld.Scale, p.Scale);
        EXPECT_EQ(back.DeviceParamsOld.Direction, p.Direction);
        for (std::size_t s = 0; s < 3; ++s) {
            EXPECT_TRUE(SameParamNumber(back.DeviceParamsOld.PresetTol[s].Tol1, p.PresetTol[s].Tol1)) << s;
            EXPECT_EQ(back.DeviceParamsOld.PresetTol[s].TolW, p.PresetTol[s].TolW) << s;
        }
    }
}

// The read stored whatever "30" gives, so a warning limit of 8 counts as changed and is sent
// multiplied by ten.
TEST_F(DeviceParamsExchangeTest, TheSimpleFamilysWarningLimitIsWrittenInTensOfPercent) {
    Gauge(ParamGauge::SimpleFamily(), "Varlo 57HKR");
    gauge->setValue("TOLW?", "30");
    ReadAll();
    rDeviceParams p = Params();
    p.PresetTol[0].TolW = 8;
    store.SetDeviceParams(p);
    Sent();
    ASSERT_TRUE(Run(daSetDeviceParams));
    EXPECT_EQ(Sent(), Cmds{"TOLW 80"});
}

// Only the changed set-3 preset and switch-off time are written, and the read-back asks only for
// those two, in the same order.
TEST_F(DeviceParamsExchangeTest, ChangedReadBackAsksOnlyForTheChangedItems) {
    Gauge(ParamGauge::ExtendedFamily(3, false, true, false), "Tremosal 861HKR");
    ReadAll();
    rDeviceParams p = Params();
    p.PresetTol[2].Preset = "7";
    p.OffMinutes = "20";
    store.SetDeviceParams(p);
    Sent();
    ASSERT_TRUE(Run(daSetDeviceParams));
    EXPECT_EQ(Sent(), (Cmds{"PRE3 +007.000 mm", "OFF 20"}));
    ASSERT_TRUE(Run(daGetChangedDeviceParams));
    EXPECT_EQ(Sent(), (Cmds{"PRE3?", "OFF?"}));
    // The preset comes back in the gauge's format, not as the "7" that was typed.
    EXPECT_EQ(store.Images().DeviceParamsOld.PresetTol[2].Preset, "+007.000");
}

TEST_F(DeviceParamsExchangeTest, AWriteWithNothingChangedSendsNothing) {
    for (const auto& [items, type] :
         {std::pair{ParamGauge::ExtendedFamily(3, false, true, false), "Tremosal 861HKR"},
          std::pair{ParamGauge::SimpleFamily(), "Varlo 57HKR"},
          std::pair{ParamGauge::Hkr730(), "Bolvane 730HKR"}}) {
        SCOPED_TRACE(type);
        // The 730HKR needs description ID 10; the others use 15.
        Gauge(items, type, std::string_view(type) == "Bolvane 730HKR" ? 10 : 15);
        ReadAll();
        Sent();
        device->NextAction = daSetDeviceParams;
        Pass();
        // With nothing to send, the write ends in the pass that took it over.
        EXPECT_EQ(device->AktAction.load(), daNone) << "ended in its first pass";
        EXPECT_TRUE(Sent().empty());
        EXPECT_TRUE(poster.messagesOf(WM_DEVICEPARAMS).empty());
    }
}

// Before the fix the simple families waited for the word of the next step
// ("TOL" for a preset write) and every write ran into its timeout.
TEST_F(DeviceParamsExchangeTest, EachWriteAnswerIsMatchedAgainstTheCommandItAnswers) {
    Gauge(ParamGauge::SimpleFamily(), "Varlo 57HKR");
    ReadAll();
    rDeviceParams p = Params();
    p.PresetTol[0].Preset = "5";
    p.SperrBytes = "1111";
    store.SetDeviceParams(p);
    // Each write command gets the answer carrying its own word, so no step has to wait for its
    // time-out.
    gauge->answerWith("PRE +05.000", "PRE OK");
    gauge->answerWith("KEY0 1111", "KEY0 OK");
    const std::uint64_t start = Now();
    ASSERT_TRUE(Run(daSetDeviceParams));
    // Now() reads the rig's clock, which moves only as the passes run.
    EXPECT_LT(Now() - start, 500u) << "no step waited for its timeout";
    EXPECT_TRUE(poster.messagesOf(WM_DEVICEPARAMS).empty());

    // An answer that carries another step's word does not move the write on.
    gauge->answerWith("PRE +06.000", "TOL OK");
    p.PresetTol[0].Preset = "6";
    store.SetDeviceParams(p);
    Sent();
    ASSERT_TRUE(Run(daSetDeviceParams));
    EXPECT_EQ(WParams(WM_DEVICEPARAMS), std::vector<std::int32_t>{1});
}

// A silent gauge and an "ERR3" end the write by its time-out (WParam 1); a
// rejected value ends it at once, marked, with no result of its own: the
// dialog then reads back and says the input was not plausible.
TEST_F(DeviceParamsExchangeTest, AFailedWriteReportsFailure) {
    struct Case {
        const char* name;
        const char* rejection;  // empty: the gauge stays silent
        int adDataError;
        std::vector<std::int32_t> results;
    };
    // The silent gauge and "ERR3" both end by time-out with result 1, while "ERR1" posts no result
    // and sets the data error flag.
    const std::vector<std::int32_t> timedOut{1};
    for (const Case& c : {Case{"no answer", "", 0, timedOut}, Case{"rejected", "ERR1", 1, {}},
                          Case{"ERR3", "ERR3", 0, timedOut}}) {
        SCOPED_TRACE(c.name);
        Gauge(ParamGauge::ExtendedFamily(3, false, true, false), "Tremosal 861HKR");
        ReadAll();
        rDeviceParams p = Params();
        p.OffMinutes = "99";
        store.SetDeviceParams(p);
        if (std::string_view(c.rejection).empty())
            gauge->setSilent(true);
        else
            gauge->rejectWrites(c.rejection);
        const std::uint64_t start = context.clock.nowMs();
        ASSERT_TRUE(Run(daSetDeviceParams));
        EXPECT_EQ(WParams(WM_DEVICEPARAMS), c.results);
        // The write finishes in under 500 clock milliseconds exactly when it posts no result.
        EXPECT_EQ(context.clock.nowMs() - start < 500, c.results.empty())
            << "a rejection ends the write at once";
        EXPECT_EQ(store.Images().AdDataError, c.adDataError);
        // In every case the gauge keeps its switch-off time of "10".
        EXPECT_EQ(gauge->value("OFF?"), "10");
        poster.clear();
    }
}

TEST_F(DeviceParamsExchangeTest, AReadThatTimesOutReportsFailureAndKeepsTheStateLastRead) {
    Gauge(ParamGauge::SimpleFamily(), "Varlo 57HKR");
    ReadAll();
    // The simple family asks for PRE before TOLW, so the new preset is received before the read
    // fails. The state last read must still keep "+12.500".
    gauge->setValue("PRE?", "+1.000");
    gauge->answerWith("TOLW?", "ERR2");  // the simple families wait for their timeout on an error
    ASSERT_TRUE(Run(daGetDeviceParams));
    EXPECT_EQ(WParams(WM_DEVICEPARAMS), std::vector<std::int32_t>{1});
    EXPECT_EQ(store.Images().DeviceParamsOld.PresetTol[0].Preset, "+12.500");
}

// Without a read of this gauge first, the write sends nothing, reports 1 and leaves the gauge
// unchanged.
TEST_F(DeviceParamsExchangeTest, AGaugeIsWrittenOnlyAfterItsImageWasRead) {
    Gauge(ParamGauge::ExtendedFamily(3, false, true, false), "Tremosal 861HKR");
    rDeviceParams p;
    p.OffMinutes = "5";
    store.SetDeviceParams(p);
    ASSERT_TRUE(Run(daSetDeviceParams));
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(WParams(WM_DEVICEPARAMS), std::vector<std::int32_t>{1});
    EXPECT_EQ(gauge->value("OFF?"), "10");
}

TEST_F(DeviceParamsExchangeTest, AGaugeIsNotWrittenFromTheImageOfAnotherThatHadItsNumber) {
    // The first gauge is read as device 0; after a rebuild another gauge is
    // device 0 and the dialog's image still holds the first one's state.
    Gauge(ParamGauge::ExtendedFamily(3, false, true, false), "Tremosal 861HKR");
    ReadAll();
    // The second call builds a new gauge under the same device number, while the stored image
    // still comes from the first.
    Gauge(ParamGauge::ExtendedFamily(3, false, true, false), "Tremosal 861HKR");
    rDeviceParams p = Params();
    p.OffMinutes = "20";
    store.SetDeviceParams(p);
    Sent();
    ASSERT_TRUE(Run(daSetDeviceParams));
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(WParams(WM_DEVICEPARAMS), std::vector<std::int32_t>{1});
    EXPECT_EQ(gauge->value("OFF?"), "10");

    // Read itself, it is written.
    poster.clear();
    ReadAll();
    // The read replaced the image, so the edited parameters are stored again before the write.
    store.SetDeviceParams(p);
    Sent();
    ASSERT_TRUE(Run(daSetDeviceParams));
    EXPECT_EQ(gauge->value("OFF?"), "20");
}

// After a good read with resolution 2, RES? is refused. The read ends there with result 1, and
// RES? is the last query sent.
TEST_F(DeviceParamsExchangeTest, AnExtendedGaugeRefusingAnItemEndsTheReadWithItUnavailable) {
    Gauge(ParamGauge::ExtendedFamily(1, true, false, true), "Dornatrix 5300W", 15, 6);
    ReadAll();
    const tParamsImages before = store.Images();
    ASSERT_EQ(before.DeviceParams.Resolution, 2);
    gauge->answerWith("RES?", "ERR1");
    ASSERT_TRUE(Run(daGetDeviceParams));
    EXPECT_EQ(WParams(WM_DEVICEPARAMS), std::vector<std::int32_t>{1});
    const tParamsImages after = store.Images();
    EXPECT_EQ(after.DeviceParams.Resolution, -1);
    EXPECT_EQ(after.DeviceParamsOld.Resolution, 2) << "the state last read stays";
    EXPECT_EQ(Sent().back(), "RES?");
}

TEST_F(DeviceParamsExchangeTest, ARoughnessTesterFillsOneSetPerCharacteristic) {
    // With 30 characteristics, the sets are named R1 to R30 with unit "um" and 6 decimals, the
    // decimal separator becomes '.', and set index 30 stays empty.
    tDevice& d = Gauge(ParamGauge::Roughness(30), "Rivulan H 520");
    ReadAll();
    const rDeviceParams p = Params();
    EXPECT_EQ(p.PresetTolCount, 30);
    EXPECT_EQ(p.PresetTol[0].Name, "R1");
    EXPECT_EQ(p.PresetTol[29].Name, "R30");
    EXPECT_EQ(p.PresetTol[29].UnitText, "um");
    EXPECT_EQ(p.PresetTol[0].Format.Decimals, 6);
    EXPECT_EQ(d.ValueFormat.Get().DecSep, '.');
    EXPECT_TRUE(p.PresetTol[30].Name.empty());

    // More than the image holds: it stops at its last set.
    Gauge(ParamGauge::Roughness(120), "Rivulan H 520");
    ReadAll();
    EXPECT_EQ(Params().PresetTolCount, kPresetTolSets);
}

TEST_F(DeviceParamsExchangeTest, TheDemonstrationModeAnswersForTheRoughnessTester) {
    // The demonstration answer is a list of "name low high unit" entries separated by ';', and
    // some entries, such as one Rsk, have no unit.
    const std::string demo = DemoRoughnessAnswer();
    EXPECT_EQ(demo.substr(0, 15), "Ra 0.0 1.21 \xB5m;");
    EXPECT_NE(demo.find(";Rsk 0.0 25.0;"), std::string::npos);
    EXPECT_NE(demo.find(";Rsk 0.0 30.0 %\r"), std::string::npos);

    Gauge(ParamGauge::Roughness(3), "Rivulan H 520");
    // In demonstration mode only UN? is sent, and the 30 sets are filled from that answer; set 24
    // is an Rsk entry without a unit, so its UnitText is empty.
    env.DemoMode = true;
    ReadAll();
    EXPECT_EQ(Sent(), Cmds{"UN?"}) << "the characteristics are not asked for";
    const rDeviceParams p = Params();
    EXPECT_EQ(p.PresetTolCount, 30);
    EXPECT_EQ(p.PresetTol[0].Name, "Ra");
    EXPECT_EQ(p.PresetTol[0].UnitText, "\xB5m");
    EXPECT_TRUE(p.PresetTol[24].UnitText.empty());
    EXPECT_EQ(p.PresetTol[24].Name, "Rsk");
}

// Only R2 and R3 changed, so R1 is left out. Both changed sets go in one TOL command joined by
// ';', with the unit written as "M", while the gauge reports "um".
TEST_F(DeviceParamsExchangeTest, ARoughnessWriteSendsTheChangedCharacteristicsInOneCommandAndIsReadBack) {
    Gauge(ParamGauge::Roughness(3), "Rivulan H 520");
    ReadAll();
    rDeviceParams p = Params();
    p.PresetTol[1].Tol1 = "2.5";
    p.PresetTol[2].Tol0 = "0.1";
    store.SetDeviceParams(p);
    Sent();
    ASSERT_TRUE(Run(daSetDeviceParams));
    EXPECT_EQ(Sent(), Cmds{"TOL R2 0.0 2.5 M;R3 0.1 1.3 M"});
    EXPECT_EQ(gauge->value("TOL?"), "R1 0.0 1.1 um;R2 0.0 2.5 um;R3 0.1 1.3 um");

    ReadAll();
    const rDeviceParams back = Params();
    ASSERT_EQ(back.PresetTolCount, 3);
    for (int s = 0; s < 3; ++s) {
        SCOPED_TRACE(s);
        const rPresetTol& want = p.PresetTol[static_cast<std::size_t>(s)];
        const rPresetTol& got = back.PresetTol[static_cast<std::size_t>(s)];
        EXPECT_EQ(got.Name, want.Name);
        EXPECT_TRUE(SameParamNumber(got.Tol0, want.Tol0)) << got.Tol0 << " vs " << want.Tol0;
        EXPECT_TRUE(SameParamNumber(got.Tol1, want.Tol1)) << got.Tol1 << " vs " << want.Tol1;
        EXPECT_EQ(got.UnitText, "um");
    }
    // Read back, nothing is left to write.
    Sent();
    ASSERT_TRUE(Run(daSetDeviceParams));
    EXPECT_TRUE(Sent().empty());
}

}  // namespace
}  // namespace quorix::test
