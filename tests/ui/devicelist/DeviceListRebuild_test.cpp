// The device list window while its device set is rebuilt: what the menu, the
// keys, the hardware watch and a suspend do when they come in the middle of
// a rebuild (its waits run the main loop), over the real data module and a
// simulated FTDI bus; and work that frees rows runs only after the event
// that asked for it has been delivered.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>

#include "engine/datamodule/TD.h"
#include "foundation/DiagLog.h"
#include "foundation/MessageBoxes.h"
#include "foundation/PgIniFile.h"
#include "sim/ftdi/SimFtBus.h"
#include "tests/ui/devicelist/DeviceListFixture.h"
#include "tests/ui/settings/SettingsFixture.h"
#include "tests/ui/support/RunOnceWhen.h"
#include "ui/devicedialog/TFrmEditDevice.h"
#include "ui/devicelist/TFrmMainBig.h"
#include "ui/mainwindow/PowerBroadcast.h"
#include "ui/mainwindow/SpreadsheetWaitPump.h"
#include "ui/mainwindow/TFrmInfo.h"
#include "ui/runtime/ModalWait.h"
#include "ui/startup/StartupEngine.h"

namespace quorix {
namespace {

class DeviceListRebuildTest : public test::DeviceListTest {
  protected:
    // Two cables and a Bluetooth device kept in the station file, the data
    // module's waits running the Qt main loop.
    void makeStation() {
        first = bus.plug("FT000001", "Opto");
        bus.plug("FT000002", "25GXu");
        d = makeD(false, true);
        station = dataDir() + "line.qzc";
        d->Settings.QzcFileName = station;
        w.setMessageBoxes(&yes);
        w.FormCreate();
        w.GetDevices();
        ASSERT_TRUE(d->CreateNewBThComDevice()) << d->LastCreateError;
        w.ActualizeViewDevices();
        ASSERT_TRUE(d->SaveQzcToIni(false));
        ASSERT_EQ(d->LstDevices.Count(), 3);
    }
    void TearDown() override {
        if (d) d->ClearDevices();
    }

    // Runs `inside` once from the main loop while the window's rebuild
    // builds the set (the Bluetooth link not made yet): the first cable's
    // description is read only at the second try, after a pause.
    void whileBuilding(std::function<void()> inside) {
        first->failNext(SimFtCall::ListDescription, FT_IO_ERROR);
        armed([this] { return w.Rebuild().running() && d->LstBThComDevices.empty(); }, std::move(inside));
    }
    // Runs `inside` once from the main loop as soon as `when` holds.
    void armed(std::function<bool()> when, std::function<void()> inside) {
        test::RunOnceWhen(w, std::move(when), [this, inside = std::move(inside)] {
            ranInside = true;
            inside();
        });
    }
    void trigger(const char* item) { action(w, item)->trigger(); }
    // The main loop until the queued work has run.
    static void settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    // Each device of the station once, with its row; none lost.
    void expectWholeSet() const {
        EXPECT_EQ(d->LstDevices.Count(), 3);
        EXPECT_EQ(w.LstViewDevices().size(), 3u);
        EXPECT_EQ(d->LstBThComDevices.size(), 1u);
    }
    int stationCount(const char* key) const {
        tPgIniFile ini(station);
        return ini.ReadInteger("DEFAULT", key, -1);
    }

