// The device settings dialog of a blue-DAT gauge inside the running program:
// the main window, the device list window and the data module as the
// program makes them, the receiver library's simulator behind the real
// binding. The transmitter's events reach the dialog the way the program
// routes them: the library posts to the main window, which hands them to the
// data module and to the dialog's radio windows. The operator answers what
// shows on screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/datamodule/TD.h"
#include "engine/device/Device.h"
#include "foundation/NewIniFile.h"
#include "links/bluedat/BlueDatDevice.h"
#include "links/bluedat/EliasBlueDatLib.h"
#include "sim/bluedat/BlueDatSimulator.h"
#include "tests/support/StationFolders.h"
#include "tests/support/StationMainWindow.h"
#include "ui/devicedialog/EditDeviceDialogs.h"
#include "ui/devicedialog/TFrmEditDevice.h"
#include "ui/devicedialog/sections/BindingsTab.h"
#include "ui/devicedialog/sections/DeviceHeader.h"
#include "ui/devicelist/TFrmMainBig.h"
#include "ui/mainwindow/TFrmFunkConnect.h"
#include "ui/widgets/QtMessageBoxes.h"
#include "ui/widgets/TInfoWind.h"
#include "ui_DeviceHeader.h"
#include "ui_TFrmEditDevice.h"

namespace quorix::test {
namespace {

using namespace std::chrono_literals;

const char* const kTransmitter = "BD1001";

// The operator at the station and at the transmitter: answers each message
// box with OK and does at the transmitter what the window on screen asks
// for, once per window shown.
class TransmitterOperator final : public QObject {
  public:
    explicit TransmitterOperator(sim::BlueDatSimulator& receiver) : receiver_(receiver) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
        timer_.start(10);
        // An info window may come and go between two looks: each is read
        // as it shows.
        QApplication::instance()->installEventFilter(this);
    }
    ~TransmitterOperator() override { QApplication::instance()->removeEventFilter(this); }

    std::vector<std::string> messages;  // the message boxes' texts, in order
    std::vector<int> connectModes;      // the radio-connect windows' modes, in order
    std::vector<std::string> infos;     // the info windows' texts, in order
    int givenUp = 0;                    // radio-connect windows closed by hand

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            if (auto* info = dynamic_cast<TInfoWind*>(watched)) {
                const std::string text = info->LBlMsg1->text().toStdString();
                infos.push_back(text);
                // "press the key shortly": the transmitter comes on.
                if (text.find("kurz") != std::string::npos) receiver_.SwitchOn(kTransmitter);
            }
        }
        return false;
    }

  private:
    void look() {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            messages.push_back(box->text().toStdString());
            box->button(QMessageBox::Ok)->click();
            return;
        }
        // Each window is answered once; a window made right after another
        // may take its address, so the mark is on the window itself.
        if (TFrmFunkConnect* connect = ShownFunkConnect()) {
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            if (const QVariant since = connect->property("answeredAt"); since.isValid()) {
                // The window did not close on the transmitter's event: the
                // operator gives up and closes it.
                if (now - since.toLongLong() > 10'000) {
                    ++givenUp;
                    connect->reject();
                }
            } else {
                connect->setProperty("answeredAt", now);
                const int mode = FunkConnectMode();
                connectModes.push_back(mode);
                // 1: the receiver searches, the transmitter announces itself;
                // 3: a long press puts it into configuration; 2: a short one
                // switches it off.
                if (mode == 1) receiver_.Announce(kTransmitter);
                if (mode == 3) receiver_.EnterConfig(kTransmitter);
                if (mode == 2) receiver_.SwitchOff(kTransmitter);
            }
        }
    }

    sim::BlueDatSimulator& receiver_;
    QTimer timer_;
};

class BlueDatDialogInStationTest : public ::testing::Test {
  protected:
    BlueDatDialogInStationTest() { receiver.Reset(); }
    // The program ends as at the end of the session, also after a failure.
    void TearDown() override {
        if (program) program->window.lifecycle().endSession();
    }

    // The program's windows over the station, started; the dialogs' radio
    // windows are the main window's as in the program.
    void Start() {
        program = std::make_unique<StationMainWindow>(
            loop, station.dir.path(), station.dataDir(),
            [this](MessagePoster& poster) {
                tDataModuleEnv e = station.env(&poster, &loop);
                e.openableCom12 = [] { return std::vector<int>{}; };
                e.blueDatLibraryFile = QUORIX_BLUEDAT_SIM_FILE;
                return e;
            },
            ProgramDeviceList(list));
        program->window.setRadioDialogs(dialogs);
        program->start(false);
        ASSERT_NE(program->engine, nullptr);
        ASSERT_NE(list, nullptr);
    }

    TD& td() { return program->engine->Data(); }

