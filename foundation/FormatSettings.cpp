/*
 * Formats and parses dates and times by a FormatSettings value and keeps the one process-wide copy
 * of that value behind a mutex. Both parsers split text into digit fields with splitNumbers, check
 * the ranges and turn the result into days since 30 December 1899 through toDateTime, with the
 * time of day as fraction. formatSettingsFromEnvironment reads the user's locale into a private
 * locale object and hands its date format to applyDateFormat, so the process locale is never
 * changed.
 */
#include "foundation/FormatSettings.h"
#include "foundation/Trim.h"

#include <langinfo.h>
#include <locale.h>

#include <cctype>
#include <cstdio>
#include <mutex>
#include <vector>

namespace quorix {
namespace {

// Guards gSettings; readers take a copy under it and never keep the lock.
std::mutex gMutex;
FormatSettings gSettings;

// 1899-12-30 is 25569 days before 1970-01-01.
constexpr double kEpochOffsetDays = 25569.0;

// Pads to two digits: 5 gives "05"; values above 99 keep all their digits.
std::string twoDigits(int v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

// The end of the text ends the last field just as a separator does: "9:5" gives {9,5}, while "9:"
// gives {9,0} with ok false, because the last field has no digits. A non-digit or a tenth digit
// clears ok but scanning goes on, so ok judges the whole text. The nine-digit cap keeps value
// within int range.
std::vector<int> splitNumbers(std::string_view text, char sep, bool& ok) {
    std::vector<int> parts;
    ok = true;
    int value = 0;
    int digits = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == sep) {
            // An empty text yields one part 0 and ok false.
            if (digits == 0) ok = false;
            parts.push_back(value);
            value = 0;
            digits = 0;
        } else if (text[i] >= '0' && text[i] <= '9' && digits < 9) {
            value = value * 10 + (text[i] - '0');
            ++digits;
        } else {
            ok = false;
        }
    }
    return parts;
}

}  // namespace

std::string FormatSettings::formatShortDate(const LocalTime& t) const {
    char year[16];
    // Years are padded to four digits: 26 prints as "0026".
    std::snprintf(year, sizeof year, "%04d", t.year);
    const std::string d = twoDigits(t.day), m = twoDigits(t.month), s(1, dateSeparator);
    switch (dateOrder) {
        case DateOrder::MonthDayYear:
            return m + s + d + s + year;
        case DateOrder::YearMonthDay:
            return year + s + m + s + d;
        case DateOrder::DayMonthYear:
            break;
    }
    // Day first: 14 December 2026 with '.' gives "14.12.2026".
    return d + s + m + s + year;
}

std::string FormatSettings::formatLongTime(const LocalTime& t) const {
    const std::string s(1, timeSeparator);
    return twoDigits(t.hour) + s + twoDigits(t.minute) + s + twoDigits(t.second);
}

// "9:05" gives h 9, m 5, s 0, so (545 * 60) / 86400, about 0.3785; "9" alone is one field and
// fails.
std::optional<double> FormatSettings::parseTime(std::string_view text) const {
    bool ok = false;
    const auto p = splitNumbers(TrimControlsAndSpaces(text), timeSeparator, ok);
    if (!ok || p.size() < 2 || p.size() > 3) return std::nullopt;
    const int h = p[0], m = p[1], s = p.size() > 2 ? p[2] : 0;
    // No lower bound is checked because splitNumbers yields only digit fields.
    if (h > 23 || m > 59 || s > 59) return std::nullopt;
    return ((h * 60.0 + m) * 60.0 + s) / 86400.0;
}

std::optional<double> FormatSettings::parseDateTime(std::string_view text) const {
    text = TrimControlsAndSpaces(text);
    // The first blank splits the date from the time; without a blank the whole text is the date
    // and fraction stays 0.
    const std::size_t blank = text.find(' ');
    const std::string_view datePart = text.substr(0, blank);
    double fraction = 0;
    if (blank != std::string_view::npos) {
        const auto time = parseTime(text.substr(blank + 1));
        // A time part that does not parse fails the whole text.
        if (!time) return std::nullopt;
        fraction = *time;
    }
    bool ok = false;
    const auto p = splitNumbers(datePart, dateSeparator, ok);
    if (!ok || p.size() != 3) return std::nullopt;
    LocalTime t;
    switch (dateOrder) {
        case DateOrder::DayMonthYear:
            t.day = p[0], t.month = p[1], t.year = p[2];
            break;
        case DateOrder::MonthDayYear:
            t.month = p[0], t.day = p[1], t.year = p[2];
            break;
        case DateOrder::YearMonthDay:
            t.year = p[0], t.month = p[1], t.day = p[2];
            break;
    }
    // Years below 100 count as this century: "1.2.26" gives 2026.
    if (t.year < 100) t.year += 2000;
    if (t.month < 1 || t.month > 12 || t.day < 1) return std::nullopt;
    // Reject days past the month's end by a round trip through the calendar.
    const LocalTime check = LocalTime{t.year, t.month, 1}.plusMs((t.day - 1) * 86'400'000LL);
    // 31.4.2026 is 1 April plus 30 days, which lands in May, so it is rejected.
    if (check.month != t.month) return std::nullopt;
    return toDateTime(t) + fraction;
}

