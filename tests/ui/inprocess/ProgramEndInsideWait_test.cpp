// The program's end asked for while a nested wait runs: the close box,
// "Programm → Beenden" with "Ja", and a termination signal, each during a
// rebuild's pump (a slow FTDI cable) and during a value's spreadsheet wait
// (an office that does not answer). The real data module, the main window
// and the device list window; the signal goes through the process's real
// signal handler. The end runs once the wait's stack has unwound, and the
// station is kept whole in the temporary station file. Then the close's
// question inside a value's wait, answered "Nein" and "Ja"; a save asked for
// in the wait that ends the program; and a spreadsheet call begun after the
// end was asked.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <variant>

#include "engine/device/Device.h"
#include "foundation/CodePage.h"
#include "foundation/MessageBoxes.h"
#include "platform/spreadsheet/SpreadsheetError.h"
#include "platform/spreadsheet/ThreadedSpreadsheetHost.h"
#include "sim/ftdi/SimFtBus.h"
#include "sim/spreadsheet/FakeSpreadsheet.h"
#include "tests/foundation/TempDir.h"
#include "tests/support/PtyStation.h"
#include "tests/support/StationMainWindow.h"
#include "tests/support/StoppedOffice.h"
#include "tests/ui/support/RunOnceWhen.h"
#include "ui/app/ProgramEnd.h"
#include "ui/devicelist/TFrmMainBig.h"
#include "ui/mainwindow/SpreadsheetWaitPump.h"
#include "ui/runtime/TerminationSignals.h"
#include "ui/runtime/WaitGate.h"
#include "ui/widgets/QtMessageBoxes.h"

namespace quorix {
namespace {

using namespace std::chrono_literals;

constexpr int kRequestKey = 1;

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

class StationInsideWait : public ::testing::Test {
  protected:
    StationInsideWait() {
        station.addGauge("Opto Duplex", "12.5");
        cable = bus.plug("FT000001", "Opto");
        spreadsheet.setWait(&spreadsheetWait);
    }
    ~StationInsideWait() override { office->stop(false); }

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
                    g.MwXlsZielColRowSlct = true;
                    g.MwXlsZielCycleCnt = 1;
                    g.MwXlsZielCycle[0] = rMwXlsZielCycle{"Tabelle1", 2, 5, 7, 2, zsEnd};
                } else {
                    g.DeviceName = "Cable gauge";
                }
            }
            d.XlsGlobSlct = false;
        });
    }

    // `boxes`: how the main window asks (the test's answers unless given).
    void StartProgram(MessageBoxes* boxes = nullptr) {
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
        program->window.setMessageBoxes(boxes ? *boxes : yes);
        program->window.setSpreadsheetWait(spreadsheetWait);
        end.setWindow(&program->window);
        program->window.setOnClosed([this] { end.closed(); });
        program->start();
    }

    // Runs `inside` once from the main loop as soon as `when` holds.
    void armed(std::function<bool()> when, std::function<void()> inside) {
        test::RunOnceWhen(program->window, std::move(when), std::move(inside));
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
    // Looks at the program as it ends (its loop would stop here).
    std::function<void()> atQuit;
    ProgramEnd end{[this] {
        quit = true;
        quitInsideAWait = WaitGate::main().waiting();
        if (atQuit) atQuit();
    }};
    TerminationSignals signalWatch{[this](int) { end.onSignal(); }};
    std::unique_ptr<test::StationMainWindow> program;
    TFrmMainBig* list = nullptr;  // the main window's, until its close frees it
    std::optional<bool> closeAtOnce;

    tDevice& gaugeOf(DataModuleEngine& engine) {
        TD& d = engine.Data();
        return d.LstDevices.At(d.LstDevices.At(0).InterfaceType_ == itRS232 ? 0 : 1);
    }
};

class ProgramEndInsideWaitTest : public StationInsideWait,
                                 public ::testing::WithParamInterface<std::tuple<Wait, Road>> {};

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

// The close box or "Programm → Beenden" while a value waits for an office
// that does not answer. "Quorix beenden?" comes at once and has no loop of
// its own; nothing is given up before the answer. "Nein": the office answers
// while the question is still open and the value is written in its cell;
// the program runs on as it was, and a close asked for again meanwhile asks
// nothing more. "Ja": the waits give up and the program ends after them.
class CloseInsideWaitTest : public StationInsideWait,
                            public ::testing::WithParamInterface<std::tuple<Road, int>> {
  protected:
    static QMessageBox* openQuestion() {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible()) return box;
        return nullptr;
    }
};

