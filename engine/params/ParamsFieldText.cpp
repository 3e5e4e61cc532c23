/*
 * Substring tests and strict number readers for parameter texts; no reader skips leading blanks.
 */
#include "engine/params/ParamsFieldText.h"

#include <algorithm>
#include <charconv>

namespace quorix {

bool HasParamText(std::string_view text, std::string_view what) {
    return text.find(what) != std::string_view::npos;
}

int ParamIntOf(std::string_view text, int fallback) {
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // `from_chars` needs a leading digit or '-': "12ab" gives 12, while " 5", "" or an overflowing
    // text give `fallback`.
    return ec == std::errc() && end != text.data() ? v : fallback;
}

int ParamDigitOf(std::string_view text) {
    return !text.empty() && text[0] >= '0' && text[0] <= '9' ? text[0] - '0' : 0;
}

std::string TwoDigitsTolW(int tolW) {
    // The limit is clamped to 0 to 9 first: 3 gives "30", 12 gives "90" and -1 gives "00".
    const int v = std::clamp(tolW, 0, 9) * 10;
    return (v < 10 ? "0" : "") + std::to_string(v);
}

}  // namespace quorix
