// The program-option dialogs: radio, COM, Excel, keyboard, additional items
// and sounds. Each is opened through its menu function on a real data
// module; OK stores into the data module and the program INI, Cancel
// stores nothing.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "links/serial/ComPortMapFile.h"
#include "platform/serial/SerialDevicesPresent.h"
#include "tests/ui/WindowFit.h"
#include "tests/ui/settings/SettingsFixture.h"
#include "ui/settings/OptionRules.h"
#include "ui/settings/TFrmEditCom.h"
#include "ui/settings/TFrmEditExcel.h"
#include "ui/settings/TFrmEditKeyCode.h"
#include "ui/settings/TFrmEditRF.h"
#include "ui/settings/TFrmEditSounds.h"
#include "ui/settings/TFrmEditZusatzdaten.h"
#include "ui/widgets/QtMessageBoxes.h"
#include "ui_TFrmEditCom.h"
#include "ui_TFrmEditExcel.h"
#include "ui_TFrmEditKeyCode.h"
#include "ui_TFrmEditRF.h"
#include "ui_TFrmEditSounds.h"
#include "ui_TFrmEditZusatzdaten.h"

namespace quorix {
namespace {

// ---- Rules ------------------------------------------------------------------

struct SortCase {
    const char* name;
    // Top y of each of the six panels after the drag.
    std::array<int, 6> tops;
    // A tSortIdx holds each panel's position in the list; before is the order prior to the drag,
    // which settles ties.
    tSortIdx before;
    // Index of the dragged panel, or -1 for no drag.
    int dragged;
    // Direction of the drag, which decides where a panel dropped on an equal top lands: moved up
    // it goes before, moved down after.
    bool movedUp;
    tSortIdx expected;
};

class SortPanelsTable : public ::testing::TestWithParam<SortCase> {};

// Besides matching the expected order, every result must hold each position 0..5 exactly once.
TEST_P(SortPanelsTable, PositionsAreAlwaysAPermutation) {
    const SortCase& c = GetParam();
    const tSortIdx got = SortPanels(c.tops, c.before, c.dragged, c.movedUp);
    EXPECT_EQ(got, c.expected);
    tSortIdx sorted = got;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (tSortIdx{0, 1, 2, 3, 4, 5}));
}

// Worked case DateAboveValue: panel 4 has top 10, above panel 0's 20, so by top the order is
// panels 4,0,1,2,3,5 and each panel's position is {1,2,3,4,0,5}. In
// ValueDroppedOnTheTimeGoesAfterIt, panel 0 ties panel 5 at 150 and moved down, so it goes last:
// {5,0,1,2,3,4}.
INSTANTIATE_TEST_SUITE_P(
    Cases, SortPanelsTable,
    ::testing::Values(
        SortCase{"Unmoved", {20, 46, 72, 98, 124, 150}, {0, 1, 2, 3, 4, 5}, -1, false, {0, 1, 2, 3, 4, 5}},
        SortCase{
            "DateAboveValue", {20, 46, 72, 98, 10, 150}, {0, 1, 2, 3, 4, 5}, 4, true, {1, 2, 3, 4, 0, 5}},
        SortCase{"DateDroppedOnTheValueGoesBeforeIt",
                 {20, 46, 72, 98, 20, 150},
                 {0, 1, 2, 3, 4, 5},
                 4,
                 true,
                 {1, 2, 3, 4, 0, 5}},
        SortCase{"ValueDroppedOnTheTimeGoesAfterIt",
                 {150, 46, 72, 98, 124, 150},
                 {0, 1, 2, 3, 4, 5},
                 0,
                 false,
                 {5, 0, 1, 2, 3, 4}},
        SortCase{"TiesWithoutADragKeepTheEarlierOrder",
                 {0, 0, 0, 0, 0, 0},
                 {5, 4, 3, 2, 1, 0},
                 -1,
                 false,
                 {5, 4, 3, 2, 1, 0}},
        SortCase{"AStoredOrderWithSharedPositions",
                 {0, 1, 1, 2, 2, 2},
                 {0, 1, 2, 3, 4, 5},
                 -1,
                 false,
                 {0, 1, 2, 3, 4, 5}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeyCodeWait, OneRangeWithTheProgramIni) {
    // Text to milliseconds: empty gives 0 and values above 100 become 100. "0050" gives 5, the
    // value of its first three digits "005", as many as the edit field keeps.
    const std::pair<const char*, int> cases[] = {{"", 0},      {"0", 0},     {"7", 7},   {"100", 100},
                                                 {"101", 100}, {"999", 100}, {"0050", 5}};
    for (const auto& [text, ms] : cases) EXPECT_EQ(KeyCodeWaitFromText(text), ms) << '"' << text << '"';
    // Only digits are accepted, so neither a letter nor a minus sign can be typed.
    EXPECT_TRUE(KeyCodeWaitCharAllowed(U'5'));
    EXPECT_FALSE(KeyCodeWaitCharAllowed(U'a'));
    EXPECT_FALSE(KeyCodeWaitCharAllowed(U'-'));
}

// ---- Dialogs ------------------------------------------------------------------

// Answers the open-file dialog as scripted and keeps what it was asked.
class ScriptedPicker final : public tFilePicker {
  public:
    // Records each request and returns the scripted answer; an empty optional is returned as the
    // file dialog's cancel.
    std::optional<tFileChoice> PickOpenFile(QWidget*, const std::string& startDir,
                                            const std::string& fileName,
                                            const std::vector<std::pair<std::string, std::string>>& filters,
                                            int filterIndex) override {
        asked.push_back({startDir, fileName, filterIndex, filters.size()});
        return answer;
    }
    // What one request asked for; filters keeps only the number of filter pairs.
    struct Ask {
        std::string startDir;
        std::string fileName;
        int filterIndex;
        std::size_t filters;
    };
    std::vector<Ask> asked;
    std::optional<tFileChoice> answer;
};

class OptionDialogs : public test::SettingsDialogTest {
  protected:
    // Each test starts with a data module made by the settings fixture.
    OptionDialogs() { d = make(); }
    // Only the file picker is supplied; the other three slots stay null.
    tSettingsDialogEnv env() { return {nullptr, nullptr, nullptr, &picker}; }
    // A data module made anew reads what the INI holds.
    const tProgramSettings& stored() {
        // Replaces d and destroys the previous module, so references into the old d->Settings must
        // not be used after this call.
        d = reread();
        return d->Settings;
    }
    // The COM dialog: COM1 set to another device and COM2 hidden, OK, then
    // Cancel. What OK showed, and whether the dialog was still open after it.
    std::pair<std::vector<std::string>, bool> OkWithAnotherPortThenCancel() {
        return OkThenCancel([](TFrmEditCom& form) {
            form.ui().CBxCOM1Device->setEditText(QStringLiteral("/dev/ttyUSB7"));
            form.ui().CBxCOM2->click();
        });
    }
    // The same with the changes `change` makes in the open dialog.
    std::pair<std::vector<std::string>, bool> OkThenCancel(const std::function<void(TFrmEditCom&)>& change) {
        bool openAfterOk = false;
        std::vector<std::string> shownAtOk;
        // The callback acts on the dialog once ShowEditCom below has shown it, making the change,
        // then OK, then Cancel.
        test::whenShown<TFrmEditCom>([&](TFrmEditCom& form) {
            change(form);
            {
                // The reader lives only around the OK click, so it collects the boxes shown by OK
                // and none shown by Cancel.
                test::MessageBoxReader reader;
                QTest::mouseClick(form.ui().BtnOk, Qt::LeftButton);
                shownAtOk = reader.texts;
            }
            // Read before Cancel: a dialog still visible here means OK did not close it.
            openAfterOk = form.isVisible();
            QTest::mouseClick(form.ui().BtnCancel, Qt::LeftButton);
        });
        ShowEditCom(env(), *d);
        return {shownAtOk, openAfterOk};
    }
    ScriptedPicker picker;
};

TEST_F(OptionDialogs, RadioSettingsAreStoredOnOkOnly) {
    // Set only in memory, to check that the combo shows it; nothing here writes it to the INI.
    d->Settings.ANT_GlobFreqChannelIdx = 2;
    test::whenShown<TFrmEditRF>([](TFrmEditRF& form) {
        EXPECT_EQ(form.ui().CbxRfFreqChannelIdx->count(), 3);
        // Index 2 is shown as "03": one more than the index, padded to two digits.
        EXPECT_EQ(form.ui().CbxRfFreqChannelIdx->currentText(), "03");
        QTest::mouseClick(form.ui().BtnCancel, Qt::LeftButton);
    });
    EXPECT_FALSE(ShowEditRF(env(), *d));
    // A freshly made module reads 0, because the in-memory 2 was never written.
    EXPECT_EQ(stored().ANT_GlobFreqChannelIdx, 0) << "cancel wrote nothing";

    test::whenShown<TFrmEditRF>([](TFrmEditRF& form) {
        // Each click turns its box on from the stored off state.
        form.ui().CBxRfAutostart->click();
        form.ui().CBxRfGlobSlct->click();
        form.ui().CbxRfFreqChannelIdx->setCurrentIndex(1);
        QTest::mouseClick(form.ui().BtnOk, Qt::LeftButton);
    });
    EXPECT_TRUE(ShowEditRF(env(), *d));
    // OK updates the module in memory as well as the INI that is read back below.
    EXPECT_TRUE(d->Settings.RfAutoStart);
    const tProgramSettings& s = stored();
    EXPECT_TRUE(s.RfAutoStart);
    EXPECT_FALSE(s.RfAutoDisconnect);
    EXPECT_TRUE(s.ANT_GlobSlct);
    EXPECT_EQ(s.ANT_GlobFreqChannelIdx, 1);
}

TEST_F(OptionDialogs, ComPortsShownAreStoredAndTheDialogTranslatesUnderItsSharedBlock) {
    test::whenShown<TFrmEditCom>([](TFrmEditCom& form) {
        // FrmEditConfig is the object name shared with the settings block its texts come from.
        EXPECT_EQ(form.objectName(), "FrmEditConfig");
        form.ui().CBxCOM2->click();
        QTest::mouseClick(form.ui().BtnOk, Qt::LeftButton);
    });
    ShowEditCom(env(), *d);
    EXPECT_TRUE(d->Settings.ShowCom[0]);
    EXPECT_FALSE(d->Settings.ShowCom[1]);
    // Clicking COM2's box turned it off; the INI stores that as "0".
    EXPECT_EQ(iniValue("DEFAULT", "ShowCom2"), "0");
}

// The COM dialog shows which device each of COM 1 and COM 2 stands for and
// offers the serial devices of the machine (here a machine laid out in a
// folder: a USB adapter with a stable name, an on-board UART, a UART slot
// without a chip). OK writes PORTS.INI and puts the map in force; a typed
// path that is not absolute cannot be confirmed.
TEST_F(OptionDialogs, ComNumbersAreGivenTheSerialDevicesPresent) {
    namespace fs = std::filesystem;
    // A machine laid out under one folder: sys gives each tty a type file, dev holds the device
    // nodes as plain files and a by-id link to ttyUSB0.
    const fs::path machine = dataDir() + "machine";
    for (const char* tty : {"ttyUSB0", "ttyS0", "ttyS1"})
        fs::create_directories(machine / "sys/class/tty" / tty);
    std::ofstream(machine / "sys/class/tty/ttyS0/type") << "4\n";
    // ttyS0 with type 4 is offered and ttyS1 with type 0 is not, as the list expected below shows.
    std::ofstream(machine / "sys/class/tty/ttyS1/type") << "0\n";
    fs::create_directories(machine / "dev/serial/by-id");
    for (const char* tty : {"ttyUSB0", "ttyS0", "ttyS1"}) std::ofstream(machine / "dev" / tty) << "";
    // A relative target, so the link resolves to dev/ttyUSB0 inside the laid-out folder.
    fs::create_symlink("../../ttyUSB0", machine / "dev/serial/by-id/usb-gauge-if00-port0");
    const std::string byId = (machine / "dev/serial/by-id/usb-gauge-if00-port0").string();
    tDataModuleEnv e = test::DataModuleTest::env();
    // The data module lists serial devices from the laid-out folder instead of the real machine.
    e.serialDevicesPresent = [machine] {
        return SerialDevicesPresent((machine / "sys").string(), (machine / "dev").string());
    };
    // The old module is dropped first, then one is built with the device lister above.
    d.reset();
    d = std::make_unique<TD>(e);
    // ComPortMap::global() is shared by the whole process, so its entries are saved here and put
    // back at the end.
    const auto savedMap = ComPortMap::global().entries();
    ASSERT_TRUE(WriteComPortEntry(dataDir(), 1, "/dev/ttyUSB9"));  // not plugged in now
    // Puts the written entry into the global map, which the dialog then shows for COM1.
    ReloadComPortMap(dataDir());

    test::whenShown<TFrmEditCom>([&](TFrmEditCom& form) {
        QComboBox& com1 = *form.ui().CBxCOM1Device;
        QComboBox& com2 = *form.ui().CBxCOM2Device;
        EXPECT_EQ(com1.currentText(), QStringLiteral("/dev/ttyUSB9"));
        EXPECT_EQ(com2.currentText(), QStringLiteral("(kein Gerät)"));
        // ttyUSB0 is offered by its by-id path, not as dev/ttyUSB0; ttyS1 is absent; the first
        // item stands for no device.
        const QStringList offered = {QStringLiteral("(kein Gerät)"), QString::fromStdString(byId),
                                     QString::fromStdString((machine / "dev/ttyS0").string())};
        QStringList items;
        for (int i = 0; i < com2.count(); ++i) items << com2.itemText(i);
        EXPECT_EQ(items, offered);
        com2.setCurrentIndex(1);
        com1.setEditText(QStringLiteral("ttyUSB9"));
        EXPECT_FALSE(form.ui().BtnOk->isEnabled()) << "a relative path is not taken";
        // Item 0 is no device, so COM1 gets no entry in the written map.
        com1.setCurrentIndex(0);
        EXPECT_TRUE(form.ui().BtnOk->isEnabled());
        QTest::mouseClick(form.ui().BtnOk, Qt::LeftButton);
    });
    ShowEditCom(env(), *d);
    ComPortMap written;
    ASSERT_TRUE(LoadComPortMap(written, dataDir()));
    // Only COM2 is written; COM1's earlier ttyUSB9 entry is gone because COM1 was set to no
    // device.
    EXPECT_EQ(written.entries(), (std::map<int, std::string>{{2, byId}}));
    EXPECT_EQ(ComPortMap::global().entries(), written.entries()) << "in force for the rebuild";

    // Cancel writes nothing.
    test::whenShown<TFrmEditCom>([](TFrmEditCom& form) {
        // On reopening, COM2 shows the by-id device written before.
        EXPECT_EQ(form.ui().CBxCOM2Device->currentIndex(), 1);
        form.ui().CBxCOM2Device->setCurrentIndex(0);
        QTest::mouseClick(form.ui().BtnCancel, Qt::LeftButton);
    });
    ShowEditCom(env(), *d);
    ASSERT_TRUE(LoadComPortMap(written, dataDir()));
    EXPECT_EQ(written.entries(), (std::map<int, std::string>{{2, byId}}));

    // Restores the global map saved at the start, for later tests.
    ComPortMap::global().reset();
    for (const auto& [com, path] : savedMap) ComPortMap::global().set(com, path);
}

// A PORTS.INI that cannot be written (here a folder stands where the file
// belongs, as a foreign file or a read-only data folder would refuse it):
// OK says so in the operator's language and the dialog stays open, so the
// choice is neither lost in silence nor shown as done.
TEST_F(OptionDialogs, APortsIniThatCannotBeWrittenIsSaidAndTheDialogStaysOpen) {
    test::EnglishTranslator english;
    tDataModuleEnv e = test::DataModuleTest::env();
    e.translator = &english.translator;
    d.reset();
    d = std::make_unique<TD>(e);
    const auto savedMap = ComPortMap::global().entries();
    ComPortMap::global().reset();
    // A folder under the PORTS.INI name makes writing that file fail.
    std::filesystem::create_directories(dataDir() + "PORTS.INI");

    const auto [shownAtOk, openAfterOk] = OkWithAnotherPortThenCancel();

    ASSERT_EQ(shownAtOk.size(), 1u);
    // rfind at position 0 checks that the text starts with the English heading and the file's
    // path; the rest of the text is left unchecked.
    EXPECT_EQ(shownAtOk[0].rfind("File not saved!\n" + dataDir() + "PORTS.INI\n", 0), 0u) << shownAtOk[0];
    EXPECT_TRUE(openAfterOk);
    // The global map was emptied above, and the failed OK put nothing into it.
    EXPECT_TRUE(ComPortMap::global().entries().empty());
    EXPECT_TRUE(d->Settings.ShowCom[1]) << "the dialog was left with Cancel";
    EXPECT_NE(iniValue("DEFAULT", "ShowCom2"), "0") << "the program INI kept the failed OK's choice";

    ComPortMap::global().reset();
    for (const auto& [com, path] : savedMap) ComPortMap::global().set(com, path);
}

// A data folder in which PORTS.INI cannot be looked up at OK (here the link
// the data module knows the folder by loops by then): the operator reads
// why in the screen's language, with the system's own text, and the dialog
// stays open.
TEST_F(OptionDialogs, APortsIniThatCannotBeLookedUpIsSaidInTheOperatorsLanguage) {
    const auto savedMap = ComPortMap::global().entries();
    ComPortMap::global().reset();
    // The module knows the data folder only through this link, which the change below turns into a
    // loop.
    const std::string via = dir.path() + "/via";
    std::filesystem::create_directory_symlink(dataDir(), via);
    const test::ShippedTranslator german("Deutsch");
    tDataModuleEnv e = test::DataModuleTest::env();
    e.translator = &german.translator;
    e.dataDir = via + "/";
    d.reset();
    d = std::make_unique<TD>(e);

    const auto [shownAtOk, openAfterOk] = OkThenCancel([&](TFrmEditCom& form) {
        form.ui().CBxCOM1Device->setEditText(QStringLiteral("/dev/ttyUSB7"));
        // Done with the dialog already open, so the module was built on a working folder and only
        // the lookup at OK meets the loop.
        std::filesystem::remove(via);
        std::filesystem::create_directory_symlink(via, via);
    });
    // Points via at the data folder again, for the rest of the fixture.
    std::filesystem::remove(via);
    std::filesystem::create_directory_symlink(dataDir(), via);

    ASSERT_EQ(shownAtOk.size(), 1u);
    // The whole German text: the heading, the file's path, then the folder and the system's ELOOP
    // message.
    EXPECT_EQ(shownAtOk[0], "Datei nicht gespeichert!\n" + via + "/PORTS.INI\n" + via +
                                " kann nicht gelesen werden: " + std::strerror(ELOOP));
    EXPECT_TRUE(openAfterOk);
    EXPECT_TRUE(ComPortMap::global().entries().empty());

    ComPortMap::global().reset();
    for (const auto& [com, path] : savedMap) ComPortMap::global().set(com, path);
}

// A program INI that cannot be written (a folder stands where it belongs):
// OK says so and stays open, and PORTS.INI, which OK writes too, is left as
// it was: a failed OK changes neither file, nor the map in force.
TEST_F(OptionDialogs, AProgramIniThatCannotBeWrittenLeavesPortsIniAsItWas) {
    const auto savedMap = ComPortMap::global().entries();
    ComPortMap::global().reset();
    test::EnglishTranslator english;
    tDataModuleEnv e = test::DataModuleTest::env();
    e.translator = &english.translator;
    // The data module gets English Qt message boxes as well as the English translator.
    QtMessageBoxes operatorBoxes{&english.translator};
    e.messageBoxes = &operatorBoxes;
    d.reset();
    d = std::make_unique<TD>(e);
    std::filesystem::remove(iniName());
    // A folder in place of the program INI makes its write fail.
    std::filesystem::create_directories(iniName());

    const auto [shownAtOk, openAfterOk] = OkWithAnotherPortThenCancel();

    ASSERT_EQ(shownAtOk.size(), 1u);
    EXPECT_EQ(shownAtOk[0].rfind("File not saved!\n" + iniName() + "\n", 0), 0u) << shownAtOk[0];
    EXPECT_TRUE(openAfterOk);
    // The failure was on the program INI, and no PORTS.INI exists afterwards, so OK did not write
    // PORTS.INI before it.
    EXPECT_FALSE(std::filesystem::exists(dataDir() + "PORTS.INI")) << "PORTS.INI written by a failed OK";
    EXPECT_TRUE(ComPortMap::global().entries().empty());
    EXPECT_TRUE(d->Settings.ShowCom[1]) << "the settings in memory are those of before";

    ComPortMap::global().reset();
    for (const auto& [com, path] : savedMap) ComPortMap::global().set(com, path);
}

// A disk with room for `bytes` more of a file: a longer file is refused at
// its write (EFBIG), as a nearly full disk refuses it.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        // Ignores SIGXFSZ so that a write past the limit fails with EFBIG instead of the signal
        // ending the test process; only the soft limit is lowered.
        oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Restores the limit first, then the signal handling, in the reverse order of the constructor.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldSignal_);
    }
    // Not copyable, so the old limit is restored only once.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit old_{};
    void (*oldSignal_)(int) = nullptr;
};

