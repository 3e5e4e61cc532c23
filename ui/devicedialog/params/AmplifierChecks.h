#pragma once

// The plausibility checks of the gauge amplifier's characteristics: the
// two-point master ascending, the tolerances and the warning limits in
// order, the warning limits inside the tolerances. Qt-free.
//
// The checks judge the operator's edits, not the amplifier: values as the
// amplifier reported them (an empty two-point master read as 0 and 0, a
// tolerance pair in reverse order) are what it holds, and a send of another
// value leaves them as they are. A rule therefore marks only when one of its
// values differs from what was read.

#include "engine/params/AmplifierParams.h"

namespace quorix {

// Which edits of one half turn red. Any changed edit that holds no number
// (an emptied one) is red as well: the amplifier would get a command without
// its value.
struct AmplifierHalfMarks {
    bool Meister1P = false;
    bool Meister2P1 = false;
    bool Meister2P2 = false;
    bool Nenn = false;
    bool Tol0 = false;
    bool Tol1 = false;
    bool TolW0 = false;
    bool TolW1 = false;
    bool Ok() const {
        return !(Meister1P || Meister2P1 || Meister2P2 || Nenn || Tol0 || Tol1 || TolW0 || TolW1);
    }
    friend bool operator==(const AmplifierHalfMarks&, const AmplifierHalfMarks&) = default;
};

// `half` against the rules, every value counting as typed.
AmplifierHalfMarks CheckAmplifierHalf(const rAmplifierHalf& half);
// `half` against the rules where a value of the rule differs from `read`,
// the half as the amplifier reported it.
AmplifierHalfMarks CheckAmplifierHalf(const rAmplifierHalf& half, const rAmplifierHalf& read);

// Every half of every characteristic is plausible as far as it differs from
// `read`: a send writes what changed on any characteristic, not only on the
// one on screen.
bool AmplifierParamsOk(const rDeviceParamsK7305& params, const rDeviceParamsK7305& read);

}  // namespace quorix
