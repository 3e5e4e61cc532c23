/*
 * Tests how TSize and WindowSizeMemory store a window's place in an INI section named after the
 * form and the primary screen's resolution, and restore it on a later start. DesktopWindow stands
 * in for the window system with plain fields for bounds, state and monitors. storeAndReopen writes
 * one window under one monitor layout and reads the result into a fresh window under another. The
 * last two tests use real Qt widgets on the primary screen, including the diagnostic window that
 * saves its place when closed.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <vector>

#include "foundation/PgIniFile.h"
#include "tests/foundation/TempDir.h"
#include "ui/widgets/TFrmDiag.h"
#include "ui/widgets/TSize.h"
#include "ui/widgets/WindowSizeMemory.h"

namespace quorix {
namespace {

// The window system with its monitors as plain rectangles.
class DesktopWindow final : public SizeOwner {
  public:
    TWindowState windowState() const override { return state; }
    // Every state set is also recorded, so a test can check the order of states the code passed
    // through.
    void setWindowState(TWindowState s) override {
        state = s;
        stateChanges.push_back(s);
    }
    // Only records the request; the bounds are left as they are.
    void showMaximizedAsync() override { maximizeRequested = true; }
    ScreenRect bounds() const override { return rect; }
    void setPosition(int left, int top) override {
        rect.left = left;
        rect.top = top;
    }
    void setSize(int width, int height) override {
        rect.width = width;
        rect.height = height;
    }
    std::vector<ScreenRect> monitors() const override { return screens; }
    // The first monitor counts as primary; with no monitors an empty rectangle is returned.
    ScreenRect primaryScreen() const override { return screens.empty() ? ScreenRect{} : screens.front(); }

    TWindowState state = TWindowState::wsNormal;
    std::vector<TWindowState> stateChanges;
    bool maximizeRequested = false;
    // The bounds a window has when nothing was restored; several expectations below use this
    // 400×300 at the origin.
    ScreenRect rect{0, 0, 400, 300};
    // One element built by count: g++ 12 at -O2 warns wrongly on a braced list here.
    std::vector<ScreenRect> screens = std::vector<ScreenRect>(1, ScreenRect{0, 0, 1920, 1080});
};

class WindowSize : public ::testing::Test {
  protected:
    // Stores the window's place and reads it into a fresh window on the
    // monitors `later`, as a program end and a later start do.
    DesktopWindow storeAndReopen(DesktopWindow& before, std::vector<ScreenRect> later) {
        {
            // The writing INI object ends with its scope, so the second object below opens the
            // file only after the first is gone.
            tPgIniFile ini(iniName);
            TSize size(&before);
            size.WriteToPgIni(ini, "FrmDiag", "");
        }
        DesktopWindow after;
        after.screens = std::move(later);
        const tPgIniFile ini(iniName);
        TSize size(&after);
        size.ReadFromPgIni(ini, "FrmDiag", "");
        return after;
    }

    test::TempDir dir;
    std::string iniName = dir.file("QUORIXPROF.INI");
};

TEST_F(WindowSize, FirstStartCentresOnThePrimaryScreen) {
    DesktopWindow w;
    const tPgIniFile ini(iniName);
    TSize size(&w);
    size.ReadFromPgIni(ini, "FrmDiag", "");
    // No stored section exists, so the window is centred: (1920−400)/2 = 760 and (1080−300)/2 =
    // 390.
    EXPECT_EQ(w.rect, (ScreenRect{760, 390, 400, 300}));
}

TEST_F(WindowSize, KeysPerResolutionOfThePrimaryScreen) {
    DesktopWindow w;
    w.rect = {100, 50, 640, 480};
    const DesktopWindow same = storeAndReopen(w, {{0, 0, 1920, 1080}});
    EXPECT_EQ(same.rect, (ScreenRect{100, 50, 640, 480}));
    {
        const tPgIniFile ini(iniName);
        // _M is the monitor index (0, the only monitor), _S is 0 for the normal state here, and
        // _L, _T, _W, _H are the bounds.
        EXPECT_EQ(ini.ReadInteger("FrmDiag_1920X1080", "_M", -9), 0);
        EXPECT_EQ(ini.ReadInteger("FrmDiag_1920X1080", "_S", -9), 0);
        EXPECT_EQ(ini.ReadInteger("FrmDiag_1920X1080", "_L", -9), 100);
        EXPECT_EQ(ini.ReadInteger("FrmDiag_1920X1080", "_T", -9), 50);
        EXPECT_EQ(ini.ReadInteger("FrmDiag_1920X1080", "_W", -9), 640);
        EXPECT_EQ(ini.ReadInteger("FrmDiag_1920X1080", "_H", -9), 480);
    }
    // Another resolution has its own section: the window starts centred.
    DesktopWindow other;
    other.screens = {{0, 0, 1280, 1024}};
    const tPgIniFile ini(iniName);
    TSize size(&other);
    size.ReadFromPgIni(ini, "FrmDiag", "");
    // Section FrmDiag_1280X1024 is missing, so the window is centred: (1280−400)/2 = 440,
    // (1024−300)/2 = 362.
    EXPECT_EQ(other.rect, (ScreenRect{440, 362, 400, 300}));
}

TEST_F(WindowSize, PushedIntoItsMonitor) {
    struct Case {
        const char* what;
        ScreenRect saved;
        std::vector<ScreenRect> screensThen;
        std::vector<ScreenRect> screensNow;
        ScreenRect expected;
    };
    const ScreenRect left{0, 0, 1920, 1080};
    const ScreenRect right{1920, 0, 1280, 1024};
    // Traced: on the 1920-wide left monitor, 1800+400 exceeds 1920, giving left 1520, and 1000+300
    // exceeds 1080, giving top 780. On the right monitor spanning x 1920..3200 and y 0..1024, 3000
    // gives 2800 and 900 gives 724. A window wider than its monitor keeps its width at left 0. A
    // window on a detached or no monitor goes to 0,0.
    const std::vector<Case> cases{
        {"second monitor detached", {2000, 100, 400, 300}, {left, right}, {left}, {0, 0, 400, 300}},
        {"too wide", {300, 100, 2020, 300}, {left}, {left}, {0, 100, 2020, 300}},
        {"over the bottom right", {1800, 1000, 400, 300}, {left}, {left}, {1520, 780, 400, 300}},
        {"at the second monitor's left edge",
         {1920, 0, 400, 300},
         {left, right},
         {left, right},
         {1920, 0, 400, 300}},
        {"second monitor kept", {3000, 900, 400, 300}, {left, right}, {left, right}, {2800, 724, 400, 300}},
        {"on no monitor", {-900, -500, 400, 300}, {left}, {left}, {0, 0, 400, 300}},
    };
    for (const Case& c : cases) {
        DesktopWindow w;
        w.rect = c.saved;
        w.screens = c.screensThen;
        EXPECT_EQ(storeAndReopen(w, c.screensNow).rect, c.expected) << c.what;
    }
}

// Storing briefly makes the window normal to take its normal bounds, then restores minimised;
// reopening gives the minimised state with those bounds.
TEST_F(WindowSize, MinimisedKeepsItsNormalBounds) {
    DesktopWindow w;
    w.rect = {200, 150, 500, 400};
    w.state = TWindowState::wsMinimized;
    const DesktopWindow after = storeAndReopen(w, {{0, 0, 1920, 1080}});
    // The window was normal for the moment of taking its bounds.
    EXPECT_EQ(w.stateChanges, (std::vector<TWindowState>{TWindowState::wsNormal, TWindowState::wsMinimized}));
    EXPECT_EQ(w.state, TWindowState::wsMinimized);
    EXPECT_EQ(after.state, TWindowState::wsMinimized);
    EXPECT_EQ(after.rect, (ScreenRect{200, 150, 500, 400}));
}

// A maximised window is restored by an asynchronous maximise request; the stored bounds are not
// applied, so the default 400×300 at 0,0 stays.
TEST_F(WindowSize, MaximisedIsAskedForAndBoundsAreLeft) {
    DesktopWindow w;
    w.rect = {0, 0, 1920, 1080};
    w.state = TWindowState::wsMaximized;
    const DesktopWindow after = storeAndReopen(w, {{0, 0, 1920, 1080}});
    EXPECT_TRUE(after.maximizeRequested);
    EXPECT_EQ(after.rect, (ScreenRect{0, 0, 400, 300}));
}

TEST_F(WindowSize, PositionOrSizeOnly) {
    DesktopWindow w;
    w.rect = {100, 100, 640, 480};
    {
        tPgIniFile ini(iniName);
        TSize(&w).WriteToPgIni(ini, "FrmDiag", "");
    }
    DesktopWindow after;
    const tPgIniFile ini(iniName);
    TSize size(&after);
    // With MemSize off only the position is read back; the size stays 400×300.
    size.MemSize = false;
    size.ReadFromPgIni(ini, "FrmDiag", "");
    EXPECT_EQ(after.rect, (ScreenRect{100, 100, 400, 300}));
}

// Without an owner nothing is written or read, and the monitor index is -1.
TEST_F(WindowSize, WithoutAnOwnerNothingHappens) {
    tPgIniFile ini(iniName);
    TSize size(nullptr);
    size.WriteToPgIni(ini, "FrmDiag", "");
    size.ReadFromPgIni(ini, "FrmDiag", "");
    EXPECT_TRUE(ini.Sections().empty());
    EXPECT_EQ(size.GetMonitorIndex4Form(), -1);
}

TEST_F(WindowSize, QtWindowComesBackWhereItWas) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    {
        QWidget w;
        w.setObjectName(QStringLiteral("FrmDiag"));
        WindowSizeMemory memory(w);
        memory.setIniName([this] { return iniName; });
        w.resize(300, 200);
        memory.ReadFromPgIni();  // first start: centred
        // On first start the 300×200 widget is centred on the real primary screen, e.g. at 810,440
        // on 1920×1080.
        EXPECT_EQ(w.pos(), QPoint((screen.width() - 300) / 2, (screen.height() - 200) / 2));
        w.show();
        w.move(20, 30);
        w.resize(320, 210);
        memory.WriteToPgIni();
    }
    const tPgIniFile ini(iniName);
    // The section name is built from the real primary screen, as TSize builds it.
    const std::string section =
        "FrmDiag_" + std::to_string(screen.width()) + "X" + std::to_string(screen.height());
    EXPECT_EQ(ini.ReadInteger(section, "_W", 0), 320);
    QWidget w;
    w.setObjectName(QStringLiteral("FrmDiag"));
    WindowSizeMemory memory(w);
    memory.setIniName([this] { return iniName; });
    memory.ReadFromPgIni();
    w.show();
    // The reopened widget takes the size and position it had when it was written, not the
    // defaults.
    EXPECT_EQ(w.geometry().size(), QSize(320, 210));
    EXPECT_EQ(w.pos(), QPoint(20, 30));
}

// TFrmDiag saves its place when closed; one created and destroyed without ever showing writes no
// section.
TEST_F(WindowSize, DiagnosticWindowKeepsItsPlaceOnClose) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const std::string section =
        "FrmDiag_" + std::to_string(screen.width()) + "X" + std::to_string(screen.height());
    {
        TFrmDiag never;
        never.setPlaceIni([this] { return iniName; });
    }
    // A window never shown leaves the stored place alone.
    EXPECT_FALSE(tPgIniFile(iniName).SectionExists(section));
    TFrmDiag diag;
    diag.setPlaceIni([this] { return iniName; });
    diag.show();
    diag.move(12, 34);
    diag.close();
    const tPgIniFile ini(iniName);
    EXPECT_EQ(ini.ReadInteger(section, "_L", -1), 12);
    EXPECT_EQ(ini.ReadInteger(section, "_T", -1), 34);
}

}  // namespace
}  // namespace quorix
