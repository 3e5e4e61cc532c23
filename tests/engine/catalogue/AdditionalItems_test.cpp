/*
 * Checks two pieces of the additional-items code. ItemsInOutputOrder turns a table of six
 * positions into item numbers sorted by position. tAdditionalItems has switches that decide which
 * items are enabled and counted.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/catalogue/AdditionalItems.h"

namespace quorix {
namespace {

TEST(AdditionalItemsTest, ItemsComeInTheOrderOfTheirPositions) {
    struct Case {
        const char* what;
        tSortIdx order;
        std::vector<int> items;
    };
    // In "value last", item 0 holds position 5 and items 1 to 5 hold positions 0 to 4, so item 0
    // comes out last. Tied positions keep ascending item numbers, and a position outside 0 to 5
    // drops its item.
    const Case cases[] = {
        {"default order", {0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}},
        {"reversed", {5, 4, 3, 2, 1, 0}, {5, 4, 3, 2, 1, 0}},
        {"value last", {5, 0, 1, 2, 3, 4}, {1, 2, 3, 4, 5, 0}},
        {"shared position keeps item numbers", {1, 1, 0, 0, 2, 2}, {2, 3, 0, 1, 4, 5}},
        {"positions outside 0 to 5 are left out", {-1, 6, 0, 1, 2, 99}, {2, 3, 4}},
    };
    for (const Case& c : cases) EXPECT_EQ(ItemsInOutputOrder(c.order), c.items) << c.what;
}

TEST(AdditionalItemsTest, TheValueIsAlwaysOnAndEachSwitchCountsOnce) {
    tAdditionalItems items;
    EXPECT_EQ(items.CntZusatzDaten(), 0);
    EXPECT_TRUE(items.ZusatzEnabled(kItemValue));
    for (int k = kItemDescription; k < kItemCount; ++k) EXPECT_FALSE(items.ZusatzEnabled(k)) << k;

    items.ZusatzSerNr = true;
    items.ZusatzZeit = true;
    EXPECT_EQ(items.CntZusatzDaten(), 2);
    EXPECT_TRUE(items.ZusatzEnabled(kItemSerialNumber));
    EXPECT_TRUE(items.ZusatzEnabled(kItemTime));
    EXPECT_FALSE(items.ZusatzEnabled(kItemDate));
    EXPECT_FALSE(items.ZusatzEnabled(-1));
    EXPECT_FALSE(items.ZusatzEnabled(kItemCount));
}

}  // namespace
}  // namespace quorix
