#pragma once

#include <QString>

class QWidget;

namespace quorix {

class tTranslator;

// The translation of one source text of a form; texts without the leading
// "~" stay as they are.
QString TranslatedText(const tTranslator& translator, const QString& source, const QString& form);

// Translates the caption of the form and of its labels and buttons, and
// each line of its read-only text boxes, with the form's name as context.
// The source texts are those of the form as designed.
void TranslateSmallWindow(QWidget& form, const tTranslator& translator);

// Puts the window in the middle of the screen its owner is on (the primary
// screen without an owner).
void CentreOnScreen(QWidget& window);

}  // namespace quorix
