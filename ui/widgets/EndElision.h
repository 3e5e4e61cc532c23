#pragma once

// A label whose text may be longer than its place: the text shows cut at its
// end with "…", and the whole text shows as the tool tip. A text cut at its
// start hides what it is about (a failure text begins with what failed), and
// one cut without a mark reads as whole.

#include <QString>

class QHelpEvent;
class QLabel;

namespace quorix {

// What a label shows of its text in its place now.
struct ShownLabelText {
    QString text;      // the lines as drawn
    bool cut = false;  // the text did not fit and ends in "…"
};
ShownLabelText ShownTextOf(const QLabel& label);

// The label draws its text cut at the end where it does not fit, and shows
// the whole text as its tool tip then. For a plain-text label without a
// frame; one that wraps its words is cut on its last line that fits.
void ElideAtEnd(QLabel& label);

// Whether the label cuts its text at the end (ElideAtEnd, or a label class
// that paints with PaintShownText).
bool ElidesAtEnd(const QLabel& label);

// For a label class of its own that paints itself: marks the label as
// eliding, paints what ShownTextOf gives, and answers a tool tip event with
// the whole text when it is cut (true: the event is handled).
void MarkElidingAtEnd(QLabel& label);
void PaintShownText(QLabel& label);
bool ShowWholeTextTip(QLabel& label, const QHelpEvent& event);

}  // namespace quorix
