/*
 * Reads the parameters of a K7305 amplifier from its answers and builds the commands that write
 * changed ones back. On the read side, AmplifierReadCommand gives the query for steps 0 to 3, and
 * ScanK7305ParamsAntwort stores each answer line's token texts per characteristic and per half
 * (length or angle). During the MASTER read it also counts lines in subStep and takes the number
 * layout. On the write side, tAmplifierWalk is advanced by NextK7305Step, and K7305SetCommand
 * gives the command for the current position, or nothing when the values are unchanged or not
 * numbers.
 */
#include "engine/params/AmplifierParams.h"

#include <cctype>
#include <initializer_list>

#include "engine/params/DeviceParams.h"
#include "engine/valuetext/MwStrFormat.h"
#include "foundation/NumberText.h"

namespace quorix {
namespace {

bool Has(std::string_view text, std::string_view what) {
    return text.find(what) != std::string_view::npos;
}

// The characteristic number: the first of "1 ", "2 ", "3 " found, tried in
// that order (the amplifier's lines carry it as their first token).
std::size_t CharacteristicAt(std::string_view a) {
    // The first token decides: a value such as "0.001 " further on must not
    // be taken for characteristic 1.
    std::size_t best = std::string_view::npos;
    // The earliest token-start match over all three keys wins, not the first key tried: in "0.001
    // mm" the "1 " follows a '0' and is skipped, so that line has no characteristic.
    for (std::string_view key : {"1 ", "2 ", "3 "}) {
        for (std::size_t p = a.find(key); p != std::string_view::npos; p = a.find(key, p + 1)) {
            const bool tokenStart = p == 0 || a[p - 1] == ' ';
            if (!tokenStart) continue;
            if (best == std::string_view::npos || p < best) best = p;
            break;
        }
    }
    return best;
}

// With neither "mm" nor "inch" in the text, the unit, digits and decimals stay as they were; only
// the sign flag and Min = -Max are set.
void LengthLayout(std::string_view a, std::size_t c, rDeviceParamsK7305& params) {
    bool found = false;
    rFormat& f = params.FormatLaenge;
    if (Has(a, "mm")) {
        params.ValUnitLaenge = vuMm;
        f.Digits = 10;
        f.Decimals = 4;
        f.Max = 999.99999;
        found = true;
    } else if (Has(a, "inch")) {
        params.ValUnitLaenge = vuInch;
        f.Digits = 11;
        f.Decimals = 6;
        f.Max = 39.9999999;
        found = true;
    }
    if (found) {
        // `a` starts after the characteristic and `c` ends its first token: for "12.345 mm", c = 6
        // and g = 2 give 3 decimals.
        const std::size_t g = a.find('.');
        // A separator after the value's end says nothing about its decimals.
        if (g != std::string_view::npos && g < c) f.Decimals = static_cast<int>(c - g - 1);
    }
    f.Vorzeichen = true;
    f.Min = -f.Max;
}

void AngleLayout(std::string_view a, std::size_t c, rDeviceParamsK7305& params) {
    rFormat& f = params.FormatWinkel;
    f.Digits = 11;
    f.Decimals = 6;
    f.Vorzeichen = true;
    f.Max = 399.999999;
    f.Min = -399.999999;
    const std::size_t g = a.find('.');
    if (g != std::string_view::npos && g < c) f.Decimals = static_cast<int>(c - g - 1);
}

// The text before the next blank, taken off `a`; empty when no blank follows.
std::string TakeToken(std::string_view& a) {
    // The last word never comes back, having no blank after it: "0.5 1.5 mm" gives "0.5" and
    // "1.5", and the unit stays behind.
    const std::size_t blank = a.find(' ');
    if (blank == std::string_view::npos) return {};
    std::string token(a.substr(0, blank));
    a.remove_prefix(blank + 1);
    return token;
}

}  // namespace

std::string_view AmplifierReadCommand(int step) {
    switch (step) {
        case 0:
            return "MASTER?";
        case 1:
            return "NOMINAL?";
        case 2:
            return "TOL?";
        case 3:
            return "TOLW?";
        default:
            return {};
    }
}

void ScanK7305ParamsAntwort(std::string_view part, int step, int& subStep, rDeviceParamsK7305& params) {
    std::string_view a = TrimMwStr(part);
    const std::size_t p = CharacteristicAt(a);
    // A line without a characteristic is dropped without counting in subStep.
    if (p == std::string_view::npos) return;
    const int k = a[p] - '0';
    // True when the line repeats a command name, which changes which MASTER lines carry which
    // values.
    const bool e = Has(a, "MASTER") || Has(a, "NOMINAL") || Has(a, "TOL");
    // Drops the digit and its blank, so the value's first token starts `a`.
    a.remove_prefix(p + 2);
    const bool angle = Has(a, " deg");
    const std::size_t c = a.find(' ');
    std::string t1, t2, t3;
    // When no first token ends in a blank, all three texts stay empty and are stored as such
    // below.
    if (c != std::string_view::npos && c > 0) {
        // The layout comes from one MASTER answer only: the first, the second when lines repeat
        // the command name, or the seventh when they do not.
        const bool layout = step == 0 && (subStep == 0 || (subStep == 1 && e) || (subStep == 6 && !e));
        if (layout) {
            if (angle)
                AngleLayout(a, c, params);
            else
                LengthLayout(a, c, params);
        }
        std::string_view rest = a;
        t1 = TakeToken(rest);
        if (!t1.empty()) {
            t2 = TakeToken(rest);
            if (!t2.empty()) t3 = TakeToken(rest);
        }
    }
    // k is 1 to 3, as CharacteristicAt matches only those digits; half 1 holds angle values, half
    // 0 length.
    rAmplifierHalf& h = params.Merkmal[static_cast<std::size_t>(k - 1)][angle ? 1 : 0];
    switch (step) {
        case 0:
            if (e) {
                if (subStep < 6) {
                    h.Meister1P = ParamText(t1);
                    h.Meister2P1 = ParamText(t2);
                    h.Meister2P2 = ParamText(t3);
                }
            } else if ((subStep >= 0 && subStep <= 2) || (subStep >= 6 && subStep <= 8)) {
                h.Meister1P = ParamText(t1);
            } else if ((subStep >= 3 && subStep <= 5) || (subStep >= 9 && subStep <= 11)) {
                h.Meister2P1 = ParamText(t1);
                h.Meister2P2 = ParamText(t2);
            }
            ++subStep;
            break;
        case 1:
            h.Nenn = ParamText(t1);
            break;
        case 2:
            h.Tol0 = ParamText(t1);
            h.Tol1 = ParamText(t2);
            break;
        case 3:
            h.TolW0 = ParamText(t1);
            h.TolW1 = ParamText(t2);
            break;
        default:
            break;
    }
}

std::string AmplifierValue(std::string_view text) {
    std::string t(text);
    // Only the first comma becomes a point; an empty text becomes "+", and the result always
    // starts with a blank: "1,5" gives " +1.5", "-0.2" gives " -0.2".
    if (const std::size_t comma = t.find(','); comma != std::string::npos) t[comma] = '.';
    // A text that already carries its sign keeps it: "+" before "+1" would
    // give "++1", which the amplifier rejects.
    if (t.empty() || (t[0] != '-' && t[0] != '+')) t.insert(t.begin(), '+');
    return " " + t;
}

bool IsAmplifierNumber(std::string_view text) {
    bool ok = false;
    MwStrToFloat(text, ok);
    return ok;
}

std::optional<std::string> K7305SetCommand(const tAmplifierWalk& walk, const rDeviceParamsK7305& params,
                                           const rDeviceParamsK7305& old) {
    if (walk.Done() || walk.Merkmal < 1 || walk.MmDeg < 0 || walk.MmDeg > 1) return std::nullopt;
    const auto m = static_cast<std::size_t>(walk.Merkmal - 1);
    const auto half = static_cast<std::size_t>(walk.MmDeg);
    const rAmplifierHalf& h = params.Merkmal[m][half];
    const rAmplifierHalf& o = old.Merkmal[m][half];
    const std::string unit = walk.MmDeg == 1 ? " deg" : (params.ValUnitLaenge == vuInch ? " inch" : " mm");
    const std::string mStr = std::to_string(walk.Merkmal);
    const auto numbers = [](std::initializer_list<const std::string*> values) {
        for (const std::string* v : values)
            if (!IsAmplifierNumber(*v)) return false;
        return true;
    };
    // Nothing is returned both for values equal to the old ones and for one that is not a number;
    // the result does not say which. For characteristic 2 in mm, a changed Nenn "5.0" that passes
    // IsAmplifierNumber gives "NOMINAL2 +5.0 mm".
    switch (walk.SubStep) {
        case 0:
            if (h.Meister1P == o.Meister1P && h.Meister2P1 == o.Meister2P1 && h.Meister2P2 == o.Meister2P2)
                return std::nullopt;
            if (!numbers({&h.Meister1P, &h.Meister2P1, &h.Meister2P2})) return std::nullopt;
            return "MASTER" + mStr + AmplifierValue(h.Meister1P) + AmplifierValue(h.Meister2P1) +
                   AmplifierValue(h.Meister2P2) + unit;
        case 1:
            if (h.Nenn == o.Nenn || !numbers({&h.Nenn})) return std::nullopt;
            return "NOMINAL" + mStr + AmplifierValue(h.Nenn) + unit;
        case 2:
            if ((h.Tol0 == o.Tol0 && h.Tol1 == o.Tol1) || !numbers({&h.Tol0, &h.Tol1})) return std::nullopt;
            return "TOL" + mStr + AmplifierValue(h.Tol0) + AmplifierValue(h.Tol1) + unit;
        case 3:
            if ((h.TolW0 == o.TolW0 && h.TolW1 == o.TolW1) || !numbers({&h.TolW0, &h.TolW1}))
                return std::nullopt;
            return "TOLW" + mStr + AmplifierValue(h.TolW0) + AmplifierValue(h.TolW1) + unit;
        default:
            return std::nullopt;
    }
}

// Sub-steps 0 to 3 run for the length half, then the angle half, then the next characteristic:
// from characteristic 1, half 1, sub-step 3 the walk goes to characteristic 2, half 0, sub-step 0.
void NextK7305Step(tAmplifierWalk& walk) {
    ++walk.SubStep;
    if (walk.SubStep >= 4) {
        walk.SubStep = 0;
        ++walk.MmDeg;
    }
    if (walk.MmDeg >= 2) {
        walk.MmDeg = 0;
        ++walk.Merkmal;
    }
}

}  // namespace quorix
