/*
 * Translates, in place, the texts a Qt form shows. A FormTranslator wraps a text function and
 * walks the form's child objects recursively, rewriting captions, tooltips, placeholders and list,
 * combo, table and tab texts through that function, with the form's object name as the block.
 * TranslateForm opens the engine's language file chosen by the form's "tag" property unless a
 * series already holds it open, and closes only a file it opened itself. The tTranslator overload
 * sends the program's language translator down that path; for any other translator it removes the
 * accelerator itself where the engine would.
 */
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
#include <functional>
#include <string>

#include "engine/settings/Translator.h"
#include "foundation/language/LanguageEngine.h"
#include "ui/language/LanguageTranslator.h"
#include "ui/widgets/OwnTexts.h"

namespace quorix {
namespace {

// One text of the form in the form's block, with or without its accelerator.
using TextFunction = std::function<std::string(const std::string& text, bool hotKey)>;

class FormTranslator {
  public:
    explicit FormTranslator(TextFunction translate) : translate_(std::move(translate)) {}

    // Empty texts skip the text function and come back unchanged.
    QString tr(const QString& text, bool hotKey) const {
        if (text.isEmpty()) return text;
        return QString::fromStdString(translate_(text.toStdString(), hotKey));
    }

    template <class W>
    void hint(W* w) const {
        if (!w->toolTip().isEmpty()) w->setToolTip(tr(w->toolTip(), false));
    }

    template <class W>
    void text(W* w, bool hotKey) const {
        if (!w->text().isEmpty()) w->setText(tr(w->text(), hotKey));
    }

    // Translates a multi-line text line by line and writes it back only when some line changed.
    // For "A\nB" where only B has a translation, the result is "A\n" followed by B's translation.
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
        // qobject_cast also matches subclasses, so the order of the branches matters. QFrame comes
        // late because labels and text edits are frames too, and the last branch catches only a
        // widget whose class is exactly QWidget.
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
            // Check boxes, menus, group boxes, actions and list, combo and table items keep their
            // accelerator; radio and tool buttons, labels and tabs drop it.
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
            // The selection is read before the rewrite and set again afterwards, so the chosen
            // item stays the same.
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
            // Tab texts and tooltips are passed even when empty; tr returns an empty text
            // unchanged.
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

    // Depth first: each child is translated, and then its own children are.
    void walk(QObject* parent) const {
        for (QObject* child : parent->children()) {
            // Dialogs and other windows are forms of their own, with blocks of
            // their own; popup menus belong to the form.
            if (auto* w = qobject_cast<QWidget*>(child); w && w->isWindow() && !qobject_cast<QMenu*>(w))
                continue;
            // What such a widget shows is no form text (a log, the operator's).
            if (child->property(kOwnTextsProperty).toBool()) continue;
            object(child);
            walk(child);
        }
    }

    // Translates the window title and the form's tooltip, then every descendant that walk reaches.
    void translate(QWidget& form) const {
        if (!form.windowTitle().isEmpty()) form.setWindowTitle(tr(form.windowTitle(), false));
        hint(&form);
        walk(&form);
    }

  private:
    TextFunction translate_;
};

}  // namespace

// The block name is captured by reference and stays alive until translate returns.
void TranslateFormWidgets(tLanguageEngine& engine, QWidget& form) {
    const std::string block = form.objectName().toStdString();
    FormTranslator([&engine, &block](const std::string& text, bool hotKey) {
        return engine.Translate(block, text, hotKey);
    }).translate(form);
}

void TranslateForm(tLanguageEngine& engine, QWidget& form) {
    // Inside a series the series' file serves; closing here would end it.
    const bool inSeries = engine.LngFileIsOpen;
    // If the language file cannot be opened, the form is left untranslated.
    if (!inSeries && !engine.OpenLngFile(form.property("tag").toInt())) return;
    TranslateFormWidgets(engine, form);
    if (!inSeries) engine.CloseLngFile();
}

void TranslateFormWidgets(const tTranslator& translator, QWidget& form) {
    // The program's translator: the engine's own series, accelerators kept
    // where the rules keep them.
    if (const auto* language = dynamic_cast<const tLanguageTranslator*>(&translator)) {
        TranslateForm(language->Engine(), form);
        return;
    }
    // Any other translator (tools, tests) gives texts without accelerator
    // rule; the rule is applied here as the engine applies it.
    const std::string block = form.objectName().toStdString();
    FormTranslator([&translator, &block](const std::string& text, bool hotKey) {
        std::string t = translator.Translate(text, block);
        // For a source text marked with '~' that is used without an accelerator, only the first
        // '&' of the result is removed, so a result of "&Open" becomes "Open".
        if (!hotKey && !text.empty() && text.front() == '~')
            if (const std::size_t amp = t.find('&'); amp != std::string::npos) t.erase(amp, 1);
        return t;
    }).translate(form);
}

}  // namespace quorix
