#include "ui/language/SourceMarks.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace quorix {
namespace {

// What the operator reads of a text when no language is chosen: the same as
// a language file would hand out for a text it has no translation of.
TEST(SourceMarks, TextAsReadWithoutLanguage) {
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"~Abbrechen", "Abbrechen"},
        // The part behind "#" is no source text: the "#" goes, the part stays.
        {"~Endezeichen# 1", "Endezeichen 1"},
        {"~Preset #1", "Preset 1"},
        {"~Virtuelle Interfacebox #4", "Virtuelle Interfacebox 4"},
        // Only the first "#" separates.
        {"~Nr.# 3 #a", "Nr. 3 #a"},
        // Without the mark a text is the operator's or the device's own.
        {"Vex60 Zorv-Box", "Vex60 Zorv-Box"},
        {"Preset #1", "Preset #1"},
        {"a~b", "a~b"},
        {"", ""},
        {"~", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithoutSourceMark(QString::fromUtf8(c.text)), QString::fromUtf8(c.shown)) << c.text;
}

TEST(SourceMarks, EveryTextOfTheFormLosesTheMark) {
    QDialog form;
    form.setWindowTitle(QStringLiteral("~Gerät bearbeiten"));
    auto* layout = new QVBoxLayout(&form);
    auto* label = new QLabel(QStringLiteral("~Endezeichen# 1"));
    auto* button = new QPushButton(QStringLiteral("~&Abbrechen"));
    auto* group = new QGroupBox(QStringLiteral("~Tastatur"));
    auto* tabs = new QTabWidget;
    tabs->addTab(new QWidget, QStringLiteral("~Allgemein"));
    auto* combo = new QComboBox;
    combo->addItems({QStringLiteral("~Preset #1"), QStringLiteral("Vex60 Zorv-Box")});
    auto* list = new QListWidget;
    list->addItem(QStringLiteral("~Merkmal #2"));
    auto* edit = new QLineEdit(QStringLiteral("~typed by the operator"));
    edit->setPlaceholderText(QStringLiteral("~Dateiname"));
    edit->setToolTip(QStringLiteral("~Hinweis"));
    const QList<QWidget*> widgets{label, button, group, tabs, combo, list, edit};
    for (QWidget* w : widgets) layout->addWidget(w);

    StripSourceMarks(form);

    EXPECT_EQ(form.windowTitle(), QStringLiteral("Gerät bearbeiten"));
    EXPECT_EQ(label->text(), QStringLiteral("Endezeichen 1"));
    EXPECT_EQ(button->text(), QStringLiteral("&Abbrechen"));
    EXPECT_EQ(group->title(), QStringLiteral("Tastatur"));
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Allgemein"));
    EXPECT_EQ(combo->itemText(0), QStringLiteral("Preset 1"));
    EXPECT_EQ(combo->itemText(1), QStringLiteral("Vex60 Zorv-Box"));
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Merkmal 2"));
    EXPECT_EQ(edit->placeholderText(), QStringLiteral("Dateiname"));
    EXPECT_EQ(edit->toolTip(), QStringLiteral("Hinweis"));
    // An edit's text is the operator's.
    EXPECT_EQ(edit->text(), QStringLiteral("~typed by the operator"));
}

}  // namespace
}  // namespace quorix
