#pragma once

#include <string>
#include <string_view>

namespace quorix {

// `fill` in front of `text` until it has at least `length` characters.
std::string PadLeft(int length, std::string_view text, char32_t fill);
// Replaces the first occurrence of `pattern` again and again, searching from
// the start each time, until it no longer occurs or 101 replacements were
// made (so a replacement containing the pattern ends).
std::string ReplaceAllStr(std::string_view text, std::string_view pattern, std::string_view replacement);

}  // namespace quorix
