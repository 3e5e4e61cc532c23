// A device's section of a station file (and of the temporary station file
// and DEVICE.TMP): every key, in the order the file has always had them.

#include <algorithm>
#include <filesystem>
#include <string>

#include "engine/device/Device.h"
#include "engine/device/RequestKeys.h"
#include "foundation/CodePage.h"
#include "foundation/DiagLog.h"
#include "foundation/NewIniFile.h"
#include "foundation/PathResolver.h"

namespace quorix {

namespace {

constexpr int kLastXlsCycle = kMaxXlsCycles - 1;

// Key names of one spreadsheet cycle, in the order they are written.
constexpr std::array<std::string_view, 6> kCycleKeys{
    "MwXlsZielTable",     "MwXlsZielColRow",    "MwXlsZielStartRowCol",
    "MwXlsZielEndColRow", "MwXlsZielEndRowCol", "MwXlsZielSuccess",
};

std::string Key(std::string_view a, std::string_view b) {
    return std::string(a) + std::string(b);
}
std::string Key(std::string_view a, int n) {
    return std::string(a) + std::to_string(n);
}

bool WritesDeviceDescription(tInterfaceType_ kind) {
    return kind == itRS232 || kind == itANT_ || kind == itFM2 || kind == itBlueDat || kind == itBThCom;
}

bool FileExistsResolved(const std::string& dataFolder, const std::string& path) {
    const auto resolved = PathResolver::resolve(dataFolder, path);
    if (!resolved) return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(*resolved, ec);
}

// Reads one section with the defaults of each key.
class SectionReader {
  public:
    SectionReader(TNewIniFile& ini, std::string section) : ini_(ini), section_(std::move(section)) {}

    std::string S(std::string_view key, std::string_view def) const {
        return ini_.ReadString(section_, key, def);
    }
    int I(std::string_view key, int def) const { return ini_.ReadInteger(section_, key, def); }
    bool B(std::string_view key, bool def) const { return ini_.ReadBool(section_, key, def); }
    bool Has(std::string_view key) const {
        const auto* list = ini_.GetSectionList(section_);
        std::size_t index = 0;
        return list != nullptr && TNewIniFile::Find(*list, key, index);
    }
    const std::string& Section() const { return section_; }

  private:
    TNewIniFile& ini_;
    std::string section_;
};

class SectionWriter {
  public:
    SectionWriter(TNewIniFile& ini, std::string section) : ini_(ini), section_(std::move(section)) {}

    // Values never carry line breaks into the file.
    void S(std::string_view key, std::string_view value) {
        ini_.WriteString(section_, key, CleanIniValue(value));
    }
    void I(std::string_view key, std::int64_t value) {
        // Unsigned fields are stored as the signed 32-bit number of their bits,
        // as existing files hold them.
        ini_.WriteInteger(section_, key, static_cast<std::int32_t>(value));
    }
    void B(std::string_view key, bool value) { ini_.WriteBool(section_, key, value); }
    void Delete(std::string_view key) { ini_.DeleteKey(section_, key); }

