/*
 * Checks that the main window, built the way the program builds it with a TMultiLang attached,
 * first shows the language named in the data INI and then follows each later TranslateAll. The
 * fixture copies the shipped German and English files, writes a small French file and sets English
 * in the INI, then runs formCreate. shown() gathers eight texts and tooltips of the window in a
 * fixed order, so one list comparison checks every language.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "foundation/DiagLog.h"
#include "foundation/PgIniFile.h"
#include "tests/ui/language/LanguageFixture.h"
#include "ui/language/TMultiLang.h"
#include "ui/mainwindow/TFrmQuorixMain.h"
#include "ui/runtime/QtMainLoop.h"
#include "ui/widgets/TFrmDiag.h"

namespace quorix {
namespace {

// The main window as the program makes it: the language read from the
// program INI once the data folder is known, the window translated.
class MainWindowLanguage : public ::testing::Test {
  protected:
    // Members are built in declaration order, not initializer order: folders comes before engine,
    // so folders.places() is ready when the engine takes it.
    MainWindowLanguage()
        : log(systemClock(), [] { return std::string("/nonexistent/"); }),
          engine(folders.places()),
          multiLang(engine),
          window(
              loop, log, [] { return std::make_unique<StartupEngine>(); },
              [] { return std::make_unique<DeviceListWindow>(); }) {
        folders.copyShipped("Deutsch");
        folders.copyShipped("English");
        // The French file covers only four source texts, and "~Help" is not one of them. The test
        // below relies on this gap to see an untranslated text keep its mark.
        folders.writeLng("Français",
                         "[FrmQuorixMain]\r\n~Hier Doppelklicken=Double-cliquer ici\r\n"
                         "~Funk-Geräte verbinden=Connecter les appareils radio\r\n"
                         "~Messung abgeschlossen=Mesure terminée\r\n~Quorix beenden?=Quitter Quorix ?\r\n");
        test::writeBytes(folders.dir.file("Personal"), "");
        tPgIniFile ini(folders.iniName());
        ini.WriteString("DEFAULT", "LANGUAGE", "English");
        // The INI must be flushed before formCreate, because formCreate is where the language gets
        // read.
        EXPECT_TRUE(ini.FlushBuffer());
        window.setDiagWindow(&diag);
        window.setMultiLang(&multiLang);
        const std::string root = folders.dir.path() + "/";
        // setMultiLang comes before formCreate, so the window is translated as it is created.
        window.formCreate({}, {root, root + "old.INI", root + "p/Q.INI", root + "q/Q.INI"}, {});
    }

    // The title is last in this list; it reads " Quorix" in every language the test uses.
    QStringList shown() const {
        return {window.LblDev->text(),         window.toolTip(),          window.PnlMw->toolTip(),
                window.ImgIntfType->toolTip(), window.ImgHelp->toolTip(), window.LblMsgMeasEnd->text(),
                window.LblMsgDoClose->text(),  window.windowTitle()};
    }

    test::LanguageFolders folders;
    QtMainLoop loop;
    DiagLog log;
    TFrmDiag diag;
    tLanguageEngine engine;
    TMultiLang multiLang;
    TFrmQuorixMain window;
};

TEST_F(MainWindowLanguage, ShowsTheLanguageOfTheProgramIniAndFollowsAChange) {
    EXPECT_EQ(window.objectName(), "FrmQuorixMain");
    EXPECT_EQ(multiLang.LngName(), "English");
    EXPECT_EQ(shown(), (QStringList{"Double-click here", "Double-click here", "Double-click here",
                                    "Connect radio devices", "Help", "Measurement finished", "Quit Quorix?",
                                    " Quorix"}));

    // TranslateAll switches the language directly, without showing the dialog.
    multiLang.TranslateAll("Français");
    // What the French file lacks shows as its source text.
    EXPECT_EQ(shown(), (QStringList{"Double-cliquer ici", "Double-cliquer ici", "Double-cliquer ici",
                                    "Connecter les appareils radio", "~Help", "Mesure terminée",
                                    "Quitter Quorix ?", " Quorix"}));

    // German comes back in full after French, "Hilfe" included. So each switch translates from the
    // source texts, not from the previous language's texts.
    multiLang.TranslateAll("Deutsch");
    EXPECT_EQ(shown(), (QStringList{"Hier Doppelklicken", "Hier Doppelklicken", "Hier Doppelklicken",
                                    "Funk-Geräte verbinden", "Hilfe", "Messung abgeschlossen",
                                    "Quorix beenden?", " Quorix"}));
}

}  // namespace
}  // namespace quorix
