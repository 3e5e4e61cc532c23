// The station file as the operator keeps it: the device list window's
// "Speichern", "Speichern als" and "Laden" over the real data module, the
// real device settings dialog opened from the window's menu, and the program
// INI that names the station file for the next start.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/datamodule/TD.h"
#include "foundation/MessageBoxes.h"
#include "foundation/PgIniFile.h"
#include "tests/foundation/TempDir.h"
#include "tests/ui/devicelist/DeviceListFixture.h"
#include "tests/ui/settings/SettingsFixture.h"
#include "ui/devicedialog/TFrmEditDevice.h"
#include "ui/devicelist/TFrmMainBig.h"

namespace quorix {
namespace {

namespace fs = std::filesystem;

class StationFileMenuTest : public test::DeviceListTest {
  protected:
    StationFileMenuTest() { messageBoxes = &boxes; }

    // The window as the program wires it: the edit item opens the real
    // device settings dialog; the file dialogs choose `chosen`.
    void MakeWindow(TFrmMainBig& w, TD& d) {
        w.setChooseFile([this](bool) { return QString::fromStdString(chosen); });
        w.setShowEditDevice([&w, &d, this](int device) {
            EditDeviceEnv env;
            env.owner = &w;
            env.boxes = &boxes;
            ShowEditDevice(d, device, env);
        });
        w.FormCreate();
        w.GetDevices();
    }
    // Renames the first row's gauge in the device settings dialog, opened
    // from the menu, and confirms with OK.
    void RenameInTheDialog(TFrmMainBig& w, const QString& name) {
        test::whenShown<TFrmEditDevice>([name](TFrmEditDevice& f) {
            auto* edit = f.findChild<QLineEdit*>(QStringLiteral("EdtdeviceName"));
            auto* ok = f.findChild<QPushButton*>(QStringLiteral("BtnOk"));
            ASSERT_NE(edit, nullptr);
            ASSERT_NE(ok, nullptr);
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, name);
            QTest::mouseClick(ok, Qt::LeftButton);
        });
        w.PnlViewSelect(0);
        action(w, "MItEditieren")->trigger();
    }
    // The station file the program INI names for the next start.
    std::string StationOfTheNextStart() const {
        tPgIniFile ini(dataDir() + "QuorixProf.INI");
        const std::string name = ini.ReadString("DEFAULT", "QzcFileName", "<none>");
        ini.DiscardChanges();
        return name;
    }
    // The window made and shown over the station, its gauge named "Bore
    // gauge", and the station saved with "Speichern als" as line4.qzc.
    void ShowAndSaveAsLine4(TFrmMainBig& w, TD& d) {
        MakeWindow(w, d);
        w.show();
        chosen = dataDir() + "line4.qzc";
        d.LstDevices.At(0).DeviceName = "Bore gauge";
        action(w, "MItSpeichernAls")->trigger();
    }
    std::vector<std::string> Names(const TFrmMainBig& w) const { return rowNames(w); }
    void ExpectTheLoadRefused(const std::function<void(const std::string&)>& unreadable,
                              const std::string& reason);

