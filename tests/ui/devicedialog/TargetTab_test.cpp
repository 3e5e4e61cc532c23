/*
 * Drives the device dialog's target tab through its widgets, found by object name, over a real TD
 * data module whose gauges sit on a simulated FTDI bus. Each test calls build, sets device fields,
 * then calls open, which follows the dialog's order: make the tab, optionally translate it, fill
 * it with InitData while ctx.Init is set, then show it. Input arrives as QTest key and mouse
 * events. GetData copies the widgets back into the device and settings, and Closing with false or
 * true undoes or keeps what the tab changed on other gauges and remembered folders. File choosers
 * and message boxes are scripted, so tests can read what was shown.
 */
#include "ui/devicedialog/sections/TargetTab.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <deque>

#include "engine/datamodule/TD.h"
#include "foundation/Clock.h"
#include "foundation/MessageBoxes.h"
#include "sim/ftdi/SimFtBus.h"
#include "tests/engine/datamodule/DataModuleFixture.h"
#include "tests/ui/language/LanguageFixture.h"
#include "ui/language/LanguageTranslator.h"
#include "ui/language/TMultiLang.h"

namespace quorix {
namespace {

// The operator at the file dialogs: confirms the names the test lines up,
// or cancels when none is left.
class ScriptedFileChooser final : public TargetFileChooser {
  public:
    // Every dialog is recorded before it is answered, so a test can check the proposed name and
    // initial folder even when the answer is Cancel. Answers are used front to back.
    bool Execute(TargetFileDialog& dialog, QWidget*) override {
        shown.push_back(dialog);
        // An empty queue means Cancel: false is returned and dialog.fileName is left as proposed.
        if (answers.empty()) return false;
        dialog.fileName = answers.front();
        answers.pop_front();
        return true;
    }
    std::deque<std::string> answers;
    std::vector<TargetFileDialog> shown;
};

// The tab alone over the real data module, whose gauges sit on simulated
// FTDI cables.
class TargetTabTest : public test::DataModuleTest {
  protected:
    // Plugs one "Opto" cable per gauge, with serials FT000001, FT000002 and so on, then builds TD
    // and lets GetDevices enumerate them. The assertion stops the test early if a cable did not
    // become a device.
    void build(int gauges, const tTranslator* translator = nullptr) {
        for (int i = 0; i < gauges; ++i) bus.plug("FT00000" + std::to_string(i + 1), "Opto");
        tDataModuleEnv e = env();
        e.translator = translator;
        e.ftBus = &bus;
        // The serial and Bluetooth probes report no ports, so only the simulated cables can supply
        // devices.
        e.openableCom12 = [] { return std::vector<int>{}; };
        e.bluetoothPorts = [] { return std::vector<int>{}; };
        // The workers do nothing: the settings are what is tested.
        e.pass = [](tDevice&, int, tDeviceWorkEnv&) { return true; };
        d = std::make_unique<TD>(e);
        d->GetDevices(false, true, false, false, false, false, false);
        // Off, so the tab shows each device's own spreadsheet files; the global-files test turns
        // it back on after build.
        d->XlsGlobSlct = false;
        ASSERT_EQ(d->LstDevices.Count(), gauges);
    }
    // Valid only after build; i indexes LstDevices in enumeration order.
    tDevice& device(int i) { return d->LstDevices.At(i); }

    // Opens the tab on gauge `i` as the dialog does.
    // `translate` runs after the tab is made and before it is filled, as the
    // dialog translates its form.
    void open(int i, const std::function<void(TargetTab&)>& translate = {}) {
        // ctx.Init is true only while InitData runs; later GetData and Closing calls see it false.
        ctx.Device = &device(i);
        ctx.DeviceIndex = i;
        ctx.Init = true;
        // Each open makes a fresh tab and destroys the previous one. The scripted boxes and
        // chooser are shared, so their shown lists and answer queues carry over between opens in
        // one test.
        tab = std::make_unique<TargetTab>(boxes, files);
        if (translate) translate(*tab);
        tab->InitData(ctx);
        ctx.Init = false;
        // Without a host this is the tab itself; a test that parents the tab gets the host's
        // window. Activating it lets focus changes and key clicks land.
        QWidget* window = tab->window();
        window->show();
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }

    template <typename T>
    T& w(const char* name) {
        // Throws instead of returning null, so a misspelled name fails the test and names the
        // widget.
        T* found = tab->findChild<T*>(QString::fromLatin1(name));
        if (found == nullptr) throw std::runtime_error(std::string("no widget ") + name);
        return *found;
    }
    // isVisibleTo is relative to the tab, so a hidden group box or panel reads false even when the
    // tab itself is on screen.
    bool shown(const char* name) { return w<QWidget>(name).isVisibleTo(tab.get()); }

    // Selects with Home and Down keys rather than setCurrentIndex, so the combo reacts as it would
    // to the operator. It takes at most count() steps, then asserts that the wanted target was
    // reached.
    void chooseTarget(tMwZielAppl target) {
        QComboBox& c = w<QComboBox>("CBxZielAppl");
        c.setFocus();
        QTest::keyClick(&c, Qt::Key_Home);
        for (int i = 0; c.currentData().toInt() != target && i < c.count(); ++i)
            QTest::keyClick(&c, Qt::Key_Down);
        ASSERT_EQ(c.currentData().toInt(), target);
    }
    // A key whose text is `text`, as a keyboard layout delivers it.
    void type(QWidget& target, const QString& text) {
        // Key_unknown with text only stands for a character that no Qt key code names, such as the
        // euro sign, delivered the way a layout would send it.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
        QApplication::sendEvent(&target, &press);
    }

