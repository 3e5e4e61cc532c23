#pragma once

// The rules of the dial-comparator family page: which settings each kind of
// gauge of the family has (the 5300W/5301W comparators, the 3484 and 3485
// touch indicators, the 861HKR micrometer), the warning-limit list of each
// kind and its mapping to the image, and the resolution codes. Qt-free.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorix {

struct DialKind {
    bool Comparator = false;  // 5300W/5301W
    bool DN5300W = false;     // 5300W only
    bool Is3484 = false;
    bool Is3485 = false;
    bool Is34843485 = false;
    bool Is861 = false;
    std::int32_t Firmware = -1;
    bool Inch = false;
};
// The kind of a gauge of the family by its type text.
DialKind DialKindOf(std::string_view deviceType, std::int32_t firmware, bool inch);

// What the page shows for a kind.
struct DialPanels {
    int Records = 3;         // preset records edited
    bool PresetTabs = true;  // preset tabs and the active-preset box
    bool PresetWechseln = true;
    bool Scale = true;      // analogue scale panel
    bool Direction = true;  // direction panel and its lock box
    bool LedTime = true;
    bool MaxMin = true;  // the MAX/MIN lock box
    bool Faktor = true;
    bool Resolution = true;
    bool Skalenteilung = true;  // the scale-division lock box
    friend bool operator==(const DialPanels&, const DialPanels&) = default;
};
DialPanels DialPanelsOf(const DialKind& kind);

// The warning-limit lists: all six entries, the 861HKR's list without the
// outer measurement, the old comparators' without the lamp entry.
enum class DialWarnList { All, Micrometer861, OldComparator };
DialWarnList DialWarnListOf(const DialKind& kind);
// The entries' source texts.
std::vector<std::string> DialWarnItems(DialWarnList list);

struct DialTolW {
    int TolW = 0;
    char Mode = ' ';
    friend bool operator==(const DialTolW&, const DialTolW&) = default;
};
// The image values of entry `entry`; none for an entry the list does not
// have (nothing chosen).
std::optional<DialTolW> DialTolWOfEntry(DialWarnList list, int entry);
// The entry showing `tolW` and `mode`; -1 (nothing chosen) for warning
// limits the list has no entry for.
int DialEntryOfTolW(DialWarnList list, int tolW, char mode);

// Resolution lists: the comparators list codes 1 to 7, the other kinds 3
// to 7, so that a code always means the same step. The list is made from
// this table at every refresh.
std::vector<std::string> DialResolutionItems(bool comparator, bool inch);
int DialResolutionCode(bool comparator, int item);
// -1 for a code the list has not.
int DialResolutionItem(bool comparator, int code);

}  // namespace quorix
