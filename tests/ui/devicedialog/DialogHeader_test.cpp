// The device settings dialog with its header and identity panel in place,
// offscreen with the real widgets over the real data module: the header's
// type and description boxes reach the function rows and the target tab,
// its name reaches the station file, and OK runs the request time-out
// exchange of a radio transmitter first.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <stdexcept>

#include "engine/devicelinks/DeviceLinkOps.h"
#include "links/fm2/FM2Device.h"
#include "links/fm2/FM2LineProtocol.h"
#include "links/fm2/FM2Transceiver.h"
#include "sim/fm2/SimFm2Transceiver.h"
#include "tests/foundation/WaitUntil.h"
#include "tests/ui/devicedialog/DevicePictureFiles.h"
#include "tests/ui/devicedialog/EditDeviceDialogFixture.h"
#include "ui/devicedialog/EditDeviceDialogs.h"
#include "ui/devicedialog/sections/BindingsTab.h"
#include "ui/devicedialog/sections/DeviceHeader.h"
#include "ui/devicedialog/sections/IdentityPanel.h"
#include "ui/devicelist/DeviceRowView.h"
#include "ui/devicelist/DeviceTypePictures.h"
#include "ui/devicelist/TFrmMainBig.h"
#include "ui/widgets/ControlClones.h"
#include "ui/widgets/TInfoWind.h"
#include "ui_DeviceHeader.h"
#include "ui_TFrmEditDevice.h"

