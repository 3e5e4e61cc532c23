/*
 * Pure helpers for the keyboard send order. They list the numbers in use as sorted texts, pick the
 * next number from those texts, and shift another gauge's number when one gauge leaves, joins or
 * moves in the order.
 */
#include "ui/devicedialog/sections/KeybdOrder.h"

#include <algorithm>
#include <charconv>

namespace quorix {

std::vector<std::string> OrderNumberTexts(const std::vector<KeybdOrderPlace>& places) {
    std::vector<std::string> texts;
    for (const KeybdOrderPlace& p : places)
        if (p.InOrder) texts.push_back(std::to_string(p.Number));
    // Sorting is by text, so "10" lands before "9".
    std::sort(texts.begin(), texts.end());
    return texts;
}

int NewOrderNumber(const std::vector<std::string>& numberTexts) {
    int largest = 0;
    for (const std::string& t : numberTexts) {
        int n = 0;
        const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
        // Texts that are not a whole integer are skipped. Because largest starts at 0, the result
        // is at least 1.
        if (ec == std::errc() && end == t.data() + t.size()) largest = std::max(largest, n);
    }
    return largest + 1;
}

int RenumberedOrder(int other, int old, bool inOrder, int newNumber) {
    if (!inOrder) return old > 0 && other > old ? other - 1 : other;
    if (old == -1) return other >= newNumber ? other + 1 : other;
    // A move down the order: for old 2 and new 5, the others at 3, 4 and 5 become 2, 3 and 4,
    // while 1 and 6 stay.
    if (old < newNumber) return old < other && other <= newNumber ? other - 1 : other;
    if (newNumber < old) return newNumber <= other && other < old ? other + 1 : other;
    return other;
}

}  // namespace quorix