// Returns a copy taken under the lock, so callers always see one consistent set.
FormatSettings formatSettings() {
    std::lock_guard lock(gMutex);
    return gSettings;
}

void setFormatSettings(const FormatSettings& settings) {
    std::lock_guard lock(gMutex);
    gSettings = settings;
}

// Only the first date field decides the result; the function returns right after it. "%-d.%-m.%Y"
// skips the '-' flag, finds 'd' and takes the text "." up to the next '%', so it gives day first
// with '.'. "%m/%d/%Y" gives month first with '/'.
void applyDateFormat(FormatSettings& s, std::string_view format) {
    // "%d.%m.%Y", "%m/%d/%Y", "%-d.%-m.%Y": the first field of the date gives
    // the order, the text up to the next field the separator. glibc puts
    // flags, a width and the E or O modifier between the % and the field's
    // letter; a weekday ("%A %d %b %Y") says nothing about the order.
    for (std::size_t percent = format.find('%'); percent != std::string_view::npos;
         percent = format.find('%', percent + 1)) {
        std::size_t i = percent + 1;
        while (i < format.size() && std::string_view("-_0^#").find(format[i]) != std::string_view::npos) ++i;
        while (i < format.size() && format[i] >= '0' && format[i] <= '9') ++i;
        if (i < format.size() && (format[i] == 'E' || format[i] == 'O')) ++i;
        // A format ending in a bare '%' or in flags leaves s as it is.
        if (i >= format.size()) return;
        const char field = format[i];
        // The next search starts after this field's letter, so "%%" is read as one literal and
        // skipped.
        percent = i;
        if (std::string_view("aAnt%").find(field) != std::string_view::npos) continue;
        // %D is %m/%d/%y and %F is %Y-%m-%d: whole dates in one field.
        if (field == 'D' || field == 'F') {
            s.dateOrder = field == 'D' ? FormatSettings::DateOrder::MonthDayYear
                                       : FormatSettings::DateOrder::YearMonthDay;
            s.dateSeparator = field == 'D' ? '/' : '-';
            return;
        }
        // Any other field letter, such as 'd' or 'e', counts as day first; month names mean month
        // first.
        s.dateOrder = FormatSettings::DateOrder::DayMonthYear;
        if (field == 'm' || field == 'b' || field == 'B' || field == 'h')
            s.dateOrder = FormatSettings::DateOrder::MonthDayYear;
        if (field == 'Y' || field == 'y' || field == 'C' || field == 'G')
            s.dateOrder = FormatSettings::DateOrder::YearMonthDay;
        const std::string_view rest = format.substr(i + 1);
        // The separator runs up to the next '%' or to the end of the format.
        const std::string_view separator = rest.substr(0, rest.find('%'));
        // The separator is one byte of the date text, between numbers; one
        // of several characters ("年", ". "), a blank (the date's end in a
        // date and time) or a letter or digit is none: the dot stands in.
        const auto c = separator.empty() ? 0 : static_cast<unsigned char>(separator[0]);
        const bool usable = separator.size() == 1 && c > 0x20 && c < 0x7F && !std::isalnum(c);
        // "%Y-%m-%d" gives '-'; "%d. %m" gives ". ", which is two bytes long and so becomes '.'.
        s.dateSeparator = usable ? separator[0] : '.';
        return;
    }
}

FormatSettings formatSettingsFromEnvironment() {
    FormatSettings s;
    // The empty name takes LC_NUMERIC and LC_TIME from the environment; if no locale can be made,
    // the defaults are returned.
    locale_t loc = newlocale(LC_NUMERIC_MASK | LC_TIME_MASK, "", static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0)) return s;
    // A decimal separator is taken only when it is exactly one byte long.
    if (const char* radix = nl_langinfo_l(RADIXCHAR, loc); radix && radix[0] && !radix[1])
        s.decimalSeparator = radix[0];
    if (const char* dfmt = nl_langinfo_l(D_FMT, loc); dfmt) applyDateFormat(s, dfmt);
    // Both strings from nl_langinfo_l are used before the locale they belong to is freed.
    freelocale(loc);
    return s;
}

// The time of day adds its share of 86,400,000 ms: 18:00:00.000 adds 0.75 to the day count.
double toDateTime(const LocalTime& t) {
    return static_cast<double>(t.daysSinceEpoch()) + kEpochOffsetDays +
           (((t.hour * 60.0 + t.minute) * 60.0 + t.second) * 1000.0 + t.millisecond) / 86'400'000.0;
}

}  // namespace quorix