    SimFtBus bus{systemClock()};
    std::unique_ptr<TD> d;
    ScriptedMessageBoxes boxes;
    ScriptedFileChooser files;
    EditDeviceContext ctx;
    // A stand-in for the dialog's form, when a test puts the tab into one;
    // it goes after the tab.
    std::unique_ptr<QWidget> host;
    std::unique_ptr<TargetTab> tab;
};

// Only the chosen target's group box is visible, and the file name is also the edit's tooltip.
TEST_F(TargetTabTest, ShowsTheTargetOfTheDevice) {
    build(1);
    device(0).MwZielAppl = zaText;
    device(0).MwTxtZielFile = "/srv/values.txt";
    open(0);
    EXPECT_EQ(w<QComboBox>("CBxZielAppl").currentData().toInt(), zaText);
    EXPECT_TRUE(shown("GBxTxt"));
    EXPECT_FALSE(shown("GBxExcel"));
    EXPECT_FALSE(shown("GBxKeybd"));
    EXPECT_FALSE(shown("GBxBox"));
    EXPECT_EQ(w<QLineEdit>("EdtTxtZielFile").text(), QStringLiteral("/srv/values.txt"));
    EXPECT_EQ(w<QLineEdit>("EdtTxtZielFile").toolTip(), QStringLiteral("/srv/values.txt"));
}

// The data folder's "DAT/" differs in case from the "dat/" the program
// composes: the gauge's text file is shown in the folder that is there, and
// the chooser opens in it, also for a name typed in another spelling.
TEST_F(TargetTabTest, TheTextFileAndItsChooserAreInTheDataFoldersRealFolder) {
    // The upper-case folder exists before build, so the file name the module composes for the
    // gauge already resolves into it.
    std::filesystem::create_directories(dataDir() + "DAT");
    build(1);
    const std::string file = dataDir() + "DAT/Device1.txt";
    EXPECT_EQ(device(0).MwTxtZielFile, file);
    open(0);
    chooseTarget(zaText);
    EXPECT_EQ(w<QLineEdit>("EdtTxtZielFile").text(), QString::fromStdString(file));
    // The chooser has no answer queued, so this first dialog is cancelled and only its proposal is
    // recorded.
    QTest::mouseClick(&w<QPushButton>("BtnTxtZielFile"), Qt::LeftButton);
    // The typed name uses lower-case "dat/", yet the second dialog proposes both the folder and
    // the file in the existing "DAT/".
    w<QLineEdit>("EdtTxtZielFile").setText(QString::fromStdString(dataDir() + "dat/Other.txt"));
    QTest::mouseClick(&w<QPushButton>("BtnTxtZielFile"), Qt::LeftButton);
    ASSERT_EQ(files.shown.size(), 2u);
    EXPECT_EQ(files.shown[0].initialDir, dataDir() + "DAT/");
    EXPECT_EQ(files.shown[1].initialDir, dataDir() + "DAT/");
    EXPECT_EQ(files.shown[1].fileName, dataDir() + "DAT/Other.txt");
}

TEST_F(TargetTabTest, ATextFileChosenInTheDialogIsStoredAndItsFolderRemembered) {
    build(1);
    // Captured before any dialog, to prove later that only the text folder changed.
    const std::string vorlageDir = d->Settings.XlsZielVorlageDir;
    const std::string fileDir = d->Settings.XlsZielFileDir;
    ASSERT_FALSE(vorlageDir.empty());
    device(0).MwTxtZielFile = "/srv/old.txt";
    open(0);
    chooseTarget(zaText);
    EXPECT_TRUE(shown("GBxTxt"));
    files.answers.push_back("/home/op/out/values.txt");
    QTest::mouseClick(&w<QPushButton>("BtnTxtZielFile"), Qt::LeftButton);
    ASSERT_EQ(files.shown.size(), 1u);
    // The dialog proposes the current file in its folder.
    EXPECT_EQ(files.shown[0].fileName, "/srv/old.txt");
    // The proposal comes from the current file, not from the remembered text folder.
    EXPECT_EQ(files.shown[0].initialDir, "/srv/");
    EXPECT_EQ(w<QLineEdit>("EdtTxtZielFile").text(), QStringLiteral("/home/op/out/values.txt"));
    // GetData stores the target and the file, and it remembers the chosen file's folder with its
    // trailing slash.
    tab->GetData(ctx);
    EXPECT_EQ(device(0).MwZielAppl.Load(), zaText);
    EXPECT_EQ(device(0).MwTxtZielFile, "/home/op/out/values.txt");
    EXPECT_EQ(d->Settings.TxtZielFileDir, "/home/op/out/");
    // The spreadsheet dialogs were never used: their folders stay.
    EXPECT_EQ(d->Settings.XlsZielVorlageDir, vorlageDir);
    EXPECT_EQ(d->Settings.XlsZielFileDir, fileDir);
}

// The operator's folders on a share not mounted at the start: the program
// INI keeps them while the run uses DAT. A folder taken in the dialog and
// undone with Cancel leaves that so; one confirmed with OK is the new
// choice, which the save writes.
TEST_F(TargetTabTest, AFolderConfirmedWithOKReplacesOneKeptWhileItsShareIsMissing) {
    // The INI points the text and spreadsheet folders at a share that does not exist, so for the
    // run the module falls back to the data folder's DAT, as the next assertion shows.
    const std::string share = dir.path() + "/share";
    writeIni(iniName(),
             "[DEFAULT]\r\nTxtZielFileDir=" + share + "/txt\r\nXlsZielFileDir=" + share + "/xls\r\n");
    build(1);
    ASSERT_EQ(d->Settings.TxtZielFileDir, dataDir() + "DAT");
    // Looks for an exact "key=folder" line, ended with CRLF as the INI writes it.
    const auto stored = [&](const char* key, const std::string& folder) {
        return iniText(iniName()).find(std::string(key) + "=" + folder + "\r\n") != std::string::npos;
    };
    const auto takeTextFile = [&] {
        open(0);
        chooseTarget(zaText);
        files.answers.push_back(dataDir() + "DAT/values.txt");
        QTest::mouseClick(&w<QPushButton>("BtnTxtZielFile"), Qt::LeftButton);
    };
    // First round: the file is taken, but Closing with false cancels, so the save still writes the
    // share folder from the INI.
    takeTextFile();
    tab->GetData(ctx);
    tab->Closing(ctx, false);
    ASSERT_TRUE(d->SaveToIni());
    EXPECT_TRUE(stored("TxtZielFileDir", share + "/txt")) << iniText(iniName());

    // Second round: GetData runs while ctx.Committing is set and Closing confirms, so the chosen
    // folder replaces the kept one. Only the spreadsheet folder is still a fallback.
    takeTextFile();
    ctx.Committing = true;
    tab->GetData(ctx);
    ctx.Committing = false;
    tab->Closing(ctx, true);
    ASSERT_TRUE(d->SaveToIni());
    EXPECT_TRUE(stored("TxtZielFileDir", dataDir() + "DAT/")) << iniText(iniName());
    EXPECT_TRUE(stored("XlsZielFileDir", share + "/xls")) << iniText(iniName());
    ASSERT_EQ(d->Settings.FellBack.size(), 1u);
    EXPECT_EQ(d->Settings.FellBack[0].key, "XlsZielFileDir");
}

TEST_F(TargetTabTest, TypedAndNamedKeysBecomeTheKeyCodes) {
    build(1);
    device(0).MwZielAppl = zaKeybd;
    open(0);
    QLineEdit& e12 = w<QLineEdit>("EdtKeybd12");
    e12.setFocus();
    // A printable character is taken as typed, and focus moves to the next field.
    QTest::keyClick(&e12, Qt::Key_A, Qt::NoModifier);
    EXPECT_EQ(e12.text(), QStringLiteral("a"));
    // The focus moves on after a character.
    EXPECT_NE(QApplication::focusWidget(), &e12);

    // A control character other than backspace changes nothing.
    QLineEdit& e13 = w<QLineEdit>("EdtKeybd13");
    e13.setFocus();
    QTest::keyClick(&e13, Qt::Key_Escape);
    EXPECT_EQ(e13.text(), QString());
    EXPECT_EQ(QApplication::focusWidget(), &e13);

    // Through the code page: the euro sign is byte 0x80.
    QLineEdit& e21 = w<QLineEdit>("EdtKeybd21");
    e21.setFocus();
    // Goes through the code page rather than Qt key codes.
    type(e21, QStringLiteral("\u20AC"));
    EXPECT_EQ(e21.text(), QStringLiteral("\u20AC"));
    // A character the code page lacks is refused with a message.
    QLineEdit& e22 = w<QLineEdit>("EdtKeybd22");
    e22.setFocus();
    // Omega is not in the code page: the field stays empty and one message box mentioning
    // "Tastaturcode" is shown.
    type(e22, QStringLiteral("\u03A9"));
    EXPECT_EQ(e22.text(), QString());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].find("Tastaturcode"), std::string::npos);

