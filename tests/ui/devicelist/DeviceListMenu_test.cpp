// The device list window's menu over the real data module: the settings
// dialogs it opens (the program's own, wired as the program wires them),
// deleting radio devices, the radio button across a station load, the
// autostart entries, the readme and the web page.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/datamodule/TD.h"
#include "engine/settings/Translator.h"
#include "foundation/AutostartLinks.h"
#include "foundation/Clock.h"
#include "foundation/DiagLog.h"
#include "foundation/MessageBoxes.h"
#include "foundation/PgIniFile.h"
#include "foundation/ProgramFolders.h"
#include "foundation/language/LanguageEngine.h"
#include "links/serial/ComPortMapFile.h"
#include "platform/serial/ComPortMap.h"
#include "sim/ftdi/SimFtBus.h"
#include "tests/ui/devicelist/DeviceListFixture.h"
#include "tests/ui/language/LanguageFixture.h"
#include "tests/ui/language/ShippedMultiLang.h"
#include "tests/ui/language/ShippedTranslator.h"
#include "tests/ui/settings/SettingsFixture.h"
#include "ui/app/DeviceListWiring.h"
#include "ui/devicelist/TFrmMainBig.h"
#include "ui/language/TMultiLang.h"
#include "ui/mainwindow/TFrmQuorixMain.h"
#include "ui/runtime/QtMainLoop.h"
#include "ui/settings/TFrmEditBox.h"
#include "ui/settings/TFrmEditCom.h"
#include "ui/settings/TFrmEditExcel.h"
#include "ui/settings/TFrmEditKeyCode.h"
#include "ui/settings/TFrmEditMessplatz.h"
#include "ui/settings/TFrmEditRF.h"
#include "ui/settings/TFrmEditSounds.h"
#include "ui/settings/TFrmEditZusatzdaten.h"
#include "ui/widgets/QtMessageBoxes.h"
#include "ui/widgets/TInfoWind.h"

