/*
 * Converts the COM database text to bytes and back, one two-character pair per byte.
 */
#include "tools/serivox/ComDbText.h"

#include <algorithm>

#include "foundation/ByteCodes.h"

namespace quorix::serivox {

std::vector<std::uint8_t> ParseComDbText(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    while (text.size() >= 2 && bytes.size() < kMaxComDbBytes) {
        bytes.push_back(HexCharsToByte(text));
        // Skips the pair and one separator; for the last pair of "01,80" only 2 characters remain,
        // so min stops exactly at the end.
        text.remove_prefix(std::min<std::size_t>(3, text.size()));
    }
    return bytes;
}

std::string FormatComDbText(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) text += ',';
        text += ByteToHexChars(bytes[i]);
    }
    return text;
}

}  // namespace quorix::serivox