    // A named key goes into the code field entered last.
    QLineEdit& e03 = w<QLineEdit>("EdtKeybd03");
    e03.setFocus();
    QComboBox& keys = w<QComboBox>("CBxKeybdAscII");
    // The combo puts its named key into the code field that last had focus, here EdtKeybd03.
    keys.setFocus();
    keys.setCurrentIndex(11);
    // setCurrentIndex does not emit activated, so the test emits it as an operator's pick would.
    // Index 11 is the entry that shows as <ESCAPE>.
    emit keys.activated(11);
    EXPECT_EQ(e03.text(), QStringLiteral("<ESCAPE>"));

    // Delete and backspace empty a field.
    QLineEdit& e01 = w<QLineEdit>("EdtKeybd01");
    e01.setFocus();
    QTest::keyClick(&e01, Qt::Key_Delete);
    EXPECT_EQ(e01.text(), QString());
    QLineEdit& e11 = w<QLineEdit>("EdtKeybd11");
    // The device starts with <ENTER> in this field, so the backspace has something to clear.
    ASSERT_EQ(e11.text(), QStringLiteral("<ENTER>"));
    e11.setFocus();
    QTest::keyClick(&e11, Qt::Key_Backspace);
    EXPECT_EQ(e11.text(), QString());

    // EdtKeybdCnt1 is the count for group 1, and RBtKeybdDecSepK chooses the comma as decimal
    // separator.
    w<QLineEdit>("EdtKeybdCnt1").setText("3");
    QTest::mouseClick(&w<QRadioButton>("RBtKeybdDecSepK"), Qt::LeftButton);
    tab->GetData(ctx);
    // Field EdtKeybdGN maps to MwKeybdEnd[G] entry N-1. <ESCAPE> in 03 is stored as 527 in group
    // 0, third entry. "a" in 12 is 97 in group 1, second entry. The euro in 21 is 0x80 in group 2,
    // first entry. Cleared, unchanged and refused fields store 0.
    EXPECT_EQ(device(0).MwKeybdEnd[0], (tEndKeyGroup{0, 0, 527}));
    EXPECT_EQ(device(0).MwKeybdEnd[1], (tEndKeyGroup{0, 97, 0}));
    EXPECT_EQ(device(0).MwKeybdEnd[2], (tEndKeyGroup{0x80, 0, 0}));
    EXPECT_EQ(device(0).MwKeybdEndCnt[1], 3);
    EXPECT_EQ(device(0).MwKeybdDecSep, ',');

