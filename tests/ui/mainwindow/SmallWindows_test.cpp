// The radio-connect hint, the info sheets and the splash and About window,
// offscreen with real widgets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTextDocument>
#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "engine/settings/Translator.h"
#include "foundation/FakeClock.h"
#include "tests/ui/language/LanguageFixture.h"
#include "ui/language/LanguageTranslator.h"
#include "tests/ui/WindowFit.h"
#include "ui/mainwindow/SmallWindowSupport.h"
#include "ui/mainwindow/TFrmFunkConnect.h"
#include "ui/mainwindow/TFrmInfo.h"
#include "ui/mainwindow/TFrmInfoMsg.h"
#include "ui_TFrmFunkConnect.h"
#include "ui_TFrmInfo.h"
#include "ui_TFrmInfoMsg.h"

namespace quorix {
namespace {

using namespace std::chrono_literals;

// The small windows in one of the shipped languages, through the language
// engine and the translator the program hands the windows.
class Language {
  public:
    // Both shipped languages are copied into the test folders before engine_.Init() runs, and the
    // chosen language name is set only after Init.
    explicit Language(const std::string& name) : engine_(folders_.places()), translator_(engine_) {
        folders_.copyShipped("Deutsch");
        folders_.copyShipped("English");
        engine_.Init();
        engine_.LngName = name;
    }
    const tTranslator& translator() const { return translator_; }
    // Lets a Language be passed straight where a const tTranslator& is expected, as in
    // ShowFunkConnect(nullptr, english, ...).
    operator const tTranslator&() const { return translator_; }

