#pragma once

#include <QString>

class QWidget;

namespace quorix {

class tTranslator;

// Translates the form as every form is translated (TranslateFormWidgets),
// in the block of the form's name, through the translator the window is
// handed. The source texts are those of the form as designed.
void TranslateSmallWindow(QWidget& form, const tTranslator& translator);

// Puts the window in the middle of the screen its owner is on (the primary
// screen without an owner).
void CentreOnScreen(QWidget& window);

}  // namespace quorix
