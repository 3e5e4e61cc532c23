/*
 * Adds typed values on top of TNewIniFile's string entries. Each Write method formats a value and
 * stores it with WriteString, and each Read method fetches text with ReadString and parses it. A
 * Read falls back to the given default when the text is missing or does not parse. Floats are
 * written with the program's separator but read back with either.
 */
#include "foundation/PgIniFile.h"

#include <charconv>
#include <cstdio>

#include "foundation/CodePage.h"
#include "foundation/FormatSettings.h"

namespace quorix {
namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool parseFloatAnySeparator(std::string_view text, double& value) {
    // Commas become dots because from_chars reads only ".", so "1,234.5" turns into "1.234.5" and
    // is refused.
    std::string t(TNewIniFile::TrimIdent(text));
    for (char& c : t)
        if (c == ',') c = '.';
    std::string_view v = t;
    // from_chars refuses a leading "+", so it is removed; a lone "+" leaves nothing and fails.
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    if (v.empty()) return false;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
    return ec == std::errc() && end == v.data() + v.size();
}

}  // namespace

std::string formatGeneralFloat(double value, char decimalSeparator) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15G", value);
    std::string out;
    std::string_view s(buf);
    // Example: 1.5e20 prints as "1.5E+20" and is written "1.5E20"; 1e-5 prints "1E-05" and becomes
    // "1E-5". The size check keeps at least one exponent digit.
    const std::size_t e = s.find('E');
    std::string_view mantissa = s.substr(0, e);
    for (const char c : mantissa) out += c == '.' ? decimalSeparator : c;
    if (e != std::string_view::npos) {
        // "1.5E+020"-style exponents are written without "+" and leading zeros.
        std::string_view exp = s.substr(e + 1);
        out += 'E';
        if (exp.front() == '-') out += '-';
        if (exp.front() == '-' || exp.front() == '+') exp.remove_prefix(1);
        while (exp.size() > 1 && exp.front() == '0') exp.remove_prefix(1);
        out += exp;
    }
    return out;
}

void tPgIniFile::WriteHexString(std::string_view section, std::string_view ident, std::string_view value) {
    const std::string units = utf8ToUtf16le(value);
    std::string hex;
    char buf[8];
    // units holds UTF-16LE bytes, low byte first, so each pair is rebuilt as low | high << 8; a
    // unit above 0xFF prints with four digits.
    for (std::size_t i = 0; i + 1 < units.size(); i += 2) {
        const unsigned unit = static_cast<unsigned char>(units[i]) |
                              static_cast<unsigned>(static_cast<unsigned char>(units[i + 1])) << 8;
        std::snprintf(buf, sizeof buf, "%02X", unit);
        hex += buf;
    }
    WriteString(section, ident, hex);
}

std::string tPgIniFile::ReadHexString(std::string_view section, std::string_view ident,
                                      std::string_view def) const {
    const std::string hex = ReadString(section, ident, "");
    std::string out;
    // Each two digits become one character, whatever width they were written with.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        const int hi = hexDigit(hex[i]), lo = hexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0) return std::string(def);
        appendUtf8(out, static_cast<char32_t>(hi * 16 + lo));
    }
    return out;
}

void tPgIniFile::WriteFloat(std::string_view section, std::string_view ident, double value) {
    WriteString(section, ident, formatGeneralFloat(value, formatSettings().decimalSeparator));
}

double tPgIniFile::ReadFloat(std::string_view section, std::string_view ident, double def) const {
    double value = 0;
    // "NONE" is the default so that a missing key fails to parse and yields def.
    return parseFloatAnySeparator(ReadString(section, ident, "NONE"), value) ? value : def;
}

double tPgIniFile::ReadDateTime(std::string_view section, std::string_view ident, double def) const {
    const auto v = formatSettings().parseDateTime(ReadString(section, ident, ""));
    return v ? *v : def;
}

double tPgIniFile::ReadTime(std::string_view section, std::string_view ident, double def) const {
    const auto v = formatSettings().parseTime(ReadString(section, ident, ""));
    return v ? *v : def;
}

void tPgIniFile::WriteFontStyles(std::string_view section, std::string_view ident, FontStyles value) {
    // Example: bold and underline give "1010".
    std::string s = "0000";
    if (value.bold) s[0] = '1';
    if (value.italic) s[1] = '1';
    if (value.underline) s[2] = '1';
    if (value.strikeOut) s[3] = '1';
    WriteString(section, ident, s);
}

FontStyles tPgIniFile::ReadFontStyles(std::string_view section, std::string_view ident,
                                      FontStyles def) const {
    // Only a missing key gives def. A short value is padded with "0", so "1" means bold only and
    // an empty value means no styles.
    if (!findValue(section, ident)) return def;
    std::string s = ReadString(section, ident, "");
    if (s.size() < 4) s.resize(4, '0');
    return FontStyles{s[0] == '1', s[1] == '1', s[2] == '1', s[3] == '1'};
}

}  // namespace quorix