    // Reset: TAB, ENTER, nothing; every count 1.
    QTest::mouseClick(&w<QPushButton>("BtnKeybdReset"), Qt::LeftButton);
    EXPECT_EQ(e01.text(), QStringLiteral("<TAB>"));
    EXPECT_EQ(w<QLineEdit>("EdtKeybd11").text(), QStringLiteral("<ENTER>"));
    EXPECT_EQ(e12.text(), QString());
    tab->GetData(ctx);
    // After Reset, group 1 starts with 513, the code shown as <ENTER>, and nothing else remains.
    EXPECT_EQ(device(0).MwKeybdEnd[1], (tEndKeyGroup{513, 0, 0}));
    EXPECT_EQ(device(0).MwKeybdEndCnt, (std::array<int, 3>{1, 1, 1}));
}

// Return in a code field is not taken as a key code: the dialog's default OK button still accepts,
// and the field stays empty.
TEST_F(TargetTabTest, ReturnInACodeFieldStillConfirmsTheDialog) {
    build(1);
    device(0).MwZielAppl = zaKeybd;
    auto* dialog = new QDialog;
    host.reset(dialog);
    auto* ok = new QPushButton("OK", dialog);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    // Parenting happens in the translate hook, before InitData, so the tab is already inside the
    // dialog when it is filled and shown.
    open(0, [&](TargetTab& t) { t.setParent(dialog); });
    QLineEdit& e02 = w<QLineEdit>("EdtKeybd02");
    e02.setFocus();
    QTest::keyClick(&e02, Qt::Key_Return);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(e02.text(), QString());
}

// Stored codes are shown like this: 600 as <600>, 9 as <9>, 32 as a plain space and 513 as
// <ENTER>.
TEST_F(TargetTabTest, StoredCodesShowAsTheFieldsShowThem) {
    build(1);
    device(0).MwKeybdEnd = {tEndKeyGroup{600, 9, 32}, tEndKeyGroup{513, 0, 0}, tEndKeyGroup{0, 0, 0}};
    open(0);
    EXPECT_EQ(w<QLineEdit>("EdtKeybd01").text(), QStringLiteral("<600>"));
    EXPECT_EQ(w<QLineEdit>("EdtKeybd02").text(), QStringLiteral("<9>"));
    EXPECT_EQ(w<QLineEdit>("EdtKeybd03").text(), QStringLiteral(" "));
    EXPECT_EQ(w<QLineEdit>("EdtKeybd11").text(), QStringLiteral("<ENTER>"));
}

// Gauges 2 and 3 already hold 9 and 10, so the new number must be one above the numeric maximum.
TEST_F(TargetTabTest, AGaugeJoiningTheSendOrderGetsANumberOfItsOwn) {
    build(3);
    device(1).MwKeybdInOrder = true;
    device(1).MwKeybdOrderNumber = 9;
    device(2).MwKeybdInOrder = true;
    device(2).MwKeybdOrderNumber = 10;
    device(0).MwZielAppl = zaKeybd;
    open(0);
    EXPECT_FALSE(shown("PnlKeybdOrderNumber"));
    QTest::mouseClick(&w<QCheckBox>("CBxMwKeybdInOrder"), Qt::LeftButton);
    EXPECT_TRUE(shown("PnlKeybdOrderNumber"));
    // "10" sorts before "9" as text; the new number is still 11.
    EXPECT_EQ(w<QComboBox>("CBxMwKeybdOrderNumber").currentText(), QStringLiteral("11"));
    tab->GetData(ctx);
    EXPECT_EQ(device(0).MwKeybdOrderNumber, 11);
    EXPECT_EQ(device(1).MwKeybdOrderNumber, 9);
    EXPECT_EQ(device(2).MwKeybdOrderNumber, 10);
}

