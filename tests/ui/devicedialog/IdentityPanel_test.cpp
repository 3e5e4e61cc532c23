// The identity panel offscreen with real widgets over a real data module:
// the numbers shown, the manual edits, service mode with the part-number
// list, the counting serial number and the scanned code.
#include "ui/devicedialog/sections/IdentityPanel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QTest>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/device/Device.h"
#include "foundation/NewIniFile.h"
#include "tests/engine/datamodule/radio/DataModuleRadioFixture.h"
#include "tests/ui/support/MessageBoxReader.h"
#include "ui/runtime/WaitGate.h"
#include "ui_IdentityPanel.h"

namespace quorix::test {
namespace {

void Screenshot(QWidget& w, const char* name) {
    QDir().mkpath(QStringLiteral("screenshots"));
    w.grab().save(QStringLiteral("screenshots/%1.png").arg(QLatin1String(name)));
}

class IdentityPanelTest : public DataModuleRadioTest {
  protected:
    void TearDown() override {
        if (panel) panel->Closing(ctx, false);
        panel.reset();
        if (d) d->StopAllDevices(true);
        DataModuleRadioTest::TearDown();
    }

    TD& Data(bool service) {
        com12 = {1};
        TD& td = Make();
        td.Flags.Service = service;
        td.GetDevices(true, false, true, false, false, false, false);
        return td;
    }

    void PartNumbers(const std::string& type, const std::string& bytes) {
        std::ofstream(programDir() + "PartNumbers " + type + ".TXT", std::ios::binary) << bytes;
    }

    IdentityPanel& Open(tDevice& dev) {
        ctx.Device = &dev;
        ctx.DeviceIndex = dev.LstDeviceIndex;
        panel = std::make_unique<IdentityPanel>(*d);
        panel->Message = [this](const std::string& t) { messages.push_back(t); };
        panel->Confirm = [this](const std::string& t) {
            questions.push_back(t);
            return confirm;
        };
        panel->Info = [](const std::string&) {};
        panel->InfoDone = [] {};
        panel->InitData(ctx);
        ctx.Init = false;
        panel->show();
        return *panel;
    }

