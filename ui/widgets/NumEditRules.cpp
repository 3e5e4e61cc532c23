/*
 * Formats and edits floating-point values for a numeric edit field. FormatFloatMask applies masks
 * of up to three ';'-separated sections (positive, negative, zero) made of '0', '#', ',', '.' and
 * quoted literals. NumEditRules holds the value, its limits and its decimals, and keeps text_ in
 * step: setters that affect the text call FormatText, which rounds the stored value, reformats it
 * and then calls OnFormatted. Editing runs FocusEnter, which strips the shown text to digits and
 * separators, then FilterKey for each key, then FocusExit, which parses, clamps and reformats.
 */
#include "ui/widgets/NumEditRules.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "foundation/FormatSettings.h"
#include "foundation/PgIniFile.h"

namespace quorix {
namespace {

// The sections of a format, split at ";" outside quotes.
std::vector<std::string_view> splitSections(std::string_view format) {
    std::vector<std::string_view> sections;
    std::size_t start = 0;
    // A semicolon inside single or double quotes does not split; a quote is closed only by the
    // same kind of quote.
    char quote = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ';') {
            sections.push_back(format.substr(start, i - start));
            start = i + 1;
            // There are at most three sections: after the second split, the rest, semicolons
            // included, is the third. "0;(0);-;x" gives "0", "(0)" and "-;x".
            if (sections.size() == 2) break;
        }
    }
    // The last piece is always pushed, so the result has at least one element, which is empty for
    // an empty format.
    sections.push_back(format.substr(start));
    return sections;
}

// One section taken apart: literal text before, between and after the digit
// placeholders, and what the placeholders ask for.
struct Section {
    std::string prefix;      // literals before the first placeholder
    std::string middle;      // literals among the integer placeholders
    std::string inFraction;  // literals among the decimal placeholders
    std::string suffix;      // literals after the last placeholder
    int minIntDigits = 0;    // placeholders from the first "0" to the point
    bool grouping = false;
    bool hasPoint = false;
    int requiredDecimals = 0;
    int optionalDecimals = 0;
    bool anyPlaceholder = false;
};

Section parseSection(std::string_view s) {
    Section out;
    std::string pending;  // literals not yet known to be inside or after
    bool afterPoint = false;
    bool seenZero = false;
    int intPlaceholdersSinceZero = 0;
    std::size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        // Quoted text is literal; an unclosed quote runs to the end of the section.
        if (c == '"' || c == '\'') {
            const std::size_t end = s.find(c, i + 1);
            const std::size_t stop = end == std::string_view::npos ? s.size() : end;
            pending.append(s.substr(i + 1, stop - i - 1));
            i = stop == s.size() ? stop : stop + 1;
            continue;
        }
        // Pending literals go to the part they now lie in: before any placeholder, among the
        // decimals, or among the integer digits.
        if (c == '0' || c == '#') {
            if (!out.anyPlaceholder) {
                out.prefix += pending;
            } else if (afterPoint) {
                out.inFraction += pending;
            } else {
                out.middle += pending;
            }
            pending.clear();
            out.anyPlaceholder = true;
            if (afterPoint) {
                if (c == '0') {
                    // Every decimal up to the last "0" is shown.
                    out.requiredDecimals += out.optionalDecimals + 1;
                    out.optionalDecimals = 0;
                } else {
                    // A '#' after the point stays optional until a later '0' makes it required:
                    // ".#0#" gives 2 required decimals and 1 optional.
                    ++out.optionalDecimals;
                }
            } else {
                // An integer '#' before the first '0' is not counted: "##0" and "#,##0" ask for
                // one digit, "00" and "0#" for two.
                if (c == '0') seenZero = true;
                if (seenZero) ++intPlaceholdersSinceZero;
            }
        } else if (c == '.' && !afterPoint) {
            if (!out.anyPlaceholder) {
                out.prefix += pending;
            } else {
                out.middle += pending;
            }
            pending.clear();
            out.anyPlaceholder = true;
            out.hasPoint = true;
            afterPoint = true;
        } else if (c == ',' && !afterPoint) {
            // A comma in the integer part turns grouping on and is not shown itself; after the
            // point it is literal.
            out.grouping = true;
        } else {
            pending += c;
        }
        ++i;
    }
    // Trailing literals become the suffix; a section with no placeholder is all prefix.
    if (out.anyPlaceholder) {
        out.suffix = pending;
    } else {
        out.prefix = pending;
    }
    out.minIntDigits = intPlaceholdersSinceZero;
    return out;
}

