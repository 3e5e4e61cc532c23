#include "tests/ui/windows/VisibleTexts.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QWidget>
#include <memory>

#include "foundation/language/LanguageFile.h"

namespace quorix::test {
namespace {

class Reader {
  public:
    explicit Reader(std::vector<VisibleText>& out) : out_(out) {}

    void add(const QObject* o, const char* part, const QString& text) {
        if (text.trimmed().isEmpty()) return;
        out_.push_back({(o->objectName().isEmpty() ? std::string(o->metaObject()->className())
                                                   : o->objectName().toStdString()) +
                            " " + part,
                        text});
    }

    void widget(QWidget* w) {
        add(w, "tool tip", w->toolTip());
        if (auto* l = qobject_cast<QLabel*>(w)) {
            if (l->pixmap().isNull()) add(l, "text", l->text());
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            add(b, "text", b->text());
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            add(g, "title", g->title());
        } else if (auto* t = qobject_cast<QTabWidget*>(w)) {
            for (int i = 0; i < t->count(); ++i) {
                add(t, "tab", t->tabText(i));
                add(t, "tab tool tip", t->tabToolTip(i));
            }
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            for (int i = 0; i < c->count(); ++i) add(c, "item", c->itemText(i));
        } else if (auto* list = qobject_cast<QListWidget*>(w)) {
            for (int i = 0; i < list->count(); ++i) add(list, "item", list->item(i)->text());
        } else if (auto* table = qobject_cast<QTableWidget*>(w)) {
            for (int r = 0; r < table->rowCount(); ++r)
                for (int col = 0; col < table->columnCount(); ++col)
                    if (auto* item = table->item(r, col)) add(table, "cell", item->text());
            for (int col = 0; col < table->columnCount(); ++col)
                if (auto* item = table->horizontalHeaderItem(col)) add(table, "header", item->text());
        } else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
            if (m->isReadOnly())
                for (const QString& line : m->toPlainText().split(QLatin1Char('\n'))) add(m, "line", line);
            contextMenu(m, std::unique_ptr<QMenu>(m->createStandardContextMenu()));
        } else if (auto* m = qobject_cast<QTextEdit*>(w)) {
            if (m->isReadOnly())
                for (const QString& line : m->toPlainText().split(QLatin1Char('\n'))) add(m, "line", line);
            contextMenu(m, std::unique_ptr<QMenu>(m->createStandardContextMenu()));
        } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            add(e, "placeholder", e->placeholderText());
            contextMenu(e, std::unique_ptr<QMenu>(e->createStandardContextMenu()));
        } else if (auto* bar = qobject_cast<QMenuBar*>(w)) {
            for (QAction* a : bar->actions()) menu(a);
        }
    }

    void menu(QAction* a) {
        add(a, "menu item", a->text());
        if (a->toolTip() != plainMenuText(a->text())) add(a, "menu item tool tip", a->toolTip());
        if (QMenu* sub = a->menu())
            for (QAction* item : sub->actions()) menu(item);
    }

    // The menu a right click on an edit opens.
    void contextMenu(const QWidget* owner, const std::unique_ptr<QMenu>& m) {
        if (!m) return;
        for (QAction* a : m->actions()) add(owner, "context menu item", a->text());
    }

    // An action without a tool tip of its own gives its text (without the
    // accelerator's "&") as one.
    static QString plainMenuText(QString text) {
        text.remove(QLatin1Char('&'));
        return text;
    }

  private:
    std::vector<VisibleText>& out_;
};

QString plain(QString text) {
    // An accelerator is no part of the words.
    const int amp = text.indexOf(QLatin1Char('&'));
    if (amp >= 0) text.remove(amp, 1);
    return text.trimmed();
}

}  // namespace

std::vector<VisibleText> VisibleTexts(QWidget& window) {
    std::vector<VisibleText> out;
    Reader reader(out);
    reader.add(&window, "title", window.windowTitle());
    reader.widget(&window);
    for (QWidget* w : window.findChildren<QWidget*>()) {
        // Other windows (a dialog the window owns) are windows of their own.
        if (w->window() != &window && !qobject_cast<QMenu*>(w->window())) continue;
        if (!w->isVisibleTo(&window)) continue;
        reader.widget(w);
    }
    return out;
}

ShippedLanguages::ShippedLanguages() {
    tLanguageFile german, english;
    std::string error;
    german.Load(QUORIX_SOURCE_DIR "/lng/Deutsch.LLNG", error);
    english.Load(QUORIX_SOURCE_DIR "/lng/English.LLNG", error);
    std::set<QString> germanWords, englishWords;
    for (const auto& section : german.Sections())
        for (const auto& entry : section.Entries) {
            const auto other = english.Find(section.Name, entry.Key);
            if (!other) continue;
            const QString de = plain(QString::fromStdString(entry.Value));
            const QString en = plain(QString::fromStdString(*other));
            germanWords.insert(de);
            englishWords.insert(en);
            if (de == en) continue;
            germanOnly_.insert(de);
            englishOnly_.insert(en);
        }
    // A word both languages use somewhere (e.g. "Status") is no fault in either.
    for (const QString& w : englishWords) germanOnly_.erase(w);
    for (const QString& w : germanWords) englishOnly_.erase(w);
    // Qt's own standard buttons, as Qt writes them untranslated.
    for (const char* qt :
         {"Cancel", "Yes", "No", "Close", "Open", "Save", "Apply", "Abort", "Retry", "Ignore"})
        if (!germanWords.contains(QString::fromLatin1(qt))) englishOnly_.insert(QString::fromLatin1(qt));
}

std::vector<std::string> ShippedLanguages::Faults(const std::vector<VisibleText>& texts,
                                                  const std::string& language) const {
    const std::set<QString>& foreign = language == "Deutsch" ? englishOnly_ : germanOnly_;
    std::vector<std::string> faults;
    for (const VisibleText& t : texts) {
        // Anywhere in a text: a composite text ("…: ~Bild auf") carries an
        // untranslated part in its middle.
        if (t.text.contains(QLatin1Char('~')))
            faults.push_back(t.where + ": source text \"" + t.text.toStdString() + "\"");
        else if (foreign.contains(plain(t.text)))
            faults.push_back(t.where + ": not in " + language + ": \"" + t.text.toStdString() + "\"");
    }
    return faults;
}

}  // namespace quorix::test