// COM 1 and COM 2 changed together, on a disk with room for a PORTS.INI of
// one short entry but not of both: the failed OK writes neither, so Cancel
// leaves no number given a device the operator gave up.
TEST_F(OptionDialogs, AFailedOkWritesNeitherComNumber) {
    const auto savedMap = ComPortMap::global().entries();
    ComPortMap::global().reset();
    // 153 characters long; under the 200-byte limit, COM1's short entry alone would fit but both
    // entries do not.
    const std::string longPath = "/dev/serial/by-id/usb-" + std::string(120, 'x') + "-if00-port0";
    bool openAfterOk = false;
    std::size_t shownAtOk = 0;
    test::whenShown<TFrmEditCom>([&](TFrmEditCom& form) {
        form.ui().CBxCOM1Device->setEditText(QStringLiteral("/dev/ttyUSB7"));
        form.ui().CBxCOM2Device->setEditText(QString::fromStdString(longPath));
        {
            // The limit holds only for the OK click and is lifted at the closing brace, before
            // Cancel and the checks.
            const FileSizeLimit nearlyFull(200);
            test::MessageBoxReader reader;
            QTest::mouseClick(form.ui().BtnOk, Qt::LeftButton);
            shownAtOk = reader.texts.size();
        }
        openAfterOk = form.isVisible();
        QTest::mouseClick(form.ui().BtnCancel, Qt::LeftButton);
    });
    ShowEditCom(env(), *d);

    EXPECT_EQ(shownAtOk, 1u);
    EXPECT_TRUE(openAfterOk);
    ComPortMap written;
    ASSERT_TRUE(LoadComPortMap(written, dataDir()));
    // The map read back is empty: neither COM number was written, not even COM1's short entry.
    EXPECT_TRUE(written.entries().empty());
    EXPECT_TRUE(ComPortMap::global().entries().empty());

    // With room on the disk both are written by one OK.
    test::whenShown<TFrmEditCom>([&](TFrmEditCom& form) {
        form.ui().CBxCOM1Device->setEditText(QStringLiteral("/dev/ttyUSB7"));
        form.ui().CBxCOM2Device->setEditText(QString::fromStdString(longPath));
        QTest::mouseClick(form.ui().BtnOk, Qt::LeftButton);
    });
    ShowEditCom(env(), *d);
    // Without the limit, one OK puts both entries in force.
    EXPECT_EQ(ComPortMap::global().entries(),
              (std::map<int, std::string>{{1, "/dev/ttyUSB7"}, {2, longPath}}));

    ComPortMap::global().reset();
    for (const auto& [com, path] : savedMap) ComPortMap::global().set(com, path);
}