bool emptySection(std::string_view s) {
    return s.empty();
}

// The absolute value as fixed digits, split at the point.
void fixedDigits(double absValue, int decimals, std::string& intPart, std::string& fracPart) {
    // to_chars in fixed notation gives exactly `decimals` fraction digits; with zero decimals
    // there is no point and the fraction is empty.
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, absValue, std::chars_format::fixed, decimals);
    std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
    const std::size_t point = text.find('.');
    intPart = std::string(text.substr(0, point));
    fracPart = point == std::string_view::npos ? std::string() : std::string(text.substr(point + 1));
}

// Zero is judged by the rounded digits, so 0.004 with two decimals counts as zero.
bool roundsToZero(double absValue, int decimals) {
    std::string intPart, fracPart;
    fixedDigits(absValue, decimals, intPart, fracPart);
    return std::all_of(intPart.begin(), intPart.end(), [](char c) { return c == '0'; }) &&
           std::all_of(fracPart.begin(), fracPart.end(), [](char c) { return c == '0'; });
}

std::string applySection(double absValue, const Section& sec, char decSep, char thouSep) {
    // A section without placeholders shows only its literal text, whatever the value.
    if (!sec.anyPlaceholder) return sec.prefix;
    const int decimals = sec.requiredDecimals + sec.optionalDecimals;
    std::string intPart, fracPart;
    fixedDigits(absValue, decimals, intPart, fracPart);
    // Leading zeros only as far as the mask asks for them.
    std::size_t firstNonZero = intPart.find_first_not_of('0');
    if (firstNonZero == std::string::npos) firstNonZero = intPart.size();
    intPart.erase(0, firstNonZero);
    // With "#.0", 0.5 shows as ".5"; with "0.0" it shows as "0.5".
    if (static_cast<int>(intPart.size()) < sec.minIntDigits)
        intPart.insert(0, static_cast<std::size_t>(sec.minIntDigits) - intPart.size(), '0');
    if (sec.grouping && intPart.size() > 3) {
        std::string grouped;
        const std::size_t n = intPart.size();
        for (std::size_t i = 0; i < n; ++i) {
            // A separator goes before each digit that starts a group of three counted from the
            // right: 1234567 becomes 1,234,567.
            if (i > 0 && (n - i) % 3 == 0) grouped += thouSep;
            grouped += intPart[i];
        }
        intPart = grouped;
    }
    // Optional decimals are dropped while they are trailing zeros, and required ones stay: with
    // "0.0#", 1.50 shows 1.5 and 1.25 stays 1.25.
    while (static_cast<int>(fracPart.size()) > sec.requiredDecimals && !fracPart.empty() &&
           fracPart.back() == '0')
        fracPart.pop_back();
    std::string out = sec.prefix + intPart + sec.middle;
    // There is no decimal separator when every fraction digit was dropped.
    if (!fracPart.empty()) out += decSep + fracPart;
    out += sec.inFraction + sec.suffix;
    return out;
}

int sectionDecimals(std::string_view section) {
    const Section s = parseSection(section);
    return s.requiredDecimals + s.optionalDecimals;
}

}  // namespace

// A comma decimal separator pairs with '.', and any other decimal separator pairs with ','.
char ThousandSeparatorFor(char decimalSeparator) {
    return decimalSeparator == ',' ? '.' : ',';
}

