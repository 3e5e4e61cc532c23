#pragma once

// Layout of a gauge parameter value (preset, tolerance, factor): how many
// characters, decimals, whether it carries a sign, and its range.

namespace quorix {

struct rFormat {
    int Digits = 0;  // all characters, sign and decimal point included
    int Decimals = 0;
    bool Vorzeichen = false;  // the value carries a sign
    double Max = 0.0;
    double Min = 0.0;

    friend bool operator==(const rFormat&, const rFormat&) = default;
};

}  // namespace quorix