TEST_F(OptionDialogs, TheKeyPauseTakesDigitsOnlyAndTheProgramsRange) {
    test::whenShown<TFrmEditKeyCode>([](TFrmEditKeyCode& form) {
        // A stored pause of 0 and SendKeys mode are the starting values.
        EXPECT_EQ(form.ui().EdtKeyCodeWait->text(), "0");
        EXPECT_TRUE(form.ui().RBtSendKeys->isChecked());
        form.ui().EdtKeyCodeWait->selectAll();
        // Typed over the selection; 'x' and '-' are refused, leaving 452.
        QTest::keyClicks(form.ui().EdtKeyCodeWait, "4x-52");
        EXPECT_EQ(form.ui().EdtKeyCodeWait->text(), "452")
            << "letters and signs are dropped, three digits at most";
        form.ui().RBtKeybdEvents->click();
        QTest::mouseClick(form.ui().BtnOk, Qt::LeftButton);
    });
    EXPECT_TRUE(ShowEditKeyCode(env(), *d));
    // 452 is brought down to the maximum of 100 at OK.
    EXPECT_EQ(d->Settings.KeyCodeWait, 100);
    EXPECT_EQ(keyboard.KeyDelay.load(), 100) << "applies at once";
    // Choosing keyboard events turns SendInput use off.
    EXPECT_FALSE(keyboard.UseSendInput.load());
    EXPECT_EQ(iniValue("DEFAULT", "KeybdCodeWait_ms"), "100");
    EXPECT_EQ(stored().KeyCodeWait, 100) << "read back the same";

    test::whenShown<TFrmEditKeyCode>([](TFrmEditKeyCode& form) {
        form.ui().EdtKeyCodeWait->clear();
        QTest::mouseClick(form.ui().BtnOk, Qt::LeftButton);
    });
    EXPECT_TRUE(ShowEditKeyCode(env(), *d));
    EXPECT_EQ(d->Settings.KeyCodeWait, 0) << "an empty field is no pause";
}