namespace quorix {
namespace {

using DeviceListMenuTest = test::DeviceListTest;

// Every settings item opens its own dialog of the program, with the
// hardware watch held off while it is open; cancelled, nothing changes.
TEST_F(DeviceListMenuTest, EverySettingsItemOpensItsDialog) {
    auto d = makeD();
    TFrmMainBig w;
    WireDeviceListDialogs(w, {});
    w.FormCreate();
    const auto is = [](auto* typed) { return typed != nullptr; };
    struct Case {
        const char* item;
        std::function<bool(QDialog*)> isItsForm;
    };
    const Case cases[] = {
        {"MItMessplatz", [&](QDialog* f) { return is(dynamic_cast<TFrmEditMessplatz*>(f)); }},
        {"MItFunk", [&](QDialog* f) { return is(dynamic_cast<TFrmEditRF*>(f)); }},
        {"MItCom", [&](QDialog* f) { return is(dynamic_cast<TFrmEditCom*>(f)); }},
        {"MItExcel", [&](QDialog* f) { return is(dynamic_cast<TFrmEditExcel*>(f)); }},
        {"MItTastaturcode", [&](QDialog* f) { return is(dynamic_cast<TFrmEditKeyCode*>(f)); }},
        {"MItZusatzdaten", [&](QDialog* f) { return is(dynamic_cast<TFrmEditZusatzdaten*>(f)); }},
        {"MItBox", [&](QDialog* f) { return is(dynamic_cast<TFrmEditBox*>(f)); }},
        {"MItSignalton", [&](QDialog* f) { return is(dynamic_cast<TFrmEditSounds*>(f)); }},
    };
    const tProgramSettings before = d->Settings;
    // Cancel writes nothing: the program INI and the station file stay
    // byte for byte.
    const std::string ini = dataDir() + "QuorixProf.INI";
    const auto bytes = [](const std::string& file) {
        return std::filesystem::exists(file) ? test::readBytes(file) : std::string("<none>");
    };
    const std::string iniBefore = bytes(ini);
    const std::string stationBefore = bytes(d->Settings.QzcFileName);
    for (const Case& c : cases) {
        bool itsForm = false;
        bool watchHeld = false;
        test::whenShown<QDialog>([&](QDialog& form) {
            itsForm = c.isItsForm(&form);
            watchHeld = !w.DoSrchDevices;
            form.reject();
        });
        action(w, c.item)->trigger();
        EXPECT_TRUE(itsForm) << c.item;
        EXPECT_TRUE(watchHeld) << c.item;
        EXPECT_TRUE(w.DoSrchDevices) << c.item;
        EXPECT_EQ(bytes(ini), iniBefore) << c.item;
        EXPECT_EQ(bytes(d->Settings.QzcFileName), stationBefore) << c.item;
    }
    EXPECT_EQ(d->Messplatz(), 1);
    EXPECT_EQ(d->Settings.ShowCom, before.ShowCom);
    // The check marks show the settings: sounds on, no box active.
    EXPECT_TRUE(action(w, "MItSignalton")->isChecked());
    EXPECT_FALSE(action(w, "MItBox")->isChecked());
}

// A COM number given another device in the COM dialog rebuilds the list,
// as a changed "COM" check box does; a dialog that changed nothing does not.
TEST_F(DeviceListMenuTest, AComDeviceChangedInTheComDialogRebuildsTheList) {
    auto d = makeD();
    TFrmMainBig w;
    w.FormCreate();
    w.GetDevices();
    const auto savedMap = ComPortMap::global().entries();
    std::string device;  // what the operator gives COM 2; empty: nothing
    DeviceListDialogs dialogs;
    dialogs.ShowEditCom = [&] {
        if (device.empty()) return;
        ASSERT_TRUE(WriteComPortEntry(dataDir(), 2, device));
        ReloadComPortMap(dataDir());
    };
    w.setDialogs(std::move(dialogs));
    const auto before = d->Generation();
    action(w, "MItCom")->trigger();
    EXPECT_EQ(d->Generation(), before) << "nothing changed, nothing rebuilt";
    device = "/dev/ttyUSB7";
    action(w, "MItCom")->trigger();
    EXPECT_GT(d->Generation(), before);

    ComPortMap::global().reset();
    for (const auto& [com, path] : savedMap) ComPortMap::global().set(com, path);
}

// The lock disables every item marked for it; the lock and loading stay.
TEST_F(DeviceListMenuTest, TheLockDisablesTheSettingsItems) {
    auto d = makeD();
    d->Settings.IsSuperUser = false;
    TFrmMainBig w;
    w.FormCreate();
    for (const char* locked :
         {"MItSpeichern", "MItSpeichernAls", "MItMessplatz", "MItFunk", "MItCom", "MItExcel",
          "MItTastaturcode", "MItZusatzdaten", "MItBox", "MItAutostart", "MItSignalton", "MItAddAnt",
          "MItAddBThCom", "MItAlleFunkLoeschen", "MItEditieren", "MItFunkLoeschen"})
        EXPECT_FALSE(action(w, locked)->isEnabled()) << locked;
    for (const char* open : {"MItPasswort", "MItLaden", "MItSprache", "MItAktualisieren", "MItInfo"})
        EXPECT_TRUE(action(w, open)->isEnabled()) << open;
}

// Three Bluetooth devices named after their ports, each selected by its
// number when added (the gauge sorts after them): No to "Löschen?" keeps all
// three and the item enabled; Yes deletes the selected one, and the third
// takes the second's port name; its row follows.
TEST_F(DeviceListMenuTest, DeletingTheSelectedRadioDeviceRenamesTheLaterOne) {
    bus.plug("FT000001", "Opto");
    auto d = makeD();
    TFrmMainBig w;
    ScriptedMessageBoxes no(msgbox::kIdNo);
    w.setMessageBoxes(&no);
    w.FormCreate();
    w.GetDevices();
    d->LstDevices.At(0).ViewPos = 100;
    for (int i = 0; i < 3; ++i) {
        action(w, "MItAddBThCom")->trigger();
        const auto& selected = *w.LstViewDevices()[static_cast<std::size_t>(w.SelectedViewDevice)];
        EXPECT_EQ(selected.LstDeviceIndex, i + 1);
        EXPECT_NE(static_cast<std::size_t>(w.SelectedViewDevice), w.LstViewDevices().size() - 1);
    }
    std::vector<std::string> names = rowNames(w);
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.end() - 1),
              (std::vector<std::string>{"RFCOM1", "RFCOM2", "RFCOM3"}));