    std::shared_ptr<SimFtDevice> first;
    std::unique_ptr<TD> d;
    std::string station;
    ScriptedMessageBoxes yes{msgbox::kIdYes};
    TFrmMainBig w;
    bool ranInside = false;
};

// "Aktualisieren" while the set is rebuilt (by the menu or the hardware
// watch) starts no second rebuild inside it: it runs once after, and the
// set holds each device once.
TEST_F(DeviceListRebuildTest, ARefreshDuringARebuildRunsOnceAfterIt) {
    makeStation();
    for (const bool byWatch : {false, true}) {
        bool leftAlone = false;
        whileBuilding([&] {
            const int halfBuilt = d->LstDevices.Count();
            trigger("MItAktualisieren");
            trigger("MItAktualisieren");
            leftAlone = d->LstDevices.Count() == halfBuilt;
        });
        if (byWatch) {
            w.SetDevicesChanged();
            w.TimerSrchDevicesTimer();
        } else {
            trigger("MItAktualisieren");
        }
        ASSERT_TRUE(ranInside) << byWatch;
        ranInside = false;
        EXPECT_TRUE(leftAlone) << "no rebuild inside the rebuild";
        EXPECT_EQ(d->LstDevices.Count(), 3) << byWatch;
        EXPECT_EQ(w.LstViewDevices().size(), 3u) << byWatch;
        settle();
        EXPECT_FALSE(w.Rebuild().running());
        EXPECT_EQ(d->LstDevices.Count(), 3) << byWatch;
        EXPECT_EQ(w.LstViewDevices().size(), 3u) << byWatch;
        EXPECT_EQ(d->LstBThComDevices.size(), 1u) << byWatch;
    }
}

// While a value waits for the spreadsheet, the windows' events are handled
// inside its delivery, which still holds its device: a refresh asked for
// then frees nothing under it and runs once the delivery is over; a delete
// is refused.
TEST_F(DeviceListRebuildTest, ARefreshWhileAValueWaitsForTheSpreadsheetRunsAfterTheDelivery) {
    makeStation();
    SpreadsheetWaitPump wait;
    const int opened = first->openCount();
    bool refreshed = false;
    QTimer::singleShot(0, &w, [&] {
        trigger("MItAktualisieren");
        refreshed = true;
    });
    for (int i = 0; i < 10 && !refreshed; ++i) wait.pump();
    ASSERT_TRUE(refreshed);
    EXPECT_EQ(first->openCount(), opened) << "the set was rebuilt under the delivery";
    EXPECT_EQ(w.Rebuild().admit(DeviceSetRebuild::Work::Delete), DeviceSetRebuild::Admission::Now);
    bool deleteAdmitted = true;
    QTimer::singleShot(0, &w, [&] {
        deleteAdmitted =
            w.Rebuild().admit(DeviceSetRebuild::Work::Delete) == DeviceSetRebuild::Admission::Now;
    });
    wait.pump();
    EXPECT_FALSE(deleteAdmitted);
    settle();
    EXPECT_GT(first->openCount(), opened) << "the refresh ran after the delivery";
    EXPECT_EQ(d->LstDevices.Count(), 3);
    EXPECT_EQ(w.LstViewDevices().size(), 3u);
}

// "Speichern" while the set is built writes the whole set once it stands:
// the radio devices not made yet are not saved as none.
TEST_F(DeviceListRebuildTest, ASaveDuringARebuildWritesTheWholeSet) {
    makeStation();
    ASSERT_EQ(stationCount("BThComDeviceCount"), 1);
    whileBuilding([&] { trigger("MItSpeichern"); });
    trigger("MItAktualisieren");
    ASSERT_TRUE(ranInside);
    settle();
    EXPECT_EQ(stationCount("BThComDeviceCount"), 1);
    EXPECT_EQ(d->LstBThComDevices.size(), 1u);
}

// Delete (key or menu) while a delete rebuilds the set is refused with a
// word to the operator: no second question, no device deleted by the number
// it had before.
TEST_F(DeviceListRebuildTest, ADeleteDuringADeleteIsRefused) {
    makeStation();
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    ASSERT_TRUE(d->CreateNewBThComDevice());
    w.ActualizeViewDevices();
    ASSERT_EQ(d->LstBThComDevices.size(), 2u);
    for (const auto& r : w.LstViewDevices())
        if (r->LstDeviceIndex == 3) w.PnlViewSelect(r->LstIndex);
    // While the first delete stops the workers (the rows still there).
    trigger("MItAktualisieren");
    settle();
    armed([this] { return w.Rebuild().running() && !w.LstViewDevices().empty(); },
          [&] {
              // The selection moves on and enables the item again.
              QTest::keyClick(&w, Qt::Key_Up);
              QTest::keyClick(&w, Qt::Key_Delete);
              settle();
              w.Radio().Delete(false);
          });
    trigger("MItFunkLoeschen");
    settle();
    ASSERT_TRUE(ranInside);
    ASSERT_EQ(yes.shown.size(), 3u);
    EXPECT_EQ(yes.shown[0].rfind("~Löschen?", 0), 0u) << "one question, for the first delete";
    for (std::size_t i = 1; i < yes.shown.size(); ++i) {
        EXPECT_NE(yes.shown[i].find("~Das Programm wartet noch:"), std::string::npos) << yes.shown[i];
        EXPECT_NE(yes.shown[i].find("Konfiguration wird aktualisiert"), std::string::npos) << yes.shown[i];
    }
    EXPECT_EQ(d->LstBThComDevices.size(), 1u);
    EXPECT_EQ(d->LstDevices.Count(), 3);
}

// A cable pulled while the new set starts: the watch's tick then rebuilds
// nothing (the set is not started yet); the tick after the start does.
TEST_F(DeviceListRebuildTest, ACablePulledWhileTheSetStartsIsRebuiltAfterTheStart) {
    makeStation();
    w.SetHardwareWatch(true);
    auto third = bus.plug("FT000003", "Opto");
    bool watchOnInside = true;
    int devicesAfterTick = -1;
    armed([this] { return w.Rebuild().running() && !d->AllStopped.load() && d->LstDevices.Count() > 0; },
          [&] {
              watchOnInside = w.TimerSrchDevices.isActive();
              bus.unplug(third);
              w.TimerSrchDevicesTimer();
              devicesAfterTick = d->LstDevices.Count();
          });
    // Opening the first cable fails once: the start waits and runs the loop.
    first->failNext(SimFtCall::Open, FT_DEVICE_NOT_OPENED);
    trigger("MItAktualisieren");
    ASSERT_TRUE(ranInside);
    EXPECT_FALSE(watchOnInside);
    EXPECT_EQ(devicesAfterTick, 4) << "no rebuild inside the start";
    EXPECT_TRUE(w.TimerSrchDevices.isActive());
    w.TimerSrchDevicesTimer();
    EXPECT_EQ(d->LstDevices.Count(), 3);
    EXPECT_EQ(w.LstViewDevices().size(), 3u);
}

// A suspend while the device settings dialog is open closes the dialog as
// Cancel (the device is as before) and tears the set down after; the
// resume builds it again.
TEST_F(DeviceListRebuildTest, ASuspendWhileTheSettingsDialogIsOpenClosesItFirst) {
    makeStation();
    w.setShowEditDevice([&](int device) {
        EditDeviceEnv env;
        env.owner = &w;
        env.boxes = &yes;
        ShowEditDevice(*d, device, env);
    });
    test::DeviceListPowerHost host(w);
    PowerBroadcast power(host, FrmDiag());
    w.show();
    const std::string name = d->LstDevices.At(0).DeviceName;
    bool closedBySuspend = false;
    bool clearedInside = true;
    test::whenShown<TFrmEditDevice>([&](TFrmEditDevice& f) {
        d->LstDevices.At(0).DeviceName = "edited";
        power.WMPowerBroadcast(PowerEvent::Suspend);
        clearedInside = d->LstDevices.Count() == 0;
        closedBySuspend = !f.isVisible();
        if (f.isVisible()) f.reject();
    });
    for (const auto& r : w.LstViewDevices())
        if (r->LstDeviceIndex == 0) w.PnlViewSelect(r->LstIndex);
    w.EditDeviceClick();
    EXPECT_TRUE(closedBySuspend);
    EXPECT_FALSE(clearedInside);
    EXPECT_EQ(d->LstDevices.At(0).DeviceName, name) << "closed as Cancel";
    settle();
    EXPECT_EQ(power.state(), PowerBroadcast::State::Suspended);
    EXPECT_TRUE(w.LstViewDevices().empty());
    power.WMPowerBroadcast(PowerEvent::ResumeSuspend);
    EXPECT_EQ(power.state(), PowerBroadcast::State::Idle);
    EXPECT_EQ(d->LstDevices.Count(), 3);
    EXPECT_EQ(w.LstViewDevices().size(), 3u);
}

// Delete typed while a row's button has the focus: the rows (the button
// with them) are freed only after the key has been delivered.
TEST_F(DeviceListRebuildTest, DeleteOnARowsButtonFreesTheRowsAfterTheKey) {
    makeStation();
    tDevice& bt = d->LstDevices.At(2);
    bt.Binding(dfSkip).Fkt = affTimerOrButton;
    w.ActualizeViewDevices();
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    const tPnlViewDevice* row = nullptr;
    for (const auto& r : w.LstViewDevices())
        if (r->LstDeviceIndex == 2) row = r.get();
    ASSERT_NE(row, nullptr);
    QPushButton* skip = row->Buttons.back();
    ASSERT_TRUE(skip->isVisibleTo(&w));
    skip->setEnabled(true);
    w.PnlViewSelect(row->LstIndex);
    skip->setFocus();
    QTest::keyClick(skip, Qt::Key_Delete);
    EXPECT_EQ(d->LstDevices.Count(), 3) << "nothing freed while the key is delivered";
    settle();
    EXPECT_EQ(yes.shown.size(), 1u);
    EXPECT_EQ(d->LstDevices.Count(), 2);
    EXPECT_EQ(w.LstViewDevices().size(), 2u);
}

// A double-click on a row opens its settings dialog once, also when the
// operator's release reaches the dialog.
TEST_F(DeviceListRebuildTest, ADoubleClickOpensTheSettingsDialogOnce) {
    makeStation();
    int opened = 0;
    w.setShowEditDevice([&](int device) {
        ++opened;
        EditDeviceEnv env;
        env.owner = &w;
        env.boxes = &yes;
        ShowEditDevice(*d, device, env);
    });
    // Every settings dialog that shows gets the release, then Cancel.
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [] {
        auto* f = dynamic_cast<TFrmEditDevice*>(QApplication::activeModalWidget());
        if (!f) return;
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(5, 5), f->mapToGlobal(QPointF(5, 5)),
                       Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(f, &up);
        f->reject();
    });
    closer.start();
    w.show();
    QTest::mouseDClick(w.LstViewDevices()[0]->LblName, Qt::LeftButton);
    settle();
    QTest::qWait(100);
    EXPECT_EQ(opened, 1);
}

}  // namespace
}  // namespace quorix

