/*
 * Turns the stored texts of a device section that are more than plain numbers into values and
 * back: cycle key suffixes, request-key indexes, end-key groups, and cleaned device and INI texts.
 * A parser that fails leaves its output as it was; only a non-numeric key text always writes an
 * index.
 */
#include "engine/device/DeviceKeyTexts.h"

#include <charconv>
#include <string>

#include "engine/device/RequestKeys.h"
#include "foundation/NumberText.h"
#include "foundation/TextFunctions.h"
#include "foundation/Trim.h"

namespace quorix {

namespace {

// The integer conversion of a stored number: an optional sign and decimal
// digits, nothing else, within 32 bits.
bool ToInt(std::string_view text, int& value) {
    // from_chars takes no '+', so one leading '+' is dropped here; "++5" and an empty text are
    // refused.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return false;
    int v = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text must be consumed and fit in an int. A value beyond 32 bits gives
    // result_out_of_range and is refused.
    if (ec != std::errc() || ptr != text.data() + text.size()) return false;
    value = v;
    return true;
}

// Only C0 controls and DEL count as control characters. Bytes above 0x7F are kept.
bool IsControl(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

}  // namespace

std::string CycleKeySuffix(int cycle) {
    if (cycle == 0) return {};
    // Cycle 1 gives "2", padded to "002"; cycle 98 gives "099".
    return PadLeft(3, std::to_string(cycle + 1), U'0');
}

tKeyTextResult KeyIndexFromText(std::string_view text, int& index) {
    if (IsNumStr(text)) {
        // A numeric-looking text that ToInt refuses, such as one past 32 bits, leaves index
        // unchanged.
        if (!ToInt(text, index)) return tKeyTextResult::ConversionError;
        return tKeyTextResult::Ok;
    }
    // Exact comparison with table entries 1 to 12, so "f1" does not match.
    for (int i = 1; i <= 12; ++i) {
        if (TastenDefTable[static_cast<std::size_t>(i)].s == text) {
            index = i;
            return tKeyTextResult::Ok;
        }
    }
    // An unknown caption is not an error: it falls back to key 1.
    index = 1;
    return tKeyTextResult::Ok;
}

std::string EndKeyText(const tEndKeyGroup& group) {
    std::string text;
    // For example, {9, 0, 0} gives "  9  0  0".
    for (std::int16_t code : group) text += PadLeft(3, std::to_string(code), U' ');
    return text;
}

tEndKeyTextResult EndKeysFromText(std::string_view text, tEndKeyGroup& group) {
    if (text.size() != 9) return tEndKeyTextResult::NotNineChars;
    tEndKeyGroup codes{};
    for (std::size_t k = 0; k < codes.size(); ++k) {
        int code = 0;
        // A blank field trims to empty, which ToInt refuses, so the whole group fails.
        if (!ToInt(TrimControlsAndSpaces(text.substr(k * 3, 3)), code)) return tEndKeyTextResult::ConversionError;
        codes[k] = static_cast<std::int16_t>(code);  // three characters always fit
    }
    // The codes are built in a local copy, so a failure part-way leaves the caller's group
    // untouched.
    group = codes;
    return tEndKeyTextResult::Ok;
}

std::string CleanDeviceText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (!IsControl(static_cast<unsigned char>(c)) && c != '[' && c != ']') out += c;
    return out;
}

std::string CleanIniValue(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (!IsControl(static_cast<unsigned char>(c))) out += c;
    return out;
}

}  // namespace quorix
