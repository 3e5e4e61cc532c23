/*
 * Draws a QLabel's text cut at its end with an ellipsis and shows the whole text as a tool tip
 * when it was cut. ShownTextOf works out what fits inside the label's contents rect less its
 * margin. Without word wrap, each line is elided on its own; with it, the text is wrapped to as
 * many lines as the height holds and the last one is marked. ElideAtEnd sets a dynamic property
 * and installs an event filter, parented to the label, that hands painting to PaintShownText and
 * tool tip events to ShowWholeTextTip.
 */
#include "ui/widgets/EndElision.h"

#include <QEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QStringList>
#include <QStyle>
#include <QTextLayout>
#include <QToolTip>
#include <algorithm>

namespace quorix {
namespace {

// Name of the dynamic property ElidesAtEnd reads; a label without it reads as not eliding.
constexpr const char* kEliding = "ElidesAtEnd";

// Painting and measuring both use this rect, the contents rect shrunk by the margin on every side,
// so what is measured is what is drawn.
QRect textRect(const QLabel& label) {
    const int m = label.margin();
    return label.contentsRect().adjusted(m, m, -m, -m);
}

// Paints the label's text cut at its end and answers its tool tip.
class EndElisionFilter final : public QObject {
  public:
    // Parented to the label, so it is deleted together with it.
    explicit EndElisionFilter(QLabel& label) : QObject(&label) {}

    // Paint events are consumed so QLabel never draws its uncut text; a tool tip event is consumed
    // only when the whole text was shown, and every other event passes on.
    bool eventFilter(QObject* watched, QEvent* e) override {
        auto* label = static_cast<QLabel*>(watched);
        if (e->type() == QEvent::Paint) {
            PaintShownText(*label);
            return true;
        }
        if (e->type() == QEvent::ToolTip) return ShowWholeTextTip(*label, *static_cast<QHelpEvent*>(e));
        return false;
    }
};

}  // namespace

ShownLabelText ShownTextOf(const QLabel& label) {
    const QString text = label.text();
    const QRect r = textRect(label);
    const QFontMetrics fm = label.fontMetrics();
    // Margins wider than the label give a negative width, taken as zero.
    const int width = std::max(r.width(), 0);
    const QChar ellipsis(0x2026);
    // `line` ended with the mark, within the width.
    const auto marked = [&](const QString& line) {
        // Elides to the width less one ellipsis, then appends the ellipsis, so even a line that
        // already fits gets the mark when text after it was dropped.
        return fm.elidedText(line, Qt::ElideRight, std::max(width - fm.horizontalAdvance(ellipsis), 0)) +
               ellipsis;
    };
    if (!label.wordWrap()) {
        // Without wrapping, each explicit line is elided only if it is wider than the place; the
        // result counts as cut if any line was.
        QStringList lines = text.split(QLatin1Char('\n'));
        bool cut = false;
        for (QString& line : lines)
            if (fm.horizontalAdvance(line) > width) {
                line = fm.elidedText(line, Qt::ElideRight, width);
                cut = true;
            }
        return {lines.join(QLatin1Char('\n')), cut};
    }
    // Broken into the lines that fit the height, the last of them cut.
    const int lineCount = std::max(1, r.height() / std::max(fm.lineSpacing(), 1));
    // lineCount is the number of whole lines the height holds, at least one: 50 px with a 16 px
    // spacing gives 3.
    QString flowing = text;
    // Newlines become line separators so the layout also breaks there.
    flowing.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(flowing, label.font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    bool cut = false;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // The last line that fits takes everything still left, not just the layout's next line.
        if (lines.size() == lineCount - 1) {
            const QString rest = flowing.mid(line.textStart());
            const QString first = rest.section(QChar::LineSeparator, 0, 0);
            // If the rest spans several explicit lines, only the first is kept and marked, since
            // the later ones are hidden.
            if (first.size() < rest.size()) {
                lines << marked(first);
                cut = true;
            } else {
                // Otherwise the rest is elided to the width and counts as cut only if elision
                // changed it.
                lines << fm.elidedText(rest, Qt::ElideRight, width);
                cut = lines.back() != rest;
            }
            break;
        }
        // Earlier lines are taken as laid out, without separators and trimmed of spaces.
        lines << flowing.mid(line.textStart(), line.textLength()).remove(QChar::LineSeparator).trimmed();
    }
    layout.endLayout();
    return {lines.join(QLatin1Char('\n')), cut};
}

void ElideAtEnd(QLabel& label) {
    // A label that is already marked gets no second filter.
    if (ElidesAtEnd(label)) return;
    MarkElidingAtEnd(label);
    label.installEventFilter(new EndElisionFilter(label));
    label.update();
}

bool ElidesAtEnd(const QLabel& label) {
    return label.property(kEliding).toBool();
}

void MarkElidingAtEnd(QLabel& label) {
    label.setProperty(kEliding, true);
}

void PaintShownText(QLabel& label) {
    QPainter p(&label);
    const QString shown = ShownTextOf(label).text;
    Qt::Alignment align = label.alignment();
    // The text is drawn through the style with the label's alignment, palette and enabled state,
    // in the rect that ShownTextOf measured.
    label.style()->drawItemText(&p, textRect(label), static_cast<int>(align), label.palette(),
                                label.isEnabled(), shown, label.foregroundRole());
}

bool ShowWholeTextTip(QLabel& label, const QHelpEvent& event) {
    if (!ShownTextOf(label).cut) return false;  // its own tool tip, if any
    QToolTip::showText(event.globalPos(), label.text(), &label);
    return true;
}

}  // namespace quorix