    EditDeviceContext ctx;
    std::unique_ptr<IdentityPanel> panel;
    std::vector<std::string> messages;
    std::vector<std::string> questions;
    bool confirm = false;
};

TEST_F(IdentityPanelTest, AGaugeWithoutIdentityShowsGreyNumbersAndKeepsWhatIsTypedIn) {
    TD& td = Data(false);
    tDevice& dev = td.LstDevices.At(0);
    dev.SetDescription(td.Catalogue(), 1);
    ASSERT_EQ(dev.CanId(), ciNone);
    IdentityPanel& p = Open(dev);
    Ui::IdentityPanel& ui = p.ui();
    EXPECT_FALSE(ui.PnlSetId->isVisible());
    EXPECT_EQ(ui.LblTeileNr->text(), QStringLiteral("XXXXXXX"));
    EXPECT_EQ(ui.LblSerNr->text(), QStringLiteral("XXXXXXXX"));
    EXPECT_TRUE(ui.LblTeileNr->styleSheet().contains(QStringLiteral("grey")));
    ASSERT_TRUE(ui.EdtEingabeTeileNr->isVisible());
    ASSERT_TRUE(ui.EdtEingabeSerNr->isVisible());

    // Only digits are taken; leaving the edit writes the number it holds.
    ui.EdtEingabeTeileNr->clear();
    QTest::keyClicks(ui.EdtEingabeTeileNr, "00a47-11");
    EXPECT_EQ(ui.EdtEingabeTeileNr->text(), QStringLiteral("004711"));
    QTest::keyClick(ui.EdtEingabeTeileNr, Qt::Key_Return);
    EXPECT_EQ(ui.EdtEingabeTeileNr->text(), QStringLiteral("4711"));
    ui.EdtEingabeSerNr->clear();
    QTest::keyClicks(ui.EdtEingabeSerNr, "815");
    // A click copies the number.
    QTest::mouseClick(ui.EdtEingabeSerNr, Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("815"));
    p.GetData(ctx);
    EXPECT_EQ(dev.IdTeileNr.load(), 4711u);
    EXPECT_EQ(dev.IdSerienNr.load(), 815u);

    // A read identity of 0 shows red.
    dev.IdReaded = true;
    dev.IdTeileNr = 0;
    p.RefreshId(ctx, dev.LstDeviceIndex);
    EXPECT_TRUE(ui.LblTeileNr->styleSheet().contains(QStringLiteral("red")));
    EXPECT_EQ(ui.LblSerNr->text(), QStringLiteral("00000815"));
    Screenshot(p, "IdentityPanel-manual");
}

TEST_F(IdentityPanelTest, ServiceModeLoadsThePartNumberListAndRemembersTheChoice) {
    TD& td = Data(true);
    PartNumbers("Calvex 3", "0815\r\n4711\r\n");
    {
        TNewIniFile ini(td.IniName());
        ini.WriteInteger("PartNumberIdxs", "Calvex 3", 7);
        ASSERT_TRUE(ini.UpdateFile());
    }
    td.Settings.SerNrQRSelected = false;
    td.Settings.SavedSerNoAuto = 42;
    tDevice& dev = NewAntDevice(4);
    dev.DeviceType.Set("Calvex 3");
    ASSERT_EQ(dev.CanId(), ciBoth);
    IdentityPanel& p = Open(dev);
    Ui::IdentityPanel& ui = p.ui();
    ASSERT_TRUE(ui.PnlSetId->isVisible());
    EXPECT_TRUE(ui.PnlIdManual->isVisible());
    EXPECT_FALSE(ui.PnlIdQR->isVisible());
    ASSERT_EQ(ui.CBxTeileNr->count(), 2);
    EXPECT_EQ(ui.CBxTeileNr->currentIndex(), 0) << "a remembered index beyond the list";
    EXPECT_EQ(ui.NEdSerNr->text(), QStringLiteral("00000042"));
    // The ANT gauge is not connected: nothing can be written.
    EXPECT_FALSE(ui.BtnSetSerNr->isEnabled());
    Screenshot(p, "IdentityPanel-service");

    // The write button checks the serial number before it asks.
    ui.BtnSetSerNr->setEnabled(true);
    ui.NEdSerNr->setText(QStringLiteral("0"));
    QTest::mouseClick(ui.BtnSetSerNr, Qt::LeftButton);
    EXPECT_EQ(messages, (std::vector<std::string>{"Ungültige Seriennummer (1 bis 99999999)"}));
    EXPECT_TRUE(questions.empty());
    ui.NEdSerNr->setText(QStringLiteral("00000042"));
    QTest::mouseClick(ui.BtnSetSerNr, Qt::LeftButton);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_NE(questions[0].find("0000815"), std::string::npos) << questions[0];
    EXPECT_NE(questions[0].find("00000042"), std::string::npos) << questions[0];
    EXPECT_EQ(dev.NextAction.load(), daNone) << "not confirmed: nothing written";

    ui.CBxTeileNr->setCurrentIndex(1);
    p.Closing(ctx, true);
    TNewIniFile ini(td.IniName());
    EXPECT_EQ(ini.ReadInteger("PartNumberIdxs", "Calvex 3", -1), 1);
}

// A program INI that is there but cannot be read (a folder in its place)
// ends nothing: the list proposes its first part number, the panel closes,
// the file is not replaced, and the operator is told it was not saved.
TEST_F(IdentityPanelTest, AnUnreadableProgramIniProposesTheFirstPartNumberAndIsLeftAlone) {
    ScriptedMessageBoxes boxes;
    com12 = {1};
    tDataModuleEnv e = radioEnv();
    e.messageBoxes = &boxes;
    d = std::make_unique<TD>(e);
    TD& td = *d;
    td.SetMessplatz(kMessplatz);
    td.Flags.Service = true;
    td.GetDevices(true, false, true, false, false, false, false);
    PartNumbers("Calvex 3", "0815\r\n4711\r\n");
    std::filesystem::remove(td.IniName());
    std::filesystem::create_directory(td.IniName());
    tDevice& dev = NewAntDevice(4);
    dev.DeviceType.Set("Calvex 3");
    IdentityPanel* p = nullptr;
    EXPECT_NO_THROW(p = &Open(dev));
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->ui().CBxTeileNr->count(), 2);
    EXPECT_EQ(p->ui().CBxTeileNr->currentIndex(), 0);
    p->ui().CBxTeileNr->setCurrentIndex(1);
    EXPECT_NO_THROW(p->Closing(ctx, true));
    panel.reset();
    EXPECT_TRUE(std::filesystem::is_directory(td.IniName()));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].rfind("Datei nicht gespeichert!\n" + td.IniName() + "\n", 0), 0u)
        << boxes.shown[0];
    // The reason in the operator's language, with the system's own text.
    EXPECT_NE(boxes.shown[0].find(" kann nicht gelesen werden: "), std::string::npos) << boxes.shown[0];
}

