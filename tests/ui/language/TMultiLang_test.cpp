/*
 * Tests TMultiLang, the language dialog, against the shipped German and English files in a
 * temporary program folder. They cover which language is chosen at start, including with an empty
 * or missing setting. They check that OK saves the choice, retranslates open forms and runs
 * registered calls, while Cancel changes nothing. They also check that broken files do not stop
 * the dialog, that other combo boxes can be filled, and that Qt's own dialog texts follow the
 * choice. Each test builds its own engine and dialog after writing the setting, because the
 * setting is read at DoInit.
 */
#include "ui/language/TMultiLang.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "engine/settings/TranslatedTexts.h"
#include "foundation/PgIniFile.h"
#include "tests/ui/language/LanguageFixture.h"
#include "ui/language/LanguageTranslator.h"
#include "ui/language/QtTranslations.h"

namespace quorix {
namespace {

class MultiLangDialog : public ::testing::Test {
  protected:
    MultiLangDialog() {
        folders.copyShipped("Deutsch");
        folders.copyShipped("English");
    }

    // ASSERT_TRUE in this helper ends only the helper; the calling test keeps running after a
    // failed flush.
    void writeLanguageSetting(const std::string& language) {
        tPgIniFile ini(folders.iniName());
        ini.WriteString("DEFAULT", "LANGUAGE", language);
        ASSERT_TRUE(ini.FlushBuffer());
    }
    std::string languageSetting() {
        tPgIniFile ini(folders.iniName());
        return ini.ReadString("DEFAULT", "LANGUAGE", "<none>");
    }
    QStringList languageList(const QComboBox& cbx) {
        QStringList items;
        for (int i = 0; i < cbx.count(); ++i) items << cbx.itemText(i);
        return items;
    }

