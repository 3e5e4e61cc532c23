/*
 * Converts between measured-value texts and numbers using the decimal separator from
 * formatSettings(), read on each call rather than cached. The text filters first turn both "," and
 * "." into that separator, then keep or test only signs, digits and the separator. MwStrToFloat
 * builds on them: it refuses exponents and stray signs, then hands a plain fixed-point text to
 * std::from_chars. FloatToMwStr goes the other way through snprintf, swapping "." for the
 * separator.
 */
#include "foundation/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "foundation/CodePage.h"
#include "foundation/FormatSettings.h"

namespace quorix {
namespace {

char decSep() {
    return formatSettings().decimalSeparator;
}

bool isNumChar(char c, char sep) {
    return c == '+' || c == '-' || (c >= '0' && c <= '9') || c == sep;
}

// Counts characters, not bytes, by stepping decodeUtf8 through the text, so a multi-byte character
// counts once in CountDecimals.
std::size_t codePointCount(std::string_view text) {
    std::size_t n = 0, pos = 0;
    while (pos < text.size()) {
        decodeUtf8(text, pos);
        ++n;
    }
    return n;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// A digit or separator, "E" or "e", then a digit or sign.
bool HasExponent(std::string_view text, char sep) {
    // Only inner positions are checked, so an "E" at the very start or end is never an exponent.
    // "1.5E3" matches with "5" before and "3" after, while a unit such as "12 Em" does not.
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        if (text[i] != 'e' && text[i] != 'E') continue;
        const char before = text[i - 1];
        const char after = text[i + 1];
        if ((isDigit(before) || before == sep) && (isDigit(after) || after == '+' || after == '-'))
            return true;
    }
    return false;
}

}  // namespace

void ChangeToDecSepA(std::string& text) {
    const char sep = decSep();
    // Any other separator leaves the text unchanged. Both marks collapse into one, so "1,234.5"
    // with "." becomes "1.234.5", which MwStrToFloat then refuses.
    if (sep != '.' && sep != ',') return;
    const char other = sep == '.' ? ',' : '.';
    for (char& c : text)
        if (c == other) c = sep;
}

std::string ChangeToDecSep(std::string_view text) {
    std::string s(text);
    ChangeToDecSepA(s);
    return s;
}

std::string CleanNumStr(std::string_view text) {
    const std::string s = ChangeToDecSep(text);
    const char sep = decSep();
    std::string out;
    for (const char c : s)
        if (isNumChar(c, sep)) out += c;
    return out;
}

std::string LeadingNumStr(std::string_view text) {
    const std::string s = ChangeToDecSep(text);
    const char sep = decSep();
    std::size_t n = 0;
    while (n < s.size() && isNumChar(s[n], sep)) ++n;
    return s.substr(0, n);
}

std::string OnlyDigits(std::string_view text) {
    std::string out;
    for (const char c : text)
        if (c >= '0' && c <= '9') out += c;
    return out;
}

bool IsNumStr(std::string_view text) {
    // An empty or all-blank text is refused here; any other blank fails the character test below.
    if (text.find_first_not_of(' ') == std::string_view::npos) return false;
    const std::string s = ChangeToDecSep(text);
    const char sep = decSep();
    for (const char c : s)
        if (!isNumChar(c, sep)) return false;
    return true;
}

int CountDecimals(std::string_view text) {
    // Only the program's own separator is searched, without normalising first. Example: "12.345"
    // gives pos 2 and length 6, so 6 - (2 + 1) = 3.
    const std::size_t pos = text.find(decSep());
    const std::size_t length = codePointCount(text);
    if (pos == std::string_view::npos) return static_cast<int>(length);
    // Position counted from 1 in characters, not bytes.
    return static_cast<int>(length - (codePointCount(text.substr(0, pos)) + 1));
}

long double MwStrToFloat(std::string_view text, bool& ok) {
    ok = false;
    const char sep = decSep();
    // Scientific notation would lose its "E" below and glue the exponent's
    // digits to the number ("1.5E3" would read 1.53).
    if (HasExponent(ChangeToDecSep(text), sep)) return 0.0L;
    std::string s = CleanNumStr(text);
    // Signs lead the number or are refused: "1-2" is no -12, and a sign
    // behind the digits belongs to something else.
    const std::size_t body = s.find_first_not_of("+-");
    // body is npos for a text of nothing but signs. A sign at or after body stands behind a digit,
    // so "1-2" and "12.5-" give 0 with ok false.
    if (body == std::string::npos || s.find_first_of("+-", body) != std::string::npos) return 0.0L;
    if (const std::size_t plus = s.find('+'); plus != std::string::npos) s.erase(plus, 1);
    bool negative = false;
    if (const std::size_t minus = s.find('-'); minus != std::string::npos) {
        s.erase(minus, 1);
        negative = true;
    }
    // Zeros are stripped only while the separator sits beyond index 1, so "007.5" becomes "7.5"
    // but "0.5" keeps its zero.
    if (s.find(sep) != std::string::npos)
        while (!s.empty() && s.front() == '0' && s.find(sep) > 1) s.erase(0, 1);
    if (negative) s.insert(0, 1, '-');
    // from_chars always expects ".", and its fixed format also refuses any exponent.
    for (char& c : s)
        if (c == sep) c = '.';
    long double value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::fixed);
    // The whole text must convert, so "1.2.3" stops at the second "." and is refused.
    ok = !s.empty() && ec == std::errc() && end == s.data() + s.size();
    return ok ? value : 0.0L;
}

std::string FloatToMwStr(double x, bool keepZero) {
    if (x == -999999.0) return {};
    const char sep = decSep();
    char buf[400];
    const double magnitude = std::fabs(x);
    if (!std::isfinite(x)) {
        std::snprintf(buf, sizeof buf, "%g", x);
        return buf;
    }
    if (magnitude >= 1e15) {
        // Beyond 15 integer digits: the whole number, without exponent.
        std::snprintf(buf, sizeof buf, "%.0f", x);
    } else {
        // 15 significant digits, at most 10 of them behind the separator.
        const int intDigits = magnitude < 1 ? 1 : static_cast<int>(std::floor(std::log10(magnitude))) + 1;
        // Example: 12.345 has 2 integer digits, so 13 decimals are allowed, capped to 10. "%.10f"
        // gives "12.3450000000", trimmed below to "12.345". Magnitudes below 1 count as one
        // integer digit.
        const int decimals = std::min(10, std::max(0, 15 - intDigits));
        std::snprintf(buf, sizeof buf, "%.*f", decimals, x);
    }
    std::string s = buf;
    const std::size_t dot = s.find('.');
    if (dot != std::string::npos) {
        s[dot] = sep;
        while (s.back() == '0') s.pop_back();
        if (s.back() == sep) s.pop_back();
    }
    // A tiny negative such as -1e-11 prints "-0.0000000000" and trims to "-0".
    if (s == "-0") s = "0";
    if (keepZero && s.find(sep) == std::string::npos) s += std::string(1, sep) + "0";
    return s;
}

bool IsGreaterRounded(int decimals, double a, double b) {
    // Example: with decimals 1, a 1.25 and b 1.2, 12.5 rounds to 12 and 12 stays 12, so the result
    // is false.
    const long double scale = std::pow(10.0L, static_cast<long double>(decimals));
    // nearbyint rounds half to even in the default rounding mode.
    return std::nearbyint(static_cast<long double>(a) * scale) >
           std::nearbyint(static_cast<long double>(b) * scale);
}

long double PowerOf(long double base, long double exponent) {
    return std::pow(base, exponent);
}

}  // namespace quorix