    // The gauge is no radio device: nothing to delete.
    w.PnlViewSelect(3);
    EXPECT_FALSE(action(w, "MItFunkLoeschen")->isEnabled());
    w.PnlViewSelect(1);  // RFCOM2
    ASSERT_EQ(w.LstViewDevices()[1]->LblName->text(), QStringLiteral("RFCOM2"));
    ASSERT_TRUE(action(w, "MItFunkLoeschen")->isEnabled());
    action(w, "MItFunkLoeschen")->trigger();
    EXPECT_EQ(no.shown.size(), 1u);
    EXPECT_EQ(d->LstDevices.Count(), 4);
    EXPECT_TRUE(action(w, "MItFunkLoeschen")->isEnabled());

    ScriptedMessageBoxes yes(msgbox::kIdYes);
    w.setMessageBoxes(&yes);
    action(w, "MItFunkLoeschen")->trigger();
    ASSERT_EQ(d->LstDevices.Count(), 3);
    names = rowNames(w);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.end() - 1),
              (std::vector<std::string>{"RFCOM1", "RFCOM2"}));
    EXPECT_EQ(d->LstBThComDevices.size(), 2u);
    EXPECT_TRUE(w.DoSrchDevices);

    // All of them: the gauge stays.
    action(w, "MItAlleFunkLoeschen")->trigger();
    EXPECT_EQ(d->LstDevices.Count(), 1);
    EXPECT_EQ(w.LstViewDevices().size(), 1u);
    EXPECT_EQ(d->LstDevices.At(0).InterfaceType_, itFTD2USB);
    d->ClearDevices();
}

// A radio device whose receiver is missing is not added, and the operator
// is told why in a message, not only in the diagnostic log.
TEST_F(DeviceListMenuTest, ARadioDeviceWithoutItsReceiverSaysWhyItIsNotAdded) {
    auto d = makeD();
    TFrmMainBig w;
    ScriptedMessageBoxes boxes;
    w.setMessageBoxes(&boxes);
    w.FormCreate();
    w.GetDevices();
    const int before = d->LstDevices.Count();
    const std::pair<const char*, const char*> cases[] = {
        {"MItAddAnt", "Kein Tarvoplug gefunden!"},
        {"MItAddFM2", "Kein FM2 gefunden!"},
        {"MItAddBlueDat", "Kein blueDAT-Empfänger gefunden!"},
    };
    for (const auto& [item, text] : cases) {
        SCOPED_TRACE(item);
        boxes.shown.clear();
        action(w, item)->trigger();
        EXPECT_EQ(d->LstDevices.Count(), before);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].substr(0, std::string(text).size()), text);
    }
}

// Delete in the active window asks for the selected radio device, as the
// menu item does; on a gauge's row it asks nothing.
TEST_F(DeviceListMenuTest, TheDeleteKeyAsksForTheSelectedRadioDevice) {
    bus.plug("FT000001", "Opto");
    auto d = makeD();
    TFrmMainBig w;
    ScriptedMessageBoxes no(msgbox::kIdNo);
    w.setMessageBoxes(&no);
    w.FormCreate();
    w.GetDevices();
    action(w, "MItAddBThCom")->trigger();
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.PnlViewSelect(0);  // the gauge
    QTest::keyClick(&w, Qt::Key_Delete);
    QCoreApplication::processEvents();
    EXPECT_TRUE(no.shown.empty());
    w.PnlViewSelect(1);
    QTest::keyClick(&w, Qt::Key_Delete);
    // Asked from the main loop, once the key has been delivered.
    EXPECT_TRUE(no.shown.empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(no.shown.size(), 1u);
    EXPECT_EQ(d->LstDevices.Count(), 2);
    d->ClearDevices();
}

// Locked, neither the Delete key nor an addition changes the set, however
// it is asked for.
TEST_F(DeviceListMenuTest, LockedTheDeleteKeyAndAdditionsChangeNothing) {
    bus.plug("FT000001", "Opto");
    auto d = makeD();
    TFrmMainBig w;
    ScriptedMessageBoxes yes(msgbox::kIdYes);
    w.setMessageBoxes(&yes);
    w.FormCreate();
    w.GetDevices();
    action(w, "MItAddBThCom")->trigger();
    ASSERT_EQ(d->LstDevices.Count(), 2);
    d->Settings.IsSuperUser = false;
    w.Menu().EnabMenuItems();
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.PnlViewSelect(1);
    EXPECT_FALSE(action(w, "MItFunkLoeschen")->isEnabled());
    QTest::keyClick(&w, Qt::Key_Delete);
    QCoreApplication::processEvents();
    w.Radio().Delete(false);
    w.Radio().Delete(true);
    for (const tInterfaceType_ kind : {itANT_, itBlueDat, itFM2, itBThCom}) w.Radio().Add(kind);
    EXPECT_TRUE(yes.shown.empty());
    EXPECT_EQ(d->LstDevices.Count(), 2);
    EXPECT_EQ(d->LstBThComDevices.size(), 1u);
    d->ClearDevices();
}

// A station load switches the main window's radio button off while the set
// is rebuilt and on again after, as the operator had it; the radio
// selection the devices start with is the button's.
TEST_F(DeviceListMenuTest, TheRadioButtonShowsTheRadioSelectionAfterALoad) {
    bus.plug("FT000001", "Opto");
    auto d = makeD();
    TFrmMainBig w;
    const std::string file = dataDir() + "station.qzc";
    w.setChooseFile([&](bool) { return QString::fromStdString(file); });
    bool button = true;
    std::vector<bool> switched;
    w.setRadioButton([&] { return button; },
                     [&](bool on) {
                         button = on;
                         switched.push_back(on);
                         d->RfOpenSelected = on;
                     });
    w.FormCreate();
    w.GetDevices();
    action(w, "MItSpeichernAls")->trigger();
    d->RfOpenSelected = false;  // the button is what counts
    action(w, "MItLaden")->trigger();
    EXPECT_EQ(switched, (std::vector<bool>{false, true}));
    EXPECT_TRUE(button);
    EXPECT_TRUE(d->RfOpenSelected);

    button = false;
    switched.clear();
    action(w, "MItLaden")->trigger();
    EXPECT_EQ(switched, (std::vector<bool>{false, false}));
    EXPECT_FALSE(d->RfOpenSelected);
    d->ClearDevices();
}

// The same through the program's own main window, as the program wires it:
// its radio button shows the selection again after the load.
TEST_F(DeviceListMenuTest, TheMainWindowsRadioButtonIsOnAgainAfterALoad) {
    bus.plug("FT000001", "Opto");
    auto d = makeD();
    QtMainLoop loop;
    DiagLog log(systemClock(), [] { return std::string("/nonexistent/"); });
    TFrmQuorixMain main(
        loop, log, [] { return std::unique_ptr<StartupEngine>(); },
        [] { return std::make_unique<DeviceListWindow>(); });
    TFrmMainBig w;
    const std::string file = dataDir() + "station.qzc";
    w.setChooseFile([&](bool) { return QString::fromStdString(file); });
    WireDeviceListDialogs(w, {nullptr, nullptr, nullptr, &main});
    w.FormCreate();
    w.GetDevices();
    action(w, "MItSpeichernAls")->trigger();
    main.BtnRf(true);
    action(w, "MItLaden")->trigger();
    EXPECT_EQ(main.ImgIntfTypeTag, 1);
    EXPECT_TRUE(d->RfOpenSelected);
    main.BtnRf(false);
    action(w, "MItLaden")->trigger();
    EXPECT_EQ(main.ImgIntfTypeTag, 0);
    EXPECT_FALSE(d->RfOpenSelected);
    d->ClearDevices();
}

// The user's autostart folder under `root` for one test: the program's
// folders made there, the environment put back at its end.
struct AutostartFolder {
    explicit AutostartFolder(const std::string& root) {
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) saved = old;
        ::setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        FolderEnvironment env = FolderEnvironment::fromProcess();
        env.commonStartup = root + "/etc-autostart";
        ok = InitProgramFolders(env).ok;
        path = root + "/config/autostart/";
        std::filesystem::create_directories(path);
    }
    ~AutostartFolder() {
        if (saved)
            ::setenv("XDG_CONFIG_HOME", saved->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
    }
    AutostartFolder(const AutostartFolder&) = delete;
    AutostartFolder& operator=(const AutostartFolder&) = delete;

    std::optional<std::string> saved;
    bool ok = false;
    std::string path;
};

// The autostart items write XDG autostart entries: "Minimiert" starts the
// program with AT, "Desktop" with A, none leaves the " Init" entry with I.
// A window made later reads the check marks from the entry.
TEST_F(DeviceListMenuTest, AutostartItemsWriteTheDesktopEntries) {
    const AutostartFolder folder(dir.path());
    ASSERT_TRUE(folder.ok);
    const std::string& autostart = folder.path;
    test::writeBytes(autostart + "QuorixStd.desktop", "[Desktop Entry]\nType=Application\nExec=x\n");

    auto d = makeD();
    const auto args = [](const std::string& name) {
        std::string a = "<none>";
        return AutostartLinkExists(name, a) ? a : std::string("<none>");
    };
    {
        TFrmMainBig w;
        w.setProgramFile("/opt/quorix/QuorixProf");
        w.FormCreate();
        EXPECT_FALSE(std::filesystem::exists(autostart + "QuorixStd.desktop"));
        EXPECT_FALSE(action(w, "MItAutostart")->isChecked());

        action(w, "MItMinimiert")->trigger();
        EXPECT_EQ(args("QuorixProf"), "AT");
        EXPECT_EQ(args("QuorixProf Init"), "<none>");
        EXPECT_TRUE(action(w, "MItAutostart")->isChecked());

        action(w, "MItDesktop")->trigger();
        EXPECT_EQ(args("QuorixProf"), "A");
        EXPECT_FALSE(action(w, "MItMinimiert")->isChecked());

        action(w, "MItDesktop")->trigger();  // off again
        EXPECT_EQ(args("QuorixProf"), "<none>");
        EXPECT_EQ(args("QuorixProf Init"), "I");
        EXPECT_FALSE(action(w, "MItAutostart")->isChecked());

        action(w, "MItMinimiert")->trigger();
    }
    TFrmMainBig again;
    again.setProgramFile("/opt/quorix/QuorixProf");
    again.FormCreate();
    EXPECT_TRUE(action(again, "MItAutostart")->isChecked());
    EXPECT_TRUE(action(again, "MItMinimiert")->isChecked());
    EXPECT_FALSE(action(again, "MItDesktop")->isChecked());
}

// An entry that cannot be written (a stale folder blocks the file's
// replacement) is said to the operator, and the marks show what the entries
// on disk do at login: here the older "Desktop" entry, which stays.
TEST_F(DeviceListMenuTest, AnAutostartEntryNotWrittenIsSaidAndTheMarksShowTheDisk) {
    const AutostartFolder folder(dir.path());
    ASSERT_TRUE(folder.ok);
    const std::string& autostart = folder.path;

    auto d = makeD();
    ScriptedMessageBoxes boxes;
    TFrmMainBig w;
    w.setMessageBoxes(&boxes);
    w.setProgramFile("/opt/quorix/QuorixProf");
    w.FormCreate();
    action(w, "MItDesktop")->trigger();
    ASSERT_TRUE(action(w, "MItAutostart")->isChecked());
    ASSERT_TRUE(boxes.shown.empty());

    const std::string entry = autostart + "QuorixProf.desktop";
    std::filesystem::create_directory(entry + ".tmp~");
    action(w, "MItMinimiert")->trigger();
    std::string args;
    ASSERT_TRUE(AutostartLinkExists("QuorixProf", args));
    EXPECT_EQ(args, "A");
    EXPECT_TRUE(action(w, "MItAutostart")->isChecked());
    EXPECT_TRUE(action(w, "MItDesktop")->isChecked());
    EXPECT_FALSE(action(w, "MItMinimiert")->isChecked());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].find("Datei nicht gespeichert!"), std::string::npos) << boxes.shown[0];
    EXPECT_NE(boxes.shown[0].find(entry), std::string::npos) << boxes.shown[0];

    // Switched off, the " Init" entry cannot be written either: the entry
    // that starts the program stays, and so do its marks.
    std::filesystem::create_directory(autostart + "QuorixProf Init.desktop.tmp~");
    boxes.shown.clear();
    action(w, "MItDesktop")->trigger();
    ASSERT_TRUE(AutostartLinkExists("QuorixProf", args));
    EXPECT_EQ(args, "A");
    EXPECT_FALSE(AutostartLinkExists("QuorixProf Init", args));
    EXPECT_TRUE(action(w, "MItAutostart")->isChecked());
    EXPECT_TRUE(action(w, "MItDesktop")->isChecked());
    EXPECT_EQ(boxes.shown.size(), 1u);
}

