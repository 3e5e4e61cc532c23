/*
 * Derives a gauge kind from its type text, and from that kind the panels the dial-comparator page
 * shows and the warning-limit list it offers. It also maps list entries to the TolW and mode
 * values of the parameter image and back. Each warning list is a kind-specific set of zero-percent
 * entries followed by three shared percentage entries, so entry indices depend on the list.
 * Resolution lists index one fixed seven-step table per unit, starting at code 1 for comparators
 * and 3 otherwise.
 */
#include "ui/devicedialog/params/DialComparatorRules.h"

#include <array>

#include "engine/device/DeviceCapabilities.h"

namespace quorix {

DialKind DialKindOf(std::string_view deviceType, std::int32_t firmware, bool inch) {
    DialKind k;
    k.Comparator = IsDN53005301W(deviceType);
    k.DN5300W = IsDN5300W(deviceType);
    k.Is3484 = Is3484(deviceType);
    k.Is3485 = Is3485(deviceType);
    k.Is34843485 = Is34843485(deviceType);
    k.Is861 = Is861(deviceType);
    k.Firmware = firmware;
    k.Inch = inch;
    return k;
}

// Starts with every panel shown and switches panels off rule by rule; the rules are independent,
// so a kind matching several loses every panel any of them removes.
DialPanels DialPanelsOf(const DialKind& k) {
    DialPanels p;
    if (k.Comparator) {
        p.Records = 1;
        p.PresetTabs = false;
        p.PresetWechseln = false;
        p.Scale = false;
        // The default Firmware of -1 also falls under this rule, so a comparator with unknown
        // firmware loses direction and LED time.
        if (k.Firmware <= 5) {
            p.Direction = false;
            p.LedTime = false;
        }
    }
    // Comparators already lost Scale above, so of all kinds only a 3485 keeps the scale panel,
    // while comparators and the 3485 keep MAX/MIN.
    if (!k.Comparator && !k.Is3485) {
        p.Scale = false;
        p.MaxMin = false;
    }
    if (k.Is861) {
        p.Faktor = false;
        p.Resolution = false;
        p.Direction = false;
        p.Skalenteilung = false;
    }
    if (k.DN5300W || k.Is3484) p.Skalenteilung = false;
    return p;
}

DialWarnList DialWarnListOf(const DialKind& k) {
    // A comparator needs firmware 51 or higher for the full list; one with firmware 6 falls
    // through to OldComparator.
    if (k.Is34843485 || (k.Comparator && k.Firmware >= 51)) return DialWarnList::All;
    if (k.Is861) return DialWarnList::Micrometer861;
    return DialWarnList::OldComparator;
}

namespace {

// Language block: FrmEditDevice
constexpr const char* kLed = "~0% Gut-Ausschuss (LED)";
constexpr const char* kInner = "~0% Innenmessung";
constexpr const char* kOuter = "~0% Außenmessung";

// The zero-percent entries of each list and the mode each stores.
struct ZeroEntries {
    std::vector<std::pair<std::string, char>> Entries;
};

const ZeroEntries& ZerosOf(DialWarnList list) {
    // The char is the mode stored for that entry; the same LED text stores 'N' in the full list
    // but 'O' in the 861 list.
    static const ZeroEntries all{{{kLed, 'N'}, {kInner, 'I'}, {kOuter, 'O'}}};
    static const ZeroEntries hkr861{{{kLed, 'O'}, {kInner, 'I'}}};
    static const ZeroEntries old{{{kInner, 'I'}, {kOuter, 'O'}}};
    switch (list) {
        case DialWarnList::All:
            return all;
        case DialWarnList::Micrometer861:
            return hkr861;
        case DialWarnList::OldComparator:
            return old;
    }
    return all;
}

}  // namespace

std::vector<std::string> DialWarnItems(DialWarnList list) {
    std::vector<std::string> items;
    for (const auto& e : ZerosOf(list).Entries) items.push_back(e.first);
    // Every list ends with the same three percentage entries, so the full list has six entries and
    // the other two have five.
    for (const char* p : {"10%", "20%", "30%"}) items.emplace_back(p);
    return items;
}

std::optional<DialTolW> DialTolWOfEntry(DialWarnList list, int entry) {
    const auto& zeros = ZerosOf(list).Entries;
    const int nz = static_cast<int>(zeros.size());
    // For list All, nz = 3: entry 0 gives TolW 0 with mode 'N', entry 4 gives TolW 2 with a blank
    // mode, and entry 6 gives nullopt.
    if (entry < 0 || entry >= nz + 3) return std::nullopt;
    if (entry < nz) return DialTolW{0, zeros[static_cast<std::size_t>(entry)].second};
    return DialTolW{entry - nz + 1, ' '};
}

int DialEntryOfTolW(DialWarnList list, int tolW, char mode) {
    const int nz = static_cast<int>(ZerosOf(list).Entries.size());
    // TolW 1 to 3 maps past the zero entries (entries 3 to 5 in All); a TolW above 3 or below 0
    // has no entry.
    if (tolW > 0) return tolW <= 3 ? nz + tolW - 1 : -1;
    if (tolW < 0) return -1;
    // For TolW 0 the mode picks the entry, and a mode the list does not name falls back to entry
    // 0; for example, 'N' in OldComparator shows the inner-measurement entry.
    switch (list) {
        case DialWarnList::All:
            return mode == 'I' ? 1 : mode == 'O' ? 2 : 0;
        case DialWarnList::Micrometer861:
            return mode == 'I' ? 1 : 0;
        case DialWarnList::OldComparator:
            return mode == 'O' ? 1 : 0;
    }
    return 0;
}

namespace {
constexpr std::array<const char*, 7> kMmSteps{"0.0001", "0.0002", "0.0005", "0.001",
                                              "0.002",  "0.005",  "0.01"};
constexpr std::array<const char*, 7> kInchSteps{"0.000005", "00.00001", "00.00002", "00.00005",
                                                "00.0001",  "00.0002",  "00.0005"};
int FirstCode(bool comparator) {
    return comparator ? 1 : 3;
}
}  // namespace

std::vector<std::string> DialResolutionItems(bool comparator, bool inch) {
    const auto& steps = inch ? kInchSteps : kMmSteps;
    std::vector<std::string> items;
    // Item i shows steps[code - 1]; for example, a non-comparator mm list shows 0.001 to 0.01 as
    // items 0 to 4.
    for (int code = FirstCode(comparator); code <= 7; ++code)
        items.emplace_back(steps[static_cast<std::size_t>(code - 1)]);
    return items;
}

int DialResolutionCode(bool comparator, int item) {
    // There is no range check: an item outside the list gives a code outside 1 to 7.
    return item + FirstCode(comparator);
}

int DialResolutionItem(bool comparator, int code) {
    // For example, code 2 on a non-comparator has no item and gives -1.
    if (code < FirstCode(comparator) || code > 7) return -1;
    return code - FirstCode(comparator);
}

}  // namespace quorix
