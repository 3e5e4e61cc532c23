/*
 * Removes the "~" source mark from texts when no language is chosen. WithoutSourceMark handles one
 * string, and StripSourceMarks passes each mark-carrying text of a form's widgets through it.
 */
#include "ui/language/SourceMarks.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QWidget>

namespace quorix {

QString WithoutSourceMark(const QString& text) {
    if (!text.startsWith(QLatin1Char('~'))) return text;
    QString shown = text.mid(1);
    // Only the first "#" after the mark is dropped: "~Box #3" becomes "Box #3" after mid(1), then
    // "Box 3".
    const qsizetype hash = shown.indexOf(QLatin1Char('#'));
    if (hash >= 0) shown.remove(hash, 1);
    return shown;
}

void StripSourceMarks(QWidget& form) {
    const auto strip = WithoutSourceMark;
    form.setWindowTitle(strip(form.windowTitle()));
    for (auto* l : form.findChildren<QLabel*>()) l->setText(strip(l->text()));
    for (auto* b : form.findChildren<QAbstractButton*>()) b->setText(strip(b->text()));
    for (auto* g : form.findChildren<QGroupBox*>()) g->setTitle(strip(g->title()));
    for (auto* t : form.findChildren<QTabWidget*>())
        for (int i = 0; i < t->count(); ++i) t->setTabText(i, strip(t->tabText(i)));
    for (auto* c : form.findChildren<QComboBox*>())
        for (int i = 0; i < c->count(); ++i) c->setItemText(i, strip(c->itemText(i)));
    for (auto* l : form.findChildren<QListWidget*>())
        for (int i = 0; i < l->count(); ++i) l->item(i)->setText(strip(l->item(i)->text()));
    // findChildren searches recursively, so nested widgets are reached too; every widget's tool
    // tip goes through strip, and unmarked tips come back unchanged.
    for (auto* w : form.findChildren<QWidget*>()) w->setToolTip(strip(w->toolTip()));
    for (auto* e : form.findChildren<QLineEdit*>()) e->setPlaceholderText(strip(e->placeholderText()));
}

}  // namespace quorix
