#pragma once

#include <QString>

class QWidget;

namespace quorix {

// A source text as the operator reads it when no language is chosen, the
// way a language file would hand it out: without the leading "~", and the
// "#" that separates an untranslated part (a box or row number) dropped.
// A text without the mark is no source text and stays as it is.
QString WithoutSourceMark(const QString& text);

// Without a language the source texts are what the operator reads: every
// text of the form that may carry the mark (title, labels, buttons, group
// boxes, tabs, combo box and list items, tool tips, placeholders) shown
// without it.
void StripSourceMarks(QWidget& form);

}  // namespace quorix