    // A blue-DAT gauge without a transmitter, asking on a request key, its
    // transmitter to switch off after 30 s.
    tDevice& NewGauge() {
        EXPECT_TRUE(loop.pumpUntil(
            [&] { return td().EliasBlueDatLib() && td().EliasBlueDatLib()->ReceiverCount() > 0; }, 8000ms));
        EXPECT_TRUE(td().CreateNewBlueDatDevice()) << td().LastCreateError;
        tDevice& dev = td().LstDevices.At(td().LstDevices.Count() - 1);
        dev.RequestTimeout = 30;
        dev.Binding(dfAnforder).Fkt = affKeyb;
        dev.Binding(dfAnforder).TasteKeyb = 6;
        dev.BlueDatDevice->SetRequestTimeout(30);
        receiver.AddGauge(kTransmitter, 30);
        list->ActualizeViewDevices();
        return dev;
    }

    // Opens the dialog as a row of the device list window does, and runs
    // `steps` once it shows; the dialog's result.
    bool Edit(int device, std::function<void(TFrmEditDevice&)> steps) {
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [timer, steps = std::move(steps)] {
            auto* form = dynamic_cast<TFrmEditDevice*>(QApplication::activeModalWidget());
            if (form == nullptr) return;
            timer->stop();
            timer->deleteLater();
            steps(*form);
        });
        timer->start(10);
        EditDeviceEnv env;
        env.owner = list;
        env.boxes = &boxes;
        env.info = &program->window.infoWindows();
        env.pictures = &list->Pictures();
        return ShowEditDevice(td(), device, env);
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

    StationFolders station;
    sim::BlueDatSimulator receiver{QUORIX_BLUEDAT_SIM_FILE};
    QtMainLoop loop;
    // The program's message boxes, in the station's language.
    QtMessageBoxes boxes;
    // Made before the program's windows and gone after them, which use it.
    EditDeviceDialogs dialogs{[this]() -> InfoWindows& { return program->window.infoWindows(); }};
    std::unique_ptr<StationMainWindow> program;
    TFrmMainBig* list = nullptr;
};

// "Verbinden" pairs the transmitter that announces itself while the
// radio-connect window waits; the main window closes that window on the
// receiver's event and the dialog shows the transmitter. OK with a new
// request time-out then runs the exchange with the transmitter: switched on,
// given the time, shut down, confirmed with a long and a short key press.
// The transmitter, the device and the station file have the new time.
TEST_F(BlueDatDialogInStationTest, VerbindenPairsAndOkSendsTheNewTimeoutThroughTheMainWindow) {
    Start();
    if (HasFatalFailure()) return;
    tDevice& dev = NewGauge();
    ASSERT_TRUE(dev.BlueDatDevice->Id.empty());
    TransmitterOperator person(receiver);

    bool paired = false;
    bool connectHidden = false;
    std::string shownSerial;
    const bool ok = Edit(dev.LstDeviceIndex, [&](TFrmEditDevice& f) {
        DeviceHeader& h = f.Header();
        EXPECT_TRUE(h.ui().LblRfConnect->isVisible()) << "a gauge without a transmitter offers to connect";
        QTest::mouseClick(h.ui().ImgInterfaceType, Qt::LeftButton);
        paired =
            QTest::qWaitFor([&] { return !dev.BlueDatDevice->Id.empty() && !h.Flows()->Running(); }, 15000);
        shownSerial = h.Values().ConnectSerNr;
        connectHidden = !h.ui().LblRfConnect->isVisible();

        // What the exchange shows from here on.
        person.infos.clear();
        f.Bindings().MEdAnforderTimeout->setText(QString::fromStdString(td().TicksToTimeString(60'000)));
        QTest::mouseClick(f.ui().BtnOk, Qt::LeftButton);
        // A failed exchange keeps the dialog open; the operator cancels it.
        if (f.isVisible()) QTest::mouseClick(f.ui().BtnCancel, Qt::LeftButton);
    });

    EXPECT_TRUE(paired) << "link id: " << dev.BlueDatDevice->Id;
    EXPECT_EQ(dev.BlueDatDevice->Id, kTransmitter);
    EXPECT_EQ(shownSerial, kTransmitter);
    EXPECT_TRUE(connectHidden);
    EXPECT_EQ(person.messages.size(), 1u) << testing::PrintToString(person.messages);
    if (!person.messages.empty()) {
        EXPECT_NE(person.messages.front().find("blaue LED"), std::string::npos) << person.messages.front();
    }
    // Pairing (1), then the confirmation: long press (3), short press (2).
    EXPECT_EQ(person.connectModes, (std::vector<int>{1, 3, 2}));
    EXPECT_EQ(person.givenUp, 0) << "each radio-connect window closes on the transmitter's event";
    EXPECT_EQ(person.infos.size(), 2u) << testing::PrintToString(person.infos);
    if (person.infos.size() == 2) {
        EXPECT_NE(person.infos[0].find("kurz"), std::string::npos) << person.infos[0];
        EXPECT_NE(person.infos[1].find("Bitte warten"), std::string::npos) << person.infos[1];
    }

    EXPECT_TRUE(ok) << "the dialog closed with OK";
    EXPECT_EQ(dev.RequestTimeout, 60);
    EXPECT_EQ(dev.BlueDatDevice->RequestTimeout, 60);
    EXPECT_EQ(receiver.SwitchOffTime(kTransmitter), 60) << "the transmitter took the new time";
    EXPECT_EQ(StationValue(dev, "RequestTimeout"), "60");
}

}  // namespace
}  // namespace quorix::test
