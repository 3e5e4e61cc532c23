/*
 * Tests the numeric edit at two levels: the mask engine and rules object as plain calls, and the
 * TNumEdit widget driven by real key and focus events. The rules round a value to its decimals and
 * clamp it to Min and Max when Validate is on. They render it through the positive, negative and
 * zero masks. Entering shows a plain editable number, a key filter limits what may be typed, and
 * leaving parses the text back with the program's decimal separator. ProgramSeparator sets that
 * separator for the span of a test, so no result depends on the machine's locale.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTest>
#include <QWidget>
#include <string>
#include <vector>

#include "foundation/FormatSettings.h"
#include "ui/widgets/NumEditRules.h"
#include "ui/widgets/TNumEdit.h"

namespace quorix {
namespace {

// ---- The mask engine ------------------------------------------------------

struct MaskCase {
    const char* format;
    double value;
    char decSep;
    const char* expected;
};

TEST(FormatFloatMask, FormatsByTheMaskSections) {
    // '0' always prints a digit and '#' only a significant one, so "#.##" drops the leading zero
    // and "0.0##" adds decimals only as needed. Quoted text and other characters print as they
    // stand, and ';' splits positive, negative and zero sections.
    const std::vector<MaskCase> cases{
        {"0.000", 1.23, '.', "1.230"},
        {"#,##0", 1234567, '.', "1,234,567"},
        {"#,##0", 0, '.', "0"},
        {"#,##0.00", 1234.5, ',', "1.234,50"},
        {"#.##", 0.5, '.', ".5"},
        {"000.00", 1.5, '.', "001.50"},
        {"0.0##", 1.5, '.', "1.5"},
        {"0.0##", 1.25, '.', "1.25"},
        {"0.00 mm", 1.5, '.', "1.50 mm"},
        {"\"ca. \"0", 7, '.', "ca. 7"},
        {"0.00", -1.5, '.', "-1.50"},               // no negative section: minus in front
        {"0.00;(0.00)", -1.5, '.', "(1.50)"},       // a negative section shows the magnitude
        {"0.00;-0.00;'null'", 0, '.', "null"},      // the zero section
        {"0.00;-0.00;'null'", 0.001, '.', "null"},  // zero once rounded to the mask
        {"0.00;;", -2, '.', "-2.00"},               // empty sections fall back
        {"#####0.0#####", 12.3456, '.', "12.3456"},
        {"", 1.5, ',', "1,5"},  // empty mask: the general format
    };
    // The thousands separator is the one ThousandSeparatorFor pairs with each decimal separator;
    // for ',' it is '.', as "1.234,50" shows.
    for (const MaskCase& c : cases)
        EXPECT_EQ(FormatFloatMask(c.value, c.format, c.decSep, ThousandSeparatorFor(c.decSep)), c.expected)
            << c.format << " " << c.value;
}

// ---- Rounding, masks and range --------------------------------------------

// The program's decimal separator for one test; the process locale is
// never asked.
class ProgramSeparator {
  public:
    // Copies the whole settings and changes only the separator. The destructor installs the saved
    // copy again, so the next test sees the settings as they were.
    explicit ProgramSeparator(char sep) : saved_(formatSettings()) {
        FormatSettings s = saved_;
        s.decimalSeparator = sep;
        setFormatSettings(s);
    }
    ~ProgramSeparator() { setFormatSettings(saved_); }

  private:
    FormatSettings saved_;
};

// Masks are set before the decimals; callers set any value afterwards, so it is rounded to these
// decimals.
NumEditRules generalRules(const char* pos, const char* neg, const char* zero, int decimals) {
    NumEditRules r;
    r.setNumericType(TNumericType::ntGeneral);
    r.Masks().setPositiveMask(pos);
    r.Masks().setNegativeMask(neg);
    r.Masks().setZeroMask(zero);
    r.setDecimals(decimals);
    return r;
}

TEST(NumEditRules, ValueIsRoundedToTheDecimalsAndShownByTheMasks) {
    const ProgramSeparator sep('.');
    // Rounding comes before the mask: 1.23456 is stored as 1.23, and the three-place mask pads it
    // to 1.230.
    NumEditRules r = generalRules("0.000", "-0.000", "0", 2);
    r.setValue(1.23456);
    EXPECT_EQ(r.Text(), "1.230");
    EXPECT_DOUBLE_EQ(r.Value(), 1.23);
    r.setValue(-1.5);
    EXPECT_EQ(r.Text(), "-1.500");
    r.setValue(0);
    EXPECT_EQ(r.Text(), "0");
}

TEST(NumEditRules, RoundingCuttingAndTheSmallNudge) {
    struct Case {
        double value;
        int decimals;
        bool round;
        double expected;
    };
    // With round false the scaled value is cut toward zero, with true it is rounded, so 1.999 at
    // two decimals gives 1.99 or 2.0.
    const std::vector<Case> cases{
        {1.999, 2, false, 1.99},  // cut toward zero
        {-1.999, 2, false, -1.99}, {1.999, 2, true, 2.0},
        {1.005, 2, true, 1.01},                              // 100.4999... + 0.000001 rounds up
        {2.4, 0, true, 2.0},       {1e300, 2, true, 1e300},  // does not fit: unchanged
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(RoundToDecimals(c.value, c.decimals, c.round), c.expected) << c.value;
}

TEST(NumEditRules, SignsOfTheMasks) {
    const ProgramSeparator sep('.');
    // Zero uses the zero section even when that section prints a minus; each section's sign is
    // printed as written.
    NumEditRules r = generalRules("+0.00", "-0.00", "-0.00", 2);
    r.setValue(1.5);
    EXPECT_EQ(r.Text(), "+1.50");
    r.setValue(0);
    EXPECT_EQ(r.Text(), "-0.00");
    r.setValue(-1.5);
    EXPECT_EQ(r.Text(), "-1.50");
}

TEST(NumEditRules, RangeAndValidate) {
    NumEditRules r = generalRules("0.00", "", "", 2);
    r.setMax(10);
    r.setValue(20);
    EXPECT_DOUBLE_EQ(r.Value(), 20);  // no clamping without Validate
    r.setValidate(true);
    // No Min is set, and the test expects 0 for it. Turning Validate on while 20 is above Max 10
    // moves the value to that Min, not to Max.
    EXPECT_DOUBLE_EQ(r.Value(), 0);  // turned on above Max: the value becomes Min
    r.setValue(20);
    EXPECT_DOUBLE_EQ(r.Value(), 10);  // writes clamp to Max
    r.setValue(-3);
    EXPECT_DOUBLE_EQ(r.Value(), 0);
    r.setValue(5);
    r.setMax(4);
    EXPECT_DOUBLE_EQ(r.Value(), 4);  // a new bound clamps the value in place
    // Valid clamps the passed value into the current range in place and returns true, as here with
    // 99 becoming 4.
    double v = 99;
    EXPECT_TRUE(r.Valid(v));
    EXPECT_DOUBLE_EQ(v, 4);
}

TEST(NumEditRules, MasksChangeReformats) {
    NumEditRules r = generalRules("0.00", "", "", 2);
    r.setValue(3);
    // Changing a mask through Masks() renders the stored value again at once.
    r.Masks().setPositiveMask("0.0 mm");
    EXPECT_EQ(r.Text(), "3.0 mm");
}

struct KeyCase {
    char32_t ch;
    const char* text;
    bool selection;
    bool accepted;
};

TEST(NumEditRules, KeyFilter) {
    const ProgramSeparator sep('.');
    NumEditRules r;
    // With '.' as separator, one separator and one minus may be typed; a second one is refused
    // unless a selection will be replaced. A selection also lets 'a' through. ',' passes as the
    // thousands separator, and backspace passes. Other letters, non-ASCII and space are refused.
    const std::vector<KeyCase> cases{
        {U'5', "12", false, true},   {U'.', "12", false, true}, {U'.', "1.2", false, false},
        {U'.', "1.2", true, true},   {U'-', "12", false, true}, {U'-', "-12", false, false},
        {U'a', "12", false, false},  {U'a', "12", true, true},  {U',', "12", false, true},
        {U'\b', "1.2", false, true}, {U'ä', "1", false, false}, {U' ', "", false, false},
    };
    for (const KeyCase& c : cases)
        EXPECT_EQ(r.FilterKey(c.ch, c.text, c.selection).accepted, c.accepted)
            << static_cast<unsigned>(c.ch) << " in " << c.text;
}

TEST(NumEditRules, KeyFilterLengthRoomForSeparatorAndSign) {
    const ProgramSeparator sep('.');
    NumEditRules r;
    r.setDigits(4);
    // Four digits allow length 4 for digits alone, one more for a separator in the text or being
    // typed, and one more for a sign: "-1.2" allows 4 + 1 + 1 = 6.
    EXPECT_EQ(r.FilterKey(U'1', "12", false).maxLength, 4);
    EXPECT_EQ(r.FilterKey(U'.', "12", false).maxLength, 5);
    EXPECT_EQ(r.FilterKey(U'1', "-1.2", false).maxLength, 6);
    // A text already longer than the limit is never cut by it.
    EXPECT_EQ(r.FilterKey(U'1', "1234567", false).maxLength, 7);
}

struct ExtractCase {
    const char* pos;
    const char* neg;
    const char* text;
    const char* expected;
};

TEST(NumEditRules, ExtractNumTextWithInvertedSigns) {
    // Keeps only the characters passed in, so thousands separators and mask text such as " mm"
    // drop out. A minus at the end moves to the front, but one between digits is dropped: "1-5"
    // gives "15".
    const std::vector<ExtractCase> cases{
        {"0.00", "", "1,234.50", "1234.50"},
        {"0.00", "", "-1.50", "-1.50"},
        {"0.00", "", "1.50-", "-1.50"},  // a trailing sign counts too
        {"0.00", "", "1-5", "15"},
        {"0.00 mm", "", "3.00 mm", "3.00"},
        {"0.00", "+0.00", "+1.50", "+1.50"},  // negative values shown with "+"
        {"-0.00", "", "-1.50", "-1.50"},      // positive values shown with "-"
        {"-0.00", "", "1.50", "-1.50"},
        {"-0.00", "+0.00", "+1.50", "+1.50"},  // both inverted: "+" still means negative
    };
    for (const ExtractCase& c : cases) {
        TMasks m;
        m.setPositiveMask(c.pos);
        m.setNegativeMask(c.neg);
        EXPECT_EQ(ExtractNumText(c.text, "0123456789.", m), c.expected) << c.pos << " " << c.text;
    }
}

TEST(NumEditRules, LeavingConvertsWithTheProgramSeparator) {
    struct Case {
        char sep;
        const char* text;
        double value;
        bool converted;
    };
    // With ',' as separator '.' is a thousands separator, so "1.234,5" is 1234.5. An empty text
    // converts to 0, while "1.2.3", a lone sign or a lone separator fail and leave the value at 0,
    // not 7.
    const std::vector<Case> cases{
        {'.', "12.5", 12.5, true}, {',', "12,5", 12.5, true}, {',', "1.234,5", 1234.5, true},
        {'.', "", 0, true},        {'.', "-3", -3, true},     {'.', "1.2.3", 0, false},
        {'.', "-", 0, false},      {'.', ".", 0, false},
    };
    for (const Case& c : cases) {
        const ProgramSeparator sep(c.sep);
        NumEditRules r = generalRules("0.00", "", "", 2);
        r.setValue(7);
        const NumEditRules::ExitResult res = r.FocusExit(c.text);
        EXPECT_DOUBLE_EQ(r.Value(), c.value) << c.text;
        EXPECT_EQ(res.converted, c.converted) << c.text;
        // ValOld keeps the value from before the exit, 7, whether or not the text converted.
        EXPECT_DOUBLE_EQ(r.ValOld, 7) << c.text;
    }
}

// Entering and leaving without typing keeps the value whatever the masks
// show its sign with.
TEST(NumEditRules, InvertedSignsSurviveEnteringAndLeaving) {
    const ProgramSeparator sep('.');
    struct Case {
        const char* pos;
        const char* neg;
        double value;
        const char* shown;
    };
    const std::vector<Case> cases{
        {"0.00", "-0.00", -1.5, "-1.50"}, {"+0.00", "-0.00", 1.5, "+1.50"},  {"0.00", "+0.00", -1.5, "+1.50"},
        {"-0.00", "+0.00", 1.5, "-1.50"}, {"-0.00", "+0.00", -1.5, "+1.50"},
    };
    for (const Case& c : cases) {
        NumEditRules r = generalRules(c.pos, c.neg, "", 2);
        r.setValue(c.value);
        EXPECT_EQ(r.Text(), c.shown) << c.pos << ";" << c.neg;
        // FocusEnter's editing text is fed straight back to FocusExit, so each sign that entering
        // writes must be read back by leaving as the same value.
        r.FocusExit(r.FocusEnter(r.Text(), 32767).text);
        EXPECT_DOUBLE_EQ(r.Value(), c.value) << c.pos << ";" << c.neg;
    }
}

TEST(NumEditRules, InvertedPositiveMaskTurnsTheSignBack) {
    const ProgramSeparator sep('.');
    NumEditRules r = generalRules("-0.00", "", "", 2);
    r.setValue(1.5);
    EXPECT_EQ(r.Text(), "-1.50");
    const auto editing = r.FocusEnter(r.Text(), 32767);
    // Entering keeps the minus that the inverted positive mask printed, and leaving reads it
    // against that mask as a positive 1.5.
    EXPECT_EQ(editing.text, "-1.50");
    r.FocusExit(editing.text);
    EXPECT_DOUBLE_EQ(r.Value(), 1.5);
}

// ---- The control, driven by real key and focus events ---------------------

class NumEditWidget : public ::testing::Test {
  protected:
    // The window must be active so setFocus delivers real focus-in and focus-out events. Focus
    // starts on the other line edit, so the first enter() is a real focus change.
    void SetUp() override {
        edit = new TNumEdit(&window);
        edit->setObjectName(QStringLiteral("EdTest"));
        other = new QLineEdit(&window);
        other->move(0, 40);
        window.resize(200, 80);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        other->setFocus(Qt::TabFocusReason);
    }
    void enter() { edit->setFocus(Qt::TabFocusReason); }
    // Moving focus with the Tab reason ends an edit; window and popup focus changes do not, as
    // AnotherWindowOrAMenuDoesNotEndTheEdit shows.
    void leave() { other->setFocus(Qt::TabFocusReason); }
    void type(const QString& keys) {
        enter();
        QTest::keyClicks(edit, keys);
        leave();
    }

    // Declared first, so the separator is set before SetUp creates the edit and restored only
    // after the window, and the edit with it as its child, are destroyed.
    ProgramSeparator sep{'.'};
    QWidget window;
    TNumEdit* edit = nullptr;
    QLineEdit* other = nullptr;
};

TEST_F(NumEditWidget, StartsAsTheClassDefines) {
    EXPECT_EQ(edit->width(), 85);
    EXPECT_EQ(edit->Alignment(), TCustomStrEdit::TAlignment::taRightJustify);
    EXPECT_EQ(edit->Masks().PositiveMask(), "#,##0");
    EXPECT_EQ(edit->NumericType(), TNumericType::ntCurrency);
    EXPECT_EQ(edit->Digits(), 12);
    EXPECT_EQ(edit->Decimals(), 2);
    EXPECT_EQ(edit->text(), QStringLiteral("0.00"));
}

TEST_F(NumEditWidget, EnteringShowsThePlainNumberLeftAlignedAndSelected) {
    edit->setNumericType(TNumericType::ntGeneral);
    edit->Masks().setPositiveMask("#,##0.00 mm");
    edit->setValue(1234.5);
    EXPECT_EQ(edit->text(), QStringLiteral("1,234.50 mm"));
    EXPECT_TRUE(edit->alignment() & Qt::AlignRight);
    enter();
    // Entering drops the " mm" mask text but keeps the thousands separator; leaving parses the
    // text back to 1234.5 and the mask text returns.
    EXPECT_EQ(edit->text(), QStringLiteral("1,234.50"));
    EXPECT_TRUE(edit->alignment() & Qt::AlignLeft);
    EXPECT_EQ(edit->selectedText(), edit->text());
    leave();
    EXPECT_EQ(edit->text(), QStringLiteral("1,234.50 mm"));
    EXPECT_TRUE(edit->alignment() & Qt::AlignRight);
    EXPECT_DOUBLE_EQ(edit->Value(), 1234.5);
}

TEST_F(NumEditWidget, TypingAboveTheRangeGivesMax) {
    edit->setNumericType(TNumericType::ntGeneral);
    edit->Masks().setPositiveMask("0.0000");
    edit->setDecimals(4);
    edit->setMin(0.0001);
    edit->setMax(9.9999);
    edit->setValidate(true);
    // 12 is above Max 9.9999; with Validate on, leaving clamps it to Max, shown with the mask's
    // four places.
    type(QStringLiteral("12"));
    EXPECT_DOUBLE_EQ(edit->Value(), 9.9999);
    EXPECT_EQ(edit->text(), QStringLiteral("9.9999"));
}

TEST_F(NumEditWidget, KeyFilterOnRealKeys) {
    edit->setNumericType(TNumericType::ntGeneral);
    edit->Masks().setPositiveMask("0.00");
    enter();
    edit->clear();
    // The key filter refuses the second '.' and the 'x', so only "1.23" reaches the text.
    QTest::keyClicks(edit, QStringLiteral("1.2.3x"));
    EXPECT_EQ(edit->text(), QStringLiteral("1.23"));
    // A selected text is replaced by whatever is typed; letters leave no
    // number behind, so the edit ends at 0.
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("x"));
    EXPECT_EQ(edit->text(), QStringLiteral("x"));
    leave();
    EXPECT_DOUBLE_EQ(edit->Value(), 0);
    EXPECT_TRUE(edit->LastTextConverted());
}

TEST_F(NumEditWidget, ATextThatIsNoNumberShowsTheZeroItBecame) {
    edit->setNumericType(TNumericType::ntGeneral);
    edit->Masks().setPositiveMask("0.00");
    edit->setValue(8.25);
    enter();
    QTest::keyClicks(edit, QStringLiteral("."));  // replaces the selection
    EXPECT_EQ(edit->text(), QStringLiteral("."));
    // "." does not convert: the value becomes 0, ValOld keeps 8.25, LastTextConverted reports the
    // failure, and the text is rebuilt from 0 through the mask.
    leave();
    EXPECT_DOUBLE_EQ(edit->Value(), 0);
    EXPECT_DOUBLE_EQ(edit->ValOld(), 8.25);
    EXPECT_FALSE(edit->LastTextConverted());
    EXPECT_EQ(edit->text(), QStringLiteral("0.00"));
}

TEST_F(NumEditWidget, LeavingAnEmptyEditGivesZeroAndKeepsTheOldValue) {
    edit->setNumericType(TNumericType::ntGeneral);
    edit->Masks().setPositiveMask("0.00");
    edit->setValue(4.5);
    enter();
    QTest::keyClick(edit, Qt::Key_Backspace);  // removes the selected text
    EXPECT_TRUE(edit->text().isEmpty());
    leave();
    // An empty text converts to 0, unlike "." in the test before, so LastTextConverted stays true.
    EXPECT_DOUBLE_EQ(edit->Value(), 0);
    EXPECT_DOUBLE_EQ(edit->ValOld(), 4.5);
    EXPECT_TRUE(edit->LastTextConverted());
}

TEST_F(NumEditWidget, DigitsLimitTypingButNeverCutTheValue) {
    edit->setNumericType(TNumericType::ntGeneral);
    edit->Masks().setPositiveMask("0.00");
    edit->setDigits(3);
    edit->setValue(12345.67);
    enter();
    EXPECT_EQ(edit->text(), QStringLiteral("12345.67"));  // longer than the limit, still whole
    leave();
    EXPECT_DOUBLE_EQ(edit->Value(), 12345.67);
    enter();
    edit->clear();
    // Three digits besides the separator and the sign.
    QTest::keyClicks(edit, QStringLiteral("-12345"));
    // Three digits plus a sign stop "-12345" at "-123"; with a separator one more place is
    // allowed, so "-1.256" stops at "-1.25".
    EXPECT_EQ(edit->text(), QStringLiteral("-123"));
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("-1.256"));
    EXPECT_EQ(edit->text(), QStringLiteral("-1.25"));
    leave();
    EXPECT_DOUBLE_EQ(edit->Value(), -1.25);
}

TEST_F(NumEditWidget, ProgramCommaSeparator) {
    const ProgramSeparator comma(',');
    edit->setNumericType(TNumericType::ntGeneral);
    edit->Masks().setPositiveMask("0.00");
    type(QStringLiteral("1.2,5"));  // "." is a thousands separator here
    EXPECT_DOUBLE_EQ(edit->Value(), 12.5);
    // On leaving, the mask's '.' prints as the program's ','.
    EXPECT_EQ(edit->text(), QStringLiteral("12,50"));
}

TEST_F(NumEditWidget, AnotherWindowOrAMenuDoesNotEndTheEdit) {
    edit->setNumericType(TNumericType::ntGeneral);
    edit->Masks().setPositiveMask("0.00 mm");
    enter();
    QTest::keyClicks(edit, QStringLiteral("12"));
    // Losing focus to another window or a popup and getting it back must not run the exit. The
    // text stays as typed, and the value stays at its default 0 until the Tab to the other edit.
    for (const Qt::FocusReason reason : {Qt::ActiveWindowFocusReason, Qt::PopupFocusReason}) {
        QFocusEvent out(QEvent::FocusOut, reason);
        QApplication::sendEvent(edit, &out);
        QFocusEvent in(QEvent::FocusIn, reason);
        QApplication::sendEvent(edit, &in);
    }
    EXPECT_EQ(edit->text(), QStringLiteral("12"));
    EXPECT_DOUBLE_EQ(edit->Value(), 0);
    leave();
    EXPECT_DOUBLE_EQ(edit->Value(), 12);
    EXPECT_EQ(edit->text(), QStringLiteral("12.00 mm"));
}

TEST_F(NumEditWidget, TurningValidateOnAboveMaxGivesMin) {
    edit->setMin(1);
    edit->setMax(5);
    edit->setValue(8);
    // As in the rules test, 8 is above Max 5, so turning Validate on sets the value to Min, 1.
    edit->setValidate(true);
    EXPECT_DOUBLE_EQ(edit->Value(), 1);
}

}  // namespace
}  // namespace quorix
