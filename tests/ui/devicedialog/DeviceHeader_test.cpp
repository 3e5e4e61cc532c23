// The header of the device settings dialog offscreen with real widgets: the
// description and type boxes over a real data module and device pictures,
// and the connection picture pairing an ANT gauge on the stick simulator.
#include "ui/devicedialog/sections/DeviceHeader.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QTest>
#include <filesystem>

#include "engine/device/Device.h"
#include "engine/devicelinks/BThComDevice.h"
#include "engine/devicelinks/DeviceLinkOps.h"
#include "foundation/HeadlessMainLoop.h"
#include "foundation/RecordingPoster.h"
#include "links/ant/AntDevice.h"
#include "links/fm2/FM2Device.h"
#include "links/serial/ComPortMapFile.h"
#include "sim/fm2/SimFm2Transceiver.h"
#include "sim/ftdi/SimFtBus.h"
#include "tests/engine/datamodule/radio/DataModuleRadioFixture.h"
#include "tests/ui/devicedialog/DevicePictureFiles.h"
#include "tests/ui/language/ShippedTranslator.h"
#include "tests/ui/support/MessageBoxReader.h"
#include "ui/devicelist/DeviceTypePictures.h"
#include "ui_DeviceHeader.h"

namespace quorix::test {
namespace {

// The pictures of the program folder: RS-232 descriptions 1 ("Opto") and 2
// ("Opto Duplex"), ANT type 4, and the two outside brands.
void WritePictures(const std::filesystem::path& programDir) {
    // Each pair is a type name and the code string WriteDevicePictures writes for it; the tests
    // below expect Calvex 3, Ostrel-7 and Varnex 2 under description 1, and Dorin and Ostrel-7
    // under description 2.
    WriteDevicePictures(
        programDir,
        {{"Calvex 3", "0110_04AN"}, {"Dorin", "0210"}, {"Ostrel-7", "0110_0210"}, {"Varnex 2", "0110"}});
}

// Returns the item texts in combo order, so a test can compare the whole list, order included, in
// one expectation.
std::vector<std::string> Items(const QComboBox* box) {
    std::vector<std::string> out;
    for (int i = 0; i < box->count(); ++i) out.push_back(box->itemText(i).toStdString());
    return out;
}

// Where the screenshots of the panels go: beside the test binary.
void Screenshot(QWidget& w, const char* name) {
    // mkpath also succeeds when the folder already exists, so every call may make it; the path is
    // relative to the working directory. A failed save is not checked, and no test asserts on the
    // pictures.
    QDir().mkpath(QStringLiteral("screenshots"));
    w.grab().save(QStringLiteral("screenshots/%1.png").arg(QLatin1String(name)));
}

// Fixture for a device of a radio data module. Names used here but not declared, such as d, loop,
// clock and programDir, come from DataModuleRadioTest.
class DeviceHeaderTest : public DataModuleRadioTest {
  protected:
    // The header was built on *d, so it is closed and destroyed before the devices stop and before
    // the base tears the data module down. The null checks let a test that never opened a header,
    // or never made a module, end without touching a null pointer.
    void TearDown() override {
        if (header) header->Closing(ctx, false);
        header.reset();
        if (d) d->StopAllDevices(true);
        DataModuleRadioTest::TearDown();
    }

    // The pictures are written before Make builds the data module and before LoadDeviceTypes reads
    // them from the program folder. GetDevices fills LstDevices, from which the tests then take
    // their devices.
    TD& Data() {
        WritePictures(programDir());
        com12 = {1};
        TD& td = Make();
        td.GetDevices(true, false, true, false, false, false, false);
        pictures.LoadDeviceTypes(td.ProgramFolder());
        return td;
    }