std::string FormatFloatMask(double value, std::string_view format, char decSep, char thouSep) {
    const std::vector<std::string_view> sections = splitSections(format);
    const std::string_view positive = sections[0];
    // An empty positive section, which an empty format gives, falls back to general formatting.
    if (emptySection(positive)) return formatGeneralFloat(value, decSep);
    const std::string_view negative = sections.size() > 1 ? sections[1] : std::string_view();
    const std::string_view zero = sections.size() > 2 ? sections[2] : std::string_view();
    const double absValue = std::fabs(value);
    // Zero is judged by the positive section's decimals. A value that rounds to zero there uses
    // the zero section, or else the positive one, formatted from an exact 0.0 so no minus appears.
    if (roundsToZero(absValue, sectionDecimals(positive))) {
        if (!emptySection(zero)) return applySection(0.0, parseSection(zero), decSep, thouSep);
        return applySection(0.0, parseSection(positive), decSep, thouSep);
    }
    if (value < 0) {
        if (!emptySection(negative)) return applySection(absValue, parseSection(negative), decSep, thouSep);
        // Without a negative section, the positive one is used with a leading '-'; a negative
        // section shows the sign only through its own literals.
        return "-" + applySection(absValue, parseSection(positive), decSep, thouSep);
    }
    return applySection(absValue, parseSection(positive), decSep, thouSep);
}

std::string ExtractNumText(std::string_view text, std::string_view allowed, const TMasks& masks) {
    // A negative mask starting with '+' marks negative values with '+'; otherwise '-' is the sign
    // looked for.
    const char negChar = !masks.NegativeMask().empty() && masks.NegativeMask().front() == '+' ? '+' : '-';
    const bool positiveInverted = !masks.PositiveMask().empty() && masks.PositiveMask().front() == '-';
    // With a positive mask that shows "-", only a "+" of the negative mask
    // still tells a negative value apart.
    const bool negative = (!positiveInverted || negChar == '+') && !text.empty() &&
                          (text.front() == negChar || text.back() == negChar);
    // The sign is looked for only at either end of the text and is put in front of the kept
    // characters; where it stood is dropped unless `allowed` contains it.
    std::string out;
    if (negative) {
        out += negChar;
    } else if (positiveInverted) {
        out += '-';
    }
    for (const char c : text)
        if (allowed.find(c) != std::string_view::npos) out += c;
    return out;
}

double RoundToDecimals(double value, int decimals, bool useRounding) {
    const float scale = static_cast<float>(std::exp(std::log(10.0L) * decimals));
    // The scale is 10 to the power of decimals. A nudge of 1e-6 is added before rounding or
    // cutting, so 0.29999999 with one decimal and no rounding gives 0.3, not 0.2.
    const long double scaled = static_cast<long double>(value) * scale + 0.000001L;
    // What a 64-bit integer cannot hold stays as it was.
    constexpr long double kLimit = 9.2e18L;
    if (!std::isfinite(static_cast<double>(scaled)) || std::fabs(scaled) >= kLimit) return value;
    long double whole = 0;
    if (useRounding) {
        const long double down = std::floor(scaled);
        const long double diff = scaled - down;
        if (diff > 0.5L) {
            whole = down + 1;
        } else if (diff < 0.5L) {
            whole = down;
        } else {
            // An exact half goes to the even neighbour.
            whole = std::fmod(down, 2.0L) == 0 ? down : down + 1;
        }
    } else {
        // Without rounding, the digits beyond the decimals are cut toward zero.
        whole = std::trunc(scaled);
    }
    return static_cast<double>(whole / scale);
}