TEST_P(CloseInsideWaitTest, NothingIsGivenUpBeforeTheAnswer) {
    const auto [road, answer] = GetParam();
    SetUpStation();
    // The workbook is there; the office opens it as an empty one.
    std::ofstream(station.dataDir() + "values.xls").put('\n');
    QtMessageBoxes boxes;
    StartProgram(&boxes);
    boxes.setOwner(&program->window);
    DataModuleEngine* engine = program->engine;
    ASSERT_NE(engine, nullptr);
    tDevice& gauge = gaugeOf(*engine);
    ASSERT_TRUE(program->openAndQuiet(gauge));
    // Should a question run a loop of its own inside the wait, the test
    // would never get back to its own: the operator answers it at last.
    QTimer failsafe;
    failsafe.setSingleShot(true);
    QObject::connect(&failsafe, &QTimer::timeout, [] {
        if (QMessageBox* box = openQuestion()) box->reject();
    });
    failsafe.start(20000);

    // The value's wait runs on the stack above the test's own loop: what
    // happens inside it is driven from timers there.
    office->stop(true);
    armed([this] { return spreadsheet.callPending() && WaitGate::main().waiting(); },
          [&] { askToEnd(road); });
    bool pendingWhenAsked = false;
    QMessageBox* question = nullptr;
    armed([&] { return (question = openQuestion()) != nullptr; },
          [&] {
              pendingWhenAsked = spreadsheet.callPending();
              if (answer == msgbox::kIdYes)
                  QTest::mouseClick(question->button(QMessageBox::Yes), Qt::LeftButton);
              else
                  office->stop(false);
          });
    program->pressRequestKey(kRequestKey);

    if (answer == msgbox::kIdNo) {
        // The office answered while the question was open: the value's
        // wait went on below it and wrote the value.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return question && !spreadsheet.callPending() &&
                       StoppedOffice::holdsValue(spreadsheet, "values.xls", 12.5);
            },
            15000))
            << "the value is not in its cell: " << gauge.GetErrorTxt();
        EXPECT_TRUE(pendingWhenAsked) << "the question came after the value's call";
        ASSERT_EQ(openQuestion(), question) << "the question was closed without an answer";
        // A second close once the wait is over asks nothing more: the one
        // question is still open and answers for both.
        bool secondQuestion = false;
        QTimer modalWatch;
        QObject::connect(&modalWatch, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                secondQuestion = true;
                box->reject();
            }
        });
        modalWatch.start(10);
        EXPECT_FALSE(program->window.close());
        modalWatch.stop();
        EXPECT_FALSE(secondQuestion) << "asked twice";
        ASSERT_EQ(openQuestion(), question);
        QTest::mouseClick(question->button(QMessageBox::No), Qt::LeftButton);
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        EXPECT_FALSE(quit);
        EXPECT_TRUE(program->window.isVisible());
        EXPECT_FALSE(spreadsheet.stuck());
        EXPECT_EQ(gauge.GetErrorTxt(), "");
    } else {
        ASSERT_TRUE(QTest::qWaitFor([&] { return quit; }, 15000));
        EXPECT_TRUE(pendingWhenAsked) << "the question came after the value's call";
        EXPECT_FALSE(quitInsideAWait) << "the program ended under a wait";
        EXPECT_TRUE(spreadsheet.stuck()) << "the call was given up";
    }
    EXPECT_TRUE(failsafe.isActive()) << "the question held the test's loop";
    office->stop(false);
}

INSTANTIATE_TEST_SUITE_P(Answers, CloseInsideWaitTest,
                         ::testing::Combine(::testing::Values(Road::CloseBox, Road::MenuEnd),
                                            ::testing::Values(msgbox::kIdNo, msgbox::kIdYes)),
                         [](const ::testing::TestParamInfo<std::tuple<Road, int>>& info) {
                             return std::string(name(std::get<0>(info.param))) +
                                    (std::get<1>(info.param) == msgbox::kIdNo ? "_no" : "_yes");
                         });

// "Speichern" in the device list while its set is rebuilt, the end asked for
// (a signal) just before in the same wait: the save, put off until after
// the wait, runs before the program ends, so the station file holds it.
TEST_F(StationInsideWait, ASaveAskedForInsideTheWaitRunsBeforeTheEnd) {
    SetUpStation();
    StartProgram();
    DataModuleEngine* engine = program->engine;
    ASSERT_NE(engine, nullptr);
    ASSERT_NE(list, nullptr);
    const std::string stationFile = engine->Data().Settings.QzcFileName;
    ASSERT_FALSE(stationFile.empty());
    std::filesystem::last_write_time(stationFile, std::filesystem::file_time_type{});
    bool savedBeforeTheEnd = false;
    atQuit = [&] {
        savedBeforeTheEnd =
            std::filesystem::last_write_time(stationFile) != std::filesystem::file_time_type{};
    };
    cable->failNext(SimFtCall::ListDescription, FT_IO_ERROR);
    armed([this] { return list->Rebuild().running() && WaitGate::main().waiting(); },
          [this] {
              end.onSignal();
              list->findChild<QAction*>(QStringLiteral("MItSpeichern"))->trigger();
          });
    QTimer::singleShot(0, list,
                       [this] { list->findChild<QAction*>(QStringLiteral("MItAktualisieren"))->trigger(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return quit; }, 30000));
    EXPECT_FALSE(quitInsideAWait);
    EXPECT_TRUE(savedBeforeTheEnd) << "the save was dropped by the end";
}

// A value's spreadsheet call that begins after the end was asked for (the
// end waits on a bound of its own, as for the workers' stop, and the value
// is handled meanwhile) gives up at once instead of holding the end for the
// call's bound.
TEST(SpreadsheetCallAfterTheEnd, GivesUpAtOnce) {
    QtMainLoop loop;
    auto office = std::make_shared<StoppedOffice>();
    office->stop(true);
    SpreadsheetWaitPump pump;
    ThreadedSpreadsheetHost host{office, ThreadedSpreadsheetOptions{.callBound = 20s, .stopBound = 100ms}};
    host.setWait(&pump);
    bool gaveUp = false;
    bool boundRanOut = false;
    QTimer::singleShot(0, [&] {
        WaitGate::main().ask(WaitGate::Action::End, [] {});
        QTimer::singleShot(0, [&] {
            try {
                (void)host.connect();
            } catch (const SpreadsheetNoAnswerError&) {
                boundRanOut = true;
            } catch (const SpreadsheetError&) {
                gaveUp = true;
            }
        });
    });
    loop.pumpUntil([&] { return gaveUp || boundRanOut; }, 60s);
    EXPECT_TRUE(gaveUp);
    EXPECT_FALSE(boundRanOut) << "the call waited for its bound";
    office->stop(false);
    QCoreApplication::processEvents();
}

}  // namespace
}  // namespace quorix
