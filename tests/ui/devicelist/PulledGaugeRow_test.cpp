#include <gtest/gtest.h>

#include <QColor>
#include <QLabel>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/device/Device.h"
#include "foundation/Clock.h"
#include "foundation/KeyboardEmulation.h"
#include "links/serial/ComPortMapFile.h"
#include "platform/keyboard/RecordingKeySink.h"
#include "sim/gaugesim/GaugeProfile.h"
#include "tests/support/PtyStation.h"
#include "tests/support/StationMainWindow.h"
#include "ui/devicelist/TFrmMainBig.h"
#include "ui/runtime/QtMainLoop.h"
#include "ui/widgets/LedLamp.h"

namespace quorix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kRequestKey = 1;  // the first request key
// The main window ignores a request key that comes within this time of the
// last one it handed on (a key held down repeats): an operator's next key
// comes later.
constexpr std::uint64_t kKeyRepeatPauseMs = 100;

// The device list window as the program has it: under the main window, over
// the real data module and its workers, with a simulated gauge at COM1.
// The gauge is reached through a link of its own, as /dev/serial/by-id names
// a USB serial adapter whatever tty it gets: pulling the gauge takes its
// pseudo-terminal and the link away, plugging it in again makes a new
// pseudo-terminal behind the same link.
class PulledGaugeRowTest : public ::testing::Test {
  protected:
    PulledGaugeRowTest() {
        plug("12.5");
        EXPECT_TRUE(WriteComPortEntry(station.dataDir(), 1, link()));
        station.saveStation(station.env(nullptr, &loop), "Opto Duplex", "Bore gauge", [](TD&, tDevice& g) {
            g.Binding(dfAnforder) = {affKeyb, kRequestKey, {}};
            g.MwZielAppl = zaText;
            g.MwTxtZielFile = "values.txt";
        });
    }

    std::string link() const { return station.dir.path() + "/gauge"; }

    // A new gauge showing `value`, put behind the link once it is ready.
    void plug(const std::string& value) {
        gauge = station.sim.addGauge(*GaugeProfile::byName("Opto Duplex"));
        station.sim.setValue(gauge, value);
        const std::string fresh = link() + ".new";
        std::error_code ec;
        fs::remove(fresh, ec);
        fs::create_symlink(station.sim.slavePath(gauge), fresh);
        fs::rename(fresh, link());
    }

    // The gauge pulled: its link goes, as udev removes it, and its line
    // hangs up.
    void pull() {
        fs::remove(link());
        station.sim.hangUp(gauge);
    }

    test::PtyStation station;
    std::size_t gauge = 0;
    QtMainLoop loop;
};

TEST_F(PulledGaugeRowTest, ThePulledGaugesRowSaysThePortIsNotOpenAndAfterThePlugARequestBringsTheValue) {
    TFrmMainBig* list = nullptr;
    test::StationMainWindow program(
        loop, station.dir.path(), station.dataDir(),
        [this](MessagePoster& poster) { return station.env(&poster, &loop); }, test::ProgramDeviceList(list));
    program.start();
    ASSERT_NE(list, nullptr);
    ASSERT_NE(program.engine, nullptr);
    ASSERT_EQ(program.engine->DeviceCount(), 1);
    ASSERT_EQ(list->LstViewDevices().size(), 1u);
    const tPnlViewDevice& row = *list->LstViewDevices().front();
    tDevice& g = program.engine->Data().LstDevices.At(0);
    ASSERT_TRUE(program.openAndQuiet(g));
    const auto rowShows = [&](const QLabel* label, const char* text) {
        return loop.pumpUntil([&] { return label->text().contains(QString::fromUtf8(text)); }, 10000ms);
    };
    const auto state = [&] { return "state: " + row.LblState->text().toStdString(); };
    const auto value = [&] { return "value: " + row.PnlMw->text().toStdString(); };

    program.pressRequestKey(kRequestKey);
    ASSERT_TRUE(rowShows(row.PnlMw, "12.5")) << value() << " " << state();
    // The key was handed on before its value showed.
    const std::uint64_t firstKeyTaken = systemClock().nowMs();

    // Pulled: the row says so without a request, with its error lamp red.
    pull();
    ASSERT_TRUE(rowShows(row.LblState, "Port nicht geöffnet")) << state();
    EXPECT_EQ(row.LedErrState->color(), QColor(255, 0, 0));

    // Plugged in again: the row is told the gauge is back (the port is
    // reopened by the worker's slow retry, or by the pass right after the
    // pull when the worker comes to it late), and the next request brings
    // the new value, with no refresh of the list. On a loaded machine the
    // pull, the plug and the reopen can all fall within the key pause of the
    // first key, which would swallow the second: it comes after the pause,
    // as the operator's would.
    plug("7.25");
    ASSERT_TRUE(rowShows(row.LblState, "OK")) << state();
    EXPECT_EQ(row.LedErrState->color(), QColor(0, 255, 0));
    ASSERT_TRUE(
        loop.pumpUntil([&] { return systemClock().nowMs() > firstKeyTaken + kKeyRepeatPauseMs; }, 5000ms));
    program.pressRequestKey(kRequestKey);
    ASSERT_TRUE(rowShows(row.PnlMw, "7.25")) << value() << " " << state();
    EXPECT_EQ(station.sim.requestCount(gauge), 1u);

    program.window.lifecycle().endSession();
}

