/*
 * Checks one half of an amplifier characteristic against its ordering rules and returns which
 * edits to mark. The shared template check takes a predicate telling whether a field counts as
 * changed. The two CheckAmplifierHalf overloads supply either an always-true predicate or a
 * comparison with the half as read. AmplifierParamsOk walks every characteristic and half and
 * stops at the first half whose marks are not all clear.
 */
#include "ui/devicedialog/params/AmplifierChecks.h"

#include "foundation/NumberText.h"

namespace quorix {

namespace {
// The ok flag is ignored, so the order rules compare whatever MwStrToFloat returns for text that
// is no number; such edits are marked separately through NoNumber.
long double N(const std::string& text) {
    bool ok = false;
    return MwStrToFloat(text, ok);
}
bool NoNumber(const std::string& text) {
    return !IsAmplifierNumber(text);
}

// `changed(field)`: whether the value of that field was typed (differs from
// the amplifier's).
template <typename Changed>
AmplifierHalfMarks check(const rAmplifierHalf& h, Changed changed) {
    AmplifierHalfMarks m;
    // Both masters form one rule: a change to either marks both when the second is not above the
    // first, e.g. 5 and 5 or 5 and 3.
    const bool masters = changed(&rAmplifierHalf::Meister2P1) || changed(&rAmplifierHalf::Meister2P2);
    const bool tol0 = changed(&rAmplifierHalf::Tol0);
    const bool tol1 = changed(&rAmplifierHalf::Tol1);
    const bool warn0 = changed(&rAmplifierHalf::TolW0);
    const bool warn1 = changed(&rAmplifierHalf::TolW1);
    m.Meister2P1 = m.Meister2P2 = masters && N(h.Meister2P2) <= N(h.Meister2P1);
    // Unlike the masters, equal tolerances pass; only Tol1 below Tol0 marks both.
    m.Tol0 = m.Tol1 = (tol0 || tol1) && N(h.Tol1) < N(h.Tol0);
    m.TolW0 = m.TolW1 = (warn0 || warn1) && N(h.TolW1) < N(h.TolW0);
    // With Tol0 = -10 and Tol1 = 10, a TolW0 of -12 or a TolW1 of 12 lies outside the tolerance
    // and marks only that warning edit, not the tolerance.
    if ((warn0 || tol0) && N(h.TolW0) < N(h.Tol0)) m.TolW0 = true;
    if ((warn1 || tol1) && N(h.TolW1) > N(h.Tol1)) m.TolW1 = true;
    // A changed edit without a number is red on its own, whatever its
    // partner.
    const auto empty = [&](std::string rAmplifierHalf::*field) {
        return changed(field) && NoNumber(h.*field);
    };
    // Meister1P and Nenn take part in no order rule, so only the number test can mark them.
    m.Meister1P = empty(&rAmplifierHalf::Meister1P);
    m.Meister2P1 = m.Meister2P1 || empty(&rAmplifierHalf::Meister2P1);
    m.Meister2P2 = m.Meister2P2 || empty(&rAmplifierHalf::Meister2P2);
    m.Nenn = empty(&rAmplifierHalf::Nenn);
    m.Tol0 = m.Tol0 || empty(&rAmplifierHalf::Tol0);
    m.Tol1 = m.Tol1 || empty(&rAmplifierHalf::Tol1);
    m.TolW0 = m.TolW0 || empty(&rAmplifierHalf::TolW0);
    m.TolW1 = m.TolW1 || empty(&rAmplifierHalf::TolW1);
    return m;
}
}  // namespace

AmplifierHalfMarks CheckAmplifierHalf(const rAmplifierHalf& h) {
    return check(h, [](std::string rAmplifierHalf::*) { return true; });
}

AmplifierHalfMarks CheckAmplifierHalf(const rAmplifierHalf& h, const rAmplifierHalf& read) {
    // A field counts as changed only when its text differs from the read text, so an untouched
    // reversed pair read from the amplifier marks nothing.
    return check(h, [&](std::string rAmplifierHalf::*field) { return h.*field != read.*field; });
}

bool AmplifierParamsOk(const rDeviceParamsK7305& params, const rDeviceParamsK7305& read) {
    // read is indexed with params' bounds, so both must have the same number of characteristics
    // and halves.
    for (std::size_t m = 0; m < params.Merkmal.size(); ++m)
        for (std::size_t half = 0; half < params.Merkmal[m].size(); ++half)
            if (!CheckAmplifierHalf(params.Merkmal[m][half], read.Merkmal[m][half]).Ok()) return false;
    return true;
}

}  // namespace quorix
