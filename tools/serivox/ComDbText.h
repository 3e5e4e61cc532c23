#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorix::serivox {

// The most bytes the COM database takes from one text.
inline constexpr std::size_t kMaxComDbBytes = 1024;

// The bytes of a COM database text ("01,00,80"): each pair of characters is
// one byte (upper-case hexadecimal; any other character counts as digit 0),
// followed by one separator of any kind. A lone last character is ignored,
// pairs beyond kMaxComDbBytes too.
std::vector<std::uint8_t> ParseComDbText(std::string_view text);

// The text form the program reads: two upper-case digits per byte, joined by
// ",".
std::string FormatComDbText(const std::vector<std::uint8_t>& bytes);

}  // namespace quorix::serivox