  private:
    TNewIniFile& ini_;
    std::string section_;
};

// Notes a stored number that does not convert. The key keeps its default and
// the load goes on: stopping here would leave the rest of this device (and,
// in a station file, the devices after it) at defaults that the next save
// would write over what the operator stored.
void NoteConversionError(tDeviceLoadResult& result, const std::string& section, std::string_view key,
                         std::string_view text) {
    std::string message =
        "[" + section + "] " + std::string(key) + "=" + std::string(text) + ": not a number, default taken";
    FrmDiag().AddLog(message);
    if (result.status != tDeviceLoadResult::ConversionError) {
        result.status = tDeviceLoadResult::ConversionError;
        result.Error = std::move(message);
    }
}

}  // namespace

void tDevice::SaveToOpenIni(TNewIniFile& ini) const {
    SectionWriter w(ini, IniBlockName());

    if (WritesDeviceDescription(InterfaceType_)) w.S("DeviceDescription", DeviceDescription);
    w.S("DeviceName", DeviceName);
    w.S("DeviceType", DeviceType.Get());
    w.I("ANT_DeviceNo", ANT_DeviceNo_);
    w.I("TypeID", TypeID);
    w.I("ANT_RfFreqChannelIdx", ANT_FreqChannelIdx);
    w.I("ANT_SavedMessplatz", ANT_SavedMessplatz);
    w.B("ANT_ECO", ANT_ECO);
    w.I("Firmware", Firmware);
    w.I("GeraeteOption", GeraeteOption);
    w.I("FM2_FreqChannelIdx", FM2_FreqChannelIdx);
    w.I("BlueDat_FreqChannelIdx", BlueDat_FreqChannelIdx);

    for (std::size_t f = 0; f < Bindings.size(); ++f) {
        const std::string_view name = DeviceFunctionNames[f];
        const tFunctionBinding& b = Bindings[f];
        w.I(Key(name, "Type"), b.Fkt);
        w.I(Key(name, "TasteKeyb"), b.TasteKeyb);
        w.S(Key(name, "SerNrKZI"), ansiToUtf8(b.SerNrSwitch));
        if (f == dfAnforder) {
            w.I("AnforderTicksTimer", AnforderTicksTimer);
            w.B("AnforderCycle", AnforderCycle);
            w.I("AnforderCycleIdx", AnforderCycleIdx[0]);
            w.I("AnforderCycleIdx1", AnforderCycleIdx[1]);
            w.I("AnforderCycleIdx2", AnforderCycleIdx[2]);
            w.I("RequestTimeout", RequestTimeout);
        } else if (f == dfStartStop) {
            w.I("SchalterCycleCount", SchalterCycleCount);
            w.I("SchalterCycleIdx", SchalterCycleIdx);
        } else if (f == dfMaxMin) {
            w.B("MaxMinAnforder", MaxMinAnforder);
        }
    }

    w.I("MwZielAppl", MwZielAppl);
    w.S("MwTxtZielFile", MwTxtZielFile);
    w.I("MwBoxZielTypeIdx", MwBoxZielTypeIdx);
    for (int i = 0; i < kBoxCount; ++i)
        w.I(Key("MwBoxChannel", i), MwBoxChannel[static_cast<std::size_t>(i)]);
    w.B("MwXlsZielVorlageSlct", MwXlsZielVorlageSlct);
    w.S("MwXlsZielFile", MwXlsZielFile);
    w.S("MwXlsZielVorlage", MwXlsZielVorlage);
    w.B("MwXlsZielColRowSlct", MwXlsZielColRowSlct);
    w.B("MwXlsZielZusatzColRowSlct", MwXlsZielZusatzColRowSlct);
    w.I("MwXlsZielCycleCnt", MwXlsZielCycleCnt);

    // Cycles 0 to the count, one more than are in use, but never past the
    // last cycle of the table.
    const int lastWritten = std::clamp(MwXlsZielCycleCnt, 0, kLastXlsCycle);
    for (int i = 0; i <= lastWritten; ++i) {
        const rMwXlsZielCycle& c = MwXlsZielCycle[static_cast<std::size_t>(i)];
        const std::string suffix = CycleKeySuffix(i);
        w.S(Key(kCycleKeys[0], suffix), c.Table);
        w.I(Key(kCycleKeys[1], suffix), c.ColRow);
        w.I(Key(kCycleKeys[2], suffix), c.StartRowCol);
        w.I(Key(kCycleKeys[3], suffix), c.EndColRow);
        w.I(Key(kCycleKeys[4], suffix), c.EndRowCol);
        w.I(Key(kCycleKeys[5], suffix), c.Success);
    }
    // Cycles not written must come back with their defaults, not with what
    // an earlier save with more cycles left in the same section.
    for (int i = lastWritten + 1; i <= kLastXlsCycle; ++i) {
        const std::string suffix = CycleKeySuffix(i);
        for (std::string_view key : kCycleKeys) w.Delete(Key(key, suffix));
    }

    w.I("MwXlsZielActCycle", MwXlsZielActCycle);
    w.I("MwXlsZielActColRow", MwXlsZielActColRow);
    w.I("MwXlsZielActRowCol", MwXlsZielActRowCol);
    w.S("LastXlsFile", LastXlsFile);
    w.S("ExcelBookIdS", ExcelBookIdS);
    w.B("MwKeybdColRowSelect", MwKeybdColRowSelect);
    w.B("MwKeybdColSelect", MwKeybdColSelect);
    for (int g = 0; g < kEndKeyGroups; ++g) {
        w.I(Key("MwKeybdEndCnt", g), MwKeybdEndCnt[static_cast<std::size_t>(g)]);
        w.S(Key("MwKeybdEnd", g), EndKeyText(MwKeybdEnd[static_cast<std::size_t>(g)]));
    }
    w.S("MwKeybdDecSep", ansiToUtf8(std::string(1, MwKeybdDecSep)));
    w.B("MwKeybdInOrder", MwKeybdInOrder);
    w.I("MwKeybdOrderNumber", MwKeybdOrderNumber);
    w.I("IdTeileNr", IdTeileNr);
    w.I("IdSerienNr", IdSerienNr);
    w.I("ViewPos", ViewPos);
}

tDeviceLoadResult tDevice::LoadFromOpenIni(TNewIniFile& ini, bool tmp, tDeviceContext& context) {
    SectionReader r(ini, IniBlockName());
    if (tmp && !ini.SectionExists(r.Section())) return {tDeviceLoadResult::SectionMissing, {}};
    tDeviceLoadResult result;

    const tDeviceCatalogue& catalogue = context.Catalogue();
    const int linkIndex = this->LinkIndex();

    // Description.
    switch (InterfaceType_) {
        case itRS232:
        case itANT_:
        case itBThCom: {
            DeviceDescription = r.S("DeviceDescription", InterfaceType_ == itANT_ ? "RF" : "UNDEF");
            const int index = catalogue.FindIndex(InterfaceType_, DeviceDescription);
            SetDescription(catalogue, index);
            if (index > 0 && DeviceDescr != nullptr) DeviceDescription = DeviceDescr->Data.KabelKennung;
            break;
        }
        case itFM2:
        case itBlueDat:
        case itSteute: {
            const char* def = InterfaceType_ == itFM2 ? "FM2" : InterfaceType_ == itBlueDat ? "BD" : "ST";
            DeviceDescription = r.S("DeviceDescription", def);
            SetDescription(catalogue, 1);
            break;
        }
        default:
            break;  // FTDI cables have theirs from the rebuild
    }

    DeviceName = r.S("DeviceName", DeviceName);
    DeviceType = r.S("DeviceType", "...");
    if (InterfaceType_ == itANT_)
        ANT_DeviceNo_ = static_cast<std::uint16_t>(r.I("ANT_DeviceNo", linkIndex + 1));
    // Stored as a byte: a missing key gives 255. Older ANT sections kept the
    // type id under a key of their own.
    if (InterfaceType_ == itANT_ && !r.Has("TypeID"))
        TypeID = static_cast<std::uint8_t>(r.I("ANT_TypeID", 1));
    else
        TypeID = static_cast<std::uint8_t>(r.I("TypeID", -1));
    // The frequency indexes select entries of small tables; a stored value
    // outside them is taken as the nearest entry.
    ANT_FreqChannelIdx = std::clamp(r.I("ANT_RfFreqChannelIdx", 0), 0, 2);
    if (InterfaceType_ == itANT_) ANT_SavedMessplatz = r.I("ANT_SavedMessplatz", context.Messplatz());
    ANT_ECO = r.B("ANT_ECO", false);
    Firmware = r.I("Firmware", 0);
    GeraeteOption = static_cast<std::uint8_t>(r.I("GeraeteOption", 0));
    FM2_FreqChannelIdx = std::clamp(r.I("FM2_FreqChannelIdx", 0), 0, kRadioChannelCount - 1);
    BlueDat_FreqChannelIdx = std::clamp(r.I("BlueDat_FreqChannelIdx", 0), 0, kRadioChannelCount - 1);
    if (InterfaceType_ == itFM2) FM2DeviceNo = static_cast<std::uint16_t>(r.I("FM2DeviceNo", linkIndex + 1));
    if (InterfaceType_ == itBlueDat)
        BlueDatDeviceNo = static_cast<std::uint16_t>(r.I("BlueDatDeviceNo", linkIndex + 1));

    // Bindings.
    const bool noRequest = NoRequest(context);
    for (std::size_t f = 0; f < Bindings.size(); ++f) {
        const std::string_view name = DeviceFunctionNames[f];
        tFunctionBinding& b = Bindings[f];
        // A number that names no trigger gives none.
        b.Fkt = FromOrdinal<tAnforderFkt>(r.I(Key(name, "Type"), 0)).value_or(affNone);
        if (f == dfAnforder && noRequest) b.Fkt = affNone;

        const std::string keyName = Key(name, "TasteKeyb");
        const std::string keyText = r.S(keyName, "F2");
        int keyIndex = 1;
        if (KeyIndexFromText(keyText, keyIndex) == tKeyTextResult::ConversionError) {
            NoteConversionError(result, r.Section(), keyName, keyText);
            KeyIndexFromText("F2", keyIndex);
        }
        // The index selects one of the request keys; 0 is a keyboard-bound
        // row left without a key (the dialog's duplicate rule emptied it)
        // and stays none: read back as F1 it would bind a key nobody chose.
        b.TasteKeyb = keyIndex == 0 ? 0 : std::clamp(keyIndex, kFirstRequestKey, kLastRequestKey);
        b.SerNrSwitch = utf8ToAnsi(r.S(Key(name, "SerNrKZI"), ""));

        if (f == dfAnforder) {
            AnforderTicksTimer = static_cast<std::uint32_t>(r.I("AnforderTicksTimer", 10000));
            AnforderCycle = r.B("AnforderCycle", false);
            AnforderCycleIdx[0] = r.I("AnforderCycleIdx", AnforderCycleIdx[0]);
            AnforderCycleIdx[1] = r.I("AnforderCycleIdx1", AnforderCycleIdx[1]);
            AnforderCycleIdx[2] = r.I("AnforderCycleIdx2", AnforderCycleIdx[2]);
            RequestTimeout = r.I("RequestTimeout", 30);
        } else if (f == dfStartStop) {
            SchalterCycleCount = r.I("SchalterCycleCount", 1);
            (void)r.I("SchalterCycleIdx", 0);
            SchalterCycleIdx = 0;  // a switch cycle starts from its first position
        } else if (f == dfMaxMin) {
            MaxMinAnforder = r.B("MaxMinAnforder", false);
        }
    }

    // Value target.
    MwZielAppl = FromOrdinal<tMwZielAppl>(r.I("MwZielAppl", zaExcel)).value_or(zaNone);
    const std::string data = context.DataFolder();
    // Every file name read or composed here is spelled once as the file
    // system has it, so what the dialog shows and its chooser opens is the
    // file values are written to.
    MwTxtZielFile = CaseResolvedPath(
        r.S("MwTxtZielFile", data + "dat/Device" + std::to_string(LstDeviceIndex + 1) + ".txt"));
    MwBoxZielTypeIdx = std::clamp(r.I("MwBoxZielTypeIdx", 0), 0, kBoxCount - 1);
    // Older files kept one channel for all boxes.
    const int legacyChannel = r.I("MwBoxChannel", 0);
    MwBoxChannel[0] = legacyChannel;
    for (int i = 0; i < kBoxCount; ++i)
        MwBoxChannel[static_cast<std::size_t>(i)] = r.I(Key("MwBoxChannel", i), legacyChannel);
    MwXlsZielVorlageSlct = r.B("MwXlsZielVorlageSlct", true);
    MwXlsZielFile = CaseResolvedPath(r.S("MwXlsZielFile", data + "dat/Quorix.xls"));
    MwXlsZielVorlage = CaseResolvedPath(r.S("MwXlsZielVorlage", data + "Default.xlt"));
    if (!FileExistsResolved(data, MwXlsZielVorlage))
        MwXlsZielVorlage = CaseResolvedPath(data + "dat/Default.xlt");
    MwXlsZielColRowSlct = r.B("MwXlsZielColRowSlct", true);
    MwXlsZielZusatzColRowSlct = r.B("MwXlsZielZusatzColRowSlct", false);
    // The count is the number of cycles in use and never exceeds the table.
    MwXlsZielCycleCnt = std::clamp(r.I("MwXlsZielCycleCnt", 1), 1, kMaxXlsCycles);

    // A switch keeps its cycles.
    if (IsGauge()) {
        MwXlsZielCycle[0].ColRow = -1;
        for (int i = 0; i < kMaxXlsCycles; ++i) {
            rMwXlsZielCycle& c = MwXlsZielCycle[static_cast<std::size_t>(i)];
            const std::string suffix = CycleKeySuffix(i);
            c.Table = r.S(Key(kCycleKeys[0], suffix), "Tabelle1");
            c.ColRow = r.I(Key(kCycleKeys[1], suffix), MwXlsZielCycle[0].ColRow);
            if (i == 0 && c.ColRow > context.MaxColRow()) context.SetMaxColRow(c.ColRow);
            c.StartRowCol = r.I(Key(kCycleKeys[2], suffix), 1);
            c.EndColRow = r.I(Key(kCycleKeys[3], suffix), 100);
            c.EndRowCol = r.I(Key(kCycleKeys[4], suffix), 100);
            c.Success = FromOrdinal<tMwXlsZielSuccess>(r.I(Key(kCycleKeys[5], suffix), 0)).value_or(zsEnd);
        }
    }
    // The current cycle indexes the cycle table.
    MwXlsZielActCycle = std::clamp(r.I("MwXlsZielActCycle", 0), 0, kLastXlsCycle);
    MwXlsZielActColRow = r.I("MwXlsZielActColRow", MwXlsZielCycle[0].ColRow);
    MwXlsZielActRowCol = r.I("MwXlsZielActRowCol", MwXlsZielCycle[0].StartRowCol);
    LastXlsFile = r.S("LastXlsFile", "");
    ExcelBookIdS = r.S("ExcelBookIdS", "");

    // Keyboard.
    MwKeybdColRowSelect = r.B("MwKeybdColRowSelect", false);
    MwKeybdColSelect = r.B("MwKeybdColSelect", false);
    constexpr std::array<tEndKeyGroup, kEndKeyGroups> kEndKeyDefaults{
        tEndKeyGroup{kEndKeyTab, 0, 0}, tEndKeyGroup{kEndKeyEnter, 0, 0}, tEndKeyGroup{0, 0, 0}};
    for (std::size_t g = 0; g < kEndKeyGroups; ++g) {
        MwKeybdEndCnt[g] = r.I(Key("MwKeybdEndCnt", static_cast<int>(g)), 1);
        MwKeybdEnd[g] = {0, 0, 0};
        const std::string keyName = Key("MwKeybdEnd", static_cast<int>(g));
        const std::string text = r.S(keyName, "");
        switch (EndKeysFromText(text, MwKeybdEnd[g])) {
            case tEndKeyTextResult::Ok:
                break;
            case tEndKeyTextResult::NotNineChars:
                MwKeybdEnd[g] = kEndKeyDefaults[g];
                break;
            case tEndKeyTextResult::ConversionError:
                NoteConversionError(result, r.Section(), keyName, text);
                MwKeybdEnd[g] = kEndKeyDefaults[g];
                break;
        }
    }
    const std::string decSep = utf8ToAnsi(r.S("MwKeybdDecSep", ","));
    if (decSep.size() == 1) MwKeybdDecSep = decSep[0];
    MwKeybdInOrder = r.B("MwKeybdInOrder", false);
    MwKeybdOrderNumber = r.I("MwKeybdOrderNumber", 1);

    // A gauge that reports its identity itself is not overruled by the file,
    // nor is the operator in service mode.
    if (CanId() == ciNone && !context.Service()) {
        IdTeileNr = static_cast<std::uint32_t>(r.I("IdTeileNr", 0));
        IdSerienNr = static_cast<std::uint32_t>(r.I("IdSerienNr", 0));
    }
    ViewPos = r.I("ViewPos", ViewPos);

    SetPars(context);
    return result;
}

}  // namespace quorix
