/*
 * Implements TCustomStrEdit's alignment that depends on focus, and the Qt side of TNumEdit. Focus
 * events decide entry and exit. An entry runs DoEnter, saves the alignment, switches to left and
 * selects the text. An exit runs DoExit and puts the saved alignment back. TNumEdit's DoEnter
 * swaps the shown text and length limit for the editing ones from NumEditRules, and keyPressEvent
 * passes each typed character through FilterKey. DoExit hands the edited text back to the rules.
 * Formatted text reaches the control through the OnFormatted callback set in the constructor.
 */
#include "ui/widgets/TNumEdit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <algorithm>

#include "foundation/DiagLog.h"
#include "foundation/PgIniFile.h"

namespace quorix {

TCustomStrEdit::TCustomStrEdit(QWidget* parent) : QLineEdit(parent) {}

void TCustomStrEdit::SetAlignment(TAlignment alignment) {
    FAlignment = alignment;
    FOldAlignment = alignment;
    // While the edit is entered it shows left alignment, so the new value is only stored here;
    // focusOutEvent applies it from FOldAlignment.
    if (!entered_) applyAlignment(alignment);
}

int TCustomStrEdit::TextMargin() const {
    const int system = QFontMetrics(QApplication::font()).height();
    const int own = QFontMetrics(font()).height();
    // Example: a system font height of 16 and an own height of 20 give 16 / 4 = 4.
    return std::min(system, own) / 4;
}

void TCustomStrEdit::applyAlignment(TAlignment alignment) {
    switch (alignment) {
        case TAlignment::taLeftJustify:
            QLineEdit::setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            break;
        case TAlignment::taRightJustify:
            QLineEdit::setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            break;
        case TAlignment::taCenter:
            QLineEdit::setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
            break;
    }
}

void TCustomStrEdit::focusInEvent(QFocusEvent* e) {
    // A popup taking and returning focus is no entry. entered_ stays true when another window was
    // activated, so coming back does not run DoEnter a second time.
    const bool enter = !entered_ && e->reason() != Qt::PopupFocusReason;
    if (enter) {
        entered_ = true;
        DoEnter();
        FOldAlignment = FAlignment;
        applyAlignment(TAlignment::taLeftJustify);
    }
    QLineEdit::focusInEvent(e);
    // The whole text is selected on entry; a click places the cursor.
    if (enter && e->reason() != Qt::MouseFocusReason) selectAll();
}

void TCustomStrEdit::focusOutEvent(QFocusEvent* e) {
    const bool exit =
        entered_ && e->reason() != Qt::PopupFocusReason && e->reason() != Qt::ActiveWindowFocusReason;
    QLineEdit::focusOutEvent(e);
    if (exit) {
        entered_ = false;
        DoExit();
        FAlignment = FOldAlignment;
        applyAlignment(FAlignment);
    }
}

TNumEdit::TNumEdit(QWidget* parent) : TCustomStrEdit(parent) {
    // Set before FormatText below, so the first formatted text already reaches the line edit.
    rules_.OnFormatted = [this] { showFormatted(); };
    resize(85, sizeHint().height());
    SetAlignment(TAlignment::taRightJustify);
    rules_.FormatText();
}

void TNumEdit::showFormatted() {
    const QString text = QString::fromStdString(rules_.Text());
    // A limit set for editing must not cut the formatted text.
    if (maxLength() < text.size()) setMaxLength(text.size());
    setText(text);
}

void TNumEdit::setMaxLengthKeepingSelection(int length) {
    if (length == maxLength()) return;
    // QLineEdit sets its text anew for a new limit, which drops the
    // selection the typed character is to replace.
    const int start = selectionStart();
    const int selected = selectedText().size();
    const int cursor = cursorPosition();
    setMaxLength(length);
    // The selection is rebuilt in its old direction. Example: start 2, three characters selected
    // and the cursor at 2 give setSelection(5, -3), which selects 2..5 with the cursor back at 2.
    if (start >= 0 && selected > 0) {
        if (cursor == start)
            setSelection(start + selected, -selected);
        else
            setSelection(start, selected);
    } else {
        // Without a selection, only the cursor is put back.
        setCursorPosition(cursor);
    }
}

void TNumEdit::keyPressEvent(QKeyEvent* e) {
    const QList<uint> typed = e->text().toUcs4();
    // Keys without a character (arrows, Delete) and shortcuts go to the
    // edit as they are; only typed characters are filtered.
    const bool shortcut = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // Control characters other than 0x08, as well as 0x7F and multi-character or empty texts,
    // bypass the filter.
    if (typed.size() != 1 || shortcut || (typed.front() < 0x20 && typed.front() != 0x08) ||
        typed.front() == 0x7F) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    // FilterKey judges the text as it was before this key, and whether a selection is about to be
    // replaced.
    const KeyVerdict v =
        rules_.FilterKey(static_cast<char32_t>(typed.front()), text().toStdString(), hasSelectedText());
    if (!v.accepted) {
        // Accepting the event without calling the base handler drops the character.
        e->accept();
        return;
    }
    // The limit from the verdict is set before the base handler inserts the character, so the
    // insertion is measured against it.
    setMaxLengthKeepingSelection(v.maxLength);
    QLineEdit::keyPressEvent(e);
}

void TNumEdit::DoEnter() {
    // The current, display-time limit is handed to the rules; DoExit restores it through
    // OldMaxLength.
    const NumEditRules::Editing editing = rules_.FocusEnter(text().toStdString(), maxLength());
    setText(QString::fromStdString(editing.text));
    setMaxLength(editing.maxLength);
}

void TNumEdit::DoExit() {
    setMaxLength(rules_.OldMaxLength());
    const QString edited = text();
    const NumEditRules::ExitResult r = rules_.FocusExit(edited.toStdString());
    // Read by LastTextConverted.
    lastConverted_ = r.converted;
    // The operator sees the 0 the text became; the trace says what it was.
    if (!r.converted)
        FrmDiag().AddLog("Numeric edit " + objectName().toStdString() + ": \"" + edited.toStdString() +
                         "\" is not a number, value 0 (was " + formatGeneralFloat(rules_.ValOld, '.') + ")");
}

}  // namespace quorix
