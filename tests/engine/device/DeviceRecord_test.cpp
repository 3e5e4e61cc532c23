/*
 * Tests the tDevice record built on a FakeLink and a FakeDeviceContext: the values a fresh record
 * holds, what construction takes from the link per interface kind, what SetDefaults fills in, how
 * section and port names are derived, how gauges are given spreadsheet columns, and how a queued
 * action is taken over. Every device comes from MakeDevice or from the constructor directly, with
 * the device index as the fourth argument. Checks that depend on defaults call SetDefaults first,
 * and FTDI naming checks call SetDescription first. The parameterised suites pair one interface
 * kind with the strings expected for it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/device/Device.h"
#include "engine/device/RequestKeys.h"
#include "tests/engine/device/DeviceTestSupport.h"
#include "tests/support/CaseName.h"

namespace quorix::test {
namespace {

// Passes the link with an empty typed link, so the kind-specific typed pointers stay null. The
// fixed 7 comes back as LstViewIndex, and index comes back as both LstDeviceIndex and ViewPos, as
// StartsWithTheRecordValues shows with index 4.
std::unique_ptr<tDevice> MakeDevice(tInterfaceType_ kind, FakeLink& link, const tDeviceContext& ctx,
                                    int index = 0) {
    return std::make_unique<tDevice>(kind, tLinkRef{&link, {}}, 7, index, ctx);
}

// Reads every field straight after construction, before SetDefaults. Several fields that
// SetDefaults later changes (TypeID 1 here, 0 after it) are checked for their constructor values.
TEST(DeviceCreate, StartsWithTheRecordValues) {
    FakeDeviceContext ctx;
    FakeLink link;
    const auto d = MakeDevice(itRS232, link, ctx, 4);
    EXPECT_EQ(d->InterfaceType_, itRS232);
    EXPECT_EQ(d->LstDeviceIndex, 4);
    EXPECT_EQ(d->ViewPos, 4);
    EXPECT_EQ(d->LstViewIndex, 7);
    EXPECT_EQ(d->DeviceDescr, nullptr);
    EXPECT_EQ(d->LstDeviceDescrIndex, 0);
    EXPECT_EQ(d->Firmware, -1);
    EXPECT_TRUE(d->DoReadFirmware);
    EXPECT_EQ(d->TypeID, 1);
    EXPECT_TRUE(d->MaxMinFirstVal);
    EXPECT_EQ(d->LastMaxMinAction, daNor);
    EXPECT_EQ(d->RepeatWaitTicks, 500u);
    EXPECT_EQ(d->AktFTDIError, -1);
    EXPECT_EQ(d->SendCheckByte, -1);
    EXPECT_TRUE(d->MesswertReady);
    EXPECT_TRUE(d->NewCreated);
    EXPECT_EQ(d->CreateStartTick, 5000u);
    EXPECT_EQ(d->MwZielAppl, zaNone);
    EXPECT_EQ(d->AktAction.load(), daNone);
    EXPECT_EQ(d->NextAction.load(), daNone);
    EXPECT_FALSE(d->IsOpen.load());
    EXPECT_TRUE(d->LstAntworten.Empty());
    // A fresh record has all three cycle indexes at 0. SetDefaults later turns them into {1, -1,
    // -1}.
    EXPECT_EQ(d->AnforderCycleIdx, (std::array<int, 3>{0, 0, 0}));
    // Every binding starts with no function, key index 0 and no serial text. SetDefaults then
    // gives key index 2 to the request binding and 1 to the others.
    for (const tFunctionBinding& b : d->Bindings) EXPECT_EQ(b, (tFunctionBinding{affNone, 0, ""}));
}

// One interface kind, the DeviceDescription expected right after construction, and whether
// construction is expected to write the device index into the link's globalIndex.
struct CreateCase {
    tInterfaceType_ kind;
    std::string description;  // DeviceDescription after Create
    bool setsGlobalIndex;
};

class DeviceCreateByKind : public ::testing::TestWithParam<CreateCase> {};

// The link text holds a line break and brackets. Only itFTD2USB takes it, cleaned to "Optox". The
// radio and switch kinds get a fixed name, and itRS232 and itBThCom get an empty description.
TEST_P(DeviceCreateByKind, TakesDescriptionAndTellsTheLink) {
    const CreateCase& c = GetParam();
    FakeDeviceContext ctx;
    FakeLink link;
    link.description = "Opto\r\n[x]";
    const auto d = MakeDevice(c.kind, link, ctx, 3);
    EXPECT_EQ(d->DeviceDescription, c.description);
    // With device index 3, only itRS232, itFTD2USB and itBThCom are expected to write 3 into the
    // link. The other kinds are expected to leave -1.
    EXPECT_EQ(link.globalIndex, c.setsGlobalIndex ? 3 : -1);
    EXPECT_EQ(d->Link, &link);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DeviceCreateByKind,
                         ::testing::Values(CreateCase{itRS232, "", true},
                                           // The cable's own text, cleaned of what could break a file.
                                           CreateCase{itFTD2USB, "Optox", true},
                                           CreateCase{itANT_, "RF", false}, CreateCase{itFM2, "FM2", false},
                                           CreateCase{itBlueDat, "blueDAT", false},
                                           CreateCase{itSteute, "Steute", false},
                                           CreateCase{itBThCom, "", true}),
                         quorix::test::CaseName());

// The typed link is kept only in the member of the device's own kind. FTDevice_ takes it for
// itFTD2USB, while the same FT pointer given to an itRS232 device leaves both typed members null.
TEST(DeviceCreate, TypedLinkOfTheKindIsKept) {
    FakeDeviceContext ctx;
    FakeLink link;
    auto* typed = reinterpret_cast<tFT_Device*>(&link);  // only the pointer is stored
    tDevice d(itFTD2USB, tLinkRef{&link, tTypedLink{typed}}, 0, 0, ctx);
    EXPECT_EQ(d.FTDevice_, typed);
    EXPECT_EQ(d.RS232Device, nullptr);
    // A typed link of another kind is not taken.
    tDevice other(itRS232, tLinkRef{&link, tTypedLink{typed}}, 0, 0, ctx);
    EXPECT_EQ(other.RS232Device, nullptr);
    EXPECT_EQ(other.FTDevice_, nullptr);
}

// name and type are the DeviceName and DeviceType that SetDefaults is expected to give the kind.
struct DefaultsCase {
    tInterfaceType_ kind;
    std::string kabelKennung;  // of the description taken; empty: none taken
    std::string name;
    std::string type;
};

class DeviceSetDefaultsByKind : public ::testing::TestWithParam<DefaultsCase> {};

// The link values are chosen so each derived name can be traced. Port 4 gives "COM4", the serial
// "FT12AB" is the FTDI name, and address 70123 gives "ST70123". The radio and Bluetooth names end
// in listIndex plus one, so 1 gives "-RF2" and "RFCOM2". Messplatz 6 is copied into
// ANT_SavedMessplatz.
TEST_P(DeviceSetDefaultsByKind, NamesTypesAndDescriptions) {
    const DefaultsCase& c = GetParam();
    FakeDeviceContext ctx;
    ctx.messplatz = 6;
    FakeLink link;
    link.listIndex = 1;
    link.port = 4;
    link.serial = "FT12AB";
    link.address = 70123;
    const auto d = MakeDevice(c.kind, link, ctx, 2);
    d->SetDefaults(ctx);
    // For itFTD2USB, SetDefaults picks no description and DeviceDescr stays null. For every other
    // kind, the picked description's KabelKennung also becomes DeviceDescription.
    if (c.kabelKennung.empty()) {
        EXPECT_EQ(d->DeviceDescr, nullptr);
    } else {
        ASSERT_NE(d->DeviceDescr, nullptr);
        EXPECT_EQ(d->DeviceDescr->Data.KabelKennung, c.kabelKennung);
        EXPECT_EQ(d->DeviceDescription, c.kabelKennung);
    }
    EXPECT_EQ(d->DeviceName, c.name);
    EXPECT_EQ(d->DeviceType, c.type);
    // For every kind listed, SetDefaults resets TypeID to 0 (the constructor gave 1).
    EXPECT_EQ(d->TypeID, 0);
    EXPECT_EQ(d->ANT_SavedMessplatz, 6);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DeviceSetDefaultsByKind,
                         ::testing::Values(DefaultsCase{itRS232, "UNDEF", "COM4", "..."},
                                           DefaultsCase{itFTD2USB, "", "FT12AB", "..."},
                                           DefaultsCase{itANT_, "RF", "Tarvo-RF2", "ANT NONE"},
                                           DefaultsCase{itFM2, "FM2", "FM2-RF2", "FM2-Sender"},
                                           DefaultsCase{itBlueDat, "blueDAT", "Wexel-RF2", "Wexelplug"},
                                           DefaultsCase{itSteute, "Steute", "ST70123", "..."},
                                           DefaultsCase{itBThCom, "UNDEF", "RFCOM2", "RFCom NONE"}),
                         quorix::test::CaseName());

// With the data folder "/data/", the text target lands in its "dat" subfolder and is named after
// the device index plus one. Index 2 gives "Device3.txt", while the spreadsheet template sits in
// the folder itself.
TEST(DeviceSetDefaults, TargetsCyclesBindingsAndKeyboard) {
    FakeDeviceContext ctx("/data/");
    FakeLink link;
    const auto d = MakeDevice(itRS232, link, ctx, 2);
    d->SetDefaults(ctx);
    // The request binding defaults to key index 2. Every function from dfStartStop up to
    // kDeviceFunctionCount gets key index 1, with no function and no serial text.
    EXPECT_EQ(d->Binding(dfAnforder), (tFunctionBinding{affNone, 2, ""}));
    for (std::size_t f = dfStartStop; f < kDeviceFunctionCount; ++f)
        EXPECT_EQ(d->Bindings[f], (tFunctionBinding{affNone, 1, ""})) << f;
    EXPECT_EQ(d->AnforderTicksTimer, 10000u);
    EXPECT_EQ(d->AnforderCycleIdx, (std::array<int, 3>{1, -1, -1}));
    EXPECT_EQ(d->SchalterCycleCount, 1);
    EXPECT_EQ(d->MwZielAppl, zaExcel);
    EXPECT_EQ(d->MwTxtZielFile, "/data/dat/Device3.txt");
    EXPECT_EQ(d->MwXlsZielVorlage, "/data/Default.xlt");
    EXPECT_EQ(d->MwXlsZielFile, "/data/dat/Quorix.xls");
    EXPECT_TRUE(d->MwXlsZielVorlageSlct);
    EXPECT_TRUE(d->MwXlsZielColRowSlct);
    EXPECT_EQ(d->MwXlsZielCycleCnt, 1);
    // Cycle 0 starts at row or column 1 and every later cycle at 3; index 98 is the last entry of
    // the 99-entry cycle table. All cycles share column 3, which MwXlsZielActColRow also holds.
    EXPECT_EQ(d->MwXlsZielCycle[0], (rMwXlsZielCycle{"Tabelle1", 3, 1, 100, 100, zsEnd}));
    EXPECT_EQ(d->MwXlsZielCycle[1], (rMwXlsZielCycle{"Tabelle1", 3, 3, 100, 100, zsEnd}));
    EXPECT_EQ(d->MwXlsZielCycle[98], (rMwXlsZielCycle{"Tabelle1", 3, 3, 100, 100, zsEnd}));
    EXPECT_EQ(d->MwXlsZielActColRow, 3);
    EXPECT_EQ(d->MwXlsZielActRowCol, 1);
    EXPECT_EQ(d->MwKeybdEndCnt, (std::array<int, 3>{1, 1, 1}));
    // The first two end-key groups default to the Tab and Enter codes (kEndKeyTab and kEndKeyEnter
    // in the section tests), and the third is empty.
    EXPECT_EQ(d->MwKeybdEnd[0], (tEndKeyGroup{509, 0, 0}));
    EXPECT_EQ(d->MwKeybdEnd[1], (tEndKeyGroup{513, 0, 0}));
    EXPECT_EQ(d->MwKeybdEnd[2], (tEndKeyGroup{0, 0, 0}));
    EXPECT_EQ(d->MwKeybdDecSep, ',');
    EXPECT_EQ(d->MwKeybdOrderNumber, 1);
}

// The expected IniBlockName and PortName for a link with listIndex 2, port 5, serial "FTX91" and
// address 4711.
struct NameCase {
    tInterfaceType_ kind;
    std::string section;
    std::string portName;
};

class DeviceNamesByKind : public ::testing::TestWithParam<NameCase> {};

TEST_P(DeviceNamesByKind, SectionAndPort) {
    const NameCase& c = GetParam();
    FakeDeviceContext ctx;
    FakeLink link;
    link.listIndex = 2;
    link.port = 5;
    link.serial = "FTX91";
    link.address = 4711;
    const auto d = MakeDevice(c.kind, link, ctx);
    // An FTDI section is named from the description's cable identifier followed by the serial, so
    // the description has to be set before naming. The other kinds are named from link fields
    // alone. Their port names use listIndex plus one ("USB3", "Tarvo-RF3", "Steute3"), while
    // itRS232 uses the port and itZorvUSB falls back to "UNDEF-DEVICE" and "...".
    if (c.kind == itFTD2USB) d->SetDescription(Catalogue(), DescrIndex(itFTD2USB, "YJ-W3"));
    EXPECT_EQ(d->IniBlockName(), c.section);
    EXPECT_EQ(d->PortName(), c.portName);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DeviceNamesByKind,
    ::testing::Values(NameCase{itRS232, "COM_5", "COM5"}, NameCase{itFTD2USB, "YJ-W3 FTX91", "USB3"},
                      NameCase{itANT_, "RF_2", "Tarvo-RF3"}, NameCase{itFM2, "QZ_2", "FM2-RF3"},
                      NameCase{itBlueDat, "BD_2", "Wexel-RF3"}, NameCase{itSteute, "ST_4711", "Steute3"},
                      NameCase{itBThCom, "RFCOM_2", "RFCOM3"}, NameCase{itZorvUSB, "UNDEF-DEVICE", "..."}),
    quorix::test::CaseName());

// The serial "[x]\r\nKey=1" would otherwise start a new section and a key line. For the section
// name, brackets, line breaks and "=" are all removed, giving "xKey1". DeviceName keeps the "="
// but loses the brackets and breaks.
TEST(DeviceNames, FtdiSectionFollowsTheSerialNumberAndCannotBeInjected) {
    FakeDeviceContext ctx;
    FakeLink a, b;
    a.serial = "A1";
    b.serial = "[x]\r\nKey=1";
    const auto da = MakeDevice(itFTD2USB, a, ctx);
    const auto db = MakeDevice(itFTD2USB, b, ctx);
    da->SetDescription(Catalogue(), DescrIndex(itFTD2USB, "YJ-W3"));
    db->SetDescription(Catalogue(), DescrIndex(itFTD2USB, "YJ-W3"));
    EXPECT_EQ(da->IniBlockName(), "YJ-W3 A1");
    EXPECT_EQ(db->IniBlockName(), "YJ-W3 xKey1");
    db->SetDefaults(ctx);
    EXPECT_EQ(db->DeviceName, "xKey=1");
}

// An empty tLinkRef has no link to take a port or serial from, so the section name falls back to
// "UNDEF-DEVICE".
TEST(DeviceNames, WithoutLinkTheSectionIsUndefined) {
    FakeDeviceContext ctx;
    tDevice d(itRS232, tLinkRef{}, 0, 0, ctx);
    EXPECT_EQ(d.IniBlockName(), "UNDEF-DEVICE");
}

// ctx.maxColRow is the highest column already in use. CtrlColRow gives each gauge whose first
// cycle has column -1 the next one and raises maxColRow with it. Starting from 4, the two RS232
// gauges get 5 and 6, and the itSteute switch neither gets a column nor raises the count.
TEST(DeviceColumns, GaugesWithoutColumnGetTheNextOnes) {
    FakeDeviceContext ctx;
    ctx.maxColRow = 4;
    FakeLink l1, l2, sw;
    l1.port = 1;
    l2.port = 2;
    auto g1 = MakeDevice(itRS232, l1, ctx, 0);
    auto g2 = MakeDevice(itRS232, l2, ctx, 1);
    auto s = MakeDevice(itSteute, sw, ctx, 2);
    for (auto* d : {g1.get(), g2.get(), s.get()}) {
        d->SetDefaults(ctx);
        // -1 marks the first cycle's column as unset, which is the case CtrlColRow fills in.
        d->MwXlsZielCycle[0].ColRow = -1;
    }
    g1->SetDescription(Catalogue(), DescrIndex(itRS232, "Opto"));
    g2->SetDescription(Catalogue(), DescrIndex(itRS232, "Opto"));
    g1->CtrlColRow(ctx);
    g2->CtrlColRow(ctx);
    s->CtrlColRow(ctx);  // a switch has no column
    // The new column goes into every cycle, from 0 to 98, and into MwXlsZielActColRow.
    EXPECT_EQ(g1->MwXlsZielCycle[0].ColRow, 5);
    EXPECT_EQ(g1->MwXlsZielCycle[98].ColRow, 5);
    EXPECT_EQ(g1->MwXlsZielActColRow, 5);
    EXPECT_EQ(g2->MwXlsZielCycle[0].ColRow, 6);
    EXPECT_EQ(s->MwXlsZielCycle[0].ColRow, -1);
    EXPECT_EQ(ctx.maxColRow, 6);
    // A gauge that has a column keeps it.
    g1->CtrlColRow(ctx);
    EXPECT_EQ(g1->MwXlsZielCycle[0].ColRow, 5);
}

// StartNextAction moves NextAction into AktAction, clears NextAction and returns the action taken.
// With nothing queued it returns daNone and leaves AktAction at daNone. Clear resets both the
// running and the queued action.
TEST(DeviceEngineState, NextActionIsTakenOverOnce) {
    FakeDeviceContext ctx;
    FakeLink link;
    const auto d = MakeDevice(itRS232, link, ctx);
    d->NextAction = daAnforder1;
    EXPECT_EQ(d->StartNextAction(), daAnforder1);
    EXPECT_EQ(d->AktAction.load(), daAnforder1) << "taken means running";
    EXPECT_EQ(d->NextAction.load(), daNone);
    d->AktAction = daNone;
    EXPECT_EQ(d->StartNextAction(), daNone);
    EXPECT_EQ(d->AktAction.load(), daNone);
    d->AktAction = daGetId;
    d->NextAction = daAbbruch;
    d->Clear();
    EXPECT_EQ(d->AktAction.load(), daNone);
    EXPECT_EQ(d->NextAction.load(), daNone);
}

}  // namespace
}  // namespace quorix::test