TEST_F(OptionDialogs, ExcelFilesAreChosenInTheFileDialogAndTheFileTypeIsKeptAtOnce) {
    d->XlsGlobVorlage = "/srv/vorlagen/Prüfung.xlt";
    // The picker answers with filter index 2 as the chosen file type.
    picker.answer = tFileChoice{"/srv/mappen/Linie 3.xlsx", 2};
    test::whenShown<TFrmEditExcel>([](TFrmEditExcel& form) {
        QTest::mouseClick(form.ui().BtnXlsGlobFile, Qt::LeftButton);
        EXPECT_EQ(form.ui().EdtXlsGlobFile->text(), "/srv/mappen/Linie 3.xlsx");
        EXPECT_EQ(form.ui().EdtXlsGlobFile->toolTip(), "/srv/mappen/Linie 3.xlsx");
        QTest::mouseClick(form.ui().BtnCancel, Qt::LeftButton);
    });
    EXPECT_FALSE(ShowEditExcel(env(), *d));
    ASSERT_EQ(picker.asked.size(), 1u);
    // The first request starts on filter 1 of 3.
    EXPECT_EQ(picker.asked[0].filterIndex, 1);
    EXPECT_EQ(picker.asked[0].filters, 3u);
    EXPECT_EQ(d->Settings.ExcelExtIdx, 2) << "kept although the dialog was cancelled";
    // The chosen path, unlike the file type, is dropped by Cancel.
    EXPECT_NE(d->XlsGlobFile, "/srv/mappen/Linie 3.xlsx");

    picker.answer.reset();  // the file dialog is cancelled
    test::whenShown<TFrmEditExcel>([](TFrmEditExcel& form) {
        // A template pick with the cancelled picker: the edit keeps its path.
        QTest::mouseClick(form.ui().BtnXltGlobVorlage, Qt::LeftButton);
        EXPECT_EQ(form.ui().EdtXltGlobVorlage->text(), "/srv/vorlagen/Prüfung.xlt");
        form.ui().RBtXlsGlobFile->click();
        form.ui().CBxZ1S1->click();
        QTest::mouseClick(form.ui().BtnOk, Qt::LeftButton);
    });
    EXPECT_TRUE(ShowEditExcel(env(), *d));
    EXPECT_EQ(picker.asked.back().startDir, "/srv/vorlagen") << "starts in the folder of the template";
    // The second request starts on filter 2, the type kept from the first pick.
    EXPECT_EQ(picker.asked.back().filterIndex, 2);
    EXPECT_FALSE(d->XlsGlobVorlageSlct);
    EXPECT_TRUE(d->Settings.MwXlsColInNum);
    EXPECT_EQ(iniValue("DEFAULT", "MwXlsColInNum"), "1");
    EXPECT_EQ(iniValue("DEFAULT", "ExcelExtIdx"), "2");
}

