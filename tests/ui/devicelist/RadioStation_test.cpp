// A station of every radio kind in the device list window: an ANT gauge
// behind the simulated stick, an FM2 gauge behind the simulated transceiver
// on the FTDI bus, a blue-DAT gauge behind the simulated receiver library
// and a steute foot switch, beside a wired gauge. Saved and loaded through
// the window's menu; deleted by the Delete key and the menu.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/datamodule/TD.h"
#include "engine/devicelinks/DeviceLinkOps.h"
#include "foundation/DiagLog.h"
#include "foundation/MessageBoxes.h"
#include "links/ant/AntDevice.h"
#include "links/bluedat/BlueDatDevice.h"
#include "links/fm2/FM2Device.h"
#include "links/steute/SteuteDevice.h"
#include "sim/ant/AntStickSimulator.h"
#include "sim/bluedat/BlueDatSimulator.h"
#include "sim/fm2/SimFm2Transceiver.h"
#include "tests/ui/devicelist/DeviceListFixture.h"
#include "tests/ui/settings/SettingsFixture.h"
#include "ui/devicedialog/TFrmEditDevice.h"
#include "ui/devicelist/TFrmMainBig.h"

namespace quorix {
namespace {

using namespace std::chrono_literals;

constexpr std::int32_t kSwitch = 0x123456;

// What a person reads in a row.
struct RowText {
    std::string device, name, type, intf, dest, request, functions, actuation;
    bool operator==(const RowText&) const = default;
};
std::ostream& operator<<(std::ostream& os, const RowText& r) {
    return os << "{" << r.device << " | " << r.name << " | " << r.type << " | " << r.intf << " | " << r.dest
              << " | " << r.request << " | " << r.functions << " | " << r.actuation << "}";
}

class RadioStationTest : public test::DeviceListTest {
  protected:
    RadioStationTest() {
        ::setenv("QUORIX_ANT_DEVICES", stick.devicePath().c_str(), 1);
        blueDat.Reset();
        bus.plug("FT000001", "Opto");
        fm2 = SimFm2Transceiver::attach(bus.plug("FT000004", "ELIAS FM2"));
        fm2->addTransmitter("A17");
        blueDat.AddGauge("BD1001", 30);
    }
    ~RadioStationTest() override {
        if (d) {
            d->ClearDevices();
            d->FreeAllAntUsbSticks_();
            d->ebFreeLibrary();
        }
        ::unsetenv("QUORIX_ANT_DEVICES");
    }

    // The data module with every receiver present, the window built over
    // it, and one device of each radio kind added as the operator adds it.
    void BuildStation() {
        blueDatLibrary = QUORIX_BLUEDAT_SIM_FILE;
        d = makeD(true, true);
        d->ebCreateLibrary();
        ASSERT_TRUE(loop.pumpUntil([&] { return d->EliasBlueDatLib()->ReceiverCount() > 0; }, 8s));
        w.setMessageBoxes(&yes);
        w.setShowEditDevice([](int) {});
        w.setChooseFile([this](bool) { return QString::fromStdString(file); });
        w.FormCreate();
        w.GetDevices();
        ASSERT_EQ(d->AntUsbStickCount, 1);
        ASSERT_EQ(d->LstFM2Transceivers.size(), 1u);
        ASSERT_TRUE(loop.pumpUntil([&] { return d->LstFM2Transceivers[0]->IsOpen(); }, 8s));
        d->LstDevices.At(0).ViewPos = 100;  // the wired gauge sorts last
        for (const char* item : {"MItAddAnt", "MItAddFM2", "MItAddBlueDat"}) {
            SCOPED_TRACE(item);
            const int before = d->LstDevices.Count();
            action(w, item)->trigger();
            ASSERT_EQ(d->LstDevices.Count(), before + 1) << d->LastCreateError;
        }
        w.HandleSteuteMessage(0x10, kSwitch);
        ASSERT_EQ(d->LstDevices.Count(), 5);
        // The transmitters the operator paired.
        device(itFM2).FM2Device->Id = "A17";
        device(itBlueDat).BlueDatDevice->Id = "BD1001";
        device(itANT_).DoReadFirmware = false;
        w.ActualizeViewDevices();
    }

