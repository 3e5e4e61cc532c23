#include "engine/settings/ProgramSettings.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "foundation/CodePage.h"
#include "foundation/DiagLog.h"
#include "platform/files/FolderOf.h"

namespace quorix {

namespace {

constexpr std::string_view kDefault = "DEFAULT";
constexpr std::string_view kZusatz = "Zusatzdaten";
constexpr std::string_view kUseSendKey = "UseSendKey";
constexpr std::string_view kIncome = "IncomeInspect";

std::string indexed(std::string_view key, int i) {
    return std::string(key) + std::to_string(i);
}

bool isFolder(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_directory(path, ec);
}

// Reads from the file when there is one, else gives every default; writes
// go to the file when there is one.
struct tSettingsReader {
    tPgIniFile* file;

    bool ReadBool(std::string_view section, std::string_view ident, bool def) const {
        return file ? file->ReadBool(section, ident, def) : def;
    }
    std::int32_t ReadInteger(std::string_view section, std::string_view ident, std::int32_t def) const {
        return file ? file->ReadInteger(section, ident, def) : def;
    }
    std::string ReadString(std::string_view section, std::string_view ident, std::string_view def) const {
        return file ? file->ReadString(section, ident, def) : std::string(def);
    }
    bool Has(std::string_view section, std::string_view ident) const {
        if (!file) return false;
        std::vector<std::string> keys;
        file->ReadSection(section, keys);
        return std::any_of(keys.begin(), keys.end(),
                           [&](const std::string& k) { return TNewIniFile::SameName(k, ident); });
    }
    void WriteBool(std::string_view section, std::string_view ident, bool value) const {
        if (file) file->WriteBool(section, ident, value);
    }
    void WriteInteger(std::string_view section, std::string_view ident, std::int32_t value) const {
        if (file) file->WriteInteger(section, ident, value);
    }
    void WriteString(std::string_view section, std::string_view ident, std::string_view value) const {
        if (file) file->WriteString(section, ident, value);
    }
};

}  // namespace

int SwappedYearDigits(int year) {
    const int two = ((year % 100) + 100) % 100;
    return (two % 10) * 10 + two / 10;
}

void LoadProgramSettings(tPgIniFile* file, const tSettingsPlace& place, tProgramSettings& s) {
    tSettingsReader ini{file};
    s.ShowCom[0] = ini.ReadBool(kDefault, "ShowCom1", true);
    s.ShowCom[1] = ini.ReadBool(kDefault, "ShowCom2", true);
    s.ExcelFormatNegativAngels = ini.ReadBool(kDefault, "ExcelFormatNegativAngels", true);
    ini.WriteBool(kDefault, "ExcelFormatNegativAngels", s.ExcelFormatNegativAngels);
    s.ResetWait = static_cast<std::uint32_t>(ini.ReadInteger(kDefault, "ResetWait", 5));
    ini.WriteInteger(kDefault, "ResetWait", static_cast<std::int32_t>(s.ResetWait));
    // The station number goes into every radio device number (station x 1000
    // + device), which must stay within 16 bits.
    s.Messplatz = std::clamp(ini.ReadInteger(kDefault, "Messplatz", 1), kMinMessplatz, kMaxMessplatz);
    s.RfAutoStart = ini.ReadBool(kDefault, "RfAutoStart", false);
    s.MainBigIsOpen = ini.ReadBool(kDefault, "MainBigIsOpen", false);
    s.RfAutoDisconnect = ini.ReadBool(kDefault, "RfAutoDisconnect", false);
    for (int i = 0; i < kVirtualBoxCount; ++i) {
        const auto u = static_cast<std::size_t>(i);
        s.VirtualCom[u] = ini.ReadInteger(kDefault, indexed("VirtualCom", i), i + 3);
        s.VirtualComActive[u] = ini.ReadBool(kDefault, indexed("VirtualComActive", i), false);
        s.VirtualComBoxType[u] =
            FromOrdinal<TBoxType>(ini.ReadInteger(kDefault, indexed("VirtualComBoxType", i), 0))
                .value_or(btZBox2);
        s.VirtualComSwitch[u] = utf8ToAnsi(ini.ReadString(kDefault, indexed("VirtualComBoxKZI", i), ""));
    }
    s.SignalTonMw = ini.ReadBool(kDefault, "SignaltonMw", true);
    s.SignalTonEnd = ini.ReadBool(kDefault, "SignaltonEnd", true);
    s.SignalTonMwWav = ini.ReadString(kDefault, "SignaltonMwWav", place.programDir + "Mw.Wav");
    s.SignalTonEndWav = ini.ReadString(kDefault, "SignaltonEndWav", place.programDir + "End.Wav");

    const std::string dat = place.dataDatDir.empty() ? place.dataDir + "DAT/" : place.dataDatDir;
    const std::string datFolder = dat.substr(0, dat.size() - 1);
    const std::string defaultQzc = dat + "DEFAULT.QZC";
    s.XlsZielVorlageDir = ini.ReadString(kDefault, "XlsZielVorlageDir", datFolder);
    s.XlsZielFileDir = ini.ReadString(kDefault, "XlsZielFileDir", datFolder);
    s.TxtZielFileDir = ini.ReadString(kDefault, "TxtZielFileDir", datFolder);
    s.MwXlsColInNum = ini.ReadBool(kDefault, "MwXlsColInNum", false);
    s.QzcFileName = ini.ReadString(kDefault, "QzcFileName", defaultQzc);
    // A name without a Linux folder, as one written on another platform, is
    // no place here.
    if (!isFolder(folderOf(s.QzcFileName, ""))) s.QzcFileName = defaultQzc;
    if (!isFolder(s.XlsZielVorlageDir)) s.XlsZielVorlageDir = place.dataDir;
    if (!isFolder(s.XlsZielFileDir)) s.XlsZielFileDir = datFolder;
    if (!isFolder(s.TxtZielFileDir)) s.TxtZielFileDir = datFolder;

    s.IsSuperUser = ini.ReadBool(kDefault, "IsSuperUser", true);
    {
        const bool stored = ini.Has(kDefault, "CodeWord");
        const std::string value = stored ? ini.ReadString(kDefault, "CodeWord", "") : place.defaultCodeWord;
        if (!s.CodeWord.SetStored(value)) {
            FrmDiag().AddLog("Code word could not be protected");
        } else if (!stored || !tCodeWord::IsProtectedForm(value)) {
            // Never leave the code word readable in the file.
            // Without a hash (hashing failed for lack of memory) the stored value
            // stays; an empty one would read back as an empty code word.
            if (s.CodeWord.IsSet()) ini.WriteString(kDefault, "CodeWord", s.CodeWord.Stored());
        }
    }
    s.AutoRefresh = ini.ReadBool(kDefault, "AutoRefresh", true);

    const std::string& serSection = place.exeBaseName;
    s.SavedSerNoAutoYear = ini.ReadInteger(serSection, "SavedSerNoAutoYear", 0);
    s.SavedSerNoAutoMonth = ini.ReadInteger(serSection, "SavedSerNoAutoMonth", 0);
    s.SavedSerNoAuto = static_cast<std::uint32_t>(ini.ReadInteger(serSection, "SavedSerNoAuto", 0));
    s.ActYear = SwappedYearDigits(place.now.year);
    s.ActMonth = place.now.month;
    if (s.ActYear != s.SavedSerNoAutoYear || s.ActMonth != s.SavedSerNoAutoMonth) {
        s.SavedSerNoAutoYear = s.ActYear;
        s.SavedSerNoAutoMonth = s.ActMonth;
        s.SavedSerNoAuto = static_cast<std::uint32_t>(s.ActYear) * 1000000u +
                           static_cast<std::uint32_t>(s.ActMonth) * 10000u + 1u;
    }

    s.SerNrAutoIncrement = ini.ReadBool(kDefault, "SerNrAutoIncrement", true);
    s.SerNrQRSelected = ini.ReadBool(kDefault, "SerNrQRSelected", true);
    s.KeyCodeWait = std::clamp(ini.ReadInteger(kDefault, "KeybdCodeWait_ms", 0), 0, kMaxKeyCodeWait);
    s.UseSendKey = ini.ReadBool(kUseSendKey, "UseSendKey", s.UseSendKey);

    s.ANT_GlobSlct = ini.ReadBool(kDefault, "ANT_GlobSlct", false);
    // Indexes the table of the three radio channels.
    s.ANT_GlobFreqChannelIdx =
        std::clamp(ini.ReadInteger(kDefault, "ANT_GlobFreqChannelIdx", 0), 0, kAntGlobFreqChannelCount - 1);

    s.ZusatzBeschreibung = ini.ReadBool(kZusatz, "ZusatzBeschreibung", s.ZusatzBeschreibung);
    s.ZusatzSerNr = ini.ReadBool(kZusatz, "ZusatzSerNr", s.ZusatzSerNr);
    s.ZusatzTeileNr = ini.ReadBool(kZusatz, "ZusatzTeileNr", s.ZusatzTeileNr);
    s.ZusatzDatum = ini.ReadBool(kZusatz, "ZusatzDatum", s.ZusatzDatum);
    s.ZusatzZeit = ini.ReadBool(kZusatz, "ZusatzZeit", s.ZusatzZeit);
    for (int i = 0; i < 6; ++i)
        s.ZusatzSortIdx[static_cast<std::size_t>(i)] =
            ini.ReadInteger(kZusatz, indexed("ZusatzSortIdx", i), i);
    s.ExcelExtIdx = ini.ReadInteger(kDefault, "ExcelExtIdx", s.ExcelExtIdx);

    s.IncomeInspectPath = ini.ReadString(kIncome, "ExcelTemplatePath", dat);
    if (!s.IncomeInspectPath.empty() && s.IncomeInspectPath.back() != '/' &&
        s.IncomeInspectPath.back() != '\\')
        s.IncomeInspectPath += '/';
    ini.WriteString(kIncome, "ExcelTemplatePath", s.IncomeInspectPath);
    s.IncomeInspectExt = ini.ReadString(kIncome, "ExcelTemplateExt", "XLT");
    ini.WriteString(kIncome, "ExcelTemplateExt", s.IncomeInspectExt);
    s.IncomeInspectSheet = ini.ReadInteger(kIncome, "ExcelSheet", 1);
    ini.WriteInteger(kIncome, "ExcelSheet", s.IncomeInspectSheet);
}

void SaveProgramSettings(tPgIniFile& ini, const tSettingsPlace& place, const tProgramSettings& s) {
    ini.WriteBool(kDefault, "ShowCom1", s.ShowCom[0]);
    ini.WriteBool(kDefault, "ShowCom2", s.ShowCom[1]);
    ini.WriteInteger(kDefault, "Messplatz", s.Messplatz);
    ini.WriteBool(kDefault, "RfAutoStart", s.RfAutoStart);
    ini.WriteBool(kDefault, "RfAutoDisconnect", s.RfAutoDisconnect);
    ini.WriteBool(kDefault, "MainBigIsOpen", s.MainBigIsOpen);
    for (int i = 0; i < kVirtualBoxCount; ++i) {
        const auto u = static_cast<std::size_t>(i);
        ini.WriteInteger(kDefault, indexed("VirtualCom", i), s.VirtualCom[u]);
        ini.WriteBool(kDefault, indexed("VirtualComActive", i), s.VirtualComActive[u]);
        ini.WriteInteger(kDefault, indexed("VirtualComBoxType", i), s.VirtualComBoxType[u]);
        ini.WriteString(kDefault, indexed("VirtualComBoxKZI", i), ansiToUtf8(s.VirtualComSwitch[u]));
    }
    ini.WriteBool(kDefault, "SignaltonMw", s.SignalTonMw);
    ini.WriteBool(kDefault, "SignaltonEnd", s.SignalTonEnd);
    ini.WriteString(kDefault, "SignaltonMwWav", s.SignalTonMwWav);
    ini.WriteString(kDefault, "SignaltonEndWav", s.SignalTonEndWav);
    ini.WriteString(kDefault, "XlsZielVorlageDir", s.XlsZielVorlageDir);
    ini.WriteString(kDefault, "XlsZielFileDir", s.XlsZielFileDir);
    ini.WriteString(kDefault, "TxtZielFileDir", s.TxtZielFileDir);
    ini.WriteBool(kDefault, "MwXlsColInNum", s.MwXlsColInNum);
    ini.WriteString(kDefault, "QzcFileName", s.QzcFileName);
    ini.WriteBool(kDefault, "IsSuperUser", s.IsSuperUser);
    // Without a hash (hashing failed for lack of memory) the stored value
    // stays; an empty one would read back as an empty code word.
    if (s.CodeWord.IsSet()) ini.WriteString(kDefault, "CodeWord", s.CodeWord.Stored());
    ini.WriteBool(kDefault, "AutoRefresh", s.AutoRefresh);
    const std::string& serSection = place.exeBaseName;
    ini.WriteInteger(serSection, "SavedSerNoAutoYear", s.SavedSerNoAutoYear);
    ini.WriteInteger(serSection, "SavedSerNoAutoMonth", s.SavedSerNoAutoMonth);
    ini.WriteInteger(serSection, "SavedSerNoAuto", static_cast<std::int32_t>(s.SavedSerNoAuto));
    ini.WriteBool(kDefault, "SerNrAutoIncrement", s.SerNrAutoIncrement);
    ini.WriteBool(kDefault, "SerNrQRSelected", s.SerNrQRSelected);
    ini.WriteInteger(kDefault, "KeybdCodeWait_ms", s.KeyCodeWait);
    ini.WriteBool(kUseSendKey, "UseSendKey", s.UseSendKey);
    ini.WriteBool(kDefault, "ANT_GlobSlct", s.ANT_GlobSlct);
    ini.WriteInteger(kDefault, "ANT_GlobFreqChannelIdx", s.ANT_GlobFreqChannelIdx);
    ini.WriteBool(kZusatz, "ZusatzBeschreibung", s.ZusatzBeschreibung);
    ini.WriteBool(kZusatz, "ZusatzSerNr", s.ZusatzSerNr);
    ini.WriteBool(kZusatz, "ZusatzTeileNr", s.ZusatzTeileNr);
    ini.WriteBool(kZusatz, "ZusatzDatum", s.ZusatzDatum);
    ini.WriteBool(kZusatz, "ZusatzZeit", s.ZusatzZeit);
    for (int i = 0; i < 6; ++i)
        ini.WriteInteger(kZusatz, indexed("ZusatzSortIdx", i), s.ZusatzSortIdx[static_cast<std::size_t>(i)]);
    ini.WriteInteger(kDefault, "ExcelExtIdx", s.ExcelExtIdx);
}

}  // namespace quorix