// Drags a panel by its check box or label with the left button held.
void dragPanel(QWidget* handle, int dy) {
    // Presses 8 pixels in from the left, at half the handle's height.
    const QPoint at(8, handle->height() / 2);
    QTest::mousePress(handle, Qt::LeftButton, {}, at);
    // Four moves with the left button held, each a further quarter of dy; dy = 3 gives offsets of
    // 0, 1, 2 and 3 pixels.
    for (int step = 1; step <= 4; ++step) {
        const QPoint to = at + QPoint(0, dy * step / 4);
        // Built by hand so that each move carries the held left button.
        QMouseEvent move(QEvent::MouseMove, to, handle->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(handle, &move);
    }
    QTest::mouseRelease(handle, Qt::LeftButton, {}, at + QPoint(0, dy));
}

TEST_F(OptionDialogs, DraggingTheDateAboveTheValuePutsItFirst) {
    test::whenShown<TFrmEditZusatzdaten>([](TFrmEditZusatzdaten& form) {
        // Height of one panel, used as the row pitch.
        const int row = form.Panels[0]->height();
        dragPanel(form.ui().CBxZusatzZeit, 3);  // less than 6 pixels: nothing moves
        EXPECT_EQ(form.SortIdx, (tSortIdx{0, 1, 2, 3, 4, 5}));
        EXPECT_TRUE(form.ui().CBxZusatzZeit->isChecked()) << "a short move is still a click";

        // Checked by a click first, so the check after the drag shows whether the drag toggled it.
        form.ui().CBxZusatzDatum->click();
        // Four rows up brings the date panel level with panel 0, and 5 more pixels put it above,
        // as in the DateAboveValue case.
        dragPanel(form.ui().CBxZusatzDatum, -4 * row - 5);
        EXPECT_TRUE(form.ui().CBxZusatzDatum->isChecked()) << "the drag did not toggle it";
        EXPECT_EQ(form.SortIdx, (tSortIdx{1, 2, 3, 4, 0, 5}));
        EXPECT_LT(form.Panels[4]->y(), form.Panels[0]->y());
        QTest::mouseClick(form.ui().BtnOk, Qt::LeftButton);
    });
    EXPECT_TRUE(ShowEditZusatzdaten(env(), *d));
    const tProgramSettings& s = stored();
    EXPECT_TRUE(s.ZusatzDatum);
    EXPECT_EQ(s.ZusatzSortIdx, (tSortIdx{1, 2, 3, 4, 0, 5}));
    // The first item in output order is the date.
    EXPECT_EQ(ItemsInOutputOrder(s.ZusatzSortIdx).front(), kItemDate);
}

TEST_F(OptionDialogs, SoundFilesStartAtTheStoredFileAndAreStored) {
    // The stored end sound, from which the picker is expected to start.
    d->Settings.SignalTonEndWav = "/usr/share/quorix/End.Wav";
    picker.answer = tFileChoice{"/home/op/gong.wav", 1};
    test::whenShown<TFrmEditSounds>([](TFrmEditSounds& form) {
        EXPECT_TRUE(form.ui().EdtMwWav->isReadOnly());
        EXPECT_FALSE(form.ui().EdtEndWav->isReadOnly());
        // Typed text that the picker does not start from, since it starts at the stored file.
        form.ui().EdtEndWav->setText("/tmp/typed.wav");
        QTest::mouseClick(form.ui().BtnEndWav, Qt::LeftButton);
        EXPECT_EQ(form.ui().EdtEndWav->text(), "/home/op/gong.wav");
        form.ui().CBxMwWav->click();
        QTest::mouseClick(form.ui().BtnOk, Qt::LeftButton);
    });
    EXPECT_TRUE(ShowEditSounds(env(), *d));
    ASSERT_EQ(picker.asked.size(), 1u);
    // Folder and file name are split from the stored path, not from the typed one.
    EXPECT_EQ(picker.asked[0].startDir, "/usr/share/quorix");
    EXPECT_EQ(picker.asked[0].fileName, "End.Wav");
    const tProgramSettings& s = stored();
    // CBxMwWav was clicked from on to off.
    EXPECT_FALSE(s.SignalTonMw);
    EXPECT_EQ(s.SignalTonEndWav, "/home/op/gong.wav");
}

TEST_F(OptionDialogs, Screenshots) {
    // Each dialog is built directly, translated with a null language, filled from the settings,
    // saved as an image and checked to fit the work area.
    TFrmEditRF rf(nullptr);
    TranslateSettingsForm(rf, nullptr);
    rf.InitData(d->Settings);
    test::saveScreenshot(rf, "FrmEditRF.png");
    test::ExpectFitsWorkArea(rf, "FrmEditRF");
    TFrmEditCom com(nullptr);
    TranslateSettingsForm(com, nullptr);
    com.InitData(d->Settings);
    test::saveScreenshot(com, "FrmEditCom.png");
    test::ExpectFitsWorkArea(com, "FrmEditCom");
    TFrmEditKeyCode key(nullptr);
    TranslateSettingsForm(key, nullptr);
    key.InitData(d->Settings);
    test::saveScreenshot(key, "FrmEditKeyCode.png");
    test::ExpectFitsWorkArea(key, "FrmEditKeyCode");
    TFrmEditExcel excel(nullptr, picker, d->Settings);
    TranslateSettingsForm(excel, nullptr);
    excel.InitData(tExcelGlobal::Of(*d), d->Settings);
    test::saveScreenshot(excel, "FrmEditExcel.png");
    test::ExpectFitsWorkArea(excel, "FrmEditExcel");
    TFrmEditZusatzdaten items(nullptr);
    TranslateSettingsForm(items, nullptr);
    // A copy with the date first, so the image shows a reordered list and d->Settings is left
    // unchanged.
    tProgramSettings s = d->Settings;
    s.ZusatzSortIdx = {1, 2, 3, 4, 0, 5};
    items.InitData(s);
    test::saveScreenshot(items, "FrmEditZusatzdaten.png");
    test::ExpectFitsWorkArea(items, "FrmEditZusatzdaten");
    TFrmEditSounds sounds(nullptr, picker);
    TranslateSettingsForm(sounds, nullptr);
    sounds.InitData(d->Settings);
    test::saveScreenshot(sounds, "FrmEditSounds.png");
    test::ExpectFitsWorkArea(sounds, "FrmEditSounds");
}

}  // namespace
}  // namespace quorix