    // The context callbacks only count or record, so tests can see which notifications the header
    // sent; they are set before InitData so none of its calls is missed. ctx.Init is cleared after
    // the first fill, so every later call sees a context past it. show() is needed because
    // isVisible is false for any child of a hidden widget.
    DeviceHeader& Open(tDevice& dev) {
        ctx.Device = &dev;
        ctx.DeviceIndex = dev.LstDeviceIndex;
        ctx.TypeChanged = [this] { ++typeChanges; };
        ctx.ConnectionChanged = [this] { ++connectionChanges; };
        ctx.RequestModeChanged = [this](bool has) { requestMode = has ? 1 : 0; };
        ctx.DeviceClassChanged = [this](int cls) { deviceClass = cls; };
        header = std::make_unique<DeviceHeader>(*d, pictures);
        header->Message = [this](const std::string& t) { messages.push_back(t); };
        // Records the mode of each radio-connect window the header asks for, and answers false.
        header->FunkConnect = [this](int mode, const std::string&, const std::string&) {
            windows.push_back(mode);
            return false;
        };
        header->InitData(ctx);
        ctx.Init = false;
        header->show();
        return *header;
    }

    // Runs the header's flow on the clock.
    void RunFlow() {
        // Runs at most 300 steps, advancing the clock by 10 each time, so a flow gets 3000 clock
        // units before the loop gives up. runPending delivers what a step posted before the clock
        // moves on. The step after the loop runs once more, whether the flow finished or hit the
        // cap.
        for (int i = 0; i < 300 && header->Flows()->Running(); ++i) {
            header->StepFlow();
            loop.runPending();
            clock.advance(10);
        }
        header->StepFlow();
    }

