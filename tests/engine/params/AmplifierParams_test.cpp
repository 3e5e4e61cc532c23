/*
 * Tests the K7305 amplifier parameter code against a simulated amplifier. It covers how one answer
 * line is scanned into the image, which holds three characteristics with a length half and an
 * angle half each. It also covers how a set command is built by comparing the image with the state
 * last read, and how the 24-step walk orders characteristics, halves and substeps. The exchange
 * tests run through ParamsRig and always start from a full read made in SetUp, so each write is
 * compared against a state the amplifier really reported.
 */
#include <gtest/gtest.h>

#include "engine/params/AmplifierParams.h"
#include "tests/engine/params/ParamsRig.h"

namespace quorix::test {
namespace {

using Cmds = std::vector<std::string>;

// One answer part, scanned at a given step and substep, and where its texts must land: step 0
// fills the masters, 1 the nominal value, 2 the tolerance and 3 the warning limits, as the switch
// below checks.
struct ScanCase {
    const char* name;
    int step;
    int subStep;
    const char* part;
    int k;     // characteristic 1..3; 0: nothing stored
    int half;  // 0 length, 1 angle
    // The texts expected in the fields that the step selects; an empty text expects that field to
    // stay empty.
    const char* t1;
    const char* t2;
    const char* t3;
};

TEST(AmplifierScanTest, EachAnswerPartFillsItsCharacteristicAndHalf) {
    // The line "2 +0.1000 +0.2000 mm" at substep 4 has no word, so it is read as the two-point
    // masters of characteristic 2 and fills Meister2P1 and Meister2P2, not Meister1P.
    const ScanCase cases[] = {
        {"master line with its word", 0, 0, "MASTER 1 +0.1000 +0.2000 +0.3000 mm", 1, 0, "+0.1000", "+0.2000",
         "+0.3000"},
        {"master line of an angle", 0, 1, "MASTER 2 +1.000000 +2.000000 +3.000000 deg", 2, 1, "+1.000000",
         "+2.000000", "+3.000000"},
        {"one-point master line without word", 0, 2, "3 +0.5000 mm", 3, 0, "+0.5000", "", ""},
        {"two-point master line without word", 0, 4, "2 +0.1000 +0.2000 mm", 2, 0, "", "+0.1000", "+0.2000"},
        {"nominal value", 1, 0, "NOMINAL 3 +12.5000 mm", 3, 0, "+12.5000", "", ""},
        {"tolerance of an angle", 2, 0, "TOL 2 -0.010000 +0.010000 deg", 2, 1, "-0.010000", "+0.010000", ""},
        {"warning limits", 3, 0, "TOLW 1 -0.0080 +0.0080 mm", 1, 0, "-0.0080", "+0.0080", ""},
        // A value ending in 1 must not be taken for characteristic 1.
        {"a value ending in 1 before the number", 1, 0, "NOMINAL 2 +0.0001 mm", 2, 0, "+0.0001", "", ""},
        {"no characteristic number", 1, 0, "NOMINAL +5.0000 mm", 0, 0, "", "", ""},
        {"a lone word", 0, 0, "MASTER OK", 0, 0, "", "", ""},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh image, so a case with k 0 can require that nothing at all was
        // stored.
        rDeviceParamsK7305 p;
        // The substep is copied because the scanner advances it; the master cases check the new
        // value below.
        int sub = c.subStep;
        ScanK7305ParamsAntwort(c.part, c.step, sub, p);
        // With no characteristic number found, every half of every characteristic must still equal
        // a default-constructed rAmplifierHalf.
        if (c.k == 0) {
            for (const auto& m : p.Merkmal)
                for (const auto& h : m) EXPECT_EQ(h, rAmplifierHalf{});
            continue;
        }
        // k counts from 1 while Merkmal counts from 0; for example "NOMINAL 3 +12.5000 mm" with k
        // 3 and half 0 is read from Merkmal[2][0].
        const rAmplifierHalf& h =
            p.Merkmal[static_cast<std::size_t>(c.k - 1)][static_cast<std::size_t>(c.half)];
        switch (c.step) {
            case 0:
                // A master line without the word at substeps 3 to 5 carries only the two-point
                // masters, so Meister1P is not checked there.
                if (c.subStep >= 3 && c.subStep <= 5 &&
                    std::string_view(c.part).find("MASTER") == std::string_view::npos) {
                    EXPECT_EQ(h.Meister2P1, c.t2);
                    EXPECT_EQ(h.Meister2P2, c.t3);
                } else {
                    EXPECT_EQ(h.Meister1P, c.t1);
                    EXPECT_EQ(h.Meister2P1, c.t2);
                    EXPECT_EQ(h.Meister2P2, c.t3);
                }
                // For master lines the scanner moves the substep on by one, for example from 4 to
                // 5.
                EXPECT_EQ(sub, c.subStep + 1);
                break;
            case 1:
                EXPECT_EQ(h.Nenn, c.t1);
                break;
            case 2:
                EXPECT_EQ(h.Tol0, c.t1);
                EXPECT_EQ(h.Tol1, c.t2);
                break;
            case 3:
                EXPECT_EQ(h.TolW0, c.t1);
                EXPECT_EQ(h.TolW1, c.t2);
                break;
        }
    }
}

TEST(AmplifierScanTest, TheFirstMasterLinesSetUnitAndLayout) {
    rDeviceParamsK7305 p;
    int sub = 0;
    // At substep 0 the unit word sets the length unit, and the length format is taken from this
    // value's text, which has five digits after the point.
    ScanK7305ParamsAntwort("MASTER 1 +0.12345 +0.2 +0.3 inch", 0, sub, p);
    EXPECT_EQ(p.ValUnitLaenge, vuInch);
    EXPECT_EQ(p.FormatLaenge.Digits, 11);
    EXPECT_EQ(p.FormatLaenge.Decimals, 5);
    EXPECT_TRUE(p.FormatLaenge.Vorzeichen);
    EXPECT_DOUBLE_EQ(p.FormatLaenge.Min, -39.9999999);

    // Substep 1 is the angle half, so "+1.00" sets the angle format to two decimals and leaves the
    // length format alone.
    sub = 1;
    ScanK7305ParamsAntwort("MASTER 1 +1.00 +2 +3 deg", 0, sub, p);
    EXPECT_EQ(p.FormatWinkel.Decimals, 2);
    EXPECT_DOUBLE_EQ(p.FormatWinkel.Max, 399.999999);

    // A separator only after the value's end says nothing about decimals,
    // which never become negative.
    rDeviceParamsK7305 q;
    // A fresh image is used so that the five decimals p took from "+0.12345" cannot carry over
    // into this check.
    sub = 0;
    ScanK7305ParamsAntwort("MASTER 1 +12 mm.", 0, sub, q);
    EXPECT_EQ(q.FormatLaenge.Decimals, 4);
}

TEST(AmplifierCommandTest, ValuesAndCommands) {
    // AmplifierValue turns a comma into a point and puts a blank and a sign in front, adding "+"
    // where the text has none: "12,5" becomes " +12.5" and "0.25" becomes " +0.25".
    for (const auto& [text, expected] : {std::pair{"12,5", " +12.5"}, std::pair{"-1", " -1"},
                                         std::pair{"+1", " +1"}, std::pair{"0.25", " +0.25"}})
        EXPECT_EQ(AmplifierValue(text), expected) << text;

    rDeviceParamsK7305 p;
    const rDeviceParamsK7305 old;
    // Merkmal[1][0] is the length half of characteristic 2, and item {2, 0, 1} is characteristic
    // 2, half 0, substep 1, which produces the NOMINAL command.
    p.Merkmal[1][0].Nenn = "12,5";
    EXPECT_EQ(K7305SetCommand({2, 0, 1}, p, old), "NOMINAL2 +12.5 mm");
    // The unit word of a length command follows ValUnitLaenge, so the same item now ends in
    // "inch".
    p.ValUnitLaenge = vuInch;
    EXPECT_EQ(K7305SetCommand({2, 0, 1}, p, old), "NOMINAL2 +12.5 inch");
    // At substep 0 the masters of p and old are equal, so no command is built.
    EXPECT_EQ(K7305SetCommand({2, 0, 0}, p, old), std::nullopt) << "masters unchanged";
    p.Merkmal[0][1].TolW1 = "1";
    // A value that is no number (an emptied edit) would make a malformed
    // command ("TOLW1 + +1 deg"): the item is not written.
    EXPECT_EQ(K7305SetCommand({1, 1, 3}, p, old), std::nullopt);
    // Once both warning limits are numbers, the angle half of characteristic 1 is written with
    // both limits and the word "deg".
    p.Merkmal[0][1].TolW0 = "0";
    EXPECT_EQ(K7305SetCommand({1, 1, 3}, p, old), "TOLW1 +0 +1 deg");
    // A lone "-" is no number, so the nominal value is not written.
    p.Merkmal[2][0].Nenn = "-";
    EXPECT_EQ(K7305SetCommand({3, 0, 1}, p, old), std::nullopt);
    // A master command needs all three masters; setting only Meister2P1 is not enough.
    p.Merkmal[2][0].Meister2P1 = "1";
    EXPECT_EQ(K7305SetCommand({3, 0, 0}, p, old), std::nullopt) << "the other masters are empty";
}

// There are 3 characteristics, 2 halves and 4 substeps, giving 24 items. The substep changes
// fastest, then the half, then the characteristic: index 4 is (1, 1, 0) and index 8 is (2, 0, 0).
TEST(AmplifierCommandTest, TheWalkVisitsTwentyFourItems) {
    tAmplifierWalk walk;
    std::vector<std::tuple<int, int, int>> seen;
    while (!walk.Done()) {
        seen.emplace_back(walk.Merkmal, walk.MmDeg, walk.SubStep);
        NextK7305Step(walk);
    }
    ASSERT_EQ(seen.size(), 24u);
    EXPECT_EQ(seen[4], std::make_tuple(1, 1, 0));
    EXPECT_EQ(seen[8], std::make_tuple(2, 0, 0));
    EXPECT_EQ(seen[23], std::make_tuple(3, 1, 3));
}

// SetUp reads the whole amplifier once with four queries and expects WM_DEVICEPARAMS 0. It then
// clears the poster, so each test sees only its own messages.
class AmplifierExchangeTest : public ParamsRig {
  protected:
    void SetUp() override {
        Gauge(ParamGauge::Amplifier(), "Vastigon K7305");
        ASSERT_TRUE(Run(daGetDeviceParams));
        ASSERT_EQ(WParams(WM_DEVICEPARAMS), std::vector<std::int32_t>{0});
        ASSERT_EQ(Sent(), (Cmds{"MASTER?", "NOMINAL?", "TOL?", "TOLW?"}));
        poster.clear();
        // amp keeps the image as read, and the tests build their changed parameters from it so
        // that only their own edits differ.
        amp = store.Images().DeviceParamsK7305;
    }
    rDeviceParamsK7305 amp;
};

// The values come from the simulated amplifier and land in their characteristic and half, with the
// length and angle halves keeping their own number of decimals.
TEST_F(AmplifierExchangeTest, AReadFillsEveryCharacteristic) {
    EXPECT_EQ(amp.ValUnitLaenge, vuMm);
    EXPECT_EQ(amp.FormatLaenge.Decimals, 4);
    EXPECT_EQ(amp.Merkmal[0][0].Meister2P2, "+0.3000");
    EXPECT_EQ(amp.Merkmal[2][1].Meister1P, "+1.000000");
    EXPECT_EQ(amp.Merkmal[1][0].Nenn, "+12.5001");
    EXPECT_EQ(amp.Merkmal[1][1].Nenn, "+45.000000");
    EXPECT_EQ(amp.Merkmal[2][1].Tol1, "+0.500000");
    EXPECT_EQ(amp.Merkmal[0][0].TolW0, "-0.0080");
}

TEST_F(AmplifierExchangeTest, AWriteSendsOnlyTheChangedItemsInWalkOrder) {
    // Nothing changed: nothing sent, ended at once.
    device->NextAction = daSetDeviceParams;
    // With nothing changed, a single worker pass starts the write and ends it.
    Pass();
    EXPECT_EQ(device->AktAction.load(), daNone);
    EXPECT_TRUE(Sent().empty());

    // Only Tol1 of characteristic 3's angle half changes, yet the TOL command also carries the
    // unchanged Tol0 from the read.
    rDeviceParamsK7305 p = amp;
    p.Merkmal[2][1].Tol1 = "+0.6";
    store.SetDeviceParamsK7305(p);
    ASSERT_TRUE(Run(daSetDeviceParams));
    EXPECT_EQ(Sent(), Cmds{"TOL3 -0.500000 +0.6 deg"});

    // Every item changed: 24 commands, characteristic by characteristic.
    for (auto& m : p.Merkmal)
        for (auto& h : m) h = {"1", "2", "3", "4", "5", "6", "7", "8"};
    store.SetDeviceParamsK7305(p);
    ASSERT_TRUE(Run(daSetDeviceParams));
    const Cmds sent = Sent();
    ASSERT_EQ(sent.size(), 24u);
    // Commands follow the walk order: the four items of characteristic 1's length half come first,
    // then its angle half at index 4, and characteristic 3's angle half last at index 23.
    EXPECT_EQ(sent[0], "MASTER1 +1 +2 +3 mm");
    EXPECT_EQ(sent[3], "TOLW1 +7 +8 mm");
    EXPECT_EQ(sent[4], "MASTER1 +1 +2 +3 deg");
    EXPECT_EQ(sent[9], "NOMINAL2 +4 mm");
    EXPECT_EQ(sent[23], "TOLW3 +7 +8 deg");
    // A write that finishes posts no WM_DEVICEPARAMS result.
    EXPECT_TRUE(poster.messagesOf(WM_DEVICEPARAMS).empty());
}

// Each change falls into a different item, so exactly four commands are sent. A following full
// read must then return the same texts in every field of every half.
TEST_F(AmplifierExchangeTest, AWriteChangesTheAmplifierAndIsReadBack) {
    rDeviceParamsK7305 p = amp;
    p.Merkmal[0][0].Meister2P1 = "+0.2500";
    p.Merkmal[1][1].Nenn = "+44.500000";
    p.Merkmal[2][1].Tol1 = "+0.600000";
    p.Merkmal[2][0].TolW0 = "-0.0070";
    store.SetDeviceParamsK7305(p);
    ASSERT_TRUE(Run(daSetDeviceParams));
    EXPECT_EQ(Sent().size(), 4u);

    ASSERT_TRUE(Run(daGetDeviceParams));
    EXPECT_EQ(WParams(WM_DEVICEPARAMS), std::vector<std::int32_t>{0});
    const rDeviceParamsK7305 back = store.Images().DeviceParamsK7305;
    for (std::size_t m = 0; m < 3; ++m)
        for (std::size_t h = 0; h < 2; ++h) {
            SCOPED_TRACE(std::to_string(m + 1) + (h == 0 ? " length" : " angle"));
            const rAmplifierHalf& want = p.Merkmal[m][h];
            const rAmplifierHalf& got = back.Merkmal[m][h];
            EXPECT_EQ(got.Meister1P, want.Meister1P);
            EXPECT_EQ(got.Meister2P1, want.Meister2P1);
            EXPECT_EQ(got.Meister2P2, want.Meister2P2);
            EXPECT_EQ(got.Nenn, want.Nenn);
            EXPECT_EQ(got.Tol0, want.Tol0);
            EXPECT_EQ(got.Tol1, want.Tol1);
            EXPECT_EQ(got.TolW0, want.TolW0);
            EXPECT_EQ(got.TolW1, want.TolW1);
        }
}

// "ERR6" refuses each write. The refusal is reported as WM_ERRORMSG 107 and the walk goes on, so
// both changed nominal values are still sent.
TEST_F(AmplifierExchangeTest, ARefusedItemIsShownAndTheWalkGoesOn) {
    rDeviceParamsK7305 p = amp;
    p.Merkmal[0][0].Nenn = "1";
    p.Merkmal[1][0].Nenn = "2";
    store.SetDeviceParamsK7305(p);
    gauge->rejectWrites("ERR6");
    ASSERT_TRUE(Run(daSetDeviceParams));
    EXPECT_EQ(Sent(), (Cmds{"NOMINAL1 +1 mm", "NOMINAL2 +2 mm"}));
    EXPECT_EQ(WParams(WM_ERRORMSG), (std::vector<std::int32_t>{107, 107}));
    EXPECT_TRUE(poster.messagesOf(WM_DEVICEPARAMS).empty());

    // Any other rejection ends the write at once, marked as implausible
    // input (the dialog reads back and says so), without a result of its own.
    poster.clear();
    p.Merkmal[0][0].Nenn = "3";
    store.SetDeviceParamsK7305(p);
    gauge->rejectWrites("ERR5");
    ASSERT_TRUE(Run(daSetDeviceParams));
    // Only the first changed item is sent before the "ERR5" rejection ends the write, and the data
    // error flag is set to 1.
    EXPECT_EQ(Sent().size(), 1u);
    EXPECT_TRUE(poster.messagesOf(WM_DEVICEPARAMS).empty());
    EXPECT_EQ(store.Images().AdDataError, 1);
}

}  // namespace
}  // namespace quorix::test