  private:
    // Must stay declared before engine_: members are built in declaration order, and engine_ is
    // constructed from folders_.places().
    test::LanguageFolders folders_;
    tLanguageEngine engine_;
    tLanguageTranslator translator_;
};

// Runs `step` once the event loop runs (inside a modal show).
void soon(std::function<void()> step, int ms = 20) {
    // The timer is bound to qApp, so the step runs in whichever event loop is spinning, including
    // the nested loop of a modal window that is blocking the caller.
    QTimer::singleShot(ms, qApp, std::move(step));
}

// Builds <dir>/<name>-<platform>.png; under the offscreen platform, "splash" becomes
// <dir>/splash-offscreen.png.
QString screenshotPath(const QString& name) {
    return QStringLiteral(QUORIX_SCREENSHOT_DIR "/") + name + QLatin1Char('-') + QGuiApplication::platformName() +
           QStringLiteral(".png");
}

// ---- radio-connect hint -----------------------------------------------------------

TEST(FunkConnectTest, OnlyTheAwaitedDevicesEventClosesTheHint) {
    // ShowFunkConnect blocks until the hint closes, so every check runs from scheduled steps. The
    // first step reads the mode while the hint is shown and sends device 2's event. A nested step
    // runs after that event is handled, confirms the hint is still open, and then sends device 1's
    // event.
    const Language english("English");
    int modeWhileShown = -1;
    bool openAfterOther = false;
    soon([&] {
        modeWhileShown = FunkConnectMode();
        ShownFunkConnect()->CtrlClose(2);  // another device's event
        soon([&] {
            TFrmFunkConnect* hint = ShownFunkConnect();
            openAfterOther = hint != nullptr && hint->isVisible();
            if (hint) hint->CtrlClose(1);
        });
    });
    // Device 1 and mode 3 are passed here. The call returns true because device 1's event closed
    // the hint, after which the mode falls back to 0 and no hint is registered.
    EXPECT_TRUE(ShowFunkConnect(nullptr, english, 1, 3, "Press the key long", ""));
    EXPECT_EQ(modeWhileShown, 3);
    EXPECT_TRUE(openAfterOther);
    EXPECT_EQ(FunkConnectMode(), 0);
    EXPECT_EQ(ShownFunkConnect(), nullptr);
}

// An empty main text leaves the label with the translated design text. Closing with the button
// makes ShowFunkConnect return false.
TEST(FunkConnectTest, AnEmptyMainTextKeepsTheTranslatedDesignTextAndTheButtonCancels) {
    const Language english("English");
    QString mainText, additText, button, caption;
    soon([&] {
        TFrmFunkConnect* hint = ShownFunkConnect();
        ASSERT_NE(hint, nullptr);
        mainText = hint->ui().LblMainText->text();
        additText = hint->ui().LblAdditText->text();
        button = hint->ui().BtnClose->text();
        caption = hint->windowTitle();
        QTest::mouseClick(hint->ui().BtnClose, Qt::LeftButton);
    });
    EXPECT_FALSE(ShowFunkConnect(nullptr, english, 0, 1, "", ""));
    EXPECT_EQ(mainText, QStringLiteral("Connect radio device"));
    EXPECT_EQ(additText, QString()) << "no additional text: empty";
    EXPECT_EQ(button, QStringLiteral("&Close"));
    EXPECT_EQ(caption, QStringLiteral("Note"));
    EXPECT_EQ(FunkConnectMode(), 0);
}

// ---- info sheets -------------------------------------------------------------------

// Every line of every text box of the sheet is visible in full.
void expectTextFits(TFrmInfoMsg& sheet) {
    // For each text box on the shown panel, every line plus the document margin on both sides must
    // fit the box's width. All lines at the font's line spacing plus both margins must fit its
    // height; for example, 3 lines at 16 px with a 4 px margin need 56 px.
    for (QPlainTextEdit* box : sheet.Sheet()->findChildren<QPlainTextEdit*>()) {
        SCOPED_TRACE(box->objectName().toStdString());
        const QFontMetrics metrics(box->font());
        const QStringList lines = box->toPlainText().split(QLatin1Char('\n'));
        const int margin = static_cast<int>(box->document()->documentMargin());
        for (const QString& line : lines)
            EXPECT_LE(metrics.horizontalAdvance(line) + 2 * margin, box->width()) << line.toStdString();
        EXPECT_LE(lines.size() * metrics.lineSpacing() + 2 * margin, box->height());
        // The box must also lie inside the window horizontally, and its bottom, mapped into window
        // coordinates, inside the panel's height.
        EXPECT_LE(box->x() + box->width(), sheet.width());
        EXPECT_LE(box->mapTo(&sheet, QPoint(0, box->height())).y(), sheet.Sheet()->height());
    }
}

// InitData(1) selects Panel1 as the shown sheet. The window takes the panel's width and the
// panel's height plus kButtonRoom, which holds the OK button.
TEST(InfoMsgTest, SheetOneIsJustLargeEnoughForItsLineAndTheOkButton) {
    const Language german("Deutsch");
    TFrmInfoMsg sheet(nullptr);
    TranslateSmallWindow(sheet, german);
    sheet.InitData(1);
    ASSERT_EQ(sheet.Sheet(), sheet.ui().Panel1);
    EXPECT_EQ(sheet.width(), sheet.ui().Panel1->width());
    EXPECT_EQ(sheet.height(), sheet.ui().Panel1->height() + TFrmInfoMsg::kButtonRoom);
    EXPECT_LT(sheet.width(), 300);
    EXPECT_EQ(sheet.ui().Memo1->toPlainText(), QStringLiteral("Max. zulässige Toleranzspanne\n≤ 0.8 mm"));
    const QPushButton* ok = sheet.ui().BtnOk;
    // The button counts as centred when 2·x + width is within 1 px of the window width. For a 250
    // px window and a 75 px button, x = 87 gives 249, which passes.
    EXPECT_LE(std::abs(ok->x() * 2 + ok->width() - sheet.width()), 1) << "centred";
    EXPECT_GE(ok->y(), sheet.ui().Panel1->height());
    EXPECT_LE(ok->y() + ok->height(), sheet.height());
    EXPECT_TRUE(ok->isDefault());
    // isVisibleTo checks the panels' own visibility relative to the window without the window ever
    // being shown.
    EXPECT_FALSE(sheet.ui().Panel0->isVisibleTo(&sheet));
    EXPECT_FALSE(sheet.ui().Panel2->isVisibleTo(&sheet));
    expectTextFits(sheet);
}

TEST(InfoMsgTest, EverySheetShowsItsTextsInFullInBothLanguages) {
    const Language english("English");
    const Language german("Deutsch");
    // Each language and each sheet index gets a fresh window, so no layout from a previous
    // InitData carries over.
    for (const tTranslator* language : {&german.translator(), &english.translator()}) {
        for (int idx : {0, 1, 2}) {
            SCOPED_TRACE(language->LanguageName() + " " + std::to_string(idx));
            TFrmInfoMsg sheet(nullptr);
            TranslateSmallWindow(sheet, *language);
            sheet.InitData(idx);
            // The chosen panel must sit at the top of the window.
            ASSERT_NE(sheet.Sheet(), nullptr);
            EXPECT_EQ(sheet.Sheet()->y(), 0);
            expectTextFits(sheet);
            // The text boxes are asked for line by line, as the files hold them.
            for (QPlainTextEdit* box : sheet.Sheet()->findChildren<QPlainTextEdit*>())
                for (const QString& line : box->toPlainText().split(QLatin1Char('\n')))
                    EXPECT_FALSE(line.startsWith(QLatin1Char('~'))) << line.toStdString();
        }
    }
}

// No InitData is called here, so these memo texts come from translation alone. The two German
// columns must list matching ranges line for line, and Memo2 must hold 10 lines with no vertical
// tab.
TEST(InfoMsgTest, TheToleranceRangesFollowOneAnotherAndHeadingsCarryNoTabs) {
    const Language german("Deutsch");
    TFrmInfoMsg sheet(nullptr);
    TranslateSmallWindow(sheet, german);
    EXPECT_EQ(sheet.ui().Memo0Left->toPlainText(),
              QStringLiteral("Absolute Toleranzwerte\n≤ 1000 mm\n> 1000 - 4000 mm\n> 4000 - 9999.999 mm"));
    EXPECT_EQ(sheet.ui().Memo0Right->toPlainText(), QStringLiteral("Max. zulässige Toleranzspanne\n≤ 1.6 mm\n≤ 4 mm\n≤ 8 mm"));
    EXPECT_FALSE(sheet.ui().Memo2->toPlainText().contains(QLatin1Char('\v')));
    EXPECT_EQ(sheet.ui().Memo2->toPlainText().split(QLatin1Char('\n')).size(), 10);
}

// Index 3 is outside the sheets 0 to 2, so no panel is chosen and the window keeps its size.
TEST(InfoMsgTest, AnUnknownSheetPreparesNothingAndOkCloses) {
    TFrmInfoMsg sheet(nullptr);
    const QSize before = sheet.size();
    sheet.InitData(3);
    EXPECT_EQ(sheet.Sheet(), nullptr);
    EXPECT_EQ(sheet.size(), before);

    const Language german("Deutsch");
    bool shown = false;
    soon([&] {
        auto* open = qobject_cast<TFrmInfoMsg*>(QApplication::activeModalWidget());
        shown = open != nullptr && open->objectName() == QStringLiteral("FrmInfoMsg");
        // Return activates the default OK button, which closes the modal sheet so ShowInfoMsg
        // returns.
        if (open) QTest::keyClick(open, Qt::Key_Return);
    });
    ShowInfoMsg(nullptr, german, 2);
    EXPECT_TRUE(shown);
}

// ---- splash and About --------------------------------------------------------------

TEST(FrmInfoTest, TheSplashBarFillsOverTwoSecondsAndAClickClosesIt) {
    // FakeClock makes the splash progress depend only on advance(). The splash is non-modal, so
    // ShowFrmInfo returns at once with the close button hidden and a 20 ms timer running.
    FakeClock clock;
    const Language english("English");
    QWidget owner;
    ShowFrmInfo(&owner, true, english, "1.0.0.0 / 01.10.2025", clock);
    tFrmInfo* splash = ShownSplash();
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(SplashShown());
    EXPECT_TRUE(splash->isVisible());
    EXPECT_FALSE(splash->isModal());
    EXPECT_FALSE(splash->ui().BtnClose->isVisibleTo(splash));
    EXPECT_TRUE(splash->Timer.isActive());
    EXPECT_EQ(splash->Timer.interval(), 20);
    EXPECT_EQ(splash->size(), QSize(424, 196));
    EXPECT_EQ(splash->ui().LblVersion->text(), QStringLiteral("1.0.0.0 / 01.10.2025"));
    EXPECT_EQ(splash->ui().LblProfLight->text(), QStringLiteral("Professional"));

    clock.advance(1000);
    // Ticked by hand against the fake clock: after 1000 ms the bar reads 1000. After another 1500
    // ms, 2500 ms in all, the bar stops at its 2000 maximum.
    splash->timerTick();
    EXPECT_EQ(splash->ui().ProgressBar->value(), 1000);
    clock.advance(1500);
    splash->timerTick();
    EXPECT_EQ(splash->ui().ProgressBar->value(), 2000) << "full after 2000 ms, no further";

    // A click on the version label hides the splash at once; the object itself is freed only after
    // the click has been handled.
    QTest::mouseClick(splash->ui().LblVersion, Qt::LeftButton);
    EXPECT_FALSE(SplashShown());
    QTest::qWait(20);  // the window frees itself once the click is done
    EXPECT_EQ(ShownSplash(), nullptr);
    // The main window's later close of the splash finds nothing to do.
    CloseFrmInfo();
    EXPECT_FALSE(SplashShown());
    // No tFrmInfo child may remain under the owner once the splash has freed itself.
    EXPECT_TRUE(owner.findChildren<tFrmInfo*>().isEmpty());
}

TEST(FrmInfoTest, CloseFrmInfoClosesASplashThatWasNotClickedAway) {
    FakeClock clock;
    const Language german("Deutsch");
    QWidget owner;
    // An empty version text is passed; closing from outside must hide and free the splash just as
    // a click does.
    ShowFrmInfo(&owner, true, german, "", clock);
    ASSERT_TRUE(SplashShown());
    CloseFrmInfo();
    EXPECT_FALSE(SplashShown());
    QTest::qWait(20);
    EXPECT_EQ(ShownSplash(), nullptr);
    EXPECT_TRUE(owner.findChildren<tFrmInfo*>().isEmpty());
}

// The About form is modal, so ShowFrmInfo blocks until a scheduled step clicks its close button.
// The step first checks that the bar is hidden and the timer inactive.
TEST(FrmInfoTest, TheAboutWindowIsModalWithoutBarAndClosesOnItsButton) {
    FakeClock clock;
    const Language english("English");
    QWidget owner;
    bool modal = false, barHidden = false, closeShown = false;
    int height = 0, barTop = -1;
    QString versionCaption;
    soon([&] {
        auto* about = qobject_cast<tFrmInfo*>(QApplication::activeModalWidget());
        ASSERT_NE(about, nullptr);
        modal = about->isModal();
        barHidden = !about->ui().ProgressBar->isVisibleTo(about);
        closeShown = about->ui().BtnClose->isVisibleTo(about);
        height = about->height();
        barTop = about->ui().ProgressBar->y();
        versionCaption = about->ui().LblVersionCaption->text();
        EXPECT_FALSE(about->Timer.isActive());
        QTest::mouseClick(about->ui().BtnClose, Qt::LeftButton);
    });
    ShowFrmInfo(&owner, false, english, "1.0", clock);
    EXPECT_TRUE(modal);
    EXPECT_TRUE(barHidden);
    EXPECT_TRUE(closeShown);
    // Equal values mean the About window's height ends exactly at the top of the hidden progress
    // bar.
    EXPECT_EQ(height, barTop);
    EXPECT_EQ(versionCaption, QStringLiteral("Version"));
    EXPECT_FALSE(SplashShown());
    EXPECT_TRUE(owner.findChildren<tFrmInfo*>().isEmpty()) << "freed after its show";
}

// ---- screenshots -------------------------------------------------------------------

TEST(SmallWindowScreenshots, SplashAboutAndTheThreeSheets) {
    // Saves screenshots and checks the work-area fit for the splash at 1200 ms of progress, the
    // About window, the three info sheets and the radio-connect hint. The 50 ms wait lets the
    // splash paint before it is grabbed.
    FakeClock clock;
    const Language german("Deutsch");
    ShowFrmInfo(nullptr, true, german, "1.0.0.0 / 01.10.2025", clock);
    tFrmInfo* splash = ShownSplash();
    ASSERT_NE(splash, nullptr);
    clock.advance(1200);
    splash->timerTick();
    QTest::qWait(50);
    EXPECT_TRUE(splash->grab().save(screenshotPath(QStringLiteral("splash"))));
    test::ExpectFitsWorkArea(*splash, "splash");
    CloseFrmInfo();

    soon([&] {
        auto* about = qobject_cast<tFrmInfo*>(QApplication::activeModalWidget());
        ASSERT_NE(about, nullptr);
        EXPECT_TRUE(about->grab().save(screenshotPath(QStringLiteral("about"))));
        test::ExpectFitsWorkArea(*about, "about");
        about->close();
    }, 100);
    ShowFrmInfo(nullptr, false, german, "1.0.0.0 / 01.10.2025", clock);

    for (int idx : {0, 1, 2}) {
        // idx is copied into the step; each step is scheduled just before the blocking ShowInfoMsg
        // that it then closes with accept().
        soon([&, idx] {
            auto* sheet = qobject_cast<TFrmInfoMsg*>(QApplication::activeModalWidget());
            ASSERT_NE(sheet, nullptr);
            EXPECT_TRUE(sheet->grab().save(screenshotPath(QStringLiteral("infosheet%1").arg(idx))));
            test::ExpectFitsWorkArea(*sheet, "infosheet");
            sheet->accept();
        }, 100);
        ShowInfoMsg(nullptr, german, idx);
    }
    // The file for the last sheet exists only if every step in the loop ran.
    EXPECT_TRUE(QFile::exists(screenshotPath(QStringLiteral("infosheet2"))));

    soon([&] {
        TFrmFunkConnect* hint = ShownFunkConnect();
        ASSERT_NE(hint, nullptr);
        EXPECT_TRUE(hint->grab().save(screenshotPath(QStringLiteral("funkconnect"))));
        test::ExpectFitsWorkArea(*hint, "funkconnect");
        hint->reject();
    }, 100);
    // Empty main text, a German additional text and a 48 px logo; the step closes the hint with
    // reject().
    ShowFunkConnect(nullptr, german, 0, 3, "", "Sendetaste lang drücken, bis die LED blinkt.", QuorixLogo(48));
}

}  // namespace
}  // namespace quorix
