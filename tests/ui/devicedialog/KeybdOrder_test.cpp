/*
 * Checks the order numbers of the keyboard section: the list shown, the number a new entry gets,
 * and how other entries' numbers shift when one joins, leaves or moves. The list and the new
 * number work on texts, and renumbering works one entry at a time.
 */
#include "ui/devicedialog/sections/KeybdOrder.h"

#include <gtest/gtest.h>

namespace quorix {
namespace {

// Only places flagged as in order are listed, so 7 is left out. The texts sort as text, so "10"
// comes before "2".
TEST(KeybdOrderTest, TheListHoldsTheNumbersInOrderSortedAsText) {
    const std::vector<KeybdOrderPlace> places{{true, 2}, {false, 7}, {true, 10}, {true, 1}, {true, 9}};
    EXPECT_EQ(OrderNumberTexts(places), (std::vector<std::string>{"1", "10", "2", "9"}));
}

struct NewCase {
    const char* name;
    std::vector<std::string> list;
    int expected;
};

class NewOrderNumberTest : public ::testing::TestWithParam<NewCase> {};

// NewOrderNumber reads the texts as numbers and returns the largest plus one, ignoring gaps. An
// empty list gives 1.
TEST_P(NewOrderNumberTest, IsTheLargestPlusOne) {
    EXPECT_EQ(NewOrderNumber(GetParam().list), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Lists, NewOrderNumberTest,
                         ::testing::Values(NewCase{"Empty", {}, 1}, NewCase{"OneToThree", {"1", "2", "3"}, 4},
                                           // Sorted as text the last item is "9"; the
                                           // new number must not be a second 10.
                                           NewCase{"TenSortsBeforeNine", {"1", "10", "2", "9"}, 11},
                                           NewCase{"Gaps", {"3", "7"}, 8}),
                         [](const auto& info) { return std::string(info.param.name); });

// `old` of -1 marks an entry that was not in order before. With `inOrder` false the entry leaves,
// and `newNumber` is then 0.
struct RenumberCase {
    const char* name;
    int old;
    bool inOrder;
    int newNumber;
    std::vector<int> others;
    std::vector<int> expected;
};

class RenumberTest : public ::testing::TestWithParam<RenumberCase> {};

// RenumberedOrder maps one other entry's number at a time. In MoveUp, entry 1 moves to 3: 2 and 3
// close the gap as 1 and 2, and 4 is untouched.
TEST_P(RenumberTest, TheOthersMakeRoom) {
    const RenumberCase& c = GetParam();
    std::vector<int> got;
    for (int v : c.others) got.push_back(RenumberedOrder(v, c.old, c.inOrder, c.newNumber));
    EXPECT_EQ(got, c.expected);
}

// MoveDown from 4 to 2 pushes 2 and 3 up to 3 and 4 while 1 stays. A join at the end, a stay, or
// an entry that neither was nor is in order changes nothing.
INSTANTIATE_TEST_SUITE_P(Moves, RenumberTest,
                         ::testing::Values(
                             // A fourth gauge joins at 2: 1, 2, 3 become 1, 3, 4.
                             RenumberCase{"JoinInTheMiddle", -1, true, 2, {1, 2, 3}, {1, 3, 4}},
                             RenumberCase{"JoinAtTheEnd", -1, true, 4, {1, 2, 3}, {1, 2, 3}},
                             // Number 3 leaves: 4 becomes 3.
                             RenumberCase{"Leave", 3, false, 0, {1, 2, 4}, {1, 2, 3}},
                             RenumberCase{"MoveUp", 1, true, 3, {2, 3, 4}, {1, 2, 4}},
                             RenumberCase{"MoveDown", 4, true, 2, {1, 2, 3}, {1, 3, 4}},
                             RenumberCase{"Stay", 2, true, 2, {1, 3}, {1, 3}},
                             RenumberCase{"NeverInOrderAndStillNot", -1, false, 0, {1, 2}, {1, 2}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorix
