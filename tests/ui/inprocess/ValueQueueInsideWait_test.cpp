// What arrives while a value waits for the spreadsheet: the real data
// module, the main window and the device list window, two simulated gauges on
// pseudo-terminals, and the threaded spreadsheet host in front of the
// in-memory office, which stops answering at a chosen call (the connection,
// the value's cell write, the cursor moved to the cell). Once the office
// answers again, the cells hold what the operator did, in the order it was
// done: later values and actions never overtake each other, a skip neither
// empties the value on its way nor is lost, and a keyboard gauge's value is
// typed at once.
#include <gtest/gtest.h>

#include <QAction>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "engine/device/Device.h"
#include "foundation/Clock.h"
#include "foundation/KeyboardEmulation.h"
#include "foundation/NewIniFile.h"
#include "foundation/WindowMessages.h"
#include "platform/keyboard/RecordingKeySink.h"
#include "platform/spreadsheet/ThreadedSpreadsheetHost.h"
#include "sim/spreadsheet/FakeSpreadsheet.h"
#include "tests/support/PtyStation.h"
#include "tests/support/StationMainWindow.h"
#include "tests/ui/support/RunOnceWhen.h"
#include "ui/devicelist/TFrmMainBig.h"
#include "ui/mainwindow/SpreadsheetWaitPump.h"
#include "ui/runtime/WaitGate.h"
#include "ui/runtime/WindowMessageEvent.h"

namespace quorix {
namespace {

using namespace std::chrono_literals;

constexpr int kKeyA = 1;      // requests gauge A
constexpr int kKeyB = 2;      // requests gauge B
constexpr int kSkipKeyA = 3;  // skips gauge A's cell
// Request keys closer together than this are taken for one (the hook's
// repeat rule).
constexpr std::uint64_t kKeyGapMs = 150;

enum class StallAt { Connect, Write, Cursor };
enum class Arrival {
    OtherSpreadsheetGauge,
    KeyboardGauge,
    SkipKey,
    ResetThenValue,
    StepBackButton,
    StepBackMenu,
};

const char* name(StallAt s) {
    switch (s) {
        case StallAt::Connect:
            return "connect";
        case StallAt::Write:
            return "write";
        case StallAt::Cursor:
            return "cursor";
    }
    return "?";
}

FakeSpreadsheetFault kindOf(StallAt s) {
    switch (s) {
        case StallAt::Connect:
            return FakeSpreadsheetFault::Connect;
        case StallAt::Write:
            return FakeSpreadsheetFault::Write;
        case StallAt::Cursor:
            return FakeSpreadsheetFault::Activate;
    }
    return FakeSpreadsheetFault::Connect;
}

struct ArrivalCase {
    Arrival arrival;
    const char* name;
    // The cells written after the first values (row 5), in order; A's
    // column is 2, B's 3. Gauge A's value on its way is 12.5, B's value that
    // comes meanwhile 8.5.
    std::vector<std::string> written;
};

void PrintTo(const ArrivalCase& c, std::ostream* os) {
    *os << c.name;
}

const ArrivalCase kArrivals[] = {
    {Arrival::OtherSpreadsheetGauge, "other_spreadsheet_gauge", {"Tabelle1 R6C2=12.5", "Tabelle1 R6C3=8.5"}},
    // Typed at once; the spreadsheet gets only A's value.
    {Arrival::KeyboardGauge, "keyboard_gauge", {"Tabelle1 R6C2=12.5"}},
    // The skip follows the value: its cell stays empty.
    {Arrival::SkipKey, "skip_key", {"Tabelle1 R6C2=12.5", "Tabelle1 R7C2="}},
    // B's value measured after the reset starts B's new cycle.
    {Arrival::ResetThenValue, "reset_then_value", {"Tabelle1 R6C2=12.5", "Tabelle1 R5C3=8.5"}},
    // The step back takes back the value being written when it was pressed.
    {Arrival::StepBackButton, "step_back_button", {"Tabelle1 R6C2=12.5", "Tabelle1 R6C2="}},
    {Arrival::StepBackMenu, "step_back_menu", {"Tabelle1 R6C2=12.5", "Tabelle1 R6C2="}},
};

// Runs `before` once, when the first window message that `which` picks is
// about to be handled: what it does comes before that message.
class BeforeMessage final : public QObject {
  public:
    BeforeMessage(std::function<bool(const WindowMessage&)> which, std::function<void()> before)
        : which_(std::move(which)), before_(std::move(before)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (before_ && event->type() == WindowMessageEvent::eventType() &&
            which_(static_cast<WindowMessageEvent*>(event)->message()))
            std::exchange(before_, nullptr)();
        return QObject::eventFilter(watched, event);
    }

