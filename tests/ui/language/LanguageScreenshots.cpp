// Pictures of the language dialog and the main window in English, saved in
// this test's build folder for a person to look at.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>

#include "foundation/DiagLog.h"
#include "foundation/PgIniFile.h"
#include "tests/ui/language/LanguageFixture.h"
#include "ui/language/TMultiLang.h"
#include "ui/mainwindow/TFrmQuorixMain.h"
#include "ui/runtime/QtMainLoop.h"
#include "ui/widgets/TFrmDiag.h"

namespace quorix {
namespace {

using namespace std::chrono_literals;

// Member order matters here: folders, loop, engine and multiLang are all built before this body
// runs, so the engine gets its places while the INI does not exist yet. The English setting
// written here is read only later, by DoInit or formCreate in each test.
class EnglishScreens : public ::testing::Test {
  protected:
    EnglishScreens() {
        folders.copyShipped("Deutsch");
        folders.copyShipped("English");
        test::writeBytes(folders.dir.file("Personal"), "");
        tPgIniFile ini(folders.iniName());
        ini.WriteString("DEFAULT", "LANGUAGE", "English");
        // The setting must be on disk before a test reads the language. A failed flush is
        // reported, but the fixture goes on.
        EXPECT_TRUE(ini.FlushBuffer());
    }

    // Shows the window, lets the display draw it and saves its picture.
    void save(QWidget& w, const QString& name) {
        w.show();
        // Showing only queues the paint events. Pumping the loop for 300 ms lets the window draw
        // before grab takes its picture.
        loop.pumpFor(300ms);
        const QString path = QStringLiteral(QUORIX_SCREENSHOT_DIR "/") + name;
        // ASSERT_TRUE here returns only from save, not from the calling test. The failing path
        // goes into the message.
        ASSERT_TRUE(w.grab().save(path)) << path.toStdString();
        // Puts the picture's path into the test's XML report under the picture's name.
        RecordProperty(name.toStdString(), path.toStdString());
        std::cout << "screenshot (" << QGuiApplication::platformName().toStdString()
                  << "): " << path.toStdString() << "\n";
    }

    test::LanguageFolders folders;
    QtMainLoop loop;
    tLanguageEngine engine{folders.places()};
    TMultiLang multiLang{engine};
};

TEST_F(EnglishScreens, LanguageDialog) {
    // DoInit reads LANGUAGE from the data INI written in the fixture and translates the dialog
    // into English.
    multiLang.DoInit();
    EXPECT_EQ(multiLang.windowTitle(), "Language");
    EXPECT_EQ(multiLang.FileCancel->text(), "Cancel");
    save(multiLang, QStringLiteral("language-dialog-english.png"));
    // Checked after save, because selecting the current language in the list happens when the
    // dialog is shown.
    EXPECT_EQ(multiLang.CBx->currentText(), "English") << "shown, the dialog selects the current language";
}

TEST_F(EnglishScreens, MainWindow) {
    DiagLog log(systemClock(), [] { return std::string("/nonexistent/"); });
    TFrmDiag diag;
    TFrmQuorixMain window(
        loop, log, [] { return std::make_unique<StartupEngine>(); },
        [] { return std::make_unique<DeviceListWindow>(); });
    window.setDiagWindow(&diag);
    window.setMultiLang(&multiLang);
    const std::string root = folders.dir.path() + "/";
    // All four paths lie below the temporary folder, with the folder itself first.
    window.formCreate({}, {root, root + "old.INI", root + "p/Q.INI", root + "q/Q.INI"}, {});
    // A stopped timer cannot fire during the 300 ms pump in save, so the window pictured is the
    // one checked here.
    window.TimerFirstMessage.stop();
    window.LblDev->show();  // the blinking hint, caught while it shows
    EXPECT_EQ(window.LblDev->text(), "Double-click here");
    save(window, QStringLiteral("main-window-english.png"));
}

}  // namespace
}  // namespace quorix
