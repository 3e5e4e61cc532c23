#pragma once

// The largest tolerance field a micrometer takes: 1.6 mm or 0.06 inch from
// the lower to the upper tolerance, and the upper above the lower.

#include <string_view>

#include "engine/catalogue/DeviceVocabulary.h"

namespace quorix {

// True when the stored tolerance texts `tol0` (lower) and `tol1` (upper),
// shown with `decimals` decimals in unit `unit`, are acceptable. The span
// is compared in steps of the last decimal; the limit is taken down to a
// whole step, so that a span above 1.6 mm (0.06 inch) is never accepted
// however few decimals the gauge shows. Degrees are checked for order only.
bool TolerancesRight(std::string_view tol0, std::string_view tol1, int decimals, tValUnit unit);

// The upper tolerance is not below the lower one (the pages without span
// rule); texts that are no number count as 0.
bool TolerancesOrdered(std::string_view tol0, std::string_view tol1);

}  // namespace quorix