  private:
    std::function<bool(const WindowMessage&)> which_;
    std::function<void()> before_;
};

class ValueStationTest : public ::testing::Test {
  protected:
    ValueStationTest() {
        gaugeA = station.addGauge("Opto Duplex", "11.5", 1);
        gaugeB = station.addGauge("Opto Duplex", "7.5", 2);
        spreadsheet.setWait(&spreadsheetWait);
        keyboardEmulation().setSink(&display);
    }
    ~ValueStationTest() override {
        office->release();
        keyboardEmulation().setSink(nullptr);
    }

    tDataModuleEnv Env(MessagePoster* poster) {
        tDataModuleEnv env = station.env(poster, &loop);
        env.spreadsheet = &spreadsheet;
        return env;
    }

    // A at COM1 and B at COM2 write down their columns of one workbook, from
    // row 5 to `lastRow`; B types its values instead when `bTypes`. Without
    // `bPlugged` B's port is not there: the station has A alone.
    void SetUpStation(bool bTypes, int lastRow = 9, bool bPlugged = true) {
        if (!bPlugged) {
            ASSERT_TRUE(WriteComPortEntry(station.dataDir(), 2, ""));
        }
        test::PtyStation::saveStation(Env(nullptr), [&](TD& d) {
            d.GetDevices(true, false, false, false, false, false, false);
            ASSERT_EQ(d.LstDevices.Count(), bPlugged ? 2 : 1);
            for (int i = 0; i < d.LstDevices.Count(); ++i) {
                tDevice& g = d.LstDevices.At(i);
                const bool a = g.PortName() == "COM1";
                g.SetDescription(d.Catalogue(), d.Catalogue().FindIndex(itRS232, "Opto Duplex"));
                g.DeviceDescription = "Opto Duplex";
                g.DeviceName = a ? "Gauge A" : "Gauge B";
                g.Binding(dfAnforder) = {affKeyb, a ? kKeyA : kKeyB, {}};
                if (a) g.Binding(dfSkip) = {affKeyb, kSkipKeyA, {}};
                g.MwZielAppl = !a && bTypes ? zaKeybd : zaExcel;
                g.MwXlsZielVorlageSlct = false;
                g.MwXlsZielFile = station.dataDir() + "values.xls";
                g.MwXlsZielColRowSlct = true;
                g.MwXlsZielZusatzColRowSlct = false;
                g.MwXlsZielCycleCnt = 1;
                const int column = a ? 2 : 3;
                g.MwXlsZielCycle[0] = rMwXlsZielCycle{"Tabelle1", column, 5, lastRow, column, zsEnd};
                g.MwXlsZielActCycle = 0;
                g.MwXlsZielActColRow = column;
                g.MwXlsZielActRowCol = 5;
            }
            d.XlsGlobSlct = false;
        });
        // The workbook the gauges write into, on disk and in the office.
        const std::string book = station.dataDir() + "values.xls";
        std::ofstream(book).put('\n');
        office->addFile(book, {FakeSheetContent{"Tabelle1", {}}});
    }

    // The program over the station, with its engine and device list.
    void StartProgram() {
        program = std::make_unique<test::StationMainWindow>(
            loop, station.dir.path(), station.dataDir(),
            [this](MessagePoster& poster) { return Env(&poster); }, test::ProgramDeviceList(list));
        program->window.setSpreadsheetWait(spreadsheetWait);
        program->start();
        ASSERT_NE(program->engine, nullptr);
        ASSERT_NE(list, nullptr);
    }

    tDevice& Gauge(int com) {
        TD& d = program->engine->Data();
        for (int i = 0; i < d.LstDevices.Count(); ++i)
            if (d.LstDevices.At(i).PortName() == "COM" + std::to_string(com)) return d.LstDevices.At(i);
        return d.LstDevices.At(0);
    }

    // Runs `inside` once from the main loop as soon as `when` holds.
    void armed(std::function<bool()> when, std::function<void()> inside) {
        test::RunOnceWhen(program->window, std::move(when), std::move(inside), std::chrono::milliseconds(5));
    }

