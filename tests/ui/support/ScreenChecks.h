#pragma once

// What a person checks in a screenshot of a window, as assertions: no text
// shows the language engine's "~" mark (an untranslated source text), no
// control lies outside its window, and every one-line label's text fits its
// width.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QGroupBox>
#include <QLabel>
#include <QTabBar>
#include <QWidget>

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

inline void expectText(const QString& text, const QWidget* w) {
    EXPECT_FALSE(text.startsWith(QLatin1Char('~')))
        << w->metaObject()->className() << " " << w->objectName().toStdString() << ": " << text.toStdString();
}

}  // namespace screen_checks

// `window` shown and laid out.
inline void expectWhatAPersonChecks(const QWidget& window) {
    using namespace screen_checks;
    const QRect bounds = window.rect();
    for (const QWidget* w : window.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&window) || w->isWindow()) continue;
        const std::string name =
            std::string(w->metaObject()->className()) + " " + w->objectName().toStdString();
        if (!insideScrolledArea(w, &window)) {
            const QRect r(w->mapTo(&window, QPoint(0, 0)), w->size());
            EXPECT_TRUE(bounds.contains(r)) << name << " lies outside its window";
        }
        if (const auto* l = qobject_cast<const QLabel*>(w)) {
            expectText(l->text(), w);
            const bool plainLine = l->pixmap().isNull() && !l->wordWrap() &&
                                   !l->text().contains(QLatin1Char('\n')) &&
                                   l->textFormat() != Qt::RichText && !Qt::mightBeRichText(l->text());
            if (plainLine && !l->text().isEmpty()) {
                QString shown = l->text();
                shown.remove(QLatin1Char('&'));
                EXPECT_LE(l->fontMetrics().horizontalAdvance(shown), l->contentsRect().width())
                    << name << ": \"" << l->text().toStdString() << "\" does not fit";
            }
        } else if (const auto* b = qobject_cast<const QAbstractButton*>(w)) {
            expectText(b->text(), w);
        } else if (const auto* g = qobject_cast<const QGroupBox*>(w)) {
            expectText(g->title(), w);
        } else if (const auto* t = qobject_cast<const QTabBar*>(w)) {
            for (int i = 0; i < t->count(); ++i) expectText(t->tabText(i), w);
        }
    }
    expectText(window.windowTitle(), &window);
}

}  // namespace quorix::test
