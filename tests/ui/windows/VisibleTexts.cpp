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
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QWidget>
#include <memory>

#include "foundation/language/LanguageFile.h"
#include "tests/ui/support/ScreenChecks.h"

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

// The words of a text, lower case: runs of letters. A file name or path is
// the operator's and no words of a language: an absolute path, which may
// hold spaces, runs to the end of its line ("Excel-Datei? /home/…/the
// list.xlsx"); a name with a dot or slash in it ("DAT/Default.xlt") to the
// next space.
std::vector<QString> wordsOf(QString text) {
    static const QRegularExpression path(
        QStringLiteral("(^|\\s)/[^\\n]*|\\S*[/\\\\.]\\S*[/\\\\.]\\S*|\\S*/\\S*"));
    static const QRegularExpression letters(QStringLiteral("\\p{L}+"));
    text.remove(path);
    std::vector<QString> words;
    for (auto it = letters.globalMatch(text); it.hasNext();) words.push_back(it.next().captured().toLower());
    return words;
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
    std::set<QString> germanTexts, englishTexts;
    std::set<QString> germanVocabulary, englishVocabulary;
    for (const auto& section : german.Sections())
        for (const auto& entry : section.Entries) {
            const auto other = english.Find(section.Name, entry.Key);
            if (!other) continue;
            const QString de = plain(QString::fromStdString(entry.Value));
            const QString en = plain(QString::fromStdString(*other));
            germanTexts.insert(de);
            englishTexts.insert(en);
            for (const QString& w : wordsOf(de)) germanVocabulary.insert(w);
            for (const QString& w : wordsOf(en)) englishVocabulary.insert(w);
            if (de == en) continue;
            germanOnly_.insert(de);
            englishOnly_.insert(en);
        }
    // A word both languages use somewhere (e.g. "Status") is no fault in either.
    for (const QString& w : englishTexts) germanOnly_.erase(w);
    for (const QString& w : germanTexts) englishOnly_.erase(w);
    // Qt's own standard buttons, as Qt writes them untranslated.
    for (const char* qt :
         {"Cancel", "Yes", "No", "Close", "Open", "Save", "Apply", "Abort", "Retry", "Ignore"})
        if (!germanTexts.contains(QString::fromLatin1(qt))) englishOnly_.insert(QString::fromLatin1(qt));
    // The words only one language's texts use, of three letters or more: one
    // of them inside a longer text of the other language is a part that was
    // never translated ("Excel? the spreadsheet call failed"), which a
    // whole-text comparison cannot see.
    const auto onlyIn = [](const std::set<QString>& words, const std::set<QString>& others) {
        std::set<QString> only;
        for (const QString& w : words)
            if (w.size() >= 3 && !others.contains(w)) only.insert(w);
        return only;
    };
    germanOnlyWords_ = onlyIn(germanVocabulary, englishVocabulary);
    englishOnlyWords_ = onlyIn(englishVocabulary, germanVocabulary);
}

std::vector<std::string> ShippedLanguages::Faults(const std::vector<VisibleText>& texts,
                                                  const std::string& language) const {
    const bool german = language == "Deutsch";
    const std::set<QString>& foreign = german ? englishOnly_ : germanOnly_;
    const std::set<QString>& foreignWords = german ? englishOnlyWords_ : germanOnlyWords_;
    std::vector<std::string> faults;
    for (const VisibleText& t : texts) {
        // Anywhere in a text: a composite text ("…: ~Bild auf") carries an
        // untranslated part in its middle.
        if (HasSourceMark(t.text)) {
            faults.push_back(t.where + ": source text \"" + t.text.toStdString() + "\"");
        } else if (foreign.contains(plain(t.text))) {
            faults.push_back(t.where + ": not in " + language + ": \"" + t.text.toStdString() + "\"");
        } else {
            // Type names stand as they are in every language.
            QString words = plain(t.text);
            for (const char* name :
                 {"ANT NONE", "RFCom NONE", "FM2-Sender", "Vex60 Zorv-Box", "LN-KO-VAL-Box"})
                words.remove(QLatin1String(name));
            for (const QString& w : wordsOf(words))
                if (foreignWords.contains(w)) {
                    faults.push_back(t.where + ": \"" + w.toStdString() + "\" is not " + language + ": \"" +
                                     t.text.toStdString() + "\"");
                    break;
                }
        }
    }
    return faults;
}

}  // namespace quorix::test
