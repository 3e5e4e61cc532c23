#pragma once

#include <QLineEdit>

#include "ui/widgets/NumEditRules.h"

namespace quorix {

// A single-line edit whose text sits left while it has the focus and right
// or centred (its alignment) while it has not.
class TCustomStrEdit : public QLineEdit {
  public:
    enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

    explicit TCustomStrEdit(QWidget* parent = nullptr);

    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment alignment);
    // A quarter of the smaller of the system font's and the control font's
    // character height.
    int TextMargin() const;

  protected:
    // Entering and leaving as the operator sees them: a menu popping up or
    // another window becoming active and back is neither, while the first
    // focus of a window that opens is an entry.
    virtual void DoEnter() {}
    virtual void DoExit() {}
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

  private:
    void applyAlignment(TAlignment alignment);

    TAlignment FAlignment = TAlignment::taLeftJustify;
    TAlignment FOldAlignment = TAlignment::taLeftJustify;
    bool entered_ = false;
};

// The numeric edit of the settings dialogs: a value shown through format
// masks while unfocused, edited as a plain number with a key filter, and on
// leaving converted back, clamped and formatted again. The rules live in
// NumEditRules; this class is the Qt control over them.
class TNumEdit : public TCustomStrEdit {
  public:
    explicit TNumEdit(QWidget* parent = nullptr);

    double Value() const { return rules_.Value(); }
    void setValue(double value) { rules_.setValue(value); }
    double Min() const { return rules_.Min(); }
    void setMin(double min) { rules_.setMin(min); }
    double Max() const { return rules_.Max(); }
    void setMax(double max) { rules_.setMax(max); }
    bool Validate() const { return rules_.Validate(); }
    void setValidate(bool validate) { rules_.setValidate(validate); }
    int Digits() const { return rules_.Digits(); }
    void setDigits(int digits) { rules_.setDigits(digits); }
    int Decimals() const { return rules_.Decimals(); }
    void setDecimals(int decimals) { rules_.setDecimals(decimals); }
    bool UseRounding() const { return rules_.UseRounding(); }
    void setUseRounding(bool useRounding) { rules_.setUseRounding(useRounding); }
    TNumericType NumericType() const { return rules_.NumericType(); }
    void setNumericType(TNumericType type) { rules_.setNumericType(type); }
    TMasks& Masks() { return rules_.Masks(); }
    const TMasks& Masks() const { return rules_.Masks(); }
    // The value before the last edit.
    double ValOld() const { return rules_.ValOld; }
    // False after the operator left a text that was not a number (the
    // value became 0; ValOld still holds the one before); true again after
    // the next edit that converts.
    bool LastTextConverted() const { return lastConverted_; }

    NumEditRules& rules() { return rules_; }

  protected:
    void keyPressEvent(QKeyEvent* e) override;
    void DoEnter() override;
    void DoExit() override;

  private:
    void showFormatted();
    void setMaxLengthKeepingSelection(int length);

    NumEditRules rules_;
    bool lastConverted_ = true;
};

}  // namespace quorix
