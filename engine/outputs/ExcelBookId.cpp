/*
 * Makes, reads and compares book ids. A new id is the prefix plus the whole milliseconds of
 * NowTicks. Reading takes the digits after the prefix and drops the milliseconds, so ids compare
 * by second.
 */
#include "engine/outputs/ExcelBookId.h"

#include <charconv>
#include <cmath>

namespace quorix {

std::string NewExcelBookId(long double nowTicks) {
    // Zero or negative ticks give 0, so the number is never signed.
    const long double whole = nowTicks > 0 ? std::floor(nowTicks) : 0.0L;
    return std::string(kExcelBookIdPrefix) + std::to_string(static_cast<std::uint64_t>(whole));
}

std::optional<std::uint64_t> ExcelBookIdSeconds(std::string_view id) {
    constexpr std::size_t kNumberStart = 6;  // the 7th character
    if (id.size() <= kNumberStart) return std::nullopt;
    const std::string_view digits = id.substr(kNumberStart);
    std::uint64_t ms = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), ms);
    // Trailing non-digits, or a number beyond 64 bits, make the text no id.
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    // "Quorix3900000001234" reads as 3900000001 seconds.
    return ms / 1000;
}

bool ExcelBookIdNewer(std::string_view id, std::string_view than) {
    const auto mine = ExcelBookIdSeconds(id);
    if (!mine) return false;
    const auto other = ExcelBookIdSeconds(than);
    return !other || *mine > *other;
}

bool UsableExcelBookId(const std::optional<std::string>& comment) {
    return comment && !comment->empty() && *comment != kExcelNoBookId;
}

}  // namespace quorix
