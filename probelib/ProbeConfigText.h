#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace quorix {

// The keys the library reads from a probe's configuration and correction
// texts. Numbers are read the same way whatever the process locale is.
using ProbePolynomial = std::array<double, 4>;

// Blank, tab, line end, vertical tab or form feed: the white space of the
// probes' texts, the same in every locale.
inline bool isSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// [Range_1] Polynomial: four numbers separated by ","; nothing unless all
// four are there.
std::optional<ProbePolynomial> readProbePolynomial(std::string_view text);
// [Geometry] SerialNo (at most 11 characters): nothing when missing, empty or
// holding a character other than digits, "-", "/" and "_".
std::optional<std::string> readProbeSerialNo(std::string_view text);
// [ProbeSystem] Version: its leading decimal digits, 0 when missing.
int readProbeSystemVersion(std::string_view text);
// [ProbeSystem] DigitsToMM in 32-bit float precision; nothing when missing
// or not a positive finite number (a zero or negative scale would turn every
// sample into infinity or flip its sign).
std::optional<double> readProbeDigitsToMm(std::string_view text);

// A leading floating-point number after optional white space, as a C scanner
// reads it; the rest of the text is returned in rest.
std::optional<double> scanDouble(std::string_view text, std::string_view& rest);

}  // namespace quorix