// Taking 2 pushes every number from 2 upward up by one, so 2 becomes 3 and 3 becomes 4; the other
// gauges change at GetData, before the dialog closes.
TEST_F(TargetTabTest, TakingATakenNumberShiftsTheOthersAndCancelPutsThemBack) {
    build(4);
    for (int i = 1; i <= 3; ++i) {
        device(i).MwKeybdInOrder = true;
        device(i).MwKeybdOrderNumber = i;
    }
    open(0);
    QTest::mouseClick(&w<QCheckBox>("CBxMwKeybdInOrder"), Qt::LeftButton);
    QComboBox& numbers = w<QComboBox>("CBxMwKeybdOrderNumber");
    numbers.setCurrentIndex(numbers.findText("2"));
    tab->GetData(ctx);
    EXPECT_EQ(device(0).MwKeybdOrderNumber, 2);
    EXPECT_EQ(device(1).MwKeybdOrderNumber, 1);
    EXPECT_EQ(device(2).MwKeybdOrderNumber, 3);
    EXPECT_EQ(device(3).MwKeybdOrderNumber, 4);
    // The dialog is cancelled after all: the other gauges are as before.
    tab->Closing(ctx, false);
    EXPECT_EQ(device(1).MwKeybdOrderNumber, 1);
    EXPECT_EQ(device(2).MwKeybdOrderNumber, 2);
    EXPECT_EQ(device(3).MwKeybdOrderNumber, 3);
}

// With 2, 3 and 4 in use, leaving at 3 moves 4 down to 3; Closing with true keeps that.
TEST_F(TargetTabTest, LeavingTheSendOrderClosesTheGap) {
    build(3);
    for (int i = 0; i < 3; ++i) {
        device(i).MwKeybdInOrder = true;
        device(i).MwKeybdOrderNumber = i + 2;  // 2, 3, 4
    }
    device(1).MwZielAppl = zaKeybd;
    open(1);
    EXPECT_TRUE(shown("PnlKeybdOrderNumber"));
    EXPECT_EQ(w<QComboBox>("CBxMwKeybdOrderNumber").currentText(), QStringLiteral("3"));
    QTest::mouseClick(&w<QCheckBox>("CBxMwKeybdInOrder"), Qt::LeftButton);
    EXPECT_FALSE(shown("PnlKeybdOrderNumber"));
    tab->GetData(ctx);
    tab->Closing(ctx, true);
    EXPECT_FALSE(device(1).MwKeybdInOrder);
    EXPECT_EQ(device(0).MwKeybdOrderNumber, 2);
    EXPECT_EQ(device(2).MwKeybdOrderNumber, 3);
}

// Only virtual box index 1 is active. Gauge 1 holds channel 3 there, so gauge 0 must not take it.
// Gauge 0's channel 6 on box index 0 must survive the edit.
TEST_F(TargetTabTest, ABoxChannelOfAnotherGaugeCannotBeChosen) {
    build(2);
    d->Settings.VirtualComActive[1] = true;
    device(1).MwZielAppl = zaBox;
    device(1).MwBoxZielTypeIdx = 1;
    device(1).MwBoxChannel[1] = 3;
    device(0).MwBoxChannel[0] = 6;  // kept while another box is chosen
    open(0);
    chooseTarget(zaBox);
    QComboBox& box = w<QComboBox>("CBxBoxCom");
    EXPECT_EQ(box.itemText(1).toStdString(), "2: Vex60 Zorv-Box / " + d->Texts.StrErrNotAssigned);
    EXPECT_EQ(box.itemText(0).toStdString(), "1: " + d->Texts.StrErrNotAssigned);
    // Box 1 is not active: no channels.
    EXPECT_FALSE(shown("PnlBox"));
    box.setCurrentIndex(1);
    ASSERT_TRUE(shown("PnlBox"));
    ASSERT_TRUE(shown("PnlVex60"));
    QLabel& ch3 = w<QLabel>("PnlBoxChnl3");
    // A tag of -1 marks a channel of another gauge; clicking it changes neither the tag nor the
    // text.
    EXPECT_EQ(ch3.property("tag").toInt(), -1);
    QTest::mouseClick(&ch3, Qt::LeftButton);
    EXPECT_EQ(ch3.property("tag").toInt(), -1);
    EXPECT_EQ(ch3.text(), QString());
    QLabel& ch2 = w<QLabel>("PnlBoxChnl2");
    QLabel& ch5 = w<QLabel>("PnlBoxChnl5");
    QTest::mouseClick(&ch2, Qt::LeftButton);
    EXPECT_EQ(ch2.text(), QStringLiteral("X"));
    // One channel per box: choosing 5 sets its tag to 1 and frees 2 back to 0.
    QTest::mouseClick(&ch5, Qt::LeftButton);
    EXPECT_EQ(ch5.property("tag").toInt(), 1);
    EXPECT_EQ(ch2.property("tag").toInt(), 0);
    tab->GetData(ctx);
    EXPECT_EQ(device(0).MwZielAppl.Load(), zaBox);
    EXPECT_EQ(device(0).MwBoxZielTypeIdx, 1);
    EXPECT_EQ(device(0).MwBoxChannel[1], 5);
    EXPECT_EQ(device(0).MwBoxChannel[0], 6);
}

