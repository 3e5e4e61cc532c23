// The program's end asked for while a nested wait runs: the close box,
// "Programm → Beenden" with "Ja", and a termination signal, each during a
// rebuild's pump (a slow FTDI cable) and during a value's spreadsheet wait
// (an office that does not answer). The real data module, the main window
// and the device list window; the signal goes through the process's real
// signal handler. The end runs once the wait's stack has unwound, and the
// station is kept whole in the temporary station file.
#include <gtest/gtest.h>

#include <QAction>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>

#include "engine/device/Device.h"
#include "foundation/CodePage.h"
#include "foundation/MessageBoxes.h"
#include "platform/spreadsheet/ThreadedSpreadsheetHost.h"
#include "sim/ftdi/SimFtBus.h"
#include "sim/spreadsheet/FakeSpreadsheet.h"
#include "tests/foundation/TempDir.h"
#include "tests/support/PtyStation.h"
#include "tests/support/StationMainWindow.h"
#include "ui/app/ProgramEnd.h"
#include "ui/devicelist/TFrmMainBig.h"
#include "ui/mainwindow/SpreadsheetWaitPump.h"
#include "ui/runtime/TerminationSignals.h"
#include "ui/runtime/WaitGate.h"

namespace quorix {
namespace {

using namespace std::chrono_literals;

constexpr int kRequestKey = 1;

// The spreadsheet application, not answering connect() until released.
class StoppedOffice final : public SpreadsheetHost {
  public:
    SpreadsheetConnection connect() override {
        {
            std::unique_lock lock(mutex_);
            released_.wait(lock, [&] { return !stopped_; });
        }
        return fake_.connect();
    }
    void stop(bool on) {
        {
            std::lock_guard lock(mutex_);
            stopped_ = on;
        }
        released_.notify_all();
    }

  private:
    FakeSpreadsheet fake_;
    std::mutex mutex_;
    std::condition_variable released_;
    bool stopped_ = false;
};

enum class Wait { Rebuild, Spreadsheet };
enum class Road { CloseBox, MenuEnd, Signal };

const char* name(Wait w) {
    return w == Wait::Rebuild ? "rebuild" : "spreadsheet";
}
const char* name(Road r) {
    switch (r) {
        case Road::CloseBox:
            return "close_box";
        case Road::MenuEnd:
            return "menu_end";
        case Road::Signal:
            return "signal";
    }
    return "?";
}

class ProgramEndInsideWaitTest : public ::testing::TestWithParam<std::tuple<Wait, Road>> {
  protected:
    ProgramEndInsideWaitTest() {
        station.addGauge("Opto Duplex", "12.5");
        cable = bus.plug("FT000001", "Opto");
        spreadsheet.setWait(&spreadsheetWait);
    }
    ~ProgramEndInsideWaitTest() override { office->stop(false); }

    tDataModuleEnv Env(MessagePoster* poster) {
        tDataModuleEnv env = station.env(poster, &loop);
        env.ftBus = &bus;
        env.spreadsheet = &spreadsheet;
        return env;
    }

    // The gauge at COM1 bound to the request key, its values going to a
    // workbook; the cable's device beside it.
    void SetUpStation() {
        test::PtyStation::saveStation(Env(nullptr), [&](TD& d) {
            d.GetDevices(true, true, false, false, false, false, false);
            ASSERT_EQ(d.LstDevices.Count(), 2);
            for (int i = 0; i < 2; ++i) {
                tDevice& g = d.LstDevices.At(i);
                if (g.InterfaceType_ == itRS232) {
                    g.SetDescription(d.Catalogue(), d.Catalogue().FindIndex(itRS232, "Opto Duplex"));
                    g.DeviceDescription = "Opto Duplex";
                    g.DeviceName = "Bore gauge";
                    g.Binding(dfAnforder) = {affKeyb, kRequestKey, {}};
                    g.MwZielAppl = zaExcel;
                    g.MwXlsZielVorlageSlct = false;
                    g.MwXlsZielFile = station.dataDir() + "values.xls";
                } else {
                    g.DeviceName = "Cable gauge";
                }
            }
            d.XlsGlobSlct = false;
        });
    }

    void StartProgram() {
        program = std::make_unique<test::StationMainWindow>(
            loop, station.dir.path(), station.dataDir(),
            [this](MessagePoster& poster) { return Env(&poster); },
            [this]() -> std::unique_ptr<DeviceListWindow> {
                auto w = std::make_unique<TFrmMainBig>();
                w->setMessageBoxes(&yes);
                w->FormCreate();
                list = w.get();
                return w;
            });
        program->window.setMessageBoxes(yes);
        program->window.setSpreadsheetWait(spreadsheetWait);
        end.setWindow(&program->window);
        program->window.setOnClosed([this] { end.closed(); });
        program->start();
    }