namespace quorix::test {
namespace {

// The device pictures of the program folder, which decide the types a
// description offers: "Opto" (1) on RS-232 and FTDI, "931WJM" (7) on both,
// the FTDI gauge description 15 with a comparator and a plain gauge, and ANT
// type 4.
void WritePictures(const std::filesystem::path& programDir) {
    WriteDevicePictures(programDir, {{"Calvex 3", "0111_04AN"},
                                     {"Varnex 2", "0111"},
                                     {"Lumet 9", "0711"},
                                     {"Vastigon K7305", "1501"},
                                     {"Dornatrix 5300W", "1501"}});
}

int ItemOf(const QComboBox& box, const char* text) {
    return box.findText(QString::fromUtf8(text));
}

// Runs the Qt events until `done` holds (the header looks at the row's
// picture from a queued call); at most two seconds.
template <typename F>
bool WaitUntilPumped(F&& done) {
    return WaitUntil(
        [&] {
            QCoreApplication::processEvents();
            return done();
        },
        std::chrono::seconds(2));
}

bool TabShown(TFrmEditDevice& f, QWidget* tab) {
    return f.ui().PageCtrl->isTabVisible(f.ui().PageCtrl->indexOf(tab));
}

// The device list window over the station, with the program folder's
// pictures, as the program shows it beside the dialog.
struct ListWindow {
    explicit ListWindow(const std::filesystem::path& programDir) {
        w.setProgramDir(programDir);
        w.FormCreate();
        w.GetDevices();
    }
    const tPnlViewDevice& Row(int device) const {
        for (const auto& r : w.LstViewDevices())
            if (r->LstDeviceIndex == device) return *r;
        throw std::runtime_error("no row for device " + std::to_string(device));
    }
    EditDeviceEnv Env(MessageBoxes& boxes) {
        EditDeviceEnv env;
        env.owner = &w;
        env.boxes = &boxes;
        env.pictures = &w.Pictures();
        return env;
    }
    TFrmMainBig w;
};

class DialogHeaderTest : public EditDeviceDialogTest {
  protected:
    void SetUp() override {
        EditDeviceDialogTest::SetUp();
        WritePictures(programDir());
    }
};

// The header and the identity panel sit in their places; the type chosen in
// the header is the device's at once and the function rows follow it;
// Cancel puts the type back.
TEST_F(DialogHeaderTest, TheHeaderShowsTheGaugeAndItsTypeDrivesTheRows) {
    bus.plug("FT000001", "YJ-W3");
    TD& td = MakeStation();
    struct Case {
        const char* name;
        int device;
        const char* description;  // the description box (RS-232) or label (FTDI) shows
        const char* from;
        const char* to;
        bool meisterBefore, meisterAfter;  // the comparator's master row
        bool nullenBefore, nullenAfter;
    };
    const Case cases[] = {
        {"RS-232", rs232Gauge(), "Opto", "Calvex 3", "Varnex 2", false, false, false, false},
        {"FTDI", deviceOf(itFTD2USB), "YJ-W3", "Vastigon K7305", "Dornatrix 5300W", true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tDevice& dev = td.LstDevices.At(c.device);
        dev.DeviceType.Set(c.from);
        dev.DeviceName = "Linie 4";
        const bool ok = Edit(c.device, [&](TFrmEditDevice& f) {
            DeviceHeader& h = f.Header();
            Ui::DeviceHeader& ui = h.ui();
            EXPECT_EQ(h.parentWidget(), f.ui().PnlDeviceDescription);
            EXPECT_EQ(f.Identity().parentWidget(), f.ui().PnlId);
            EXPECT_TRUE(h.isVisible());
            EXPECT_TRUE(f.Identity().isVisible());
            EXPECT_EQ(ui.EdtdeviceName->text(), QStringLiteral("Linie 4"));
            EXPECT_EQ(ui.CBxDeviceType->currentText().toStdString(), c.from);
            EXPECT_EQ(ui.LblDevice->text().toStdString(), dev.PortName());
            const bool rs232 = dev.InterfaceType_ == itRS232;
            EXPECT_EQ(ui.CBxDeviceDescription->isVisible(), rs232);
            EXPECT_EQ(ui.LblDeviceDescription->isVisible(), !rs232);
            EXPECT_EQ((rs232 ? ui.CBxDeviceDescription->currentText() : ui.LblDeviceDescription->text())
                          .toStdString(),
                      c.description);
            EXPECT_FALSE(ui.PnlAntGerNr->isVisible());
            BindingsTab& b = f.Bindings();
            EXPECT_EQ(b.Row(bMeister).Panel->isVisible(), c.meisterBefore);
            EXPECT_EQ(b.Row(bNullen).Panel->isVisible(), c.nullenBefore);

            Choose(*ui.CBxDeviceType, ItemOf(*ui.CBxDeviceType, c.to));
            EXPECT_EQ(dev.DeviceType.Get(), c.to) << "the type is live";
            EXPECT_EQ(b.Row(bMeister).Panel->isVisible(), c.meisterAfter);
            EXPECT_EQ(b.Row(bNullen).Panel->isVisible(), c.nullenAfter);
            QTest::mouseClick(f.ui().BtnCancel, Qt::LeftButton);
        });
        EXPECT_FALSE(ok);
        EXPECT_EQ(dev.DeviceType.Get(), c.from);
    }
}

// Beside the name the header shows the connection's own number: an FTDI
// cable's serial number and a steute switch's address in decimal; an RS-232
// port has none.
TEST_F(DialogHeaderTest, TheHeaderShowsTheConnectionsOwnNumber) {
    bus.plug("FT000001", "YJ-W3");
    TD& td = MakeStation();
    ASSERT_TRUE(td.CreateNewSteuteDevice(0x101)) << td.LastCreateError;
    struct Case {
        const char* name;
        int device;
        const char* number;  // nullptr: the label is hidden
    };
    const Case cases[] = {
        {"RS-232", rs232Gauge(), nullptr},
        {"FTDI", deviceOf(itFTD2USB), "FT000001"},
        {"steute", deviceOf(itSteute), "257"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Edit(c.device, [&](TFrmEditDevice& f) {
            const QLabel& label = *f.Header().ui().LblConnectSerNr;
            EXPECT_EQ(label.isVisible(), c.number != nullptr);
            if (c.number != nullptr) {
                EXPECT_EQ(label.text().toStdString(), c.number);
            }
            QTest::mouseClick(f.ui().BtnCancel, Qt::LeftButton);
        });
    }
}

// The help picture of the bottom panel opens the program help at this
// dialog's page.
TEST_F(DialogHeaderTest, TheHelpPictureOpensTheDialogsHelpPage) {
    for (const char* folder : {"Help/Quorix_DE/", "Help/Quorix_EN/"}) {
        writeFile(programDir() + folder + "index.html", "index");
        writeFile(programDir() + folder + "66304.html", "device settings");
    }
    TD& td = MakeStation();
    Edit(rs232Gauge(), [&](TFrmEditDevice& f) {
        QTest::mouseClick(f.ui().ImgHelp, Qt::LeftButton);
        QTest::mouseClick(f.ui().BtnCancel, Qt::LeftButton);
    });
    ASSERT_EQ(help.pages.size(), 1u);
    EXPECT_TRUE(help.pages[0].ends_with("/66304.html")) << help.pages[0];
    (void)td;
}

// The name typed in the header is in the station file after OK; a name
// other devices have (blanks aside) is said once for each of them and kept
// all the same.
TEST_F(DialogHeaderTest, TheNameTypedInTheHeaderIsStoredOnOk) {
    bus.plug("FT000001", "Opto");
    bus.plug("FT000002", "Opto");
    TD& td = MakeStation();
    const int gauge = deviceOf(itFTD2USB);
    tDevice& dev = td.LstDevices.At(gauge);
    dev.DeviceType.Set("Calvex 3");
    for (int i = 0; i < td.LstDevices.Count(); ++i)
        if (i != gauge) td.LstDevices.At(i).DeviceName = "Welle 8 ";
    // One message per other device of that name.
    const auto others = static_cast<std::size_t>(td.LstDevices.Count() - 1);
    ASSERT_GE(others, 2u);
    struct Case {
        const char* typed;
        std::size_t messages;
    };
    const Case cases[] = {{"Welle 7", 0}, {"Welle 8", others}, {"   ", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        boxes.shown.clear();
        const bool ok = Edit(gauge, [&](TFrmEditDevice& f) {
            QLineEdit* name = f.Header().ui().EdtdeviceName;
            name->setFocus();
            name->selectAll();
            QTest::keyClicks(name, c.typed);
            QTest::mouseClick(f.ui().BtnOk, Qt::LeftButton);
        });
        EXPECT_TRUE(ok);
        EXPECT_EQ(boxes.shown, std::vector<std::string>(c.messages, "Beschreibung bereits vergeben"));
        EXPECT_EQ(dev.DeviceName, c.typed);
        EXPECT_EQ(StationValue(dev, "DeviceName"), c.typed);
    }
    EXPECT_EQ(StationValue(dev, "DeviceType"), "Calvex 3");
}

// A description without a request mode turns the request off and locks its
// box; one with a request mode opens the box again. The rows of the request
// follow, and OK stores the request as off.
TEST_F(DialogHeaderTest, ADescriptionWithoutRequestModeTurnsTheRequestOff) {
    TD& td = MakeStation();
    const int gauge = rs232Gauge();
    tDevice& dev = td.LstDevices.At(gauge);
    dev.DeviceType.Set("Calvex 3");
    dev.Binding(dfAnforder).Fkt = affTimerOrButton;
    const bool ok = Edit(gauge, [&](TFrmEditDevice& f) {
        Ui::DeviceHeader& ui = f.Header().ui();
        BindingsTab& b = f.Bindings();
        QComboBox* request = b.Row(bAnforder).Type;
        EXPECT_TRUE(request->isEnabled());
        EXPECT_TRUE(b.PnlAnforderTimer->isVisible());

        Choose(*ui.CBxDeviceDescription, ItemOf(*ui.CBxDeviceDescription, "931WJM"));
        EXPECT_EQ(dev.DeviceDescription, "Opto") << "the device takes the description only with OK";
        EXPECT_EQ(ui.CBxDeviceType->currentText(), QStringLiteral("Lumet 9"))
            << "the description's only type";
        EXPECT_EQ(dev.DeviceType.Get(), "Lumet 9");
        EXPECT_FALSE(request->isEnabled());
        EXPECT_EQ(request->currentData().toInt(), affNone);
        EXPECT_FALSE(b.PnlAnforderTimer->isVisible()) << "the request's change handler ran";

        Choose(*ui.CBxDeviceDescription, ItemOf(*ui.CBxDeviceDescription, "Opto"));
        EXPECT_TRUE(request->isEnabled());
        EXPECT_EQ(request->currentData().toInt(), affNone) << "the operator chooses again";
        QTest::mouseClick(f.ui().BtnOk, Qt::LeftButton);
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(dev.Binding(dfAnforder).Fkt.Load(), affNone);
    EXPECT_EQ(StationValue(dev, "AnforderType"), "0");
}

// Another description chosen for an RS-232 gauge whose worker runs: the
// device keeps its description, index and value format while the dialog is
// open (the worker reads them) and takes the new ones with OK; Cancel leaves
// them.
TEST_F(DialogHeaderTest, TheDeviceTakesAChosenDescriptionOnlyWithOk) {
    TD& td = MakeStation();
    const int gauge = rs232Gauge();
    tDevice& dev = td.LstDevices.At(gauge);
    td.StartThread(gauge);
    const tDeviceDescr* before = dev.DeviceDescr;
    const int indexBefore = dev.LstDeviceDescrIndex;
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "OK" : "Cancel");
        const bool ok = Edit(gauge, [&](TFrmEditDevice& f) {
            Ui::DeviceHeader& ui = f.Header().ui();
            Choose(*ui.CBxDeviceDescription, ItemOf(*ui.CBxDeviceDescription, "931WJM"));
            // What the parameter pages' first result runs: the settings go
            // into the device, the description and its port do not.
            f.GetData();
            EXPECT_EQ(dev.DeviceDescr, before) << "the worker's description changed under it";
            EXPECT_EQ(dev.LstDeviceDescrIndex, indexBefore);
            EXPECT_EQ(dev.DeviceDescription, "Opto");
            QTest::mouseClick(confirm ? f.ui().BtnOk : f.ui().BtnCancel, Qt::LeftButton);
        });
        EXPECT_EQ(ok, confirm);
        EXPECT_EQ(dev.DeviceDescription, confirm ? "931WJM" : "Opto");
        ASSERT_NE(dev.DeviceDescr, nullptr);
        EXPECT_EQ(dev.DeviceDescr->Data.KabelKennung, confirm ? "931WJM" : "Opto");
    }
    td.StopThread(gauge);
    EXPECT_EQ(StationValue(dev, "DeviceDescription"), "931WJM");
}

// OK with another description while the gauge's worker cannot be stopped
// (its link call hangs): the device keeps its description, the operator is
// told, and the dialog stays open; OK again, once the worker stops, takes it
// and the gauge goes on measuring.
TEST_F(DialogHeaderTest, ADescriptionTheWorkerWillNotReleaseKeepsTheDialogOpen) {
    TD& td = MakeStation();
    const int gauge = rs232Gauge();
    tDevice& dev = td.LstDevices.At(gauge);
    td.StartThread(gauge);
    bool stayedOpen = false;
    const bool ok = Edit(gauge, [&](TFrmEditDevice& f) {
        Ui::DeviceHeader& ui = f.Header().ui();
        Choose(*ui.CBxDeviceDescription, ItemOf(*ui.CBxDeviceDescription, "931WJM"));
        hang = true;
        td.Workers().Wake(gauge);
        ASSERT_TRUE(WaitUntil([&] { return inHang.load(); }, std::chrono::seconds(5)));
        boxes.shown.clear();
        QTest::mouseClick(f.ui().BtnOk, Qt::LeftButton);
        stayedOpen = f.isVisible();
        EXPECT_EQ(boxes.shown,
                  (std::vector<std::string>{
                      "Gerätebeschreibung nicht übernommen: das Gerät ist beschäftigt. Bitte erneut "
                      "OK wählen."}));
        EXPECT_EQ(dev.DeviceDescription, "Opto");
        hang = false;
        if (stayedOpen) QTest::mouseClick(f.ui().BtnOk, Qt::LeftButton);
    });
    hang = false;
    EXPECT_TRUE(stayedOpen) << "OK closed the dialog with the description not taken";
    EXPECT_TRUE(ok);
    EXPECT_EQ(dev.DeviceDescription, "931WJM");
    EXPECT_TRUE(dev.ThreadRunning.load()) << "the gauge's worker did not come back after the description";
    td.StopThread(gauge);
}

// Cancel while the gauge's worker cannot be stopped (its link call hangs):
// the dialog closes, and the settings are not read back beside the running
// worker but once it has ended, and the gauge goes on measuring. Until then
// the dialog does not open again on the gauge: it would show, and keep for
// its own Cancel, what was cancelled.
TEST_F(DialogHeaderTest, CancelWhileTheWorkerWillNotStopRestoresOnceItHasEnded) {
    TD& td = MakeStation();
    const int gauge = rs232Gauge();
    tDevice& dev = td.LstDevices.At(gauge);
    dev.AnforderTicksTimer = 60000;
    const auto requestBefore = dev.Binding(dfAnforder).Fkt.Load();
    td.StartThread(gauge);
    const bool ok = Edit(gauge, [&](TFrmEditDevice& f) {
        BindingsTab& b = f.Bindings();
        Choose(*b.Row(bAnforder).Type, affTimerOrButton);
        ASSERT_TRUE(b.MEdAnforderTimer->isVisible());
        b.MEdAnforderTimer->setFocus();
        b.MEdAnforderTimer->selectAll();
        QTest::keyClicks(b.MEdAnforderTimer, "000007");
        b.MEdAnforderTimer->clearFocus();
        ASSERT_EQ(dev.AnforderTicksTimer.Load(), 7000u);
        hang = true;
        td.Workers().Wake(gauge);
        ASSERT_TRUE(WaitUntil([&] { return inHang.load(); }, std::chrono::seconds(5)));
        QTest::mouseClick(f.ui().BtnCancel, Qt::LeftButton);
    });
    EXPECT_FALSE(ok);
    EXPECT_FALSE(EditDeviceOpen());
    EXPECT_EQ(dev.AnforderTicksTimer.Load(), 7000u)
        << "the settings were read back beside the running worker";
    EXPECT_TRUE(td.ChangeWaiting(gauge));

    boxes.shown.clear();
    EditDeviceEnv env;
    env.boxes = &boxes;
    // A dialog that opened all the same is closed again.
    QTimer closer;
    closer.setSingleShot(true);
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (TFrmEditDevice* f = FrmEditDevice()) f->reject();
    });
    closer.start(500);
    EXPECT_FALSE(ShowEditDevice(td, gauge, env));
    closer.stop();
    EXPECT_EQ(boxes.shown,
              (std::vector<std::string>{"Das Gerät ist beschäftigt. Bitte später erneut versuchen."}));

    hang = false;
    EXPECT_TRUE(WaitUntilPumped([&] { return !td.ChangeWaiting(gauge); }));
    EXPECT_EQ(dev.AnforderTicksTimer.Load(), 60000u);
    EXPECT_EQ(dev.Binding(dfAnforder).Fkt.Load(), requestBefore);
    EXPECT_TRUE(WaitUntilPumped([&] { return dev.ThreadRunning.load(); }))
        << "the gauge's worker did not come back after Cancel";
    EXPECT_FALSE(Edit(gauge, [](TFrmEditDevice& f) { QTest::mouseClick(f.ui().BtnCancel, Qt::LeftButton); }));
    EXPECT_TRUE(td.StopThread(gauge));
}

// A switch shows "Schalter" instead of a type box and has no target tab; a
// description's class hides or shows the bindings' panels and the target tab.
TEST_F(DialogHeaderTest, TheDescriptionsClassDecidesPanelsAndTargetTab) {
    bus.plug("FT000009", "KZ-I");
    TD& td = MakeStation();
    const int sw = deviceOf(itFTD2USB);
    EXPECT_TRUE(Edit(sw, [&](TFrmEditDevice& f) {
        EXPECT_FALSE(f.Header().ui().CBxDeviceType->isVisible());
        EXPECT_TRUE(f.Header().ui().LblDeviceTypeSchalter->isVisible());
        EXPECT_FALSE(TabShown(f, f.ui().TShtZiel));
        QTest::mouseClick(f.ui().BtnOk, Qt::LeftButton);
    }));

    const int gauge = rs232Gauge();
    td.LstDevices.At(gauge).DeviceType.Set("Calvex 3");
    struct Case {
        const char* name;
        tDeviceClass cls;
        bool gaugeRows, switchCycle, targetTab;
    };
    const Case cases[] = {
        {"switch", dcSchalter, false, true, false},
        {"no class", dcNone, false, false, true},
        {"gauge", dcMessgeraet, true, false, true},
    };
    EXPECT_FALSE(Edit(gauge, [&](TFrmEditDevice& f) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // What the header reports for a description of this class.
            f.Context().DeviceClassChanged(c.cls);
            EXPECT_EQ(f.Bindings().PnlMessgeraet->isVisible(), c.gaugeRows);
            EXPECT_EQ(f.Bindings().PnlSchalter->isVisible(), c.switchCycle);
            EXPECT_EQ(TabShown(f, f.ui().TShtZiel), c.targetTab);
        }
        QTest::mouseClick(f.ui().BtnCancel, Qt::LeftButton);
    }));
}

// An ANT gauge on the stick simulator: the radio panels of the header show,
// and OK (no time-out exchange for ANT) stores the device number typed.
TEST_F(DialogHeaderTest, AnAntGaugeShowsItsRadioPanels) {
    TD& td = MakeStation(1);
    const int gauge = deviceOf(itANT_);
    tDevice& dev = td.LstDevices.At(gauge);
    dev.DeviceType.Set("Calvex 3");
    dev.ANT_DeviceNo_ = 7;
    const bool ok = Edit(gauge, [&](TFrmEditDevice& f) {
        Ui::DeviceHeader& ui = f.Header().ui();
        EXPECT_TRUE(ui.PnlRfFreqChannelIdx->isVisible());
        EXPECT_TRUE(ui.PnlAntGerNr->isVisible());
        EXPECT_TRUE(ui.PnlECO->isVisible());
        EXPECT_TRUE(ui.ImgInterfaceType->isVisible());
        EXPECT_FALSE(ui.CBxDeviceDescription->isVisible());
        EXPECT_FALSE(f.Bindings().PnlAnforderTimeout->isVisibleTo(&f.Bindings()))
            << "ANT transmitters have no request time-out";
        EXPECT_EQ(ui.NEdDeviceNo->value(), 7);
        EXPECT_EQ(ui.LblMessplatz->text(), QStringLiteral("02"));
        EXPECT_TRUE(f.grab().save(QStringLiteral(QUORIX_SCREENSHOT_DIR "/FrmEditDevice-ant.png")));
        ui.NEdDeviceNo->setValue(9);
        QTest::mouseClick(f.ui().BtnOk, Qt::LeftButton);
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(dev.ANT_DeviceNo_, 9);
}

// The device list window's row changes its connection picture while the
// dialog is open: the header takes it over with its state number.
TEST_F(DialogHeaderTest, TheHeaderFollowsTheRowsConnectionPicture) {
    TD& td = MakeStation(1);
    const int gauge = deviceOf(itANT_);
    tDevice& dev = td.LstDevices.At(gauge);
    dev.DeviceType.Set("Calvex 3");
    TFrmMainBig w;
    w.FormCreate();
    w.GetDevices();
    QLabel* rowPicture = nullptr;
    for (const auto& row : w.LstViewDevices())
        if (row->LstDeviceIndex == gauge) rowPicture = row->ImgIntfType;
    ASSERT_NE(rowPicture, nullptr);
    std::vector<int> tags;
    whenShown<TFrmEditDevice>([&](TFrmEditDevice& f) {
        DeviceHeader& h = f.Header();
        // The link opens: the row shows it as open but not connected.
        ASSERT_TRUE(DeviceOpen(dev, td.Messplatz(), false, td.LinkEnv()));
        w.RefreshFunkSym(gauge, lsRED);
        EXPECT_TRUE(WaitUntilPumped([&] { return h.InterfaceTag() == Tag(*rowPicture); }));
        tags.push_back(h.InterfaceTag());
        EXPECT_EQ(h.ui().ImgInterfaceType->icon().pixmap(rowPicture->pixmap().size()).toImage(),
                  rowPicture->pixmap().toImage());
        // It closes again.
        DeviceClose(dev, true, td.LinkEnv());
        w.RefreshFunkSym(gauge, lsRED);
        EXPECT_TRUE(WaitUntilPumped([&] { return h.InterfaceTag() == Tag(*rowPicture); }));
        tags.push_back(h.InterfaceTag());
        f.reject();
    });
    EditDeviceEnv env;
    env.owner = &w;
    env.boxes = &boxes;
    env.rowPicture = rowPicture;
    ShowEditDevice(td, gauge, env);
    EXPECT_EQ(tags, (std::vector<int>{kRfTagOff, kRfTagUp}));
}

// The header's device picture is the big one of the type the device's row
// shows: a gauge whose description has a single picture ("931WJM": "Lumet
// 9") is of that type before its type was ever stored, and OK stores it; a
// description with several pictures ("Opto") or none ("Opto Duplex") leaves
// a gauge without a type ("...") with the placeholder picture, in the row as
// in the header.
TEST_F(DialogHeaderTest, TheHeaderShowsThePictureOfTheTypeTheRowShows) {
    struct Case {
        const char* description;
        const char* type;  // the row and the header show
        bool ok;
    };
    const Case cases[] = {
        {"931WJM", "Lumet 9", false},
        {"931WJM", "Lumet 9", true},
        {"Opto", "...", true},
        {"Opto Duplex", "...", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.description) + (c.ok ? " OK" : " Cancel"));
        d.reset();
        TD& td = MakeStation();
        ListWindow list(programDir());
        const int gauge = deviceOf(itRS232);
        tDevice& dev = td.LstDevices.At(gauge);
        dev.SetDescription(td.Catalogue(), td.Catalogue().FindIndex(itRS232, c.description));
        dev.DeviceDescription = c.description;
        ASSERT_EQ(dev.DeviceType.Get(), "...");
        list.w.ActualizeViewDevices();
        const DeviceTypePictures& pictures = list.w.Pictures();
        const tPnlViewDevice& row = list.Row(gauge);
        EXPECT_EQ(row.LblTyp->text().toStdString(), c.type);
        const int picture = pictures.DeviceTypeListIdx(c.type);
        EXPECT_EQ(row.ImgDeviceType->pixmap().toImage(), pictures.Small(picture));
        whenShown<TFrmEditDevice>([&](TFrmEditDevice& f) {
            Ui::DeviceHeader& ui = f.Header().ui();
            EXPECT_EQ(ui.CBxDeviceType->currentText().toStdString(), c.type);
            const QImage shown = ui.ImgDeviceType->pixmap().toImage();
            ASSERT_FALSE(shown.isNull());
            EXPECT_EQ(shown.size(), QSize(kBigPictureWidth, kBigPictureHeight));
            EXPECT_EQ(shown.convertToFormat(QImage::Format_RGB32), pictures.Big(picture));
            EXPECT_EQ(picture == 0, shown.convertToFormat(QImage::Format_RGB32) == pictures.Big(0));
            EXPECT_EQ(dev.DeviceType.Get(), c.type) << "the type shown is the device's at once";
            const QString name = QStringLiteral("FrmEditDevice-picture-%1.png")
                                     .arg(QString::fromUtf8(c.description).replace(QLatin1Char(' '), '-'));
            EXPECT_TRUE(f.grab().save(QStringLiteral(QUORIX_SCREENSHOT_DIR "/") + name));
            QTest::mouseClick(c.ok ? f.ui().BtnOk : f.ui().BtnCancel, Qt::LeftButton);
        });
        const EditDeviceEnv env = list.Env(boxes);
        EXPECT_EQ(ShowEditDevice(td, gauge, env), c.ok);
        EXPECT_EQ(dev.DeviceType.Get(), c.ok ? c.type : "...") << "Cancel keeps the stored type";
    }
}

// A cable's connection picture in the header is the one its row shows: the
// RS-232 port's and the FTDI cable's.
TEST_F(DialogHeaderTest, TheHeaderShowsTheCablesPictureAsTheRowDoes) {
    bus.plug("FT000001", "YJ-W3");
    TD& td = MakeStation();
    ListWindow list(programDir());
    for (const int device : {rs232Gauge(), deviceOf(itFTD2USB)}) {
        SCOPED_TRACE(td.LstDevices.At(device).PortName());
        const QPixmap rowPicture = list.Row(device).ImgIntfType->pixmap();
        ASSERT_FALSE(rowPicture.isNull());
        whenShown<TFrmEditDevice>([&](TFrmEditDevice& f) {
            const QIcon shown = f.Header().ui().ImgInterfaceType->icon();
            EXPECT_EQ(shown.pixmap(rowPicture.size()).toImage(), rowPicture.toImage());
            f.reject();
        });
        EXPECT_FALSE(ShowEditDevice(td, device, list.Env(boxes)));
    }
}

// An FM2 gauge with a transmitter: OK sends a changed request time-out
// first. A transmitter that answers with a wrong id keeps the dialog open
// and the old time-out; confirmed, the dialog closes with the new one.
class DialogFm2Test : public DialogHeaderTest {
  protected:
    tDevice& Fm2Gauge() {
        cable = bus.plug("FT000002", "ELIAS FM2");
        sim = SimFm2Transceiver::attach(cable);
        tDataModuleEnv e = radioEnv();
        e.ftBus = &bus;
        e.loop = &qtLoop;
        d = std::make_unique<TD>(e);
        d->SetMessplatz(kMessplatz);
        d->GetDevices(true, true, false, false, true, false, false);
        EXPECT_EQ(d->LstFM2Transceivers.size(), 1u);
        EXPECT_TRUE(WaitUntil([&] { return d->LstFM2Transceivers[0]->IsOpen(); }));
        EXPECT_TRUE(d->CreateNewFM2Device()) << d->LastCreateError;
        tDevice& dev = d->LstDevices.At(d->LstDevices.Count() - 1);
        dev.FM2Device->Id = "A17";
        sim->addTransmitter("A17");
        dev.RequestTimeout = 30;
        dev.FM2Device->SetRequestTimeout(30);
        dev.Binding(dfAnforder).Fkt = affKeyb;
        dev.Binding(dfAnforder).TasteKeyb = 6;
        return dev;
    }

    std::shared_ptr<SimFtDevice> cable;
    std::shared_ptr<SimFm2Transceiver> sim;
};

TEST_F(DialogFm2Test, OkKeepsTheDialogOpenWhileTheTransmitterRefusesTheTimeout) {
    tDevice& dev = Fm2Gauge();
    InfoWindows info(qtLoop, systemClock(), d->Translator());
    EditDeviceDialogs mainWindow([&]() -> InfoWindows& { return info; });
    std::vector<int> windows;
    bool answerOk = false;
    bool stayedOpen = false;
    const bool ok = Edit(dev.LstDeviceIndex, [&](TFrmEditDevice& f) {
        DeviceHeader& h = f.Header();
        EXPECT_TRUE(f.Bindings().PnlAnforderTimeout->isVisibleTo(&f.Bindings()));
        EXPECT_TRUE(h.ui().PnlRfFreqChannelIdx->isVisible());
        // The operator at the transmitter: the main window reports its
        // answer while the radio-connect window is up.
        h.FunkConnect = [&](int mode, const std::string&, const std::string&) {
            windows.push_back(mode);
            mainWindow.SetSendRequestResult(answerOk);
            return true;
        };
        QLineEdit* timeout = f.Bindings().MEdAnforderTimeout;
        timeout->setText(QString::fromStdString(d->TicksToTimeString(60'000)));
        QTest::mouseClick(f.ui().BtnOk, Qt::LeftButton);
        stayedOpen = f.isVisible();
        EXPECT_EQ(dev.RequestTimeout, 30) << "the transmitter still has the old time-out";
        answerOk = true;
        QTest::mouseClick(f.ui().BtnOk, Qt::LeftButton);
    });
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(ok);
    EXPECT_EQ(windows, (std::vector<int>{3, 3}));
    EXPECT_EQ(dev.RequestTimeout, 60);
    EXPECT_EQ(StationValue(dev, "RequestTimeout"), "60");
}

// The request time-out is one field, on the settings tab. What the operator
// types there is limited to 35 minutes while typing and shows what it stands
// for once left; that time, and nothing else, is what the transceiver sends
// to the transmitter and what the station file keeps.
TEST_F(DialogFm2Test, TheTimeoutFieldShowsWhatIsSentAndStored) {
    struct Case {
        const char* name;
        const char* typed;    // keys typed into the masked field
        std::uint32_t shown;  // the time the field shows afterwards, ms
    };
    const Case cases[] = {
        {"one hour", "010000", 2'100'000},
        {"two minutes", "000200", 120'000},
        {"seconds beyond 59", "000090", 90'000},
    };
    tDevice& dev = Fm2Gauge();
    InfoWindows info(qtLoop, systemClock(), d->Translator());
    EditDeviceDialogs mainWindow([&]() -> InfoWindows& { return info; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = sim->commands().size();
        std::string sent;
        const bool ok = Edit(dev.LstDeviceIndex, [&](TFrmEditDevice& f) {
            EXPECT_EQ(f.Header().findChild<QLineEdit*>(QStringLiteral("MEdAnforderTimeout")), nullptr)
                << "the header has no time-out field of its own";
            QTabWidget& tabs = *f.ui().PageCtrl;
            for (int i = 0; i < tabs.count(); ++i)
                if (tabs.widget(i)->isAncestorOf(&f.Bindings())) tabs.setCurrentIndex(i);
            QLineEdit* timeout = f.Bindings().MEdAnforderTimeout;
            ASSERT_TRUE(timeout->isVisibleTo(&f.Bindings()));
            timeout->setFocus();
            timeout->selectAll();
            timeout->home(false);
            QTest::keyClicks(timeout, QString::fromLatin1(c.typed));
            // Leaving the field shows the time it stands for.
            f.ui().BtnOk->setFocus();
            QCoreApplication::processEvents();
            EXPECT_EQ(timeout->text().toStdString(), d->TicksToTimeString(c.shown));
            // The operator at the transmitter puts it into configuration;
            // the transceiver sends it its settings, the main window reports
            // the id as right.
            f.Header().FunkConnect = [&](int, const std::string&, const std::string&) {
                // The key press counts once the transceiver waits for it.
                EXPECT_TRUE(WaitUntilPumped([&] {
                    return d->LstFM2Transceivers[0]->Th_AktAction() == tFM2Action::eaDoSenderConfig;
                }));
                sim->pressConfig("A17");
                EXPECT_TRUE(WaitUntilPumped([&] {
                    const std::vector<std::string> commands = sim->commands();
                    for (std::size_t i = before; i < commands.size(); ++i)
                        if (commands[i].rfind("STR,", 0) == 0) sent = commands[i];
                    return !sent.empty();
                }));
                mainWindow.SetSendRequestResult(true);
                return true;
            };
            QTest::mouseClick(f.ui().BtnOk, Qt::LeftButton);
        });
        EXPECT_TRUE(ok);
        const std::int32_t seconds = static_cast<std::int32_t>(c.shown / 1000);
        EXPECT_EQ(sent, FM2CommandText(tFM2Action::eaSetRequestTime, "A17", seconds));
        EXPECT_EQ(dev.RequestTimeout, seconds);
        EXPECT_EQ(StationValue(dev, "RequestTimeout"), std::to_string(seconds));
    }
}

// A second OK (or Enter) while the first OK's time-out exchange runs is no
// confirmation: the transmitter's refusal still keeps the dialog open.
TEST_F(DialogFm2Test, ASecondOkDuringTheTimeoutExchangeConfirmsNothing) {
    tDevice& dev = Fm2Gauge();
    InfoWindows info(qtLoop, systemClock(), d->Translator());
    EditDeviceDialogs mainWindow([&]() -> InfoWindows& { return info; });
    bool openAfterRefusal = false;
    const bool ok = Edit(dev.LstDeviceIndex, [&](TFrmEditDevice& f) {
        DeviceHeader& h = f.Header();
        h.FunkConnect = [&](int, const std::string&, const std::string&) {
            QTest::mouseClick(f.ui().BtnOk, Qt::LeftButton);
            QTest::keyClick(&f, Qt::Key_Return);
            mainWindow.SetSendRequestResult(false);
            return true;
        };
        f.Bindings().MEdAnforderTimeout->setText(QString::fromStdString(d->TicksToTimeString(60'000)));
        QTest::mouseClick(f.ui().BtnOk, Qt::LeftButton);
        openAfterRefusal = f.isVisible() && f.result() != QDialog::Accepted;
        QTest::mouseClick(f.ui().BtnCancel, Qt::LeftButton);
    });
    EXPECT_TRUE(openAfterRefusal) << "the second OK closed the dialog as confirmed";
    EXPECT_FALSE(ok);
    EXPECT_EQ(dev.RequestTimeout, 30);
}

// Cancel stays clickable while OK waits for the transmitter: the wait ends
// and the dialog closes as cancelled, never as confirmed afterwards.
TEST_F(DialogFm2Test, CancelDuringTheTimeoutExchangeIsACancel) {
    tDevice& dev = Fm2Gauge();
    bool waitEnded = false;
    const bool ok = Edit(dev.LstDeviceIndex, [&](TFrmEditDevice& f) {
        f.Header().FunkConnect = [&](int, const std::string&, const std::string&) {
            QTest::mouseClick(f.ui().BtnCancel, Qt::LeftButton);
            waitEnded = f.Context().Cancel;
            return false;
        };
        f.Bindings().MEdAnforderTimeout->setText(QString::fromStdString(d->TicksToTimeString(60'000)));
        QTest::mouseClick(f.ui().BtnOk, Qt::LeftButton);
    });
    EXPECT_TRUE(waitEnded);
    EXPECT_FALSE(ok);
    EXPECT_EQ(dev.RequestTimeout, 30);
    EXPECT_EQ(d->LstFM2Transceivers[0]
                  ->ChannelPars(static_cast<std::size_t>(dev.FM2Device->ChannelIdx))
                  .RequestTimeout,
              30)
        << "the old time-out is set again";
}

}  // namespace
}  // namespace quorix::test