    DeviceTypePictures pictures;
    EditDeviceContext ctx;
    std::unique_ptr<DeviceHeader> header;
    std::vector<std::string> messages;
    std::vector<int> windows;
    int typeChanges = 0;
    int connectionChanges = 0;
    // Stays -1 until RequestModeChanged is called, then holds 1 or 0, so a test can tell no call
    // from a call with false.
    int requestMode = -1;
    // Stays -1 until DeviceClassChanged reports a class.
    int deviceClass = -1;
};

TEST_F(DeviceHeaderTest, AnotherDescriptionOffersItsTypesAndFallsBackToTheFirst) {
    TD& td = Data();
    tDevice& dev = td.LstDevices.At(0);
    ASSERT_EQ(dev.InterfaceType_, itRS232);
    // Description 1 lists Calvex 3, so the type stays chosen when the header fills its boxes; the
    // ANT and radio panels stay hidden for an RS-232 device.
    dev.SetDescription(td.Catalogue(), 1);
    dev.DeviceType.Set("Calvex 3");
    DeviceHeader& h = Open(dev);
    Ui::DeviceHeader& ui = h.ui();

    EXPECT_TRUE(ui.CBxDeviceDescription->isVisible());
    EXPECT_EQ(Items(ui.CBxDeviceType), (std::vector<std::string>{"Calvex 3", "Ostrel-7", "Varnex 2"}));
    EXPECT_EQ(ui.CBxDeviceType->currentText().toStdString(), "Calvex 3");
    EXPECT_FALSE(ui.PnlRfFreqChannelIdx->isVisible());
    EXPECT_FALSE(ui.PnlAntGerNr->isVisible());
    EXPECT_EQ(typeChanges, 0) << "filling the boxes changes nothing";

    // Index 2 of the description box is description 2, whose list lacks Calvex 3, so the type
    // falls back to the first entry, Dorin. The type reaches the device at once, while the
    // description index waits for GetData.
    ui.CBxDeviceDescription->setCurrentIndex(2);
    EXPECT_EQ(dev.LstDeviceDescrIndex, 1) << "the device takes the description with GetData";
    EXPECT_EQ(Items(ui.CBxDeviceType), (std::vector<std::string>{"Dorin", "Ostrel-7"}));
    EXPECT_EQ(dev.DeviceType.Get(), "Dorin");
    // GE rather than EQ, because the number of TypeChanged calls for one switch is left open.
    EXPECT_GE(typeChanges, 1);
    EXPECT_NE(deviceClass, -1);

    // A type the new description lists stays chosen when coming back.
    ui.CBxDeviceType->setCurrentIndex(1);
    EXPECT_EQ(dev.DeviceType.Get(), "Ostrel-7");
    ui.CBxDeviceDescription->setCurrentIndex(1);
    EXPECT_EQ(dev.DeviceType.Get(), "Ostrel-7");
    EXPECT_EQ(ui.CBxDeviceType->currentText().toStdString(), "Ostrel-7");
}

TEST_F(DeviceHeaderTest, TheConnectionPicturePairsAnAntGaugeAndIgnoresASecondClick) {
    TD& td = Data();
    tDevice& dev = NewAntDevice(4);
    dev.DeviceType.Set("Calvex 3");
    dev.ANT_DeviceNo_ = 7;
    DeviceHeader& h = Open(dev);
    Ui::DeviceHeader& ui = h.ui();
    // An ANT gauge shows the device number and ECO panels. Its frequency channel box holds three
    // entries, against five for the FM2 gauge below.
    EXPECT_TRUE(ui.PnlAntGerNr->isVisible());
    EXPECT_TRUE(ui.PnlECO->isVisible());
    EXPECT_EQ(ui.NEdDeviceNo->value(), 7);
    EXPECT_EQ(ui.LblMessplatz->text(), QStringLiteral("02"));
    EXPECT_EQ(ui.CbxRfFreqChannelIdx->count(), 3);
    EXPECT_TRUE(ui.LblRfConnect->isVisible());
    Screenshot(h, "DeviceHeader-ant-closed");

    // The pairing takes the edited number: afterwards the device holds 9, not the 7 it had.
    ui.NEdDeviceNo->setValue(9);
    QTest::mouseClick(ui.ImgInterfaceType, Qt::LeftButton);
    EXPECT_TRUE(h.Flows()->Running());
    // This second click arrives while the flow runs; the single entry in windows shows it started
    // nothing.
    QTest::mouseClick(ui.ImgInterfaceType, Qt::LeftButton);
    RunFlow();
    EXPECT_EQ(windows, (std::vector<int>{1})) << "one pairing, one radio-connect window";
    EXPECT_TRUE(dev.IsOpen.load());
    EXPECT_EQ(dev.ANT_DeviceNo_, 9);
    EXPECT_EQ(dev.TypeID, 4);
    // Once the gauge is open, its number and type can no longer be edited, and the connect label
    // is hidden.
    EXPECT_FALSE(ui.NEdDeviceNo->isEnabled());
    EXPECT_FALSE(ui.CBxDeviceType->isEnabled());
    EXPECT_FALSE(ui.LblRfConnect->isVisible());
    EXPECT_GE(connectionChanges, 1);
    Screenshot(h, "DeviceHeader-ant-open");

    // Closing the dialog closes a gauge that never connected.
    h.Closing(ctx, true);
    EXPECT_FALSE(dev.IsOpen.load());
    (void)td;
}

TEST_F(DeviceHeaderTest, OkKeepsTheOldNumberWhenAnotherGaugeWasPairedWithTheNewOne) {
    Data();
    tDevice& other = NewAntDevice(4);
    other.ANT_DeviceNo_ = 5;
    // The other gauge counts as paired at this station: its saved station is kMessplatz and its
    // ANT device reports it was paired.
    other.ANT_SavedMessplatz = kMessplatz;
    other.AntDevice_->SetWasPaired(true);
    tDevice& dev = NewAntDevice(4);
    dev.DeviceType.Set("Calvex 3");
    dev.ANT_DeviceNo_ = 3;
    DeviceHeader& h = Open(dev);
    h.ui().NEdDeviceNo->setValue(5);
    // OK's GetData.
    ctx.Committing = true;
    // Committing marks this as OK's GetData. Number 5 belongs to the other gauge, so the header
    // reports this through Message and puts 3 back into both the device and the edit.
    h.GetData(ctx);
    EXPECT_EQ(messages, (std::vector<std::string>{"Gerätenummer bereits vergeben"}));
    EXPECT_EQ(dev.ANT_DeviceNo_, 3);
    EXPECT_EQ(h.ui().NEdDeviceNo->value(), 3);
}

// The device list window hands on every new picture of the device's row;
// the dialog's other parts hear of a connection change once, so a repeated
// picture starts no second reading of the parameters.
TEST_F(DeviceHeaderTest, ARepeatedRowPictureTellsTheOtherPartsOnce) {
    Data();
    tDevice& dev = NewAntDevice(4);
    dev.DeviceType.Set("Calvex 3");
    DeviceHeader& h = Open(dev);
    // The picture's content is not checked; the tag passed with it is what this test varies.
    QPixmap picture(48, 32);
    picture.fill(Qt::green);
    // With the device still closed, tag 0 reports no change.
    h.ImgIntfTypeAssign(picture, 0);
    EXPECT_EQ(connectionChanges, 0) << "nothing changed";
    // A name being typed is not overwritten by a picture change.
    h.ui().EdtdeviceName->setText(QStringLiteral("Left caliper"));
    // Opening the channel makes tag 1 a real change. It is passed twice and must be counted once.
    ASSERT_TRUE(OpenChannel(dev));
    h.ImgIntfTypeAssign(picture, 1);
    h.ImgIntfTypeAssign(picture, 1);
    EXPECT_EQ(connectionChanges, 1);
    EXPECT_EQ(h.InterfaceTag(), 1);
    EXPECT_FALSE(h.ui().LblRfConnect->isVisible());
    EXPECT_EQ(h.ui().EdtdeviceName->text(), QStringLiteral("Left caliper"));
}

// A gauge paired at this station keeps its number locked; "neu zuweisen"
// frees number and ECO so that the next connection pairs anew.
TEST_F(DeviceHeaderTest, TheNewNumberButtonFreesTheNumberOfAGaugePairedHere) {
    Data();
    tDevice& dev = NewAntDevice(4);
    dev.DeviceType.Set("Calvex 3");
    dev.ANT_DeviceNo_ = 3;
    // The saved station kMessplatz together with WasPaired makes this gauge paired here, which
    // locks its number and ECO.
    dev.ANT_SavedMessplatz = kMessplatz;
    dev.AntDevice_->SetWasPaired(true);
    DeviceHeader& h = Open(dev);
    Ui::DeviceHeader& ui = h.ui();
    EXPECT_FALSE(ui.NEdDeviceNo->isEnabled());
    // These are exact RGB values through the edit's palette: grey while the number is locked,
    // black once it is freed.
    EXPECT_EQ(ui.NEdDeviceNo->palette().color(QPalette::Text), QColor(0x80, 0x80, 0x80)) << "greyed";
    EXPECT_FALSE(ui.CBxECO->isEnabled());
    ASSERT_TRUE(ui.BtnNewDeviceNo->isVisible());
    // The button frees the number and ECO, and hides itself.
    QTest::mouseClick(ui.BtnNewDeviceNo, Qt::LeftButton);
    EXPECT_TRUE(ui.NEdDeviceNo->isEnabled());
    EXPECT_EQ(ui.NEdDeviceNo->palette().color(QPalette::Text), QColor(0, 0, 0));
    EXPECT_TRUE(ui.CBxECO->isEnabled());
    EXPECT_FALSE(ui.BtnNewDeviceNo->isVisible());
    // Connecting now starts a new pairing, which ANT_PairingMem records.
    QTest::mouseClick(ui.ImgInterfaceType, Qt::LeftButton);
    RunFlow();
    EXPECT_TRUE(dev.IsOpen.load());
    EXPECT_TRUE(dev.ANT_PairingMem) << "pairs anew";
}

// An FM2 gauge in the header: the connection picture unpairs it, and OK's
// request-timeout exchange keeps the new timeout once the transmitter
// confirmed it.
class Fm2HeaderTest : public DataModuleTest {
  protected:
    // Tests also call this themselves before the framework does, so every step copes with a header
    // or data module that is already gone. This fixture built d itself, so it resets d here.
    void TearDown() override {
        if (header) header->Closing(ctx, false);
        header.reset();
        if (d) d->StopAllDevices(true);
        d.reset();
    }
    // Plugs a simulated FM2 cable carrying transmitter A17 into the FT bus and builds a data
    // module on that bus with no COM or Bluetooth ports. It then waits until the first transceiver
    // is open, creates an FM2 device bound to A17, and opens the header on it. RequestTimeout 30
    // and a text of 30000 ticks stand for the same time-out, just as 90000 ticks become 90 in the
    // timeout test.
    tDevice& Gauge() {
        WritePictures(programDir());
        auto cable = bus.plug("FT000002", "ELIAS FM2");
        sim = SimFm2Transceiver::attach(cable);
        sim->addTransmitter("A17");
        tDataModuleEnv e = env();
        e.poster = &poster;
        e.loop = &loop;
        e.ftBus = &bus;
        e.openableCom12 = [] { return std::vector<int>{}; };
        e.bluetoothPorts = [] { return std::vector<int>{}; };
        e.pass = [](tDevice&, int, tDeviceWorkEnv&) { return true; };
        e.translator = translator;
        d = std::make_unique<TD>(e);
        d->GetDevices(true, true, false, false, true, false, false);
        // pumpUntil drives the loop until the transceiver opens or 8 seconds pass; the FM2 device
        // is created only after that.
        EXPECT_TRUE(
            loop.pumpUntil([&] { return d->LstFM2Transceivers[0]->IsOpen(); }, std::chrono::seconds(8)));
        EXPECT_TRUE(d->CreateNewFM2Device());
        // The newly created device is the last one in the list.
        tDevice& dev = d->LstDevices.At(d->LstDevices.Count() - 1);
        dev.FM2Device->Id = "A17";
        dev.DeviceName = "A17";
        dev.RequestTimeout = 30;
        dev.Binding(dfAnforder).Fkt = affKeyb;
        pictures.LoadDeviceTypes(d->ProgramFolder());
        ctx.Device = &dev;
        ctx.DeviceIndex = dev.LstDeviceIndex;
        ctx.RequestTypeNone = [] { return false; };
        // The time-out field is on the settings tab, not in the header.
        timeoutText = d->TicksToTimeString(30000);
        // The header reads and writes the time-out through these two callbacks, which keep it in
        // timeoutText so tests can set it and check it.
        ctx.RequestTimeoutText = [this] { return timeoutText; };
        ctx.SetRequestTimeoutText = [this](const std::string& text) { timeoutText = text; };
        header = std::make_unique<DeviceHeader>(*d, pictures);
        header->Message = [this](const std::string& t) { messages.push_back(t); };
        header->InitData(ctx);
        ctx.Init = false;
        header->show();
        return dev;
    }

