#pragma once

// Trimming text at both ends. Each function is named by what it takes off,
// because the places that trim do not agree on it and must not: a gauge's
// answer keeps its tabs, an INI key loses every control character.

#include <string_view>

namespace quorix {

// Takes off leading and trailing characters for which `drop(c)` is true.
template <typename Drop>
constexpr std::string_view TrimIf(std::string_view s, Drop drop) {
    while (!s.empty() && drop(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && drop(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// Blanks (' ') only.
constexpr std::string_view TrimSpaces(std::string_view s) {
    return TrimIf(s, [](unsigned char c) { return c == ' '; });
}

// Blanks and tabs.
constexpr std::string_view TrimSpacesAndTabs(std::string_view s) {
    return TrimIf(s, [](unsigned char c) { return c == ' ' || c == '\t'; });
}

// Blanks, tabs, line ends, vertical tabs and form feeds (C's white space).
constexpr std::string_view TrimWhiteSpace(std::string_view s) {
    return TrimIf(s, [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

// Every byte up to and including the blank: all control characters too.
constexpr std::string_view TrimControlsAndSpaces(std::string_view s) {
    return TrimIf(s, [](unsigned char c) { return c <= ' '; });
}

}  // namespace quorix
