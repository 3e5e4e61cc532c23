#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "engine/settings/Translator.h"
#include "foundation/FakeClock.h"
#include "tests/ui/WindowFit.h"
#include "tests/ui/language/ShippedTranslator.h"
#include "tests/ui/support/ScreenChecks.h"
#include "ui/runtime/QtMainLoop.h"
#include "ui/widgets/QtMessageBoxes.h"
#include "ui/widgets/TInfoWind.h"

namespace quorix {
namespace {

// Stands in for the operator: once the message box is up, `look` sees it
// and the button is pressed. Checked every 10 ms, for at most 5 s.
void answerNextBox(QMessageBox::StandardButton button, std::function<void(QMessageBox&)> look = {}) {
    auto* timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, button, look] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box && ++*tries < 500) return;
        timer->stop();
        timer->deleteLater();
        if (!box) return;
        if (look) look(*box);
        box->button(button)->click();
    });
    timer->start();
}

TEST(MsgBoxText, TranslatedTextBlankAndSuffix) {
    const test::ShippedTranslator german("Deutsch");
    EXPECT_EQ(MsgBoxText(german, "FrmQuorixMain", "~Quorix beenden?", ""), "Quorix beenden? ");
    EXPECT_EQ(MsgBoxText(german, "FrmEditExcel", "~Datei", "C:/x.qzc"), "Datei C:/x.qzc");
    const test::ShippedTranslator english("English");
    EXPECT_EQ(MsgBoxText(english, "FrmQuorixMain", "~Quorix beenden?", ""), "Quit Quorix? ");
    EXPECT_EQ(MsgBoxText(english, "FrmEditExcel", "~Datei", "C:/x.qzc"), "File C:/x.qzc");
}

TEST(MsgBoxText, LineBreaksOfTheTexts) {
    EXPECT_EQ(MessageDisplayText("a\r\nb\n\rc\rd\ne"), QStringLiteral("a\nb\nc\nd\ne"));
}

TEST(QtMessageBoxesTest, AsksAndReturnsTheButton) {
    QtMessageBoxes boxes;
    QString text, title;
    bool hasCancel = true;
    answerNextBox(QMessageBox::No, [&](QMessageBox& box) {
        text = box.text();
        title = box.windowTitle();
        hasCancel = box.button(QMessageBox::Cancel) != nullptr;
    });
    EXPECT_EQ(boxes.MsgBox(0, "", "~Quorix beenden?", "", msgbox::kYesNo | msgbox::kIconQuestion),
              msgbox::kIdNo);
    EXPECT_EQ(text, QStringLiteral("Quorix beenden? "));
    EXPECT_EQ(title, QStringLiteral("Hinweis"));
    EXPECT_FALSE(hasCancel);

    answerNextBox(QMessageBox::Cancel);
    EXPECT_EQ(boxes.MsgBox(0, "", "~Speichern?", "", msgbox::kYesNoCancel), msgbox::kIdCancel);
    answerNextBox(QMessageBox::Yes);
    EXPECT_EQ(boxes.MsgBox(0, "", "~Speichern?", "", msgbox::kYesNoCancel), msgbox::kIdYes);
}

TEST(ShowMsgDlgTest, InFrontOfAStayOnTopOwnerThatStaysOnTop) {
    QWidget form(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
    form.resize(300, 200);
    form.show();
    bool ownerOnTopWhileShown = true;
    bool ownerVisibleWhileShown = false;
    QWidget* parent = nullptr;
    QMessageBox::Icon icon = QMessageBox::Warning;
    int buttons = 0;
    answerNextBox(QMessageBox::Ok, [&](QMessageBox& box) {
        ownerOnTopWhileShown = form.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        ownerVisibleWhileShown = form.isVisible();
        parent = box.parentWidget();
        icon = box.icon();
        buttons = static_cast<int>(box.buttons().size());
    });
    EXPECT_EQ(ShowMsgDlg(&form, "~Taste schon belegt"), msgbox::kIdOk);
    EXPECT_FALSE(ownerOnTopWhileShown);
    EXPECT_TRUE(ownerVisibleWhileShown);
    EXPECT_EQ(parent, &form);
    EXPECT_EQ(icon, QMessageBox::NoIcon);
    EXPECT_EQ(buttons, 1);
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(form.isVisible());
}

TEST(ShowMsgDlgTest, ListBoxLinesOneUnderTheOther) {
    QListWidget list;
    list.addItems({QStringLiteral("Zeile 1"), QStringLiteral("Zeile 2")});
    QString text;
    answerNextBox(QMessageBox::Ok, [&](QMessageBox& box) { text = box.text(); });
    EXPECT_EQ(ShowListBoxMsg(nullptr, list), msgbox::kIdOk);
    EXPECT_EQ(text, QStringLiteral("Zeile 1\nZeile 2\n"));
}

// Pictures of the info window and a message box for a person to look at,
// saved beside the test program (run it on a display, e.g. under Xvfb with
// QT_QPA_PLATFORM=xcb, for the real rendering).
TEST(Screenshots, InfoWindowAndMessageBox) {
    const QString folder = QCoreApplication::applicationDirPath();
    QtMainLoop loop;
    const test::ShippedTranslator translator("English");
    QWidget mainWindow;
    mainWindow.setWindowTitle(QStringLiteral(" Quorix"));
    mainWindow.resize(400, 200);
    mainWindow.show();
    InfoWindows info(loop, systemClock(), translator);
    info.setMainWindow(&mainWindow);
    // As the device list shows it while the set is rebuilt.
    const tTranslator& english = translator;
    info.ShowInfo(0, "FrmMainBig", "", "~Bitte warten.",
                  english.Translate("~Konfiguration wird aktualisiert!", "FrmMainBig"), 0);
    loop.pumpFor(std::chrono::milliseconds(100));
    EXPECT_TRUE(info.InfoWind()->grab().save(folder + QStringLiteral("/InfoWind.png")));
    EXPECT_EQ(info.InfoWind()->LBlMsg1->text(), QStringLiteral("Please wait."));
    test::expectWhatAPersonChecks(*info.InfoWind());
    test::ExpectFitsWorkArea(*info.InfoWind(), "InfoWind");
    info.RemoveAllInfo();

    QtMessageBoxes boxes(&english, &mainWindow);
    bool saved = false;
    QString asked;
    answerNextBox(QMessageBox::Cancel, [&](QMessageBox& box) {
        saved = box.grab().save(folder + QStringLiteral("/MsgBox.png"));
        asked = box.text();
        test::expectWhatAPersonChecks(box);
    });
    boxes.MsgBox(0, "FrmQuorixMain", "~Aktuelle Einstellungen Speichern?", "",
                 msgbox::kYesNoCancel | msgbox::kIconQuestion);
    EXPECT_TRUE(saved);
    EXPECT_EQ(asked.trimmed(), QStringLiteral("Save the current settings?"));
}

}  // namespace
}  // namespace quorix
