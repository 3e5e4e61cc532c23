/*
 * Reads DevicePars.INI into five name-to-number lists and answers lookups on them. ReadFromIni
 * first clears the lists. Each readList call then finds its section, converts each value, unquotes
 * the key and sorts the list. Find relies on that sort for its binary search, so entries added
 * without a later Sort would not be found reliably.
 */
#include "engine/catalogue/DeviceParsIni.h"

#include <algorithm>
#include <filesystem>
#include <limits>

#include "engine/catalogue/AsciiTextCompare.h"
#include "foundation/DiagLog.h"
#include "foundation/NewIniFile.h"
#include "foundation/PathResolver.h"

namespace quorix {

void tDeviceParsList::Add(std::string name, std::int32_t value) {
    entries_.push_back(tDeviceParsEntry{std::move(name), value});
}

// stable_sort keeps file order among names that compare equal, so lower_bound in Find lands on the
// one written first.
void tDeviceParsList::Sort() {
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const tDeviceParsEntry& a, const tDeviceParsEntry& b) {
                         return AsciiCompareText(a.Name, b.Name) < 0;
                     });
}

const tDeviceParsEntry* tDeviceParsList::Find(std::string_view name) const {
    // The search uses the same comparison as Sort; the check below turns "first entry not less"
    // into an exact match that ignores case.
    auto it = std::lower_bound(
        entries_.begin(), entries_.end(), name,
        [](const tDeviceParsEntry& e, std::string_view n) { return AsciiCompareText(e.Name, n) < 0; });
    if (it == entries_.end() || AsciiCompareText(it->Name, name) != 0) return nullptr;
    return &*it;
}

std::string_view UnquoteDeviceParsKey(std::string_view key) {
    // Only a matched pair is removed: "\"A\"" becomes A, "\"A" stays as it is, and a lone quote
    // stays because its size is 1.
    if (key.size() >= 2 && key.front() == '"' && key.back() == '"') return key.substr(1, key.size() - 2);
    return key;
}

std::string tDevicePars::FileName(const std::string& programDir) {
    // When resolve finds nothing, the name is joined straight onto programDir: "/opt/q/" gives
    // "/opt/q/Devices/DevicePars.INI", so programDir needs its trailing separator.
    return PathResolver::resolve(programDir, "Devices\\DevicePars.INI")
        .value_or(programDir + "Devices/DevicePars.INI");
}

namespace {

// The first section whose trimmed name matches wins; a repeated section further down is ignored.
const TIniSection* findSection(const TNewIniFile& ini, std::string_view name) {
    for (const TIniSection& s : ini.Sections())
        if (TNewIniFile::SameName(TNewIniFile::TrimIdent(s.Name), name)) return &s;
    return nullptr;
}

void readList(const TNewIniFile& ini, std::string_view section, std::int32_t def, tDeviceParsList& list,
              std::int32_t scale = 1) {
    if (const TIniSection* s = findSection(ini, section)) {
        for (const TIniValue& v : s->Liste) {
            std::int32_t value = def;
            // A value that is not an integer takes the section default, so an [AnswerWait] entry
            // "abc" becomes 1 s and then 1000 ms.
            if (!parseIniInteger(v.Value, value)) value = def;
            if (scale != 1) {
                // Seconds in the file, milliseconds in the list; a wait
                // cannot be negative and must not overflow.
                const std::int64_t scaled = static_cast<std::int64_t>(value) * scale;
                // For example 3 s gives 3000 ms, -2 gives 0, and 3000000 s (3e9 ms) is clamped to
                // 2147483647.
                value = static_cast<std::int32_t>(
                    std::clamp<std::int64_t>(scaled, 0, std::numeric_limits<std::int32_t>::max()));
            }
            list.Add(std::string(UnquoteDeviceParsKey(v.Ident)), value);
        }
    }
    // The list is sorted even when the section is missing; every list must be sorted before Find
    // uses it.
    list.Sort();
}

}  // namespace

bool tDevicePars::ReadFromIni(const std::string& fileName) {
    // Clearing first means a missing file leaves empty lists rather than the contents of an
    // earlier read.
    for (tDeviceParsList* l :
         {&LstAnswerWait, &LstStartStop, &LstKeybdColRow, &LstNoRequest, &LstPartNumbers})
        l->Clear();
    std::error_code ec;
    // The INI class would create a missing file when it is freed; this file
    // belongs to the installation and is never written.
    if (!std::filesystem::is_regular_file(fileName, ec)) return false;
    try {
        const TNewIniFile ini(fileName);
        readList(ini, "AnswerWait", 1, LstAnswerWait, 1000);
        readList(ini, "StartStop", 0, LstStartStop);
        readList(ini, "KeybdColRow", 0, LstKeybdColRow);
        readList(ini, "NoRequest", 0, LstNoRequest);
        // Description texts of gauges that report no part number; the keys
        // are quoted like the others, and the lookup uses the bare text.
        readList(ini, "PartNumber", 0, LstPartNumbers);
    } catch (const IniReadError& e) {
        FrmDiag().AddLog(std::string("DevicePars.INI: ") + e.what());
        return false;
    }
    return true;
}

std::optional<std::uint32_t> tDevicePars::AnswerWaitMs(std::string_view deviceType) const {
    const tDeviceParsEntry* e = LstAnswerWait.Find(deviceType);
    if (!e) return std::nullopt;
    // The clamp in readList keeps this list within 0..INT32_MAX, so the cast leaves the number
    // unchanged.
    return static_cast<std::uint32_t>(e->Value);
}

bool tDevicePars::StartStop(std::string_view deviceType) const {
    const tDeviceParsEntry* e = LstStartStop.Find(deviceType);
    // A type listed with 0 or a negative value reads as false, the same as an unlisted type.
    return e && e->Value > 0;
}

bool tDevicePars::KeybdColRow(std::string_view deviceType) const {
    const tDeviceParsEntry* e = LstKeybdColRow.Find(deviceType);
    return e && e->Value > 0;
}

bool tDevicePars::NoRequest(std::string_view deviceType) const {
    const tDeviceParsEntry* e = LstNoRequest.Find(deviceType);
    return e && e->Value > 0;
}

std::int32_t tDevicePars::PartNumber(std::string_view description) const {
    const tDeviceParsEntry* e = LstPartNumbers.Find(description);
    return e ? e->Value : 0;
}

std::string tDevicePars::DeviceTypeOfPartNumber(std::int32_t partNumber) const {
    // The entries are sorted, so when two descriptions share a number, the one that comes first in
    // AsciiCompareText order is returned.
    for (const tDeviceParsEntry& e : LstPartNumbers.Entries())
        if (e.Value == partNumber) return e.Name;
    return {};
}

}  // namespace quorix
