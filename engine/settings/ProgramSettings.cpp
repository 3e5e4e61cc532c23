/*
 * Loads and saves the program settings by walking one key table in order, so both use the same
 * sections, names and stored forms. The load reads each key with its fallback, lets the row's
 * setter take it and may write it straight back. It ends by restarting the automatic serial number
 * in a new month. tSettingsReader lets the load run without a file, giving every fallback.
 */
#include "engine/settings/ProgramSettings.h"

#include <algorithm>
#include <vector>

#include "engine/settings/ProgramSettingKeys.h"

namespace quorix {

namespace {

// Reads from the file when there is one, else gives every default; writes
// go to the file when there is one.
struct tSettingsReader {
    tPgIniFile* file;

    tStoredValue Read(std::string_view section, std::string_view ident, const tStoredValue& def) const {
        return file ? ReadStoredValue(*file, section, ident, def) : def;
    }
    bool Has(std::string_view section, std::string_view ident) const {
        if (!file) return false;
        // Lists the section's keys and compares their names through TNewIniFile::SameName, which
        // tells a key the file holds from a fallback.
        std::vector<std::string> keys;
        file->ReadSection(section, keys);
        return std::any_of(keys.begin(), keys.end(),
                           [&](const std::string& k) { return TNewIniFile::SameName(k, ident); });
    }
};

// The automatic serial number starts again with 1 in a month it has not
// seen yet: year digits swapped, month, four digits of count.
void RestartSerialNumberInNewMonth(const tSettingsPlace& place, tProgramSettings& s) {
    s.ActYear = SwappedYearDigits(place.now.year);
    s.ActMonth = place.now.month;
    if (s.ActYear == s.SavedSerNoAutoYear && s.ActMonth == s.SavedSerNoAutoMonth) return;
    s.SavedSerNoAutoYear = s.ActYear;
    s.SavedSerNoAutoMonth = s.ActMonth;
    // E.g. in July 2024: ActYear 42, ActMonth 7, count 42*1000000 + 7*10000 + 1 = 42070001.
    s.SavedSerNoAuto = static_cast<std::uint32_t>(s.ActYear) * 1000000u +
                       static_cast<std::uint32_t>(s.ActMonth) * 10000u + 1u;
}

}  // namespace

void tProgramSettings::Chosen(std::string_view key) {
    std::erase_if(FellBack, [key](const tFellBack& f) { return f.key == key; });
}

int SwappedYearDigits(int year) {
    // Adding 100 before the second modulo keeps negative years within 0..99; e.g. 2024 gives 24
    // and then 42.
    const int two = ((year % 100) + 100) % 100;
    return (two % 10) * 10 + two / 10;
}

void LoadProgramSettings(tPgIniFile* file, const tSettingsPlace& place, tProgramSettings& s) {
    const tSettingsReader ini{file};
    for (const tProgramKey& key : ProgramSettingKeys()) {
        const std::string section = ProgramKeySection(key, place);
        // The fallback is computed before set runs, so a fallback that reads the field sees its
        // value from before this key was loaded.
        const tStoredValue value = ini.Read(section, key.name, key.fallback(s, place));
        // Nothing is written back when set refused the value, when the row has no loadWrites or
        // when there is no file.
        if (!key.set(s, value, place) || !key.loadWrites || !file) continue;
        if (key.loadWrites(s, tSettingRead{value, ini.Has(section, key.name)}))
            WriteStoredValue(*file, section, key.name, key.get(s));
    }
    // Runs after the loop so that it compares against the saved year and month the loop has just
    // read.
    RestartSerialNumberInNewMonth(place, s);
}

void SaveProgramSettings(tPgIniFile& ini, const tSettingsPlace& place, const tProgramSettings& s) {
    for (const tProgramKey& key : ProgramSettingKeys()) {
        if (key.saves && !key.saves(s)) continue;
        WriteStoredValue(ini, ProgramKeySection(key, place), key.name, key.get(s));
    }
}

}  // namespace quorix
