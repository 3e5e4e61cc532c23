#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QLabel>
#include <QMessageBox>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/box/Box.h"
#include "engine/device/Device.h"
#include "foundation/Clock.h"
#include "foundation/KeyboardEmulation.h"
#include "platform/keyboard/RecordingKeySink.h"
#include "tests/engine/box/BoxStation.h"
#include "tests/support/PtyStation.h"
#include "tests/support/StationMainWindow.h"
#include "ui/devicelist/TFrmMainBig.h"
#include "ui/runtime/QtMainLoop.h"
#include "ui/widgets/LedLamp.h"

// Its own namespace: the test sources of a program are compiled in batches,
// and a neighbour has helpers of the same names.
namespace quorix::value_not_taken {
namespace {

using namespace std::chrono_literals;

constexpr int kRequestKey = 1;
// The main window drops a request key within this time of the last one.
constexpr std::uint64_t kKeyRepeatPauseMs = 100;
constexpr int kBoxCom = 23;

// The program over the real data module and the device list, with a
// simulated gauge at COM1 showing 12.5 whose values go where the test says.
// A value the target does not take is no delivery: the row says why, in
// red, and a value taken later puts it back to OK.
class ValueNotTakenRowTest : public ::testing::Test {
  protected:
    ValueNotTakenRowTest() { station.addGauge("Opto Duplex", "12.5"); }

    tDataModuleEnv env(MessagePoster* poster) {
        tDataModuleEnv e = station.env(poster, &loop);
        e.boxPortFolder = ports();
        return e;
    }
    std::string ports() const { return station.dir.path() + "/ports"; }

    void saveStation(tMwZielAppl target) {
        station.saveStation(env(nullptr), "Opto Duplex", "Bore gauge", [target](TD& d, tDevice& g) {
            g.Binding(dfAnforder) = {affKeyb, kRequestKey, {}};
            g.MwZielAppl = target;
            if (target != zaBox) return;
            g.MwBoxZielTypeIdx = 0;
            g.MwBoxChannel[0] = 1;
            d.Settings.VirtualCom[0] = kBoxCom;
            d.Settings.VirtualComActive[0] = true;
            ASSERT_TRUE(d.SaveToIni());
        });
    }

    // Starts the program; false when its one row or gauge is not there.
    [[nodiscard]] bool start() {
        program.start();
        if (list == nullptr || program.engine == nullptr || list->LstViewDevices().size() != 1) return false;
        row = list->LstViewDevices().front().get();
        return program.openAndQuiet(program.engine->Data().LstDevices.At(0));
    }

    // A request as the operator's key gives it, after the key pause of the
    // last one. The pause runs from when the program took the key, which on
    // a loaded machine can be well after it was posted: a row that showed
    // the key's outcome moves the pause's start to then.
    void request() {
        loop.pumpUntil([&] { return systemClock().nowMs() > lastKey_ + kKeyRepeatPauseMs; }, 5000ms);
        lastKey_ = systemClock().nowMs();
        program.pressRequestKey(kRequestKey);
    }

    [[nodiscard]] bool rowSays(const char* text) {
        const bool says =
            loop.pumpUntil([&] { return row->LblState->text().contains(QString::fromUtf8(text)); }, 10000ms);
        if (says) lastKey_ = systemClock().nowMs();
        return says;
    }
    std::string state() const { return "state: " + row->LblState->text().toStdString(); }

    test::PtyStation station;
    QtMainLoop loop;
    TFrmMainBig* list = nullptr;
    test::StationMainWindow program{loop, station.dir.path(), station.dataDir(),
                                    [this](MessagePoster& poster) { return env(&poster); },
                                    test::ProgramDeviceList(list)};
    const tPnlViewDevice* row = nullptr;

  private:
    std::uint64_t lastKey_ = 0;
};

// While any window of the program is active the keys would go into it: a
// box's end key would press its button, in the device list Enter would open
// the selected gauge's settings and the arrows move the selection, in the
// main window a value would land in the barcode field. Nothing is typed, and
// the row says so; with another program's window active again the value is
// typed.
TEST_F(ValueNotTakenRowTest, AValueForTheKeyboardIsNotTypedIntoAWindowOfTheProgram) {
    RecordingKeySink display;
    keyboardEmulation().setSink(&display);
    struct Unset {
        ~Unset() { keyboardEmulation().setSink(nullptr); }
    } unset;
    saveStation(zaKeybd);
    ASSERT_TRUE(start());
    list->show();

    QMessageBox notice(QMessageBox::Information, QStringLiteral("Quorix"), QStringLiteral("Hinweis"));
    notice.setWindowModality(Qt::ApplicationModal);
    struct Case {
        const char* name;
        QWidget* window;
    };
    const Case cases[] = {
        {"a box of the program", &notice},
        {"the device list", list},
        {"the main window", &program.window},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        display.clear();
        c.window->show();
        c.window->activateWindow();
        ASSERT_TRUE(loop.pumpUntil([&] { return QApplication::activeWindow() == c.window; }, 5000ms));
        request();
        ASSERT_TRUE(rowSays("Nicht getippt: ein Fenster des Programms ist aktiv")) << state();
        EXPECT_EQ(row->LedErrState->color(), QColor(255, 0, 0)) << state();
        EXPECT_TRUE(display.events().empty()) << "typed into the program's own window";
        EXPECT_TRUE(c.window->isVisible());

        // The operator clicks into another program's window.
        if (c.window == &notice) notice.hide();
        QApplication::setActiveWindow(nullptr);
        ASSERT_TRUE(loop.pumpUntil([] { return QApplication::activeWindow() == nullptr; }, 5000ms));
        request();
        ASSERT_TRUE(rowSays("OK")) << state();
        EXPECT_FALSE(display.events().empty());
    }

    program.window.lifecycle().endSession();
}

// A box with no client on its port passes the value to no one: no delivery,
// the row says so; with a client the line arrives and the row is OK.
TEST_F(ValueNotTakenRowTest, AValueForABoxWithoutAClientIsNotDelivered) {
    saveStation(zaBox);
    ASSERT_TRUE(start());
    ASSERT_TRUE(program.engine->Data().VirtualComCreated[0]);

    request();
    ASSERT_TRUE(rowSays("Wert nicht an die Interfacebox übergeben")) << state();
    EXPECT_EQ(row->LedErrState->color(), QColor(255, 0, 0)) << state();

    test::PortClient client(ports() + "/COM" + std::to_string(kBoxCom));
    ASSERT_TRUE(client.ok());
    request();
    ASSERT_TRUE(rowSays("OK")) << state();
    std::string line;
    ASSERT_TRUE(loop.pumpUntil(
        [&] {
            line += client.take();
            return line.find("\r\n") != std::string::npos;
        },
        5000ms));
    EXPECT_NE(line.find("12"), std::string::npos) << line;

    program.window.lifecycle().endSession();
}

}  // namespace
}  // namespace quorix::value_not_taken