// The serial number counts on when the identity answer of a write arrives,
// only when counting is asked for and only when the gauge reports the
// numbers written: an unconfirmed write is repeated with the same number.
TEST_F(IdentityPanelTest, TheSerialNumberCountsOnAfterAConfirmedWriteOnlyWhenAsked) {
    TD& td = Data(true);
    PartNumbers("Calvex 3", "0815\r\n");
    tDevice& dev = NewAntDevice(4);
    dev.DeviceType.Set("Calvex 3");
    IdentityPanel& p = Open(dev);
    Ui::IdentityPanel& ui = p.ui();
    struct Case {
        const char* name;
        bool counting;
        std::uint32_t reported;  // the serial number the gauge reports back
        const char* shown;
    };
    const Case cases[] = {
        {"counting, confirmed", true, 815, "00000816"},
        {"not counting", false, 815, "00000815"},
        {"counting, the gauge reports another number", true, 999, "00000815"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.CBxSerNrAutoIncrement->setChecked(c.counting);
        ui.NEdSerNr->setText(QStringLiteral("00000815"));
        // A write of part number 815 and serial number 815 ran; the
        // identity answer it asked for arrives.
        ASSERT_TRUE(p.Writer()->Start(ciBoth, 815, 815));
        p.Writer()->DoAutoIncrAntSerNr = true;
        dev.IdReaded = true;
        dev.IdTeileNr = 815;
        dev.IdSerienNr = c.reported;
        p.RefreshId(ctx, dev.LstDeviceIndex);
        EXPECT_EQ(ui.NEdSerNr->text(), QString::fromLatin1(c.shown));
        EXPECT_FALSE(p.Writer()->DoAutoIncrAntSerNr);
        EXPECT_EQ(ui.LblTeileNr->text(), QStringLiteral("0000815"));
        p.Writer()->Abort();
    }
    (void)td;
}

// The whole chain from the write button on: the worker writes the gauge
// through the stick, asks for the identity, the answer posts WM_REFRESHID,
// and the panel (as the main window hands the message on) shows the
// numbers and counts the serial number on. Also when the gauge never
// confirms the serial number's write and the worker is still in it when the
// write's wait runs out: the identity read back shows the gauge took it.
TEST_F(IdentityPanelTest, AWriteRunsThroughTheWorkerAndTheIdentityAnswerReachesThePanel) {
    using Payload = sim::AntStickSimulator::Payload;
    struct Held {
        std::atomic<std::uint32_t> teile{0};
        std::atomic<std::uint32_t> ser{0};
        std::atomic<bool> confirmsSer{true};
    };
    auto held = std::make_shared<Held>();
    const auto le32 = [](const Payload& p, int at) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | p[static_cast<std::size_t>(at + i)];
        return v;
    };
    sim::AntStickSimulator::Gauge g;
    g.deviceNumber = GaugeNumber(1);
    g.deviceType = 4;
    g.transmissionType = 1;
    g.onCommand = [held, le32](const Payload& p) -> std::vector<Payload> {
        if (p[2] == 'T') {
            held->teile = le32(p, 3);
            return {p};
        }
        if (p[2] == 'S') {
            held->ser = le32(p, 3);
            if (held->confirmsSer) return {p};
            return {};
        }
        if (p[2] == 'I') {
            Payload id{};
            for (int i = 0; i < 4; ++i) {
                id[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(held->teile.load() >> (8 * i));
                id[static_cast<std::size_t>(4 + i)] = static_cast<std::uint8_t>(held->ser.load() >> (8 * i));
            }
            return {id};
        }
        return {};
    };
    sim.addGauge(std::move(g));
    for (const bool serConfirmed : {true, false}) {
        SCOPED_TRACE(serConfirmed ? "confirmed" : "serial number unconfirmed");
        if (panel) panel->Closing(ctx, false);
        panel.reset();
        if (d) d->StopAllDevices(true);
        poster.deliver = nullptr;
        d.reset();
        messages.clear();
        questions.clear();
        held->teile = 1111111;
        held->ser = 22222222;
        held->confirmsSer = serConfirmed;
        // The data module, its stick on the device's clock.
        tDataModuleEnv e = radioEnv();
        auto setup = e.antStickSetup;
        e.antStickSetup = [this, setup] {
            tAntUSBStick::Setup st = setup();
            st.clock = &clock;
            return st;
        };
        d = std::make_unique<TD>(e);
        d->SetMessplatz(kMessplatz);
        d->Flags.Service = true;
        d->Settings.SerNrQRSelected = false;
        BuildAnt(*d);
        PartNumbers("Calvex 3", "0004711\r\n");
        tDevice& dev = NewAntDevice(4);
        dev.DeviceType.Set("Calvex 3");
        // Unconfirmed, the worker repeats the write longer than the panel
        // waits for it.
        dev.ANT_ECO = !serConfirmed;
        poster.deliver = [this](const WindowMessage& m) {
            if (!d) return;
            if (tDevice* device = d->Radio().DeviceOf(m)) d->Radio().HandleAntMessage(*device, m.wParam);
        };
        // WM_REFRESHID reaches the panel on the main loop, as the main
        // window hands it on while the dialog is open.
        std::size_t refreshed = poster.recorded.messagesOf(WM_REFRESHID).size();
        const auto handOn = [&] {
            const auto ids = poster.recorded.messagesOf(WM_REFRESHID);
            while (refreshed < ids.size()) panel->RefreshId(ctx, static_cast<int>(ids[refreshed++].lParam));
        };
        ASSERT_TRUE(OpenChannel(dev));
        d->StartThread(dev.LstDeviceIndex);
        IdentityPanel& p = Open(dev);
        Ui::IdentityPanel& ui = p.ui();
        ui.CBxSerNrAutoIncrement->setChecked(true);
        ui.NEdSerNr->setText(QStringLiteral("00000815"));
        // As when the gauge's link reports a connection.
        ui.BtnSetSerNr->setEnabled(true);
        confirm = true;
        QTest::mouseClick(ui.BtnSetSerNr, Qt::LeftButton);
        ASSERT_EQ(questions.size(), 1u) << testing::PrintToString(messages);
        ASSERT_TRUE(p.Writer()->Running());
        // The panel steps its write from its timer; the stick, its gauge and
        // the worker run in real time, the clock moves with them.
        for (int i = 0; i < 3000 && (p.Writer()->Running() || ui.BtnSetSerNr->isEnabled() == false); ++i) {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
            loop.pumpFor(std::chrono::milliseconds(10));
            handOn();
            clock.advance(10);
        }
        ASSERT_FALSE(p.Writer()->Running());
        loop.pumpFor(std::chrono::milliseconds(50));
        handOn();
        EXPECT_TRUE(messages.empty()) << messages.front();
        EXPECT_EQ(held->teile.load(), 4711u);
        EXPECT_EQ(held->ser.load(), 815u);
        EXPECT_EQ(ui.LblTeileNr->text(), QStringLiteral("0004711"));
        EXPECT_EQ(ui.LblSerNr->text(), QStringLiteral("00000815"));
        EXPECT_EQ(ui.NEdSerNr->text(), QStringLiteral("00000816")) << "the serial number counts on";
    }
}

// A scanned code is checked and confirmed before anything is written; the
// scanner's Enter never reaches the dialog.
TEST_F(IdentityPanelTest, AScannedCodeIsCheckedAndConfirmedBeforeItIsWritten) {
    TD& td = Data(true);
    PartNumbers("Calvex 3", "0815\r\n");
    td.Settings.SerNrQRSelected = true;
    tDevice& dev = NewAntDevice(4);
    dev.DeviceType.Set("Calvex 3");
    IdentityPanel& p = Open(dev);
    Ui::IdentityPanel& ui = p.ui();
    ASSERT_TRUE(ui.PnlIdQR->isVisible());
    EXPECT_FALSE(ui.PnlIdManual->isVisible());
    // As when the gauge's link reports a connection.
    ui.BtnSetSerNr->setEnabled(true);

    struct Case {
        const char* code;
        bool asked;
        const char* teile;
        const char* ser;
    };
    for (const Case c :
         {Case{"47A1/815", false, "0000", "00000815"}, Case{"0004711/0", false, "0004711", "00000000"},
          Case{" 000 4711/ 815", true, "0004711", "00000815"}}) {
        SCOPED_TRACE(c.code);
        messages.clear();
        questions.clear();
        ui.EdtQR->setFocus();
        QTest::keyClicks(ui.EdtQR, c.code);
        QTest::keyClick(ui.EdtQR, Qt::Key_Return);
        EXPECT_EQ(ui.EdtSetQRTeileNr->text().toStdString(), c.teile);
        EXPECT_EQ(ui.EdtSetQRSerNr->text().toStdString(), c.ser);
        EXPECT_TRUE(ui.EdtQR->text().isEmpty());
        EXPECT_EQ(questions.size(), c.asked ? 1u : 0u);
        EXPECT_EQ(messages.size(), c.asked ? 0u : 1u);
        // Refused or not confirmed: nothing was given to the worker.
        EXPECT_EQ(dev.NextAction.load(), daNone);
        EXPECT_FALSE(p.Writer()->Running());
    }
    Screenshot(p, "IdentityPanel-scan");

    // Confirmed: the write starts with the scanned numbers.
    confirm = true;
    QTest::keyClicks(ui.EdtQR, "0004711/816");
    QTest::keyClick(ui.EdtQR, Qt::Key_Return);
    EXPECT_TRUE(p.Writer()->Running());
    EXPECT_EQ(dev.NewIdTeileNr.Load(), 4711u);
    EXPECT_EQ(dev.NewIdSerienNr.Load(), 816u);
    EXPECT_FALSE(ui.BtnSetSerNr->isEnabled());
}

// The panel's own question before numbers are written goes the program's
// one message road: a wait of the gate while it shows (a close meanwhile is
// put off), and inside a wait of the program's own it is refused, with a
// word, rather than holding that wait until the operator answers.
TEST_F(IdentityPanelTest, ItsOwnQuestionIsAWaitOfTheGateAndIsRefusedInsideABoundedWait) {
    IdentityPanel own(Data(true));
    own.show();
    {
        MessageBoxReader person(QMessageBox::Yes);
        EXPECT_TRUE(own.Confirm("Identität in das Messgerät schreiben?"));
        ASSERT_EQ(person.texts, std::vector<std::string>{"Identität in das Messgerät schreiben?"});
        EXPECT_TRUE(person.gateWaited.at(0));
    }
    std::vector<std::string> refusedWhile;
    WaitGate::Refused before = WaitGate::main().setRefused(
        [&](WaitGate::Action, const std::string& waitingFor) { refusedWhile.push_back(waitingFor); });
    {
        MessageBoxReader person(QMessageBox::Yes);
        const WaitGate::Wait send(WaitGate::main(), "~Eine Aktion läuft noch.", WaitGate::Holds::DeviceSet);
        EXPECT_FALSE(own.Confirm("Identität in das Messgerät schreiben?"));
        EXPECT_TRUE(person.texts.empty()) << "the question waited for the operator inside the wait";
    }
    WaitGate::main().setRefused(std::move(before));
    EXPECT_EQ(refusedWhile, std::vector<std::string>{"~Eine Aktion läuft noch."});
}

}  // namespace
}  // namespace quorix::test
