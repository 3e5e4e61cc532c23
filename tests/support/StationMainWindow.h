#pragma once

// The main window over a real data module, started the way the program
// starts it: the command line without the keyboard hook, the folders of a
// temporary station, and the start steps driven by hand rather than by the
// one-second timer. The data module is made by the window's start steps from
// the environment the test gives for the window's poster. The device list
// window is a stand-in that only builds the set, unless the test gives one.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/cycle/WorkCycle.h"
#include "engine/device/Device.h"
#include "engine/dispatch/RequestTriggers.h"
#include "foundation/Clock.h"
#include "foundation/DiagLog.h"
#include "foundation/WindowMessages.h"
#include "ui/app/DataModuleEngine.h"
#include "ui/devicelist/TFrmMainBig.h"
#include "ui/mainwindow/TFrmQuorixMain.h"
#include "ui/runtime/QtMainLoop.h"
#include "ui/startup/CommandLineSwitches.h"
#include "ui/widgets/TFrmDiag.h"

namespace quorix::test {

class StationMainWindow {
  public:
    using EnvFor = std::function<tDataModuleEnv(MessagePoster& windowPoster)>;
    using ListFor = std::function<std::unique_ptr<DeviceListWindow>()>;

    // `root` holds the station's folders, `dataDir` its data folder.
    StationMainWindow(QtMainLoop& loop, const std::string& root, const std::string& dataDir, EnvFor envFor,
                      ListFor listFor = {})
        : loop_(loop),
          log_(systemClock(), [dataDir] { return dataDir; }),
          envFor_(std::move(envFor)),
          window(
              loop, log_,
              [this]() -> std::unique_ptr<StartupEngine> {
                  auto e = std::make_unique<DataModuleEngine>(envFor_(window.poster()));
                  engine = e.get();
                  return e;
              },
              [listFor = std::move(listFor)]() -> std::unique_ptr<DeviceListWindow> {
                  if (listFor) return listFor();
                  return std::make_unique<DataModuleDeviceList>();
              }),
          root_(root) {
        window.setDiagWindow(&diag_);
    }

    // The window's creation and its first start steps; `show` as the
    // operator sees it.
    void start(bool show = true) {
        window.formCreate(parseCommandLine(std::vector<std::string>{"NOHOOK"}),
                          {root_ + "/", root_ + "/old.INI", root_ + "/p/Q.INI", root_ + "/q/Q.INI"}, {});
        if (show) window.show();
        for (int i = 0; i < 5; ++i) window.lifecycle().startTimerTick();
    }

    // Waits until `gauge` is open and its first moments are over: a new
    // device drops the answers of those (a gauge may still send what it had
    // queued), so a request comes after them. False when it does not open.
    [[nodiscard]] bool openAndQuiet(const tDevice& gauge) {
        using namespace std::chrono_literals;
        if (!loop_.pumpUntil([&] { return gauge.IsOpen.load(); }, 5000ms)) return false;
        const std::uint64_t quietEnd = gauge.CreateStartTick + kNewDeviceQuietMs + 50;
        loop_.pumpUntil([&] { return systemClock().nowMs() > quietEnd; }, 5000ms);
        return true;
    }

    // Request key `key` as the keyboard hook reports it.
    void pressRequestKey(int key) {
        window.poster().post(WM_WINKEY, TasteToScanCode(key), 0, {}, engine->DeviceSetGeneration());
    }

  private:
    QtMainLoop& loop_;
    DiagLog log_;
    TFrmDiag diag_;
    EnvFor envFor_;

  public:
    DataModuleEngine* engine = nullptr;  // the window's, once its start steps made it
    TFrmQuorixMain window;

  private:
    std::string root_;
};

// The program's device list window, made at the first start step as the
// program makes it; `list` points to it for the test to look at.
inline StationMainWindow::ListFor ProgramDeviceList(TFrmMainBig*& list) {
    return [&list]() -> std::unique_ptr<DeviceListWindow> {
        auto w = std::make_unique<TFrmMainBig>();
        list = w.get();
        w->FormCreate();
        return w;
    };
}

}  // namespace quorix::test