    // Runs `inside` once from the main loop as soon as `when` holds.
    void armed(std::function<bool()> when, std::function<void()> inside) {
        auto* timer = new QTimer(&program->window);
        timer->setInterval(0);
        QObject::connect(timer, &QTimer::timeout,
                         [timer, when = std::move(when), inside = std::move(inside)] {
                             if (!when()) return;
                             timer->stop();
                             timer->deleteLater();
                             inside();
                         });
        timer->start();
    }

    // What the road does to end the program.
    void askToEnd(Road road) {
        switch (road) {
            case Road::CloseBox:
                closeAtOnce = program->window.close();
                break;
            case Road::MenuEnd:
                list->findChild<QAction*>(QStringLiteral("MItBeenden"))->trigger();
                break;
            case Road::Signal:
                ::raise(SIGTERM);
                break;
        }
    }

    test::PtyStation station;
    SimFtBus bus{systemClock()};
    std::shared_ptr<SimFtDevice> cable;
    std::shared_ptr<StoppedOffice> office = std::make_shared<StoppedOffice>();
    QtMainLoop loop;
    // Outlive the window, as in the program.
    SpreadsheetWaitPump spreadsheetWait;
    ThreadedSpreadsheetHost spreadsheet{office,
                                        ThreadedSpreadsheetOptions{.callBound = 20s, .stopBound = 100ms}};
    ScriptedMessageBoxes yes{msgbox::kIdYes};
    // The program's end as the program has it; the main loop it leaves is
    // the test's own.
    bool quit = false;
    bool quitInsideAWait = false;
    ProgramEnd end{[this] {
        quit = true;
        quitInsideAWait = WaitGate::main().waiting();
    }};
    TerminationSignals signalWatch{[this](int) { end.onSignal(); }};
    std::unique_ptr<test::StationMainWindow> program;
    TFrmMainBig* list = nullptr;  // the main window's, until its close frees it
    std::optional<bool> closeAtOnce;
};

TEST_P(ProgramEndInsideWaitTest, TheEndRunsAfterTheWaitAndKeepsTheWholeStation) {
    const auto [wait, road] = GetParam();
    ASSERT_TRUE(signalWatch.installed());
    SetUpStation();
    StartProgram();
    DataModuleEngine* engine = program->engine;
    ASSERT_NE(engine, nullptr);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(engine->DeviceCount(), 2);
    const std::string tmpFile = engine->Data().TmpQzcFileName();
    std::filesystem::remove(tmpFile);

    bool askedInside = false;
    const auto inside = [&] {
        askedInside = WaitGate::main().waiting();
        askToEnd(road);
    };
    if (wait == Wait::Rebuild) {
        // The cable's description is read only at the second try, after a
        // pause the main loop runs in.
        cable->failNext(SimFtCall::ListDescription, FT_IO_ERROR);
        armed([this] { return list->Rebuild().running() && WaitGate::main().waiting(); }, inside);
        QTimer::singleShot(
            0, list, [this] { list->findChild<QAction*>(QStringLiteral("MItAktualisieren"))->trigger(); });
    } else {
        tDevice& gauge =
            engine->Data().LstDevices.At(engine->Data().LstDevices.At(0).InterfaceType_ == itRS232 ? 0 : 1);
        ASSERT_TRUE(program->openAndQuiet(gauge));
        office->stop(true);
        armed([this] { return spreadsheet.callPending() && WaitGate::main().waiting(); }, inside);
        program->pressRequestKey(kRequestKey);
    }
    // The test's own loop stands for the program's top level.
    ASSERT_TRUE(QTest::qWaitFor([&] { return quit; }, 30000)) << name(wait) << " " << name(road);
    EXPECT_TRUE(askedInside) << "the end was asked for inside the wait";
    EXPECT_FALSE(quitInsideAWait) << "the program ended under a wait";
    if (road == Road::CloseBox) {
        EXPECT_EQ(closeAtOnce, std::optional<bool>(false)) << "closed inside the wait";
    }
    if (wait == Wait::Spreadsheet) {
        EXPECT_TRUE(spreadsheet.stuck()) << "the call was given up";
    }

    // The station kept whole, each device once.
    const std::string kept = test::readBytes(tmpFile);
    for (const char* device : {"Bore gauge", "Cable gauge"}) {
        const std::string text = utf8ToUtf16le(device);
        const auto at = kept.find(text);
        EXPECT_NE(at, std::string::npos) << device;
        if (at != std::string::npos) {
            EXPECT_EQ(kept.find(text, at + 1), std::string::npos) << device << " twice";
        }
    }
    office->stop(false);
}

INSTANTIATE_TEST_SUITE_P(Ends, ProgramEndInsideWaitTest,
                         ::testing::Combine(::testing::Values(Wait::Rebuild, Wait::Spreadsheet),
                                            ::testing::Values(Road::CloseBox, Road::MenuEnd, Road::Signal)),
                         [](const ::testing::TestParamInfo<std::tuple<Wait, Road>>& info) {
                             return std::string(name(std::get<0>(info.param))) + "_" +
                                    name(std::get<1>(info.param));
                         });

}  // namespace
}  // namespace quorix
