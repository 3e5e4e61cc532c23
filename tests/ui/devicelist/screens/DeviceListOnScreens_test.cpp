// The device list window and the device settings dialog on a 1366 x 768
// screen, a wide one and a 1280 x 720 one, as the offscreen platform reports
// them: a program of its own, because the screens are fixed when the
// application starts.

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include "foundation/PgIniFile.h"
#include "foundation/language/LanguageEngine.h"
#include "tests/ui/devicelist/DeviceListFixture.h"
#include "tests/ui/language/LanguageFixture.h"
#include "tests/ui/settings/SettingsFixture.h"
#include "ui/devicedialog/TFrmEditDevice.h"
#include "ui/devicelist/TFrmMainBig.h"
#include "ui/language/TMultiLang.h"
#include "ui/widgets/ScreenPlace.h"
#include "ui/widgets/WindowSizeMemory.h"

namespace quorix {
namespace {

class DeviceListOnScreens : public test::DeviceListTest {
  protected:
    DeviceListOnScreens() {
        // More rows than the window's height shows: the vertical scroll bar
        // stands beside them.
        for (int i = 0; i < 12; ++i) bus.plug("FT0000" + std::to_string(10 + i), "Opto");
    }
    std::string ini() const { return dataDir() + "QuorixProf.INI"; }

    // A window over the station, its place kept in the program INI.
    std::unique_ptr<TFrmMainBig> window() {
        auto w = std::make_unique<TFrmMainBig>();
        w->setIniName([this] { return ini(); });
        w->FormCreate();
        w->GetDevices();
        return w;
    }

    static QScreen* screenNamed(const char* name) {
        for (QScreen* s : QGuiApplication::screens())
            if (s->name() == QLatin1String(name)) return s;
        ADD_FAILURE() << "no screen " << name;
        return QGuiApplication::primaryScreen();
    }

    // The window with its frame lies within the screen's free area.
    static void expectWithin(const QWidget& w, const QScreen& screen) {
        const QRect frame(w.pos(), w.size() + FrameRoom(w));
        EXPECT_TRUE(screen.availableGeometry().contains(frame))
            << "window " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height()
            << " on " << screen.name().toStdString();
    }

    std::unique_ptr<TD> d = makeD();
};

TEST_F(DeviceListOnScreens, TheScreensAreTheOnesThisProgramIsFor) {
    ASSERT_EQ(QGuiApplication::screens().size(), 3);
    EXPECT_EQ(screenNamed("Small")->availableGeometry(), QRect(0, 0, 1366, 768));
    EXPECT_EQ(screenNamed("HD")->availableGeometry().size(), QSize(1280, 720));
}

// A place stored wider than the screen (a window that opened 1400 wide)
// comes back within the 1366 x 768 screen.
TEST_F(DeviceListOnScreens, APlaceWiderThanTheScreenComesBackWithinIt) {
    auto w = window();
    {
        // As a window that opened 1400 wide at the small screen's corner
        // left it.
        QtSizeOwner owner(*w);
        const std::string section = TSize(&owner).SectionName("FrmMainBig");
        tPgIniFile place(ini());
        place.WriteInteger(section, "_S", 0);
        place.WriteInteger(section, "_L", 0);
        place.WriteInteger(section, "_T", 0);
        place.WriteInteger(section, "_W", 1400);
        place.WriteInteger(section, "_H", 600);
        ASSERT_TRUE(place.FlushBuffer());
    }
    w->Show();
    QApplication::processEvents();
    ASSERT_FALSE(w->isMaximized());
    expectWithin(*w, *screenNamed("Small"));
}

// Shown normal on the wide screen, the window is as wide as a row beside
// the vertical scroll bar: no horizontal scroll bar; on the small screen it
// is as wide as the screen allows.
TEST_F(DeviceListOnScreens, TheNormalWindowIsARowAndTheScrollBarWideWithinTheScreen) {
    for (const char* name : {"Wide", "Small"}) {
        SCOPED_TRACE(name);
        QScreen* screen = screenNamed(name);
        // Its first show, without a stored place.
        auto w = window();
        w->setIniName({});
        w->setScreen(screen);
        w->move(screen->availableGeometry().topLeft() + QPoint(700, 100));
        w->Show();
        w->showNormal();
        QApplication::processEvents();
        expectWithin(*w, *screen);
        auto* rows = w->findChild<QScrollArea*>(QStringLiteral("ScrollBox"));
        ASSERT_NE(rows, nullptr);
        ASSERT_TRUE(rows->verticalScrollBar()->isVisible());
        const bool wide = std::string(name) == "Wide";
        EXPECT_EQ(rows->horizontalScrollBar()->isVisible(), !wide)
            << "window " << w->width() << ", row " << w->LstViewDevices().front()->Panel->width();
        if (wide) {
            EXPECT_EQ(w->width(), w->RowsWidth());
        }
    }
}

// The device settings dialog of a gauge opened from the list on a 1280 x 720
// screen: with a title bar it lies within the screen, and its OK and
// Cancel buttons within it, in both languages.
TEST_F(DeviceListOnScreens, TheDeviceSettingsDialogFits1280x720WithItsTitleBar) {
    QScreen* hd = screenNamed("HD");
    for (const char* language : {"Deutsch", "English"}) {
        SCOPED_TRACE(language);
        test::LanguageFolders folders;
        folders.copyShipped(language);
        tLanguageEngine engine(folders.places());
        TMultiLang multiLang(engine);
        multiLang.DoInit();
        multiLang.TranslateAll(language);
        auto list = window();
        TFrmMainBig& owner = *list;
        owner.setScreen(hd);
        owner.move(hd->availableGeometry().topLeft());
        ASSERT_GT(d->LstDevices.Count(), 0);
        EditDeviceEnv env;
        env.owner = &owner;
        env.lang = &multiLang;
        bool seen = false;
        test::whenShown<TFrmEditDevice>([&](TFrmEditDevice& f) {
            seen = true;
            QApplication::processEvents();
            SCOPED_TRACE("dialog " + std::to_string(f.width()) + "x" + std::to_string(f.height()));
            EXPECT_EQ(f.screen(), hd);
            expectWithin(f, *hd);
            for (const char* name : {"BtnOk", "BtnCancel"}) {
                const auto* b = f.findChild<QWidget*>(QString::fromLatin1(name));
                ASSERT_NE(b, nullptr) << name;
                EXPECT_TRUE(f.rect().contains(QRect(b->mapTo(&f, QPoint(0, 0)), b->size()))) << name;
            }
            f.reject();
        });
        ShowEditDevice(*d, 0, env);
        EXPECT_TRUE(seen);
    }
}

}  // namespace
}  // namespace quorix
