#pragma once

// The one comparison of the installation's device-type lists: ASCII letters
// fold to upper case, every other byte (UTF-8 sequences included) compares
// by value. Sorting and searching must use the same rule, or a binary search
// misses entries that a different folding put elsewhere.

#include <cstddef>
#include <string_view>

namespace quorix {

constexpr char AsciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// <0, 0 or >0 as `a` sorts before, equal to or after `b`.
constexpr int AsciiCompareText(std::string_view a, std::string_view b) {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(AsciiUpper(a[i]));
        const auto cb = static_cast<unsigned char>(AsciiUpper(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

struct AsciiTextLess {
    constexpr bool operator()(std::string_view a, std::string_view b) const {
        return AsciiCompareText(a, b) < 0;
    }
};

}  // namespace quorix
