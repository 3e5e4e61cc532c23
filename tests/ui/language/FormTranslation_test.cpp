/*
 * Tests that TMultiLang and TranslateFormWidgets turn the "~"-marked source texts of every kind of
 * text-bearing widget into the language named by the engine, using .lng files the fixture writes.
 * Switching onward and back to German is part of what is checked. Each test changes
 * Engine().LngName and translates one form, or calls TranslateAll. It then compares the widget
 * texts with the shownTexts table, whose rows hold the expected value for each language. Further
 * tests cover the diagnostic log, the change file, a language without a file, and the list of
 * registered forms and calls.
 */
#include "ui/language/FormTranslation.h"

#include <gtest/gtest.h>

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
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <functional>

#include "foundation/CodePage.h"
#include "tests/ui/language/LanguageFixture.h"
#include "ui/language/LanguageTranslator.h"
#include "ui/language/TMultiLang.h"
#include "ui/widgets/TFrmDiag.h"

namespace quorix {
namespace {

// A numeric edit is a line edit of its own class: only its tool tip is a text.
class NumberEdit final : public QLineEdit {
  public:
    using QLineEdit::QLineEdit;
};

// A form with one widget of every kind that has texts.
struct TestForm {
    // The name "TestForm" selects the [TestForm] section of each file. childDialog is named
    // "ChildDialog", which has no section, so its label keeps its source text.
    TestForm() {
        form.setObjectName("TestForm");
        form.setWindowTitle("~Prüfform");
        form.setToolTip("~Gerät");
        btnPlain->setText("~&Speichern");
        btnPlain->setToolTip("~Gerät");
        btnPicture->setText("~&Speichern");
        // The icon makes this a picture button, whose translated text loses its "&" ("Save", not
        // "&Save").
        btnPicture->setIcon(form.style()->standardIcon(QStyle::SP_DialogOkButton));
        toolButton->setText("~&Speichern");
        radio->setText("~&Speichern");
        check->setText("~&Speichern");
        // "#" splits off an untranslated suffix: "~Kanal #5" becomes "Channel" plus " 5", giving
        // "Channel 5". The blank stays and the "#" is dropped.
        lblSuffix->setText("~Kanal #5");
        // The key includes the two leading blanks, and the result keeps them: "  Indent".
        lblBlanks->setText("~  Einzug");
        // The English and German files have no entry for this text and the French file maps it to
        // "?". In all three cases "~Fehlt" shows.
        lblMissing->setText("~Fehlt");
        // Carries no "~", so no language changes it.
        lblName->setText("Messuhr 42");
        edit->setText("~Gerät");
        edit->setToolTip("~Gerät");
        edit->setPlaceholderText("~Kanal");
        // The numeric edit's text is left as it is. Only its tool tip is translated.
        numEdit->setText("~Kanal");
        numEdit->setToolTip("~Kanal #1");
        // Translated line by line: "Device\nfrei\nChannel 2". The unmarked middle line stays.
        memo->setPlainText("~Gerät\nfrei\n~Kanal #2");
        menu->setTitle("~&Datei");
        action = menu->addAction("~&Speichern");
        group->setTitle("~&Speichern");
        list->addItems({"~Gerät", "Messuhr"});
        combo->addItems({"~Gerät", "~Kanal #3"});
        // The selected index must survive the item texts being replaced; the table checks it as
        // the trailing "|1".
        combo->setCurrentIndex(1);
        combo->setToolTip("~Gerät");
        table->setRowCount(1);
        table->setColumnCount(2);
        table->setHorizontalHeaderItem(0, new QTableWidgetItem("~Gerät"));
        table->setItem(0, 0, new QTableWidgetItem("~&Speichern"));
        // An unmarked cell such as "12.5" stays unchanged.
        table->setItem(0, 1, new QTableWidgetItem("12.5"));
        tabs->addTab(new QWidget, "~Gerät");
        tabs->addTab(new QWidget, "~&Speichern");
        tabs->setTabToolTip(0, "~Kanal");
        spin->setToolTip("~Gerät");
        frame->setToolTip("~Gerät");
        panel->setToolTip("~Gerät");
        childDialog->setObjectName("ChildDialog");
        auto* childLabel = new QLabel("~Gerät", childDialog);
        childLabel->setObjectName("ChildLabel");
    }