    test::LanguageFolders folders;
};

TEST_F(MultiLangDialog, EmptyLanguageSettingGivesDeutschFromAFileWithoutByteOrderMark) {
    writeLanguageSetting("");
    // A German file as older tools wrote it: no mark, the ANSI code page.
    test::writeBytes(folders.lngPath("Deutsch"),
                     "[MultiLang]\r\n~Sprache=Sprache\r\n~&Abbrechen=Zur\xFC"
                     "ck\r\n");
    // The engine is made after the file and the setting are written, so DoInit sees both.
    tLanguageEngine engine(folders.places());
    TMultiLang dialog(engine);
    dialog.DoInit();
    EXPECT_EQ(dialog.LngName(), "Deutsch");
    EXPECT_EQ(languageList(*dialog.CBx), (QStringList{"Deutsch", "English"}));
    EXPECT_EQ(dialog.windowTitle(), "Sprache");
    EXPECT_EQ(dialog.FileCancel->text(), "Zurück");
    // The only entries are "Sprache" and "Abbrechen", so any other text stays as its source, mark
    // included.
    EXPECT_EQ(dialog.BtnOk->text(), "~&OK") << "missing in that file: the source text shows";
}

TEST_F(MultiLangDialog, OkTranslatesEverythingIntoTheChosenLanguageAndKeepsIt) {
    writeLanguageSetting("Deutsch");
    tLanguageEngine engine(folders.places());
    TMultiLang dialog(engine);
    dialog.DoInit();
    EXPECT_EQ(dialog.FileCancel->text(), "Abbrechen") << "a picture button shows no accelerator";

    QWidget form;  // an open form of the program
    form.setObjectName("FrmQuorixMain");
    auto* label = new QLabel("~Messung abgeschlossen", &form);
    tTranslatedTexts texts;  // the data module's texts after the change
    const tLanguageTranslator translator(engine);
    // AddCall registers a call that runs when the language changes. Here it retranslates the data
    // module's texts through a translator over the same engine.
    dialog.AddCall([&] { texts.Translate(translator); });

    dialog.show();
    EXPECT_EQ(dialog.CBx->currentText(), "Deutsch") << "on show the current language is selected";
    dialog.CBx->setCurrentIndex(dialog.CBx->findText("English"));
    // After this click, the checks below show the choice stored in the INI and applied to the
    // dialog, the separate form and the registered call.
    QTest::mouseClick(dialog.BtnOk, Qt::LeftButton);

    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.LngName(), "English");
    EXPECT_EQ(languageSetting(), "English");
    EXPECT_EQ(dialog.windowTitle(), "Language");
    EXPECT_EQ(dialog.FileCancel->text(), "Cancel");
    // The label belongs to a form that is not a child of the dialog, and it still follows the
    // change.
    EXPECT_EQ(label->text(), "Measurement finished");
    EXPECT_EQ(texts.StrTxt, "Text file");
    EXPECT_EQ(texts.TastenCaption[13], "Page Up");
    EXPECT_EQ(translator.LanguageName(), "English");
}

// The first session: the data folder is new and has no INI yet when the
// language is read. The language chosen then goes into the data folder's INI
// and comes back at the next start; the program folder stays as it was.
TEST_F(MultiLangDialog, ALanguageChosenInTheFirstSessionComesBackAtTheNextStart) {
    // With no INI yet, the first DoInit below falls back to Deutsch.
    ASSERT_FALSE(std::filesystem::exists(folders.iniName()));
    {
        tLanguageEngine engine(folders.places());
        TMultiLang dialog(engine);
        dialog.DoInit();
        EXPECT_EQ(dialog.LngName(), "Deutsch");
        dialog.show();
        dialog.CBx->setCurrentIndex(dialog.CBx->findText("English"));
        QTest::mouseClick(dialog.BtnOk, Qt::LeftButton);
        EXPECT_EQ(dialog.LngName(), "English");
    }
    // Storing the choice writes no INI into the program folder.
    EXPECT_FALSE(std::filesystem::exists(folders.dir.file("prog/QuorixProf.INI")));
    EXPECT_EQ(languageSetting(), "English");

    // A fresh engine and dialog stand in for the next start of the program.
    tLanguageEngine engine(folders.places());
    TMultiLang dialog(engine);
    dialog.DoInit();
    EXPECT_EQ(dialog.LngName(), "English");
    EXPECT_EQ(dialog.windowTitle(), "Language");
}

TEST_F(MultiLangDialog, CancelChangesNothing) {
    writeLanguageSetting("Deutsch");
    tLanguageEngine engine(folders.places());
    TMultiLang dialog(engine);
    dialog.DoInit();
    dialog.show();
    dialog.CBx->setCurrentIndex(dialog.CBx->findText("English"));
    QTest::mouseClick(dialog.FileCancel, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(dialog.LngName(), "Deutsch");
    EXPECT_EQ(languageSetting(), "Deutsch");
    EXPECT_EQ(dialog.windowTitle(), "Sprache");
}

TEST_F(MultiLangDialog, FilesThatFailNeverStopTheDialog) {
    writeLanguageSetting("Deutsch");
    tLanguagePlaces places = folders.places();
    // The change file points into a folder that does not exist, so writing it cannot succeed.
    places.changeFileName = [this] { return folders.dir.file("gone/QuorixProf.TMP"); };
    std::filesystem::remove(folders.lngPath("English"));
    // A folder with the file's name shows English in the list, but it cannot be read as a language
    // file.
    std::filesystem::create_directories(folders.lngPath("English"));  // there, but unreadable
    tLanguageEngine engine(places);
    TMultiLang dialog(engine);
    dialog.DoInit();
    dialog.show();
    dialog.CBx->setCurrentIndex(dialog.CBx->findText("English"));
    QTest::mouseClick(dialog.BtnOk, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.windowTitle(), "Sprache") << "untranslated, as it was";
    // With no usable file, TranslateEntry returns the source text unchanged, mark and all.
    EXPECT_EQ(dialog.TranslateEntry(0, "_", "~Excel", false), "~Excel");
}

TEST_F(MultiLangDialog, OtherComboBoxesGetTheLanguageList) {
    writeLanguageSetting("English");
    tLanguageEngine engine(folders.places());
    TMultiLang dialog(engine);
    dialog.DoInit();
    QComboBox other;
    other.addItem("old");
    dialog.AssignCbx(other);
    EXPECT_EQ(languageList(other), (QStringList{"Deutsch", "English"}));
    EXPECT_EQ(other.currentText(), "English");

    // The lower-case name matches no list entry.
    engine.LngName = "english";  // only the exact name selects
    other.setCurrentIndex(0);
    // SlctCbx leaves the index alone when no entry matches exactly.
    dialog.SlctCbx(other);
    EXPECT_EQ(other.currentIndex(), 0);
}

// Each call makes a fresh box, so its button texts come from whatever Qt translator is installed
// at that moment.
QString cancelButtonText() {
    QMessageBox box(QMessageBox::Question, QString(), QString(), QMessageBox::Yes | QMessageBox::Cancel);
    return box.button(QMessageBox::Cancel)->text() + "|" + box.button(QMessageBox::Yes)->text();
}

TEST_F(MultiLangDialog, QtsOwnTextsFollowTheLanguage) {
    // Skipped rather than failed when Qt's German catalogue is missing, because the German
    // expectations depend on it.
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_de.qm"))
        GTEST_SKIP()
            << "Qt's German translation qtbase_de.qm (package qt6-translations-l10n) is not installed";
    writeLanguageSetting("Deutsch");
    tLanguageEngine engine(folders.places());
    {
        TMultiLang dialog(engine);
        dialog.DoInit();
        EXPECT_EQ(cancelButtonText(), "Abbrechen|&Ja") << "the program's default language is German";
        dialog.TranslateAll("English");
        EXPECT_EQ(cancelButtonText(), "Cancel|&Yes");
        dialog.TranslateAll("Deutsch");
        EXPECT_EQ(cancelButtonText(), "Abbrechen|&Ja");
    }
    // Once the dialog is destroyed, its Qt translation is gone and the buttons fall back to
    // English.
    EXPECT_EQ(cancelButtonText(), "Cancel|&Yes") << "the translation goes with the dialog";
}

TEST(QtTranslationsNames, LanguageFilesNameTheirLanguageInItself) {
    const std::pair<std::string, QString> cases[] = {
        {"Deutsch", "de"},   {"ENGLISH", "en"}, {"Français", "fr"}, {"FRANÇAIS", "fr"}, {" Italiano ", "it"},
        {"Klingonisch", ""}, {"", ""}};
    // The cases show LocaleCode ignores case and surrounding blanks. An unknown or empty name
    // gives an empty code.
    for (const auto& [name, code] : cases) EXPECT_EQ(QtTranslations::LocaleCode(name), code) << name;
    QtTranslations none;
    // Install fails for a language with no locale code.
    EXPECT_FALSE(none.Install("Klingonisch"));
}

}  // namespace
}  // namespace quorix