// Without the data module (it could not be made) an entry not written is
// still said in the operator's language, the system's own text as it is.
TEST_F(DeviceListMenuTest, AnAutostartEntryNotWrittenWithoutTheDataModuleIsSaidInTheOperatorsLanguage) {
    const AutostartFolder folder(dir.path());
    ASSERT_TRUE(folder.ok);
    ASSERT_FALSE(DExists());
    test::ShippedMultiLang languages("English");
    ScriptedMessageBoxes boxes;
    TFrmMainBig w;
    w.setMessageBoxes(&boxes);
    w.setMultiLang(&languages.multiLang);
    w.setProgramFile("/opt/quorix/QuorixProf");
    w.FormCreate();
    const std::string entry = folder.path + "QuorixProf.desktop";
    std::filesystem::create_directory(entry + ".tmp~");
    action(w, "MItDesktop")->trigger();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].rfind("File not saved!\n" + entry + "\n", 0), 0u) << boxes.shown[0];
    EXPECT_NE(boxes.shown[0].find("\ncannot create "), std::string::npos) << boxes.shown[0];
}

// Switched on while the entry that starts the program cannot be written:
// the " Init" entry stays (the new entry is made before the old one goes),
// so the login still runs the program's first-start step.
TEST_F(DeviceListMenuTest, AnAutostartTurnedOnThatFailsKeepsTheInitEntry) {
    const AutostartFolder folder(dir.path());
    ASSERT_TRUE(folder.ok);
    auto d = makeD();
    ScriptedMessageBoxes boxes;
    TFrmMainBig w;
    w.setMessageBoxes(&boxes);
    w.setProgramFile("/opt/quorix/QuorixProf");
    w.FormCreate();
    action(w, "MItDesktop")->trigger();
    action(w, "MItDesktop")->trigger();  // off: the " Init" entry
    std::string args;
    ASSERT_TRUE(AutostartLinkExists("QuorixProf Init", args));
    ASSERT_FALSE(AutostartLinkExists("QuorixProf", args));

    std::filesystem::create_directory(folder.path + "QuorixProf.desktop.tmp~");
    action(w, "MItMinimiert")->trigger();
    EXPECT_EQ(boxes.shown.size(), 1u);
    EXPECT_FALSE(AutostartLinkExists("QuorixProf", args));
    ASSERT_TRUE(AutostartLinkExists("QuorixProf Init", args)) << "a failed turn-on left no entry";
    EXPECT_EQ(args, "I");
    EXPECT_FALSE(action(w, "MItAutostart")->isChecked());
    EXPECT_FALSE(action(w, "MItMinimiert")->isChecked());
}

