/*
 * Moves a tStoredValue to and from a TNewIniFile, choosing the INI call by the variant's
 * alternative: numbers as 32-bit integers, yes/no as bools, anything else as strings. On reading,
 * the kind of `fallback` picks the call, and it is also the value given back for a missing key.
 */
#include "foundation/StoredValue.h"

#include "foundation/NewIniFile.h"

namespace quorix {

tStoredValue ReadStoredValue(const TNewIniFile& ini, std::string_view section, std::string_view key,
                             const tStoredValue& fallback) {
    if (const auto* number = std::get_if<std::int64_t>(&fallback))
        return std::int64_t{ini.ReadInteger(section, key, static_cast<std::int32_t>(*number))};
    if (const auto* flag = std::get_if<bool>(&fallback)) return ini.ReadBool(section, key, *flag);
    return ini.ReadString(section, key, StoredText(fallback));
}

void WriteStoredValue(TNewIniFile& ini, std::string_view section, std::string_view key,
                      const tStoredValue& value) {
    if (const auto* number = std::get_if<std::int64_t>(&value))
        ini.WriteInteger(section, key, static_cast<std::int32_t>(*number));
    else if (const auto* flag = std::get_if<bool>(&value))
        ini.WriteBool(section, key, *flag);
    else
        ini.WriteString(section, key, StoredText(value));
}

}  // namespace quorix
