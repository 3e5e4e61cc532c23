// The window size memory on a desktop of two monitors side by side, as Qt
// reports them: a program of its own, because the monitors are chosen when
// the application starts.

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "foundation/PgIniFile.h"
#include "tests/foundation/TempDir.h"
#include "ui/widgets/WindowSizeMemory.h"

namespace quorix {
namespace {

TEST(TwoScreens, QtReportsBothMonitorsAndThePrimaryNamesTheSection) {
    QWidget w;
    const QtSizeOwner owner(w);
    const std::vector<ScreenRect> monitors = owner.monitors();
    ASSERT_EQ(monitors.size(), 2u);
    EXPECT_EQ(monitors[0], (ScreenRect{0, 0, 1920, 1080}));
    EXPECT_EQ(monitors[1], (ScreenRect{1920, 0, 1280, 1024}));
    EXPECT_EQ(TSize(&const_cast<QtSizeOwner&>(owner)).SectionName("FrmDiag"), "FrmDiag_1920X1080");
}

TEST(TwoScreens, AWindowOnTheSecondMonitorComesBackThere) {
    test::TempDir dir;
    const std::string ini = dir.file("QUORIXPROF.INI");
    {
        QWidget w;
        w.setObjectName(QStringLiteral("FrmDiag"));
        WindowSizeMemory memory(w);
        memory.setIniName([ini] { return ini; });
        memory.ReadFromPgIni();
        w.show();
        // The frame's corner on the second monitor's left edge.
        w.move(1920, 100);
        w.resize(500, 400);
        EXPECT_EQ(memory.Place.GetMonitorIndex4Form(), 1);
        memory.WriteToPgIni();
    }
    EXPECT_EQ(tPgIniFile(ini).ReadInteger("FrmDiag_1920X1080", "_M", -1), 1);
    QWidget w;
    w.setObjectName(QStringLiteral("FrmDiag"));
    WindowSizeMemory memory(w);
    memory.setIniName([ini] { return ini; });
    memory.ReadFromPgIni();
    w.show();
    EXPECT_EQ(w.pos(), QPoint(1920, 100));
    EXPECT_EQ(w.size(), QSize(500, 400));
}

}  // namespace
}  // namespace quorix

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" QUORIX_TWO_SCREENS_JSON);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
