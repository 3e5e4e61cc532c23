#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "foundation/LocalTime.h"

namespace quorix {

// The number and date formats of the program, fixed at start-up: the program
// does not follow later changes of the user's locale, and core code never
// calls the C locale functions, so workers format the same way throughout.
struct FormatSettings {
    enum class DateOrder { DayMonthYear, MonthDayYear, YearMonthDay };

    char decimalSeparator = '.';
    char dateSeparator = '.';
    char timeSeparator = ':';
    DateOrder dateOrder = DateOrder::DayMonthYear;

    // Short date, e.g. "14.12.2026" (two-digit day and month, four-digit year).
    std::string formatShortDate(const LocalTime& t) const;
    // Long time, e.g. "09:05:07".
    std::string formatLongTime(const LocalTime& t) const;

    // Date and time ("14.12.2026 09:05:07", time optional) or date alone as
    // days since 30 December 1899 with the time as fraction. Empty when the
    // text does not convert.
    std::optional<double> parseDateTime(std::string_view text) const;
    // A time "hh:nn[:ss]" as fraction of a day.
    std::optional<double> parseTime(std::string_view text) const;
};

// The process-wide settings; set once at start-up before workers run.
FormatSettings formatSettings();
void setFormatSettings(const FormatSettings& settings);
// The settings of the user's environment (LC_NUMERIC / LC_TIME), read without
// changing the process locale.
FormatSettings formatSettingsFromEnvironment();
// Takes the date order and separator of a date format as the C library
// gives it (nl_langinfo D_FMT, e.g. "%-d.%-m.%Y"). A separator that is not
// one printable ASCII character becomes ".". A format without a field
// leaves `s` as it is.
void applyDateFormat(FormatSettings& s, std::string_view format);

// Days since 30 December 1899 (the original platform's date-time origin).
double toDateTime(const LocalTime& t);

}  // namespace quorix
