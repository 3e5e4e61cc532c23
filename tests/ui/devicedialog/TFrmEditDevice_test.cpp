// The device settings dialog offscreen with its real widgets over the real
// data module: opening, OK into the station file, Cancel and the close box
// as a full undo, the bounded wait for the worker, the parts' calls.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include "engine/device/DeviceAnswerOps.h"
#include "engine/device/RequestKeys.h"
#include "engine/dispatch/ValueDispatch.h"
#include "engine/outputs/TextFileOutput.h"
#include "platform/spreadsheet/Workbook.h"
#include "platform/spreadsheet/Worksheet.h"
#include "sim/spreadsheet/FakeSpreadsheet.h"
#include "tests/foundation/WaitUntil.h"
#include "tests/ui/WindowFit.h"
#include "tests/ui/devicedialog/EditDeviceDialogFixture.h"
#include "tests/ui/language/ShippedMultiLang.h"
#include "ui/devicedialog/EditDeviceDialogs.h"
#include "ui/devicedialog/params/ParamPages.h"
#include "ui/devicedialog/sections/BindingsTab.h"
#include "ui/devicelist/TFrmMainBig.h"
#include "ui/language/TMultiLang.h"
#include "ui/widgets/TInfoWind.h"
#include "ui_TFrmEditDevice.h"