    tDevice& device(tInterfaceType_ kind) {
        for (int i = 0; i < d->LstDevices.Count(); ++i)
            if (d->LstDevices.At(i).InterfaceType_ == kind) return d->LstDevices.At(i);
        throw std::runtime_error("no device of kind " + std::to_string(kind));
    }
    int viewRowOf(tInterfaceType_ kind) {
        const int device = this->device(kind).LstDeviceIndex;
        for (std::size_t i = 0; i < w.LstViewDevices().size(); ++i)
            if (w.LstViewDevices()[i]->LstDeviceIndex == device) return static_cast<int>(i);
        throw std::runtime_error("no row of kind " + std::to_string(kind));
    }
    std::vector<RowText> rows() const {
        std::vector<RowText> out;
        for (const auto& r : w.LstViewDevices()) {
            const auto t = [](const QLabel* l) { return l ? l->text().toStdString() : std::string(); };
            out.push_back({t(r->LblDevice), t(r->LblName), t(r->LblTyp), t(r->LblIntf), t(r->LblDest),
                           t(r->LblAnforder), t(r->LblNullenEtc), t(r->LblBetaetigung)});
        }
        return out;
    }
    std::vector<tInterfaceType_> kinds() const {
        std::vector<tInterfaceType_> out;
        for (const auto& r : w.LstViewDevices())
            out.push_back(d->LstDevices.At(r->LstDeviceIndex).InterfaceType_);
        return out;
    }
    void deleteAllRadioDevices() {
        action(w, "MItAlleFunkLoeschen")->trigger();
        ASSERT_EQ(d->LstDevices.Count(), 1);
    }

    // The ANT gauge as one that cannot report its identity, with the part
    // and serial numbers the operator typed, its channel open.
    tDevice& TypedAntGauge() {
        tDevice& ant = device(itANT_);
        ant.GeraeteOption = 0;
        EXPECT_EQ(ant.CanId(), ciNone);
        ant.IdTeileNr = 4711;
        ant.IdSerienNr = 815;
        ant.ANT_DeviceNo_ = 4;
        if (ant.TypeID == 0) ant.TypeID = 5;
        EXPECT_TRUE(loop.pumpUntil(
            [&] { return ant.AntDevice_->AntUsbStick() && ant.AntDevice_->AntUsbStick()->IsOpen(); }, 8s));
        EXPECT_TRUE(DeviceOpen(ant, d->Messplatz(), false, d->LinkEnv()));
        EXPECT_TRUE(ant.IsOpen.load());
        return ant;
    }
    void ExpectTypedNumbers() {
        const tDevice& ant = device(itANT_);
        EXPECT_EQ(ant.CanId(), ciNone);
        EXPECT_EQ(ant.IdTeileNr.load(), 4711u);
        EXPECT_EQ(ant.IdSerienNr.load(), 815u);
    }

    sim::AntStickSimulator stick;
    sim::BlueDatSimulator blueDat{QUORIX_BLUEDAT_SIM_FILE};
    std::shared_ptr<SimFm2Transceiver> fm2;
    std::unique_ptr<TD> d;
    TFrmMainBig w;
    ScriptedMessageBoxes yes{msgbox::kIdYes};
    std::string file = dataDir() + "radio.qzc";
};

// Saved as a station file and loaded back after every radio device was
// deleted, the set shows the same rows, and each link has its transmitter.
TEST_F(RadioStationTest, SavedAndLoadedThroughTheMenuGivesTheSameRows) {
    BuildStation();
    const std::vector<RowText> saved = rows();
    const std::vector<tInterfaceType_> savedKinds = kinds();
    action(w, "MItSpeichernAls")->trigger();
    deleteAllRadioDevices();
    ASSERT_EQ(w.LstViewDevices().size(), 1u);

    action(w, "MItLaden")->trigger();
    ASSERT_EQ(d->LstDevices.Count(), 5);
    EXPECT_EQ(kinds(), savedKinds);
    EXPECT_EQ(rows(), saved);
    EXPECT_EQ(device(itFM2).FM2Device->Id, "A17");
    EXPECT_EQ(device(itBlueDat).BlueDatDevice->Id, "BD1001");
    EXPECT_EQ(d->LstSteuteDevices.at(0)->Adr, kSwitch);
    EXPECT_EQ(d->LstANTDevices_.size(), 1u);
}

// A deleted FM2 or blue-DAT gauge, by the Delete key or the menu, leaves the
// other rows as they were, and the later devices' links post under their
// new numbers; saved and loaded, the deleted one stays gone.
TEST_F(RadioStationTest, DeletingAnFm2OrABlueDatGaugeLeavesTheOthers) {
    struct Case {
        const char* name;
        tInterfaceType_ kind;
        bool byKey;
    };
    for (const Case c : {Case{"FM2 by the Delete key", itFM2, true}, Case{"FM2 by the menu", itFM2, false},
                         Case{"blue-DAT by the Delete key", itBlueDat, true},
                         Case{"blue-DAT by the menu", itBlueDat, false}}) {
        SCOPED_TRACE(c.name);
        if (!d) {
            BuildStation();
            action(w, "MItSpeichernAls")->trigger();
        } else {
            action(w, "MItLaden")->trigger();
        }
        ASSERT_EQ(d->LstDevices.Count(), 5);
        if (::testing::Test::HasFatalFailure()) return;
        std::vector<RowText> expected = rows();
        std::vector<tInterfaceType_> expectedKinds = kinds();
        const int row = viewRowOf(c.kind);
        expected.erase(expected.begin() + row);
        expectedKinds.erase(expectedKinds.begin() + row);

        w.PnlViewSelect(row);
        yes.shown.clear();
        if (c.byKey) {
            w.show();
            w.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
            QTest::keyClick(&w, Qt::Key_Delete);
            QCoreApplication::processEvents();
        } else {
            ASSERT_TRUE(action(w, "MItFunkLoeschen")->isEnabled());
            action(w, "MItFunkLoeschen")->trigger();
        }
        EXPECT_EQ(yes.shown.size(), 1u);
        ASSERT_EQ(d->LstDevices.Count(), 4);
        EXPECT_EQ(kinds(), expectedKinds);
        EXPECT_EQ(d->LstFM2Devices.size(), c.kind == itFM2 ? 0u : 1u);
        EXPECT_EQ(d->LstBlueDatDevices.size(), c.kind == itBlueDat ? 0u : 1u);
        for (int i = 0; i < d->LstDevices.Count(); ++i) {
            const tDevice& dev = d->LstDevices.At(i);
            EXPECT_EQ(dev.LstDeviceIndex, i);
            if (dev.FM2Device) {
                EXPECT_EQ(dev.FM2Device->Global_LstDeviceIndex, i);
            }
            if (dev.BlueDatDevice) {
                EXPECT_EQ(dev.BlueDatDevice->Global_LstDeviceIndex(), i);
            }
        }
        // The names of the radio rows follow their ports; the rest stays.
        const std::vector<RowText> now = rows();
        ASSERT_EQ(now.size(), expected.size());
        for (std::size_t i = 0; i < now.size(); ++i) {
            EXPECT_EQ(now[i].type, expected[i].type) << i;
            EXPECT_EQ(now[i].dest, expected[i].dest) << i;
            EXPECT_EQ(now[i].request, expected[i].request) << i;
        }

        // Saved and loaded: the deleted one does not come back.
        const std::string kept = file;
        file = dataDir() + "without.qzc";
        action(w, "MItSpeichernAls")->trigger();
        action(w, "MItLaden")->trigger();
        EXPECT_EQ(kinds(), expectedKinds);
        file = kept;
    }
}

// The radio button switched off closes the ANT channels; after the dialog's
// OK "Speichern" saves the station: the typed numbers are still there, in
// the window and in the file.
TEST_F(RadioStationTest, TheRadioSwitchedOffKeepsTheTypedNumbersOfAnAntGaugeWithoutAnIdentity) {
    BuildStation();
    d->Settings.QzcFileName = file;
    tDevice& ant = TypedAntGauge();
    w.RFsActivate(false, false);
    ASSERT_FALSE(ant.IsOpen.load());
    ExpectTypedNumbers();

    test::whenShown<TFrmEditDevice>([](TFrmEditDevice& f) {
        auto* ok = f.findChild<QPushButton*>(QStringLiteral("BtnOk"));
        ASSERT_NE(ok, nullptr);
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    EditDeviceEnv env;
    env.owner = &w;
    env.boxes = &yes;
    ASSERT_TRUE(ShowEditDevice(*d, ant.LstDeviceIndex, env));
    ExpectTypedNumbers();

    action(w, "MItSpeichern")->trigger();
    QCoreApplication::processEvents();
    action(w, "MItLaden")->trigger();
    ASSERT_EQ(d->LstDevices.Count(), 5);
    ExpectTypedNumbers();
}

// A suspend switches the radio off before it saves the running station for
// the resume: the resumed set has the typed numbers.
TEST_F(RadioStationTest, ASuspendKeepsTheTypedNumbersOfAnAntGaugeWithoutAnIdentity) {
    BuildStation();
    TypedAntGauge();
    test::DeviceListPowerHost host(w);
    PowerBroadcast power(host, FrmDiag());
    power.WMPowerBroadcast(PowerEvent::Suspend);
    ASSERT_EQ(power.state(), PowerBroadcast::State::Suspended);
    ASSERT_EQ(d->LstDevices.Count(), 0);
    power.WMPowerBroadcast(PowerEvent::ResumeSuspend);
    ASSERT_EQ(power.state(), PowerBroadcast::State::Idle);
    ASSERT_EQ(d->LstDevices.Count(), 5);
    ExpectTypedNumbers();
}

}  // namespace
}  // namespace quorix