    // The first value of each gauge in its cell (row 5): a walk under way.
    void WriteFirstValues() {
        ASSERT_TRUE(program->openAndQuiet(Gauge(1)));
        ASSERT_TRUE(program->openAndQuiet(Gauge(2)));
        press(kKeyA);
        ASSERT_TRUE(QTest::qWaitFor([&] { return settled(1); }, 10000)) << Gauge(1).GetErrorTxt();
        (void)QTest::qWaitFor([&] { return keyAllowed(); }, 1000);
        press(kKeyB);
        ASSERT_TRUE(QTest::qWaitFor([&] { return settled(2); }, 10000)) << Gauge(2).GetErrorTxt();
        ASSERT_EQ(office->cellsWritten(),
                  (std::vector<std::string>{"Tabelle1 R5C2=11.5", "Tabelle1 R5C3=7.5"}));
    }
    void refresh() { list->findChild<QAction*>(QStringLiteral("MItAktualisieren"))->trigger(); }

    bool keyAllowed() const { return systemClock().nowMs() > lastKey + kKeyGapMs; }
    void press(int key) {
        lastKey = systemClock().nowMs();
        program->pressRequestKey(key);
    }

    // Idle: no spreadsheet call, no wait, nothing left to write. (The test's
    // own loop stands for the program's top level: a pump of the program's
    // would be a wait itself.)
    bool settled(std::size_t writes) {
        return office->cellsWritten().size() >= writes && !spreadsheet.callPending() &&
               !WaitGate::main().waiting();
    }

    test::PtyStation station;
    std::size_t gaugeA = 0;
    std::size_t gaugeB = 0;
    std::shared_ptr<FakeSpreadsheet> office = std::make_shared<FakeSpreadsheet>();
    QtMainLoop loop;
    SpreadsheetWaitPump spreadsheetWait;
    ThreadedSpreadsheetHost spreadsheet{office, ThreadedSpreadsheetOptions{.callBound = 30s}};
    RecordingKeySink display;
    std::unique_ptr<test::StationMainWindow> program;
    TFrmMainBig* list = nullptr;
    std::uint64_t lastKey = 0;
};

class ValueQueueInsideWaitTest : public ValueStationTest,
                                 public ::testing::WithParamInterface<std::tuple<StallAt, ArrivalCase>> {};

TEST_P(ValueQueueInsideWaitTest, WhatArrivesWhileAValueWaitsFollowsItInOrder) {
    const auto& [stallAt, c] = GetParam();
    SetUpStation(c.arrival == Arrival::KeyboardGauge);
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    tDevice& a = Gauge(1);
    tDevice& b = Gauge(2);
    ASSERT_TRUE(program->openAndQuiet(a));
    ASSERT_TRUE(program->openAndQuiet(b));

    // The first values in their cells: the step back has something to take
    // back, and a reset something to start again.
    const bool bTypes = c.arrival == Arrival::KeyboardGauge;
    press(kKeyA);
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(1); }, 10000))
        << testing::PrintToString(office->cellsWritten()) << " " << a.GetErrorTxt();
    (void)QTest::qWaitFor([&] { return keyAllowed(); }, 1000);
    press(kKeyB);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bTypes ? !display.events().empty() : settled(2); }, 10000))
        << testing::PrintToString(office->cellsWritten()) << " " << b.GetErrorTxt();
    const std::vector<std::string> first =
        bTypes ? std::vector<std::string>{"Tabelle1 R5C2=11.5"}
               : std::vector<std::string>{"Tabelle1 R5C2=11.5", "Tabelle1 R5C3=7.5"};
    ASSERT_EQ(office->cellsWritten(), first);
    const std::size_t before = first.size();
    const std::size_t typedBefore = display.events().size();

    // A's next value stops at the chosen call; then the operator acts.
    station.sim.setValue(gaugeA, "12.5");
    office->stallNext(kindOf(stallAt));
    (void)QTest::qWaitFor([&] { return keyAllowed(); }, 1000);
    bool typedDuringStall = false;
    bool arrived = false;
    // B's next value comes while A's waits: its answer is queued.
    const auto valueOfB = [&] {
        station.sim.setValue(gaugeB, "8.5");
        armed([&] { return keyAllowed(); }, [&] { press(kKeyB); });
        armed([&] { return !b.LstAntworten.Empty(); }, [&] { arrived = true; });
    };
    armed([&] { return office->stalling() && WaitGate::main().waiting() && keyAllowed(); },
          [&] {
              switch (c.arrival) {
                  case Arrival::OtherSpreadsheetGauge:
                      valueOfB();
                      break;
                  case Arrival::KeyboardGauge:
                      press(kKeyB);
                      armed([&] { return display.events().size() > typedBefore; },
                            [&] {
                                typedDuringStall = office->stalling();
                                arrived = true;
                            });
                      break;
                  case Arrival::SkipKey:
                      press(kSkipKeyA);
                      arrived = true;
                      break;
                  case Arrival::ResetThenValue:
                      program->window.ImgReset->click();
                      valueOfB();
                      break;
                  case Arrival::StepBackButton:
                      program->window.ImgZurueck->click();
                      arrived = true;
                      break;
                  case Arrival::StepBackMenu:
                      list->findChild<QAction*>(QStringLiteral("MItSchrittZurueck"))->trigger();
                      arrived = true;
                      break;
              }
          });
    // The office answers again once what the operator did has arrived (from
    // inside the wait, where it arrives).
    armed([&] { return arrived; }, [&] { office->release(); });
    press(kKeyA);
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(before + c.written.size()); }, 15000))
        << testing::PrintToString(office->cellsWritten()) << " A: " << a.GetErrorTxt();
    // Whatever would still come in a wrong order comes now.
    QTest::qWait(300);

    const std::vector<std::string> all = office->cellsWritten();
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()),
              c.written);
    if (c.arrival == Arrival::KeyboardGauge) {
        EXPECT_TRUE(typedDuringStall) << "a typed value does not wait for the spreadsheet";
    }
    // Nothing was refused or failed: the rows show no spreadsheet failure.
    EXPECT_EQ(a.GetErrorTxt().find("Excel"), std::string::npos) << a.GetErrorTxt();
    EXPECT_EQ(b.GetErrorTxt().find("Excel"), std::string::npos) << b.GetErrorTxt();
    EXPECT_NE(program->window.LedMw->color(), QColor(255, 0, 0)) << "the main window shows no failed value";

    program->window.lifecycle().endSession();
}

