#pragma once

#include <string>
#include <variant>

namespace quorix {

// 1-based row and column, as the output's walk counts them.
struct CellPos {
    int row = 1;
    int column = 1;
    friend bool operator==(const CellPos&, const CellPos&) = default;
    friend auto operator<=>(const CellPos&, const CellPos&) = default;
};

// What a cell holds: nothing, a number (dates and times as days) or a text.
using CellValue = std::variant<std::monostate, double, std::string>;

inline bool isEmpty(const CellValue& v) {
    return std::holds_alternative<std::monostate>(v);
}

}  // namespace quorix