namespace quorix::test {
namespace {

using namespace std::chrono_literals;

BindingsTab& Bindings(TFrmEditDevice& f) {
    // The part has no meta-object of its own: found by its C++ type.
    for (QWidget* w : f.findChildren<QWidget*>())
        if (auto* tab = dynamic_cast<BindingsTab*>(w)) return *tab;
    throw std::logic_error("no bindings tab");
}

// F6 is the sixth request key.
constexpr int kF6 = 5;

// On a gauge of each wired and radio kind: the request bound to F6, OK, and
// the station file holds it; the shell shows the value target tab.
TEST_F(EditDeviceDialogTest, OkStoresTheBindingInTheStationFile) {
    bus.plug("FT000001", "Opto");
    TD& td = MakeStation(1);
    struct Case {
        const char* name;
        int device;
    };
    const Case cases[] = {
        {"RS-232", rs232Gauge()},
        {"FTDI", deviceOf(itFTD2USB)},
        {"ANT", deviceOf(itANT_)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tDevice& dev = td.LstDevices.At(c.device);
        ASSERT_TRUE(dev.IsGauge());
        const bool ok = Edit(c.device, [&](TFrmEditDevice& f) {
            EXPECT_TRUE(EditDeviceOpen());
            EXPECT_EQ(FrmEditDevice(), &f);
            EXPECT_TRUE(f.ui().PageCtrl->isTabVisible(f.ui().PageCtrl->indexOf(f.ui().TShtZiel)));
            EXPECT_EQ(f.ui().PageCtrl->currentWidget(), f.ui().TShtEinstellungen);
            BindingsTab& b = Bindings(f);
            EXPECT_EQ(f.focusWidget(), b.Row(bAnforder).Type)
                << "the first row has the focus, not " << f.focusWidget()->objectName().toStdString() << " "
                << f.focusWidget()->metaObject()->className();
            EXPECT_TRUE(b.PnlMessgeraet->isVisible());
            EXPECT_FALSE(b.PnlSchalter->isVisible());
            Choose(*b.Row(bAnforder).Type, affKeyb);
            EXPECT_TRUE(b.Row(bAnforder).Taste->isVisible());
            Choose(*b.Row(bAnforder).Taste, kF6);
            QTest::mouseClick(f.ui().BtnOk, Qt::LeftButton);
        });
        EXPECT_TRUE(ok);
        EXPECT_FALSE(EditDeviceOpen());
        EXPECT_EQ(dev.Binding(dfAnforder).Fkt.Load(), affKeyb);
        EXPECT_EQ(dev.Binding(dfAnforder).TasteKeyb, 6);
        EXPECT_EQ(StationValue(dev, "AnforderType"), "1");
        EXPECT_EQ(StationValue(dev, "AnforderTasteKeyb"), "6");
    }
}

// A gauge with two spreadsheet cycles stored: every opening of the dialog
// shows both cycle tabs on the target tab, and each is reachable.
TEST_F(EditDeviceDialogTest, TheCycleTabsShowAtEveryOpening) {
    TD& td = MakeStation();
    const int gauge = rs232Gauge();
    tDevice& dev = td.LstDevices.At(gauge);
    dev.MwZielAppl = zaExcel;
    dev.MwXlsZielCycleCnt = 2;
    dev.MwXlsZielCycle[0] = {"Eins", 1, 1, 5, 0, zsNextCycle};
    dev.MwXlsZielCycle[1] = {"Zwei", 2, 1, 5, 0, zsEnd};
    for (int opening = 1; opening <= 3; ++opening) {
        SCOPED_TRACE(opening);
        Edit(gauge, [&](TFrmEditDevice& f) {
            f.ui().PageCtrl->setCurrentWidget(f.ui().TShtZiel);
            QApplication::processEvents();
            auto* tabs = f.findChild<QTabBar*>(QStringLiteral("TabCtrlXlsCycle"));
            ASSERT_NE(tabs, nullptr);
            EXPECT_TRUE(tabs->isVisible());
            ASSERT_EQ(tabs->count(), 2);
            auto* table = f.findChild<QLineEdit*>(QStringLiteral("EdtXlsZieltable"));
            ASSERT_NE(table, nullptr);
            for (int t = 0; t < 2; ++t) {
                const QRect r = tabs->tabRect(t);
                EXPECT_FALSE(r.isEmpty()) << "tab " << t;
                EXPECT_TRUE(tabs->rect().contains(r.center()))
                    << "tab " << t << " at " << r.x() << "," << r.y() << " " << r.width() << "x" << r.height()
                    << " in " << tabs->width() << "x" << tabs->height();
                QTest::mouseClick(tabs, Qt::LeftButton, {}, r.center());
                EXPECT_EQ(tabs->currentIndex(), t);
                EXPECT_EQ(table->text(), t == 0 ? QStringLiteral("Eins") : QStringLiteral("Zwei"));
            }
            QTest::mouseClick(f.ui().BtnOk, Qt::LeftButton);
        });
        EXPECT_EQ(dev.MwXlsZielCycleCnt, 2);
    }
}

// A switch: no function rows, no target tab; its cycle count is stored, and
// its number starts again when the count changed.
TEST_F(EditDeviceDialogTest, ASwitchShowsItsCycleOnly) {
    bus.plug("FT000009", "KZ-I");
    TD& td = MakeStation();
    const int sw = deviceOf(itFTD2USB);
    tDevice& dev = td.LstDevices.At(sw);
    dev.SchalterCycleCount = 2;
    dev.SchalterCycleIdx = 2;
    const bool ok = Edit(sw, [&](TFrmEditDevice& f) {
        EXPECT_FALSE(f.ui().PageCtrl->isTabVisible(f.ui().PageCtrl->indexOf(f.ui().TShtZiel)));
        BindingsTab& b = Bindings(f);
        EXPECT_FALSE(b.PnlMessgeraet->isVisible());
        EXPECT_TRUE(b.PnlSchalter->isVisible());
        b.EdtSchalterCycleCount->setFocus();
        b.EdtSchalterCycleCount->selectAll();
        QTest::keyClicks(b.EdtSchalterCycleCount, "3x");  // the letter is refused
        EXPECT_EQ(b.EdtSchalterCycleCount->text(), QStringLiteral("3"));
        QTest::mouseClick(f.ui().BtnOk, Qt::LeftButton);
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(dev.SchalterCycleCount, 3);
    EXPECT_EQ(dev.SchalterCycleIdx, 0);
    EXPECT_EQ(StationValue(dev, "SchalterCycleCount"), "3");
}

// The switches of the set fill every switch list; a switch without a name on
// an FTDI cable is listed by its serial number.
TEST_F(EditDeviceDialogTest, SwitchListsAndDuplicateSwitch) {
    bus.plug("FT000001", "Opto");
    bus.plug("FT000009", "KZ-I");
    TD& td = MakeStation();
    const int gauge = deviceOf(itFTD2USB);
    ASSERT_TRUE(td.LstDevices.At(gauge).IsGauge());
    Edit(gauge, [&](TFrmEditDevice& f) {
        BindingsTab& b = Bindings(f);
        ASSERT_EQ(b.Row(bAnforder).Switch->count(), 1);
        EXPECT_EQ(b.Row(bAnforder).Switch->itemText(0), QStringLiteral("FT000009"));
        Choose(*b.Row(bAnforder).Type, affSwitch);
        Choose(*b.Row(bAnforder).Switch, 0);
        EXPECT_TRUE(b.PnlAnforderCycle->isVisible());
        // The skip row (always there) may not take the same switch.
        Choose(*b.Row(bSkip).Type, affSwitch);
        EXPECT_EQ(b.Row(bSkip).Switch->currentIndex(), -1);
        Choose(*b.Row(bSkip).Switch, 0);
        EXPECT_EQ(b.Row(bSkip).Switch->currentIndex(), -1);
        ASSERT_FALSE(boxes.shown.empty());
        EXPECT_EQ(boxes.shown.back(), "Schalter schon belegt");
        QTest::mouseClick(f.ui().BtnOk, Qt::LeftButton);
    });
    EXPECT_EQ(td.LstDevices.At(gauge).Binding(dfAnforder).SerNrSwitch, "FT000009");
    EXPECT_EQ(td.LstDevices.At(gauge).Binding(dfSkip).SerNrSwitch, "");
}

// The timer is live while the dialog is open; Cancel, the close box and
// Escape give back the device, the other devices and the data module's
// values exactly as they were, also when DEVICE.TMP could not be written.
TEST_F(EditDeviceDialogTest, AnythingButOkIsAFullUndo) {
    bus.plug("FT000001", "Opto");
    bus.plug("FT000002", "Opto");
    TD& td = MakeStation(1);
    enum How { CancelButton, CloseBox, Escape };
    struct Case {
        const char* name;
        How how;
        int device;
        bool tmpBlocked;
    };
    const Case cases[] = {
        {"Cancel, RS-232", CancelButton, rs232Gauge(), false},
        {"close box, FTDI", CloseBox, deviceOf(itFTD2USB), false},
        {"Escape, ANT", Escape, deviceOf(itANT_), false},
        {"Cancel without DEVICE.TMP", CancelButton, deviceOf(itFTD2USB), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path tmp = dataDir() + "DEVICE.TMP";
        std::filesystem::remove_all(tmp);
        if (c.tmpBlocked) std::filesystem::create_directories(tmp / "blocked");
        tDevice& dev = td.LstDevices.At(c.device);
        tDevice& other = td.LstDevices.At(c.device == 0 ? 1 : 0);
        dev.AnforderTicksTimer = 60000;
        const std::string before = Settings();
        const std::string typeBefore = dev.DeviceType.Get();
        const std::string folderBefore = td.Settings.TxtZielFileDir;
        const bool ok = Edit(c.device, [&](TFrmEditDevice& f) {
            BindingsTab& b = Bindings(f);
            Choose(*b.Row(bAnforder).Type, affTimerOrButton);
            ASSERT_TRUE(b.MEdAnforderTimer->isVisible());
            b.MEdAnforderTimer->setFocus();
            b.MEdAnforderTimer->selectAll();
            QTest::keyClicks(b.MEdAnforderTimer, "000007");
            // Leaving the field stores it (Return would press OK).
            b.MEdAnforderTimer->clearFocus();
            EXPECT_EQ(dev.AnforderTicksTimer.Load(), 7000u) << "the timer is live";
            // What the other parts change live: the type, a cycle, another
            // device's send order, a remembered folder.
            dev.DeviceType.Set("Changed");
            dev.MwXlsZielCycle[0].Table = "Changed";
            other.MwKeybdOrderNumber = 42;
            td.Settings.TxtZielFileDir = "/elsewhere/";
            switch (c.how) {
                case CancelButton:
                    QTest::mouseClick(f.ui().BtnCancel, Qt::LeftButton);
                    break;
                case CloseBox:
                    f.close();
                    break;
                case Escape:
                    QTest::keyClick(&f, Qt::Key_Escape);
                    break;
            }
        });
        EXPECT_FALSE(ok);
        EXPECT_EQ(Settings(), before);
        EXPECT_EQ(dev.DeviceType.Get(), typeBefore);
        EXPECT_EQ(dev.AnforderTicksTimer.Load(), 60000u);
        EXPECT_EQ(td.Settings.TxtZielFileDir, folderBefore);
        EXPECT_FALSE(EditDeviceOpen());
        std::filesystem::remove_all(tmp);
    }
}

// A setting the dialog writes while the device's worker sleeps (the request
// timer set to continuous, at once; the answer wait and the rest at OK)
// reaches the worker at once: it is woken for it, not left to sleep until its
// next deadline. The pass stands in for a work cycle whose next deadline is
// far off.
TEST_F(EditDeviceDialogTest, SettingsTheDialogWritesWakeTheDevicesWorker) {
    std::atomic<int> passes{0};
    int gauge = -1;
    pass = [&](tDevice& dev, int, tDeviceWorkEnv&) {
        if (dev.LstDeviceIndex == gauge) ++passes;
        return tPassWait(tDeviceWorkers::kLongestSleep, -1);
    };
    TD& td = MakeStation();
    gauge = rs232Gauge();
    tDevice& dev = td.LstDevices.At(gauge);
    dev.AnforderTicksTimer = 60000;
    td.StartThread(gauge);
    // A pass just run: the worker's next look on its own is a long sleep away.
    const auto freshPass = [&] {
        const int before = passes.load();
        td.Workers().Wake(gauge);
        return WaitUntil([&] { return passes.load() > before; }, 2000ms);
    };
    // Well under the worker's sleep.
    constexpr auto kWoken = 300ms;
    int before = 0;
    const bool ok = Edit(gauge, [&](TFrmEditDevice& f) {
        BindingsTab& b = Bindings(f);
        Choose(*b.Row(bAnforder).Type, affTimerOrButton);
        ASSERT_TRUE(b.MEdAnforderTimer->isVisible());
        b.MEdAnforderTimer->setFocus();
        b.MEdAnforderTimer->selectAll();
        QTest::keyClicks(b.MEdAnforderTimer, "000000");
        ASSERT_TRUE(freshPass());
        before = passes.load();
        b.MEdAnforderTimer->clearFocus();
        ASSERT_EQ(dev.AnforderTicksTimer.Load(), 0u);
        EXPECT_TRUE(WaitUntil([&] { return passes.load() > before; }, kWoken))
            << "the timer set to continuous did not wake the worker";
        ASSERT_TRUE(freshPass());
        before = passes.load();
        QTest::mouseClick(f.ui().BtnOk, Qt::LeftButton);
    });
    // The dialog takes its settings into the device once it has ended.
    EXPECT_TRUE(ok);
    EXPECT_TRUE(WaitUntil([&] { return passes.load() > before; }, kWoken))
        << "the settings taken at OK did not wake the worker";
    EXPECT_TRUE(td.StopThread(gauge));
}

// The other gauges go on measuring while a dialog is open, and Cancel gives
// back the edited device alone: gauge B, writing into a workbook made from a
// template, keeps the workbook it started and its cursor, so its next value
// goes to the next cell; the switch keeps its cycle position.
TEST_F(EditDeviceDialogTest, CancelLeavesWhatTheEngineDidToTheOtherDevices) {
    bus.plug("FT000001", "Opto");
    bus.plug("FT000002", "Opto");
    bus.plug("FT000009", "KZ-I");
    FakeSpreadsheet sheets;
    spreadsheet = &sheets;
    TD& td = MakeStation();
    std::vector<int> gauges;
    int sw = -1;
    for (int i = 0; i < td.LstDevices.Count(); ++i) {
        const tDevice& dev = td.LstDevices.At(i);
        if (dev.InterfaceType_ != itFTD2USB) continue;
        if (dev.IsGauge())
            gauges.push_back(i);
        else
            sw = i;
    }
    ASSERT_EQ(gauges.size(), 2u);
    ASSERT_GE(sw, 0);
    const int a = gauges[0];
    const int b = gauges[1];
    tDevice& gaugeB = td.LstDevices.At(b);
    tDevice& theSwitch = td.LstDevices.At(sw);
    const std::string templateFile = dataDir() + "Default.xlt";
    sheets.addFile(templateFile, {FakeSheetContent{"Tabelle1", {}}});
    td.XlsGlobSlct = false;
    gaugeB.MwZielAppl = zaExcel;
    gaugeB.MwXlsZielVorlageSlct = true;
    gaugeB.MwXlsZielVorlage = templateFile;
    theSwitch.SchalterCycleCount = 3;
    theSwitch.SchalterCycleIdx = 0;

    // What the main window does with a value of B and a press of the switch.
    const auto deliver = [&](const std::string& value) {
        AddAntwort(gaugeB, value, true);
        td.ScanNewMwStr(b);
        td.ClearLastMw(b);
        EXPECT_EQ(td.SendNewMw(b), kMwDelivered) << gaugeB.GetErrorTxt();
    };
    const auto press = [&] {
        AddAntwort(theSwitch, "ON ", true);
        td.ScanNewMwStr(sw);
        theSwitch.LstAntworten.Clear();
    };

    const bool ok = Edit(a, [&](TFrmEditDevice& f) {
        deliver("1.5");
        deliver("2.5");
        press();
        QTest::mouseClick(f.ui().BtnCancel, Qt::LeftButton);
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(theSwitch.SchalterCycleIdx, 1) << "the switch's cycle went back";
    deliver("3.5");

    auto app = sheets.connect().app;
    ASSERT_EQ(app->workbookCount(), 1) << "B's workbook was forgotten";
    auto sheet = app->workbook(1)->findSheet("Tabelle1");
    ASSERT_TRUE(sheet);
    std::vector<CellValue> filled;
    for (int row = 1; row <= 12; ++row)
        for (int column = 1; column <= 6; ++column)
            if (const CellValue v = sheet->value({row, column}); !(v == CellValue{})) filled.push_back(v);
    EXPECT_EQ(filled, (std::vector<CellValue>{CellValue{1.5}, CellValue{2.5}, CellValue{3.5}}))
        << "B's next value overwrote a filled cell";
}

// A part of another room as the dialog sees it: records what it is told,
// into the test's list (the part goes with the dialog).
class RecordingPart final : public QWidget, public EditDeviceSection {
  public:
    explicit RecordingPart(std::vector<std::string>& calls) : calls_(calls) {}
    void InitData(EditDeviceContext& ctx) override {
        calls_.push_back(ctx.Init ? "InitData(init)" : "InitData");
    }
    void GetData(EditDeviceContext&) override { calls_.push_back("GetData"); }
    void DeviceTypeChanged(EditDeviceContext&) override { calls_.push_back("DeviceTypeChanged"); }
    void RefreshId(EditDeviceContext&, int device) override {
        calls_.push_back("RefreshId " + std::to_string(device));
    }
    void RefreshDeviceParams(EditDeviceContext&, int device, int result) override {
        calls_.push_back("RefreshDeviceParams " + std::to_string(device) + " " + std::to_string(result));
    }
    void Notice(EditDeviceContext&, EditDeviceNotice n, bool ok) override {
        calls_.push_back("Notice " + std::to_string(static_cast<int>(n)) + (ok ? " ok" : ""));
    }
    bool CanClose(EditDeviceContext&) override {
        calls_.push_back("CanClose");
        return !std::exchange(refuseOnce, false);
    }
    void Closing(EditDeviceContext&, bool accepted) override {
        calls_.push_back(accepted ? "Closing(ok)" : "Closing(cancel)");
    }
    bool refuseOnce = true;

  private:
    std::vector<std::string>& calls_;
};

// The shell calls every part at the right moments, and the main window's
// messages reach the open dialog through EditDeviceDialogs.
TEST_F(EditDeviceDialogTest, PartsHearTheDialogAndTheMainWindow) {
    bus.plug("FT000001", "Opto");
    TD& td = MakeStation();
    const int gauge = deviceOf(itFTD2USB);
    std::vector<std::string> calls;
    RecordingPart* part = nullptr;
    const int id = RegisterEditDevicePart([&](TFrmEditDevice& f) {
        part = new RecordingPart(calls);
        f.AddSection(*part, *part, EditDevicePlace::Param(2));
    });
    InfoWindows info(qtLoop, systemClock(), td.Translator());
    EditDeviceDialogs dialogs([&]() -> InfoWindows& { return info; });
    EXPECT_FALSE(dialogs.EditDeviceOpen());
    EXPECT_EQ(dialogs.EditedDevice(), -1);
    const bool ok = Edit(gauge, [&](TFrmEditDevice& f) {
        EXPECT_EQ(part->parentWidget(), f.ui().TShtErweitertRivulan);
        EXPECT_FALSE(f.ui().PageCtrl->isTabVisible(f.ui().PageCtrl->indexOf(f.ui().TShtErweitertRivulan)));
        EXPECT_TRUE(dialogs.EditDeviceOpen());
        EXPECT_EQ(dialogs.EditedDevice(), gauge);
        dialogs.RefreshId(gauge);
        dialogs.RefreshDeviceParams(gauge, 3);
        dialogs.SetSendRequestResult(true);
        f.Context().TypeChanged();
        // The first OK is refused by the part: the dialog stays.
        QTest::mouseClick(f.ui().BtnOk, Qt::LeftButton);
        EXPECT_TRUE(f.isVisible());
        QTest::mouseClick(f.ui().BtnOk, Qt::LeftButton);
    });
    UnregisterEditDevicePart(id);
    EXPECT_TRUE(ok);
    const std::string g = std::to_string(gauge);
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "InitData(init)", "RefreshId " + g, "RefreshDeviceParams " + g + " 3", "Notice 4 ok",
                         "DeviceTypeChanged", "CanClose", "CanClose", "GetData", "Closing(ok)"}));
    EXPECT_FALSE(dialogs.EditDeviceOpen());

    // Cancel: no write-back, the parts hear the end.
    calls.clear();
    const int again = RegisterEditDevicePart([&](TFrmEditDevice& f) {
        auto* p = new RecordingPart(calls);
        f.AddSection(*p, *p, {EditDevicePlace::Target});
    });
    EXPECT_FALSE(Edit(gauge, [](TFrmEditDevice& f) { QTest::mouseClick(f.ui().BtnCancel, Qt::LeftButton); }));
    UnregisterEditDevicePart(again);
    EXPECT_EQ(calls, (std::vector<std::string>{"InitData(init)", "Closing(cancel)"}));
}

// The device list window opens the dialog for the selected row; the dialog
// is refused while the settings are locked.
TEST_F(EditDeviceDialogTest, OpensFromTheDeviceListWindow) {
    bus.plug("FT000001", "Opto");
    bus.plug("FT000002", "Opto");
    TD& td = MakeStation();
    TFrmMainBig w;
    w.FormCreate();
    w.GetDevices();
    InfoWindows info(qtLoop, systemClock(), td.Translator());
    int opened = -1;
    int infoWhileOpen = -1;
    w.setShowEditDevice([&](int device) {
        EditDeviceEnv env;
        env.owner = &w;
        env.boxes = &boxes;
        env.info = &info;
        whenShown<TFrmEditDevice>([&](TFrmEditDevice& f) {
            opened = f.Context().DeviceIndex;
            infoWhileOpen = info.InfoCount();
            f.reject();
        });
        ShowEditDevice(td, device, env);
    });
    w.PnlViewSelect(1);
    w.EditDeviceClick();
    EXPECT_EQ(opened, w.LstViewDevices()[1]->LstDeviceIndex);
    // "Please wait" went once the dialog showed.
    EXPECT_EQ(infoWhileOpen, 0);
    EXPECT_EQ(info.InfoCount(), 0);

    opened = -1;
    td.Settings.IsSuperUser = false;
    w.EditDeviceClick();
    EXPECT_EQ(opened, -1);
}

// In English: the tabs, the rows' items and keys, the messages and the hint
// with its seconds put in.
TEST_F(EditDeviceDialogTest, ShownInTheOperatorsLanguage) {
    ShippedMultiLang languages;
    languages.engine.LngName = "English";

    TD& td = MakeStation(1);
    const int ant = deviceOf(itANT_);
    tDevice& dev = td.LstDevices.At(ant);
    dev.ANT_ECO = true;
    dev.AnforderTicksTimer = 7000;
    dev.Binding(dfAnforder).Fkt = affTimerOrButton;
    whenShown<TFrmEditDevice>([&](TFrmEditDevice& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Configure gauges"));
        EXPECT_EQ(f.ui().PageCtrl->tabText(0), QStringLiteral("Settings"));
        BindingsTab& b = Bindings(f);
        EXPECT_EQ(b.Row(bAnforder).Type->itemText(0), QStringLiteral("None"));
        EXPECT_EQ(b.Row(bAnforder).Taste->itemText(12), QStringLiteral("Page Up"));
        // ANT with ECO, 7 s: below the 10 s the radio keeps up with.
        ASSERT_TRUE(b.BtnAnfTimerMinTimeHint->isVisible());
        QTest::mouseClick(b.BtnAnfTimerMinTimeHint, Qt::LeftButton);
        ASSERT_FALSE(boxes.shown.empty());
        EXPECT_EQ(boxes.shown.back().rfind("With a data request cycle below 10 seconds", 0), 0u)
            << boxes.shown.back();
        EXPECT_NE(boxes.shown.back().find("of ≥ 10 seconds"), std::string::npos);
        // A key twice.
        Choose(*b.Row(bAnforder).Type, affKeyb);
        Choose(*b.Row(bAnforder).Taste, kF6);
        Choose(*b.Row(bSkip).Type, affKeyb);
        Choose(*b.Row(bSkip).Taste, kF6);
        EXPECT_EQ(boxes.shown.back(), "Key already assigned");
        EXPECT_NE(b.Row(bSkip).Taste->currentIndex(), kF6);
        f.reject();
    });
    EditDeviceEnv env;
    env.boxes = &boxes;
    env.lang = &languages.multiLang;
    ShowEditDevice(td, ant, env);
}

// The dialog's help page lists as tabs only what the dialog shows as tabs,
// in each shipped language.
TEST_F(EditDeviceDialogTest, TheHelpPageNamesOnlyTheDialogsTabs) {
    ShippedMultiLang languages;
    TD& td = MakeStation();
    const int gauge = rs232Gauge();
    for (const auto& [language, page] : {std::pair{"English", "help/Quorix_EN/66304.html"},
                                         std::pair{"Deutsch", "help/Quorix_DE/66304.html"}}) {
        SCOPED_TRACE(language);
        languages.engine.LngName = language;
        std::ifstream in(std::string(QUORIX_SOURCE_DIR) + "/" + page);
        ASSERT_TRUE(in) << page;
        const std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The names in bold that open the items of the list after the
        // heading of the tabs.
        const std::size_t list = html.find("<ul>", html.find("<h2>"));
        ASSERT_NE(list, std::string::npos);
        const std::string items = html.substr(list, html.find("</ul>", list) - list);
        QStringList named;
        for (std::size_t at = items.find("<li><b>"); at != std::string::npos;
             at = items.find("<li><b>", at + 1)) {
            const std::size_t from = at + 7;
            named << QString::fromStdString(items.substr(from, items.find("</b>", from) - from));
        }
        ASSERT_FALSE(named.isEmpty());
        QStringList tabs;
        whenShown<TFrmEditDevice>([&](TFrmEditDevice& f) {
            for (int i = 0; i < f.ui().PageCtrl->count(); ++i)
                tabs << f.ui().PageCtrl->tabText(i).remove('&');
            f.reject();
        });
        EditDeviceEnv env;
        env.boxes = &boxes;
        env.lang = &languages.multiLang;
        ShowEditDevice(td, gauge, env);
        for (const QString& name : named)
            EXPECT_TRUE(tabs.contains(name))
                << name.toStdString() << " is no tab of " << tabs.join(", ").toStdString();
    }
}

// Start/stop by button and the keyboard target exclude each other while the
// request runs by timer, through the shell between the two tabs.
TEST_F(EditDeviceDialogTest, ButtonAndKeyboardTargetThroughTheShell) {
    bus.plug("FT000001", "Opto");
    TD& td = MakeStation();
    const int gauge = deviceOf(itFTD2USB);
    td.LstDevices.At(gauge).MwZielAppl = zaText;
    int told = 0;
    Edit(gauge, [&](TFrmEditDevice& f) {
        EditDeviceContext& ctx = f.Context();
        const auto base = ctx.BindingsChanged;
        ctx.BindingsChanged = [&] {
            ++told;
            base();
        };
        BindingsTab& b = Bindings(f);
        QComboBox& startStop = *b.Row(bStartStop).Type;
        Choose(*b.Row(bAnforder).Type, affTimerOrButton);
        ASSERT_TRUE(startStop.isVisible());
        told = 0;
        Choose(startStop, affTimerOrButton);
        EXPECT_TRUE(ctx.StartStopByButton);
        EXPECT_GE(told, 1) << "the target tab hears it";
        // The target tab chooses the keyboard: "Button" leaves the list and
        // the row falls back to its first item.
        ctx.ChosenTarget = zaKeybd;
        ctx.TargetChanged();
        EXPECT_EQ(startStop.count(), 3);
        EXPECT_EQ(startStop.currentIndex(), 0);
        EXPECT_FALSE(ctx.StartStopByButton);
        // Another target: "Button" is back at its place.
        ctx.ChosenTarget = zaText;
        ctx.TargetChanged();
        ASSERT_EQ(startStop.count(), 4);
        EXPECT_EQ(startStop.itemData(3).toInt(), affTimerOrButton);
        QTest::mouseClick(f.ui().BtnOk, Qt::LeftButton);
    });
    EXPECT_EQ(td.LstDevices.At(gauge).Binding(dfStartStop).Fkt.Load(), affNone);
    EXPECT_EQ(td.LstDevices.At(gauge).Binding(dfAnforder).Fkt.Load(), affTimerOrButton);
}

// Two gauges writing into two folders of the operator's own, outside the
// data folder, each file typed into the target field and confirmed with
// OK: both gauges' values are written, the first's after the second's
// file was confirmed too.
TEST_F(EditDeviceDialogTest, TextFilesConfirmedWithOkInTwoFoldersOfTheOperatorsAreWritten) {
    bus.plug("FT000001", "Opto");
    TD& td = MakeStation();
    const int gauges[] = {rs232Gauge(), deviceOf(itFTD2USB)};
    const std::string files[] = {dir.path() + "/first/A.txt", dir.path() + "/second/B.txt"};
    for (const std::string& file : files)
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    const std::string rememberedBefore = td.Settings.TxtZielFileDir;
    for (int i = 0; i < 2; ++i) {
        td.LstDevices.At(gauges[i]).MwZielAppl = zaText;
        const bool ok = Edit(gauges[i], [&](TFrmEditDevice& f) {
            auto* field = f.findChild<QLineEdit*>("EdtTxtZielFile");
            ASSERT_NE(field, nullptr);
            field->setFocus();
            field->selectAll();
            QTest::keyClicks(field, QString::fromStdString(files[i]));
            QTest::mouseClick(f.ui().BtnOk, Qt::LeftButton);
        });
        ASSERT_TRUE(ok);
        EXPECT_EQ(td.LstDevices.At(gauges[i]).MwTxtZielFile, files[i]);
    }
    // Typed, not chosen: the file dialog's folder stays.
    EXPECT_EQ(td.Settings.TxtZielFileDir, rememberedBefore);
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 2; ++i) {
            tDevice& dev = td.LstDevices.At(gauges[i]);
            dev.ActMesswertStr = std::to_string(round + 1) + "." + std::to_string(i);
            EXPECT_TRUE(td.TextFileOutput().SaveMwInTextFile(gauges[i]))
                << files[i] << ": " << dev.GetErrorTxt();
        }
    EXPECT_EQ(readBytes(files[0]), "1.0\r\n2.0\r\n");
    EXPECT_EQ(readBytes(files[1]), "1.1\r\n2.1\r\n");
}

// The dialog comes back at the size the operator left it at.
TEST_F(EditDeviceDialogTest, RemembersItsSize) {
    bus.plug("FT000001", "Opto");
    TD& td = MakeStation();
    const int gauge = deviceOf(itFTD2USB);
    EditDeviceEnv env;
    env.boxes = &boxes;
    env.iniName = [this] { return iniName(); };
    whenShown<TFrmEditDevice>([](TFrmEditDevice& f) {
        f.resize(760, 560);
        QApplication::processEvents();
        f.reject();
    });
    ShowEditDevice(td, gauge, env);
    QSize again;
    whenShown<TFrmEditDevice>([&](TFrmEditDevice& f) {
        again = f.size();
        f.reject();
    });
    ShowEditDevice(td, gauge, env);
    EXPECT_EQ(again, QSize(760, 560));
}

// A size and place stored on a larger screen (taller than this one, the top
// above the screen's edge) are brought onto the screen the dialog opens on;
// at the smallest size its layout allows, on the smallest work area the
// program is made for, the header and the OK and Cancel row stay in view
// (the tabs scroll).
TEST_F(EditDeviceDialogTest, OpensOnTheScreenAndFitsTheSmallestWorkArea) {
    bus.plug("FT000001", "Opto");
    TD& td = MakeStation();
    const int gauge = deviceOf(itFTD2USB);
    EditDeviceEnv env;
    env.boxes = &boxes;
    env.iniName = [this] { return iniName(); };
    whenShown<TFrmEditDevice>([](TFrmEditDevice& f) {
        f.setGeometry(40, -300, 811, 2000);
        QApplication::processEvents();
        f.reject();
    });
    ShowEditDevice(td, gauge, env);
    whenShown<TFrmEditDevice>([&](TFrmEditDevice& f) {
        const QRect area = f.screen()->availableGeometry();
        EXPECT_TRUE(area.contains(f.geometry()))
            << f.x() << "," << f.y() << " " << f.width() << "x" << f.height() << " on " << area.width() << "x"
            << area.height();
        ExpectFitsWorkArea(f, "FrmEditDevice");
        f.reject();
    });
    ShowEditDevice(td, gauge, env);
}

// Screenshots of the shell with the bindings tab, German source texts.
TEST_F(EditDeviceDialogTest, Screenshot) {
    bus.plug("FT000001", "Opto");
    TD& td = MakeStation();
    const int gauge = deviceOf(itFTD2USB);
    td.LstDevices.At(gauge).Binding(dfAnforder).Fkt = affTimerOrButton;
    Edit(gauge, [&](TFrmEditDevice& f) {
        // Every key list holds the request keys in their order.
        BindingsTab& b = Bindings(f);
        for (int r = 0; r < kBedienCount; ++r) {
            QComboBox& keys = *b.Row(static_cast<tBedien>(r)).Taste;
            ASSERT_EQ(keys.count(), kLastRequestKey) << r;
            for (int k = kFirstRequestKey; k <= kLastRequestKey; ++k) {
                std::string key(TastenDefTable[static_cast<std::size_t>(k)].s);
                if (key.front() == '~') key.erase(0, 1);
                EXPECT_EQ(keys.itemText(k - 1).toStdString(), key) << r;
            }
        }
        // The parameter pages sit in the form's eight parameter sheets; a
        // gauge without parameters of its own shows none of them and no
        // Refresh or Send.
        QTabWidget& pages = *f.ui().PageCtrl;
        EXPECT_EQ(pages.count(), 10);
        for (ParamTab t : kParamTabs) {
            QWidget* sheet = f.Params().Page(t)->parentWidget();
            ASSERT_NE(sheet, nullptr);
            EXPECT_EQ(sheet->objectName(), f.Params().Page(t)->objectName());
            EXPECT_FALSE(pages.isTabVisible(pages.indexOf(sheet))) << sheet->objectName().toStdString();
        }
        EXPECT_FALSE(f.ui().BtnRefreshAdvanced->isVisible());
        EXPECT_FALSE(f.ui().BtnSendAdvanced->isVisible());
        // Without a language the source marks go from every text.
        for (auto* g : f.findChildren<QGroupBox*>())
            EXPECT_FALSE(g->title().startsWith(QLatin1Char('~'))) << g->objectName().toStdString();
        // A picture of each tab the operator sees.
        for (QWidget* tab : {f.ui().TShtEinstellungen, f.ui().TShtZiel}) {
            pages.setCurrentWidget(tab);
            QApplication::processEvents();
            EXPECT_TRUE(f.grab().save(QStringLiteral(QUORIX_SCREENSHOT_DIR "/FrmEditDevice-") +
                                      (tab == f.ui().TShtZiel ? "Ziel" : "Einstellungen") + ".png"));
        }
        f.reject();
    });
}

}  // namespace
}  // namespace quorix::test
