/*
 * Answers which items of a value line are switched on, and lists the items by the positions
 * configured for them.
 */
#include "engine/catalogue/AdditionalItems.h"

namespace quorix {

int tAdditionalItems::CntZusatzDaten() const {
    // Each switched-on flag adds 1; the value itself is never counted.
    return int{ZusatzBeschreibung} + int{ZusatzSerNr} + int{ZusatzTeileNr} + int{ZusatzDatum} +
           int{ZusatzZeit};
}

bool tAdditionalItems::ZusatzEnabled(int item) const {
    switch (item) {
        case kItemValue:
            return true;
        case kItemDescription:
            return ZusatzBeschreibung;
        case kItemSerialNumber:
            return ZusatzSerNr;
        case kItemPartNumber:
            return ZusatzTeileNr;
        case kItemDate:
            return ZusatzDatum;
        case kItemTime:
            return ZusatzZeit;
        default:
            // Item numbers outside 0 to 5 are never on the line.
            return false;
    }
}

std::vector<int> ItemsInOutputOrder(const tSortIdx& order) {
    std::vector<int> items;
    // Positions are scanned in order, and for each one every item holding it is collected. For
    // example, {1,0,2,3,4,5} gives items 1,0,2,3,4,5, and {0,0,1,2,3,4} gives 0,1,2,3,4,5.
    for (int position = 0; position < kItemCount; ++position)
        for (int item = 0; item < kItemCount; ++item)
            if (order[static_cast<std::size_t>(item)] == position) items.push_back(item);
    return items;
}

}  // namespace quorix
