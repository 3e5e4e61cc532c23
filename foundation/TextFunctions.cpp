/*
 * Text helpers that work on UTF-8. PadLeft pads by character count, not byte count, and
 * ReplaceAllStr runs a bounded replace loop.
 */
#include "foundation/TextFunctions.h"

#include "foundation/CodePage.h"

namespace quorix {

std::string PadLeft(int length, std::string_view text, char32_t fill) {
    int count = 0;
    // Counting decoded code points, "Äb" has length 2, so PadLeft(3, "Äb", '0') adds a single '0'.
    for (std::size_t pos = 0; pos < text.size(); ++count) decodeUtf8(text, pos);
    std::string prefix;
    for (; count < length; ++count) appendUtf8(prefix, fill);
    return prefix + std::string(text);
}

std::string ReplaceAllStr(std::string_view text, std::string_view pattern, std::string_view replacement) {
    std::string s(text);
    // An empty pattern would match at position 0 every time, so the text is returned as it is.
    if (pattern.empty()) return s;
    for (int n = 0; n < 101; ++n) {
        const std::size_t pos = s.find(pattern);
        if (pos == std::string::npos) break;
        s.replace(pos, pattern.size(), replacement);
    }
    return s;
}

}  // namespace quorix