TEST_F(TargetTabTest, CycleTabsChangeTheDeviceWhileTheDialogIsOpen) {
    build(1);
    tDevice& dev = device(0);
    dev.MwZielAppl = zaExcel;
    dev.MwXlsZielColRowSlct = true;
    dev.MwXlsZielCycleCnt = 1;
    // The record is table, column or row, start, end, a 0 field and the success action. ColRow 2
    // shows as the column letter "B".
    dev.MwXlsZielCycle[0] = {"Messung", 2, 3, 10, 0, zsEnd};
    open(0);
    QTabBar& tabs = w<QTabBar>("TabCtrlXlsCycle");
    EXPECT_FALSE(shown("TabCtrlXlsCycle"));
    EXPECT_EQ(w<QLineEdit>("EdtXlsZielColRow").text(), QStringLiteral("B"));
    EXPECT_EQ(w<QLineEdit>("EdtXlsZielStartRowCol").text(), QStringLiteral("3"));

    QComboBox& success = w<QComboBox>("CBxXlsZielSuccess");
    // The change reaches the device at once: a second cycle record and tab appear without waiting
    // for GetData.
    success.setCurrentIndex(zsNextCycle);
    EXPECT_TRUE(shown("TabCtrlXlsCycle"));
    EXPECT_EQ(tabs.count(), 2);
    EXPECT_EQ(dev.MwXlsZielCycleCnt, 2);
    EXPECT_EQ(dev.MwXlsZielCycle[0].Success, zsNextCycle);

    // The second cycle, edited and left: its record holds the fields.
    tabs.setCurrentIndex(1);
    QLineEdit& table = w<QLineEdit>("EdtXlsZieltable");
    table.setText("Zweite");
    QLineEdit& col = w<QLineEdit>("EdtXlsZielColRow");
    col.setText("");
    col.setFocus();
    // The digit is refused in letter mode. "AB" is column 28, because A to Z are 1 to 26 and AA is
    // 27.
    QTest::keyClicks(&col, "AB1");
    EXPECT_EQ(col.text(), QStringLiteral("AB"));
    // Leaving a cycle's tab writes its fields into that cycle's record and loads the other record
    // into the same edits.
    tabs.setCurrentIndex(0);
    EXPECT_EQ(dev.MwXlsZielCycle[1].Table, "Zweite");
    EXPECT_EQ(dev.MwXlsZielCycle[1].ColRow, 28);
    EXPECT_EQ(table.text(), QStringLiteral("Messung"));

    // Ending the measurement in cycle 1 drops the second tab.
    success.setCurrentIndex(zsEnd);
    EXPECT_EQ(tabs.count(), 1);
    EXPECT_EQ(dev.MwXlsZielCycleCnt, 1);
    EXPECT_FALSE(shown("TabCtrlXlsCycle"));
}

TEST_F(TargetTabTest, TheDirectionDecidesLettersOrNumbers) {
    build(1);
    tDevice& dev = device(0);
    dev.MwZielAppl = zaExcel;
    dev.MwXlsZielColRowSlct = true;
    dev.MwXlsZielCycle[0] = {"T", 28, 1, 5, 0, zsEnd};
    open(0);
    QLineEdit& col = w<QLineEdit>("EdtXlsZielColRow");
    EXPECT_EQ(col.text(), QStringLiteral("AB"));
    EXPECT_EQ(w<QLabel>("LblXlsZielColRow").text(), QStringLiteral("Spalte"));
    // In row mode the same 28 shows as a number, and the labels swap. The end value 5 is now a
    // column, shown as "E".
    QTest::mouseClick(&w<QRadioButton>("RBtXlsRowCol"), Qt::LeftButton);
    EXPECT_EQ(col.text(), QStringLiteral("28"));
    EXPECT_EQ(w<QLabel>("LblXlsZielColRow").text(), QStringLiteral("Zeile"));
    EXPECT_EQ(w<QLabel>("LblXlsZielStartRowCol").text(), QStringLiteral("Startspalte"));
    // The run along the row is now a column.
    EXPECT_EQ(w<QLineEdit>("EdtXlsZielEndRowCol").text(), QStringLiteral("E"));
    col.setFocus();
    col.end(false);
    // Letters are refused in number mode, so "C4" appended to "28" gives "284".
    QTest::keyClicks(&col, "C4");
    EXPECT_EQ(col.text(), QStringLiteral("284"));
    // An emptied edit becomes 1 when it is left.
    col.clear();
    QTest::keyClick(&col, Qt::Key_Return);
    EXPECT_EQ(col.text(), QStringLiteral("1"));
    tab->GetData(ctx);
    EXPECT_FALSE(dev.MwXlsZielColRowSlct);
    EXPECT_EQ(dev.MwXlsZielCycle[0].ColRow, 1);
    EXPECT_EQ(dev.MwXlsZielCycle[0].EndRowCol, 5);
}

TEST_F(TargetTabTest, ColumnsAsNumbersTakeDigitsOnly) {
    build(1);
    // With columns in numbers, letters are refused even in column mode: "A7" typed after "3" gives
    // "37".
    d->Settings.MwXlsColInNum = true;
    device(0).MwZielAppl = zaExcel;
    device(0).MwXlsZielColRowSlct = true;
    device(0).MwXlsZielCycle[0].ColRow = 3;
    open(0);
    QLineEdit& col = w<QLineEdit>("EdtXlsZielColRow");
    EXPECT_EQ(col.text(), QStringLiteral("3"));
    col.setFocus();
    QTest::keyClicks(&col, "A7");
    EXPECT_EQ(col.text(), QStringLiteral("37"));
}

