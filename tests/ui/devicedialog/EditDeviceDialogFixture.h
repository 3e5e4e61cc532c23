#pragma once

// The device settings dialog over the real data module: RS-232 gauges on
// COM1, FTDI gauges and switches on a simulated FTDI bus, ANT gauges behind
// the stick simulator. The dialog's waits pump the Qt main loop.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "engine/cycle/WorkCycle.h"
#include "engine/datamodule/TD.h"
#include "engine/device/Device.h"
#include "foundation/MessageBoxes.h"
#include "foundation/NewIniFile.h"
#include "sim/ftdi/SimFtBus.h"
#include "tests/engine/datamodule/radio/DataModuleRadioFixture.h"
#include "tests/ui/settings/SettingsFixture.h"
#include "ui/devicedialog/TFrmEditDevice.h"
#include "ui/runtime/QtMainLoop.h"

namespace quorix::test {

class EditDeviceDialogTest : public DataModuleRadioTest {
  protected:
    void TearDown() override {
        d.reset();
        DataModuleRadioTest::TearDown();
    }

    // The station: what is plugged in now, COM1, and `ant` ANT gauges.
    TD& MakeStation(int ant = 0) {
        tDataModuleEnv e = radioEnv();
        e.ftBus = &bus;
        e.loop = &qtLoop;
        e.spreadsheet = spreadsheet;
        if (posterOverride != nullptr) e.poster = posterOverride;
        // The work cycle itself; `hang` stands for a gauge whose link call
        // does not return (its worker stays inside the pass, bounded).
        e.pass = [this](tDevice& dev, int idx, tDeviceWorkEnv& work) {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (hang.load() && std::chrono::steady_clock::now() < end) {
                inHang = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            inHang = false;
            return DeviceWorkerPass(dev, idx, work);
        };
        if (pass) e.pass = pass;
        com12 = {1};
        // The templates a new device names exist: reading a device back
        // keeps its template then.
        writeFile(dataDir() + "Default.xlt", "");
        writeFile(dataDir() + "dat/Default.xlt", "");
        d = std::make_unique<TD>(e);
        d->SetMessplatz(kMessplatz);
        d->GetDevices(true, true, ant > 0, false, false, false, false);
        for (int i = 0; i < ant; ++i) {
            EXPECT_TRUE(d->CreateNewAntDevice()) << d->LastCreateError;
            d->LstDevices.At(d->LstDevices.Count() - 1).DoReadFirmware = false;
        }
        return *d;
    }

    int deviceOf(tInterfaceType_ kind) const {
        for (int i = 0; i < d->LstDevices.Count(); ++i)
            if (d->LstDevices.At(i).InterfaceType_ == kind) return i;
        ADD_FAILURE() << "no device of kind " << kind;
        return 0;
    }
    // The RS-232 gauge on COM1 with its description chosen.
    int rs232Gauge() {
        const int i = deviceOf(itRS232);
        tDevice& dev = d->LstDevices.At(i);
        dev.SetDescription(d->Catalogue(), d->Catalogue().FindIndex(itRS232, "Opto"));
        dev.DeviceDescription = "Opto";
        return i;
    }

    // Opens the dialog for `device` and runs `steps` once it shows; the steps
    // end it (OK, Cancel, close box). The dialog's result.
    bool Edit(int device, std::function<void(TFrmEditDevice&)> steps) {
        whenShown<TFrmEditDevice>([steps = std::move(steps)](TFrmEditDevice& f) {
            // Focus moves within the dialog as with an operator at it.
            f.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&f, 2000));
            steps(f);
        });
        EditDeviceEnv env;
        env.boxes = &boxes;
        return ShowEditDevice(*d, device, env);
    }

    // Every device's settings as a station file holds them.
    std::string Settings() const {
        TNewIniFile ini(std::string{});
        for (int i = 0; i < d->LstDevices.Count(); ++i) d->LstDevices.At(i).SaveToOpenIni(ini);
        // One line per key, so that a difference shows as the keys it is in.
        std::string text;
        for (const TIniSection& s : ini.Sections())
            for (const TIniValue& v : s.Liste) text += s.Name + "." + v.Ident + "=" + v.Value + "\n";
        ini.DiscardChanges();
        return text;
    }
    // A key of the device's section as the next save of the station file
    // writes it (the dialog's OK leaves the file itself to "Speichern").
    static std::string StationValue(const tDevice& dev, const std::string& key) {
        TNewIniFile ini(std::string{});
        dev.SaveToOpenIni(ini);
        const std::string v = ini.ReadString(dev.IniBlockName(), key, "<none>");
        ini.DiscardChanges();
        return v;
    }

    SimFtBus bus{clock};
    QtMainLoop qtLoop;
    // The spreadsheet values go to; none unless a test sets one before
    // MakeStation.
    SpreadsheetHost* spreadsheet = nullptr;
    // The device workers' pass; the work cycle unless a test sets one
    // before MakeStation.
    std::function<tPassWait(tDevice&, int, tDeviceWorkEnv&)> pass;
    ScriptedMessageBoxes boxes;
    // The workers' messages go here instead (set before MakeStation).
    MessagePoster* posterOverride = nullptr;
    std::atomic<bool> hang{false};
    std::atomic<bool> inHang{false};
};

// Chooses item `index` of a closed combo box with the keyboard, as an
// operator does (each step is an activation).
inline void Choose(QComboBox& box, int index) {
    box.hidePopup();
    box.setFocus();
    QTest::keyClick(&box, Qt::Key_Home);
    for (int guard = 0; box.currentIndex() < index && guard < 32; ++guard)
        QTest::keyClick(&box, Qt::Key_Down);
    box.hidePopup();
}

}  // namespace quorix::test