    ScriptedMessageBoxes boxes;
    std::string chosen;
};

// The dialog's OK changes the running gauge; the station file on disk stays
// what was saved until "Speichern". A rebuild keeps the change (the running
// settings go through the temporary station file), and "Laden" brings back
// the file as it was saved.
TEST_F(StationFileMenuTest, TheDialogsOkChangesTheRunningGaugeAndOnlyASaveTheFile) {
    bus.plug("FT000001", "Opto");
    auto d = makeD();
    TFrmMainBig w;
    ShowAndSaveAsLine4(w, *d);
    const std::string saved = test::readBytes(chosen);
    ASSERT_FALSE(saved.empty());

    RenameInTheDialog(w, QStringLiteral("Depth gauge"));
    EXPECT_EQ(d->LstDevices.At(0).DeviceName, "Depth gauge");
    EXPECT_EQ(test::readBytes(chosen), saved) << "the dialog's OK wrote the station file";
    action(w, "MItAktualisieren")->trigger();
    EXPECT_EQ(Names(w), std::vector<std::string>{"Depth gauge"}) << "a rebuild keeps the running settings";
    EXPECT_EQ(test::readBytes(chosen), saved);

    action(w, "MItLaden")->trigger();
    EXPECT_EQ(Names(w), std::vector<std::string>{"Bore gauge"});

    RenameInTheDialog(w, QStringLiteral("Depth gauge"));
    action(w, "MItSpeichern")->trigger();
    QCoreApplication::processEvents();
    action(w, "MItLaden")->trigger();
    EXPECT_EQ(Names(w), std::vector<std::string>{"Depth gauge"});
    EXPECT_TRUE(boxes.shown.empty()) << testing::PrintToString(boxes.shown);
    d->ClearDevices();
}

// "Speichern als" to a file that cannot be written: the operator is told
// (naming that file, not the temporary one beside it), and the station file
// stays the one there was: the caption, the program INI and the next start.
// A later OK in the device settings dialog makes no file either.
TEST_F(StationFileMenuTest, AFailedSaveAsKeepsTheStationFileThereWas) {
    bus.plug("FT000001", "Opto");
    auto d = makeD();
    TFrmMainBig w;
    ShowAndSaveAsLine4(w, *d);
    const QString caption = w.windowTitle();
    ASSERT_NE(caption.indexOf(QStringLiteral("(line4.qzc)")), -1) << caption.toStdString();
    ASSERT_EQ(StationOfTheNextStart(), chosen);

    // The write goes through a temporary file beside the target; a folder
    // in its place makes it fail, whatever the rights of the user.
    const std::string blocked = dataDir() + "line5.qzc";
    fs::create_directory(blocked + ".tmp~");
    chosen = blocked;
    boxes.shown.clear();
    action(w, "MItSpeichernAls")->trigger();
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes.shown.size(), 1u) << testing::PrintToString(boxes.shown);
    EXPECT_EQ(boxes.shown[0].rfind("Datei nicht gespeichert!\n" + blocked + "\n", 0), 0u) << boxes.shown[0];
    EXPECT_EQ(boxes.shown[0].find(".tmp~"), std::string::npos) << boxes.shown[0];
    EXPECT_EQ(d->Settings.QzcFileName, dataDir() + "line4.qzc");
    EXPECT_EQ(w.windowTitle(), caption);
    EXPECT_EQ(StationOfTheNextStart(), dataDir() + "line4.qzc");

    // The folder gone, the dialog's OK makes no station file of the name.
    fs::remove(blocked + ".tmp~");
    RenameInTheDialog(w, QStringLiteral("Depth gauge"));
    EXPECT_FALSE(fs::exists(blocked));
    d->ClearDevices();
}

// "Laden" of a station file that cannot be read is said as a failed save
// is, and the station that runs stays: its gauges' settings, the file's
// name, the caption and the program INI. `unreadable` makes the file so.
void StationFileMenuTest::ExpectTheLoadRefused(const std::function<void(const std::string&)>& unreadable,
                                               const std::string& reason) {
    bus.plug("FT000001", "Opto");
    auto d = makeD();
    TFrmMainBig w;
    ShowAndSaveAsLine4(w, *d);
    const QString caption = w.windowTitle();

    const std::string file = dataDir() + "other.qzc";
    unreadable(file);
    chosen = file;
    boxes.shown.clear();
    action(w, "MItLaden")->trigger();
    ASSERT_EQ(boxes.shown.size(), 1u) << testing::PrintToString(boxes.shown);
    EXPECT_EQ(boxes.shown[0].rfind("Datei nicht geladen!\n" + file + "\n", 0), 0u) << boxes.shown[0];
    EXPECT_NE(boxes.shown[0].find(reason), std::string::npos) << boxes.shown[0];
    ASSERT_EQ(d->LstDevices.Count(), 1);
    EXPECT_EQ(d->LstDevices.At(0).DeviceName, "Bore gauge");
    EXPECT_EQ(d->Settings.QzcFileName, dataDir() + "line4.qzc");
    EXPECT_EQ(w.windowTitle(), caption);
    EXPECT_EQ(StationOfTheNextStart(), dataDir() + "line4.qzc");
    d->ClearDevices();
}

