/*
 * Normalises measured-value texts. MakeMwStr trims the text, swaps the decimal separator, drops
 * "+", moves "-" to the front and strips leading zeros. ValueTextToNumber keeps only signs, digits
 * and separators, normalises them to "." through MakeMwStr and parses the result with from_chars.
 */
#include "engine/valuetext/MwStrFormat.h"
#include "foundation/Trim.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace quorix {
namespace {

bool IsMwChar(char c) {
    return c == '+' || c == '-' || c == ',' || c == '.' || (c >= '0' && c <= '9');
}

void EraseFirst(std::string& s, char c, bool& found) {
    const std::size_t pos = s.find(c);
    // Only the first sign of each kind is removed. "--5" keeps one "-", gets the moved one back at
    // the front and stays unreadable.
    found = pos != std::string::npos;
    if (found) s.erase(pos, 1);
}

}  // namespace

std::string_view TrimMwStr(std::string_view text) {
    return TrimControlsAndSpaces(text);
}

std::string MakeMwStr(std::string_view str, char decSep) {
    const std::string_view trimmed = TrimMwStr(str);
    if (!std::all_of(trimmed.begin(), trimmed.end(), IsMwChar)) return std::string(trimmed);

    std::string s(trimmed);
    if (decSep == '.')
        std::replace(s.begin(), s.end(), ',', '.');
    else if (decSep == ',')
        std::replace(s.begin(), s.end(), '.', ',');

    bool plus = false;
    bool minus = false;
    EraseFirst(s, '+', plus);
    EraseFirst(s, '-', minus);

    // One digit always stays before the separator: "00.5" gives "0.5".
    if (std::size_t sep = s.find(decSep); sep != std::string::npos && sep > 1) {
        // "0012.345" loses zeros until one digit stands before the separator, giving "12.345".
        // "0.5" has its separator at position 1 and is left alone.
        while (s.front() == '0' && sep > 1) {
            s.erase(0, 1);
            --sep;
        }
    }
    if (minus) s.insert(0, 1, '-');
    return s;
}

std::string ChangeKommaToPunkt(std::string_view text) {
    std::string s(text);
    std::replace(s.begin(), s.end(), ',', '.');
    return s;
}

double ValueTextToNumber(std::string_view text, bool& ok) {
    ok = false;
    std::string kept;
    for (const char c : text)
        if (IsMwChar(c)) kept += c;
    const std::string s = MakeMwStr(kept, '.');
    // A text made only of signs or separators ("-", ".") is no number.
    if (s.find_first_of("0123456789") == std::string::npos) return 0.0;
    double value = 0.0;
    // Fixed format refuses exponents, and the end check refuses whatever follows "1.2" in "1.2.3".
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::fixed);
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value)) return 0.0;
    ok = true;
    return value;
}

}  // namespace quorix