    // Declared first, so the form exists before the members below take &form as their parent. It
    // deletes them as its children.
    QWidget form;
    QPushButton* btnPlain = new QPushButton(&form);
    QPushButton* btnPicture = new QPushButton(&form);
    QToolButton* toolButton = new QToolButton(&form);
    QRadioButton* radio = new QRadioButton(&form);
    QCheckBox* check = new QCheckBox(&form);
    QLabel* lblSuffix = new QLabel(&form);
    QLabel* lblBlanks = new QLabel(&form);
    QLabel* lblMissing = new QLabel(&form);
    QLabel* lblName = new QLabel(&form);
    QLineEdit* edit = new QLineEdit(&form);
    NumberEdit* numEdit = new NumberEdit(&form);
    QPlainTextEdit* memo = new QPlainTextEdit(&form);
    QMenu* menu = new QMenu(&form);
    // Filled in by the constructor, from menu->addAction.
    QAction* action = nullptr;
    QGroupBox* group = new QGroupBox(&form);
    QListWidget* list = new QListWidget(&form);
    QComboBox* combo = new QComboBox(&form);
    QTableWidget* table = new QTableWidget(&form);
    QTabWidget* tabs = new QTabWidget(&form);
    QSpinBox* spin = new QSpinBox(&form);
    QFrame* frame = new QFrame(&form);
    QWidget* panel = new QWidget(&form);
    QDialog* childDialog = new QDialog(&form);
};

// Each file has the CRLF lines of an INI section, with key=value, where the key is the source text
// and the value is the caption.
constexpr std::string_view kEnglish =
    "[TestForm]\r\n~Prüfform=Test form\r\n~Gerät=Device\r\n~&Speichern=&Save\r\n~Kanal=Channel\r\n"
    "~  Einzug=Indent\r\n~&Datei=&File\r\n";
// The French file also maps "~Fehlt" to "?", which the "missing" row expects to leave the source
// text showing.
constexpr std::string_view kFrench =
    "[TestForm]\r\n~Prüfform=Formulaire\r\n~Gerät=Appareil\r\n~&Speichern=&Enregistrer\r\n~Kanal=Canal\r\n"
    "~  Einzug=Retrait\r\n~&Datei=&Fichier\r\n~Fehlt=?\r\n";
// The German values are the source texts without their "~", so German shows "Prüfform", not
// "~Prüfform".
constexpr std::string_view kGerman =
    "[TestForm]\r\n~Prüfform=Prüfform\r\n~Gerät=Gerät\r\n~&Speichern=&Speichern\r\n~Kanal=Kanal\r\n"
    "~  Einzug=Einzug\r\n~&Datei=&Datei\r\n";

// One row per shown text: a label for failure messages, a getter, and the expected text for each
// language. expectLanguage picks the column through a member pointer.
struct Shown {
    const char* what;
    std::function<QString(const TestForm&)> text;
    const char *english, *french, *german;
};

// Each text of the form in each language, the rule it shows in the comment.
const std::vector<Shown>& shownTexts() {
    // Built once, on the first call.
    static const std::vector<Shown> table{
        {"title", [](const TestForm& f) { return f.form.windowTitle(); }, "Test form", "Formulaire",
         "Prüfform"},
        {"form hint", [](const TestForm& f) { return f.form.toolTip(); }, "Device", "Appareil", "Gerät"},
        // a plain button keeps its accelerator, a picture button does not
        {"button", [](const TestForm& f) { return f.btnPlain->text(); }, "&Save", "&Enregistrer",
         "&Speichern"},
        {"button hint", [](const TestForm& f) { return f.btnPlain->toolTip(); }, "Device", "Appareil",
         "Gerät"},
        {"picture button", [](const TestForm& f) { return f.btnPicture->text(); }, "Save", "Enregistrer",
         "Speichern"},
        {"tool button", [](const TestForm& f) { return f.toolButton->text(); }, "Save", "Enregistrer",
         "Speichern"},
        {"radio", [](const TestForm& f) { return f.radio->text(); }, "Save", "Enregistrer", "Speichern"},
        {"check", [](const TestForm& f) { return f.check->text(); }, "&Save", "&Enregistrer", "&Speichern"},
        // "#": the suffix untranslated, the blank before it kept
        {"suffix", [](const TestForm& f) { return f.lblSuffix->text(); }, "Channel 5", "Canal 5", "Kanal 5"},
        {"blanks", [](const TestForm& f) { return f.lblBlanks->text(); }, "  Indent", "  Retrait",
         "  Einzug"},
        // missing (or "?"): the source text shows
        {"missing", [](const TestForm& f) { return f.lblMissing->text(); }, "~Fehlt", "~Fehlt", "~Fehlt"},
        {"name", [](const TestForm& f) { return f.lblName->text(); }, "Messuhr 42", "Messuhr 42",
         "Messuhr 42"},
        // an edit's text is the operator's
        {"edit", [](const TestForm& f) { return f.edit->text(); }, "~Gerät", "~Gerät", "~Gerät"},
        {"edit hint", [](const TestForm& f) { return f.edit->toolTip(); }, "Device", "Appareil", "Gerät"},
        // the grey text of an empty edit says what belongs in it
        {"edit placeholder", [](const TestForm& f) { return f.edit->placeholderText(); }, "Channel", "Canal",
         "Kanal"},
        {"numeric edit", [](const TestForm& f) { return f.numEdit->text(); }, "~Kanal", "~Kanal", "~Kanal"},
        {"numeric edit hint", [](const TestForm& f) { return f.numEdit->toolTip(); }, "Channel 1", "Canal 1",
         "Kanal 1"},
        {"memo", [](const TestForm& f) { return f.memo->toPlainText(); }, "Device\nfrei\nChannel 2",
         "Appareil\nfrei\nCanal 2", "Gerät\nfrei\nKanal 2"},
        {"menu", [](const TestForm& f) { return f.menu->title(); }, "&File", "&Fichier", "&Datei"},
        {"action", [](const TestForm& f) { return f.action->text(); }, "&Save", "&Enregistrer", "&Speichern"},
        {"group", [](const TestForm& f) { return f.group->title(); }, "&Save", "&Enregistrer", "&Speichern"},
        {"list", [](const TestForm& f) { return f.list->item(0)->text() + "|" + f.list->item(1)->text(); },
         "Device|Messuhr", "Appareil|Messuhr", "Gerät|Messuhr"},
        {"combo",
         [](const TestForm& f) {
             return f.combo->itemText(0) + "|" + f.combo->itemText(1) + "|" +
                    QString::number(f.combo->currentIndex());
         },
         "Device|Channel 3|1", "Appareil|Canal 3|1", "Gerät|Kanal 3|1"},
        {"combo hint", [](const TestForm& f) { return f.combo->toolTip(); }, "Device", "Appareil", "Gerät"},
        {"table",
         [](const TestForm& f) {
             // A table cell keeps its accelerator ("&Save"), whereas a tab text drops it (below).
             return f.table->horizontalHeaderItem(0)->text() + "|" + f.table->item(0, 0)->text() + "|" +
                    f.table->item(0, 1)->text();
         },
         "Device|&Save|12.5", "Appareil|&Enregistrer|12.5", "Gerät|&Speichern|12.5"},
        {"tabs",
         [](const TestForm& f) {
             // "~&Speichern" becomes "Save" as a tab, and the tool tip of tab 0 is translated as
             // well.
             return f.tabs->tabText(0) + "|" + f.tabs->tabText(1) + "|" + f.tabs->tabToolTip(0);
         },
         "Device|Save|Channel", "Appareil|Enregistrer|Canal", "Gerät|Speichern|Kanal"},
        {"spin hint", [](const TestForm& f) { return f.spin->toolTip(); }, "Device", "Appareil", "Gerät"},
        {"frame hint", [](const TestForm& f) { return f.frame->toolTip(); }, "Device", "Appareil", "Gerät"},
        {"panel hint", [](const TestForm& f) { return f.panel->toolTip(); }, "Device", "Appareil", "Gerät"},
        // a dialog of its own is a form of its own
        {"child dialog",
         [](const TestForm& f) { return f.childDialog->findChild<QLabel*>("ChildLabel")->text(); }, "~Gerät",
         "~Gerät", "~Gerät"},
    };
    return table;
}

class FormTranslationTest : public ::testing::Test {
  protected:
    // Members are built in declaration order: folders first, because the engine takes its places.
    // The files are written before DoInit, which the first test expects to leave "Deutsch" as the
    // current language.
    FormTranslationTest() : engine(folders.places()), multiLang(engine) {
        folders.writeLng("English", kEnglish);
        folders.writeLng("Français", kFrench);
        folders.writeLng("Deutsch", kGerman);
        multiLang.DoInit();
    }