// Pulled and asked at once: when the row shows the request's failure ("no
// data", red lamp), its state line says the port is not open, with a red
// lamp, and does not go back to "OK" while the gauge is gone, whatever the
// gauge's values go to: "no data" typed into the keyboard or handed to a
// box is no value that ends a failure.
class PulledGaugeTarget : public PulledGaugeRowTest, public ::testing::WithParamInterface<tMwZielAppl> {};

TEST_P(PulledGaugeTarget, ARequestToAPulledGaugeShowsThePortNotOpenWithItsNoData) {
    // The display the keys go to (the operator's active program).
    RecordingKeySink display;
    keyboardEmulation().setSink(&display);
    struct Unset {
        ~Unset() { keyboardEmulation().setSink(nullptr); }
    } unset;
    station.saveStation(station.env(nullptr, &loop), "Opto Duplex", "Bore gauge", [](TD&, tDevice& g) {
        g.Binding(dfAnforder) = {affKeyb, kRequestKey, {}};
        g.MwZielAppl = GetParam();
        g.MwTxtZielFile = "values.txt";
    });
    TFrmMainBig* list = nullptr;
    test::StationMainWindow program(
        loop, station.dir.path(), station.dataDir(),
        [this](MessagePoster& poster) { return station.env(&poster, &loop); }, test::ProgramDeviceList(list));
    program.start();
    ASSERT_NE(list, nullptr);
    ASSERT_NE(program.engine, nullptr);
    ASSERT_EQ(list->LstViewDevices().size(), 1u);
    const tPnlViewDevice& row = *list->LstViewDevices().front();
    tDevice& g = program.engine->Data().LstDevices.At(0);
    ASSERT_TRUE(program.openAndQuiet(g));
    const auto state = [&] { return "state: " + row.LblState->text().toStdString(); };
    program.pressRequestKey(kRequestKey);
    ASSERT_TRUE(loop.pumpUntil([&] { return row.PnlMw->text().contains(QStringLiteral("12.5")); }, 10000ms));
    const std::uint64_t firstKeyTaken = systemClock().nowMs();
    ASSERT_TRUE(
        loop.pumpUntil([&] { return systemClock().nowMs() > firstKeyTaken + kKeyRepeatPauseMs; }, 5000ms));

    pull();
    program.pressRequestKey(kRequestKey);
    ASSERT_TRUE(
        loop.pumpUntil([&] { return row.PnlMw->text().contains(QStringLiteral("no data")); }, 20000ms))
        << "value: " << row.PnlMw->text().toStdString() << " " << state();
    EXPECT_TRUE(row.LblState->text().contains(QStringLiteral("Port nicht geöffnet"))) << state();
    EXPECT_EQ(row.LedErrState->color(), QColor(255, 0, 0)) << state();
    // Seconds later too.
    loop.pumpFor(2000ms);
    EXPECT_TRUE(row.LblState->text().contains(QStringLiteral("Port nicht geöffnet"))) << state();
    EXPECT_EQ(row.LedErrState->color(), QColor(255, 0, 0)) << state();

    program.window.lifecycle().endSession();
}

INSTANTIATE_TEST_SUITE_P(Targets, PulledGaugeTarget, ::testing::Values(zaText, zaKeybd),
                         [](const ::testing::TestParamInfo<tMwZielAppl>& info) {
                             return std::string(info.param == zaText ? "TextFile" : "Keyboard");
                         });

}  // namespace
}  // namespace quorix