// The readme of the program folder, else the one in its Setup folder; the
// web page; both through the desktop's opener. A readme in neither place is
// said, in the operator's language.
TEST_F(DeviceListMenuTest, ReadmeAndWebPageGoToTheDesktopOpener) {
    test::EnglishTranslator english;
    translator = &english.translator;
    QtMessageBoxes operatorBoxes(&english.translator);
    auto d = makeD();
    TFrmMainBig w;
    w.setMessageBoxes(&operatorBoxes);
    w.setProgramDir(programDir());
    std::vector<QUrl> opened;
    w.setOpenUrl([&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    w.FormCreate();
    {
        test::MessageBoxReader reader;
        action(w, "MItLiesmich")->trigger();
        EXPECT_EQ(reader.texts, std::vector<std::string>{"Cannot be opened:\n" + programDir() +
                                                         "Liesmich.txt\nFile not found"});
        EXPECT_TRUE(opened.empty());
    }
    std::filesystem::create_directories(programDir() + "Setup");
    test::writeBytes(programDir() + "Setup/Liesmich.txt", "Lies mich");
    action(w, "MItLiesmich")->trigger();
    test::writeBytes(programDir() + "Liesmich.txt", "Lies mich");
    action(w, "MItLiesmich")->trigger();
    action(w, "MItWebzugang")->trigger();
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(QString::fromStdString(programDir() + "Setup/Liesmich.txt")));
    EXPECT_EQ(opened[1], QUrl::fromLocalFile(QString::fromStdString(programDir() + "Liesmich.txt")));
    EXPECT_EQ(opened[2], QUrl(QString::fromLatin1(TFrmMainBig::kWebAddress)));
    EXPECT_EQ(opened[2].scheme(), QStringLiteral("https"));
}

// The readme item names the file of the language chosen at the last start,
// before any language change.
TEST_F(DeviceListMenuTest, TheReadmeFollowsTheLanguageOfTheLastStart) {
    for (const auto& [language, readme] :
         {std::pair{"English", "readme.txt"}, std::pair{"Deutsch", "liesmich.txt"}}) {
        SCOPED_TRACE(language);
        test::ShippedMultiLang languages(language);
        auto d = makeD();
        TFrmMainBig w;
        w.setMultiLang(&languages.multiLang);
        w.FormCreate();
        EXPECT_EQ(action(w, "MItLiesmich")->text(), QString::fromLatin1(readme));
    }
}

// The readme item of the built program's folder, in each shipped language:
// its file is there and is opened, and it says where the data folder and the
// help pages are.
TEST_F(DeviceListMenuTest, TheProgramFolderHasTheReadmeOfEachLanguage) {
    for (const auto& [language, readme, dataFolder] :
         {std::tuple{"English", "readme.txt", "Data folder"},
          std::tuple{"Deutsch", "liesmich.txt", "Datenordner"}}) {
        SCOPED_TRACE(language);
        test::ShippedMultiLang languages(language);
        ScriptedMessageBoxes boxes;
        auto d = makeD();
        TFrmMainBig w;
        w.setMultiLang(&languages.multiLang);
        w.setMessageBoxes(&boxes);
        w.setProgramDir(QUORIX_PROGRAM_DIR);
        std::vector<QUrl> opened;
        w.setOpenUrl([&](const QUrl& url) {
            opened.push_back(url);
            return true;
        });
        w.FormCreate();
        action(w, "MItLiesmich")->trigger();
        EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.front();
        const std::string file = std::string(QUORIX_PROGRAM_DIR) + readme;
        ASSERT_EQ(opened, std::vector<QUrl>{QUrl::fromLocalFile(QString::fromStdString(file))});
        std::ifstream in(file, std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_NE(text.find(dataFolder), std::string::npos);
        EXPECT_NE(text.find("Documents/QuorixProf/"), std::string::npos);
        EXPECT_NE(text.find("Help/Quorix_EN/"), std::string::npos);
        EXPECT_NE(text.find("Help/Quorix_DE/"), std::string::npos);
    }
}

// A "?" whose help page (context 66048, the device list's) is not in the
// program folder says so, in the operator's language.
TEST_F(DeviceListMenuTest, AHelpPageThatIsNotThereIsSaid) {
    test::EnglishTranslator english;
    translator = &english.translator;
    QtMessageBoxes operatorBoxes(&english.translator);
    messageBoxes = &operatorBoxes;
    auto d = makeD();
    TFrmMainBig w;
    w.FormCreate();
    auto* help = w.findChild<QToolButton*>(QStringLiteral("ImgHelp"));
    ASSERT_NE(help, nullptr);
    test::MessageBoxReader reader;
    help->click();
    EXPECT_EQ(reader.texts, std::vector<std::string>{"Cannot be opened:\n" + programDir() +
                                                     "Help/Quorix_EN/" + "66048" + ".html\nFile not found"});
}

// "Sprache": the language dialog of the language engine; the window takes
// the new language, and the readme item names the file of that language.
TEST_F(DeviceListMenuTest, TheLanguageItemChangesTheLanguageAndTheReadme) {
    test::ShippedMultiLang languages;
    TMultiLang& multiLang = languages.multiLang;
    auto d = makeD();
    TFrmMainBig w;
    w.setMultiLang(&multiLang);
    w.FormCreate();
    QMenu* settings = w.findChild<QMenu*>(QStringLiteral("MItEinstellungen"));
    const auto choose = [&](const char* language) {
        test::whenShown<TMultiLang>([language](TMultiLang& dialog) {
            dialog.CBx->setCurrentIndex(dialog.CBx->findText(QString::fromLatin1(language)));
            QTest::mouseClick(dialog.BtnOk, Qt::LeftButton);
        });
        action(w, "MItSprache")->trigger();
    };
    choose("English");
    EXPECT_EQ(multiLang.LngName(), "English");
    EXPECT_EQ(action(w, "MItLiesmich")->text(), QStringLiteral("readme.txt"));
    EXPECT_EQ(settings->title(), QStringLiteral("&Settings"));
    choose("Deutsch");
    EXPECT_EQ(action(w, "MItLiesmich")->text(), QStringLiteral("liesmich.txt"));
    EXPECT_EQ(settings->title(), QStringLiteral("&Einstellungen"));
    EXPECT_TRUE(w.DoSrchDevices);
}

// The USB count's hint names the kinds; without a blue-DAT receiver it
// names the service that keeps one to itself, when that runs, wholly in the
// operator's language.
TEST_F(DeviceListMenuTest, TheUsbHintNamesTheServiceThatKeepsTheReceiver) {
    bus.plug("FT000001", "Opto");
    for (const auto& [language, service] :
         {std::pair{"Deutsch", "0 Wexelplug (Dienst \"MDM Service\" beenden)\n0 FM2"},
          std::pair{"English", "0 Wexelplug (Stop the service \"MDM Service\")\n0 FM2"}}) {
        SCOPED_TRACE(language);
        test::ShippedMultiLang languages(language);
        auto d = makeD();
        TFrmMainBig w;
        w.setMultiLang(&languages.multiLang);
        w.FormCreate();
        w.GetDevices();
        auto* count = w.findChild<QLabel*>(QStringLiteral("LblUSB"));
        ASSERT_NE(count, nullptr);
        EXPECT_EQ(count->text(), QStringLiteral("1"));
        EXPECT_TRUE(count->toolTip().startsWith(QStringLiteral("1 FTDI\n0 Tarvoplug\n0 Wexelplug\n")));
        EXPECT_EQ(count->toolTip().indexOf(QStringLiteral("MDM Service")), -1);
        d->MdmServiceRunning = true;
        w.RefreshUSBCount();
        EXPECT_NE(count->toolTip().indexOf(QString::fromUtf8(service)), -1) << count->toolTip().toStdString();
        d->ClearDevices();
    }
}

// The diagnostic item shows only when the program says so, and shows the
// diagnostic window.
TEST_F(DeviceListMenuTest, TheDiagnosticItemShowsTheDiagnosticWindow) {
    auto d = makeD();
    TFrmMainBig w;
    QWidget diag;
    w.setDiagWindow(&diag);
    w.FormCreate();
    EXPECT_FALSE(action(w, "MItDiagnose")->isVisible());
    w.SetDiagnoseMenuVisible(true);
    EXPECT_TRUE(action(w, "MItDiagnose")->isVisible());
    action(w, "MItDiagnose")->trigger();
    EXPECT_TRUE(diag.isVisible());
}

// "Aktualisieren": the waiting notice shows while the set is rebuilt and
// stays at least three ticks of its one-second timer after it.
TEST_F(DeviceListMenuTest, TheRebuildNoticeStaysThreeSecondsAtLeast) {
    bus.plug("FT000001", "Opto");
    auto d = makeD();
    QtMainLoop loop;
    const test::ShippedTranslator german;
    InfoWindows info(loop, systemClock(), german);
    TFrmMainBig w;
    w.setInfoWindows(&info);
    w.FormCreate();
    w.GetDevices();
    action(w, "MItAktualisieren")->trigger();
    ASSERT_TRUE(info.InfoWindActive());
    // In the operator's language.
    test::expectWhatAPersonChecks(*info.InfoWind());
    EXPECT_TRUE(w.ConfigInfoVisible);
    EXPECT_FALSE(w.WaitForStartReady) << "the rebuild has ended";
    EXPECT_TRUE(w.TimerInfo.isActive());
    EXPECT_EQ(w.LstViewDevices().size(), 1u);
    w.TimerInfoTimer();
    w.TimerInfoTimer();
    EXPECT_TRUE(info.InfoWindActive());
    w.TimerInfoTimer();
    EXPECT_FALSE(w.ConfigInfoVisible);
    EXPECT_FALSE(w.TimerInfo.isActive());
    EXPECT_EQ(info.InfoCount(), 0);

    // A rebuild while the notice shows holds it once, not twice.
    w.ShowConfigInfo();
    w.ShowConfigInfo();
    EXPECT_EQ(info.InfoCount(), 1);
    w.WaitForStartReady = false;
    for (int i = 0; i < 3; ++i) w.TimerInfoTimer();
    EXPECT_EQ(info.InfoCount(), 0);
    d->ClearDevices();
}

}  // namespace
}  // namespace quorix
