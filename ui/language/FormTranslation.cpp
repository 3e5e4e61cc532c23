#include "ui/language/FormTranslation.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolButton>

#include "foundation/language/LanguageEngine.h"

namespace quorix {
namespace {

class FormTranslator {
  public:
    FormTranslator(tLanguageEngine& engine, const QString& block)
        : engine_(engine), block_(block.toStdString()) {}

    QString tr(const QString& text, bool hotKey) const {
        if (text.isEmpty()) return text;
        return QString::fromStdString(engine_.Translate(block_, text.toStdString(), hotKey));
    }

    template <class W>
    void hint(W* w) const {
        if (!w->toolTip().isEmpty()) w->setToolTip(tr(w->toolTip(), false));
    }

    template <class W>
    void text(W* w, bool hotKey) const {
        if (!w->text().isEmpty()) w->setText(tr(w->text(), hotKey));
    }

    void lines(const QString& plain, const std::function<void(const QString&)>& set) const {
        QStringList list = plain.split(QLatin1Char('\n'));
        bool changed = false;
        for (QString& line : list) {
            const QString t = tr(line, false);
            if (t != line) {
                line = t;
                changed = true;
            }
        }
        if (changed) set(list.join(QLatin1Char('\n')));
    }

    void object(QObject* o) const {
        if (auto* b = qobject_cast<QPushButton*>(o)) {
            // A picture button shows no accelerator; a plain button keeps it.
            text(b, b->icon().isNull());
            hint(b);
        } else if (auto* b = qobject_cast<QToolButton*>(o)) {
            text(b, false);
            hint(b);
        } else if (auto* b = qobject_cast<QRadioButton*>(o)) {
            text(b, false);
            hint(b);
        } else if (auto* b = qobject_cast<QCheckBox*>(o)) {
            text(b, true);
            hint(b);
        } else if (auto* l = qobject_cast<QLabel*>(o)) {
            text(l, false);
            hint(l);
        } else if (auto* e = qobject_cast<QLineEdit*>(o)) {
            hint(e);
            // The grey text an empty edit shows in place of a label.
            if (!e->placeholderText().isEmpty()) e->setPlaceholderText(tr(e->placeholderText(), false));
        } else if (auto* m = qobject_cast<QPlainTextEdit*>(o)) {
            hint(m);
            lines(m->toPlainText(), [m](const QString& t) { m->setPlainText(t); });
        } else if (auto* m = qobject_cast<QTextEdit*>(o)) {
            hint(m);
            lines(m->toPlainText(), [m](const QString& t) { m->setPlainText(t); });
        } else if (auto* menu = qobject_cast<QMenu*>(o)) {
            if (!menu->title().isEmpty()) menu->setTitle(tr(menu->title(), true));
        } else if (auto* a = qobject_cast<QAction*>(o)) {
            // A menu's own action follows the menu's title.
            if (!a->menu()) text(a, true);
        } else if (auto* g = qobject_cast<QGroupBox*>(o)) {
            if (!g->title().isEmpty()) g->setTitle(tr(g->title(), true));
        } else if (auto* list = qobject_cast<QListWidget*>(o)) {
            for (int i = 0; i < list->count(); ++i) text(list->item(i), true);
        } else if (auto* c = qobject_cast<QComboBox*>(o)) {
            hint(c);
            const int selected = c->currentIndex();
            for (int i = 0; i < c->count(); ++i) {
                const QString t = c->itemText(i);
                if (!t.isEmpty()) c->setItemText(i, tr(t, true));
            }
            c->setCurrentIndex(selected);
        } else if (auto* t = qobject_cast<QTableWidget*>(o)) {
            for (int r = 0; r < t->rowCount(); ++r)
                for (int col = 0; col < t->columnCount(); ++col)
                    if (QTableWidgetItem* item = t->item(r, col)) text(item, true);
            for (int col = 0; col < t->columnCount(); ++col)
                if (QTableWidgetItem* item = t->horizontalHeaderItem(col)) text(item, true);
            for (int r = 0; r < t->rowCount(); ++r)
                if (QTableWidgetItem* item = t->verticalHeaderItem(r)) text(item, true);
        } else if (auto* tabs = qobject_cast<QTabWidget*>(o)) {
            for (int i = 0; i < tabs->count(); ++i) {
                tabs->setTabText(i, tr(tabs->tabText(i), false));
                tabs->setTabToolTip(i, tr(tabs->tabToolTip(i), false));
            }
        } else if (auto* s = qobject_cast<QAbstractSpinBox*>(o)) {
            hint(s);
        } else if (auto* f = qobject_cast<QFrame*>(o)) {
            hint(f);
        } else if (auto* w = qobject_cast<QWidget*>(o); w && w->metaObject() == &QWidget::staticMetaObject) {
            hint(w);  // a plain panel
        }
    }

    void walk(QObject* parent) const {
        for (QObject* child : parent->children()) {
            // Dialogs and other windows are forms of their own, with blocks of
            // their own; popup menus belong to the form.
            if (auto* w = qobject_cast<QWidget*>(child); w && w->isWindow() && !qobject_cast<QMenu*>(w))
                continue;
            object(child);
            walk(child);
        }
    }

  private:
    tLanguageEngine& engine_;
    std::string block_;
};

}  // namespace

void TranslateFormWidgets(tLanguageEngine& engine, QWidget& form) {
    const FormTranslator t(engine, form.objectName());
    if (!form.windowTitle().isEmpty()) form.setWindowTitle(t.tr(form.windowTitle(), false));
    t.hint(&form);
    t.walk(&form);
}

}  // namespace quorix