std::optional<double> ParseNumText(std::string_view text, char decimalSeparator) {
    std::string plain(text);
    // The local decimal separator becomes '.' for from_chars; one leading '+' is dropped, and a
    // second '+' or an empty text gives no value.
    for (char& c : plain)
        if (c == decimalSeparator) c = '.';
    std::string_view s(plain);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty() || s.front() == '+') return std::nullopt;
    double value = 0;
    // Only fixed notation is read and the whole text must be used, so "1e5", or "1,000" with a '.'
    // separator, gives no value.
    const auto res = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::fixed);
    if (res.ec != std::errc() || res.ptr != s.data() + s.size()) return std::nullopt;
    return value;
}

NumEditRules::NumEditRules() {
    // Any change to the masks reformats the text; the first FormatText sets text_ for the default
    // value.
    masks_.OnChange = [this] { FormatText(); };
    FormatText();
}

char NumEditRules::DecimalSeparator() const {
    return formatSettings().decimalSeparator;
}

char NumEditRules::ThousandSeparator() const {
    return ThousandSeparatorFor(DecimalSeparator());
}

// With validation on, the value is clamped into [min_, max_] in place; true is returned in every
// case.
bool NumEditRules::Valid(double& value) const {
    if (validate_) {
        if (value < min_) {
            value = min_;
        } else if (value > max_) {
            value = max_;
        }
    }
    return true;
}

void NumEditRules::setValue(double value) {
    Valid(value);
    value_ = value;
    FormatText();
}

void NumEditRules::setMin(double min) {
    if (min == min_) return;
    min_ = min;
    // A changed limit is applied to the current value again and the text is reformatted.
    setValue(value_);
}

void NumEditRules::setMax(double max) {
    if (max == max_) return;
    max_ = max;
    setValue(value_);
}

void NumEditRules::setValidate(bool validate) {
    if (validate == validate_) return;
    validate_ = validate;
    // Turning validation on with the value outside the limits resets the value to min_, not to the
    // nearer limit.
    if (validate_ && (value_ < min_ || value_ > max_)) {
        value_ = min_;
        FormatText();
    }
}

void NumEditRules::setDigits(int digits) {
    if (digits == digits_) return;
    digits_ = digits;
    FormatText();
}

void NumEditRules::setDecimals(int decimals) {
    if (decimals == decimals_) return;
    decimals_ = decimals;
    FormatText();
}

void NumEditRules::setUseRounding(bool useRounding) {
    // This takes effect at the next FormatText; the text is not redone now.
    useRounding_ = useRounding;
}

void NumEditRules::setNumericType(TNumericType type) {
    if (type == numericType_) return;
    numericType_ = type;
    FormatText();
}

void NumEditRules::FormatText() {
    // The stored value itself is rounded or cut to decimals_, not only its text.
    value_ = RoundToDecimals(value_, decimals_, useRounding_);
    const char decSep = DecimalSeparator();
    const char thouSep = ThousandSeparator();
    std::string fixedMask = "#,##0";
    // With 2 decimals the fixed mask is "#,##0.00": grouped digits, at least one integer digit and
    // always two decimals.
    if (decimals_ > 0) fixedMask += "." + std::string(static_cast<std::size_t>(decimals_), '0');
    switch (numericType_) {
        case TNumericType::ntGeneral: {
            std::string pos = masks_.PositiveMask();
            std::string zero = masks_.ZeroMask();
            // A leading '+' of the positive mask or '-' of the zero mask is removed before
            // formatting and put back around the result, so it shows only for a positive or a zero
            // value.
            const bool plusInFront = !pos.empty() && pos.front() == '+';
            const bool minusOnZero = !zero.empty() && zero.front() == '-';
            if (plusInFront) pos.erase(0, 1);
            if (minusOnZero) zero.erase(0, 1);
            text_ = FormatFloatMask(value_, pos + ";" + masks_.NegativeMask() + ";" + zero, decSep, thouSep);
            if (value_ == 0 && minusOnZero) text_ = "-" + text_;
            if (value_ > 0 && plusInFront) text_ = "+" + text_;
            break;
        }
        case TNumericType::ntCurrency:
            // Grouped with the decimals; the program shows no currency sign.
            text_ = FormatFloatMask(value_, fixedMask, decSep, thouSep);
            break;
        case TNumericType::ntPercentage:
            text_ = FormatFloatMask(value_, fixedMask, decSep, thouSep) + "%";
            break;
    }
    if (OnFormatted) OnFormatted();
}

