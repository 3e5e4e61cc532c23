/*
 * Tests the capability decisions made from plain inputs. Wired and Ant build a tCapabilityInputs
 * for a gauge, and table-driven suites pass them to DeviceCan, DeviceCanId, DeviceParamsTypeOf and
 * AnswerWaitMs; each case's test name comes from its text. The fixture tests then build a full
 * tDevice from the catalogue on a fake context and link. They check that the device reaches its
 * decisions from its description, the link's paired state, its type text and the installation's
 * lists held in the context. They also check that its answer wait follows the economy flag and the
 * per-type overrides.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/device/Device.h"
#include "engine/device/DeviceCapabilities.h"
#include "tests/engine/device/DeviceTestSupport.h"
#include "tests/support/CaseName.h"

namespace quorix::test {
namespace {

// Builds the inputs for a gauge of class dcMessgeraet on a cable link: descrId is the
// description's device id and type is the type text; the link defaults to itRS232.
tCapabilityInputs Wired(int descrId, std::string_view type, tInterfaceType_ kind = itRS232) {
    tCapabilityInputs in;
    in.Kind = kind;
    in.DeviceClass = dcMessgeraet;
    in.DeviceId = descrId;
    in.DeviceType = type;
    return in;
}

// Fixes the kind at itANT_ and the description id at 13. typeId is narrowed to uint8_t. Firmware
// and WasPaired matter only for cases that test them: Ant(3, 4, true) cannot zero, but Ant(3, 5,
// true) can.
tCapabilityInputs Ant(int typeId, int firmware = 0, bool paired = false, std::string_view type = "") {
    tCapabilityInputs in;
    in.Kind = itANT_;
    in.DeviceClass = dcMessgeraet;
    in.DeviceId = 13;
    in.TypeID = static_cast<std::uint8_t>(typeId);
    in.Firmware = firmware;
    in.WasPaired = paired;
    in.DeviceType = type;
    return in;
}

// One table row: a capability, its inputs and the expected answer. The text in what also becomes
// the test name.
struct CanCase {
    const char* what;
    tCapability capability;
    tCapabilityInputs in;
    bool can;
};

class Capability : public ::testing::TestWithParam<CanCase> {};

TEST_P(Capability, Answer) {
    EXPECT_EQ(DeviceCan(GetParam().capability, GetParam().in), GetParam().can);
}

// The rows show that DeviceCan weighs link kind, description id and type text together. capNullen
// is true for Wired(10, "Bolvane 730HKR") but false for Wired(10, "Bolvane 731"), and ANT type 8
// gains capMaxMin between firmware 56 and 57.
INSTANTIATE_TEST_SUITE_P(
    Table, Capability,
    ::testing::Values(
        CanCase{"wired 15 version", capVersion, Wired(15, "Dornatrix 5300W"), true},
        CanCase{"wired 10 no version", capVersion, Wired(10, "Bolvane 730HKR"), false},
        CanCase{"ant version", capVersion, Ant(8), true},
        CanCase{"ant 9 no version", capVersion, Ant(9), false},
        CanCase{"wired 2 zero", capNullen, Wired(2, "x"), true},
        CanCase{"wired 5 zero", capNullen, Wired(5, "x", itFTD2USB), true},
        CanCase{"wired 3 no zero", capNullen, Wired(3, "x"), false},
        CanCase{"929 no zero", capNullen, Wired(2, "Stelvik 929"), false},
        CanCase{"K7305 no zero", capNullen, Wired(15, "Vastigon K7305"), false},
        CanCase{"roughness no zero", capNullen, Wired(15, "Varnex JX5"), false},
        CanCase{"730HKR zero", capNullen, Wired(10, "Bolvane 730HKR"), true},
        CanCase{"other 10 no zero", capNullen, Wired(10, "Bolvane 731"), false},
        CanCase{"ant 4 zero", capNullen, Ant(4, 0, true), true},
        CanCase{"ant 3 unpaired zero", capNullen, Ant(3, 0, false), true},
        CanCase{"ant 3 paired old firmware", capNullen, Ant(3, 4, true), false},
        CanCase{"ant 3 paired firmware 5", capNullen, Ant(3, 5, true), true},
        CanCase{"probe zero", capNullen,
                [] {
                    // Changing only Kind on a Wired(1, "") input isolates the link kind: this case
                    // and the FM2 case below differ on capNullen with every other input the same.
                    auto in = Wired(1, "");
                    in.Kind = itZorvUSB;
                    return in;
                }(),
                true},
        CanCase{"fm2 no zero", capNullen,
                [] {
                    auto in = Wired(1, "");
                    in.Kind = itFM2;
                    return in;
                }(),
                false},
        CanCase{"5300W analog zero", capNullenAna, Wired(15, "Dornatrix 5300Wi"), true},
        CanCase{"7131i analog zero", capNullenAna, Wired(15, "Ostrel-Vandorin 7131i"), true},
        CanCase{"861 no analog zero", capNullenAna, Wired(15, "Tremosal 861HKR"), false},
        CanCase{"ant 8 analog zero", capNullenAna, Ant(8), true},
        CanCase{"ant 7 no analog zero", capNullenAna, Ant(7), false},
        CanCase{"wired preset", capPreset, Wired(15, "Tremosal 861HKR"), true},
        CanCase{"K7305 no preset", capPreset, Wired(15, "Vastigon K7305"), false},
        CanCase{"730HKR preset", capPreset, Wired(10, "Bolvane 730HKR"), true},
        CanCase{"ant 9 no preset", capPreset, Ant(9), false},
        CanCase{"ant 10 preset", capPreset, Ant(10), true},
        CanCase{"730HKR no absolute", capAbsolut, Wired(10, "Bolvane 730HKR"), false},
        CanCase{"ant 6 no absolute", capAbsolut, Ant(6), false},
        CanCase{"ant 7 absolute", capAbsolut, Ant(7), true},
        CanCase{"K7305 master", capMeister, Wired(15, "Vastigon K7305"), true},
        CanCase{"K7305 reset extremes", capResetExtrem, Wired(15, "Vastigon K7305", itBThCom), true},
        CanCase{"K7305 start stop pause", capStartStopPause, Wired(15, "Vastigon K7305"), true},
        CanCase{"ant no master", capMeister, Ant(13), false},
        CanCase{"3485BR start stop", capStartStop, Wired(15, "Brakenol 3485BRi (Touch)"), true},
        CanCase{"3485R no start stop", capStartStop, Wired(15, "Brakenol 3485R (Touch)"), false},
        CanCase{"ant 13 start stop", capStartStop, Ant(13), true},
        CanCase{"5301W max/min", capMaxMin, Wired(15, "Dornatrix 5301W"), true},
        CanCase{"5300W no max/min", capMaxMin, Wired(15, "Dornatrix 5300W"), false},
        CanCase{"730HKR max/min", capMaxMin, Wired(10, "Bolvane 730HKR"), true},
        CanCase{"ant 8 firmware 56 no max/min", capMaxMin, Ant(8, 56), false},
        CanCase{"ant 8 firmware 57 max/min", capMaxMin, Ant(8, 57), true},
        CanCase{"ant 12 max/min", capMaxMin, Ant(12), true},
        CanCase{"3485R asks max/min", capMaxMinAnforder, Wired(15, "Ostrel-Vandorin 7139i"), true},
        CanCase{"3485BR does not ask max/min", capMaxMinAnforder, Wired(15, "Brakenol 3485BR (Touch)"),
                false},
        CanCase{"ant 5301W firmware 57", capMaxMinAnforder, Ant(8, 57, true, "Dornatrix 5301Wi"), true},
        CanCase{"ant 5301W firmware 56", capMaxMinAnforder, Ant(8, 56, true, "Dornatrix 5301W"), false},
        CanCase{"ant 12 firmware 103", capMaxMinAnforder, Ant(12, 103), true},
        CanCase{"ant 12 firmware 102", capMaxMinAnforder, Ant(12, 102), false},
        CanCase{"ant 8 firmware 200 other type", capMaxMinAnforder, Ant(8, 200), false},
        CanCase{"wired 15 type", capDeviceType, Wired(15, ""), true},
        CanCase{"ant 7 type", capDeviceType, Ant(7), true},
        CanCase{"ant 9 no type", capDeviceType, Ant(9), false}),
    [](const auto& info) {
        // A gtest name may hold only letters, digits and underscores, so every other character,
        // such as a space or "/", becomes '_'. Case texts must therefore still differ after that
        // change.
        std::string name = info.param.what;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

// A device of class dcSchalter with GeraeteOption 1 must be refused every capability from 0 to
// kCapabilityCount - 1 on each of the five link kinds. It must also read no identity and have no
// parameter family.
TEST(Capability, ASwitchCanDoNothing) {
    for (tInterfaceType_ kind : {itRS232, itFTD2USB, itANT_, itSteute, itBThCom}) {
        // These inputs give a gauge capabilities in the tables above (the K7305 type grants master
        // and start/stop/pause), so a refusal here comes from the class.
        tCapabilityInputs in = kind == itANT_ ? Ant(8, 200, true) : Wired(15, "Vastigon K7305", kind);
        in.DeviceClass = dcSchalter;
        in.GeraeteOption = 1;
        for (std::size_t c = 0; c < kCapabilityCount; ++c)
            EXPECT_FALSE(DeviceCan(static_cast<tCapability>(c), in)) << kind << " " << c;
        EXPECT_EQ(DeviceCanId(in), ciNone);
        EXPECT_EQ(DeviceParamsTypeOf(in), adtNone);
    }
}

// DeviceCanId reports whether a device can read its part number, its serial number, both or
// neither.
struct IdCase {
    tCapabilityInputs in;
    tCanId id;
};

class Identity : public ::testing::TestWithParam<IdCase> {};

TEST_P(Identity, Kind) {
    EXPECT_EQ(DeviceCanId(GetParam().in), GetParam().id);
}

// One description id can answer differently on different links: Wired(15, "Vastigon K7305") reads
// only the serial number on itRS232 but both numbers on itFTD2USB. Id 17 reads nothing on RS232
// but the serial number on FTD2USB.
INSTANTIATE_TEST_SUITE_P(Table, Identity,
                         ::testing::Values(IdCase{Wired(15, "Vastigon K7305"), ciOnlySerNr},
                                           IdCase{Wired(15, "Vastigon K7305", itFTD2USB), ciBoth},
                                           IdCase{Wired(15, "x", itBThCom), ciBoth},
                                           IdCase{Wired(5, "x"), ciOnlySerNr}, IdCase{Wired(16, "x"), ciBoth},
                                           IdCase{Wired(17, "x"), ciNone},
                                           IdCase{Wired(17, "x", itFTD2USB), ciOnlySerNr},
                                           IdCase{Wired(10, "x", itFTD2USB), ciBoth},
                                           IdCase{Wired(10, "x"), ciNone},
                                           // A plain cable kind reads no identity.
                                           IdCase{Wired(1, "x", itFTD2USB), ciNone}, IdCase{Ant(8), ciNone},
                                           IdCase{[] {
                                                      // The same as Ant(8) except that GeraeteOption is
                                                      // 0x03, which turns the answer from ciNone into
                                                      // ciBoth.
                                                      auto in = Ant(8);
                                                      in.GeraeteOption = 0x03;
                                                      return in;
                                                  }(),
                                                  ciBoth}), quorix::test::CaseName());

struct ParamsCase {
    tCapabilityInputs in;
    tDeviceParamsType type;
};

class ParamsFamily : public ::testing::TestWithParam<ParamsCase> {};

TEST_P(ParamsFamily, Kind) {
    EXPECT_EQ(DeviceParamsTypeOf(GetParam().in), GetParam().type);
}

// For description id 15, the type text picks the family, and any text not listed falls to
// adt57HKR. ANT type 5 depends on pairing and firmware: unpaired gives adtNone, paired with
// firmware 6 gives adtOldFirmware, and paired with firmware 7 gives adt57HKR.
INSTANTIATE_TEST_SUITE_P(
    Table, ParamsFamily,
    ::testing::Values(ParamsCase{Wired(15, "Rivulan H 620"), adtRivulan},
                      ParamsCase{Wired(15, "Vastigon K7305"), adtK7305},
                      ParamsCase{Wired(15, "Dornatrix 5301Wi"), adtDN5300W},
                      ParamsCase{Wired(15, "Ostrel-Vandorin 7131 7133 7135"), adt3485Touch},
                      ParamsCase{Wired(15, "Ostrel-Vandorin 7093"), adt61HKR},
                      ParamsCase{Wired(15, "Ostrel-Vandorin 7094i"), adt861HKR},
                      ParamsCase{Wired(15, "anything else"), adt57HKR},
                      ParamsCase{Wired(10, "Bolvane 730HKR", itFTD2USB), adt730HKR},
                      ParamsCase{Wired(10, "Bolvane 730"), adtNone}, ParamsCase{Wired(5, "x"), adtNone},
                      ParamsCase{Ant(5, 7, true), adt57HKR}, ParamsCase{Ant(5, 6, true), adtOldFirmware},
                      ParamsCase{Ant(5, 99, false), adtNone}, ParamsCase{Ant(6), adt27HKRi},
                      ParamsCase{Ant(7), adtDN5300W}, ParamsCase{Ant(10), adt61HKR},
                      ParamsCase{Ant(11), adt861HKR}, ParamsCase{Ant(14), adt3485Touch},
                      ParamsCase{Ant(9), adtNone}), quorix::test::CaseName());

// "Ostrel-Vandorin 7139-366" counts as both a 3485 and a 3484. IsDN53005301W matches exact text,
// so the lower-case "dornatrix" fails.
TEST(DeviceTypeGroups, Membership) {
    EXPECT_TRUE(Is3485("Brakenol 3485R (Touch)"));
    EXPECT_TRUE(Is3485("Ostrel-Vandorin 7139-366"));
    EXPECT_TRUE(Is3484("Ostrel-Vandorin 7139-366"));
    EXPECT_FALSE(Is3485("Brakenol 3484R (Touch)"));
    EXPECT_TRUE(IsDN5300W("Dornatrix 5300Wi"));
    EXPECT_FALSE(IsDN5300W("Dornatrix 5301W"));
    EXPECT_FALSE(IsDN53005301W("dornatrix 5300W"));  // exact texts only
    EXPECT_TRUE(Is861("Tremosal 861HKRi"));
    EXPECT_TRUE(DeviceTypeRivulan("Rivulan H 520"));
}

// anforder marks a request and spez is the device's own wait. descrDefault is the description's
// wait, and eco is the radio economy mode.
struct WaitCase {
    bool anforder;
    std::uint32_t spez, descrDefault;
    tDeviceParamsType params;
    bool eco;
    std::uint32_t wait;
};

class AnswerWait : public ::testing::TestWithParam<WaitCase> {};

TEST_P(AnswerWait, Ms) {
    const WaitCase& c = GetParam();
    EXPECT_EQ(AnswerWaitMs(c.anforder, c.spez, c.descrDefault, c.params, c.eco), c.wait);
}

// From the rows: spez replaces descrDefault only when it is nonzero and there is a request or eco,
// so {false, 1000, 500} waits 500. adtRivulan without a request waits 3000. Eco doubles a
// request's wait (1000 becomes 2000), but 0xF0000000 stays as it is instead of wrapping past 32
// bits.
INSTANTIATE_TEST_SUITE_P(Table, AnswerWait,
                         ::testing::Values(WaitCase{true, 0, 500, adtNone, false, 500},
                                           WaitCase{true, 1000, 500, adtNone, false, 1000},
                                           WaitCase{false, 1000, 500, adtNone, false, 500},
                                           WaitCase{false, 0, 500, adtRivulan, false, 3000},
                                           WaitCase{true, 0, 500, adtRivulan, false, 500},
                                           WaitCase{false, 1000, 500, adtNone, true, 1000},
                                           WaitCase{true, 1000, 500, adtNone, true, 2000},
                                           WaitCase{true, 0xF0000000u, 500, adtNone, true, 0xF0000000u}), quorix::test::CaseName());

// The device puts description, link kind, type and the installation's lists
// together.
class DeviceCapabilityTest : public ::testing::Test {
  protected:
    // Gives the device the catalogue description found for the link kind and cable text. The link
    // is passed by address, so the fixture must outlive every device made here.
    std::unique_ptr<tDevice> Make(tInterfaceType_ kind, std::string_view kabelKennung) {
        auto d = std::make_unique<tDevice>(kind, tLinkRef{&link, {}}, 0, 0, ctx);
        d->SetDescription(Catalogue(), DescrIndex(kind, kabelKennung));
        return d;
    }
    FakeDeviceContext ctx;
    FakeLink link;
};

// For ANT in eco mode, SetPars sets the device's own wait to 1000: a non-request waits 1000 and a
// request is doubled to 2000. Listing the type at 3000 in ctx.answerWait makes a request wait 6000
// after SetPars.
TEST_F(DeviceCapabilityTest, AntInEcoModeWaitsTwiceAsLong) {
    auto d = Make(itANT_, "RF");
    d->ANT_ECO = true;
    d->SetPars(ctx);
    EXPECT_EQ(d->AntwortWaitTicksSpez.load(), 1000u);
    EXPECT_EQ(d->AntwortWaitTicks(false), 1000u);
    EXPECT_EQ(d->AntwortWaitTicks(true), 2000u);
    // A type listed in the installation's answer waits overrides the radio wait.
    d->DeviceType = "Dornatrix 5300W";
    ctx.answerWait["Dornatrix 5300W"] = 3000;
    d->SetPars(ctx);
    EXPECT_EQ(d->AntwortWaitTicks(true), 6000u);
    // ANT_ECO is read when AntwortWaitTicks is called, so clearing it halves the wait at once
    // without another SetPars.
    d->ANT_ECO = false;
    EXPECT_EQ(d->AntwortWaitTicks(true), 3000u);
}

// On a wired link, SetPars leaves the device's own wait at 0 even with eco set, so the
// description's default applies. Setting a Rivulan type alone makes a non-request wait 3000, and
// FM2 waits 1000 on a request.
TEST_F(DeviceCapabilityTest, WiredDevicesWaitAsTheirDescriptionSays) {
    auto d = Make(itFTD2USB, "YJ-W3");
    d->ANT_ECO = true;  // only radio gauges have an economy mode
    d->SetPars(ctx);
    EXPECT_EQ(d->AntwortWaitTicksSpez.load(), 0u);
    EXPECT_EQ(d->AntwortWaitTicks(true), d->DeviceDescr->Data.AntwortWaitTicksDefault);
    d->DeviceType = "Rivulan H 520";
    EXPECT_EQ(d->AntwortWaitTicks(false), 3000u);
    auto fm2 = Make(itFM2, "FM2");
    fm2->SetPars(ctx);
    EXPECT_EQ(fm2->AntwortWaitTicks(true), 1000u);
}

TEST_F(DeviceCapabilityTest, DeviceAnswersFromItsDescriptionAndLink) {
    auto d = Make(itFTD2USB, "YJ-W3");
    d->DeviceType = "Vastigon K7305";
    EXPECT_EQ(d->CanId(), ciBoth);
    EXPECT_TRUE(d->CanMeister());
    EXPECT_FALSE(d->CanNullen());
    EXPECT_EQ(d->DeviceParamsType(), adtK7305);

    auto ant = Make(itANT_, "RF");
    ant->TypeID = 5;
    ant->Firmware = 9;
    EXPECT_EQ(ant->DeviceParamsType(), adtNone);
    // DeviceParamsType reads the link's paired state at call time: pairing moves ANT type 5 with
    // firmware 9 from adtNone to adt57HKR, as in the table.
    link.paired = true;
    EXPECT_EQ(ant->DeviceParamsType(), adt57HKR);

    auto sw = Make(itFTD2USB, "KZ-I");
    EXPECT_FALSE(sw->IsGauge());
    EXPECT_FALSE(sw->CanVersion());
    EXPECT_EQ(sw->CanId(), ciNone);

    // Built without SetDescription: it cannot zero, and NoRequest holds.
    tDevice none(itRS232, tLinkRef{&link, {}}, 0, 0, ctx);
    EXPECT_FALSE(none.CanNullen());
    EXPECT_TRUE(none.NoRequest(ctx));
}

// The installation lists in ctx are keyed by type text. A type missing from every list gives false
// for all three questions.
TEST_F(DeviceCapabilityTest, InstallationListsDecideAbortKeyboardAndRequest) {
    auto d = Make(itRS232, "Opto");
    d->DeviceType = "Brakenol 3485R (Touch)";
    EXPECT_FALSE(d->AbbruchAllowed(ctx));
    EXPECT_FALSE(d->KeybdColRow(ctx));
    EXPECT_FALSE(d->NoRequest(ctx));
    ctx.startStop[d->DeviceType.Get()] = 1;
    ctx.keybdColRow[d->DeviceType.Get()] = 2;
    // Only a nonzero entry in noRequest stops requests, as the next three lines show.
    ctx.noRequest[d->DeviceType.Get()] = 0;  // listed with 0: still asked
    EXPECT_TRUE(d->AbbruchAllowed(ctx));
    EXPECT_TRUE(d->KeybdColRow(ctx));
    EXPECT_FALSE(d->NoRequest(ctx));
    ctx.noRequest[d->DeviceType.Get()] = 1;
    EXPECT_TRUE(d->NoRequest(ctx));
    // A kind that sends by itself cannot be asked whatever its type.
    auto self = Make(itRS232, "931WJM");
    EXPECT_TRUE(self->NoRequest(ctx));
}

}  // namespace
}  // namespace quorix::test
