/*
 * Converts column letters to numbers and back. It also decides whether the dialogs show a fixed or
 * moving coordinate as letters or as a number.
 */
#include "engine/outputs/ExcelColumns.h"

#include <algorithm>
#include <charconv>

namespace quorix {

std::string XlsABToNum(std::string_view letters) {
    long long n = 0;
    for (char c : letters) {
        // Base 26 without a zero digit: "AB" gives 1, then 1*26+2 = 28.
        n *= 26;
        if (c >= 'A' && c <= 'Z') n += c - 'A' + 1;
        // Stop before the number can overflow; it is no column anyway.
        if (n > kXlsMaxColumn) return "0";
    }
    return std::to_string(n);
}

std::string XlsNumToAB(std::string_view number) {
    int n = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), n);
    if (ec != std::errc() || end != number.data() + number.size() || n < 1 || n > kXlsMaxColumn) return {};
    std::string letters;
    while (n > 0) {
        // Decrementing first maps 26 to "Z". Tracing 28: n=27 gives 'B' and n=1; then n=0 gives
        // 'A'; reversed, "AB".
        --n;
        letters.push_back(static_cast<char>('A' + n % 26));
        n /= 26;
    }
    std::reverse(letters.begin(), letters.end());
    return letters;
}

std::string IntToColRowStr(bool colChecked, int colRow, bool colInNum) {
    const std::string number = std::to_string(colRow);
    return colChecked && !colInNum ? XlsNumToAB(number) : number;
}

std::string IntToRowColStr(bool colChecked, int rowCol, bool colInNum) {
    const std::string number = std::to_string(rowCol);
    return !colChecked && !colInNum ? XlsNumToAB(number) : number;
}

int ColRowToInt(std::string_view text) {
    if (text.empty()) return 1;
    if (text.front() >= '0' && text.front() <= '9') {
        int n = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
        return ec == std::errc() && end == text.data() + text.size() ? n : 0;
    }
    // Letters convert through XlsABToNum, so a name beyond the sheet yields 0.
    return std::stoi(XlsABToNum(text));
}

}  // namespace quorix