TEST_F(TargetTabTest, RenamingTheCurrentCyclesTableRestartsTheMeasurement) {
    build(1);
    tDevice& dev = device(0);
    dev.MwZielAppl = zaExcel;
    dev.MwXlsZielCycleCnt = 2;
    dev.MwXlsZielCycle[0] = {"Eins", 1, 1, 5, 0, zsNextCycle};
    dev.MwXlsZielCycle[1] = {"Zwei", 2, 1, 5, 0, zsEnd};
    dev.MwXlsZielActCycle = 0;
    dev.ExcelBookIdS = "Book7";
    open(0);
    QTabBar& tabs = w<QTabBar>("TabCtrlXlsCycle");
    QLineEdit& table = w<QLineEdit>("EdtXlsZieltable");
    // Another cycle renamed: the measurement goes on; case alone is no new name.
    tabs.setCurrentIndex(1);
    table.setText("Andere");
    tabs.setCurrentIndex(0);
    EXPECT_EQ(dev.ExcelBookIdS, "Book7");
    table.setText("EINS");
    tabs.setCurrentIndex(1);
    EXPECT_EQ(dev.ExcelBookIdS, "Book7");
    tabs.setCurrentIndex(0);
    table.setText("Neu");
    // The reset happens in GetData: the id is cleared and the old one is moved to ExcelBookIdSAlt.
    tab->GetData(ctx);
    EXPECT_EQ(dev.ExcelBookIdS, "");
    EXPECT_EQ(dev.ExcelBookIdSAlt, "Book7");
    EXPECT_EQ(dev.MwXlsZielCycle[0].Table, "Neu");
}

TEST_F(TargetTabTest, TheCurrentCycleIsStoredWithinTheCycles) {
    build(1);
    device(0).MwZielAppl = zaExcel;
    device(0).MwXlsZielActCycle = 4;
    open(0);
    QLineEdit& act = w<QLineEdit>("EdtXlsZielActCycle");
    // The field shows the stored cycle plus one, so stored 4 shows as 5.
    EXPECT_EQ(act.text(), QStringLiteral("5"));
    act.setText("0");
    tab->GetData(ctx);
    EXPECT_EQ(device(0).MwXlsZielActCycle, 0);
    // An emptied field keeps the cycle.
    device(0).MwXlsZielActCycle = 4;
    act.clear();
    tab->GetData(ctx);
    EXPECT_EQ(device(0).MwXlsZielActCycle, 4);
}

TEST_F(TargetTabTest, GlobalSpreadsheetFilesAreShownButNotStored) {
    build(1);
    d->XlsGlobSlct = true;
    d->XlsGlobVorlage = "/glob/Vorlage.xlt";
    d->XlsGlobFile = "/glob/Mappe.xls";
    device(0).MwZielAppl = zaExcel;
    device(0).MwXlsZielVorlage = "/own/Mine.xlt";
    device(0).MwXlsZielFile = "/own/Mine.xls";
    open(0);
    // With global selection on, the tab shows the global files and greys the per-device choices.
    EXPECT_EQ(w<QLineEdit>("EdtXlsZielVorlage").text(), QStringLiteral("/glob/Vorlage.xlt"));
    EXPECT_EQ(w<QLineEdit>("EdtXlsZielFile").text(), QStringLiteral("/glob/Mappe.xls"));
    EXPECT_FALSE(w<QPushButton>("BtnXlsZielVorlage").isEnabled());
    EXPECT_FALSE(w<QRadioButton>("RBtXlsZielFile").isEnabled());
    EXPECT_TRUE(shown("PnlXlsGlobal"));
    // The greyed choice says where the global one is made.
    for (const char* name : {"RBtXlsZielFile", "RBtXlsZielVorlage", "BtnXlsZielFile", "PnlXlsGlobal"})
        EXPECT_TRUE(w<QWidget>(name).toolTip().contains(QStringLiteral("Einstellungen > Excel"))) << name;
    // GetData leaves the device's own files untouched, because the shown names are the global
    // ones.
    tab->GetData(ctx);
    EXPECT_EQ(device(0).MwXlsZielVorlage, "/own/Mine.xlt");
    EXPECT_EQ(device(0).MwXlsZielFile, "/own/Mine.xls");
}

TEST_F(TargetTabTest, ATemplateChosenInTheDialogAndCancelPutsTheFolderBack) {
    build(1);
    device(0).MwZielAppl = zaExcel;
    // Without a template of its own the dialog starts in the remembered folder.
    device(0).MwXlsZielVorlage.clear();
    const std::string vorlageDir = d->Settings.XlsZielVorlageDir;
    open(0);
    files.answers.push_back("/tpl/Pruefung.xltx");
    QTest::mouseClick(&w<QPushButton>("BtnXlsZielVorlage"), Qt::LeftButton);
    ASSERT_EQ(files.shown.size(), 1u);
    EXPECT_EQ(files.shown[0].kind, TargetFileDialog::Kind::Open);
    // The device has no template of its own, so the dialog opens in the remembered template
    // folder, and the dialog is an Open dialog.
    EXPECT_EQ(files.shown[0].initialDir, vorlageDir);
    EXPECT_EQ(w<QLineEdit>("EdtXlsZielVorlage").text(), QStringLiteral("/tpl/Pruefung.xltx"));
    QTest::mouseClick(&w<QRadioButton>("RBtXlsZielVorlage"), Qt::LeftButton);
    tab->GetData(ctx);
    EXPECT_EQ(device(0).MwXlsZielVorlage, "/tpl/Pruefung.xltx");
    EXPECT_TRUE(device(0).MwXlsZielVorlageSlct);
    EXPECT_EQ(d->Settings.XlsZielVorlageDir, "/tpl/");
    // Cancel restores the template folder that GetData had changed.
    tab->Closing(ctx, false);
    EXPECT_EQ(d->Settings.XlsZielVorlageDir, vorlageDir);
}

