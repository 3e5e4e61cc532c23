#pragma once

// The device list window's tests: the window over the real data module, its
// device set built from a simulated FTDI bus (and, when asked, a simulated
// ANT stick behind the real ANT library); the workers do nothing.

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/datamodule/TD.h"
#include "foundation/Clock.h"
#include "foundation/RecordingPoster.h"
#include "links/ant/AntUSBStick.h"
#include "platform/ant/AntNetworkKey.h"
#include "sim/ftdi/SimFtBus.h"
#include "tests/foundation/TempDir.h"
#include "ui/devicelist/TFrmMainBig.h"
#include "ui/mainwindow/PowerBroadcast.h"
#include "ui/runtime/QtMainLoop.h"

namespace quorix::test {

// The window over the real data module, its device set built from a
// simulated FTDI bus.
class DeviceListTest : public ::testing::Test {
  protected:
    DeviceListTest() {
        std::filesystem::create_directories(dataDir());
        std::filesystem::create_directories(programDir() + "DEVICES");
    }
    std::string dataDir() const { return dir.path() + "/data/"; }
    std::string programDir() const { return dir.path() + "/program/"; }

    // With `qtLoop` the data module's waits run the Qt main loop, so that
    // clicks and timers are delivered in the middle of a rebuild.
    std::unique_ptr<TD> makeD(bool withAnt = false, bool qtLoop = false) {
        tDataModuleEnv env;
        if (qtLoop) {
            env.loop = &loop;
            env.poster = &poster;
        }
        if (withAnt) {
            env.loop = &loop;
            env.poster = &poster;
            env.antStickSetup = [this] {
                tAntUSBStick::Setup setup;
                setup.libraryFolder = QUORIX_ANT_LIBRARY_DIR;
                setup.poster = &poster;
                setup.clock = &systemClock();
                setup.mainLoop = &loop;
                setup.networkKey = AntNetworkKey::parse("C3-5E-71-0D-9A-24-B6-F8");
                return setup;
            };
        }
        env.clock = &systemClock();
        if (translator) env.translator = translator;
        if (messageBoxes) env.messageBoxes = messageBoxes;
        env.programDir = programDir();
        env.dataDir = dataDir();
        env.exeBaseName = "QuorixProf";
        env.iniName = dataDir() + "QuorixProf.INI";
        env.ftBus = &bus;
        if (!blueDatLibrary.empty()) env.blueDatLibraryFile = blueDatLibrary;
        env.openableCom12 = [this] { return com12; };
        env.bluetoothPorts = [] { return std::vector<int>{}; };
        // The workers do nothing: the rows are what is tested.
        env.pass = [](tDevice&, int, tDeviceWorkEnv&) { return true; };
        return std::make_unique<TD>(env);
    }

    QString text(const QLabel* l) const { return l->text(); }
    QAction* action(TFrmMainBig& w, const char* name) {
        auto* a = w.findChild<QAction*>(QString::fromLatin1(name));
        EXPECT_NE(a, nullptr) << name;
        return a;
    }
    // The rows' device numbers, top to bottom.
    static std::vector<int> rowDevices(const TFrmMainBig& w) {
        std::vector<int> out;
        for (const auto& r : w.LstViewDevices()) out.push_back(r->LstDeviceIndex);
        return out;
    }
    // The window shown at this size, its layout done.
    static void showAt(TFrmMainBig& w, int width, int height) {
        w.resize(width, height);
        w.show();
        QCoreApplication::processEvents();
    }
    static std::vector<std::string> rowNames(const TFrmMainBig& w) {
        std::vector<std::string> out;
        for (const auto& r : w.LstViewDevices()) out.push_back(r->LblName->text().toStdString());
        return out;
    }

    // The data module's language and message boxes (none unless a test
    // says: the source texts, only the log).
    const tTranslator* translator = nullptr;
    MessageBoxes* messageBoxes = nullptr;
    // The serial ports COM1 and COM2 present (none unless a test says).
    std::vector<int> com12;
    // The blue-DAT receiver library the data module binds (none unless a
    // test says).
    std::string blueDatLibrary;
    TempDir dir;
    SimFtBus bus{systemClock()};
    RecordingPoster poster;
    QtMainLoop loop;
};

// The power host of a program whose engine is gone: only the device list
// takes part in suspend and resume.
class DeviceListPowerHost final : public PowerHost {
  public:
    explicit DeviceListPowerHost(DeviceListWindow& list) : list_(list) {}
    StartupEngine* powerEngine() override { return nullptr; }
    DeviceListWindow* powerDeviceList() override { return &list_; }
    void BtnRf(bool) override {
        if (atRadioButton) atRadioButton();
        // A step of the suspend fails.
        if (radioButtonFails) throw std::runtime_error("radio button gone");
    }
    void BtnTimer(bool) override {}
    void showPowerException(const std::string& what) override {
        if (!radioButtonFails) ADD_FAILURE() << what;
        shown.push_back(what);
    }

    bool radioButtonFails = false;
    std::function<void()> atRadioButton;
    std::vector<std::string> shown;

  private:
    DeviceListWindow& list_;
};

}  // namespace quorix::test