INSTANTIATE_TEST_SUITE_P(Table, ValueQueueInsideWaitTest,
                         ::testing::Combine(::testing::Values(StallAt::Connect, StallAt::Write,
                                                              StallAt::Cursor),
                                            ::testing::ValuesIn(kArrivals)),
                         [](const ::testing::TestParamInfo<std::tuple<StallAt, ArrivalCase>>& info) {
                             return std::string(name(std::get<0>(info.param))) + "_" +
                                    std::get<1>(info.param).name;
                         });

// "Aktualisieren" while gauge A's value waits for a slow office, then gauge
// B's value or A's skip key: the refresh waits for A's value, and what came
// after it, already measured, leaves before the set is rebuilt (never inside
// the rebuild, whose clear frees the devices it names). The walk goes on
// from there in the rebuilt set.
struct RefreshCase {
    const char* name;
    bool skip;  // A's skip key, else B's value
    std::vector<std::string> written;
};

void PrintTo(const RefreshCase& c, std::ostream* os) {
    *os << c.name;
}

class RefreshBehindAValueTest : public ValueStationTest, public ::testing::WithParamInterface<RefreshCase> {};

TEST_P(RefreshBehindAValueTest, WhatCameAfterTheRefreshLeavesBeforeTheSetIsRebuilt) {
    const RefreshCase& c = GetParam();
    SetUpStation(false);
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    WriteFirstValues();
    const std::size_t before = office->cellsWritten().size();
    station.sim.setValue(gaugeA, "12.5");
    station.sim.setValue(gaugeB, "8.5");
    office->stallNext(FakeSpreadsheetFault::Connect);
    (void)QTest::qWaitFor([&] { return keyAllowed(); }, 1000);
    bool arrived = false;
    bool insideRebuild = true;
    bool secondSeen = false;
    armed([&] { return office->stalling() && WaitGate::main().waiting() && keyAllowed(); },
          [&] {
              refresh();
              if (c.skip) {
                  press(kSkipKeyA);
                  arrived = true;
                  return;
              }
              press(kKeyB);
              armed([this] { return !Gauge(2).LstAntworten.Empty(); }, [&] { arrived = true; });
          });
    // Once the office has answered A, what came next is stopped at its own
    // connection: is the set being rebuilt around it?
    armed([&] { return arrived; },
          [&] {
              office->release();
              office->stallNext(FakeSpreadsheetFault::Connect);
              armed([&] { return office->stalling(); },
                    [&] {
                        secondSeen = true;
                        insideRebuild = list->Rebuild().running() || program->engine->AllStopped();
                        office->release();
                    });
          });
    press(kKeyA);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return secondSeen && settled(before + 2) && !list->Rebuild().running(); }, 20000))
        << testing::PrintToString(office->cellsWritten()) << " seen: " << secondSeen;
    EXPECT_FALSE(insideRebuild) << "written while the set was taken apart";

    // The rebuilt set: A's walk goes on below what was written.
    ASSERT_TRUE(program->openAndQuiet(Gauge(1)));
    ASSERT_TRUE(program->openAndQuiet(Gauge(2)));
    station.sim.setValue(gaugeA, "13.5");
    (void)QTest::qWaitFor([&] { return keyAllowed(); }, 1000);
    press(kKeyA);
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(before + 3); }, 10000))
        << testing::PrintToString(office->cellsWritten());
    QTest::qWait(300);
    const std::vector<std::string> all = office->cellsWritten();
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()),
              c.written);
    EXPECT_EQ(Gauge(1).GetErrorTxt().find("Excel"), std::string::npos) << Gauge(1).GetErrorTxt();
    EXPECT_EQ(Gauge(2).GetErrorTxt().find("Excel"), std::string::npos) << Gauge(2).GetErrorTxt();
    program->window.lifecycle().endSession();
}