NumEditRules::Editing NumEditRules::FocusEnter(std::string_view shownText, int currentMaxLength) {
    const char decSep = DecimalSeparator();
    // Digits and both separators are kept, so grouping stays visible while editing, and the sign
    // from ExtractNumText comes first.
    std::string allowed = "0123456789";
    allowed += decSep;
    allowed += ThousandSeparator();
    Editing e;
    e.text = ExtractNumText(shownText, allowed, masks_);
    extraLength_ = 0;
    // extraLength_ counts a decimal separator and a '-', which do not count against digits_.
    if (e.text.find(decSep) != std::string::npos) ++extraLength_;
    if (e.text.find('-') != std::string::npos) ++extraLength_;
    oldMaxLength_ = currentMaxLength;
    // A limit below the text's own length would cut the value being edited.
    e.maxLength = std::max(digits_ + extraLength_, static_cast<int>(e.text.size()));
    return e;
}

KeyVerdict NumEditRules::FilterKey(char32_t ch, std::string_view text, bool hasSelection) {
    const char decSep = DecimalSeparator();
    const bool hasDecSep = text.find(decSep) != std::string_view::npos;
    const bool hasMinus = text.find('-') != std::string_view::npos;
    KeyVerdict v;
    // A decimal separator or '-' passes only while the text has none; with a selection every key
    // passes; otherwise only digits, backspace and the thousands separator pass.
    if (ch == static_cast<unsigned char>(decSep) && !hasDecSep) {
        v.accepted = true;
    } else if (ch == U'-' && !hasMinus) {
        v.accepted = true;
    } else if (hasSelection) {
        v.accepted = true;
    } else {
        v.accepted = ch == U'\b' || (ch >= U'0' && ch <= U'9') ||
                     ch == static_cast<unsigned char>(ThousandSeparator());
    }
    extraLength_ = 0;
    // The extra length is worked out again from the text and the key: with 6 digits and "12.5" in
    // the field, the limit is 7.
    if ((v.accepted && ch == static_cast<unsigned char>(decSep)) || hasDecSep) ++extraLength_;
    if ((v.accepted && ch == U'-') || hasMinus) ++extraLength_;
    v.extraLength = extraLength_;
    v.maxLength = std::max(digits_ + extraLength_, static_cast<int>(text.size()));
    return v;
}

NumEditRules::ExitResult NumEditRules::FocusExit(std::string_view editedText) {
    const char decSep = DecimalSeparator();
    // The thousands separator is not allowed here, so grouping is dropped before parsing.
    std::string allowed = "0123456789";
    allowed += decSep;
    const std::string t = ExtractNumText(editedText, allowed, masks_);
    ExitResult r;
    double number = 0;
    // An empty text leaves the number at 0; a text that does not parse also gives 0 and sets
    // converted to false.
    if (!t.empty()) {
        if (const auto parsed = ParseNumText(t, decSep)) {
            number = *parsed;
        } else {
            r.converted = false;
        }
        const bool positiveInverted = !masks_.PositiveMask().empty() && masks_.PositiveMask().front() == '-';
        const bool negativeShownWithPlus =
            !masks_.NegativeMask().empty() && masks_.NegativeMask().front() == '+';
        // A value shown with the negative mask's "+" stays negative.
        if (negativeShownWithPlus && t.front() == '+')
            number = -number;
        else if (positiveInverted && t.front() == '-')
            number = -number;
    }
    // The value from before the edit is kept in ValOld; the new value is then clamped, stored and
    // reformatted, and the formatted text is returned.
    ValOld = value_;
    Valid(number);
    value_ = number;
    FormatText();
    r.text = text_;
    return r;
}

}  // namespace quorix