    RecordingPoster poster;
    // loop and bus take the clock from the base fixture, which is built before any member here.
    HeadlessMainLoop loop{clock};
    SimFtBus bus{clock};
    // Holding the pointer keeps the simulated transceiver attached to the cable alive for the
    // fixture's lifetime.
    std::shared_ptr<SimFm2Transceiver> sim;
    std::unique_ptr<TD> d;
    DeviceTypePictures pictures;
    EditDeviceContext ctx;
    std::unique_ptr<DeviceHeader> header;
    std::vector<std::string> messages;
    std::string timeoutText;
    const tTranslator* translator = nullptr;  // the data module's; none: the source texts
};

TEST_F(Fm2HeaderTest, TheRadioConnectHintTellsTheOperatorWhatToDoInTheOperatorsLanguage) {
    // english must outlive the data module that points at its translator. For that reason the test
    // calls TearDown itself at the end, while english still exists.
    const ShippedTranslator english("English");
    translator = &english.translator;
    Gauge();
    std::vector<std::string> shown;
    // Records the main and additional texts and confirms at once; the additional text is expected
    // to be empty.
    header->FunkConnect = [&](int, const std::string& mainText, const std::string& additText) {
        shown.push_back(mainText + "|" + additText);
        header->SetSendRequestResult(true);
        return true;
    };
    // 90000 ticks differs from the stored 30, so there is a new time-out to send.
    timeoutText = d->TicksToTimeString(90000);
    EXPECT_EQ(header->SendRequestTimeout(), srOk);
    EXPECT_EQ(shown, (std::vector<std::string>{"Press the transmitter key long|"}));
    TearDown();
}

TEST_F(Fm2HeaderTest, TheConnectionPictureUnpairsTheTransmitter) {
    tDevice& dev = Gauge();
    Ui::DeviceHeader& ui = header->ui();
    EXPECT_FALSE(ui.PnlAntGerNr->isVisible());
    // FM2 shows five frequency channel entries, where ANT above shows three.
    EXPECT_EQ(ui.CbxRfFreqChannelIdx->count(), 5);
    EXPECT_EQ(ui.LblConnectSerNr->text(), QStringLiteral("A17"));
    EXPECT_FALSE(ui.LblRfConnect->isVisible()) << "a paired transmitter needs no connecting";
    EXPECT_EQ(timeoutText, d->TicksToTimeString(30000));
    // The device is opened first, so that the click has an open, paired transmitter to unpair.
    ASSERT_TRUE(DeviceOpen(dev, d->Messplatz(), false, d->LinkEnv()));
    Screenshot(*header, "DeviceHeader-fm2");

    QTest::mouseClick(ui.ImgInterfaceType, Qt::LeftButton);
    // This is the same stepping as RunFlow in the ANT fixture, but without the final step; the end
    // of the flow is asserted below.
    for (int i = 0; i < 300 && header->Flows()->Running(); ++i) {
        header->StepFlow();
        loop.runPending();
        clock.advance(10);
    }
    EXPECT_FALSE(header->Flows()->Running());
    // Unpairing clears the serial number, puts the port name into the name field, closes the
    // device and sets the time-out text to zero ticks.
    EXPECT_EQ(ui.LblConnectSerNr->text(), QStringLiteral("UNKNOWN"));
    EXPECT_TRUE(ui.LblRfConnect->isVisible()) << "\"Verbinden\" once no transmitter is paired";
    EXPECT_EQ(ui.EdtdeviceName->text().toStdString(), dev.PortName());
    EXPECT_EQ(timeoutText, d->TicksToTimeString(0));
    EXPECT_FALSE(dev.IsOpen.load());
}

TEST_F(Fm2HeaderTest, OkKeepsANewTimeoutOnlyWhenTheTransmitterConfirmedIt) {
    // Each pass tears the fixture down and rebuilds it, so the second pass starts from a fresh
    // module and device; the first TearDown finds nothing to release.
    for (const bool confirmed : {true, false}) {
        SCOPED_TRACE(confirmed);
        TearDown();
        tDevice& dev = Gauge();
        header->FunkConnect = [&](int mode, const std::string&, const std::string&) {
            // The time-out exchange asks for window mode 3.
            EXPECT_EQ(mode, 3);
            // The main window hands on the transmitter's answer.
            header->SetSendRequestResult(confirmed);
            return true;
        };
        timeoutText = d->TicksToTimeString(90000);
        EXPECT_EQ(header->SendRequestTimeout(), confirmed ? srOk : srNotOk);
        // Worked case: 90000 ticks become 90 when the transmitter confirmed; without confirmation
        // the device keeps 30.
        EXPECT_EQ(dev.RequestTimeout, confirmed ? 90 : 30);
    }
}

// A Bluetooth serial device ("Funk-Modem (COM)") chooses its port from the
// serial devices present: one with a COM number keeps it, one without gets
// the lowest free number from COM3 on in PORTS.INI when the dialog ends
// with OK; the empty entry leaves the link without a port.
class BThComHeaderTest : public DataModuleTest {
  protected:
    // Tests write COM entries into the process-wide ComPortMap, so it is reset and refilled from
    // savedMap, and later tests see the map as it was. The header is destroyed before the data
    // module it was built on is cleared.
    void TearDown() override {
        header.reset();
        if (d) d->ClearDevices();
        d.reset();
        ComPortMap::global().reset();
        for (const auto& [com, path] : savedMap) ComPortMap::global().set(com, path);
    }
    // Unlike the other fixtures, this one does not show the header, so visibility is checked with
    // isVisibleTo. No Message callback is set; the tests read message texts through
    // MessageBoxReader instead.
    void Open(tDevice& dev) {
        ctx.Device = &dev;
        ctx.DeviceIndex = dev.LstDeviceIndex;
        ctx.RequestTypeNone = [] { return false; };
        header = std::make_unique<DeviceHeader>(*d, pictures);
        header->InitData(ctx);
        ctx.Init = false;
    }