const RefreshCase kRefreshCases[] = {
    {"value_of_another_gauge", false, {"Tabelle1 R6C2=12.5", "Tabelle1 R6C3=8.5", "Tabelle1 R7C2=13.5"}},
    // The skipped cell stays empty: the next value goes below it.
    {"skip_key", true, {"Tabelle1 R6C2=12.5", "Tabelle1 R7C2=", "Tabelle1 R8C2=13.5"}},
};

INSTANTIATE_TEST_SUITE_P(Table, RefreshBehindAValueTest, ::testing::ValuesIn(kRefreshCases),
                         [](const ::testing::TestParamInfo<RefreshCase>& info) {
                             return std::string(info.param.name);
                         });

// "Speichern" chosen after "Aktualisieren" while a value waits for the
// office, then gauge A's skip key: the skip leaves before the rebuild, the
// save keeps its place behind it and writes the set the refresh built (here
// with gauge B, plugged in meanwhile).
TEST_F(ValueStationTest, ASaveAskedAfterARefreshSavesTheRebuiltSet) {
    SetUpStation(false, 9, false);
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    const auto gauges = [&] { return program->engine->Data().LstDevices.Count(); };
    ASSERT_EQ(gauges(), 1);
    ASSERT_TRUE(program->openAndQuiet(Gauge(1)));
    const std::string stationFile = program->engine->Data().Settings.QzcFileName;
    ASSERT_FALSE(stationFile.empty());
    // The station as saved before B was plugged in.
    const std::string savedBefore = stationFile + ".before";
    std::filesystem::copy_file(stationFile, savedBefore);
    station.sim.setValue(gaugeA, "12.5");
    office->stallNext(FakeSpreadsheetFault::Connect);
    // The office answers once the skip key has been handled (inside the wait,
    // where the skip is held).
    bool skipped = false;
    BeforeMessage skipKey([](const WindowMessage& m) { return m.msg == WM_WINKEY; }, [&] { skipped = true; });
    armed([&] { return office->stalling() && WaitGate::main().waiting() && keyAllowed(); },
          [&] {
              ASSERT_TRUE(WriteComPortEntry(station.dataDir(), 2, station.sim.slavePath(gaugeB)));
              refresh();
              list->findChild<QAction*>(QStringLiteral("MItSpeichern"))->trigger();
              program->window.installEventFilter(&skipKey);
              press(kSkipKeyA);
          });
    armed([&] { return skipped; }, [&] { office->release(); });
    press(kKeyA);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return settled(2) && !list->Rebuild().running() && gauges() == 2; }, 20000))
        << testing::PrintToString(office->cellsWritten()) << " gauges: " << gauges();
    QTest::qWait(300);
    program->window.removeEventFilter(&skipKey);
    EXPECT_EQ(office->cellsWritten(), (std::vector<std::string>{"Tabelle1 R5C2=12.5", "Tabelle1 R6C2="}));
    ASSERT_EQ(Gauge(2).PortName(), "COM2");
    const std::string sectionOfB = Gauge(2).IniBlockName();
    ASSERT_FALSE(TNewIniFile(savedBefore).SectionExists(sectionOfB));
    EXPECT_TRUE(TNewIniFile(stationFile).SectionExists(sectionOfB))
        << "the station file was saved from the set before the refresh";
    program->window.lifecycle().endSession();
}

