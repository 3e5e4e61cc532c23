#pragma once

// What a window shows an operator, read off its widgets, and what the
// shipped language files say about each text: still a source text or with
// one inside it (a "~" mark, HasSourceMark), a text of the other language where the
// shown language has its own, or a word of the other language inside a
// longer text.

#include <QString>
#include <set>
#include <string>
#include <vector>

class QWidget;

namespace quorix::test {

struct VisibleText {
    std::string where;  // widget and part, for the reader
    QString text;
};

// Every text the window shows or would show once shown: its title and tool
// tip; of each widget that is visible in it: labels, buttons, group titles,
// tabs, combo, list and table items and headers, menus and actions, the
// lines of read-only text boxes, the context menus of edits, and tool tips.
// What an edit holds is the operator's and not read. Empty texts are left
// out.
std::vector<VisibleText> VisibleTexts(QWidget& window);

// The texts of the shipped files (lng/*.LLNG) that belong to one language
// only: a text the other language translates differently.
class ShippedLanguages {
  public:
    ShippedLanguages();
    // The faults of the shown texts in `language` ("English" or "Deutsch"):
    // a text with "~" in it, one of the other language that the shown
    // language has a different entry for, or a text with a word in it that
    // only the other language's texts use.
    std::vector<std::string> Faults(const std::vector<VisibleText>& texts, const std::string& language) const;

  private:
    std::set<QString> germanOnly_, englishOnly_;
    std::set<QString> germanOnlyWords_, englishOnlyWords_;
};

}  // namespace quorix::test
