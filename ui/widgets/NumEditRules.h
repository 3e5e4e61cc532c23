#pragma once

// The rules of the numeric edit without a widget: the float format masks,
// rounding to the decimals, clamping, the key filter and the text taken back
// on leaving. TNumEdit is the thin Qt control over them. Texts are UTF-8;
// the separators are the program's (FormatSettings), never the process
// locale's.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quorix {

// "positive;negative;zero" float format masks: "0" a digit, "#" an optional
// digit, "." the decimal separator, "," thousands grouping, text in quotes
// and every other character literal. An empty negative section shows the
// positive one with a leading "-"; an empty zero section the positive one.
// An empty positive section is the general number format.
std::string FormatFloatMask(double value, std::string_view format, char decimalSeparator,
                            char thousandSeparator);

// The thousands separator that goes with a decimal separator.
char ThousandSeparatorFor(char decimalSeparator);

// The three display masks of a numeric edit; any change calls OnChange.
class TMasks {
  public:
    const std::string& PositiveMask() const { return positive_; }
    const std::string& NegativeMask() const { return negative_; }
    const std::string& ZeroMask() const { return zero_; }
    void setPositiveMask(std::string mask) { set(positive_, std::move(mask)); }
    void setNegativeMask(std::string mask) { set(negative_, std::move(mask)); }
    void setZeroMask(std::string mask) { set(zero_, std::move(mask)); }

    std::function<void()> OnChange;

  private:
    void set(std::string& field, std::string mask) {
        if (field == mask) return;
        field = std::move(mask);
        if (OnChange) OnChange();
    }
    std::string positive_ = "#,##0";
    std::string negative_;
    std::string zero_;
};

enum class TNumericType { ntGeneral, ntCurrency, ntPercentage };

// The characters of `text` that are in `allowed`, in order, with the sign
// the masks show put in front (see the numeric edit's focus exit).
std::string ExtractNumText(std::string_view text, std::string_view allowed, const TMasks& masks);

// `value` rounded (halves to even) or cut toward zero to `decimals`, with the
// scale taken as a 32-bit float and 0.000001 added before, as the stored
// settings were made. Unchanged when the scaled value does not fit 64 bits.
double RoundToDecimals(double value, int decimals, bool useRounding);

// What the key filter decided for one typed character.
struct KeyVerdict {
    bool accepted = false;
    int maxLength = 0;  // the maximum text length from now on
    int extraLength = 0;
};

// The value, range, format and editing state of one numeric edit.
class NumEditRules {
  public:
    NumEditRules();

    double Value() const { return value_; }
    // Clamped when Validate is set, stored rounded, text formatted anew.
    void setValue(double value);
    double Min() const { return min_; }
    double Max() const { return max_; }
    void setMin(double min);
    void setMax(double max);
    bool Validate() const { return validate_; }
    // Turned on with the value outside the range, the value becomes Min
    // (also when it lay above Max: the stored behaviour callers know).
    void setValidate(bool validate);
    int Digits() const { return digits_; }
    void setDigits(int digits);
    int Decimals() const { return decimals_; }
    void setDecimals(int decimals);
    bool UseRounding() const { return useRounding_; }
    void setUseRounding(bool useRounding);
    TNumericType NumericType() const { return numericType_; }
    void setNumericType(TNumericType type);
    TMasks& Masks() { return masks_; }
    const TMasks& Masks() const { return masks_; }

    // Always true; with Validate the value is clamped into Min..Max.
    bool Valid(double& value) const;

    // The text the control shows unfocused (rounds the stored value).
    const std::string& Text() const { return text_; }
    void FormatText();

    char DecimalSeparator() const;
    char ThousandSeparator() const;

    // Focus enter: the plain number to edit and the length limit to set.
    struct Editing {
        std::string text;
        int maxLength = 0;
    };
    Editing FocusEnter(std::string_view shownText, int currentMaxLength);

    // The key filter for one typed character (backspace is U+0008).
    KeyVerdict FilterKey(char32_t ch, std::string_view text, bool hasSelection);

    // Focus exit: converts the edited text, clamps, stores and formats. The
    // length limit to restore is OldMaxLength().
    struct ExitResult {
        std::string text;       // the formatted text to show
        bool converted = true;  // false: the text was not a number and gave 0
    };
    ExitResult FocusExit(std::string_view editedText);

    double ValOld = 0;
    int OldMaxLength() const { return oldMaxLength_; }
    int ExtraLength() const { return extraLength_; }

    // Called after the shown text changed (the widget shows Text()).
    std::function<void()> OnFormatted;

  private:
    double value_ = 0;
    double min_ = 0;
    double max_ = 0;
    bool validate_ = false;
    int digits_ = 12;
    int decimals_ = 2;
    bool useRounding_ = true;
    TNumericType numericType_ = TNumericType::ntCurrency;
    TMasks masks_;
    std::string text_;
    int oldMaxLength_ = 32767;
    int extraLength_ = 0;
};

// Converts a plain number text ("-12.5" with the given separator) wholly;
// nothing when any part of it is not a number.
std::optional<double> ParseNumText(std::string_view text, char decimalSeparator);

}  // namespace quorix