    // For example, &Shown::french compares every row with its french field, and a failure names
    // the language and the row.
    void expectLanguage(const char* Shown::*column, const char* language) {
        for (const Shown& s : shownTexts())
            EXPECT_EQ(s.text(form).toStdString(), s.*column) << language << ": " << s.what;
    }

    test::LanguageFolders folders;
    tLanguageEngine engine;
    TMultiLang multiLang;
    TestForm form;
};

TEST_F(FormTranslationTest, FormGoesIntoEnglishThenFrenchThenBackToGerman) {
    EXPECT_EQ(multiLang.LngName(), "Deutsch");
    multiLang.Engine().LngName = "English";
    multiLang.TranslateForm(form.form);
    expectLanguage(&Shown::english, "English");

    // The French file knows only the source texts: every caption finds its
    // way back through what the English translation recorded.
    multiLang.Engine().LngName = "Français";
    // The captions now read in English, yet the expected French values ("Formulaire",
    // "&Enregistrer") still come through.
    multiLang.TranslateForm(form.form);
    expectLanguage(&Shown::french, "French");

    multiLang.Engine().LngName = "Deutsch";
    // Back to German gives the tilde-free German texts, not the original "~" source texts.
    multiLang.TranslateForm(form.form);
    expectLanguage(&Shown::german, "German");
}

TEST_F(FormTranslationTest, AWindowHandedOnlyTheTranslatorFollowsTheSameRules) {
    // The small windows get the data module's translator, not the engine;
    // their accelerators and text boxes must come out as every form's.
    multiLang.Engine().LngName = "English";
    // Built after LngName is set to English, from the same engine that holds the files.
    const tLanguageTranslator translator(engine);
    TranslateFormWidgets(translator, form.form);
    expectLanguage(&Shown::english, "English");
}

TEST_F(FormTranslationTest, TheDiagnosticLogIsNoFormText) {
    // Rewrites the English file with a [FrmDiag] section, so a log line of "~Gerät" would turn
    // into "Device" if the log were treated as form text.
    folders.writeLng("English", std::string(kEnglish) + "[FrmDiag]\r\n~Gerät=Device\r\n");
    TFrmDiag diag;
    diag.appendLine("~Gerät");  // a log line that looks like a source text
    diag.appendLine("12:00:01 Port geöffnet");
    diag.setToolTip("~Gerät");
    multiLang.TranslateAll("English");
    // Both log lines come back unchanged, the "~Gerät" one included.
    EXPECT_EQ(diag.Memo->toPlainText().toStdString(), "~Gerät\n12:00:01 Port geöffnet");
    EXPECT_EQ(diag.toolTip(), "Device") << "the window itself is still a form";
}

TEST_F(FormTranslationTest, ALanguageChangeWritesTheChangeFile) {
    multiLang.TranslateAll("English");
    // The change file maps each new caption back to its source, as in "&Save=~&Speichern".
    EXPECT_NE(test::readBytes(folders.changeFileName()).find("&Save=~&Speichern"), std::string::npos);
}

TEST_F(FormTranslationTest, WithoutItsLanguageFileAFormKeepsItsSourceTexts) {
    // No file is written for this name.
    multiLang.Engine().LngName = "Klingonisch";
    multiLang.TranslateForm(form.form);
    EXPECT_EQ(form.form.windowTitle(), "~Prüfform");
    EXPECT_EQ(form.btnPlain->text(), "~&Speichern");
    EXPECT_EQ(form.memo->toPlainText(), "~Gerät\nfrei\n~Kanal #2");
}

TEST_F(FormTranslationTest, TranslateAllReachesTheOpenFormsAndTheCallList) {
    // top is never passed to AddForm, yet the expectations below require TranslateAll to change
    // it.
    auto top = std::make_unique<TestForm>();
    QWidget embeddedHost;
    // A child of embeddedHost, which owns it. It reaches TranslateAll only through AddForm.
    auto& embedded = *new QWidget(&embeddedHost);  // a form shown inside another window
    embedded.setObjectName("TestForm");
    embedded.setToolTip("~Gerät");
    int calls = 0;
    multiLang.AddForm(embedded);
    multiLang.AddCall([&] { ++calls; });

    multiLang.TranslateAll("English");
    EXPECT_EQ(top->btnPlain->text(), "&Save");
    EXPECT_EQ(form.btnPlain->text(), "&Save");
    EXPECT_EQ(embedded.toolTip(), "Device");
    // The registered call runs once per TranslateAll.
    EXPECT_EQ(calls, 1);

    multiLang.DeleteForm(embedded);
    // After DeleteForm only the call entry remains in the list.
    ASSERT_EQ(multiLang.TranslateCallList.size(), 1u);
    EXPECT_EQ(multiLang.TranslateCallList[0].Kind, tTranslateItemKind::tiCall);
    multiLang.TranslateAll("Français");
    // Stays in English because it is no longer registered, while top moves on to French.
    EXPECT_EQ(embedded.toolTip(), "Device") << "deleted from the list";
    EXPECT_EQ(top->btnPlain->text(), "&Enregistrer");
    EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace quorix