namespace quorix {
namespace {

// Every action that can free or rebuild what a wait holds, asked for inside
// each kind of nested wait, through the window's own menu, keys and power
// events: it runs after the wait or is refused with a word to the operator,
// and the set and the station file stay whole. Rows: the waits; columns:
// the actions (each case one station).
enum class Inside { Rebuild, Spreadsheet, Question, DeviceDialog };
enum class Asked {
    Rebuild,
    Save,
    SaveAs,
    Load,
    Delete,
    EditDevice,
    AddRadioDevice,
    OpenDialog,
    Cycle,
    Power
};

const char* name(Inside row) {
    switch (row) {
        case Inside::Rebuild:
            return "rebuild";
        case Inside::Spreadsheet:
            return "spreadsheet";
        case Inside::Question:
            return "question";
        case Inside::DeviceDialog:
            return "device dialog";
    }
    return "?";
}

const char* name(Asked column) {
    switch (column) {
        case Asked::Rebuild:
            return "rebuild";
        case Asked::Save:
            return "save";
        case Asked::SaveAs:
            return "save as";
        case Asked::Load:
            return "load";
        case Asked::Delete:
            return "delete";
        case Asked::EditDevice:
            return "edit device";
        case Asked::AddRadioDevice:
            return "add radio device";
        case Asked::OpenDialog:
            return "open dialog";
        case Asked::Cycle:
            return "reset cycle";
        case Asked::Power:
            return "suspend";
    }
    return "?";
}

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class WaitGateTableTest : public DeviceListRebuildTest,
                          public ::testing::WithParamInterface<std::tuple<Inside, Asked>> {
  protected:
    // Runs `inside` once from the main loop while the row's wait runs, and
    // returns when the wait has ended.
    void runInside(Inside row, const std::function<void()>& inside) {
        ranInside = false;
        switch (row) {
            case Inside::Rebuild:
                whileBuilding(inside);
                trigger("MItAktualisieren");
                break;
            case Inside::Spreadsheet: {
                SpreadsheetWaitPump wait;
                QTimer::singleShot(0, &w, [&] {
                    ranInside = true;
                    inside();
                });
                for (int i = 0; i < 50 && !ranInside; ++i) wait.pump();
                // One more round, as a pending call would go on.
                wait.pump();
                break;
            }
            case Inside::Question: {
                QMessageBox box(QMessageBox::Question, "?", "?", QMessageBox::Yes | QMessageBox::No, &w);
                QTimer::singleShot(0, &box, [&] {
                    ranInside = true;
                    inside();
                    box.reject();
                });
                ExecModal(box);
                break;
            }
            case Inside::DeviceDialog:
                test::whenShown<TFrmEditDevice>([&](TFrmEditDevice& f) {
                    ranInside = true;
                    inside();
                    if (f.isVisible()) f.reject();
                });
                for (const auto& r : w.LstViewDevices())
                    if (r->LstDeviceIndex == 0) w.PnlViewSelect(r->LstIndex);
                w.EditDeviceClick();
                break;
        }
        ASSERT_TRUE(ranInside) << name(row);
    }
};

TEST_P(WaitGateTableTest, EachActionRunsAfterTheWaitOrIsRefusedWithAMessage) {
    const auto [row, column] = GetParam();
    {
        makeStation();
        int dialogsOpened = 0;
        DeviceListDialogs dialogs;
        dialogs.ShowEditMessplatz = [&] { return ++dialogsOpened, false; };
        w.setDialogs(dialogs);
        w.setShowEditDevice([&](int device) {
            ++dialogsOpened;
            EditDeviceEnv env;
            env.owner = &w;
            env.boxes = &yes;
            ShowEditDevice(*d, device, env);
        });
        test::DeviceListPowerHost host(w);
        PowerBroadcast power(host, FrmDiag());
        std::filesystem::last_write_time(station, std::filesystem::file_time_type{});
        const std::string stationBefore = fileText(station);
        const int opened = first->openCount();
        const int dialogsBefore = row == Inside::DeviceDialog ? 1 : 0;
        // "Speichern als" asks for a file name first: a dialog, refused
        // inside any wait like the other dialogs.
        const bool refused = column == Asked::SaveAs || column == Asked::Load || column == Asked::Delete ||
                             column == Asked::EditDevice || column == Asked::AddRadioDevice ||
                             column == Asked::OpenDialog ||
                             (column == Asked::Save && row == Inside::DeviceDialog);

        bool untouchedInside = false;
        runInside(row, [&] {
            const int count = d->LstDevices.Count();
            const int openedNow = first->openCount();
            const std::size_t messages = yes.shown.size();
            if (!(d->LstDevices.Count() == 0)) d->LstDevices.At(0).SchalterCycleIdx = 7;
            switch (column) {
                case Asked::Rebuild:
                    trigger("MItAktualisieren");
                    break;
                case Asked::Save:
                    trigger("MItSpeichern");
                    break;
                case Asked::SaveAs:
                    trigger("MItSpeichernAls");
                    break;
                case Asked::Load:
                    trigger("MItLaden");
                    break;
                case Asked::Delete:
                    for (const auto& r : w.LstViewDevices())
                        if (r->LstDeviceIndex == 2) w.PnlViewSelect(r->LstIndex);
                    w.Radio().Delete(false);
                    break;
                case Asked::EditDevice:
                    w.EditDeviceClick();
                    break;
                case Asked::AddRadioDevice:
                    trigger("MItAddBThCom");
                    break;
                case Asked::OpenDialog:
                    trigger("MItMessplatz");
                    break;
                case Asked::Cycle:
                    trigger("MItResetZyklus");
                    break;
                case Asked::Power:
                    power.WMPowerBroadcast(PowerEvent::Suspend);
                    break;
            }
            // Nothing of it ran inside; only a refusal is told at once.
            untouchedInside =
                d->LstDevices.Count() == count && first->openCount() == openedNow &&
                ((d->LstDevices.Count() == 0) || d->LstDevices.At(0).SchalterCycleIdx == 7) &&
                std::filesystem::last_write_time(station) == std::filesystem::file_time_type{} &&
                yes.shown.size() == messages + (refused ? 1 : 0) &&
                power.state() == PowerBroadcast::State::Idle;
        });
        EXPECT_TRUE(untouchedInside);
        settle();

        // After the wait: what was deferred has run, once; what was refused
        // has not, and the operator was told what the program waited for.
        const bool told = std::any_of(yes.shown.begin(), yes.shown.end(), [](const std::string& text) {
            return text.find("~Das Programm wartet noch:") != std::string::npos;
        });
        EXPECT_EQ(told, refused);
        switch (column) {
            case Asked::Rebuild:
                EXPECT_GT(first->openCount(), opened + (row == Inside::Rebuild ? 1 : 0));
                break;
            case Asked::Save:
                EXPECT_EQ(std::filesystem::last_write_time(station) != std::filesystem::file_time_type{},
                          !refused);
                break;
            case Asked::Cycle:
                EXPECT_EQ(d->LstDevices.At(0).SchalterCycleIdx, 0);
                break;
            case Asked::Power:
                EXPECT_EQ(power.state(), PowerBroadcast::State::Suspended);
                EXPECT_TRUE(w.LstViewDevices().empty());
                power.WMPowerBroadcast(PowerEvent::ResumeSuspend);
                settle();
                break;
            default:
                EXPECT_EQ(dialogsOpened, dialogsBefore) << "no dialog opened";
                break;
        }
        // The set whole; the station file as it was.
        expectWholeSet();
        // A save after the wait writes the whole set as it is now; nothing
        // else writes the station file.
        if (column == Asked::Save && !refused)
            EXPECT_EQ(stationCount("BThComDeviceCount"), 1);
        else
            EXPECT_TRUE(fileText(station) == stationBefore) << "the station file was written";
        EXPECT_FALSE(w.Rebuild().waiting());
    }
}

INSTANTIATE_TEST_SUITE_P(Waits, WaitGateTableTest,
                         ::testing::Combine(::testing::Values(Inside::Rebuild, Inside::Spreadsheet,
                                                              Inside::Question, Inside::DeviceDialog),
                                            ::testing::Values(Asked::Rebuild, Asked::Save, Asked::SaveAs,
                                                              Asked::Load, Asked::Delete, Asked::EditDevice,
                                                              Asked::AddRadioDevice, Asked::OpenDialog,
                                                              Asked::Cycle, Asked::Power)),
                         [](const ::testing::TestParamInfo<std::tuple<Inside, Asked>>& info) {
                             std::string n = std::string(name(std::get<0>(info.param))) + "_" +
                                             name(std::get<1>(info.param));
                             for (char& c : n)
                                 if (c == ' ') c = '_';
                             return n;
                         });

// A suspend and a refresh asked for during a rebuild both wait for it; the
// refresh, queued behind the suspend, builds nothing while the machine
// sleeps (no set started just before the sleep), also when one of the
// suspend's steps fails; the resume builds the set, each device once.
TEST_F(DeviceListRebuildTest, ARefreshQueuedBehindASuspendBuildsNothingBeforeTheResume) {
    makeStation();
    for (const bool stepFails : {false, true}) {
        SCOPED_TRACE(stepFails ? "a step fails" : "every step works");
        test::DeviceListPowerHost host(w);
        host.radioButtonFails = stepFails;
        // The set the suspend's steps found; a failed step leaves it standing.
        std::uint64_t atSuspend = 0;
        host.atRadioButton = [&] { atSuspend = d->Generation(); };
        PowerBroadcast power(host, FrmDiag());
        ranInside = false;
        whileBuilding([&] {
            power.WMPowerBroadcast(PowerEvent::Suspend);
            trigger("MItAktualisieren");
        });
        trigger("MItAktualisieren");
        ASSERT_TRUE(ranInside);
        settle();
        EXPECT_EQ(power.state(), PowerBroadcast::State::Suspended);
        EXPECT_EQ(host.shown.size(), stepFails ? 1u : 0u);
        EXPECT_EQ(d->Generation(), atSuspend + (stepFails ? 0 : 1))
            << "the set was built again before the sleep";
        if (!stepFails) {
            EXPECT_EQ(d->LstDevices.Count(), 0);
            EXPECT_TRUE(w.LstViewDevices().empty());
        }
        power.WMPowerBroadcast(PowerEvent::ResumeSuspend);
        settle();
        expectWholeSet();
    }
}

// A suspend while a question waits for the operator (who is not there: the
// machine goes to sleep): the question ends as Cancel and the suspend's
// steps run at once, not once someone answers.
TEST_F(DeviceListRebuildTest, ASuspendClosesAnOpenQuestionAndRunsItsStepsAtOnce) {
    makeStation();
    test::DeviceListPowerHost host(w);
    PowerBroadcast power(host, FrmDiag());
    w.show();
    QMessageBox box(QMessageBox::Question, "?", "?", QMessageBox::Yes | QMessageBox::No, &w);
    QTimer::singleShot(0, &box, [&] { power.WMPowerBroadcast(PowerEvent::Suspend); });
    // Only should the suspend leave it open: the operator answers at last.
    QTimer::singleShot(20000, &box, [&] { box.done(QMessageBox::Yes); });
    const int answer = ExecModal(box);
    EXPECT_NE(answer, QMessageBox::Yes) << "the question stayed open until the operator answered";
    settle();
    EXPECT_EQ(power.state(), PowerBroadcast::State::Suspended);
    EXPECT_TRUE(w.LstViewDevices().empty());
    power.WMPowerBroadcast(PowerEvent::ResumeSuspend);
    settle();
    expectWholeSet();
}

// "~Funk-Modem (COM)" while the set is half built: refused with a word, so
// the station's links are not given a second device each.
TEST_F(DeviceListRebuildTest, ARadioDeviceAddedDuringTheBuildIsRefusedAndNoLinkGetsTwoDevices) {
    makeStation();
    whileBuilding([&] { trigger("MItAddBThCom"); });
    trigger("MItAktualisieren");
    ASSERT_TRUE(ranInside);
    settle();
    expectWholeSet();
    ASSERT_EQ(yes.shown.size(), 1u);
    EXPECT_NE(yes.shown[0].find("~Das Programm wartet noch:"), std::string::npos);
}

// "? → Info" opens a modal window: inside a rebuild or a value's wait for
// the spreadsheet it is refused with a word, as the settings dialogs are,
// rather than holding the wait until the operator closes it; afterwards it
// opens as always.
TEST_F(DeviceListRebuildTest, TheInfoWindowInsideAWaitIsRefusedWithAWord) {
    makeStation();
    int infoShown = 0;
    // The operator closes every About window that comes up.
    QTimer person;
    QObject::connect(&person, &QTimer::timeout, [&] {
        if (auto* about = dynamic_cast<tFrmInfo*>(QApplication::activeModalWidget())) {
            ++infoShown;
            about->reject();
        }
    });
    person.start(10);
    const auto told = [this] {
        return std::count_if(yes.shown.begin(), yes.shown.end(), [](const std::string& text) {
            return text.find("~Das Programm wartet noch:") != std::string::npos;
        });
    };

    whileBuilding([&] { trigger("MItInfo"); });
    trigger("MItAktualisieren");
    ASSERT_TRUE(ranInside);
    settle();
    EXPECT_EQ(infoShown, 0) << "inside a rebuild";
    EXPECT_EQ(told(), 1);

    {
        SpreadsheetWaitPump wait;
        ranInside = false;
        QTimer::singleShot(0, &w, [&] {
            ranInside = true;
            trigger("MItInfo");
        });
        for (int i = 0; i < 50 && !ranInside; ++i) wait.pump();
        ASSERT_TRUE(ranInside);
    }
    settle();
    EXPECT_EQ(infoShown, 0) << "inside a value's wait";
    EXPECT_EQ(told(), 2);

    trigger("MItInfo");
    EXPECT_EQ(infoShown, 1) << "outside a wait";
    EXPECT_EQ(told(), 2);
    expectWholeSet();
}

}  // namespace
}  // namespace quorix
