#include "ui/devicedialog/params/ToleranceSpanRule.h"

#include <cmath>

#include "foundation/NumberText.h"

namespace quorix {

namespace {

long double Number(std::string_view text) {
    bool ok = false;
    return MwStrToFloat(text, ok);
}

}  // namespace

bool TolerancesRight(std::string_view tol0, std::string_view tol1, int decimals, tValUnit unit) {
    const long double t0 = Number(tol0);
    const long double t1 = Number(tol1);
    if (t1 <= t0) return false;
    if (unit != vuMm && unit != vuInch) return true;
    const long double limit = unit == vuInch ? 0.06L : 1.6L;
    const long double scale = std::pow(10.0L, static_cast<long double>(decimals < 0 ? 0 : decimals));
    // nearbyint rounds half to even in the default rounding mode.
    const long double span = std::nearbyint(scale * (t1 - t0));
    // Whole steps of the limit: rounding it up at 0 or 1 decimals would
    // let 2 mm or 0.1 inch through.
    const long double most = std::floor(scale * limit + 1e-9L);
    return span <= most;
}

bool TolerancesOrdered(std::string_view tol0, std::string_view tol1) {
    return Number(tol1) >= Number(tol0);
}

}  // namespace quorix
