#pragma once

// The additional items a value line can carry beside the value itself (the
// gauge's name, serial number, part number, the date and the time), which
// of them are switched on and the order the outputs give them in. The
// program settings and the spreadsheet output's settings both carry them.

#include <vector>

#include "engine/catalogue/DeviceVocabulary.h"

namespace quorix {

// Item numbers of a value line.
inline constexpr int kItemValue = 0;
inline constexpr int kItemDescription = 1;
inline constexpr int kItemSerialNumber = 2;
inline constexpr int kItemPartNumber = 3;
inline constexpr int kItemDate = 4;
inline constexpr int kItemTime = 5;
inline constexpr int kItemCount = 6;

struct tAdditionalItems {
    bool ZusatzBeschreibung = false;
    bool ZusatzSerNr = false;
    bool ZusatzTeileNr = false;
    bool ZusatzDatum = false;
    bool ZusatzZeit = false;
    // Entry k: the position of item k on the line.
    tSortIdx ZusatzSortIdx{0, 1, 2, 3, 4, 5};

    // Number of additional items switched on (0 to 5).
    int CntZusatzDaten() const;
    // Item `item` is on the line: the value always, an additional item when
    // it is switched on.
    bool ZusatzEnabled(int item) const;
};

// Every item (switched on or not) in the order of its position: item k
// stands at position order[k]; items that share a position follow their
// numbers; an item whose position lies outside 0 to 5 is left out.
std::vector<int> ItemsInOutputOrder(const tSortIdx& order);

}  // namespace quorix
