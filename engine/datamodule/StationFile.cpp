// The station file of the data module: [DEFAULT] (COM search switches, the
// emulated boxes, the global spreadsheet settings, the counts of the link
// kinds), one section per link object and one per device. A tear-down of
// the device set writes the running configuration to QZC.TMP in the data
// folder; the next build reads it over the station file.

#include <algorithm>
#include <filesystem>
#include <string>

#include "engine/box/StationBoxKeys.h"
#include "engine/datamodule/TD.h"
#include "foundation/DiagLog.h"
#include "foundation/NewIniFile.h"
#include "foundation/PathResolver.h"
#include "foundation/PgIniFile.h"
#include "links/serial/ComPortMapFile.h"

namespace quorix {

namespace {

constexpr std::string_view kDefault = "DEFAULT";
// A count from the file is outside input: more links than any receiver can
// serve would only make empty devices.
constexpr int kMaxLinksOfAKind = 256;

int LinkCount(const TNewIniFile& ini, std::string_view key) {
    const int n = ini.ReadInteger(kDefault, key, 0);
    if (n < 0 || n > kMaxLinksOfAKind) {
        FrmDiag().AddLog("Station file: " + std::string(key) + " " + std::to_string(n) + " out of range, " +
                         std::to_string(std::clamp(n, 0, kMaxLinksOfAKind)) + " used");
    }
    return std::clamp(n, 0, kMaxLinksOfAKind);
}

bool HasKey(TNewIniFile& ini, std::string_view section, std::string_view key) {
    const auto* list = ini.GetSectionList(section);
    std::size_t index = 0;
    return list != nullptr && TNewIniFile::Find(*list, key, index);
}

// Closes a station file opened only to be read: what the reading changed
// is dropped, so the file is never written (nor made when it was missing).
struct StationCloser {
    bool readOnly = false;
    void operator()(tPgIniFile* ini) const {
        if (readOnly) ini->DiscardChanges();
        delete ini;
    }
};
using StationIni = std::unique_ptr<tPgIniFile, StationCloser>;

// A station held in memory: read from `bytes` (empty: none), never written.
StationIni HeldStation(const std::string& bytes) {
    // Named after no file: nothing is loaded, and the closer drops what
    // was put in.
    StationIni ini(new tPgIniFile(std::string()), StationCloser{true});
    ini->LoadFromBytes(bytes);
    return ini;
}

// Opens a station file; a file that exists but cannot be read gives nothing
// (logged), and the caller goes on with what it has. Read-only, a missing
// file gives nothing too. With `held` the running configuration that could
// not be written stands in for the file.
StationIni OpenStation(const std::string& path, bool readOnly, const std::string* held = nullptr) {
    if (held != nullptr) return HeldStation(*held);
    std::error_code ec;
    if (readOnly && !std::filesystem::exists(path, ec)) return StationIni(nullptr, StationCloser{readOnly});
    try {
        return StationIni(new tPgIniFile(path), StationCloser{readOnly});
    } catch (const IniReadError& e) {
        FrmDiag().AddLog("Station file not readable: " + path + ": " + e.what());
        return StationIni(nullptr, StationCloser{readOnly});
    }
}

}  // namespace

std::string TD::TmpQzcFileName() const {
    return env_.dataDir + "QZC.TMP";
}

bool TD::SaveQzcToIni(bool tmp, bool replace) {
    if (env_.readOnly) return false;
    const std::string path = QzcPath(tmp);
    // A save asked for in one of the build's waits (the close's question
    // answered then) would put devices without their station settings in
    // place of the stored ones.
    if (building_) {
        reportSaveFailure(path, "the device set is being built", false,
                          translator_->Translate("~die Geräte werden gerade aufgebaut", "_"));
        return false;
    }
    auto ini = OpenStation(path, env_.readOnly);
    if (!ini && tmp) {
        // An unreadable temporary file holds nothing worth keeping.
        std::error_code ec;
        std::filesystem::remove(path, ec);
        ini = OpenStation(path, env_.readOnly);
    }
    if (!ini) {
        if (tmp) holdUnsavedTmp();
        reportSaveFailure(path, "not readable", tmp, translator_->Translate("~nicht lesbar", "_"));
        return false;
    }
    if (tmp || replace) {
        // The temporary file (and a replaced one) holds exactly the running
        // configuration. It is emptied in memory, not deleted: a write that
        // fails keeps the previous one whole.
        while (!ini->Sections().empty()) ini->EraseSection(ini->Sections().front().Name);
    }
    writeStation(*ini);
    if (!ini->FlushBuffer()) {
        const std::string why = ini->LastError();
        const std::string shownWhy = Texts.FileFailureText(ini->LastFailure());
        // The file stays as it was: nothing is written when the object goes.
        ini->DiscardChanges();
        if (tmp) unsavedTmp_ = ini->ToFileBytes();
        reportSaveFailure(path, why, tmp, shownWhy);
        return false;
    }
    if (tmp) unsavedTmp_.reset();
    return true;
}

void TD::holdUnsavedTmp() {
    auto ini = HeldStation({});
    writeStation(*ini);
    unsavedTmp_ = ini->ToFileBytes();
}

void TD::writeStation(tPgIniFile& ini) const {
    ini.WriteBool(kDefault, "ShowCom1", Settings.ShowCom[0]);
    ini.WriteBool(kDefault, "ShowCom2", Settings.ShowCom[1]);
    WriteStationBoxes(ini, Settings);
    ini.WriteBool(kDefault, "XlsGlobSlct", XlsGlobSlct);
    ini.WriteBool(kDefault, "XlsGlobVorlageSlct", XlsGlobVorlageSlct);
    ini.WriteString(kDefault, "XlsGlobVorlage", XlsGlobVorlage);
    ini.WriteString(kDefault, "XlsGlobFile", XlsGlobFile);
    for (int i = 0; i < LstDevices.Count(); ++i) LstDevices.At(i).SaveToOpenIni(ini);

    ini.WriteInteger(kDefault, "AntDeviceCount", static_cast<std::int32_t>(LstANTDevices_.size()));
    for (const auto& link : LstANTDevices_) link->SaveToIni(ini);
    ini.WriteInteger(kDefault, "FM2DeviceCount", static_cast<std::int32_t>(LstFM2Devices.size()));
    for (const auto& link : LstFM2Devices) link->SaveToIni(ini);
    // Without the binding no blue-DAT link was loaded: the count the file
    // holds stays, so that a run without it costs no stored links.
    if (blueDatLib_) {
        ini.WriteInteger(kDefault, "BlueDatDeviceCount", static_cast<std::int32_t>(LstBlueDatDevices.size()));
        for (const auto& link : LstBlueDatDevices) link->SaveToIni(ini);
    }
    ini.WriteInteger(kDefault, "SteuteDeviceCount", static_cast<std::int32_t>(LstSteuteDevices.size()));
    for (const auto& link : LstSteuteDevices) link->SaveToIni(ini);
    ini.WriteInteger(kDefault, "BThComDeviceCount", static_cast<std::int32_t>(LstBThComDevices.size()));
    for (const auto& link : LstBThComDevices) link->SaveToIni(ini);
}

void TD::reportSaveFailure(const std::string& path, const std::string& why, bool keptInMemory,
                           const std::string& shownWhy) {
    // At the program's end nothing is kept in memory for long: the process
    // ends, and the next start builds the set from the station file.
    const bool lost = keptInMemory && programEnds_;
    FrmDiag().AddLog("File not written: " + path + ": " + why +
                     (lost           ? "; the running configuration is lost with the program's end"
                      : keptInMemory ? "; the running configuration is kept for the next build"
                                     : ""));
    std::string text = SaveFailureText(path, shownWhy.empty() ? why : shownWhy);
    if (lost) {
        endNotice_ = text + "\n" +
                     translator_->Translate(
                         "~Die Einstellungen der laufenden Geräte gehen mit dem Programmende verloren.", "_");
        return;
    }
    if (env_.messageBoxes == nullptr) return;
    // The operator must know that the devices are set up again as they
    // run now, though the file on disk is older.
    if (keptInMemory)
        text += "\n" +
                translator_->Translate(
                    "~Die Einstellungen der laufenden Geräte bleiben für den nächsten Aufbau erhalten.", "_");
    env_.messageBoxes->ShowMsgDlg(text);
}

void TD::ShowOperatorMessage(const std::string& text) {
    FrmDiag().AddLog(text);
    if (env_.messageBoxes != nullptr) env_.messageBoxes->ShowMsgDlg(text);
}

std::string TD::SaveFailureText(const std::string& path, const std::string& why) const {
    return translator_->Translate("~Datei nicht gespeichert!", "_") + "\n" + path + "\n" + why;
}

std::string TD::SaveFailureText(const std::string& path, const ComPortMapRefusal& why) const {
    using Kind = ComPortMapRefusal::Kind;
    const auto tr = [this](std::string_view source) { return translator_->Translate(source, "_"); };
    switch (why.kind) {
        case Kind::NoSuchComNumber:
            return SaveFailureText(path, tr("~Keine gültige COM-Nummer:") + " " + why.detail);
        case Kind::NotAbsolutePath:
            return SaveFailureText(path, tr("~Kein absoluter Pfad:") + " " + why.detail);
        case Kind::NoComNumberFree:
            return SaveFailureText(path, tr("~Keine COM-Nummer ist frei"));
        case Kind::FileError:
            if (why.file) return SaveFailureText(path, why.file);
            break;
    }
    return SaveFailureText(path, why.text);
}

std::string TD::SaveFailureText(const std::string& path, const FileFailure& why) const {
    return SaveFailureText(path, Texts.FileFailureText(why));
}

bool TD::StationFileReadable(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return true;
    try {
        tPgIniFile ini(path);
        ini.DiscardChanges();
        return true;
    } catch (const IniReadError& e) {
        FrmDiag().AddLog("Station file not loaded: " + path + ": " + e.what() +
                         "; the running station stays");
        if (env_.messageBoxes != nullptr)
            env_.messageBoxes->ShowMsgDlg(translator_->Translate("~Datei nicht geladen!", "_") + "\n" + path +
                                          "\n" + Texts.FileFailureText(e.failure()));
        return false;
    }
}

void TD::LoadShowComFromIni() {
    for (const bool tmp : {false, true}) {
        if (tmp && !TmpSaved) break;
        // Only read: a missing file is not made here.
        auto ini = OpenStation(QzcPath(tmp), true, heldTmp(tmp));
        if (!ini) continue;
        Settings.ShowCom[0] = ini->ReadBool(kDefault, "ShowCom1", Settings.ShowCom[0]);
        Settings.ShowCom[1] = ini->ReadBool(kDefault, "ShowCom2", Settings.ShowCom[1]);
    }
}

void TD::LoadQzcFromIni(bool tmp) {
    const std::string path = QzcPath(tmp);
    auto ini = OpenStation(path, env_.readOnly, heldTmp(tmp));
    if (!ini) return;
    Settings.ShowCom[0] = ini->ReadBool(kDefault, "ShowCom1", Settings.ShowCom[0]);
    Settings.ShowCom[1] = ini->ReadBool(kDefault, "ShowCom2", Settings.ShowCom[1]);
    // Older station files kept the global spreadsheet settings in the
    // program INI; a file that has the key keeps its value, even empty.
    const bool hasXls = HasKey(*ini, kDefault, "XlsGlobVorlage");
    XlsGlobSlct = ini->ReadBool(kDefault, "XlsGlobSlct", true);
    XlsGlobVorlageSlct = ini->ReadBool(kDefault, "XlsGlobVorlageSlct", true);
    XlsGlobVorlage = ini->ReadString(kDefault, "XlsGlobVorlage", "");
    XlsGlobFile = CaseResolvedPath(
        ini->ReadString(kDefault, "XlsGlobFile", env_.dataDir + "dat/" + env_.productName + ".xls"));
    ReadStationBoxes(*ini, Settings);

    SetMaxColRow(0);
    for (int i = 0; i < LstDevices.Count(); ++i) {
        tDevice& device = LstDevices.At(i);
        try {
            const tDeviceLoadResult r = device.LoadFromOpenIni(*ini, tmp, *this);
            if (r.status == tDeviceLoadResult::ConversionError || r.status == tDeviceLoadResult::FileError)
                FrmDiag().AddLog("Station file " + path + ": section " + device.IniBlockName() + ": " +
                                 r.Error);
        } catch (const std::exception& e) {
            // One bad section must not cost the devices after it their
            // settings.
            FrmDiag().AddLog("Station file " + path + ": section " + device.IniBlockName() +
                             " not read: " + e.what());
        }
    }
    for (int i = 0; i < LstDevices.Count(); ++i) LstDevices.At(i).CtrlColRow(*this);
    ini.reset();

    if (!hasXls && !tmp) {
        auto program = OpenStation(env_.iniName, env_.readOnly);
        if (!program) return;
        XlsGlobSlct = program->ReadBool(kDefault, "XlsGlobSlct", true);
        XlsGlobVorlageSlct = program->ReadBool(kDefault, "XlsGlobVorlageSlct", true);
        XlsGlobVorlage =
            CaseResolvedPath(program->ReadString(kDefault, "XlsGlobVorlage", env_.dataDir + "Default.xlt"));
        XlsGlobFile = CaseResolvedPath(
            program->ReadString(kDefault, "XlsGlobFile", env_.dataDir + "dat/" + env_.productName + ".xls"));
    }
}

void TD::LoadAntDevicesFromIni(bool tmp) {
    auto ini = OpenStation(QzcPath(tmp), env_.readOnly, heldTmp(tmp));
    if (!ini) return;
    for (int i = 0; i < tAntUSBSticks::kSlots; ++i)
        if (tAntUSBStick* stick = antSticks().Get(i)) stick->ClearAllAssigments();
    const int n = LinkCount(*ini, "AntDeviceCount");
    for (int i = 0; i < n; ++i) {
        LstANTDevices_.push_back(std::make_unique<tAntDevice>(i, i + LstDevices.Count(), antSticks()));
        LstANTDevices_.back()->LoadFromIni(*ini);
    }
}

void TD::LoadFM2DevicesFromIni(bool tmp) {
    auto ini = OpenStation(QzcPath(tmp), env_.readOnly, heldTmp(tmp));
    if (!ini) return;
    for (auto& t : LstFM2Transceivers) t->ClearAllAssigments();
    const int n = LinkCount(*ini, "FM2DeviceCount");
    for (int i = 0; i < n; ++i) {
        LstFM2Devices.push_back(std::make_unique<tFM2Device>(i, i + LstDevices.Count(), LstFM2Transceivers));
        LstFM2Devices.back()->LoadFromIni(*ini);
        // From the station file a radio gauge waits for the operator to
        // select it; the temporary file keeps what the operator chose.
        if (!tmp) LstFM2Devices.back()->OpenSelected = false;
    }
}

void TD::LoadBlueDatDevicesFromIni(bool tmp) {
    if (!blueDatLib_) return;
    auto ini = OpenStation(QzcPath(tmp), env_.readOnly, heldTmp(tmp));
    if (!ini) return;
    blueDatLib_->ClearAllAssigments();
    // A link's index names its channel (index mod 8): links beyond the
    // receiver's channels would share a channel with an earlier one.
    const int count = LinkCount(*ini, "BlueDatDeviceCount");
    const int n = std::min(count, tEliasBlueDatLib::kChannels);
    if (n < count)
        FrmDiag().AddLog("Station file: BlueDatDeviceCount " + std::to_string(count) + ", only " +
                         std::to_string(n) + " channels");
    for (int i = 0; i < n; ++i) {
        LstBlueDatDevices.push_back(std::make_unique<tBlueDatDevice>(i, i + LstDevices.Count(), blueDatLib_));
        LstBlueDatDevices.back()->LoadFromIni(*ini);
        // From the station file a radio gauge waits for the operator to
        // select it; the temporary file keeps what the operator chose.
        if (!tmp) LstBlueDatDevices.back()->OpenSelected = false;
    }
}

void TD::LoadSteuteDevicesFromIni(bool tmp) {
    auto ini = OpenStation(QzcPath(tmp), env_.readOnly, heldTmp(tmp));
    if (!ini) return;
    const int n = LinkCount(*ini, "SteuteDeviceCount");
    for (int i = 0; i < n; ++i) {
        LstSteuteDevices.push_back(std::make_unique<tSteuteDevice>(i, i + LstDevices.Count(), 0));
        LstSteuteDevices.back()->LoadFromIni(*ini);
    }
}

void TD::LoadBThComDevicesFromIni(bool tmp) {
    auto ini = OpenStation(QzcPath(tmp), env_.readOnly, heldTmp(tmp));
    if (!ini) return;
    const int n = LinkCount(*ini, "BThComDeviceCount");
    for (int i = 0; i < n; ++i) {
        LstBThComDevices.push_back(std::make_unique<tBThCom_Device>(i, i + LstDevices.Count()));
        LstBThComDevices.back()->LoadFromIni(*ini);
    }
}

}  // namespace quorix
