#pragma once

// A key's value as an INI file holds it, for the tables that map a file's
// keys onto fields (a device's station-file section, the program INI): a
// number, a yes/no or a text. A row reads back the kind it writes.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace quorix {

class TNewIniFile;

using tStoredValue = std::variant<std::int64_t, bool, std::string>;

// The range a stored number is held to when it is read.
struct tStoredRange {
    int lo;
    int hi;
};

inline std::int64_t StoredNumber(const tStoredValue& v) {
    return std::get<std::int64_t>(v);
}
inline const std::string& StoredText(const tStoredValue& v) {
    return std::get<std::string>(v);
}

// The key's value read as the kind of `fallback`, which it gives when the
// key is missing (or a number does not convert).
tStoredValue ReadStoredValue(const TNewIniFile& ini, std::string_view section, std::string_view key,
                             const tStoredValue& fallback);
// Numbers are written as the signed 32-bit number of their bits, as
// existing files hold unsigned fields.
void WriteStoredValue(TNewIniFile& ini, std::string_view section, std::string_view key,
                      const tStoredValue& value);

}  // namespace quorix
