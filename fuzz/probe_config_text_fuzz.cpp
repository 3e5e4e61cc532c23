// The configuration and correction texts from a probe's flash: the INI
// reader of the probe's dialect with any capacity, and the keys the library
// takes from it.

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <string>

#include "fuzz/FuzzCheck.h"
#include "probelib/ProbeConfigText.h"
#include "probelib/ProbeIni.h"

using namespace quorix;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const std::size_t capacity = in.ConsumeIntegralInRange<std::size_t>(0, 600);
    const std::string section = in.ConsumeRandomLengthString(16);
    const std::string key = in.ConsumeRandomLengthString(16);
    const std::string fallback = in.ConsumeRandomLengthString(16);
    const std::string text = in.ConsumeRemainingBytesAsString();

    const std::string value = readProbeIniValue(text, section, key, capacity, fallback);
    QUORIX_FUZZ_CHECK(value.size() + 1 <= std::max<std::size_t>(capacity, 1));
    // A value is cut at the text's first zero byte at the latest.
    QUORIX_FUZZ_CHECK(value.find('\0') == std::string::npos || fallback.find('\0') != std::string::npos);

    if (const auto polynomial = readProbePolynomial(text)) (void)polynomial;
    if (const auto serial = readProbeSerialNo(text)) {
        QUORIX_FUZZ_CHECK(!serial->empty() && serial->size() <= 11);
        QUORIX_FUZZ_CHECK(serial->find_first_not_of("0123456789-/_") == std::string::npos);
    }
    QUORIX_FUZZ_CHECK(readProbeSystemVersion(text) >= 0);
    if (const auto scale = readProbeDigitsToMm(text)) QUORIX_FUZZ_CHECK(std::isfinite(*scale) && *scale > 0);

    // The number scanner: the rest is what follows the number in the text.
    std::string_view rest;
    if (const auto number = scanDouble(text, rest)) {
        QUORIX_FUZZ_CHECK(rest.size() < text.size());
        QUORIX_FUZZ_CHECK(rest.data() >= text.data() &&
                          rest.data() + rest.size() == text.data() + text.size());
        (void)number;
    }
    return 0;
}