// A folder where the file should be: no user reads it as a file.
TEST_F(StationFileMenuTest, AStationFileThatIsAFolderIsNotLoaded) {
    ExpectTheLoadRefused([](const std::string& file) { fs::create_directory(file); },
                         "kann nicht gelesen werden");
}

// A file of mode 0000 (another user's file of mode 0600 on a share).
TEST_F(StationFileMenuTest, AStationFileWithoutReadRightIsNotLoaded) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads a file of any mode: this needs a user who is not root";
    const std::string file = dataDir() + "other.qzc";
    ExpectTheLoadRefused(
        [](const std::string& f) {
            test::writeBytes(f, "[DEFAULT]\r\nShowCom1=0\r\n");
            fs::permissions(f, fs::perms::none);
        },
        "kann nicht geöffnet werden");
    fs::permissions(file, fs::perms::owner_all);
}

// The station file's folder missing at the start (a share not yet mounted):
// this run uses the data folder's DEFAULT.QZC and says so once; saves write
// the station to that file, but the program INI keeps the operator's choice,
// which the next start with the folder back uses again. A file the operator
// chooses in this run replaces the choice.
TEST_F(StationFileMenuTest, AStationFileOnAShareNotMountedIsKeptForTheNextStart) {
    bus.plug("FT000001", "Opto");
    const std::string share = dir.path() + "/share/";
    const std::string mine = share + "Line.qzc";
    const std::string fallback = dataDir() + "DAT/DEFAULT.QZC";
    test::writeBytes(dataDir() + "QuorixProf.INI", "[DEFAULT]\r\nQzcFileName=" + mine + "\r\n");
    {
        auto d = makeD();
        ASSERT_EQ(boxes.shown.size(), 1u) << testing::PrintToString(boxes.shown);
        EXPECT_EQ(boxes.shown[0], "Nicht erreichbar (Ordner fehlt):\n" + mine +
                                      "\nIn diesem Programmlauf gilt:\n" + fallback +
                                      "\nDie Einstellung bleibt für den nächsten Start erhalten.");
        EXPECT_EQ(d->Settings.QzcFileName, fallback);
        TFrmMainBig w;
        MakeWindow(w, *d);
        d->LstDevices.At(0).DeviceName = "Bore gauge";
        action(w, "MItSpeichern")->trigger();
        QCoreApplication::processEvents();
        EXPECT_TRUE(fs::exists(fallback));
        // What a settings dialog's OK does.
        ASSERT_TRUE(d->SaveToIni());
        EXPECT_EQ(StationOfTheNextStart(), mine);
        EXPECT_EQ(boxes.shown.size(), 1u) << "said once";
        d->ClearDevices();
    }

    // Mounted again: the next start has the operator's file.
    fs::create_directories(share);
    boxes.shown.clear();
    {
        auto d = makeD();
        EXPECT_TRUE(boxes.shown.empty()) << testing::PrintToString(boxes.shown);
        EXPECT_EQ(d->Settings.QzcFileName, mine);
    }

    // Gone again, and this time the operator saves the station as the
    // data folder's file on purpose: that is the choice now.
    fs::remove_all(share);
    {
        auto d = makeD();
        TFrmMainBig w;
        MakeWindow(w, *d);
        chosen = fallback;
        action(w, "MItSpeichernAls")->trigger();
        QCoreApplication::processEvents();
        EXPECT_EQ(StationOfTheNextStart(), fallback);
        d->ClearDevices();
    }
}

}  // namespace
}  // namespace quorix
