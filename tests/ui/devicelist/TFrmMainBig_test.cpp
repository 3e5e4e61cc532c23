#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <filesystem>
#include <stdexcept>

#include "engine/datamodule/TD.h"
#include "engine/outputs/ExcelOutput.h"
#include "foundation/Clock.h"
#include "foundation/PgIniFile.h"
#include "foundation/RecordingPoster.h"
#include "foundation/language/LanguageEngine.h"
#include "platform/ant/AntNetworkKey.h"
#include "sim/ant/AntStickSimulator.h"
#include "sim/ftdi/SimFtBus.h"
#include "tests/ui/WindowFit.h"
#include "tests/ui/devicelist/DeviceListFixture.h"
#include "tests/ui/language/LanguageFixture.h"
#include "tests/ui/settings/SettingsFixture.h"
#include "tests/ui/support/ScreenChecks.h"
#include "ui/app/DeviceListWiring.h"
#include "ui/devicelist/TFrmMainBig.h"
#include "ui/language/TMultiLang.h"
#include "ui/runtime/QtMainLoop.h"
#include "ui/settings/TFrmPW.h"
#include "ui/widgets/LedLamp.h"
#include "ui_TFrmPW.h"

namespace quorix {
namespace {

using TFrmMainBigTest = test::DeviceListTest;

TEST_F(TFrmMainBigTest, EveryDeviceGetsARowInViewPosOrder) {
    bus.plug("FT000001", "KZ-I");
    bus.plug("FT000002", "Opto");
    bus.plug("FT000003", "25GXu");
    auto d = makeD();
    TFrmMainBig w;
    w.setProgramDir(programDir());
    w.FormCreate();
    w.GetDevices();
    ASSERT_EQ(w.LstViewDevices().size(), 3u);
    EXPECT_EQ(w.LstViewDevices()[0]->LblDevice->text().toStdString(), d->LstDevices.At(0).PortName());

    // ViewPos 2, 0, 2: the second device first, then the first, then the third.
    d->LstDevices.At(0).ViewPos = 2;
    d->LstDevices.At(1).ViewPos = 0;
    d->LstDevices.At(2).ViewPos = 2;
    w.SortViewDevices();
    EXPECT_EQ(rowDevices(w), (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(d->LstDevices.At(0).LstViewIndex, 1);

    // A refresh by device number reaches that device's row, wherever it is.
    d->LstDevices.At(0).ActMesswertStr = "12.50";
    w.RefreshMwStr(0);
    EXPECT_EQ(w.LstViewDevices()[1]->PnlMw->text(), QStringLiteral("12.50 "));
    EXPECT_EQ(w.LstViewDevices()[0]->PnlMw->text(), QString());

    // After a rebuild the rows are bound by device number again.
    w.ActualizeViewDevices();
    for (const auto& r : w.LstViewDevices())
        EXPECT_EQ(r->LblDevice->text().toStdString(), d->LstDevices.At(r->LstDeviceIndex).PortName());
}

// A window as wide as a row beside the vertical scroll bar shows the rows
// without a horizontal scroll bar; a narrower one scrolls them sideways, and
// the column titles move with them.
TEST_F(TFrmMainBigTest, TheRowsFitTheWindowAndTheHeaderScrollsWithThem) {
    bus.plug("FT000001", "Opto");
    bus.plug("FT000002", "Opto");
    auto d = makeD();
    TFrmMainBig w;
    w.setProgramDir(programDir());
    w.FormCreate();
    w.GetDevices();
    ASSERT_EQ(w.LstViewDevices().size(), 2u);
    auto* rows = w.findChild<QScrollArea*>(QStringLiteral("ScrollBox"));
    ASSERT_NE(rows, nullptr);
    const tPnlViewDevice& first = *w.LstViewDevices()[0];
    const int fits =
        first.Panel->width() + 2 * rows->frameWidth() + rows->verticalScrollBar()->sizeHint().width();
    w.resize(fits, 600);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QApplication::processEvents();
    EXPECT_FALSE(rows->horizontalScrollBar()->isVisible())
        << "window " << w.width() << ", row " << first.Panel->width();

    w.resize(900, 600);
    QApplication::processEvents();
    ASSERT_TRUE(rows->horizontalScrollBar()->isVisible());
    auto* title = w.findChild<QLabel*>(QStringLiteral("LblHdrName"));
    ASSERT_NE(title, nullptr);
    const auto x = [&](const QWidget* c) { return c->mapTo(&w, QPoint(0, 0)).x(); };
    const int apart = x(title) - x(first.LblName);
    rows->horizontalScrollBar()->setValue(200);
    QApplication::processEvents();
    EXPECT_EQ(x(title) - x(first.LblName), apart);
    EXPECT_LT(x(first.LblName), 120);
}

// Selecting a row (a click, a double-click, the next row) scrolls the list
// up or down to show it, never sideways: in a window narrower than a row the
// columns the operator looks at (the port, the status) stay where they were.
TEST_F(TFrmMainBigTest, SelectingARowScrollsTheListOnlyUpOrDown) {
    for (int i = 1; i <= 6; ++i) bus.plug("FT00000" + std::to_string(i), "Opto");
    auto d = makeD();
    TFrmMainBig w;
    std::vector<int> opened;
    w.setShowEditDevice([&](int device) { opened.push_back(device); });
    w.setProgramDir(programDir());
    w.FormCreate();
    w.GetDevices();
    ASSERT_EQ(w.LstViewDevices().size(), 6u);
    d->Settings.IsSuperUser = true;
    auto* rows = w.findChild<QScrollArea*>(QStringLiteral("ScrollBox"));
    ASSERT_NE(rows, nullptr);
    w.resize(900, 400);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QApplication::processEvents();
    QScrollBar& sideways = *rows->horizontalScrollBar();
    QScrollBar& upDown = *rows->verticalScrollBar();
    ASSERT_TRUE(sideways.isVisible()) << "the window is as wide as a row";
    ASSERT_TRUE(upDown.isVisible()) << "the window is as high as the rows";
    const auto& row = [&](int i) { return *w.LstViewDevices()[static_cast<std::size_t>(i)]; };
    // A control's place in the rows' view.
    const auto inView = [&](const QWidget* c) {
        const QRect r(c->mapTo(rows->viewport(), QPoint(0, 0)), c->size());
        return rows->viewport()->rect().contains(r);
    };

    struct Case {
        const char* name;
        int sidewaysBefore;
        std::function<void()> select;
        int selected;
    };
    const Case cases[] = {
        {"double-click", 0, [&] { QTest::mouseDClick(row(0).LblDevice, Qt::LeftButton); }, 0},
        {"click", 0, [&] { QTest::mouseClick(row(1).LblName, Qt::LeftButton); }, 1},
        {"next row below the view", 0, [&] { w.PnlViewSelect(5); }, 5},
        {"first row above the view, the list scrolled sideways by the operator", 150,
         [&] { w.MItNaechsterClick(); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sideways.setValue(c.sidewaysBefore);
        QApplication::processEvents();
        c.select();
        QApplication::processEvents();
        EXPECT_EQ(w.SelectedViewDevice, c.selected);
        EXPECT_EQ(sideways.value(), c.sidewaysBefore);
        const QRect panel(row(c.selected).Panel->mapTo(rows->viewport(), QPoint(0, 0)),
                          row(c.selected).Panel->size());
        EXPECT_GE(panel.top(), 0);
        EXPECT_LE(panel.bottom(), rows->viewport()->height() - 1);
        if (c.sidewaysBefore == 0) {
            EXPECT_TRUE(inView(row(c.selected).LblDevice)) << "the port left the view";
            EXPECT_TRUE(inView(row(c.selected).LblState)) << "the status left the view";
        }
    }
    EXPECT_EQ(opened, std::vector<int>{row(0).LstDeviceIndex}) << "the double-click opens the settings";
}

TEST_F(TFrmMainBigTest, ErrorMessagesAndMissingDevices) {
    bus.plug("FT000001", "KZ-I");
    auto d = makeD();
    TFrmMainBig w;
    w.FormCreate();
    w.GetDevices();
    ASSERT_EQ(w.LstViewDevices().size(), 1u);
    const tPnlViewDevice& row = *w.LstViewDevices()[0];
    d->LstDevices.At(0).SetErrorTxt("Timeout");
    w.RefreshErrorMsg(0, 108);
    EXPECT_EQ(row.LblState->text(), QStringLiteral("Timeout"));
    EXPECT_EQ(row.LedErrState->color(), QColor(Qt::red));
    d->LstDevices.At(0).SetErrorTxt("Warte");
    w.RefreshErrorMsg(0, 1);
    EXPECT_TRUE(row.LedErrState->isFlashing());
    EXPECT_EQ(row.LedErrState->color(), QColor(Qt::green));
    // Numbers outside the set do nothing.
    w.RefreshErrorMsg(5, 108);
    w.RefreshMwStr(-1);

    // The set shrinks without the rows going: the row shows "USB ?".
    d->ClearDevices();
    w.ActualizeViewDevices();
    w.RefreshViewDevice(0);
    EXPECT_EQ(w.LstViewDevices()[0]->LblDevice->text(), QStringLiteral("USB ?"));
}

// A row's text longer than its place (a spreadsheet failure in the state
// line, a spreadsheet or box target) shows its start, cut at its end with
// "…", and the whole text as its tool tip; in the operator's language.
TEST_F(TFrmMainBigTest, ALongStateOrTargetTextIsCutAtItsEndAndWholeInTheToolTip) {
    bus.plug("FT000001", "Opto");
    bus.plug("FT000002", "Opto");
    test::LanguageFolders folders;
    folders.copyShipped("Deutsch");
    tLanguageEngine engine(folders.places());
    TMultiLang multiLang(engine);
    multiLang.DoInit();
    auto d = makeD();
    TFrmMainBig w;
    w.setMultiLang(&multiLang);
    w.FormCreate();
    w.GetDevices();
    ASSERT_EQ(w.LstViewDevices().size(), 2u);
    tDevice& toBook = d->LstDevices.At(0);
    d->XlsGlobSlct = false;  // the gauge's own workbook
    toBook.MwZielAppl = zaExcel;
    toBook.MwXlsZielVorlageSlct = false;
    toBook.MwXlsZielFile = "Messprotokoll_Wareneingang_Lieferant_Zorv_Messplatz_3_Dezember_2026.xls";
    tDevice& toBox = d->LstDevices.At(1);
    d->Settings.VirtualComActive[2] = true;
    d->Settings.VirtualCom[2] = 3;
    d->VirtualComCreated[2] = true;
    toBox.MwZielAppl = zaBox;
    toBox.MwBoxZielTypeIdx = 2;
    toBox.MwBoxChannel[2] = 12;
    w.ActualizeViewDevices();
    showAt(w, 1420, 320);
    const tPnlViewDevice& bookRow = *w.RowOfDevice(0);
    const tPnlViewDevice& boxRow = *w.RowOfDevice(1);
    ASSERT_TRUE(
        boxRow.LblDest->text().startsWith(QStringLiteral("Virtuelle Interfacebox: COM 3 / Vex60 Zorv-Box")))
        << boxRow.LblDest->text().toStdString();

    // The spreadsheet did not take the value: the engine's failure text.
    toBook.SetErrorTxt(
        "Tabellenkalkulation: der Messwert wurde nicht geschrieben, die Arbeitsmappe "
        "antwortet nicht");
    w.RefreshErrorMsg(0, kErrExcel);
    QApplication::processEvents();
    test::expectCutAtTheEnd(*bookRow.LblState);
    test::expectCutAtTheEnd(*bookRow.LblDest);
    // Whatever fits stays whole; nothing is cut without its mark.
    test::expectWhatAPersonChecks(w);
    d->ClearDevices();
}

TEST_F(TFrmMainBigTest, SelectionWrapsAndFollowsClicks) {
    bus.plug("FT000001", "KZ-I");
    bus.plug("FT000002", "Opto");
    bus.plug("FT000003", "25GXu");
    auto d = makeD();
    TFrmMainBig w;
    w.FormCreate();
    w.GetDevices();
    w.show();
    ASSERT_EQ(w.LstViewDevices().size(), 3u);
    w.PnlViewSelect(2);
    w.MItNaechsterClick();
    EXPECT_EQ(w.SelectedViewDevice, 0);
    w.MItVorigerClick();
    EXPECT_EQ(w.SelectedViewDevice, 2);
    QTest::mouseClick(w.LstViewDevices()[1]->LblName, Qt::LeftButton);
    EXPECT_EQ(w.SelectedViewDevice, 1);
    EXPECT_EQ(w.LstViewDevices()[1]->Panel->palette().color(QPalette::Window), QColor(255, 100, 100));
    EXPECT_EQ(w.LstViewDevices()[0]->Panel->palette().color(QPalette::Window), QColor(214, 207, 207));
}

TEST_F(TFrmMainBigTest, ARowButtonCommandsTheDeviceOfItsRow) {
    bus.plug("FT000001", "Opto Duplex");
    auto d = makeD();
    TFrmMainBig w;
    w.FormCreate();
    w.GetDevices();
    ASSERT_EQ(w.LstViewDevices().size(), 1u);
    tDevice& dev = d->LstDevices.At(0);
    ASSERT_TRUE(dev.CanNullen());
    dev.Binding(dfNullen).Fkt = affTimerOrButton;
    dev.IsOpen = true;
    w.RefreshViewDevice(0);
    w.show();
    const tPnlViewDevice& row = *w.LstViewDevices()[0];
    QPushButton* zero = row.Buttons[0];
    ASSERT_EQ(zero->parentWidget(), row.PnlAdditionals);
    EXPECT_TRUE(row.PnlAdditionals->isVisible());
    EXPECT_EQ(row.Buttons[2]->parentWidget(), row.PnlWerkzeug);
    QTest::mouseClick(zero, Qt::LeftButton);
    EXPECT_EQ(dev.NextAction.load(), daNullen);
    dev.NextAction = daNone;
    // Not connected: the buttons are there but disabled.
    dev.IsOpen = false;
    w.RefreshViewDevice(0);
    EXPECT_FALSE(zero->isEnabled());
}

// The left button pressed on `w`, moved by `dy` pixels and let go.
void dragBy(QWidget* w, int dy, bool release = true) {
    const QPointF local(5, 5);
    const QPointF global = w->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    const QPointF movedGlobal = global + QPointF(0, dy);
    QMouseEvent move(QEvent::MouseMove, local + QPointF(0, dy), movedGlobal, Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(w, &move);
    if (!release) return;
    QMouseEvent up(QEvent::MouseButtonRelease, local + QPointF(0, dy), movedGlobal, Qt::LeftButton,
                   Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &up);
}

TEST_F(TFrmMainBigTest, DraggingARowAboveTheFirstPutsItFirst) {
    bus.plug("FT000001", "KZ-I");
    bus.plug("FT000002", "Opto");
    bus.plug("FT000003", "25GXu");
    auto d = makeD();
    TFrmMainBig w;
    w.FormCreate();
    w.GetDevices();
    showAt(w, 1420, 400);
    ASSERT_EQ(w.LstViewDevices().size(), 3u);
    const auto order = [&] { return rowDevices(w); };
    QFrame* third = w.LstViewDevices()[2]->Panel;
    const int top = third->y();

    // Five pixels are no drag; six start one (and a short drop keeps the order).
    dragBy(w.LstViewDevices()[2]->LblName, -5, false);
    EXPECT_EQ(third->y(), top);
    dragBy(w.LstViewDevices()[2]->LblName, -6, false);
    EXPECT_EQ(third->y(), top - 6);
    dragBy(w.LstViewDevices()[2]->LblName, -6);
    QCoreApplication::processEvents();
    EXPECT_EQ(order(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(w.SelectedViewDevice, 2);

    // Dropped above the first row: first, and selected.
    dragBy(w.LstViewDevices()[2]->LblName, -(top + 10));
    EXPECT_EQ(order(), (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(w.SelectedViewDevice, 0);
    EXPECT_LT(d->LstDevices.At(2).ViewPos, d->LstDevices.At(0).ViewPos);
}

TEST_F(TFrmMainBigTest, WithoutTheHookKeysOfTheProgramsWindowsRequestValues) {
    bus.plug("FT000001", "Opto Duplex");
    bus.plug("FT000002", "Opto");
    auto d = makeD();
    ASSERT_FALSE(d->ZorvFxHookOk);
    TFrmMainBig w;
    w.FormCreate();
    w.GetDevices();
    w.show();
    w.activateWindow();
    ASSERT_EQ(w.LstViewDevices().size(), 2u);
    tDevice& f5 = d->LstDevices.At(0);
    f5.Binding(dfAnforder) = {affKeyb, 5, {}};  // F5
    tDevice& right = d->LstDevices.At(1);
    right.Binding(dfAnforder) = {affKeyb, 16, {}};  // "->"
    f5.IsOpen = true;
    right.IsOpen = true;
    d->ActivateZorvHookTasten();

    QTest::keyClick(&w, Qt::Key_F5);
    EXPECT_NE(f5.NextAction.load(), daNone);
    EXPECT_EQ(right.NextAction.load(), daNone);
    f5.NextAction = daNone;

    // An arrow key in an input field moves its cursor and requests nothing.
    QLineEdit field;
    field.show();
    QTest::keyClick(&field, Qt::Key_Right);
    EXPECT_EQ(right.NextAction.load(), daNone);
    QTest::keyClick(&w, Qt::Key_Right);
    EXPECT_NE(right.NextAction.load(), daNone);
}

TEST_F(TFrmMainBigTest, ACablePluggedInOrPulledOutChangesTheRowsAtTheNextTick) {
    auto first = bus.plug("FT000001", "Opto");
    auto d = makeD();
    TFrmMainBig w;
    w.FormCreate();
    w.GetDevices();
    w.SetHardwareWatch(true);
    EXPECT_TRUE(w.TimerSrchDevices.isActive());
    ASSERT_EQ(w.LstViewDevices().size(), 1u);
    // One USB device: the header says so in the singular.
    EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("LblHdrUSB"))->text(), QStringLiteral("~USB-Gerät"));

    auto second = bus.plug("FT000002", "25GXu");
    // A dialog is open: the change waits for it.
    w.DoSrchDevices = false;
    w.TimerSrchDevicesTimer();
    EXPECT_EQ(w.LstViewDevices().size(), 1u);
    w.DoSrchDevices = true;
    w.TimerSrchDevicesTimer();
    ASSERT_EQ(w.LstViewDevices().size(), 2u);
    EXPECT_EQ(d->LstDevices.Count(), 2);
    EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("LblUSB"))->text(), QStringLiteral("2"));
    EXPECT_TRUE(w.TimerSrchDevices.isActive());
    w.TimerSrchDevicesTimer();  // nothing changed since
    EXPECT_EQ(w.Watch().builtWith().ft, 2);

    bus.unplug(first);
    w.TimerSrchDevicesTimer();
    ASSERT_EQ(w.LstViewDevices().size(), 1u);
    EXPECT_EQ(w.LstViewDevices()[0]->LblIntf->text(), QStringLiteral("25GXu"));
    d->ClearDevices();
}

TEST_F(TFrmMainBigTest, AStationSavedFromTheMenuAndLoadedAgainGivesTheSameRows) {
    bus.plug("FT000001", "Opto");
    bus.plug("FT000002", "25GXu");
    auto d = makeD();
    TFrmMainBig w;
    const std::string file = dataDir() + "line4.qzc";
    w.setChooseFile([&](bool) { return QString::fromStdString(file); });
    w.FormCreate();
    w.GetDevices();
    d->LstDevices.At(0).DeviceName = "Bore gauge";
    d->LstDevices.At(1).DeviceName = "Depth gauge";
    w.findChild<QAction*>(QStringLiteral("MItSpeichernAls"))->trigger();
    EXPECT_EQ(d->Settings.QzcFileName, file);
    ASSERT_TRUE(std::filesystem::exists(file));

    d->LstDevices.At(0).DeviceName = "changed";
    w.findChild<QAction*>(QStringLiteral("MItLaden"))->trigger();
    ASSERT_EQ(w.LstViewDevices().size(), 2u);
    std::vector<std::string> names;
    for (const auto& r : w.LstViewDevices()) names.push_back(r->LblName->text().toStdString());
    EXPECT_EQ(names, (std::vector<std::string>{"Bore gauge", "Depth gauge"}));
    EXPECT_NE(w.windowTitle().indexOf(QStringLiteral("(line4.qzc)")), -1);
    EXPECT_TRUE(w.DoSrchDevices);
    d->ClearDevices();
}

TEST_F(TFrmMainBigTest, TheLockDisablesSavingAndNoSrchHidesAutoRefresh) {
    auto d = makeD();
    d->Settings.IsSuperUser = false;
    d->Flags.NoSrch = true;
    TFrmMainBig w;
    w.FormCreate();
    EXPECT_FALSE(w.findChild<QAction*>(QStringLiteral("MItSpeichern"))->isEnabled());
    EXPECT_FALSE(w.findChild<QAction*>(QStringLiteral("MItSpeichernAls"))->isEnabled());
    EXPECT_FALSE(w.findChild<QAction*>(QStringLiteral("MItAutoRefresh"))->isVisible());
    d->Settings.IsSuperUser = true;
    w.Menu().EnabMenuItems();
    EXPECT_TRUE(w.findChild<QAction*>(QStringLiteral("MItSpeichern"))->isEnabled());
}

TEST_F(TFrmMainBigTest, TheTimerImageSwitchesTheRequestTimerOfAnAnsweringGauge) {
    bus.plug("FT000001", "Opto");
    auto d = makeD();
    TFrmMainBig w;
    w.FormCreate();
    w.GetDevices();
    tDevice& dev = d->LstDevices.At(0);
    dev.Binding(dfAnforder).Fkt = affTimerOrButton;
    dev.AnforderTicksTimer = 2000;
    w.RefreshViewDevice(0);
    w.show();
    QLabel* timer = w.LstViewDevices()[0]->ImgTimer;
    ASSERT_TRUE(timer->isVisible());

    // Not answering: the timer stays off.
    QTest::mouseClick(timer, Qt::LeftButton);
    EXPECT_FALSE(dev.TimerAnforderActive.load());

    dev.IsOpen = true;
    QTest::mouseClick(timer, Qt::LeftButton);
    EXPECT_TRUE(dev.TimerAnforderActive.load());
    w.TimerDeactivate(0);
    EXPECT_FALSE(dev.TimerAnforderActive.load());

    // The global switch runs the gauges whose start and stop is the button too.
    dev.Binding(dfStartStop).Fkt = affTimerOrButton;
    w.TimersActivate(true);
    EXPECT_TRUE(dev.TimerAnforderActive.load());
    w.TimersActivate(false);
    EXPECT_FALSE(dev.TimerAnforderActive.load());
    dev.IsOpen = false;
}

TEST_F(TFrmMainBigTest, AnUnknownFootSwitchAddsASelectedRowOnlyWhileUnlocked) {
    bus.plug("FT000001", "Opto");
    auto d = makeD();
    TFrmMainBig w;
    w.FormCreate();
    w.GetDevices();
    d->LstDevices.At(0).ViewPos = 100;  // the gauge sorts after a new switch
    d->Settings.IsSuperUser = false;
    w.HandleSteuteMessage(0x10, 0x123456);
    EXPECT_EQ(d->LstDevices.Count(), 1);

    d->Settings.IsSuperUser = true;
    w.HandleSteuteMessage(0x10, 0x123456);
    ASSERT_EQ(d->LstDevices.Count(), 2);
    ASSERT_EQ(w.LstViewDevices().size(), 2u);
    const tPnlViewDevice& selected = *w.LstViewDevices()[static_cast<std::size_t>(w.SelectedViewDevice)];
    EXPECT_EQ(selected.LstDeviceIndex, 1);
    // Known now: a second telegram adds nothing.
    w.HandleSteuteMessage(0x10, 0x123456);
    EXPECT_EQ(d->LstDevices.Count(), 2);

    // The receiver goes: the switch's row says so in red.
    w.HandleSteuteError(1);
    EXPECT_EQ(selected.LblState->text().toStdString(), d->Texts.StrErrSteute);
    EXPECT_EQ(selected.LedErrState->color(), QColor(Qt::red));
    w.HandleSteuteError(0);
    EXPECT_EQ(selected.LblState->text(), QStringLiteral("OK"));
    d->ClearDevices();
}

TEST_F(TFrmMainBigTest, TheSettingsDialogOpensOnlyUnlockedAndOnceAtATime) {
    bus.plug("FT000001", "Opto");
    auto d = makeD();
    TFrmMainBig w;
    std::vector<int> opened;
    bool throwInDialog = false;
    w.setShowEditDevice([&](int device) {
        opened.push_back(device);
        // The watch stays away while the dialog is open, and a second
        // request for the dialog meanwhile does nothing.
        EXPECT_FALSE(w.DoSrchDevices);
        w.EditDeviceClick();
        if (throwInDialog) throw std::runtime_error("dialog failed");
    });
    w.FormCreate();
    w.GetDevices();
    w.show();

    // The dialog opens from the main loop, once the click has been
    // delivered.
    d->Settings.IsSuperUser = false;
    QTest::mouseDClick(w.LstViewDevices()[0]->LblName, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(opened.empty());

    d->Settings.IsSuperUser = true;
    QTest::mouseDClick(w.LstViewDevices()[0]->LblName, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(opened, std::vector<int>{0});
    EXPECT_TRUE(w.DoSrchDevices);

    // Return typed into the window opens the dialog too; Return that
    // chooses an item of an open menu does not.
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(w.LstViewDevices()[0]->LblName, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(opened, (std::vector<int>{0, 0}));
    QMenu menu(&w);
    bool chosen = false;
    menu.addAction(QStringLiteral("Item"), [&] { chosen = true; });
    menu.popup(w.mapToGlobal(QPoint(10, 10)));
    menu.setActiveAction(menu.actions().front());
    QTest::keyClick(&menu, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_TRUE(chosen);
    EXPECT_EQ(opened.size(), 2u);

    throwInDialog = true;
    EXPECT_THROW(w.EditDeviceClick(), std::runtime_error);
    EXPECT_FALSE(w.Actions().Editing());
    EXPECT_TRUE(w.DoSrchDevices);
}

TEST_F(TFrmMainBigTest, TheRadioSymbolConnectsAndDisconnectsAnAntGauge) {
    sim::AntStickSimulator stick;
    ::setenv("QUORIX_ANT_DEVICES", stick.devicePath().c_str(), 1);
    auto d = makeD(true);
    TFrmMainBig w;
    w.FormCreate();
    w.GetDevices();
    ASSERT_EQ(d->AntUsbStickCount, 1);
    ASSERT_TRUE(d->CreateNewAntDevice()) << d->LastCreateError;
    w.ActualizeViewDevices();
    const int ant = d->LstDevices.Count() - 1;
    tDevice& g = d->LstDevices.At(ant);
    if (g.TypeID == 0) g.TypeID = 5;  // a gauge type, as its first answer would tell
    ASSERT_FALSE(g.IsOpen.load());
    w.show();
    const auto rowOfAnt = [&]() -> const tPnlViewDevice& {
        for (const auto& r : w.LstViewDevices())
            if (r->LstDeviceIndex == ant) return *r;
        throw std::runtime_error("no row");
    };
    QTest::mouseClick(rowOfAnt().ImgIntfType, Qt::LeftButton);
    EXPECT_TRUE(g.IsOpen.load());
    QTest::mouseClick(rowOfAnt().ImgIntfType, Qt::LeftButton);
    EXPECT_FALSE(g.IsOpen.load());

    // Added from the menu: selected by its number and its dialog opened.
    std::vector<int> edited;
    w.setShowEditDevice([&](int device) { edited.push_back(device); });
    w.findChild<QAction*>(QStringLiteral("MItAddAnt"))->trigger();
    ASSERT_EQ(d->LstDevices.Count(), ant + 2);
    EXPECT_EQ(edited, std::vector<int>{ant + 1});
    EXPECT_EQ(w.LstViewDevices()[static_cast<std::size_t>(w.SelectedViewDevice)]->LstDeviceIndex, ant + 1);
    EXPECT_TRUE(w.DoSrchDevices);

    // The radio button's switch: every ANT gauge selected to be open.
    g.AntDevice_->OpenSelected = true;
    w.RFsActivate(true, false);
    EXPECT_TRUE(g.IsOpen.load());
    w.RFsActivate(false, false);
    EXPECT_FALSE(g.IsOpen.load());
    d->ClearDevices();
    d->FreeAllAntUsbSticks_();
    ::unsetenv("QUORIX_ANT_DEVICES");
}

TEST_F(TFrmMainBigTest, AnAntStickPluggedInIsBuiltAtTheNextTick) {
    sim::AntStickSimulator stick;
    ::unsetenv("QUORIX_ANT_DEVICES");
    auto d = makeD(true);
    TFrmMainBig w;
    w.FormCreate();
    w.GetDevices();
    EXPECT_EQ(d->AntUsbStickCount, 0);
    ::setenv("QUORIX_ANT_DEVICES", stick.devicePath().c_str(), 1);
    w.TimerSrchDevicesTimer();
    EXPECT_EQ(d->AntUsbStickCount, 1);
    EXPECT_EQ(w.Watch().builtWith().ant, 1);
    d->ClearDevices();
    d->FreeAllAntUsbSticks_();
    ::unsetenv("QUORIX_ANT_DEVICES");
}

// The lock through the program's own code-word dialog: the menu item opens
// it, the dialog checks the entry and stores the state, the menu follows.
TEST_F(TFrmMainBigTest, LockWithANewWordUnlockWithItOrTheMasterWord) {
    std::filesystem::create_directories(programDir());
    test::writeBytes(programDir() + "Installation.INI", "[CodeWord]\r\nMasterCodeWord=7310\r\n");
    auto d = makeD();
    ASSERT_TRUE(d->Install.IsMasterCodeWord("7310"));
    TFrmMainBig w;
    WireDeviceListDialogs(w, {});
    w.FormCreate();
    QAction* lock = w.findChild<QAction*>(QStringLiteral("MItPasswort"));
    QAction* save = w.findChild<QAction*>(QStringLiteral("MItSpeichern"));
    ASSERT_TRUE(d->Settings.IsSuperUser);
    const auto lockWith = [&](const QString& word) {
        test::whenShown<TFrmPW>([&w, word](TFrmPW& form) {
            EXPECT_FALSE(w.DoSrchDevices) << "no rebuild while the dialog is open";
            QTest::keyClicks(form.ui().EdtKeyword, word);
            QTest::keyClicks(form.ui().EdtRepeat, word);
            QTest::mouseClick(form.ui().BtnAktivieren, Qt::LeftButton);
        });
        lock->trigger();
    };
    const auto liftWith = [&](const QString& word) {
        test::whenShown<TFrmPW>([word](TFrmPW& form) {
            if (!word.isEmpty()) {
                QTest::keyClicks(form.ui().EdtKeyword, word);
                QTest::mouseClick(form.ui().BtnAufheben, Qt::LeftButton);
            }
            // A wrong word leaves the dialog open; the operator gives up.
            if (form.isVisible()) form.reject();
        });
        lock->trigger();
    };

    lockWith(QStringLiteral("4711"));
    EXPECT_FALSE(d->Settings.IsSuperUser);
    EXPECT_FALSE(save->isEnabled());
    liftWith(QStringLiteral("1234"));  // wrong: the lock stays on
    EXPECT_FALSE(d->Settings.IsSuperUser);
    liftWith(QString());  // cancelled
    EXPECT_FALSE(d->Settings.IsSuperUser);
    EXPECT_FALSE(save->isEnabled());
    liftWith(QStringLiteral("7310"));  // the master word
    EXPECT_TRUE(d->Settings.IsSuperUser);
    EXPECT_TRUE(save->isEnabled());
    EXPECT_TRUE(w.DoSrchDevices);

    lockWith(QStringLiteral("4712"));
    EXPECT_FALSE(d->Settings.IsSuperUser);
    liftWith(QStringLiteral("4712"));  // the user's own word
    EXPECT_TRUE(d->Settings.IsSuperUser);
    // The state is in the program INI: a data module made anew reads it.
    lockWith(QStringLiteral("4713"));
    d.reset();
    d = makeD();
    EXPECT_FALSE(d->Settings.IsSuperUser);
}

// A row dragged up or down by whole rows lands where it was dropped, for
// every pair of places.
TEST_F(TFrmMainBigTest, ADraggedRowLandsWhereItWasDroppedUpAndDown) {
    for (const char* serial : {"FT000001", "FT000002", "FT000003", "FT000004"}) bus.plug(serial, "Opto");
    auto d = makeD();
    TFrmMainBig w;
    w.FormCreate();
    w.GetDevices();
    showAt(w, 1420, 600);
    ASSERT_EQ(w.LstViewDevices().size(), 4u);
    const auto order = [&] { return rowDevices(w); };
    for (int from = 0; from < 4; ++from) {
        for (int to = 0; to < 4; ++to) {
            for (int i = 0; i < 4; ++i) d->LstDevices.At(i).ViewPos = i;
            w.SortViewDevices();
            QCoreApplication::processEvents();
            const int pitch = w.LstViewDevices()[1]->Panel->y() - w.LstViewDevices()[0]->Panel->y();
            dragBy(w.LstViewDevices()[static_cast<std::size_t>(from)]->LblName, (to - from) * pitch);
            std::vector<int> expected{0, 1, 2, 3};
            expected.erase(expected.begin() + from);
            expected.insert(expected.begin() + to, from);
            EXPECT_EQ(order(), expected) << from << " -> " << to;
            EXPECT_EQ(w.SelectedViewDevice, to) << from << " -> " << to;
        }
    }
    d->ClearDevices();
}

// The rows rebuilt while the button is still held on a row: the drag has
// no row any more, the mouse moves on harmlessly.
TEST_F(TFrmMainBigTest, ARebuildWhileARowIsHeldEndsTheDrag) {
    bus.plug("FT000001", "Opto");
    auto second = bus.plug("FT000002", "Opto");
    auto third = bus.plug("FT000003", "Opto");
    auto d = makeD();
    TFrmMainBig w;
    w.FormCreate();
    w.GetDevices();
    showAt(w, 1420, 400);
    QWidget* held = w.LstViewDevices()[2]->LblName;
    const QPointF local(5, 5);
    QMouseEvent press(QEvent::MouseButtonPress, local, held->mapToGlobal(local), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(held, &press);
    bus.unplug(second);
    bus.unplug(third);
    w.TimerSrchDevicesTimer();
    ASSERT_EQ(w.LstViewDevices().size(), 1u);
    QFrame* left = w.LstViewDevices()[0]->Panel;
    const int top = left->y();
    QWidget* target = w.LstViewDevices()[0]->LblName;
    QMouseEvent move(QEvent::MouseMove, local + QPointF(0, 40), target->mapToGlobal(local + QPointF(0, 40)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    EXPECT_EQ(left->y(), top);
    d->ClearDevices();
}

// Without the hook a request key pressed while another is held counts too.
TEST_F(TFrmMainBigTest, ARequestKeyPressedWhileAnotherIsHeldCounts) {
    bus.plug("FT000001", "Opto Duplex");
    bus.plug("FT000002", "Opto");
    auto d = makeD();
    TFrmMainBig w;
    w.FormCreate();
    w.GetDevices();
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    tDevice& f5 = d->LstDevices.At(0);
    f5.Binding(dfAnforder) = {affKeyb, 5, {}};  // F5
    tDevice& f6 = d->LstDevices.At(1);
    f6.Binding(dfAnforder) = {affKeyb, 6, {}};  // F6
    f5.IsOpen = true;
    f6.IsOpen = true;
    d->ActivateZorvHookTasten();
    QTest::keyPress(&w, Qt::Key_F5);
    QTest::keyPress(&w, Qt::Key_F6);
    EXPECT_NE(f5.NextAction.load(), daNone);
    EXPECT_NE(f6.NextAction.load(), daNone);
    QTest::keyRelease(&w, Qt::Key_F6);
    QTest::keyRelease(&w, Qt::Key_F5);
    d->ClearDevices();
}

// The USB lamp blinks only while the watch runs: dark with the switch
// NOSRCH and with "Automatisch aktualisieren" unchecked.
TEST_F(TFrmMainBigTest, TheUsbLampIsDarkWhileTheWatchIsOff) {
    auto d = makeD();
    TFrmMainBig w;
    w.FormCreate();
    auto* lamp = w.findChild<LedLamp*>(QStringLiteral("LedUSB"));
    ASSERT_NE(lamp, nullptr);
    for (const bool noSrch : {true, false}) {
        d->Flags.NoSrch = noSrch;
        d->Settings.AutoRefresh = noSrch;
        w.BlinkUsbLamp();
        EXPECT_FALSE(lamp->isActive()) << noSrch;
    }
    d->Flags.NoSrch = false;
    d->Settings.AutoRefresh = true;
    w.BlinkUsbLamp();
    EXPECT_TRUE(lamp->isActive());
    w.BlinkUsbLamp();
    EXPECT_FALSE(lamp->isActive()) << "it blinks";
}

// "Fenster schliessen" hides the window as its close box does: the program
// goes on, and the window is not marked open for the next start.
TEST_F(TFrmMainBigTest, TheCloseItemHidesTheWindow) {
    auto d = makeD();
    TFrmMainBig w;
    w.FormCreate();
    w.Show();
    ASSERT_TRUE(d->Settings.MainBigIsOpen);
    bool lastClosed = false;
    QObject::connect(qApp, &QGuiApplication::lastWindowClosed, &w, [&] { lastClosed = true; });
    w.findChild<QAction*>(QStringLiteral("MItFensterSchliessen"))->trigger();
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(d->Settings.MainBigIsOpen);
    EXPECT_FALSE(lastClosed);
}

// "Speichern als" over another station's file replaces it: the sections of
// that station this set does not write are gone.
TEST_F(TFrmMainBigTest, SavingAsAnotherStationReplacesItsFile) {
    bus.plug("FT000001", "Opto");
    auto d = makeD();
    const std::string other = dataDir() + "other.qzc";
    test::writeBytes(other,
                     "[DEFAULT]\r\nBThComDeviceCount=2\r\n[COM_2]\r\nDeviceName=Old gauge\r\n"
                     "[BThCom_1]\r\nPort=7\r\n");
    TFrmMainBig w;
    w.setChooseFile([&](bool) { return QString::fromStdString(other); });
    w.FormCreate();
    w.GetDevices();
    w.findChild<QAction*>(QStringLiteral("MItSpeichernAls"))->trigger();
    QCoreApplication::processEvents();
    tPgIniFile ini(other);
    EXPECT_EQ(ini.ReadInteger("DEFAULT", "BThComDeviceCount", -1), 0);
    EXPECT_EQ(ini.ReadString("COM_2", "DeviceName", "<none>"), "<none>");
    EXPECT_EQ(ini.ReadInteger("BThCom_1", "Port", -1), -1);
    EXPECT_EQ(d->Settings.QzcFileName, other);
    d->ClearDevices();
}

// A station file loaded from the menu brings its choice of COM1 and COM2
// with it, without a refresh after.
TEST_F(TFrmMainBigTest, ALoadedStationShowsItsComPortsAtOnce) {
    com12 = {1, 2};
    auto d = makeD();
    TFrmMainBig w;
    const std::string file = dataDir() + "com2only.qzc";
    w.setChooseFile([&](bool) { return QString::fromStdString(file); });
    w.FormCreate();
    d->Settings.ShowCom = {false, true};
    w.GetDevices();
    w.findChild<QAction*>(QStringLiteral("MItSpeichernAls"))->trigger();
    QCoreApplication::processEvents();
    const auto ports = [&] {
        std::vector<int> shown;
        for (int i = 0; i < d->LstDevices.Count(); ++i)
            if (d->LstDevices.At(i).InterfaceType_ == itRS232)
                shown.push_back(d->LstDevices.At(i).Link->PortNumber());
        return shown;
    };
    ASSERT_EQ(ports(), std::vector<int>{2});
    // Another station with both ports was running.
    d->Settings.ShowCom = {true, true};
    w.BtnRefreshClick();
    ASSERT_EQ(ports(), (std::vector<int>{1, 2}));
    w.findChild<QAction*>(QStringLiteral("MItLaden"))->trigger();
    EXPECT_EQ(ports(), std::vector<int>{2});
    EXPECT_EQ(w.LstViewDevices().size(), 1u);
    d->ClearDevices();
}

TEST_F(TFrmMainBigTest, ScreenshotOfTheSimulatedStation) {
    bus.plug("FT000001", "KZ-I");
    bus.plug("FT000002", "Opto");
    bus.plug("FT000003", "25GXu");
    // In the operator's language, as the program shows it.
    test::LanguageFolders folders;
    folders.copyShipped("Deutsch");
    tLanguageEngine engine(folders.places());
    TMultiLang multiLang(engine);
    multiLang.DoInit();
    auto d = makeD();
    TFrmMainBig w;
    w.setMultiLang(&multiLang);
    // The pictures the build made beside the program, when there are any.
    w.setProgramDir(QUORIX_PROGRAM_DIR);
    w.FormCreate();
    w.GetDevices();
    d->LstDevices.At(0).DeviceName = "Bore gauge";
    d->LstDevices.At(0).ActMesswertStr = "12.50";
    w.ActualizeViewDevices();
    w.RefreshMwStr(0);
    w.resize(1420, 320);
    w.show();
    QTest::qWait(50);
    const QString file = QDir::current().absoluteFilePath(QStringLiteral("devicelist.png"));
    ASSERT_TRUE(w.grab().save(file));
    test::expectWhatAPersonChecks(w);
    // Filling the work area, its header's buttons are on the screen.
    test::ExpectFitsWorkArea(w, "FrmMainBig",
                             QSize(test::kWorkAreaWidth, test::kWorkAreaHeight - test::kFrameAllowance));
}

}  // namespace
}  // namespace quorix
