// The key table of the program INI. Most rows are a field with a default
// and perhaps a range; the rows written out by hand are the keys whose
// stored form is not the field itself (box types, switch texts in the ANSI
// code page, the code word's hash) or whose value is checked against the
// folders that exist.

#include "engine/settings/ProgramSettingKeys.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <type_traits>
#include <utility>

#include "engine/settings/ProgramSettings.h"
#include "foundation/CodePage.h"
#include "foundation/DiagLog.h"
#include "platform/files/FolderOf.h"

namespace quorix {

namespace {

constexpr std::string_view kDefault = "DEFAULT";
constexpr std::string_view kZusatz = "Zusatzdaten";
constexpr std::string_view kUseSendKey = "UseSendKey";
constexpr std::string_view kIncome = "IncomeInspect";
constexpr std::string_view kSerialNumber = {};

using Fallback = std::function<tStoredValue(const tProgramSettings&, const tSettingsPlace&)>;

Fallback Fixed(tStoredValue value) {
    return [value = std::move(value)](const tProgramSettings&, const tSettingsPlace&) { return value; };
}

// The field as it is before the load: the settings' own default.
template <class Ref>
Fallback AsBefore(Ref ref) {
    return [ref](const tProgramSettings& s, const tSettingsPlace&) -> tStoredValue {
        using V = std::remove_cvref_t<decltype(ref(s))>;
        if constexpr (std::is_same_v<V, bool>)
            return ref(s);
        else if constexpr (std::is_same_v<V, std::string>)
            return ref(s);
        else
            return static_cast<std::int64_t>(ref(s));
    };
}

// A field of the settings, for const and non-const settings alike.
template <class M>
auto Field(M tProgramSettings::*member) {
    return [member](auto& s) -> auto& {
        return s.*member;
    };
}
template <class A>
auto Element(A tProgramSettings::*member, int i) {
    return [ member, i ](auto& s) -> auto& {
        return (s.*member)[static_cast<std::size_t>(i)];
    };
}
// An element of the additional items' sort order (a field of the base).
auto SortIdx(int i) {
    return [i](auto& s) -> auto& {
        return s.ZusatzSortIdx[static_cast<std::size_t>(i)];
    };
}

// A number field, stored as the signed 32-bit number of its bits, held to
// `range` when read.
template <class V, class Ref>
tProgramKey NumberKey(std::string_view section, std::string name, Ref ref, Fallback fallback,
                      std::optional<tStoredRange> range = {}) {
    return {section, std::move(name),
            [ref](const tProgramSettings& s) -> tStoredValue {
                return static_cast<std::int64_t>(static_cast<std::int32_t>(ref(s)));
            },
            std::move(fallback),
            [ref, range](tProgramSettings& s, const tStoredValue& v, const tSettingsPlace&) {
                std::int64_t n = StoredNumber(v);
                if (range) n = std::clamp<std::int64_t>(n, range->lo, range->hi);
                ref(s) = static_cast<V>(n);
                return true;
            }};
}

template <class Ref>
tProgramKey FlagKey(std::string_view section, std::string name, Ref ref, Fallback fallback) {
    return {section, std::move(name),
            [ref](const tProgramSettings& s) -> tStoredValue { return static_cast<bool>(ref(s)); },
            std::move(fallback),
            [ref](tProgramSettings& s, const tStoredValue& v, const tSettingsPlace&) {
                ref(s) = std::get<bool>(v);
                return true;
            }};
}
template <class Ref>
tProgramKey FlagKey(std::string name, Ref ref, bool fallback) {
    return FlagKey(kDefault, std::move(name), ref, Fixed(fallback));
}

// A text field; `check` gives what a value read becomes (a folder that no
// longer exists falls back).
template <class Ref>
tProgramKey TextKey(std::string_view section, std::string name, Ref ref, Fallback fallback,
                    std::function<std::string(const std::string&, const tSettingsPlace&)> check = {}) {
    return {section, std::move(name), [ref](const tProgramSettings& s) -> tStoredValue { return ref(s); },
            std::move(fallback),
            [ref, check](tProgramSettings& s, const tStoredValue& v, const tSettingsPlace& place) {
                ref(s) = check ? check(StoredText(v), place) : StoredText(v);
                return true;
            }};
}

// Written back by the load, left by the save: the file always shows these
// keys, and nothing in the program changes them.
tProgramKey ShownByLoad(tProgramKey key) {
    key.saves = [](const tProgramSettings&) { return false; };
    key.loadWrites = [](const tProgramSettings&, const tSettingRead&) { return true; };
    return key;
}

std::string Indexed(std::string_view key, int i) {
    return std::string(key) + std::to_string(i);
}

bool IsFolder(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_directory(path, ec);
}

// The data folder's DAT folder, with and without its "/", and the station
// file a new installation starts with.
std::string DatDir(const tSettingsPlace& place) {
    return place.dataDatDir.empty() ? place.dataDir + "DAT/" : place.dataDatDir;
}
std::string DatFolder(const tSettingsPlace& place) {
    const std::string dat = DatDir(place);
    return dat.substr(0, dat.size() - 1);
}
std::string DefaultQzc(const tSettingsPlace& place) {
    return DatDir(place) + "DEFAULT.QZC";
}

Fallback InDatFolder() {
    return
        [](const tProgramSettings&, const tSettingsPlace& place) -> tStoredValue { return DatFolder(place); };
}
// A folder that no longer exists gives `fallback`.
std::function<std::string(const std::string&, const tSettingsPlace&)> ExistingFolderElse(
    std::string (*fallback)(const tSettingsPlace&)) {
    return [fallback](const std::string& folder, const tSettingsPlace& place) {
        return IsFolder(folder) ? folder : fallback(place);
    };
}

// A path whose folder may be missing at the load only for a while (a share
// or a stick not yet mounted): the run takes what `key` falls back to, the
// settings note it (tProgramSettings::FellBack, said to the operator once),
// and the save writes back what the file held as long as the run still
// uses the fallback. Only a path of this system can come back: an empty one
// or one of the original platform ("C:\...") falls back without a word and
// the save writes the fallback, else it would be said at every start and
// kept for good.
tProgramKey KeptWhileMissing(tProgramKey key) {
    auto set = std::move(key.set);
    auto get = key.get;
    key.set = [set, get, name = key.name](tProgramSettings& s, const tStoredValue& v,
                                          const tSettingsPlace& place) {
        s.Chosen(name);
        if (!set(s, v, place)) return false;
        const std::string& stored = StoredText(v);
        const tStoredValue used = get(s);
        if (stored.starts_with('/') && StoredText(used) != stored)
            s.FellBack.push_back({name, stored, StoredText(used)});
        return true;
    };
    key.get = [get, name = key.name](const tProgramSettings& s) -> tStoredValue {
        tStoredValue v = get(s);
        for (const auto& f : s.FellBack)
            if (f.key == name && StoredText(v) == f.used) return f.stored;
        return v;
    };
    return key;
}

void AddDeviceKeys(std::vector<tProgramKey>& keys) {
    keys.push_back(FlagKey("ShowCom1", Element(&tProgramSettings::ShowCom, 0), true));
    keys.push_back(FlagKey("ShowCom2", Element(&tProgramSettings::ShowCom, 1), true));
    keys.push_back(ShownByLoad(
        FlagKey("ExcelFormatNegativAngels", Field(&tProgramSettings::ExcelFormatNegativAngels), true)));
    keys.push_back(ShownByLoad(NumberKey<std::uint32_t>(
        kDefault, "ResetWait", Field(&tProgramSettings::ResetWait), Fixed(std::int64_t{5}))));
    // The station number goes into every radio device number (station x
    // 1000 + device), which must stay within 16 bits.
    keys.push_back(NumberKey<int>(kDefault, "Messplatz", Field(&tProgramSettings::Messplatz),
                                  Fixed(std::int64_t{1}), tStoredRange{kMinMessplatz, kMaxMessplatz}));
    keys.push_back(FlagKey("RfAutoStart", Field(&tProgramSettings::RfAutoStart), false));
    keys.push_back(FlagKey("RfAutoDisconnect", Field(&tProgramSettings::RfAutoDisconnect), false));
    keys.push_back(FlagKey("MainBigIsOpen", Field(&tProgramSettings::MainBigIsOpen), false));
    for (int i = 0; i < kVirtualBoxCount; ++i) {
        keys.push_back(NumberKey<int>(kDefault, Indexed("VirtualCom", i),
                                      Element(&tProgramSettings::VirtualCom, i), Fixed(std::int64_t{i + 3})));
        keys.push_back(
            FlagKey(Indexed("VirtualComActive", i), Element(&tProgramSettings::VirtualComActive, i), false));
        // A number that names no box type gives the first one.
        const auto boxType = Element(&tProgramSettings::VirtualComBoxType, i);
        keys.push_back({kDefault, Indexed("VirtualComBoxType", i),
                        [boxType](const tProgramSettings& s) -> tStoredValue {
                            return static_cast<std::int64_t>(boxType(s));
                        },
                        Fixed(std::int64_t{0}),
                        [boxType](tProgramSettings& s, const tStoredValue& v, const tSettingsPlace&) {
                            boxType(s) = FromOrdinal<TBoxType>(StoredNumber(v)).value_or(btZBox2);
                            return true;
                        }});
        // The switch is kept as bytes of the ANSI code page, the file is UTF-8.
        const auto switchText = Element(&tProgramSettings::VirtualComSwitch, i);
        keys.push_back(
            {kDefault, Indexed("VirtualComBoxKZI", i),
             [switchText](const tProgramSettings& s) -> tStoredValue { return ansiToUtf8(switchText(s)); },
             Fixed(std::string()),
             [switchText](tProgramSettings& s, const tStoredValue& v, const tSettingsPlace&) {
                 switchText(s) = utf8ToAnsi(StoredText(v));
                 return true;
             }});
    }
}

void AddFileKeys(std::vector<tProgramKey>& keys) {
    keys.push_back(FlagKey("SignaltonMw", Field(&tProgramSettings::SignalTonMw), true));
    keys.push_back(FlagKey("SignaltonEnd", Field(&tProgramSettings::SignalTonEnd), true));
    keys.push_back(TextKey(kDefault, "SignaltonMwWav", Field(&tProgramSettings::SignalTonMwWav),
                           [](const tProgramSettings&, const tSettingsPlace& place) -> tStoredValue {
                               return place.programDir + "Mw.Wav";
                           }));
    keys.push_back(TextKey(kDefault, "SignaltonEndWav", Field(&tProgramSettings::SignalTonEndWav),
                           [](const tProgramSettings&, const tSettingsPlace& place) -> tStoredValue {
                               return place.programDir + "End.Wav";
                           }));
    keys.push_back(TextKey(kDefault, "XlsZielVorlageDir", Field(&tProgramSettings::XlsZielVorlageDir),
                           InDatFolder(),
                           ExistingFolderElse([](const tSettingsPlace& place) { return place.dataDir; })));
    // The operator's folders for the values' files, on a share or a stick
    // perhaps not mounted yet at the start.
    keys.push_back(
        KeptWhileMissing(TextKey(kDefault, "XlsZielFileDir", Field(&tProgramSettings::XlsZielFileDir),
                                 InDatFolder(), ExistingFolderElse(DatFolder))));
    keys.push_back(
        KeptWhileMissing(TextKey(kDefault, "TxtZielFileDir", Field(&tProgramSettings::TxtZielFileDir),
                                 InDatFolder(), ExistingFolderElse(DatFolder))));
    keys.push_back(FlagKey("MwXlsColInNum", Field(&tProgramSettings::MwXlsColInNum), false));
    keys.push_back(KeptWhileMissing(TextKey(
        kDefault, "QzcFileName", Field(&tProgramSettings::QzcFileName),
        [](const tProgramSettings&, const tSettingsPlace& place) -> tStoredValue {
            return DefaultQzc(place);
        },
        [](const std::string& file, const tSettingsPlace& place) {
            // A name without a Linux folder, as one written on another platform,
            // is no place here.
            return IsFolder(folderOf(file, "")) ? file : DefaultQzc(place);
        })));
}

// The code word is stored as its hash. A plain value (from an older
// program, or the default when the key is missing) is hashed and written
// back at once: the code word is never left readable in the file. Without
// a hash (hashing failed for lack of memory) the stored value stays; an
// empty one would read back as an empty code word.
tProgramKey CodeWordKey() {
    tProgramKey key;
    key.section = kDefault;
    key.name = "CodeWord";
    key.get = [](const tProgramSettings& s) -> tStoredValue { return s.CodeWord.Stored(); };
    key.fallback = [](const tProgramSettings&, const tSettingsPlace& place) -> tStoredValue {
        return place.defaultCodeWord;
    };
    key.set = [](tProgramSettings& s, const tStoredValue& v, const tSettingsPlace&) {
        if (s.CodeWord.SetStored(StoredText(v))) return true;
        FrmDiag().AddLog("Code word could not be protected");
        return false;
    };
    key.saves = [](const tProgramSettings& s) { return s.CodeWord.IsSet(); };
    key.loadWrites = [](const tProgramSettings& s, const tSettingRead& read) {
        return s.CodeWord.IsSet() && (!read.stored || !tCodeWord::IsProtectedForm(StoredText(read.value)));
    };
    return key;
}

void AddOperatorKeys(std::vector<tProgramKey>& keys) {
    keys.push_back(FlagKey("IsSuperUser", Field(&tProgramSettings::IsSuperUser), true));
    keys.push_back(CodeWordKey());
    keys.push_back(FlagKey("AutoRefresh", Field(&tProgramSettings::AutoRefresh), true));
    keys.push_back(NumberKey<int>(kSerialNumber, "SavedSerNoAutoYear",
                                  Field(&tProgramSettings::SavedSerNoAutoYear), Fixed(std::int64_t{0})));
    keys.push_back(NumberKey<int>(kSerialNumber, "SavedSerNoAutoMonth",
                                  Field(&tProgramSettings::SavedSerNoAutoMonth), Fixed(std::int64_t{0})));
    keys.push_back(NumberKey<std::uint32_t>(
        kSerialNumber, "SavedSerNoAuto", Field(&tProgramSettings::SavedSerNoAuto), Fixed(std::int64_t{0})));
    keys.push_back(FlagKey("SerNrAutoIncrement", Field(&tProgramSettings::SerNrAutoIncrement), true));
    keys.push_back(FlagKey("SerNrQRSelected", Field(&tProgramSettings::SerNrQRSelected), true));
    keys.push_back(NumberKey<int>(kDefault, "KeybdCodeWait_ms", Field(&tProgramSettings::KeyCodeWait),
                                  Fixed(std::int64_t{0}), tStoredRange{0, kMaxKeyCodeWait}));
    keys.push_back(FlagKey(kUseSendKey, "UseSendKey", Field(&tProgramSettings::UseSendKey),
                           AsBefore(Field(&tProgramSettings::UseSendKey))));
    keys.push_back(FlagKey("ANT_GlobSlct", Field(&tProgramSettings::ANT_GlobSlct), false));
    // Indexes the table of the three radio channels.
    keys.push_back(NumberKey<int>(kDefault, "ANT_GlobFreqChannelIdx",
                                  Field(&tProgramSettings::ANT_GlobFreqChannelIdx), Fixed(std::int64_t{0}),
                                  tStoredRange{0, kAntGlobFreqChannelCount - 1}));
}

void AddItemKeys(std::vector<tProgramKey>& keys) {
    const auto item = [&](std::string name, bool tProgramSettings::*field) {
        keys.push_back(FlagKey(kZusatz, std::move(name), Field(field), AsBefore(Field(field))));
    };
    item("ZusatzBeschreibung", &tProgramSettings::ZusatzBeschreibung);
    item("ZusatzSerNr", &tProgramSettings::ZusatzSerNr);
    item("ZusatzTeileNr", &tProgramSettings::ZusatzTeileNr);
    item("ZusatzDatum", &tProgramSettings::ZusatzDatum);
    item("ZusatzZeit", &tProgramSettings::ZusatzZeit);
    for (int i = 0; i < 6; ++i)
        keys.push_back(
            NumberKey<int>(kZusatz, Indexed("ZusatzSortIdx", i), SortIdx(i), Fixed(std::int64_t{i})));
    keys.push_back(NumberKey<int>(kDefault, "ExcelExtIdx", Field(&tProgramSettings::ExcelExtIdx),
                                  AsBefore(Field(&tProgramSettings::ExcelExtIdx))));
}

// Incoming inspection: the folder always ends with a separator.
void AddIncomeInspectKeys(std::vector<tProgramKey>& keys) {
    keys.push_back(ShownByLoad(TextKey(
        kIncome, "ExcelTemplatePath", Field(&tProgramSettings::IncomeInspectPath),
        [](const tProgramSettings&, const tSettingsPlace& place) -> tStoredValue { return DatDir(place); },
        [](const std::string& path, const tSettingsPlace&) {
            if (path.empty() || path.back() == '/' || path.back() == '\\') return path;
            return path + '/';
        })));
    keys.push_back(ShownByLoad(TextKey(
        kIncome, "ExcelTemplateExt", Field(&tProgramSettings::IncomeInspectExt), Fixed(std::string("XLT")))));
    keys.push_back(ShownByLoad(NumberKey<int>(
        kIncome, "ExcelSheet", Field(&tProgramSettings::IncomeInspectSheet), Fixed(std::int64_t{1}))));
}

std::vector<tProgramKey> MakeKeys() {
    std::vector<tProgramKey> keys;
    AddDeviceKeys(keys);
    AddFileKeys(keys);
    AddOperatorKeys(keys);
    AddItemKeys(keys);
    AddIncomeInspectKeys(keys);
    return keys;
}

}  // namespace

const std::vector<tProgramKey>& ProgramSettingKeys() {
    static const std::vector<tProgramKey> keys = MakeKeys();
    return keys;
}

std::string ProgramKeySection(const tProgramKey& key, const tSettingsPlace& place) {
    return key.section.empty() ? place.exeBaseName : std::string(key.section);
}

}  // namespace quorix
