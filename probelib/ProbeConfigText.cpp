/*
 * Parses the keys of a probe's configuration and correction texts. Each reader fetches a raw value
 * through readProbeIniValue, with a length cap per key, and then parses it itself. Numbers go
 * through scanDouble, which wraps std::from_chars so the process locale never changes the decimal
 * point. On top of from_chars it accepts the leading white space and plus sign a C scanner takes.
 */
#include "probelib/ProbeConfigText.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "probelib/ProbeIni.h"

namespace quorix {

namespace {

}  // namespace

std::optional<double> scanDouble(std::string_view text, std::string_view& rest) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    bool negative = false;
    // from_chars rejects a leading '+', so the sign is taken here and applied to the result:
    // "-2.5" is scanned as 2.5 and returned as -2.5.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
        // from_chars takes a minus sign itself; a second sign is no number.
        if (!text.empty() && (text.front() == '+' || text.front() == '-')) return std::nullopt;
    }
    double value = 0;
    auto [end, ec] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        // A scanner gives infinity or zero for numbers out of range; keep the
        // text consumed so that the comma after it is found.
        value = std::numeric_limits<double>::infinity();
    } else if (ec != std::errc()) {
        return std::nullopt;
    }
    // On success rest starts right after the number, so a caller can look for a separator next. On
    // failure rest is left untouched.
    rest = text.substr(static_cast<std::size_t>(end - text.data()));
    return negative ? -value : value;
}

std::optional<ProbePolynomial> readProbePolynomial(std::string_view text) {
    std::string value = readProbeIniValue(text, "Range_1", "Polynomial", 256);
    std::string_view rest = value;
    ProbePolynomial c{};
    // A comma must follow each number directly. "1, 2,3,4" passes because scanDouble skips the
    // blank after a comma, but "1 ,2,3,4" fails. Anything after the fourth number is ignored.
    for (std::size_t i = 0; i < c.size(); ++i) {
        if (i > 0) {
            if (rest.empty() || rest.front() != ',') return std::nullopt;
            rest.remove_prefix(1);
        }
        auto number = scanDouble(rest, rest);
        if (!number) return std::nullopt;
        c[i] = *number;
    }
    return c;
}

std::optional<std::string> readProbeSerialNo(std::string_view text) {
    std::string serial = readProbeIniValue(text, "Geometry", "SerialNo", 12);
    if (serial.empty()) return std::nullopt;
    for (char ch : serial) {
        bool ok = (ch >= '0' && ch <= '9') || ch == '-' || ch == '/' || ch == '_';
        if (!ok) return std::nullopt;
    }
    return serial;
}

int readProbeSystemVersion(std::string_view text) {
    std::string value = readProbeIniValue(text, "ProbeSystem", "Version", 256);
    long long version = 0;
    // Digits accumulate up to the first non-digit, so "12.3" gives 12. Checking after each step
    // keeps the long long itself from overflowing, and a larger value returns int max.
    for (char ch : value) {
        if (ch < '0' || ch > '9') break;
        version = version * 10 + (ch - '0');
        if (version > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    }
    return static_cast<int>(version);
}

std::optional<double> readProbeDigitsToMm(std::string_view text) {
    std::string value = readProbeIniValue(text, "ProbeSystem", "DigitsToMM", 64);
    if (value.empty()) return std::nullopt;
    std::string_view rest;
    auto number = scanDouble(value, rest);
    // Magnitudes beyond float range are refused before the float cast, since converting such a
    // double to float is undefined behaviour.
    if (!number || !std::isfinite(*number) || std::fabs(*number) > std::numeric_limits<float>::max())
        return std::nullopt;
    double scale = static_cast<float>(*number);
    // The second check is needed because rounding to float can turn a tiny positive value into
    // zero; for example, 1e-50 becomes 0 and is refused.
    if (!std::isfinite(scale) || scale <= 0) return std::nullopt;
    return scale;
}

}  // namespace quorix
