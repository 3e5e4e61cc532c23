#include "engine/valuetext/ParamValueFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/valuetext/MwStrFormat.h"
#include "engine/valuetext/ValueScan.h"
#include "foundation/NumberText.h"

namespace quorix {
namespace {

// More decimals than any gauge shows; keeps a bad count from a station file
// or a gauge answer from asking for absurd texts.
constexpr int kMaxDecimals = 18;
constexpr std::uint8_t kAntTypeUnclamped = 9;
constexpr double kRoughnessMax = 999999.999999;
constexpr double kEditRange = 99999999.0;

int SafeDecimals(int decimals) {
    return std::clamp(decimals, 0, kMaxDecimals);
}

std::string Repeat(int count, char c) {
    return count > 0 ? std::string(static_cast<std::size_t>(count), c) : std::string();
}

// Fixed-point text with `decimals` decimals and `sep` as separator.
std::string Fixed(double x, int decimals, char sep) {
    const int size = std::snprintf(nullptr, 0, "%.*f", decimals, x);
    std::string s(static_cast<std::size_t>(std::max(size, 0)) + 1, '\0');
    std::snprintf(s.data(), s.size(), "%.*f", decimals, x);
    s.pop_back();
    std::replace(s.begin(), s.end(), '.', sep);
    return s;
}

double ValueOf(std::string_view nines) {
    bool ok = false;
    const double v = ValueTextToNumber(nines, ok);
    return ok ? v : 0.0;
}

std::string PadZeros(std::string text, std::size_t length) {
    if (text.size() < length) text.insert(0, length - text.size(), '0');
    return text;
}

// The integer part of the largest value of a radio gauge, as nines, and the
// same width in zeros for the edit masks.
std::string AntIntegerNines(const tParamDevice& device, int decimals) {
    const std::uint8_t type = device.TypeID;
    if (device.Format.ValUnit == vuInch) return type == 4 ? "99" : type == 5 ? "9" : type == 6 ? "399" : "39";
    if (device.Is34843485) return Repeat(7 - decimals, '9');
    return type == 6 ? "9999" : "999";
}

bool IsK7305(const tParamDevice& device) {
    return device.DeviceType == kDeviceTypeK7305;
}

// The gauge's separator; one it never reported counts as ".".
char GaugeDecSep(const tParamDevice& device) {
    return device.Format.DecSep == '\0' ? '.' : device.Format.DecSep;
}

void ToGaugeSeparator(std::string& text, const tParamDevice& device) {
    const char sep = GaugeDecSep(device);
    const char from = sep == ',' ? '.' : ',';
    if (const std::size_t pos = text.find(from); pos != std::string::npos) text[pos] = sep;
}

}  // namespace

tFormattedValue FormatValueString(bool forSend, std::string_view valueString, const rFormat& format,
                                  const tParamDevice& device, char programDecSep) {
    rFormat f = format;
    const bool ant = device.Kind == itANT_;
    if (ant) {
        f.Decimals = device.Format.Decimals;
        f.Vorzeichen = true;
    }
    const int decimals = SafeDecimals(f.Decimals);

    // A text that is no number as a whole stays unreadable even when cutting
    // its decimals would leave a number ("1.2.3" must not become 1.2).
    bool ok = false;
    ValueTextToNumber(valueString, ok);

    // Cut, not rounded, to the decimals of the layout.
    std::string text(valueString);
    std::replace(text.begin(), text.end(), ',', '.');
    if (const std::size_t sep = text.find('.'); sep != std::string::npos)
        text.resize(std::min(text.size(), sep + 1 + static_cast<std::size_t>(decimals)));
    bool cutOk = false;
    double x = ValueTextToNumber(text, cutOk);
    ok = ok && cutOk;

    // Every gauge but the radio ones: the largest value that fits the layout.
    // Digits counts the sign and the decimal point; a layout without
    // decimals has no point, and its last digit must not be lost to one.
    auto nines = [&f, decimals] {
        const int integerDigits = f.Digits - decimals - (f.Vorzeichen ? 1 : 0) - (decimals > 0 ? 1 : 0);
        std::string m = Repeat(integerDigits, '9');
        if (m.empty()) m = "9";
        if (decimals > 0) m += "." + Repeat(decimals, '9');
        return m;
    };

    if (!ok) {
        if (forSend) return {{}, false};
        return {"+" + Fixed(0.0, decimals, programDecSep), false};
    }

    const bool negative = x < 0;
    x = std::abs(x);
    std::string result;
    if (ant) {
        if (device.TypeID == kAntTypeUnclamped) {
            result = Fixed(x, decimals, programDecSep);
        } else {
            const std::string m = AntIntegerNines(device, decimals) + "." + Repeat(decimals, '9');
            result = PadZeros(Fixed(std::min(x, ValueOf(m)), decimals, programDecSep), m.size());
        }
    } else {
        if (device.Rivulan) {
            result = FloatToMwStr(std::min(x, kRoughnessMax), true);
            std::replace_if(
                result.begin(), result.end(), [](char c) { return c == '.' || c == ','; }, programDecSep);
        } else if (IsK7305(device)) {
            result = Fixed(std::min(x, f.Max), decimals, programDecSep);
        } else {
            const std::string m = nines();
            result = Fixed(std::min(x, ValueOf(m)), decimals, programDecSep);
            if (forSend) result = PadZeros(std::move(result), m.size());
        }
        if (forSend) ToGaugeSeparator(result, device);
    }

    if (negative)
        result.insert(0, 1, '-');
    else if (f.Vorzeichen && !IsK7305(device))
        result.insert(0, 1, '+');
    return {std::move(result), true};
}

tNumEditSetup FormatNumEdit(const rFormat& format, const tParamDevice& device) {
    tNumEditSetup setup;
    if (device.Kind == itANT_) {
        const int decimals = SafeDecimals(device.Format.Decimals);
        const std::string integerNines = AntIntegerNines(device, decimals);
        const std::string nines = integerNines + "." + Repeat(decimals, '9');
        const std::string zeros =
            Repeat(static_cast<int>(integerNines.size()), '0') + "." + Repeat(decimals, '0');
        setup.PositiveMask = "+" + zeros;
        setup.NegativeMask = "-" + zeros;
        setup.Max = ValueOf(nines);
        setup.Min = -*setup.Max;
        setup.Digits = static_cast<int>(zeros.size()) - 1;
        setup.Decimals = decimals;
        return setup;
    }
    if (device.Rivulan) {
        const std::string mask = "#####0.0#####";
        setup.PositiveMask = setup.NegativeMask = setup.ZeroMask = mask;
        setup.Max = kEditRange;
        setup.Min = -kEditRange;
        return setup;
    }

    const int decimals = SafeDecimals(format.Decimals);
    std::string mask;
    if (!IsK7305(device))
        mask = Repeat(format.Vorzeichen ? format.Digits - decimals - 3 : format.Digits - decimals - 2, '#');
    mask += "0";
    if (decimals > 0) mask += "." + Repeat(decimals, '0');
    if (format.Vorzeichen) {
        setup.PositiveMask = "+" + mask;
        setup.NegativeMask = "-" + mask;
    } else {
        // An empty negative mask makes the edit use the positive one with a
        // minus sign, so negative values keep their sign.
        setup.PositiveMask = mask;
        setup.NegativeMask = std::string();
    }
    setup.ZeroMask = mask;
    setup.Digits = 12;
    setup.Decimals = decimals;
    setup.Max = IsK7305(device) ? format.Max : kEditRange;
    setup.Min = IsK7305(device) ? format.Min : -kEditRange;
    return setup;
}

void DetectValueFormat(std::string_view text, bool rivulan, tValueFormat& valueFormat, rFormat& format) {
    if (rivulan) {
        format.Digits = 12;
        format.Decimals = 6;
        format.Vorzeichen = false;
        valueFormat.DecSep = '.';
        return;
    }
    format.Digits = static_cast<int>(text.size());
    valueFormat.DecSep = text.find(',') != std::string_view::npos ? ',' : '.';
    const std::size_t sep = text.find(valueFormat.DecSep);
    valueFormat.Decimals = sep == std::string_view::npos ? 0 : static_cast<int>(text.size() - sep - 1);
    format.Vorzeichen = text.find_first_of("+-") != std::string_view::npos;
    format.Decimals = valueFormat.Decimals;
}

}  // namespace quorix
