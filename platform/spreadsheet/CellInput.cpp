/*
 * Decides how text put into a cell is stored. Blank text empties the cell, and text matching a
 * strict decimal grammar becomes a double. Text of the form hours:minutes becomes a fraction of a
 * day. Anything else is kept as the original, untrimmed text. Both grammars are checked by hand
 * before from_chars runs, so the locale plays no part and words like "inf" or "nan" stay text.
 */
#include "platform/spreadsheet/CellInput.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <system_error>

namespace quorix {
namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Only spaces and tabs are trimmed, so a newline keeps the text from parsing as a number.
std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::size_t skipDigits(std::string_view s, std::size_t i) {
    while (i < s.size() && isDigit(s[i])) ++i;
    return i;
}

// sign? (digits ("." digits?)? | "." digits) (("e"|"E") sign? digits)?
// Checked by hand because from_chars would also take "inf", "nan" and hex.
std::optional<double> parseDecimal(std::string_view s) {
    std::size_t i = 0;
    bool negative = false;
    // The sign is applied at the end and from_chars starts after it, because from_chars rejects a
    // leading '+'.
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    const std::size_t mantissa = i;
    std::size_t j = skipDigits(s, i);
    bool digits = j > i;
    if (j < s.size() && s[j] == '.') {
        const std::size_t k = skipDigits(s, j + 1);
        // Digits on either side of the point suffice, so "5." and ".5" pass but a lone "." or "-"
        // does not.
        digits = digits || k > j + 1;
        j = k;
    }
    if (!digits) return std::nullopt;
    if (j < s.size() && (s[j] == 'e' || s[j] == 'E')) {
        std::size_t k = j + 1;
        if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
        const std::size_t end = skipDigits(s, k);
        // An exponent marker without digits, as in "1e", rejects the whole text.
        if (end == k) return std::nullopt;
        j = end;
    }
    if (j != s.size()) return std::nullopt;
    double v = 0;
    const char* first = s.data() + mantissa;
    const char* last = s.data() + s.size();
    // from_chars does not take ".5"; it does take the rest of the grammar.
    std::string padded;
    // Dereferencing is valid because at least one digit or point follows the mantissa. For "-.5"
    // the text becomes "0.5", and the result is -0.5.
    if (*first == '.') {
        padded = "0" + std::string(first, last);
        first = padded.data();
        last = padded.data() + padded.size();
    }
    const auto [end, ec] = std::from_chars(first, last, v);
    // An overflowing exponent such as "1e999" fails here, so the input stays text.
    if (ec != std::errc() || end != last || !std::isfinite(v)) return std::nullopt;
    return negative ? -v : v;
}

// sign? hours ":" mm (":" ss ("." digits)?)? with minutes and seconds below 60;
// the result in days, as spreadsheets count time.
std::optional<double> parseTime(std::string_view s) {
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    const std::size_t hoursEnd = skipDigits(s, i);
    // At most 9 hour digits always fit in an int, so the unchecked from_chars below cannot
    // overflow.
    if (hoursEnd == i || hoursEnd - i > 9 || hoursEnd >= s.size() || s[hoursEnd] != ':') return std::nullopt;
    int hours = 0;
    std::from_chars(s.data() + i, s.data() + hoursEnd, hours);
    auto twoDigits = [&](std::size_t at) -> std::optional<int> {
        if (at + 2 > s.size() || !isDigit(s[at]) || !isDigit(s[at + 1])) return std::nullopt;
        const int v = (s[at] - '0') * 10 + (s[at + 1] - '0');
        if (v >= 60) return std::nullopt;
        return v;
    };
    const auto minutes = twoDigits(hoursEnd + 1);
    if (!minutes) return std::nullopt;
    // Skips the colon and the two minute digits.
    std::size_t j = hoursEnd + 3;
    double seconds = 0;
    if (j < s.size()) {
        if (s[j] != ':') return std::nullopt;
        const auto whole = twoDigits(j + 1);
        if (!whole) return std::nullopt;
        seconds = *whole;
        j += 3;
        if (j < s.size()) {
            if (s[j] != '.') return std::nullopt;
            const std::size_t end = skipDigits(s, j + 1);
            if (end == j + 1 || end != s.size()) return std::nullopt;
            double fraction = 0;
            // The substring keeps its '.', so ".5" becomes "0.5".
            const std::string text = "0" + std::string(s.substr(j, end - j));
            std::from_chars(text.data(), text.data() + text.size(), fraction);
            seconds += fraction;
        }
    }
    // "12:30:15.5" gives 45015.5 s / 86400 ≈ 0.52101 days.
    const double days = (hours * 3600.0 + *minutes * 60.0 + seconds) / 86400.0;
    return negative ? -days : days;
}

}  // namespace

CellValue interpretCellInput(std::string_view text) {
    const std::string_view t = trimBlanks(text);
    if (t.empty()) return std::monostate{};
    // Decimal goes first; "12:30" fails it and falls through to the time parser.
    if (const auto number = parseDecimal(t)) return *number;
    if (const auto time = parseTime(t)) return *time;
    return std::string(text);
}

}  // namespace quorix
