/*
 * Orders the dragged panels by height and turns the key-pause text and the radio channel numbers
 * into values.
 */
#include "ui/settings/OptionRules.h"

#include <algorithm>
#include <numeric>

#include "engine/settings/ProgramSettings.h"

namespace quorix {

tSortIdx SortPanels(const std::array<int, 6>& tops, const tSortIdx& before, int dragged, bool movedUp) {
    std::array<int, 6> items{};
    std::iota(items.begin(), items.end(), 0);
    std::stable_sort(items.begin(), items.end(), [&](int a, int b) {
        if (tops[a] != tops[b]) return tops[a] < tops[b];
        if (a == dragged) return movedUp;
        if (b == dragged) return !movedUp;
        if (before[a] != before[b]) return before[a] < before[b];
        return a < b;
    });
    tSortIdx order{};
    // items holds the item at each position, and order inverts it to the position of each item.
    // Example: if item 3 lies highest, items[0] is 3 and order[3] is 0.
    for (int pos = 0; pos < 6; ++pos) order[items[pos]] = pos;
    return order;
}

int KeyCodeWaitFromText(std::string_view digits) {
    int value = 0;
    // Only leading digits count, and the first other character stops the reading. For example,
    // "12a" gives 12.
    for (char c : digits.substr(0, 3)) {
        if (c < '0' || c > '9') break;
        value = value * 10 + (c - '0');
    }
    return std::clamp(value, 0, kMaxKeyCodeWait);
}

bool KeyCodeWaitCharAllowed(char32_t c) {
    return c >= U'0' && c <= U'9';
}

std::string RfChannelText(int index) {
    // The number is one-based and padded to two digits: index 0 gives "01", index 11 gives "12".
    std::string text = std::to_string(index + 1);
    while (text.size() < 2) text.insert(text.begin(), '0');
    return text;
}

}  // namespace quorix
