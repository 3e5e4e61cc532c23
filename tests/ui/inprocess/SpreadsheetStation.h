// The program around one gauge whose values go to a spreadsheet: the real
// data module, the main window and the device list window with the program's
// own message boxes, a simulated gauge on a pseudo-terminal answering 12.5,
// and the office the test chooses behind the program's threaded host.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/device/Device.h"
#include "platform/spreadsheet/ThreadedSpreadsheetHost.h"
#include "tests/support/PtyStation.h"
#include "tests/support/StationMainWindow.h"
#include "ui/devicelist/DeviceRowWidgets.h"
#include "ui/devicelist/TFrmMainBig.h"
#include "ui/mainwindow/SpreadsheetWaitPump.h"
#include "ui/widgets/QtMessageBoxes.h"

namespace quorix::test {

// The request key the gauge is bound to.
inline constexpr int kSpreadsheetStationKey = 1;

template <typename Office, typename Base = ::testing::Test>
class SpreadsheetStation : public Base {
  protected:
    explicit SpreadsheetStation(ThreadedSpreadsheetOptions options) : spreadsheet{office, options} {
        station.addGauge("Opto Duplex", "12.5");
        spreadsheet.setWait(&spreadsheetWait);
    }

    tDataModuleEnv Env(MessagePoster* poster) {
        tDataModuleEnv env = station.env(poster, &loop);
        env.spreadsheet = &spreadsheet;
        return env;
    }

    // The gauge at COM1 bound to the request key, its values going to the
    // spreadsheet; `target` says where.
    void SaveStation(const std::function<void(tDevice&)>& target) {
        station.saveStation(Env(nullptr), "Opto Duplex", "Bore gauge", [&target](TD& d, tDevice& g) {
            g.Binding(dfAnforder) = {affKeyb, kSpreadsheetStationKey, {}};
            g.MwZielAppl = zaExcel;
            d.XlsGlobSlct = false;
            target(g);
        });
    }

    void StartProgram() {
        program = std::make_unique<StationMainWindow>(
            loop, station.dir.path(), station.dataDir(),
            [this](MessagePoster& poster) { return Env(&poster); },
            [this]() -> std::unique_ptr<DeviceListWindow> {
                auto w = std::make_unique<TFrmMainBig>();
                w->setMessageBoxes(&boxes);
                w->FormCreate();
                list = w.get();
                return w;
            });
        program->window.setMessageBoxes(boxes);
        program->window.setSpreadsheetWait(spreadsheetWait);
        program->start();
    }

    // The program runs its one gauge, opened and quiet.
    void ExpectGaugeRunning() {
        ASSERT_NE(program->engine, nullptr);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(program->engine->DeviceCount(), 1);
        ASSERT_TRUE(program->openAndQuiet(program->engine->Data().LstDevices.At(0)));
    }

    const tPnlViewDevice& Row() const { return *list->LstViewDevices().at(0); }

    PtyStation station;
    std::shared_ptr<Office> office = std::make_shared<Office>();
    QtMainLoop loop;
    // Outlive the window, as in the program.
    SpreadsheetWaitPump spreadsheetWait;
    ThreadedSpreadsheetHost spreadsheet;
    QtMessageBoxes boxes;
    std::unique_ptr<StationMainWindow> program;
    TFrmMainBig* list = nullptr;
};

}  // namespace quorix::test