// A value whose window message is still queued when "Aktualisieren" takes
// the set apart: its answer goes with its device. The gauge's row in the
// rebuilt set says it was not delivered, and the main window keeps it on
// display, as for a value held behind the spreadsheet.
TEST_F(ValueStationTest, AValueStillQueuedWhenTheSetIsTakenApartIsSaidNotDelivered) {
    SetUpStation(false);
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    WriteFirstValues();
    const std::size_t before = office->cellsWritten().size();
    station.sim.setValue(gaugeA, "12.5");
    (void)QTest::qWaitFor([&] { return keyAllowed(); }, 1000);
    int indexOfA = 0;
    while (&program->engine->Data().LstDevices.At(indexOfA) != &Gauge(1)) ++indexOfA;
    // The refresh is chosen while A's value message waits in the main
    // loop's queue: it runs first.
    bool refreshed = false;
    bool queued = false;
    BeforeMessage first([&](const WindowMessage& m) { return m.msg == WM_NEWMW && m.lParam == indexOfA; },
                        [&] {
                            queued = !Gauge(1).LstAntworten.Empty();
                            refresh();
                            refreshed = true;
                        });
    program->window.installEventFilter(&first);
    press(kKeyA);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return refreshed && !list->Rebuild().running() && !WaitGate::main().waiting(); }, 20000));
    program->window.removeEventFilter(&first);
    ASSERT_TRUE(queued) << "A's answer did not come";
    QTest::qWait(300);
    EXPECT_EQ(office->cellsWritten().size(), before) << testing::PrintToString(office->cellsWritten());
    // No language file: the source text.
    const std::string notDelivered = "Nicht übertragen: die Geräteliste wurde inzwischen neu aufgebaut";
    EXPECT_EQ(Gauge(1).GetErrorTxt(), notDelivered);
    int a = 0;
    while (&program->engine->Data().LstDevices.At(a) != &Gauge(1)) ++a;
    const tPnlViewDevice* row = list->RowOfDevice(a);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return row->LblState->text() == QString::fromStdString(notDelivered); }, 2000))
        << row->LblState->text().toStdString();
    EXPECT_EQ(program->window.LedMw->color(), QColor(255, 0, 0));
    EXPECT_TRUE(program->window.LblDev->text().startsWith(QStringLiteral("Gauge A")))
        << program->window.LblDev->text().toStdString();
    EXPECT_NE(Gauge(2).GetErrorTxt(), notDelivered) << "B had no value on its way";
    program->window.lifecycle().endSession();
}

// A gauge whose value the spreadsheet did not take stays on the main
// window's display (its failure, a red lamp) while other gauges deliver,
// until that gauge delivers again.
TEST_F(ValueStationTest, AFailedGaugeStaysOnDisplayUntilItDeliversAgain) {
    SetUpStation(false);
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    tDevice& a = Gauge(1);
    tDevice& b = Gauge(2);
    ASSERT_TRUE(program->openAndQuiet(a));
    ASSERT_TRUE(program->openAndQuiet(b));
    const QColor red(255, 0, 0);
    TFrmQuorixMain& w = program->window;

    office->failNext(FakeSpreadsheetFault::Connect);
    press(kKeyA);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.LedMw->color() == red && settled(0); }, 10000));
    ASSERT_TRUE(w.LblDev->text().startsWith(QStringLiteral("Gauge A: Excel?")))
        << w.LblDev->text().toStdString();

    (void)QTest::qWaitFor([&] { return keyAllowed(); }, 1000);
    press(kKeyB);
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(1); }, 10000)) << b.GetErrorTxt();
    QTest::qWait(100);
    EXPECT_EQ(w.LedMw->color(), red) << "another gauge's value ended A's failure";
    EXPECT_TRUE(w.LblDev->text().startsWith(QStringLiteral("Gauge A: Excel?")))
        << w.LblDev->text().toStdString();

    (void)QTest::qWaitFor([&] { return keyAllowed(); }, 1000);
    press(kKeyA);
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(2); }, 10000)) << a.GetErrorTxt();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.LedMw->color() != red; }, 2000));
    EXPECT_EQ(office->cellsWritten(), (std::vector<std::string>{"Tabelle1 R5C3=7.5", "Tabelle1 R5C2=11.5"}));

    program->window.lifecycle().endSession();
}

