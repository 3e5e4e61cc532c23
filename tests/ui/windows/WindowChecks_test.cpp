// The window checks themselves, on planted faults: a word of the other
// language inside a longer text, and a button or check box too narrow for
// its words. A check that cannot see its fault passes every window.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include "tests/ui/support/ScreenChecks.h"
#include "tests/ui/windows/VisibleTexts.h"

namespace quorix::test {
namespace {

struct WordCase {
    const char* language;
    const char* text;
    bool fault;
};

class ForeignWordInside : public ::testing::TestWithParam<WordCase> {
  protected:
    static const ShippedLanguages& shipped() {
        static const ShippedLanguages languages;
        return languages;
    }
};

TEST_P(ForeignWordInside, IsFoundWhereverItStands) {
    const WordCase& c = GetParam();
    const auto faults = shipped().Faults({{"planted", QString::fromUtf8(c.text)}}, c.language);
    EXPECT_EQ(!faults.empty(), c.fault)
        << c.language << ": " << c.text << (faults.empty() ? std::string() : " -> " + faults.front());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ForeignWordInside,
    ::testing::Values(
        // A reason left in English behind a translated prefix.
        WordCase{"Deutsch", "Excel? the spreadsheet call was given up; it has not answered since", true},
        WordCase{"Deutsch", "Datei nicht gespeichert! not readable", true},
        // A German reason on an English screen.
        WordCase{"English", "File not saved! Datei nicht lesbar", true},
        // Whole texts of the own language, a path, a type name and a
        // gauge's name are no fault.
        WordCase{"Deutsch", "Datei nicht gespeichert!", false},
        WordCase{"Deutsch", "Excel-Datei? /home/operator/Documents/the value list.xlsx", false},
        WordCase{"Deutsch", "FM2-Sender", false}, WordCase{"English", "Vex60 Zorv-Box", false},
        WordCase{"English", "Virtual interface box", false},
        // A source text inside a longer text is one; a file name ending in
        // "~" (a file written beside its target) is none.
        WordCase{"English", "Request: ~Taste", true}, WordCase{"Deutsch", "~Hinweis", true},
        WordCase{"English", "cannot create /data/DAT/DEFAULT.QZC.tmp~: Is a directory", false}));

// A button narrower than its words; the same button wide enough.
TEST(ButtonTextFits, ANarrowButtonOrCheckBoxIsSeenCutOff) {
    QWidget window;
    window.resize(600, 200);
    QPushButton narrow(QStringLiteral("&Speichern unter"), &window);
    narrow.setGeometry(10, 10, 40, 24);
    QPushButton wide(QStringLiteral("&Speichern unter"), &window);
    wide.setGeometry(10, 40, 300, 24);
    QCheckBox narrowCheck(QStringLiteral("Beim Start öffnen"), &window);
    narrowCheck.setGeometry(10, 70, 50, 20);
    QCheckBox wideCheck(QStringLiteral("Beim Start öffnen"), &window);
    wideCheck.setGeometry(10, 100, 300, 20);
    QRadioButton narrowRadio(QStringLiteral("Tastaturcode"), &window);
    narrowRadio.setGeometry(10, 130, 30, 20);
    window.show();
    QApplication::processEvents();
    EXPECT_FALSE(screen_checks::textFits(narrow));
    EXPECT_TRUE(screen_checks::textFits(wide));
    EXPECT_FALSE(screen_checks::textFits(narrowCheck));
    EXPECT_TRUE(screen_checks::textFits(wideCheck));
    EXPECT_FALSE(screen_checks::textFits(narrowRadio));
}

}  // namespace
}  // namespace quorix::test
