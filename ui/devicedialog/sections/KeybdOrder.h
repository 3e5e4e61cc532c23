#pragma once

// The send order of several keyboard gauges: each gauge "in the order" has
// a number, and the keyboard output types their values in that order. The
// tab lists the numbers in use, gives a gauge that joins the order a new
// one, and on storing shifts the other gauges so that the numbers stay
// distinct.

#include <string>
#include <vector>

namespace quorix {

// One gauge's place in the order.
struct KeybdOrderPlace {
    bool InOrder = false;
    int Number = 0;
};

// The numbers of every gauge in the order as decimal texts, sorted as text
// (the order the list shows them).
std::vector<std::string> OrderNumberTexts(const std::vector<KeybdOrderPlace>& places);

// The number a gauge that joins the order gets: the largest number in use
// plus one (compared as numbers, so "10" beats "9"), 1 when none is.
int NewOrderNumber(const std::vector<std::string>& numberTexts);

// The number another gauge in the order has after this gauge is stored:
// `old` is this gauge's number before (-1 when it was not in the order),
// `inOrder` and `newNumber` what it is now. Gauges between the old and the
// new place move by one, so that the stored gauge's number is its own.
int RenumberedOrder(int other, int old, bool inOrder, int newNumber);

}  // namespace quorix