TEST_F(TargetTabTest, TheAdditionalItemsHintFollowsTheDirections) {
    build(1);
    d->Settings.ZusatzBeschreibung = true;
    d->Settings.ZusatzSerNr = true;
    d->Settings.ZusatzDatum = true;
    device(0).MwZielAppl = zaExcel;
    device(0).MwXlsZielColRowSlct = true;
    device(0).MwXlsZielZusatzColRowSlct = false;
    device(0).MwXlsZielCycle[0].ColRow = 7;
    open(0);
    // Three additional items are on; with the data in column 7, the hint ends at 7 + 3 = 10, which
    // is column J.
    ASSERT_EQ(d->Settings.CntZusatzDaten(), 3);
    EXPECT_TRUE(shown("PnlZusatzdatenColRow"));
    EXPECT_TRUE(shown("LblXlsZusatzColRow"));
    EXPECT_EQ(w<QLabel>("LblXlsZusatzColRow").text(), QStringLiteral(".. J (Zusatzdaten)"));
    // Putting the additional items in the other direction hides the hint.
    QTest::mouseClick(&w<QRadioButton>("RBtXlsZusatzColRow"), Qt::LeftButton);
    EXPECT_FALSE(shown("LblXlsZusatzColRow"));
}

TEST_F(TargetTabTest, TheKeyboardColumnChoiceFollowsTheDeviceType) {
    // The device parameter INI lists "Opto 12" under KeybdColRow, so only that type shows the
    // keyboard column choice.
    writeIni(programDir() + "Devices/DevicePars.INI", "[KeybdColRow]\r\n\"Opto 12\"=1\r\n");
    build(1);
    device(0).DeviceType = "Opto 12";
    device(0).MwZielAppl = zaKeybd;
    open(0);
    EXPECT_TRUE(shown("PnlKeybdColRow"));
    device(0).DeviceType = "Opto 13";
    // DeviceTypeChanged re-reads the type; "Opto 13" is not listed, so the panel is hidden.
    tab->DeviceTypeChanged(ctx);
    EXPECT_FALSE(shown("PnlKeybdColRow"));
}

TEST_F(TargetTabTest, TheBindingsCanTakeTheKeyboardTargetAwayAndGiveItBack) {
    build(1);
    device(0).MwZielAppl = zaKeybd;
    std::vector<bool> heard;
    open(0);
    tab->KeybdTargetChosen = [&](bool k) { heard.push_back(k); };
    QComboBox& target = w<QComboBox>("CBxZielAppl");
    // Taking the keyboard target away removes its item, so 5 entries become 4. It switches the
    // device to none and calls KeybdTargetChosen with false.
    tab->SetKeybdTargetAllowed(false);
    EXPECT_EQ(target.count(), 4);
    EXPECT_EQ(target.findData(static_cast<int>(zaKeybd)), -1);
    EXPECT_EQ(target.currentData().toInt(), zaNone);
    EXPECT_EQ(heard, (std::vector<bool>{false}));
    target.hidePopup();
    // Giving the target back puts the keyboard item in again at index 3.
    tab->SetKeybdTargetAllowed(true);
    EXPECT_EQ(target.count(), 5);
    EXPECT_EQ(target.itemData(3).toInt(), zaKeybd);
    // Choosing the keyboard tells the bindings.
    chooseTarget(zaKeybd);
    EXPECT_EQ(heard.back(), true);
}

TEST_F(TargetTabTest, TheTabsTextsAreTheDialogsInTheLanguageFiles) {
    test::LanguageFolders folders;
    folders.copyShipped("English");
    folders.copyShipped("Deutsch");
    // Only the copied English and German files are available; English is then chosen as the
    // current language.
    tLanguageEngine engine(folders.places());
    TMultiLang multiLang(engine);
    multiLang.DoInit();
    multiLang.Engine().LngName = "English";
    tLanguageTranslator translator(engine);
    build(1, &translator);
    device(0).MwZielAppl = zaExcel;
    device(0).MwXlsZielColRowSlct = true;
    // The dialog's form holds the tab and is translated in its own block.
    host = std::make_unique<QWidget>();
    // The host carries the dialog's form name, so TranslateForm uses that form's block in the
    // language files for the tab's widgets.
    host->setObjectName("FrmEditDevice");
    open(0, [&](TargetTab& t) {
        t.setParent(host.get());
        multiLang.TranslateForm(*host);
    });
    QComboBox& target = w<QComboBox>("CBxZielAppl");
    EXPECT_EQ(target.itemText(0), QStringLiteral("None"));
    EXPECT_EQ(target.itemText(4), QStringLiteral("Virtual interface box"));
    EXPECT_EQ(w<QGroupBox>("GBxKeybd").title(), QStringLiteral("Keyboard code settings"));
    EXPECT_EQ(w<QLabel>("LblKeybdRow1").text(), QStringLiteral("End character 1"));
    // Texts the tab sets itself come through the data module's translator.
    EXPECT_EQ(w<QLabel>("LblXlsZielColRow").text(), QStringLiteral("Column"));
    EXPECT_EQ(w<QLabel>("LblXlsZielStartRowCol").text(), QStringLiteral("Start row"));
}

}  // namespace
}  // namespace quorix