    // Copied when the fixture is constructed, before any test writes to the map.
    std::map<int, std::string> savedMap = ComPortMap::global().entries();
    RecordingPoster poster;
    HeadlessMainLoop loop{clock};
    std::unique_ptr<TD> d;
    DeviceTypePictures pictures;
    EditDeviceContext ctx;
    std::unique_ptr<DeviceHeader> header;
};

TEST_F(BThComHeaderTest, ThePortIsChosenFromTheSerialDevicesPresent) {
    // COM3 is already written for rfcomm0, so rfcomm0 is listed with its number and rfcomm1
    // without one.
    ASSERT_TRUE(WriteComPortEntry(dataDir(), 3, "/dev/rfcomm0"));
    tDataModuleEnv e = env();
    e.poster = &poster;
    e.loop = &loop;
    e.openableCom12 = [] { return std::vector<int>{}; };
    e.pass = [](tDevice&, int, tDeviceWorkEnv&) { return true; };
    e.serialDevicesPresent = [] {
        return std::vector<tSerialDevicePresent>{{"/dev/rfcomm0", "rfcomm0"}, {"/dev/rfcomm1", "rfcomm1"}};
    };
    d = std::make_unique<TD>(e);
    d->GetDevices(true, false, false, false, false, false, true);
    ASSERT_TRUE(d->CreateNewBThComDevice());
    tDevice& dev = d->LstDevices.At(d->LstDevices.Count() - 1);
    dev.BThComDevice->StoredPort = 3;
    Open(dev);
    QComboBox& ports = *header->ui().CBxBThComPort;
    ASSERT_TRUE(header->ui().PnlBThComPort->isVisibleTo(header.get()));
    // Three entries: the empty one at index 0, then one for each serial device present.
    ASSERT_EQ(ports.count(), 3);
    EXPECT_EQ(ports.currentText(), QStringLiteral("COM3  /dev/rfcomm0"));
    EXPECT_EQ(ports.itemText(2), QStringLiteral("/dev/rfcomm1"));

    ports.setCurrentIndex(2);
    // The parameter pages' early GetData: nothing reaches the link or
    // PORTS.INI (Cancel could not take it back).
    ctx.Committing = false;
    header->GetData(ctx);
    EXPECT_EQ(dev.BThComDevice->StoredPort, 3);
    {
        // This is a separate map loaded from disk, so the check is against the file and not the
        // process-wide map.
        ComPortMap before;
        ASSERT_TRUE(LoadComPortMap(before, dataDir()));
        EXPECT_FALSE(before.pathOf(4).has_value());
    }
    // OK's GetData.
    ctx.Committing = true;
    header->GetData(ctx);
    // Worked case: numbers are handed out from COM3 up, and COM3 belongs to rfcomm0, so rfcomm1
    // gets 4, both in the link and in PORTS.INI.
    EXPECT_EQ(dev.BThComDevice->StoredPort, 4);
    ComPortMap written;
    ASSERT_TRUE(LoadComPortMap(written, dataDir()));
    EXPECT_EQ(written.pathOf(4), "/dev/rfcomm1");

    // Reopening lists the number just given as part of the entry.
    Open(dev);
    QComboBox& again = *header->ui().CBxBThComPort;
    EXPECT_EQ(again.currentText(), QStringLiteral("COM4  /dev/rfcomm1"));
    again.setCurrentIndex(0);
    // ctx.Committing is still true, so choosing the empty entry at OK leaves the link with port 0.
    header->GetData(ctx);
    EXPECT_EQ(dev.BThComDevice->StoredPort, 0);
}

// A device that needs a COM number while PORTS.INI cannot be written (a
// folder stands where the file belongs): OK says so in the operator's
// language and the link keeps the port it had, never a silent port 0.
TEST_F(BThComHeaderTest, ANumberThatCannotBeWrittenIsSaidAndThePortStays) {
    ASSERT_TRUE(WriteComPortEntry(dataDir(), 3, "/dev/rfcomm0"));
    const ShippedTranslator english("English");
    tDataModuleEnv e = env();
    e.poster = &poster;
    e.loop = &loop;
    e.translator = &english.translator;
    e.openableCom12 = [] { return std::vector<int>{}; };
    e.pass = [](tDevice&, int, tDeviceWorkEnv&) { return true; };
    e.serialDevicesPresent = [] {
        return std::vector<tSerialDevicePresent>{{"/dev/rfcomm0", "rfcomm0"}, {"/dev/rfcomm1", "rfcomm1"}};
    };
    d = std::make_unique<TD>(e);
    d->GetDevices(true, false, false, false, false, false, true);
    ASSERT_TRUE(d->CreateNewBThComDevice());
    tDevice& dev = d->LstDevices.At(d->LstDevices.Count() - 1);
    dev.BThComDevice->StoredPort = 3;
    Open(dev);
    // This happens after Open, so the port list was already built from the readable file; the
    // folder standing in the file's place makes the write fail.
    std::filesystem::remove(PortsIniPath(dataDir()));
    std::filesystem::create_directory(dataDir() + "PORTS.INI");

    header->ui().CBxBThComPort->setCurrentIndex(2);  // /dev/rfcomm1, no number yet
    // Created before GetData; its texts hold what the message box showed.
    MessageBoxReader reader;
    // As at OK: the port's number is written only then.
    ctx.Committing = true;
    header->GetData(ctx);
    ASSERT_EQ(reader.texts.size(), 1u);
    // rfind starting at position 0 can only match at the beginning, so this checks that the text
    // starts with these two lines.
    EXPECT_EQ(reader.texts[0].rfind("File not saved!\n" + dataDir() + "PORTS.INI\n", 0), 0u)
        << reader.texts[0];
    EXPECT_EQ(dev.BThComDevice->StoredPort, 3);
    // No number was recorded for rfcomm1 in the process-wide map either.
    EXPECT_FALSE(ComPortMap::global().comOf("/dev/rfcomm1"));
}

// Every COM number taken: OK says so in the operator's language (the log
// keeps its own words), and the link keeps its port.
TEST_F(BThComHeaderTest, NoFreeNumberIsSaidInTheOperatorsLanguage) {
    // Every number from 1 to kMaxComNumber goes to a device that is not present, so rfcomm1 finds
    // no free number.
    std::map<int, std::string> taken;
    for (int com = 1; com <= ComPortMap::kMaxComNumber; ++com)
        taken[com] = "/dev/ttyTaken" + std::to_string(com);
    ASSERT_TRUE(WriteComPortEntries(dataDir(), taken));
    ShippedTranslator shipped("English");
    tDataModuleEnv e = env();
    e.poster = &poster;
    e.loop = &loop;
    e.translator = &shipped.translator;
    e.openableCom12 = [] { return std::vector<int>{}; };
    e.pass = [](tDevice&, int, tDeviceWorkEnv&) { return true; };
    e.serialDevicesPresent = [] { return std::vector<tSerialDevicePresent>{{"/dev/rfcomm1", "rfcomm1"}}; };
    d = std::make_unique<TD>(e);
    d->GetDevices(true, false, false, false, false, false, true);
    ASSERT_TRUE(ReloadComPortMap(dataDir()));
    ASSERT_TRUE(d->CreateNewBThComDevice());
    tDevice& dev = d->LstDevices.At(d->LstDevices.Count() - 1);
    dev.BThComDevice->StoredPort = 3;
    for (const auto& [language, shown] :
         {std::pair<std::string, std::string>{"English", "No COM number is free"},
          {"Deutsch", "Keine COM-Nummer ist frei"}}) {
        SCOPED_TRACE(language);
        // The language is switched on the translator the module already holds; the header is
        // reopened on each pass, so it is built under that language.
        shipped.engine.LngName = language;
        Open(dev);
        QComboBox& ports = *header->ui().CBxBThComPort;
        ports.setCurrentIndex(ports.findText(QStringLiteral("/dev/rfcomm1")));
        // findText gives -1 when the path is missing, and index 0 is the empty entry, so a value
        // above zero means rfcomm1 is chosen.
        ASSERT_GT(ports.currentIndex(), 0);
        MessageBoxReader reader;
        ctx.Committing = true;
        header->GetData(ctx);
        ASSERT_EQ(reader.texts.size(), 1u);
        // Compares only the last line: the text after the last newline, or the whole text if there
        // is none, since npos plus one wraps to zero.
        EXPECT_EQ(reader.texts[0].substr(reader.texts[0].rfind('\n') + 1), shown) << reader.texts[0];
        EXPECT_EQ(dev.BThComDevice->StoredPort, 3);
    }
}

}  // namespace
}  // namespace quorix::test
