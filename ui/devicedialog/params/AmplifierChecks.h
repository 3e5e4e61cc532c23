#pragma once

// The plausibility checks of the gauge amplifier's characteristics: the
// two-point master ascending, the tolerances and the warning limits in
// order, the warning limits inside the tolerances. Qt-free.

#include "engine/params/AmplifierParams.h"

namespace quorix {

// Which edits of one half turn red. Any edit that holds no number (an
// emptied one) is red as well: the amplifier would get a command without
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

AmplifierHalfMarks CheckAmplifierHalf(const rAmplifierHalf& half);

// Every half of every characteristic is plausible: a send checks all three
// characteristics, not only the one on screen.
bool AmplifierParamsOk(const rDeviceParamsK7305& params);

}  // namespace quorix