// A skip that lands on the last cell of the measuring cycle ends it as a
// value there would: the row says the measurement is finished and the main
// window shows it, whether the skip ran at once or waited behind a value.
class SkipEndsTheCycleTest : public ValueStationTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SkipEndsTheCycleTest, TheEndOfTheMeasurementIsTold) {
    const bool queued = GetParam();
    SetUpStation(false, 7);
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    WriteFirstValues();
    station.sim.setValue(gaugeA, "12.5");
    bool pressed = false;
    if (queued) {
        // The skip key while A's value waits for the office.
        office->stallNext(FakeSpreadsheetFault::Connect);
        armed([&] { return office->stalling() && WaitGate::main().waiting() && keyAllowed(); },
              [&] {
                  press(kSkipKeyA);
                  pressed = true;
                  armed([] { return true; }, [&] { office->release(); });
              });
    }
    (void)QTest::qWaitFor([&] { return keyAllowed(); }, 1000);
    press(kKeyA);
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(3); }, 10000)) << Gauge(1).GetErrorTxt();
    if (!queued) {
        (void)QTest::qWaitFor([&] { return keyAllowed(); }, 1000);
        press(kSkipKeyA);
        pressed = true;
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return pressed && settled(4); }, 10000))
        << testing::PrintToString(office->cellsWritten());
    const std::vector<std::string> all = office->cellsWritten();
    EXPECT_EQ(std::vector<std::string>(all.begin() + 2, all.end()),
              (std::vector<std::string>{"Tabelle1 R6C2=12.5", "Tabelle1 R7C2="}));
    // No language file: the source text.
    EXPECT_EQ(Gauge(1).GetErrorTxt(), "~Messung abgeschlossen");
    int a = 0;
    while (&program->engine->Data().LstDevices.At(a) != &Gauge(1)) ++a;
    const tPnlViewDevice* row = list->RowOfDevice(a);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return row->LblState->text() == QStringLiteral("~Messung abgeschlossen"); }, 2000))
        << row->LblState->text().toStdString();
    program->window.lifecycle().endSession();
}

INSTANTIATE_TEST_SUITE_P(Table, SkipEndsTheCycleTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "queued" : "at_once");
                         });

// The failures on display name devices by their number in the set; a
// rebuilt set may give the numbers to other devices. After "Aktualisieren"
// the next delivered value shows as delivered (no earlier failure keeps the
// lamp red or names a gauge of the old set).
TEST_F(ValueStationTest, AFailureOnDisplayGoesWithItsDeviceSet) {
    SetUpStation(false);
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_TRUE(program->openAndQuiet(Gauge(1)));
    ASSERT_TRUE(program->openAndQuiet(Gauge(2)));
    const QColor red(255, 0, 0);
    TFrmQuorixMain& w = program->window;

    office->failNext(FakeSpreadsheetFault::Connect);
    press(kKeyA);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.LedMw->color() == red && settled(0); }, 10000));

    refresh();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !list->Rebuild().running() && !WaitGate::main().waiting(); }, 10000));
    ASSERT_TRUE(program->openAndQuiet(Gauge(1)));
    ASSERT_TRUE(program->openAndQuiet(Gauge(2)));
    (void)QTest::qWaitFor([&] { return keyAllowed(); }, 1000);
    press(kKeyB);
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(1); }, 10000)) << Gauge(2).GetErrorTxt();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.LedMw->color() != red; }, 2000))
        << "a failure of the set before still on display: " << w.LblDev->text().toStdString();
    EXPECT_EQ(w.LblDev->text(), QStringLiteral("Gauge B"));

    program->window.lifecycle().endSession();
}

}  // namespace
}  // namespace quorix
