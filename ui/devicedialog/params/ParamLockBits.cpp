/*
 * Implements the lock-bit text helpers. LockBitOf splits a check-box Tag into a character and a
 * bit, and SetLockBit and IsLockBitSet write and test that bit. SameLockText compares texts with
 * missing characters counted as '0'. KeepLocksAsRead uses it to restore the reported text when the
 * locks are unchanged, and ResetLockText keeps characters beyond the page's reset text.
 */
#include "ui/devicedialog/params/ParamLockBits.h"

#include <algorithm>
#include <cstdint>

#include "engine/params/DeviceParams.h"

namespace quorix {

std::optional<LockBitPos> LockBitOf(int tag) {
    if (tag < 0) return std::nullopt;
    // Tag 23 means character 2, bit 3; a units digit of 8 or 9 gives no position.
    const LockBitPos pos{tag / 10, tag % 10};
    if (pos.Bit > 7 || static_cast<std::size_t>(pos.Char) >= kParamTextLen) return std::nullopt;
    return pos;
}

void SetLockBit(std::string& sperrBytes, int tag, bool locked) {
    const auto pos = LockBitOf(tag);
    if (!pos) return;
    const auto at = static_cast<std::size_t>(pos->Char);
    // A character the text does not have holds no lock: clearing its bit
    // leaves the text as the gauge reported it.
    if (sperrBytes.size() <= at && !locked) return;
    if (sperrBytes.size() <= at) sperrBytes.resize(at + 1, '0');
    auto b = static_cast<std::uint8_t>(sperrBytes[at]);
    const auto mask = static_cast<std::uint8_t>(1u << pos->Bit);
    // The bit works on the character's byte value, so a '0' character with bit 1 set becomes '2'.
    b = locked ? static_cast<std::uint8_t>(b | mask) : static_cast<std::uint8_t>(b & ~mask);
    sperrBytes[at] = static_cast<char>(b);
}

bool IsLockBitSet(std::string_view sperrBytes, int tag) {
    const auto pos = LockBitOf(tag);
    if (!pos || sperrBytes.size() <= static_cast<std::size_t>(pos->Char)) return false;
    return (static_cast<std::uint8_t>(sperrBytes[static_cast<std::size_t>(pos->Char)]) >> pos->Bit) & 1u;
}

bool SameLockText(std::string_view a, std::string_view b) {
    const std::size_t n = std::max(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i)
        if ((i < a.size() ? a[i] : '0') != (i < b.size() ? b[i] : '0')) return false;
    return true;
}

void KeepLocksAsRead(std::string& sperrBytes, const std::string& read) {
    if (SameLockText(sperrBytes, read)) sperrBytes = read;
}

std::string ResetLockText(std::string_view reset, std::string_view current) {
    std::string out(reset);
    // When reset is the longer text, its own extra characters stand; otherwise current's
    // characters past reset's length are appended unchanged.
    if (current.size() > reset.size()) out.append(current.substr(reset.size()));
    return out;
}

}  // namespace quorix
