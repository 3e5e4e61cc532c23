// The key table of a device section. Most rows are a field with a default
// and perhaps a range; the rows written out by hand are the keys whose
// stored form is not the field itself (texts for key codes, the cable
// identifier, enumerations whose unknown numbers give none) or that only
// some kinds of device take back.

#include "engine/device/DeviceStationKeys.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <utility>

#include "engine/device/Device.h"
#include "engine/device/RequestKeys.h"
#include "foundation/CodePage.h"
#include "foundation/DiagLog.h"
#include "foundation/NewIniFile.h"
#include "foundation/PathResolver.h"

namespace quorix {

tStationSectionRead::tStationSectionRead(TNewIniFile& ini, std::string section, tDeviceContext& context,
                                         tDeviceLoadResult& result)
    : ini_(ini), section_(std::move(section)), context_(context), result_(result) {}

tStoredValue tStationSectionRead::Read(std::string_view key, const tStoredValue& fallback) const {
    return ReadStoredValue(ini_, section_, key, fallback);
}

bool tStationSectionRead::Has(std::string_view key) const {
    const auto* list = ini_.GetSectionList(section_);
    std::size_t index = 0;
    return list != nullptr && TNewIniFile::Find(*list, key, index);
}

void tStationSectionRead::NoteConversionError(std::string_view key, std::string_view text) {
    std::string message =
        "[" + section_ + "] " + std::string(key) + "=" + std::string(text) + ": not a number, default taken";
    FrmDiag().AddLog(message);
    if (result_.status != tDeviceLoadResult::ConversionError) {
        result_.status = tDeviceLoadResult::ConversionError;
        result_.Error = std::move(message);
    }
}

namespace {

using Fallback = std::function<tStoredValue(const tDevice&, const tStationSectionRead&)>;
using Loads = std::function<bool(const tDevice&, const tStationSectionRead&)>;

constexpr int kLastXlsCycle = kMaxXlsCycles - 1;

Fallback Fixed(tStoredValue value) {
    return [value = std::move(value)](const tDevice&, const tStationSectionRead&) { return value; };
}

// A field of the device, for const and non-const devices alike.
template <class M>
auto Field(M tDevice::*member) {
    return [member](auto& d) -> auto& {
        return d.*member;
    };
}

// A number field, stored as the signed 32-bit number of its bits (as
// existing files hold unsigned fields), held to `range` when read.
template <class V, class Ref>
tStationKey NumberKey(std::string name, Ref ref, Fallback fallback, std::optional<tStoredRange> range = {}) {
    return {
        std::move(name),
        [ref](const tDevice& d) -> tStoredValue { return static_cast<std::int64_t>(static_cast<V>(ref(d))); },
        std::move(fallback),
        [ref, range](tDevice& d, const tStoredValue& v, tStationSectionRead&) {
            std::int64_t n = StoredNumber(v);
            if (range) n = std::clamp<std::int64_t>(n, range->lo, range->hi);
            ref(d) = static_cast<V>(n);
        }};
}

template <class Ref>
tStationKey FlagKey(std::string name, Ref ref, bool fallback) {
    return {std::move(name), [ref](const tDevice& d) -> tStoredValue { return static_cast<bool>(ref(d)); },
            Fixed(fallback),
            [ref](tDevice& d, const tStoredValue& v, tStationSectionRead&) { ref(d) = std::get<bool>(v); }};
}

// A text field; a file name is spelled as the file system has it, so what
// the dialog shows and its chooser opens is the file values are written to.
template <class Ref>
tStationKey TextKey(std::string name, Ref ref, Fallback fallback, bool fileName = false) {
    return {std::move(name), [ref](const tDevice& d) -> tStoredValue { return std::string(ref(d)); },
            std::move(fallback),
            [ref, fileName](tDevice& d, const tStoredValue& v, tStationSectionRead&) {
                ref(d) = fileName ? CaseResolvedPath(StoredText(v)) : StoredText(v);
            }};
}

tStationKey With(tStationKey key, Loads loads) {
    key.loads = std::move(loads);
    return key;
}

Loads OnlyFor(tInterfaceType_ kind) {
    return [kind](const tDevice& d, const tStationSectionRead&) { return d.InterfaceType_ == kind; };
}

std::string Key(std::string_view a, std::string_view b) {
    return std::string(a) + std::string(b);
}
std::string Key(std::string_view a, int n) {
    return std::string(a) + std::to_string(n);
}

bool FileExistsResolved(const std::string& dataFolder, const std::string& path) {
    const auto resolved = PathResolver::resolve(dataFolder, path);
    if (!resolved) return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(*resolved, ec);
}

// The cable identifier. Serial, radio and Bluetooth devices find their
// description by it; the fixed radio kinds and the switch box have the one
// description of their kind. FTDI cables have theirs from the rebuild.
tStationKey DescriptionKey() {
    const auto byIdentifier = [](tInterfaceType_ k) { return k == itRS232 || k == itANT_ || k == itBThCom; };
    const auto fixed = [](tInterfaceType_ k) { return k == itFM2 || k == itBlueDat || k == itSteute; };
    tStationKey key;
    key.name = "DeviceDescription";
    key.get = [](const tDevice& d) -> tStoredValue { return d.DeviceDescription; };
    key.fallback = [](const tDevice& d, const tStationSectionRead&) -> tStoredValue {
        switch (d.InterfaceType_) {
            case itANT_:
                return std::string("RF");
            case itFM2:
                return std::string("FM2");
            case itBlueDat:
                return std::string("BD");
            case itSteute:
                return std::string("ST");
            default:
                return std::string("UNDEF");
        }
    };
    key.set = [byIdentifier](tDevice& d, const tStoredValue& v, tStationSectionRead& read) {
        const tDeviceCatalogue& catalogue = read.Context().Catalogue();
        d.DeviceDescription = StoredText(v);
        if (!byIdentifier(d.InterfaceType_)) {
            d.SetDescription(catalogue, 1);
            return;
        }
        const int index = catalogue.FindIndex(d.InterfaceType_, d.DeviceDescription);
        d.SetDescription(catalogue, index);
        if (index > 0 && d.DeviceDescr != nullptr) d.DeviceDescription = d.DeviceDescr->Data.KabelKennung;
    };
    key.loads = [byIdentifier, fixed](const tDevice& d, const tStationSectionRead&) {
        return byIdentifier(d.InterfaceType_) || fixed(d.InterfaceType_);
    };
    key.saves = [](const tDevice& d) {
        const tInterfaceType_ k = d.InterfaceType_;
        return k == itRS232 || k == itANT_ || k == itFM2 || k == itBlueDat || k == itBThCom;
    };
    return key;
}

// The radio numbers: taken back from the link's list position when missing.
Fallback NextToLink() {
    return [](const tDevice& d, const tStationSectionRead&) -> tStoredValue {
        return std::int64_t{d.LinkIndex() + 1};
    };
}

void AddIdentityKeys(std::vector<tStationKey>& keys) {
    keys.push_back(DescriptionKey());
    keys.push_back(
        TextKey("DeviceName", Field(&tDevice::DeviceName),
                [](const tDevice& d, const tStationSectionRead&) -> tStoredValue { return d.DeviceName; }));
    keys.push_back(
        {"DeviceType", [](const tDevice& d) -> tStoredValue { return d.DeviceType.Get(); },
         Fixed(std::string("...")),
         [](tDevice& d, const tStoredValue& v, tStationSectionRead&) { d.DeviceType = StoredText(v); }});
    keys.push_back(
        With(NumberKey<std::uint16_t>("ANT_DeviceNo", Field(&tDevice::ANT_DeviceNo_), NextToLink()),
             OnlyFor(itANT_)));
    // Stored as a byte: a missing key gives 255. Older ANT sections kept the
    // type id under a key of their own.
    keys.push_back(NumberKey<std::uint8_t>(
        "TypeID", [](auto& d) -> auto& { return d.TypeID; },
        [](const tDevice& d, const tStationSectionRead& read) -> tStoredValue {
            if (d.InterfaceType_ == itANT_ && !read.Has("TypeID"))
                return read.Read("ANT_TypeID", std::int64_t{1});
            return std::int64_t{-1};
        }));
    // The frequency indexes select entries of small tables; a stored value
    // outside them is taken as the nearest entry.
    keys.push_back(NumberKey<int>("ANT_RfFreqChannelIdx", Field(&tDevice::ANT_FreqChannelIdx),
                                  Fixed(std::int64_t{0}), tStoredRange{0, 2}));
    keys.push_back(With(NumberKey<int>("ANT_SavedMessplatz", Field(&tDevice::ANT_SavedMessplatz),
                                       [](const tDevice&, const tStationSectionRead& read) -> tStoredValue {
                                           return std::int64_t{read.Context().Messplatz()};
                                       }),
                        OnlyFor(itANT_)));
    keys.push_back(FlagKey("ANT_ECO", Field(&tDevice::ANT_ECO), false));
    keys.push_back(NumberKey<std::int32_t>("Firmware", Field(&tDevice::Firmware), Fixed(std::int64_t{0})));
    keys.push_back(
        NumberKey<std::uint8_t>("GeraeteOption", Field(&tDevice::GeraeteOption), Fixed(std::int64_t{0})));
    keys.push_back(NumberKey<int>("FM2_FreqChannelIdx", Field(&tDevice::FM2_FreqChannelIdx),
                                  Fixed(std::int64_t{0}), tStoredRange{0, kRadioChannelCount - 1}));
    keys.push_back(NumberKey<int>("BlueDat_FreqChannelIdx", Field(&tDevice::BlueDat_FreqChannelIdx),
                                  Fixed(std::int64_t{0}), tStoredRange{0, kRadioChannelCount - 1}));
    // Read from the sections that hold them, never written.
    for (auto [name, kind, member] : {std::tuple{"FM2DeviceNo", itFM2, &tDevice::FM2DeviceNo},
                                      std::tuple{"BlueDatDeviceNo", itBlueDat, &tDevice::BlueDatDeviceNo}}) {
        tStationKey key = With(NumberKey<std::uint16_t>(name, Field(member), NextToLink()), OnlyFor(kind));
        key.get = nullptr;
        keys.push_back(std::move(key));
    }
}

// The keys of one function binding.
void AddBindingKeys(std::vector<tStationKey>& keys, std::size_t f) {
    const std::string_view name = DeviceFunctionNames[f];
    const auto binding = [f](auto& d) -> auto& {
        return d.Bindings[f];
    };
    // A number that names no trigger gives none; a device that cannot be
    // asked has no request trigger.
    keys.push_back({Key(name, "Type"),
                    [binding](const tDevice& d) -> tStoredValue {
                        return static_cast<std::int64_t>(static_cast<tAnforderFkt>(binding(d).Fkt));
                    },
                    Fixed(std::int64_t{0}),
                    [binding, f](tDevice& d, const tStoredValue& v, tStationSectionRead& read) {
                        binding(d).Fkt = FromOrdinal<tAnforderFkt>(StoredNumber(v)).value_or(affNone);
                        if (f == dfAnforder && d.NoRequest(read.Context())) binding(d).Fkt = affNone;
                    }});
    // Written as the key's index, read as a key text, which the index is one
    // form of. The index selects one of the request keys; 0 is a
    // keyboard-bound row left without a key (the dialog's duplicate rule
    // emptied it) and stays none: read back as F1 it would bind a key nobody
    // chose.
    keys.push_back({Key(name, "TasteKeyb"),
                    [binding](const tDevice& d) -> tStoredValue {
                        return std::to_string(static_cast<std::int32_t>(binding(d).TasteKeyb));
                    },
                    Fixed(std::string("F2")),
                    [binding, key = Key(name, "TasteKeyb")](tDevice& d, const tStoredValue& v,
                                                            tStationSectionRead& read) {
                        int keyIndex = 1;
                        if (KeyIndexFromText(StoredText(v), keyIndex) == tKeyTextResult::ConversionError) {
                            read.NoteConversionError(key, StoredText(v));
                            KeyIndexFromText("F2", keyIndex);
                        }
                        binding(d).TasteKeyb =
                            keyIndex == 0 ? 0 : std::clamp(keyIndex, kFirstRequestKey, kLastRequestKey);
                    }});
    // A single-byte text in the device, UTF-8 in the file.
    keys.push_back(
        {Key(name, "SerNrKZI"),
         [binding](const tDevice& d) -> tStoredValue { return ansiToUtf8(binding(d).SerNrSwitch); },
         Fixed(std::string()),
         [binding](tDevice& d, const tStoredValue& v, tStationSectionRead&) {
             binding(d).SerNrSwitch = utf8ToAnsi(StoredText(v));
         }});
}

// The settings that belong to a function, written after its binding: the
// request timer and cycle, the switch cycle, the extremes on request.
void AddFunctionSettingKeys(std::vector<tStationKey>& keys, std::size_t f) {
    const auto current = [](auto ref) {
        return [ref](const tDevice& d, const tStationSectionRead&) -> tStoredValue {
            return std::int64_t{ref(d)};
        };
    };
    if (f == dfAnforder) {
        keys.push_back(NumberKey<std::uint32_t>("AnforderTicksTimer", Field(&tDevice::AnforderTicksTimer),
                                                Fixed(std::int64_t{10000})));
        keys.push_back(FlagKey("AnforderCycle", Field(&tDevice::AnforderCycle), false));
        for (std::size_t k = 0; k < kAnforderCycleIdxCount; ++k) {
            const auto position = [k](auto& d) -> auto& {
                return d.AnforderCycleIdx[k];
            };
            keys.push_back(
                NumberKey<int>(k == 0 ? std::string("AnforderCycleIdx") : Key("AnforderCycleIdx", int(k)),
                               position, current(position)));
        }
        keys.push_back(
            NumberKey<int>("RequestTimeout", Field(&tDevice::RequestTimeout), Fixed(std::int64_t{30})));
    } else if (f == dfStartStop) {
        keys.push_back(NumberKey<int>("SchalterCycleCount", Field(&tDevice::SchalterCycleCount),
                                      Fixed(std::int64_t{1})));
        // Written for the file's sake; a switch cycle starts from its first
        // position whatever the file says.
        keys.push_back(
            {"SchalterCycleIdx",
             [](const tDevice& d) -> tStoredValue { return std::int64_t{d.SchalterCycleIdx}; },
             Fixed(std::int64_t{0}),
             [](tDevice& d, const tStoredValue&, tStationSectionRead&) { d.SchalterCycleIdx = 0; }});
    } else if (f == dfMaxMin) {
        keys.push_back(FlagKey("MaxMinAnforder", Field(&tDevice::MaxMinAnforder), false));
    }
}

// The six keys of one spreadsheet cycle. Only gauges take them back (a
// switch keeps its cycles). The save writes cycles 0 to the count, one more
// than are in use but never past the last of the table, and removes the
// others.
void AddCycleKeys(std::vector<tStationKey>& keys, int i) {
    const std::string suffix = CycleKeySuffix(i);
    const auto cycle = [i](auto& d) -> auto& {
        return d.MwXlsZielCycle[static_cast<std::size_t>(i)];
    };
    const Loads gauges = [](const tDevice& d, const tStationSectionRead&) { return d.IsGauge(); };
    const auto written = [i](const tDevice& d) {
        return i <= std::clamp(d.MwXlsZielCycleCnt, 0, kLastXlsCycle);
    };
    const auto add = [&](tStationKey key) {
        key.loads = gauges;
        key.saves = written;
        key.dropUnwritten = true;
        keys.push_back(std::move(key));
    };
    add(TextKey(
        "MwXlsZielTable" + suffix, [cycle](auto& d) -> auto& { return cycle(d).Table; },
        Fixed(std::string("Tabelle1"))));
    // A cycle without a column of its own takes the first cycle's; the first
    // one's column raises the highest column of the station.
    tStationKey colRow = NumberKey<int>(
        "MwXlsZielColRow" + suffix, [cycle](auto& d) -> auto& { return cycle(d).ColRow; },
        [i](const tDevice& d, const tStationSectionRead&) -> tStoredValue {
            return std::int64_t{i == 0 ? -1 : d.MwXlsZielCycle[0].ColRow};
        });
    if (i == 0)
        colRow.set = [plain = colRow.set](tDevice& d, const tStoredValue& v, tStationSectionRead& read) {
            plain(d, v, read);
            if (d.MwXlsZielCycle[0].ColRow > read.Context().MaxColRow())
                read.Context().SetMaxColRow(d.MwXlsZielCycle[0].ColRow);
        };
    add(std::move(colRow));
    add(NumberKey<int>(
        "MwXlsZielStartRowCol" + suffix, [cycle](auto& d) -> auto& { return cycle(d).StartRowCol; },
        Fixed(std::int64_t{1})));
    add(NumberKey<int>(
        "MwXlsZielEndColRow" + suffix, [cycle](auto& d) -> auto& { return cycle(d).EndColRow; },
        Fixed(std::int64_t{100})));
    add(NumberKey<int>(
        "MwXlsZielEndRowCol" + suffix, [cycle](auto& d) -> auto& { return cycle(d).EndRowCol; },
        Fixed(std::int64_t{100})));
    add({"MwXlsZielSuccess" + suffix,
         [cycle](const tDevice& d) -> tStoredValue { return static_cast<std::int64_t>(cycle(d).Success); },
         Fixed(std::int64_t{0}),
         [cycle](tDevice& d, const tStoredValue& v, tStationSectionRead&) {
             cycle(d).Success = FromOrdinal<tMwXlsZielSuccess>(StoredNumber(v)).value_or(zsEnd);
         }});
}

// Where the values go: the application, the text file, the box channels and
// the spreadsheet with its cycles.
void AddTargetKeys(std::vector<tStationKey>& keys) {
    keys.push_back({"MwZielAppl",
                    [](const tDevice& d) -> tStoredValue {
                        return static_cast<std::int64_t>(static_cast<tMwZielAppl>(d.MwZielAppl));
                    },
                    Fixed(std::int64_t{zaExcel}),
                    [](tDevice& d, const tStoredValue& v, tStationSectionRead&) {
                        d.MwZielAppl = FromOrdinal<tMwZielAppl>(StoredNumber(v)).value_or(zaNone);
                    }});
    keys.push_back(TextKey(
        "MwTxtZielFile", Field(&tDevice::MwTxtZielFile),
        [](const tDevice& d, const tStationSectionRead& read) -> tStoredValue {
            return read.Context().DataFolder() + "dat/Device" + std::to_string(d.LstDeviceIndex + 1) + ".txt";
        },
        true));
    keys.push_back(NumberKey<int>("MwBoxZielTypeIdx", Field(&tDevice::MwBoxZielTypeIdx),
                                  Fixed(std::int64_t{0}), tStoredRange{0, kBoxCount - 1}));
    // Older files kept one channel for all boxes, under the key without a
    // number.
    for (int i = 0; i < kBoxCount; ++i)
        keys.push_back(NumberKey<int>(
            Key("MwBoxChannel", i),
            [i](auto& d) -> auto& { return d.MwBoxChannel[static_cast<std::size_t>(i)]; },
            [](const tDevice&, const tStationSectionRead& read) {
                return read.Read("MwBoxChannel", std::int64_t{0});
            }));
    keys.push_back(FlagKey("MwXlsZielVorlageSlct", Field(&tDevice::MwXlsZielVorlageSlct), true));
    keys.push_back(TextKey(
        "MwXlsZielFile", Field(&tDevice::MwXlsZielFile),
        [](const tDevice&, const tStationSectionRead& read) -> tStoredValue {
            return read.Context().DataFolder() + "dat/Quorix.xls";
        },
        true));
    // A template that is gone gives the data folder's own.
    tStationKey vorlage = TextKey(
        "MwXlsZielVorlage", Field(&tDevice::MwXlsZielVorlage),
        [](const tDevice&, const tStationSectionRead& read) -> tStoredValue {
            return read.Context().DataFolder() + "Default.xlt";
        },
        true);
    vorlage.set = [resolved = vorlage.set](tDevice& d, const tStoredValue& v, tStationSectionRead& read) {
        resolved(d, v, read);
        const std::string data = read.Context().DataFolder();
        if (!FileExistsResolved(data, d.MwXlsZielVorlage))
            d.MwXlsZielVorlage = CaseResolvedPath(data + "dat/Default.xlt");
    };
    keys.push_back(std::move(vorlage));
    keys.push_back(FlagKey("MwXlsZielColRowSlct", Field(&tDevice::MwXlsZielColRowSlct), true));
    keys.push_back(FlagKey("MwXlsZielZusatzColRowSlct", Field(&tDevice::MwXlsZielZusatzColRowSlct), false));
    // The count is the number of cycles in use and never exceeds the table.
    keys.push_back(NumberKey<int>("MwXlsZielCycleCnt", Field(&tDevice::MwXlsZielCycleCnt),
                                  Fixed(std::int64_t{1}), tStoredRange{1, kMaxXlsCycles}));
    for (int i = 0; i < kMaxXlsCycles; ++i) AddCycleKeys(keys, i);
    // The current cycle indexes the cycle table; its position starts at the
    // first cycle's.
    keys.push_back(NumberKey<int>("MwXlsZielActCycle", Field(&tDevice::MwXlsZielActCycle),
                                  Fixed(std::int64_t{0}), tStoredRange{0, kLastXlsCycle}));
    keys.push_back(NumberKey<int>("MwXlsZielActColRow", Field(&tDevice::MwXlsZielActColRow),
                                  [](const tDevice& d, const tStationSectionRead&) -> tStoredValue {
                                      return std::int64_t{d.MwXlsZielCycle[0].ColRow};
                                  }));
    keys.push_back(NumberKey<int>("MwXlsZielActRowCol", Field(&tDevice::MwXlsZielActRowCol),
                                  [](const tDevice& d, const tStationSectionRead&) -> tStoredValue {
                                      return std::int64_t{d.MwXlsZielCycle[0].StartRowCol};
                                  }));
    keys.push_back(TextKey("LastXlsFile", Field(&tDevice::LastXlsFile), Fixed(std::string())));
    keys.push_back(TextKey("ExcelBookIdS", Field(&tDevice::ExcelBookIdS), Fixed(std::string())));
    // The target the book id and the walk belong to, as LastXlsFile is for a
    // fixed workbook: without them a template gauge read back from the file
    // takes its own target for a changed one at its next value, forgets the
    // book id and starts a new workbook from the template while its own is
    // still open. A file without them (an older one) gives that restart once.
    keys.push_back(FlagKey("LastXlsVorlageSlct", Field(&tDevice::LastXlsVorlageSlct), false));
    keys.push_back(TextKey("LastXlsVorlage", Field(&tDevice::LastXlsVorlage), Fixed(std::string()), true));
}

// Typing the values: the end keys of each group as a text of three key
// codes, the decimal separator, the order.
void AddKeyboardKeys(std::vector<tStationKey>& keys) {
    keys.push_back(FlagKey("MwKeybdColRowSelect", Field(&tDevice::MwKeybdColRowSelect), false));
    keys.push_back(FlagKey("MwKeybdColSelect", Field(&tDevice::MwKeybdColSelect), false));
    static constexpr std::array<tEndKeyGroup, kEndKeyGroups> kEndKeyDefaults{
        tEndKeyGroup{kEndKeyTab, 0, 0}, tEndKeyGroup{kEndKeyEnter, 0, 0}, tEndKeyGroup{0, 0, 0}};
    for (std::size_t g = 0; g < kEndKeyGroups; ++g) {
        keys.push_back(NumberKey<int>(
            Key("MwKeybdEndCnt", static_cast<int>(g)), [g](auto& d) -> auto& { return d.MwKeybdEndCnt[g]; },
            Fixed(std::int64_t{1})));
        const std::string name = Key("MwKeybdEnd", static_cast<int>(g));
        keys.push_back({name, [g](const tDevice& d) -> tStoredValue { return EndKeyText(d.MwKeybdEnd[g]); },
                        Fixed(std::string()),
                        [g, name](tDevice& d, const tStoredValue& v, tStationSectionRead& read) {
                            d.MwKeybdEnd[g] = {0, 0, 0};
                            switch (EndKeysFromText(StoredText(v), d.MwKeybdEnd[g])) {
                                case tEndKeyTextResult::Ok:
                                    break;
                                case tEndKeyTextResult::NotNineChars:
                                    d.MwKeybdEnd[g] = kEndKeyDefaults[g];
                                    break;
                                case tEndKeyTextResult::ConversionError:
                                    read.NoteConversionError(name, StoredText(v));
                                    d.MwKeybdEnd[g] = kEndKeyDefaults[g];
                                    break;
                            }
                        }});
    }
    // One single-byte character; anything else keeps the separator.
    keys.push_back(
        {"MwKeybdDecSep",
         [](const tDevice& d) -> tStoredValue { return ansiToUtf8(std::string(1, d.MwKeybdDecSep)); },
         Fixed(std::string(",")),
         [](tDevice& d, const tStoredValue& v, tStationSectionRead&) {
             const std::string decSep = utf8ToAnsi(StoredText(v));
             if (decSep.size() == 1) d.MwKeybdDecSep = decSep[0];
         }});
    keys.push_back(FlagKey("MwKeybdInOrder", Field(&tDevice::MwKeybdInOrder), false));
    keys.push_back(
        NumberKey<int>("MwKeybdOrderNumber", Field(&tDevice::MwKeybdOrderNumber), Fixed(std::int64_t{1})));
}

void AddRecordKeys(std::vector<tStationKey>& keys) {
    // A gauge that reports its identity itself is not overruled by the file,
    // nor is the operator in service mode.
    const Loads identityFromFile = [](const tDevice& d, const tStationSectionRead& read) {
        return d.CanId() == ciNone && !read.Context().Service();
    };
    keys.push_back(
        With(NumberKey<std::uint32_t>("IdTeileNr", Field(&tDevice::IdTeileNr), Fixed(std::int64_t{0})),
             identityFromFile));
    keys.push_back(
        With(NumberKey<std::uint32_t>("IdSerienNr", Field(&tDevice::IdSerienNr), Fixed(std::int64_t{0})),
             identityFromFile));
    keys.push_back(NumberKey<int>("ViewPos", Field(&tDevice::ViewPos),
                                  [](const tDevice& d, const tStationSectionRead&) -> tStoredValue {
                                      return std::int64_t{d.ViewPos};
                                  }));
}

std::vector<tStationKey> MakeKeys() {
    std::vector<tStationKey> keys;
    AddIdentityKeys(keys);
    for (std::size_t f = 0; f < kDeviceFunctionCount; ++f) {
        AddBindingKeys(keys, f);
        AddFunctionSettingKeys(keys, f);
    }
    AddTargetKeys(keys);
    AddKeyboardKeys(keys);
    AddRecordKeys(keys);
    return keys;
}

}  // namespace

const std::vector<tStationKey>& DeviceStationKeys() {
    static const std::vector<tStationKey> keys = MakeKeys();
    return keys;
}

}  // namespace quorix
