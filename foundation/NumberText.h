#pragma once

#include <string>
#include <string_view>

namespace quorix {

// Measured-value texts and numbers, with the program's decimal separator
// (FormatSettings, fixed at start-up). Single-byte texts are device answers
// in the ANSI code page; the other texts are UTF-8. Only ASCII characters
// take part in a number, so both forms are handled alike.

// "," and "." both become the decimal separator when it is one of them.
void ChangeToDecSepA(std::string& text);
std::string ChangeToDecSep(std::string_view text);

// The number in a measured-value text: separators normalised, everything but
// sign, digits and separator dropped (so units and blanks do not matter),
// leading zeros before the separator removed. `ok` is false, and the result
// 0, when no number remains, a sign stands behind a digit or separator
// ("1-2", "12.5-"), more than one "+" or "-" leads, the text holds an
// exponent ("1.5E-3") or the rest does not convert ("1.2.3"), so a caller
// never mistakes garbage for a measured value.
long double MwStrToFloat(std::string_view text, bool& ok);

// Fixed-point text with up to 10 decimals (15 significant digits), trailing
// zeros and a bare separator removed; KeepZero keeps one decimal ("10.0").
// -999999 (the missing-value marker) gives an empty text.
std::string FloatToMwStr(double x, bool keepZero);

// Characters behind the first decimal separator; the whole length without one.
int CountDecimals(std::string_view text);
// Only "+", "-", digits and the separator (after normalising); not empty.
bool IsNumStr(std::string_view text);
// Removes everything but "+", "-", digits and the separator.
std::string CleanNumStr(std::string_view text);
// The leading run of "+", "-", digits and separators.
std::string LeadingNumStr(std::string_view text);
std::string OnlyDigits(std::string_view text);

// A and B scaled by 10^decimals and rounded half to even; true when A's is
// greater. Works for any magnitude.
bool IsGreaterRounded(int decimals, double a, double b);
long double PowerOf(long double base, long double exponent);

}  // namespace quorix
