/*
 * Tests how a tDevice writes its station section into a TNewIniFile and reads it back. The fixture
 * gives each test a temporary data folder with a "dat" subfolder and an existing "Vorlage.xlt", a
 * FakeDeviceContext rooted there, and one FakeLink shared by every device it makes. Make builds a
 * device with its defaults, FillNonDefaults moves every field the section can carry away from
 * them, and SaveToFile and LoadFromFile pass through a fresh ini object on a named file. The saved
 * file is UTF-16LE with a byte-order mark, so expected bytes are built from UTF-8 text. The tests
 * cover the exact key order, byte-exact round trips per kind, the key table of DeviceStationKeys,
 * limits and fallbacks for bad or missing values, the DEVICE.TMP undo copy, and paths that follow
 * the spelling of the data folder.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/device/Device.h"
#include "engine/device/DeviceStationKeys.h"
#include "engine/device/RequestKeys.h"
#include "foundation/CodePage.h"
#include "foundation/NewIniFile.h"
#include "tests/engine/device/DeviceTestSupport.h"
#include "tests/foundation/TempDir.h"
#include "tests/support/CaseName.h"

namespace quorix::test {
namespace {

// A data folder with an existing template, so that the stored template path
// is kept on load.
class StationSectionTest : public ::testing::Test {
  protected:
    StationSectionTest() : ctx(dir.path() + "/") {
        // Made before any device, since SetDefaults composes MwTxtZielFile and MwXlsZielFile
        // inside "dat". TargetPaths shows that those names follow the spelling the folder has on
        // disk.
        std::filesystem::create_directories(dir.path() + "/dat");
        writeBytes(dir.file("Vorlage.xlt"), "x");
    }

    // FTDI devices get the "YJ-W3" description before SetDefaults, because SetDefaults picks none
    // for that kind and the section name needs one. Every device shares the fixture's link, so a
    // test sets link.port, serial or address before calling Make, and that choice decides the
    // section name.
    std::unique_ptr<tDevice> Make(tInterfaceType_ kind, int index = 0) {
        auto d = std::make_unique<tDevice>(kind, tLinkRef{&link, {}}, 0, index, ctx);
        if (kind == itFTD2USB) d->SetDescription(Catalogue(), DescrIndex(itFTD2USB, "YJ-W3"));
        d->SetDefaults(ctx);
        return d;
    }

    // Values other than the defaults wherever the section can carry them
    // back for this kind of device.
    void FillNonDefaults(tDevice& d) {
        // Only itRS232 and itBThCom get a catalogue description here, and only itANT_ gets its
        // device number, saved Messplatz and option changed. The golden RS232 section still writes
        // the ANT keys, with 0, 1 and 0.
        if (d.InterfaceType_ == itRS232) {
            d.SetDescription(Catalogue(), DescrIndex(itRS232, "Opto"));
            d.DeviceDescription = "Opto";
        }
        if (d.InterfaceType_ == itBThCom) {
            d.SetDescription(Catalogue(), DescrIndex(itBThCom, "H520"));
            d.DeviceDescription = "H520";
        }
        if (d.InterfaceType_ == itANT_) {
            d.ANT_DeviceNo_ = 4;
            d.ANT_SavedMessplatz = 3;
            d.GeraeteOption = 1;
        }
        d.DeviceName = "Messuhr links";
        d.DeviceType = "Dornatrix 5300W";
        d.TypeID = 7;
        d.ANT_FreqChannelIdx = 2;
        d.ANT_ECO = true;
        d.Firmware = 57;
        d.FM2_FreqChannelIdx = 3;
        d.BlueDat_FreqChannelIdx = 4;
        // A device that cannot be asked (a switch) has no request binding.
        d.Binding(dfAnforder) = {d.NoRequest(ctx) ? affNone : affKeyb, 5, ""};
        d.Binding(dfStartStop) = {affSwitch, 1, "USB2"};
        d.Binding(dfNullen) = {affTimerOrButton, 3, "Gr\xFC"};  // a single-byte text
        d.Binding(dfSkip) = {affKeyb, 16, ""};
        d.AnforderTicksTimer = 2500;
        d.AnforderCycle = true;
        d.AnforderCycleIdx = {1, 3, -1};
        d.RequestTimeout = 45;
        d.SchalterCycleCount = 4;
        d.MaxMinAnforder = true;
        d.MwZielAppl = zaKeybd;
        d.MwTxtZielFile = dir.path() + "/dat/Werte.txt";
        d.MwBoxZielTypeIdx = 2;
        d.MwBoxChannel = {0, 1, 2, 3, 4, 5, 6, 7};
        d.MwXlsZielVorlageSlct = false;
        d.MwXlsZielFile = dir.path() + "/dat/Mappe.xls";
        d.MwXlsZielVorlage = dir.path() + "/Vorlage.xlt";
        d.MwXlsZielColRowSlct = false;
        d.MwXlsZielZusatzColRowSlct = true;
        d.MwXlsZielCycleCnt = 1;
        // Cycles are given values only on a gauge. ASwitchKeepsItsCycles shows that a switch
        // ignores stored cycles on load, so a round trip could not bring them back.
        if (d.IsGauge()) {
            d.MwXlsZielCycle[0] = {"Blatt A", 3, 2, 50, 9, zsNextCycle};
            d.MwXlsZielCycle[1] = {"Blatt B", 4, 1, 20, 100, zsNextRowCol};
        }
        d.MwXlsZielActCycle = 1;
        d.MwXlsZielActColRow = 4;
        d.MwXlsZielActRowCol = 7;
        d.LastXlsFile = dir.path() + "/dat/Alt.xls";
        d.ExcelBookIdS = "Q1234";
        d.LastXlsVorlageSlct = true;
        d.LastXlsVorlage = dir.path() + "/Alt.xlt";
        d.MwKeybdColRowSelect = true;
        d.MwKeybdEndCnt = {2, 1, 0};
        d.MwKeybdEnd = {tEndKeyGroup{509, 0, 0}, tEndKeyGroup{513, 65, 0}, tEndKeyGroup{520, 13, 44}};
        d.MwKeybdDecSep = '.';
        d.MwKeybdInOrder = true;
        d.MwKeybdOrderNumber = 3;
        // The identity numbers are set only when CanId is ciNone, since StationSectionIdentity
        // shows they are read back only when the gauge cannot report them itself.
        if (d.CanId() == ciNone) {
            d.IdTeileNr = 1234;
            d.IdSerienNr = 52100001;
        }
        d.ViewPos = 5;
    }

    // Writes through a fresh ini object, flushes it and returns the raw file bytes, so tests
    // compare the exact encoded file, byte-order mark included.
    std::string SaveToFile(const tDevice& d, const std::string& name) {
        const std::string path = dir.file(name);
        TNewIniFile ini(path);
        d.SaveToOpenIni(ini);
        EXPECT_TRUE(ini.FlushBuffer());
        return readBytes(path);
    }

    // tmp selects loading as a temporary file. In that mode a missing section is reported as
    // SectionMissing and leaves the device as it was, instead of loading defaults.
    tDeviceLoadResult LoadFromFile(tDevice& d, const std::string& name, bool tmp = false) {
        TNewIniFile ini(dir.file(name));
        return d.LoadFromOpenIni(ini, tmp, ctx);
    }

    // Writes a section as the file holds it (UTF-8 lines here).
    void WriteSection(const std::string& name, const std::string& section, const std::string& lines) {
        // The old file is removed first, so the section written here is all the new file holds.
        // The lines may still open a second section with their own "[...]" header, as
        // ColumnsOfTheFileRaiseTheHighestColumn does.
        std::filesystem::remove(dir.file(name));
        TNewIniFile ini(dir.file(name));
        ini.LoadFromBytes("[" + section + "]\r\n" + lines);
        ASSERT_TRUE(ini.FlushBuffer());
    }

    TempDir dir;
    FakeDeviceContext ctx;
    FakeLink link;
};

// Prefixes the FF FE byte-order mark and converts the text to UTF-16LE, which gives the bytes
// SaveToFile returns.
std::string FileBytesOf(const std::string& utf8Text) {
    return "\xFF\xFE" + utf8ToUtf16le(utf8Text);
}

// Appends CRLF after every line, the last included, so the expected text ends the way the saved
// file does.
std::string Lines(std::initializer_list<std::string> lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\r\n";
    return text;
}

// Port 3 names the section "[COM_3]".
TEST_F(StationSectionTest, SectionIsWrittenKeyByKeyInTheStoredOrder) {
    link.port = 3;
    auto d = Make(itRS232);
    FillNonDefaults(*d);
    const std::string& p = dir.path();
    // The expected section follows the key table's order, and keys FillNonDefaults leaves alone
    // (SchalterCycleIdx, MwKeybdColSelect, the NullenAna and other bindings) are written with
    // their defaults. Each binding is written as Type, TasteKeyb and SerNrKZI, with affKeyb as 1,
    // affSwitch as 2 and affTimerOrButton as 3, and the single byte "Gr\xFC" comes out as "Grü".
    // The first cycle's keys have no suffix and the second's end in "002". Its fourth member, 50,
    // is written as EndRowCol and its fifth, 9, as EndColRow, in the order EndColRow then
    // EndRowCol. End-key groups are three right-aligned fields of three characters, so {513, 65,
    // 0} becomes "513 65  0".
    const std::string golden = Lines({
        "[COM_3]",
        "DeviceDescription=Opto",
        "DeviceName=Messuhr links",
        "DeviceType=Dornatrix 5300W",
        "ANT_DeviceNo=0",
        "TypeID=7",
        "ANT_RfFreqChannelIdx=2",
        "ANT_SavedMessplatz=1",
        "ANT_ECO=1",
        "Firmware=57",
        "GeraeteOption=0",
        "FM2_FreqChannelIdx=3",
        "BlueDat_FreqChannelIdx=4",
        "AnforderType=1",
        "AnforderTasteKeyb=5",
        "AnforderSerNrKZI=",
        "AnforderTicksTimer=2500",
        "AnforderCycle=1",
        "AnforderCycleIdx=1",
        "AnforderCycleIdx1=3",
        "AnforderCycleIdx2=-1",
        "RequestTimeout=45",
        "StartStopType=2",
        "StartStopTasteKeyb=1",
        "StartStopSerNrKZI=USB2",
        "SchalterCycleCount=4",
        "SchalterCycleIdx=0",
        "NullenType=3",
        "NullenTasteKeyb=3",
        "NullenSerNrKZI=Grü",
        "NullenAnaType=0",
        "NullenAnaTasteKeyb=1",
        "NullenAnaSerNrKZI=",
        "PresetType=0",
        "PresetTasteKeyb=1",
        "PresetSerNrKZI=",
        "AbsolutType=0",
        "AbsolutTasteKeyb=1",
        "AbsolutSerNrKZI=",
        "MeisterType=0",
        "MeisterTasteKeyb=1",
        "MeisterSerNrKZI=",
        "ResetExtremType=0",
        "ResetExtremTasteKeyb=1",
        "ResetExtremSerNrKZI=",
        "StartType=0",
        "StartTasteKeyb=1",
        "StartSerNrKZI=",
        "StopType=0",
        "StopTasteKeyb=1",
        "StopSerNrKZI=",
        "PauseType=0",
        "PauseTasteKeyb=1",
        "PauseSerNrKZI=",
        "MaxMinType=0",
        "MaxMinTasteKeyb=1",
        "MaxMinSerNrKZI=",
        "MaxMinAnforder=1",
        "SkipType=1",
        "SkipTasteKeyb=16",
        "SkipSerNrKZI=",
        "MwZielAppl=3",
        "MwTxtZielFile=" + p + "/dat/Werte.txt",
        "MwBoxZielTypeIdx=2",
        "MwBoxChannel0=0",
        "MwBoxChannel1=1",
        "MwBoxChannel2=2",
        "MwBoxChannel3=3",
        "MwBoxChannel4=4",
        "MwBoxChannel5=5",
        "MwBoxChannel6=6",
        "MwBoxChannel7=7",
        "MwXlsZielVorlageSlct=0",
        "MwXlsZielFile=" + p + "/dat/Mappe.xls",
        "MwXlsZielVorlage=" + p + "/Vorlage.xlt",
        "MwXlsZielColRowSlct=0",
        "MwXlsZielZusatzColRowSlct=1",
        "MwXlsZielCycleCnt=1",
        "MwXlsZielTable=Blatt A",
        "MwXlsZielColRow=3",
        "MwXlsZielStartRowCol=2",
        "MwXlsZielEndColRow=9",
        "MwXlsZielEndRowCol=50",
        "MwXlsZielSuccess=2",
        "MwXlsZielTable002=Blatt B",
        "MwXlsZielColRow002=4",
        "MwXlsZielStartRowCol002=1",
        "MwXlsZielEndColRow002=100",
        "MwXlsZielEndRowCol002=20",
        "MwXlsZielSuccess002=1",
        "MwXlsZielActCycle=1",
        "MwXlsZielActColRow=4",
        "MwXlsZielActRowCol=7",
        "LastXlsFile=" + p + "/dat/Alt.xls",
        "ExcelBookIdS=Q1234",
        "LastXlsVorlageSlct=1",
        "LastXlsVorlage=" + p + "/Alt.xlt",
        "MwKeybdColRowSelect=1",
        "MwKeybdColSelect=0",
        "MwKeybdEndCnt0=2",
        "MwKeybdEnd0=509  0  0",
        "MwKeybdEndCnt1=1",
        "MwKeybdEnd1=513 65  0",
        "MwKeybdEndCnt2=0",
        "MwKeybdEnd2=520 13 44",
        "MwKeybdDecSep=.",
        "MwKeybdInOrder=1",
        "MwKeybdOrderNumber=3",
        "IdTeileNr=1234",
        "IdSerienNr=52100001",
        "ViewPos=5",
    });
    // Compares the whole file, so any reordered, renamed, missing or extra key fails.
    EXPECT_EQ(SaveToFile(*d, "golden.qzc"), FileBytesOf(golden));
}

class StationSectionRoundTrip : public StationSectionTest,
                                public ::testing::WithParamInterface<tInterfaceType_> {};

// What is saved and read back is saved again byte for byte.
TEST_P(StationSectionRoundTrip, SaveLoadSaveIsByteExact) {
    // One distinct value per naming field, so each kind gets its own section name: the port for
    // RS232, the serial for FTDI and the address for Steute.
    link.port = 3;
    link.serial = "FT77";
    link.address = 99;
    auto original = Make(GetParam());
    FillNonDefaults(*original);
    const std::string first = SaveToFile(*original, "a.qzc");

    // The loading device starts from Make's defaults, so any key that is not read back shows up as
    // a default in the second save.
    auto loaded = Make(GetParam());
    ASSERT_EQ(LoadFromFile(*loaded, "a.qzc").status, tDeviceLoadResult::Loaded);
    EXPECT_EQ(SaveToFile(*loaded, "b.qzc"), first);
    // Besides the bytes, the bindings and the two cycles FillNonDefaults sets are compared field
    // by field.
    EXPECT_EQ(loaded->Bindings, original->Bindings);
    EXPECT_EQ(loaded->MwXlsZielCycle[0], original->MwXlsZielCycle[0]);
    EXPECT_EQ(loaded->MwXlsZielCycle[1], original->MwXlsZielCycle[1]);
}

INSTANTIATE_TEST_SUITE_P(Kinds, StationSectionRoundTrip,
                         ::testing::Values(itRS232, itFTD2USB, itANT_, itFM2, itBlueDat, itSteute, itBThCom),
                         quorix::test::CaseName());

// A value for the key other than what a missing key gives, that the field
// holds as it is: set on `d` and given back, or nothing when none fits.
std::optional<tStoredValue> PlantValue(const tStationKey& key, tDevice& d, const tStoredValue& missing,
                                       tStationSectionRead& read, const std::string& existingFile) {
    // The candidates depend on the kind of value a missing key gives. Integers get values close to
    // it plus 0, 1 and 2, and a bool gets its negation. Texts get a free text, a digit, an end-key
    // group and the existing template path, so a field that accepts only one shape of text still
    // finds a fitting value.
    std::vector<tStoredValue> candidates;
    if (const auto* n = std::get_if<std::int64_t>(&missing))
        for (std::int64_t c : {*n + 1, *n + 2, *n - 1, std::int64_t{1}, std::int64_t{2}, std::int64_t{0}})
            candidates.emplace_back(c);
    else if (const auto* b = std::get_if<bool>(&missing))
        candidates.emplace_back(!*b);
    else
        for (const std::string& c :
             {std::string("Probe 7"), std::string("5"), std::string("520 13 44"), existingFile})
            candidates.emplace_back(c);
    for (const tStoredValue& c : candidates) {
        // A value equal to what a missing key gives could not show whether the key was read, so it
        // is skipped.
        if (c == missing) continue;
        key.set(d, c, read);
        // A candidate counts only if the getter returns exactly what the setter was given. A field
        // that clamps or rejects the value moves on to the next candidate.
        if (key.get(d) == c) return c;
    }
    return std::nullopt;
}

class StationKeyTable : public StationSectionTest {
  protected:
    using Keys = std::vector<const tStationKey*>;

    // Gives each of `keys` that a device of `kind` takes back a value other
    // than a missing key's, saves the device and loads a fresh one: the keys
    // whose value came back.
    Keys RoundTrip(tInterfaceType_ kind, const Keys& keys) {
        // Both devices start from the kind's defaults; only source gets the planted values, and
        // target is then loaded from what source saved.
        auto source = Make(kind);
        auto target = Make(kind);
        // Every cycle of the table is written.
        source->MwXlsZielCycleCnt = kMaxXlsCycles;
        TNewIniFile ini(dir.file("keys.qzc"));
        tDeviceLoadResult ignored;
        // fallback is evaluated against this reader for target's section, so it gives the value a
        // key absent from the section would load as.
        tStationSectionRead read(ini, target->IniBlockName(), ctx, ignored);
        std::vector<std::pair<const tStationKey*, tStoredValue>> planted;
        for (const tStationKey* key : keys) {
            // A key whose loads or saves check fails for this kind is skipped. A key without such
            // a check applies to every kind.
            if (key->loads && !key->loads(*target, read)) continue;
            if (key->saves && !key->saves(*source)) continue;
            const tStoredValue missing = key->fallback(*target, read);
            // The saved value and the missing-key value have to hold the same alternative, or no
            // loaded value could ever compare equal to a planted one.
            EXPECT_EQ(key->get(*source).index(), missing.index())
                << key->name << " is written as another kind";
            if (auto value = PlantValue(*key, *source, missing, read, dir.file("Vorlage.xlt")))
                planted.emplace_back(key, std::move(*value));
        }
        source->SaveToOpenIni(ini);
        (void)target->LoadFromOpenIni(ini, false, ctx);
        Keys back;
        // A key counts as back only when target's field holds exactly the planted value.
        for (const auto& [key, value] : planted)
            if (key->get(*target) == value) back.push_back(key);
        return back;
    }
};

// Every entry of DeviceStationKeys is checked, and a second entry with a name already seen fails
// under that name.
TEST_F(StationSectionTest, KeyTableNamesEachKeyOnce) {
    std::set<std::string> names;
    for (const tStationKey& key : DeviceStationKeys()) EXPECT_TRUE(names.insert(key.name).second) << key.name;
}

// Every key the save writes comes back into its field on a kind of device
// that takes it back. The keys are tried all at once per kind, and the ones
// left one by one, since one key's value (a description, a device type) may
// decide whether another is read.
TEST_F(StationKeyTable, EveryWrittenKeyComesBack) {
    // Written for the file's sake; a switch cycle starts from its first
    // position whatever the file says.
    const std::set<std::string> startsOver{"SchalterCycleIdx"};
    const std::vector<tInterfaceType_> kinds{itFTD2USB, itRS232,  itANT_,  itFM2,
                                             itBlueDat, itSteute, itBThCom};
    // Only keys with a getter can be compared after loading, and SchalterCycleIdx is left out.
    Keys open;
    for (const tStationKey& key : DeviceStationKeys())
        if (key.get && !startsOver.contains(key.name)) open.push_back(&key);
    const auto drop = [&open](const Keys& back) {
        std::erase_if(open, [&](const tStationKey* k) { return std::ranges::find(back, k) != back.end(); });
    };
    // All open keys are first tried together on each kind, which settles most of them in seven
    // round trips.
    for (tInterfaceType_ kind : kinds) drop(RoundTrip(kind, open));
    // Iterates a copy, because drop erases from open inside the loop. Each key still open is tried
    // alone on each kind until one brings it back.
    for (const tStationKey* key : Keys(open))
        for (tInterfaceType_ kind : kinds)
            if (!RoundTrip(kind, {key}).empty()) {
                drop({key});
                break;
            }
    // Whatever is left failed both together and alone on every kind.
    for (const tStationKey* key : open)
        ADD_FAILURE() << key->name << " does not come back on any kind of device";
}

TEST_F(StationSectionTest, ThreeCyclesWriteFourAndReadAllWithDefaults) {
    auto d = Make(itRS232);
    FillNonDefaults(*d);
    d->MwXlsZielCycleCnt = 3;
    for (int i = 0; i < 4; ++i)
        d->MwXlsZielCycle[static_cast<std::size_t>(i)] = {
            "T" + std::to_string(i), 8, i + 1, 30, 40, zsNextCycle};
    SaveToFile(*d, "s.qzc");
    {
        TNewIniFile ini(dir.file("s.qzc"));
        const std::string section = d->IniBlockName();
        // A count of 3 writes the table up to suffix 004, one entry past the count, and nothing
        // beyond it.
        EXPECT_EQ(ini.ReadString(section, "MwXlsZielTable004", "-"), "T3");
        EXPECT_EQ(ini.ReadString(section, "MwXlsZielTable005", "-"), "-");
    }
    auto back = Make(itRS232);
    ASSERT_EQ(LoadFromFile(*back, "s.qzc").status, tDeviceLoadResult::Loaded);
    EXPECT_EQ(back->MwXlsZielCycleCnt, 3);
    EXPECT_EQ(back->MwXlsZielCycle[3], (rMwXlsZielCycle{"T3", 8, 4, 30, 40, zsNextCycle}));
    for (std::size_t i = 4; i < kMaxXlsCycles; ++i)
        EXPECT_EQ(back->MwXlsZielCycle[i], (rMwXlsZielCycle{"Tabelle1", 8, 1, 100, 100, zsEnd})) << i;
}

TEST_F(StationSectionTest, AllCyclesInUseWriteTheWholeTableOnly) {
    auto d = Make(itRS232);
    FillNonDefaults(*d);
    // With all 99 cycles in use, the last one written is suffix 099, and no key for a hundredth
    // cycle exists.
    d->MwXlsZielCycleCnt = 99;
    d->MwXlsZielCycle[98].Table = "Letzte";
    SaveToFile(*d, "s.qzc");
    auto back = Make(itRS232);
    ASSERT_EQ(LoadFromFile(*back, "s.qzc").status, tDeviceLoadResult::Loaded);
    EXPECT_EQ(back->MwXlsZielCycleCnt, 99);
    EXPECT_EQ(back->MwXlsZielCycle[98].Table, "Letzte");
    TNewIniFile ini(dir.file("s.qzc"));
    EXPECT_EQ(ini.ReadString(d->IniBlockName(), "MwXlsZielTable100", "-"), "-");
}

TEST_F(StationSectionTest, FewerCyclesThanTheLastSaveDropTheOldOnes) {
    auto d = Make(itRS232);
    FillNonDefaults(*d);
    TNewIniFile ini(dir.file("s.qzc"));
    // Both saves go to the same open ini. The second save, with count 2, writes only up to suffix
    // 003, so it has to remove the earlier keys up to 005 itself, and cycle 4 loads as the default
    // "Tabelle1".
    d->MwXlsZielCycleCnt = 5;
    d->MwXlsZielCycle[4].Table = "Alt";
    d->SaveToOpenIni(ini);
    d->MwXlsZielCycleCnt = 2;
    d->SaveToOpenIni(ini);
    auto back = Make(itRS232);
    ASSERT_EQ(back->LoadFromOpenIni(ini, false, ctx).status, tDeviceLoadResult::Loaded);
    EXPECT_EQ(back->MwXlsZielCycle[4].Table, "Tabelle1");
    EXPECT_EQ(ini.ReadString(d->IniBlockName(), "MwXlsZielSuccess005", "-"), "-");
}

// A cable's serial number with "=" once named a section that read back as a
// key of the section before it: the cable's settings were lost.
TEST_F(StationSectionTest, CableWithEqualsSignInItsSerialNumberReadsItsSectionBack) {
    link.serial = "A=1";
    auto d = Make(itFTD2USB);
    FillNonDefaults(*d);
    TNewIniFile ini(dir.file("s.qzc"));
    ini.WriteString("Default", "Messplatz", "1");  // a station file has sections before the devices
    d->SaveToOpenIni(ini);
    ASSERT_TRUE(ini.FlushBuffer());

    TNewIniFile again(dir.file("s.qzc"));
    // The section named with "A=1" in it has to be found again after the file is read back.
    EXPECT_TRUE(again.SectionExists(d->IniBlockName()));
    auto back = Make(itFTD2USB);
    ASSERT_EQ(back->LoadFromOpenIni(again, true, ctx).status, tDeviceLoadResult::Loaded);
    EXPECT_EQ(back->DeviceName, "Messuhr links");
    std::vector<std::string> keys;
    // "Default" must still hold only Messplatz, so no line of the device section was taken as one
    // of its keys.
    again.ReadSection("Default", keys);
    EXPECT_EQ(keys, std::vector<std::string>{"Messplatz"});
}

TEST_F(StationSectionTest, MissingEndKeysGiveTabAndEnter) {
    WriteSection("s.qzc", "COM_0", "DeviceName=x\r\n");
    auto d = Make(itRS232);
    // A non-default third group is set first, so the test sees the load reset it to the empty
    // group instead of keeping it. The counts are reset to 1 as well.
    d->MwKeybdEnd[2] = {1, 2, 3};
    ASSERT_EQ(LoadFromFile(*d, "s.qzc").status, tDeviceLoadResult::Loaded);
    EXPECT_EQ(d->MwKeybdEnd[0], (tEndKeyGroup{509, 0, 0}));
    EXPECT_EQ(d->MwKeybdEnd[1], (tEndKeyGroup{513, 0, 0}));
    EXPECT_EQ(d->MwKeybdEnd[2], (tEndKeyGroup{0, 0, 0}));
    EXPECT_EQ(d->MwKeybdEndCnt, (std::array<int, 3>{1, 1, 1}));
}

struct KeyIndexCase {
    std::string line;  // empty: no key
    int index;
};

class StationSectionKeyIndex : public StationSectionTest,
                               public ::testing::WithParamInterface<KeyIndexCase> {};

TEST_P(StationSectionKeyIndex, TextGivesIndex) {
    WriteSection("s.qzc", "COM_0",
                 GetParam().line.empty() ? "" : "AnforderTasteKeyb=" + GetParam().line + "\r\n");
    auto d = Make(itRS232);
    ASSERT_EQ(LoadFromFile(*d, "s.qzc").status, tDeviceLoadResult::Loaded);
    // A missing key gives 2, the request binding's default. "F1" to "F12" give their number, while
    // a lowercase "f5", "F13" and other text give 1. A plain number is taken as it stands, a
    // leading "+" included.
    EXPECT_EQ(d->Binding(dfAnforder).TasteKeyb, GetParam().index);
}

INSTANTIATE_TEST_SUITE_P(Texts, StationSectionKeyIndex,
                         ::testing::Values(KeyIndexCase{"", 2}, KeyIndexCase{"F5", 5}, KeyIndexCase{"f5", 1},
                                           KeyIndexCase{"F12", 12}, KeyIndexCase{"F13", 1},
                                           KeyIndexCase{"~Page Up", 1}, KeyIndexCase{"7", 7},
                                           KeyIndexCase{"+14", 14},
                                           // Out of the key table: the nearest key.
                                           KeyIndexCase{"99", 16}, KeyIndexCase{"-3", 1},
                                           // 0: a keyboard row left without a key stays without.
                                           KeyIndexCase{"0", 0}),
                         quorix::test::CaseName());

// A keyboard-bound row the dialog left without a key is stored as 0 and
// read back as 0, not as F1.
TEST_F(StationSectionTest, ARowWithoutAKeyStaysWithoutOne) {
    auto d = Make(itRS232);
    d->SetDescription(Catalogue(), DescrIndex(itRS232, "Opto"));
    d->Binding(dfNullen) = {affKeyb, 0, {}};
    d->Binding(dfPreset) = {affKeyb, 4, {}};
    const std::string file = SaveToFile(*d, "keys.qzc");
    ASSERT_FALSE(file.empty());
    auto back = Make(itRS232);
    back->SetDescription(Catalogue(), DescrIndex(itRS232, "Opto"));
    ASSERT_EQ(LoadFromFile(*back, "keys.qzc").status, tDeviceLoadResult::Loaded);
    // The function stays affKeyb and key 0 stays 0 rather than becoming the table's nearest key 1,
    // while key 4 passes through unchanged.
    EXPECT_EQ(back->Binding(dfNullen).Fkt.Load(), affKeyb);
    EXPECT_EQ(back->Binding(dfNullen).TasteKeyb, 0);
    EXPECT_EQ(back->Binding(dfPreset).TasteKeyb, 4);
}

struct BadTextCase {
    std::string key;
    std::string text;
};

class StationSectionBadNumber : public StationSectionTest,
                                public ::testing::WithParamInterface<BadTextCase> {};

// A stored number that does not convert takes its default and is reported;
// everything before and after it is still read, so a later save cannot
// overwrite the operator's settings with defaults.
TEST_P(StationSectionBadNumber, TakesTheDefaultAndReadsTheRest) {
    WriteSection("s.qzc", "COM_0",
                 "DeviceName=Links\r\n" + GetParam().key + "=" + GetParam().text +
                     "\r\nMwZielAppl=2\r\nViewPos=9\r\nMwKeybdOrderNumber=4\r\n");
    auto d = Make(itRS232);
    // ViewPos is set away from 9 first, so 9 can only have come from the file, from a key after
    // the bad one.
    d->ViewPos = 1;
    const tDeviceLoadResult r = LoadFromFile(*d, "s.qzc");
    EXPECT_EQ(r.status, tDeviceLoadResult::ConversionError);
    // The reported error names the key whose text did not convert.
    EXPECT_NE(r.Error.find(GetParam().key), std::string::npos);
    EXPECT_EQ(d->DeviceName, "Links");
    EXPECT_EQ(d->MwZielAppl, zaText);
    EXPECT_EQ(d->ViewPos, 9);
    EXPECT_EQ(d->MwKeybdOrderNumber, 4);
    // Whatever the bad text, no binding is left with a key index outside the request key table.
    for (const tFunctionBinding& b : d->Bindings) EXPECT_TRUE(IsRequestKeyIndex(b.TasteKeyb));
    // End-key groups whose text fails take their defaults, Tab and Enter.
    EXPECT_EQ(d->MwKeybdEnd[0], (tEndKeyGroup{kEndKeyTab, 0, 0}));
    EXPECT_EQ(d->MwKeybdEnd[1], (tEndKeyGroup{kEndKeyEnter, 0, 0}));
}

// The bad texts are a decimal comma, a lone sign, a minus inside a number, an eleven-digit number,
// a letter in an end-key field, and a nine-character end-key text whose middle field is blank.
INSTANTIATE_TEST_SUITE_P(
    Texts, StationSectionBadNumber,
    ::testing::Values(BadTextCase{"AnforderTasteKeyb", "1,5"}, BadTextCase{"NullenTasteKeyb", "+"},
                      BadTextCase{"SkipTasteKeyb", "12-3"}, BadTextCase{"PresetTasteKeyb", "99999999999"},
                      BadTextCase{"MwKeybdEnd1", "51x  0  0"}, BadTextCase{"MwKeybdEnd0", "509     0"}),
    quorix::test::CaseName());

struct EndKeyCase {
    std::string text;
    tEndKeyGroup group;
};

class StationSectionEndKeys : public StationSectionTest, public ::testing::WithParamInterface<EndKeyCase> {};

TEST_P(StationSectionEndKeys, NineCharactersOrTheDefault) {
    // Each three-character field is read on its own. "0  0    0" splits into "0  ", "0  " and "
    // 0", so the spaces may stand on either side of the digit. "509 0 0" has seven characters and
    // gives group 1's default {513, 0, 0}.
    WriteSection("s.qzc", "COM_0", "MwKeybdEnd1=" + GetParam().text + "\r\n");
    auto d = Make(itRS232);
    ASSERT_EQ(LoadFromFile(*d, "s.qzc").status, tDeviceLoadResult::Loaded);
    EXPECT_EQ(d->MwKeybdEnd[1], GetParam().group);
}

INSTANTIATE_TEST_SUITE_P(Texts, StationSectionEndKeys,
                         ::testing::Values(EndKeyCase{"509  0  0", {509, 0, 0}},
                                           EndKeyCase{" 65 66 67", {65, 66, 67}},
                                           EndKeyCase{"0  0    0", {0, 0, 0}},
                                           // Any other length: the group's default.
                                           EndKeyCase{"509 0 0", {513, 0, 0}}, EndKeyCase{"", {513, 0, 0}},
                                           EndKeyCase{"509  0  0 ", {513, 0, 0}}),
                         quorix::test::CaseName());

// The tmp load finds only COM_9, not this device's section, so it returns SectionMissing, and the
// byte-equal second save shows nothing changed. Loaded normally, the same file gives this device
// its defaults: DeviceType "..." and zaExcel.
TEST_F(StationSectionTest, TemporaryFileWithoutTheSectionLeavesTheDeviceUntouched) {
    WriteSection("tmp.qzc", "COM_9", "DeviceName=other\r\n");
    auto d = Make(itRS232);
    FillNonDefaults(*d);
    const std::string before = SaveToFile(*d, "before.qzc");
    EXPECT_EQ(LoadFromFile(*d, "tmp.qzc", true).status, tDeviceLoadResult::SectionMissing);
    EXPECT_EQ(SaveToFile(*d, "after.qzc"), before);
    // The station file itself is read with the defaults.
    EXPECT_EQ(LoadFromFile(*d, "tmp.qzc", false).status, tDeviceLoadResult::Loaded);
    EXPECT_EQ(d->DeviceType, "...");
    EXPECT_EQ(d->MwZielAppl, zaExcel);
}

TEST_F(StationSectionTest, StoredIndexesStayInsideTheirTables) {
    WriteSection("s.qzc", "COM_0",
                 "MwBoxZielTypeIdx=9\r\nANT_RfFreqChannelIdx=5\r\nFM2_FreqChannelIdx=-2\r\n"
                 "MwXlsZielCycleCnt=150\r\nMwXlsZielActCycle=-4\r\nMwZielAppl=7\r\nNullenType=5\r\n"
                 "StartStopType=9\r\nMwXlsZielSuccess=3\r\n");
    auto d = Make(itRS232);
    d->SetDescription(Catalogue(), DescrIndex(itRS232, "Opto"));
    // The section loaded also carries "DeviceDescription=Opto", so the binding keys are read with
    // that description in place.
    WriteSection(
        "s.qzc", "COM_0",
        "DeviceDescription=Opto\r\nMwBoxZielTypeIdx=9\r\nANT_RfFreqChannelIdx=5\r\nFM2_FreqChannelIdx=-2\r\n"
        "MwXlsZielCycleCnt=150\r\nMwXlsZielActCycle=-4\r\nMwZielAppl=7\r\nNullenType=5\r\n"
        "StartStopType=9\r\nMwXlsZielSuccess=3\r\n");
    ASSERT_EQ(LoadFromFile(*d, "s.qzc").status, tDeviceLoadResult::Loaded);
    // Indexes are pulled to the nearest end of their range: 9 gives 7, 5 gives 2, -2 gives 0, a
    // count of 150 gives 99 and -4 gives 0. Enumeration numbers outside their range fall to
    // zaNone, affNone and zsEnd instead.
    EXPECT_EQ(d->MwBoxZielTypeIdx, 7);
    EXPECT_EQ(d->ANT_FreqChannelIdx, 2);
    EXPECT_EQ(d->FM2_FreqChannelIdx, 0);
    EXPECT_EQ(d->MwXlsZielCycleCnt, 99);
    EXPECT_EQ(d->MwXlsZielActCycle, 0);
    EXPECT_EQ(d->MwZielAppl, zaNone);
    EXPECT_EQ(d->Binding(dfNullen).Fkt, affNone);
    EXPECT_EQ(d->Binding(dfStartStop).Fkt, affNone);
    EXPECT_EQ(d->MwXlsZielCycle[0].Success, zsEnd);

    WriteSection("s.qzc", "COM_0", "MwXlsZielCycleCnt=0\r\n");
    ASSERT_EQ(LoadFromFile(*d, "s.qzc").status, tDeviceLoadResult::Loaded);
    // A count of 0 is raised to 1, so there is always at least one cycle.
    EXPECT_EQ(d->MwXlsZielCycleCnt, 1);
}

TEST_F(StationSectionTest, TypeIdAndOlderKeys) {
    link.listIndex = 2;
    auto ant = Make(itANT_);
    // ANT_TypeID is read as TypeID when TypeID is missing. The unsuffixed MwBoxChannel=4 fills
    // every channel, and the suffixed MwBoxChannel3=2 then overrides slot 3.
    WriteSection("s.qzc", "RF_2", "ANT_TypeID=7\r\nMwBoxChannel=4\r\nMwBoxChannel3=2\r\n");
    ASSERT_EQ(LoadFromFile(*ant, "s.qzc").status, tDeviceLoadResult::Loaded);
    EXPECT_EQ(ant->TypeID, 7);
    EXPECT_EQ(ant->ANT_DeviceNo_, 3);  // link index + 1
    EXPECT_EQ(ant->MwBoxChannel, (std::array<int, 8>{4, 4, 4, 2, 4, 4, 4, 4}));

    // When both keys are present, TypeID wins over ANT_TypeID; with neither, the ANT device gets
    // 1.
    WriteSection("s.qzc", "RF_2", "TypeID=9\r\nANT_TypeID=7\r\n");
    ASSERT_EQ(LoadFromFile(*ant, "s.qzc").status, tDeviceLoadResult::Loaded);
    EXPECT_EQ(ant->TypeID, 9);

    WriteSection("s.qzc", "RF_2", "DeviceName=x\r\n");
    ASSERT_EQ(LoadFromFile(*ant, "s.qzc").status, tDeviceLoadResult::Loaded);
    EXPECT_EQ(ant->TypeID, 1);

    // Other kinds: a missing type id is 255, the byte of -1.
    link.port = 1;
    auto rs = Make(itRS232);
    WriteSection("s.qzc", "COM_1", "ANT_TypeID=7\r\n");
    ASSERT_EQ(LoadFromFile(*rs, "s.qzc").status, tDeviceLoadResult::Loaded);
    EXPECT_EQ(rs->TypeID, 255);

    // Radio device numbers of the older files are read, never written.
    auto fm2 = Make(itFM2);
    WriteSection("s.qzc", "QZ_2", "FM2DeviceNo=12\r\n");
    ASSERT_EQ(LoadFromFile(*fm2, "s.qzc").status, tDeviceLoadResult::Loaded);
    EXPECT_EQ(fm2->FM2DeviceNo, 12);
    // Searches for the key's UTF-16LE bytes, since the saved file is UTF-16LE.
    EXPECT_EQ(SaveToFile(*fm2, "fm2.qzc").find(utf8ToUtf16le("FM2DeviceNo")), std::string::npos);
}

struct DescriptionCase {
    tInterfaceType_ kind;
    std::string stored;  // empty: no key
    std::string kabelKennung;
    std::string deviceDescription;
};

class StationSectionDescription : public StationSectionTest,
                                  public ::testing::WithParamInterface<DescriptionCase> {};

TEST_P(StationSectionDescription, FoundByCableIdentifier) {
    const DescriptionCase& c = GetParam();
    auto d = Make(c.kind);
    // The stored text is trimmed of spaces and tabs and looked up in the catalogue by cable
    // identifier, compared case-sensitively. ValueFormat is taken from whichever description is
    // chosen.
    WriteSection("s.qzc", d->IniBlockName(),
                 c.stored.empty() ? "" : "DeviceDescription=" + c.stored + "\r\n");
    ASSERT_EQ(LoadFromFile(*d, "s.qzc").status, tDeviceLoadResult::Loaded);
    ASSERT_NE(d->DeviceDescr, nullptr);
    EXPECT_EQ(d->DeviceDescr->Data.KabelKennung, c.kabelKennung);
    EXPECT_EQ(d->DeviceDescription, c.deviceDescription);
    EXPECT_EQ(d->ValueFormat, d->DeviceDescr->Data.ValueFormat());
}

// "opto" finds no match, so the UNDEF description is chosen while the text is kept as
// DeviceDescription. itFM2 always gets the FM2 description and keeps any stored text. itSteute
// with no key gets "ST" rather than its cable identifier.
INSTANTIATE_TEST_SUITE_P(
    Kinds, StationSectionDescription,
    ::testing::Values(DescriptionCase{itRS232, "Opto", "Opto", "Opto"},
                      DescriptionCase{itRS232, "  Opto Duplex\t", "Opto Duplex", "Opto Duplex"},
                      DescriptionCase{itRS232, "opto", "UNDEF", "opto"},  // compared case-sensitively
                      DescriptionCase{itRS232, "", "UNDEF", "UNDEF"}, DescriptionCase{itANT_, "", "RF", "RF"},
                      DescriptionCase{itFM2, "Anything", "FM2", "Anything"},
                      DescriptionCase{itSteute, "", "Steute", "ST"}),
    quorix::test::CaseName());

TEST_F(StationSectionTest, RequestBindingNeedsAGaugeThatCanBeAsked) {
    auto d = Make(itRS232);
    // This kind sends by itself.
    WriteSection("s.qzc", "COM_0", "DeviceDescription=931WJM\r\nAnforderType=1\r\nNullenType=1\r\n");
    ASSERT_EQ(LoadFromFile(*d, "s.qzc").status, tDeviceLoadResult::Loaded);
    // The Opto row below shows a request binding is kept on a gauge that can be asked. It is
    // dropped once ctx.noRequest lists the stored DeviceType, while the zeroing binding of the
    // self-sending gauge is kept as affKeyb.
    EXPECT_EQ(d->Binding(dfAnforder).Fkt, affNone);
    EXPECT_EQ(d->Binding(dfNullen).Fkt, affKeyb);

    WriteSection("s.qzc", "COM_0", "DeviceDescription=Opto\r\nDeviceType=Stummes Ding\r\nAnforderType=1\r\n");
    ASSERT_EQ(LoadFromFile(*d, "s.qzc").status, tDeviceLoadResult::Loaded);
    EXPECT_EQ(d->Binding(dfAnforder).Fkt, affKeyb);
    ctx.noRequest["Stummes Ding"] = 1;
    ASSERT_EQ(LoadFromFile(*d, "s.qzc").status, tDeviceLoadResult::Loaded);
    EXPECT_EQ(d->Binding(dfAnforder).Fkt, affNone);
}

struct IdentityCase {
    tInterfaceType_ kind;
    std::string kabelKennung;  // FTDI: the cable's description
    bool service;
    bool readsIds;
};

class StationSectionIdentity : public StationSectionTest,
                               public ::testing::WithParamInterface<IdentityCase> {};

TEST_P(StationSectionIdentity, ReadOnlyWhenTheGaugeCannotReportIt) {
    const IdentityCase& c = GetParam();
    ctx.service = c.service;
    auto d = Make(c.kind);
    if (c.kind == itFTD2USB) d->SetDescription(Catalogue(), DescrIndex(itFTD2USB, c.kabelKennung));
    WriteSection("s.qzc", d->IniBlockName(),
                 "DeviceDescription=" + c.kabelKennung + "\r\nIdTeileNr=77\r\nIdSerienNr=-1\r\n");
    ASSERT_EQ(LoadFromFile(*d, "s.qzc").status, tDeviceLoadResult::Loaded);
    EXPECT_EQ(d->IdTeileNr, c.readsIds ? 77u : 0u);
    EXPECT_EQ(d->IdSerienNr, c.readsIds ? 0xFFFFFFFFu : 0u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, StationSectionIdentity,
                         ::testing::Values(IdentityCase{itRS232, "Opto", false, true},
                                           IdentityCase{itRS232, "Opto", true, false},
                                           IdentityCase{itFTD2USB, "YJ-W3", false, false},
                                           IdentityCase{itFTD2USB, "Opto", false, true}),
                         quorix::test::CaseName());

TEST_F(StationSectionTest, TemplateThatIsGoneFallsBackToTheDataFolder) {
    auto d = Make(itRS232);
    WriteSection("s.qzc", "COM_0", "MwXlsZielVorlage=" + dir.path() + "/weg.xlt\r\n");
    ASSERT_EQ(LoadFromFile(*d, "s.qzc").status, tDeviceLoadResult::Loaded);
    // A stored template that does not exist is replaced by Default.xlt inside the data folder's
    // "dat". A relative name that resolves in the data folder, like "Vorlage.xlt", is kept as
    // stored.
    EXPECT_EQ(d->MwXlsZielVorlage, dir.path() + "/dat/Default.xlt");
    WriteSection("s.qzc", "COM_0", "MwXlsZielVorlage=Vorlage.xlt\r\n");  // relative to the data folder
    ASSERT_EQ(LoadFromFile(*d, "s.qzc").status, tDeviceLoadResult::Loaded);
    EXPECT_EQ(d->MwXlsZielVorlage, "Vorlage.xlt");
}

TEST_F(StationSectionTest, DecimalSeparatorOnlyAsOneCharacter) {
    auto d = Make(itRS232);
    WriteSection("s.qzc", "COM_0", "MwKeybdDecSep=.\r\n");
    ASSERT_EQ(LoadFromFile(*d, "s.qzc").status, tDeviceLoadResult::Loaded);
    EXPECT_EQ(d->MwKeybdDecSep, '.');
    WriteSection("s.qzc", "COM_0", "MwKeybdDecSep=;;\r\n");
    ASSERT_EQ(LoadFromFile(*d, "s.qzc").status, tDeviceLoadResult::Loaded);
    // ";;" is not taken, so the field keeps the '.' from the previous load rather than the ','
    // default.
    EXPECT_EQ(d->MwKeybdDecSep, '.');
}

TEST_F(StationSectionTest, ColumnsOfTheFileRaiseTheHighestColumn) {
    ctx.maxColRow = 2;
    link.port = 1;
    auto g1 = Make(itRS232);
    WriteSection("s.qzc", "COM_1", "DeviceDescription=Opto\r\nMwXlsZielColRow=7\r\nMwXlsZielColRow005=3\r\n");
    ASSERT_EQ(LoadFromFile(*g1, "s.qzc").status, tDeviceLoadResult::Loaded);
    // Loading raises ctx.maxColRow to the highest column in the section, from 2 to 7. Cycle 005's
    // 3 does not lower it, and cycle 1, without a key, takes column 7.
    EXPECT_EQ(ctx.maxColRow, 7);
    EXPECT_EQ(g1->MwXlsZielCycle[1].ColRow, 7);
    EXPECT_EQ(g1->MwXlsZielCycle[4].ColRow, 3);
    EXPECT_EQ(g1->MwXlsZielActColRow, 7);

    // Two gauges without columns get the next two, in loading order.
    FakeLink l2, l3;
    l2.port = 2;
    l3.port = 3;
    tDevice g2(itRS232, tLinkRef{&l2, {}}, 0, 1, ctx), g3(itRS232, tLinkRef{&l3, {}}, 0, 2, ctx);
    // Both sections are in one file; the second header is part of the lines given.
    WriteSection("t.qzc", "COM_2", "DeviceDescription=Opto\r\n[COM_3]\r\nDeviceDescription=Opto\r\n");
    ASSERT_EQ(LoadFromFile(g2, "t.qzc").status, tDeviceLoadResult::Loaded);
    ASSERT_EQ(LoadFromFile(g3, "t.qzc").status, tDeviceLoadResult::Loaded);
    // These devices are built without SetDefaults and their sections have no column, so the first
    // cycle stays -1 until CtrlColRow gives them 8 and 9 after the highest column, 7.
    EXPECT_EQ(g2.MwXlsZielCycle[0].ColRow, -1);
    g2.CtrlColRow(ctx);
    g3.CtrlColRow(ctx);
    EXPECT_EQ(g2.MwXlsZielCycle[0].ColRow, 8);
    EXPECT_EQ(g3.MwXlsZielCycle[0].ColRow, 9);
}

TEST_F(StationSectionTest, ASwitchKeepsItsCycles) {
    link.address = 5;
    auto s = Make(itSteute);
    s->MwXlsZielCycle[0].Table = "Eigen";
    WriteSection("s.qzc", "ST_5", "MwXlsZielTable=Fremd\r\n");
    ASSERT_EQ(LoadFromFile(*s, "s.qzc").status, tDeviceLoadResult::Loaded);
    EXPECT_EQ(s->MwXlsZielCycle[0].Table, "Eigen");
}

TEST_F(StationSectionTest, DeviceTmpIsTheUndoCopy) {
    link.port = 2;
    auto d = Make(itRS232);
    FillNonDefaults(*d);
    const std::string before = SaveToFile(*d, "before.qzc");
    // DEVICE.TMP is written in the data folder. Loading it undoes every change made afterwards,
    // the cycle count and a binding included, as the byte-equal save shows.
    ASSERT_TRUE(d->SaveToTmpIni(ctx));
    EXPECT_TRUE(std::filesystem::exists(dir.file("DEVICE.TMP")));
    d->DeviceName = "geändert";
    d->MwXlsZielCycleCnt = 4;
    d->Binding(dfPreset) = {affSwitch, 1, "X"};
    ASSERT_EQ(d->LoadFromTmpIni(ctx).status, tDeviceLoadResult::Loaded);
    EXPECT_EQ(SaveToFile(*d, "after.qzc"), before);
    EXPECT_TRUE(std::filesystem::exists(dir.file("DEVICE.TMP")));  // not deleted afterwards
}

TEST_F(StationSectionTest, DeviceTmpMissingChangesNothingAndCreatesNothing) {
    auto d = Make(itRS232);
    d->DeviceName = "bleibt";
    // With no DEVICE.TMP the load reports SectionMissing, keeps DeviceName and does not create the
    // file.
    EXPECT_EQ(d->LoadFromTmpIni(ctx).status, tDeviceLoadResult::SectionMissing);
    EXPECT_EQ(d->DeviceName, "bleibt");
    EXPECT_FALSE(std::filesystem::exists(dir.file("DEVICE.TMP")));
}

TEST_F(StationSectionTest, StoredTextsCannotAddLines) {
    link.port = 1;
    auto d = Make(itRS232);
    d->DeviceName = "a\r\n[COM_2]\r\nDeviceName=b";
    d->DeviceType = "Typ\nX=1";
    SaveToFile(*d, "s.qzc");
    TNewIniFile ini(dir.file("s.qzc"));
    // Line breaks are removed from texts on save, so "[COM_2]" stays inside DeviceName's value and
    // "X=1" never becomes a key of COM_1.
    EXPECT_FALSE(ini.SectionExists("COM_2"));
    EXPECT_EQ(ini.ReadString("COM_1", "DeviceName", ""), "a[COM_2]DeviceName=b");
    EXPECT_EQ(ini.ReadString("COM_1", "X", "-"), "-");
}

// Station files come from anywhere: whatever a section holds, loading ends
// with the device's indexes inside their tables and its enumerations valid.
TEST_F(StationSectionTest, RandomSectionsKeepTheDeviceConsistent) {
    link.port = 1;
    auto source = Make(itRS232);
    FillNonDefaults(*source);
    source->MwXlsZielCycleCnt = 3;
    // The keys come from a real save of a fully set device with three cycles, plus two older keys
    // the save never writes.
    TNewIniFile keysIni(dir.file("keys.qzc"));
    source->SaveToOpenIni(keysIni);
    std::vector<std::string> keys;
    keysIni.ReadSection("COM_1", keys);
    keys.push_back("ANT_TypeID");
    keys.push_back("MwBoxChannel");

    // The pool mixes empty text, range edges, values just past the tables, an eleven-digit number,
    // key names, a bad decimal, an end-key group and plain text.
    const std::vector<std::string> pool{"",           "0",           "-1",   "1",   "3",   "4",
                                        "17",         "99",          "100",  "255", "256", "-2147483648",
                                        "2147483647", "99999999999", "F5",   "f5",  "1,5", "+",
                                        "509  0  0",  "abcdefghi",   "Opto", "x"};
    // One object each, written once at the end, so that the loop stays in memory.
    TNewIniFile ini(dir.file("random.qzc"));
    TNewIniFile out(dir.file("out.qzc"));
    for (unsigned seed = 1; seed <= 150; ++seed) {
        // Each round is seeded with its own number, and every failure reports the seed, so a
        // failing section can be rebuilt.
        std::mt19937 rng(seed);
        std::string lines;
        for (const std::string& key : keys) {
            // About a third of the keys are left out. A quarter of the rest get up to 11 random
            // printable ASCII characters, 0x20 to 0x7E.
            if (rng() % 3 == 0) continue;
            std::string value;
            if (rng() % 4 == 0) {
                const std::size_t n = rng() % 12;
                for (std::size_t i = 0; i < n; ++i) value += static_cast<char>(0x20 + rng() % 0x5F);
            } else {
                value = pool[rng() % pool.size()];
            }
            lines += key + "=" + value + "\r\n";
        }
        // The section is erased before the new bytes are loaded, so no key from the previous round
        // is left in it.
        ini.EraseSection("COM_1");
        ini.LoadFromBytes("[COM_1]\r\n" + lines);
        auto d = Make(itRS232);
        const tDeviceLoadResult r = d->LoadFromOpenIni(ini, false, ctx);
        // Random text may fail to convert, but the load must never end in any other status.
        ASSERT_TRUE(r.status == tDeviceLoadResult::Loaded || r.status == tDeviceLoadResult::ConversionError)
            << seed;
        for (const tFunctionBinding& b : d->Bindings) {
            EXPECT_TRUE(IsMemberOrdinal<tAnforderFkt>(b.Fkt)) << seed;
            // 0: a keyboard row without a key.
            EXPECT_TRUE(b.TasteKeyb == 0 || IsRequestKeyIndex(b.TasteKeyb)) << seed;
        }
        EXPECT_TRUE(IsMemberOrdinal<tMwZielAppl>(d->MwZielAppl)) << seed;
        EXPECT_GE(d->MwBoxZielTypeIdx, 0);
        EXPECT_LT(d->MwBoxZielTypeIdx, kBoxCount);
        EXPECT_GE(d->MwXlsZielCycleCnt, 1);
        EXPECT_LE(d->MwXlsZielCycleCnt, kMaxXlsCycles);
        EXPECT_GE(d->MwXlsZielActCycle, 0);
        EXPECT_LT(d->MwXlsZielActCycle, kMaxXlsCycles);
        EXPECT_GE(d->ANT_FreqChannelIdx, 0);
        EXPECT_LE(d->ANT_FreqChannelIdx, 2);
        for (const rMwXlsZielCycle& c : d->MwXlsZielCycle)
            EXPECT_TRUE(IsMemberOrdinal<tMwXlsZielSuccess>(c.Success));
        // Whatever the description key holds, some description is always chosen.
        ASSERT_NE(d->DeviceDescr, nullptr);
        // And the device saves again.
        d->SaveToOpenIni(out);
    }
}

// A data folder made on a file system that ignores case has "DAT/" where
// the program composes "dat/": the file names a device composes or reads
// are spelled as the folder has them, so what the dialog shows, where its
// chooser opens and where values are written are one folder.
TEST(TargetPaths, FollowTheSpellingOfTheDataFolder) {
    TempDir dir;
    // The folder on disk is spelled "DAT/Linie2" and the template "default.XLT", unlike the "dat/"
    // and "Default.xlt" the program composes.
    std::filesystem::create_directories(dir.file("DAT/Linie2"));
    writeBytes(dir.file("default.XLT"), "x");
    const std::string data = dir.path() + "/";
    FakeDeviceContext ctx(data);
    FakeLink link;
    tDevice d(itRS232, tLinkRef{&link, {}}, 0, 1, ctx);
    d.SetDefaults(ctx);
    // Device index 1 gives "Device2.txt", placed in the folder as it is spelled on disk.
    EXPECT_EQ(d.MwTxtZielFile, data + "DAT/Device2.txt");
    EXPECT_EQ(d.MwXlsZielFile, data + "DAT/Quorix.xls");
    EXPECT_EQ(d.MwXlsZielVorlage, data + "default.XLT");

    // Stored in another spelling (by hand, or before the folder was made).
    TNewIniFile ini(dir.file("s.qzc"));
    d.SaveToOpenIni(ini);
    // Written after the save, in spellings that differ from the disk. "dat/LINIE2" maps part by
    // part onto the existing "DAT/Linie2", while "Dat/Neu" becomes "DAT/Neu" with "Neu" kept as
    // written.
    ini.WriteString(d.IniBlockName(), "MwTxtZielFile", data + "dat/LINIE2/Werte.txt");
    ini.WriteString(d.IniBlockName(), "MwXlsZielFile", data + "Dat/Neu/Buch.xls");
    tDevice back(itRS232, tLinkRef{&link, {}}, 0, 1, ctx);
    ASSERT_EQ(back.LoadFromOpenIni(ini, false, ctx).status, tDeviceLoadResult::Loaded);
    EXPECT_EQ(back.MwTxtZielFile, data + "DAT/Linie2/Werte.txt");
    EXPECT_EQ(back.MwXlsZielFile, data + "DAT/Neu/Buch.xls") << "a folder not made yet keeps its spelling";
}

}  // namespace
}  // namespace quorix::test
