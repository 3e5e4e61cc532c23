#pragma once

// What a person checks in a screenshot of a window, as assertions: no text
// shows the language engine's "~" mark (an untranslated source text), no
// control lies outside its window, every label's text fits its place or is
// cut at its end with "…" and shows whole as the tool tip, and every button's
// and check box's text fits it.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QToolTip>
#include <QWidget>

#include "ui/widgets/EndElision.h"

namespace quorix::test {

namespace screen_checks {

// Inside a scroll area's viewport a control may lie outside the visible
// part: it is scrolled to.
inline bool insideScrolledArea(const QWidget* w, const QWidget* window) {
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (const auto* area = qobject_cast<const QAbstractScrollArea*>(p->parentWidget());
            area && area->viewport() == p)
            return true;
    return false;
}

}  // namespace screen_checks

// A text holds an untranslated source text: its "~" mark at the start of
// the text or of a part ("…: ~Bild auf"). A "~" right after a letter, digit
// or dot ends a file name ("DEFAULT.QZC.tmp~", a backup), no mark.
inline bool HasSourceMark(const QString& text) {
    for (qsizetype i = text.indexOf(QLatin1Char('~')); i >= 0; i = text.indexOf(QLatin1Char('~'), i + 1)) {
        const QChar before = i > 0 ? text[i - 1] : QChar(QLatin1Char(' '));
        if (!before.isLetterOrNumber() && before != QLatin1Char('.')) return true;
    }
    return false;
}

namespace screen_checks {

inline void expectText(const QString& text, const QWidget* w) {
    EXPECT_FALSE(HasSourceMark(text))
        << w->metaObject()->className() << " " << w->objectName().toStdString() << ": " << text.toStdString();
}

// The label's plain text fits its place: a line its width, wrapped words
// its height.
inline bool fits(const QLabel& l) {
    QString shown = l.text();
    shown.remove(QLatin1Char('&'));
    const QRect place = l.contentsRect().adjusted(l.margin(), l.margin(), -l.margin(), -l.margin());
    const QRect needs =
        l.fontMetrics().boundingRect(place, (l.wordWrap() ? Qt::TextWordWrap : 0) | Qt::AlignLeft, shown);
    return needs.width() <= place.width() && (!l.wordWrap() || needs.height() <= place.height());
}

// The button's text fits the place its style draws it in: a push button's
// contents, a check box's or radio button's label beside its indicator. A
// button cut off shows part of its words (or none) with no mark at all.
inline bool textFits(const QAbstractButton& b) {
    if (b.text().isEmpty()) return true;
    QStyleOptionButton option;
    option.initFrom(&b);
    option.text = b.text();
    option.icon = b.icon();
    option.iconSize = b.iconSize();
    QString shown = b.text();
    shown.remove(QLatin1Char('&'));
    int needs = b.fontMetrics().horizontalAdvance(shown);
    QRect place;
    if (qobject_cast<const QCheckBox*>(&b)) {
        place = b.style()->subElementRect(QStyle::SE_CheckBoxContents, &option, &b);
    } else if (qobject_cast<const QRadioButton*>(&b)) {
        place = b.style()->subElementRect(QStyle::SE_RadioButtonContents, &option, &b);
    } else if (qobject_cast<const QPushButton*>(&b)) {
        place = b.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &b);
        // The icon stands left of the text with a small gap.
        if (!b.icon().isNull()) needs += b.iconSize().width() + 4;
    } else {
        return true;
    }
    return needs <= place.width();
}

}  // namespace screen_checks

// A label whose text is longer than its place: the picture shows the
// text's start cut at its end with "…" (never its end cut at the start, nor
// a text cut without a mark), and its tool tip shows the whole text.
inline void expectCutAtTheEnd(QLabel& label) {
    SCOPED_TRACE(label.objectName().toStdString() + " \"" + label.text().toStdString() + "\"");
    ASSERT_TRUE(label.isVisible());
    const ShownLabelText shown = ShownTextOf(label);
    ASSERT_TRUE(shown.cut) << "the text fits";
    EXPECT_TRUE(shown.text.endsWith(QChar(0x2026))) << shown.text.toStdString();
    const auto bare = [](QString t) {
        t.remove(QChar(0x2026));
        t.remove(QRegularExpression(QStringLiteral("\\s")));
        return t;
    };
    EXPECT_TRUE(bare(label.text()).startsWith(bare(shown.text))) << shown.text.toStdString();
    // The picture: what a plain label shows of these lines in this place.
    QLabel reference;
    reference.setFont(label.font());
    reference.setPalette(label.palette());
    reference.setAlignment(label.alignment());
    reference.setMargin(label.margin());
    reference.setText(shown.text);
    reference.setAttribute(Qt::WA_DontShowOnScreen);
    reference.resize(label.contentsRect().size());
    reference.show();
    const QImage shownPicture =
        label.grab(label.contentsRect()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage expected = reference.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shownPicture, expected) << "the picture is not the text's start cut at its end";
    // The tool tip: the whole text.
    const QPoint at = label.rect().center();
    QHelpEvent tip(QEvent::ToolTip, at, label.mapToGlobal(at));
    QApplication::sendEvent(&label, &tip);
    EXPECT_EQ(QToolTip::text(), label.text());
    QToolTip::hideText();
}

// `window` shown and laid out.
inline void expectWhatAPersonChecks(const QWidget& window) {
    using namespace screen_checks;
    const QRect bounds = window.rect();
    for (const QWidget* w : window.findChildren<QWidget*>()) {
        // Another window's controls (a splash or dialog the window owns)
        // are that window's.
        if (!w->isVisibleTo(&window) || w->window() != &window) continue;
        const std::string name =
            std::string(w->metaObject()->className()) + " " + w->objectName().toStdString();
        if (!insideScrolledArea(w, &window)) {
            const QRect r(w->mapTo(&window, QPoint(0, 0)), w->size());
            EXPECT_TRUE(bounds.contains(r)) << name << " lies outside its window";
        }
        if (const auto* l = qobject_cast<const QLabel*>(w)) {
            expectText(l->text(), w);
            const bool plain =
                l->pixmap().isNull() && l->textFormat() != Qt::RichText && !Qt::mightBeRichText(l->text());
            // A text cut with "…" shows whole as the tool tip.
            if (plain && !l->text().isEmpty() && !ElidesAtEnd(*l)) {
                EXPECT_TRUE(fits(*l)) << name << ": \"" << l->text().toStdString() << "\" does not fit";
            }
        } else if (const auto* b = qobject_cast<const QAbstractButton*>(w)) {
            expectText(b->text(), w);
            EXPECT_TRUE(textFits(*b)) << name << ": \"" << b->text().toStdString() << "\" is cut off";
        } else if (const auto* g = qobject_cast<const QGroupBox*>(w)) {
            expectText(g->title(), w);
        } else if (const auto* t = qobject_cast<const QTabBar*>(w)) {
            for (int i = 0; i < t->count(); ++i) expectText(t->tabText(i), w);
        }
    }
    expectText(window.windowTitle(), &window);
}

}  // namespace quorix::test
