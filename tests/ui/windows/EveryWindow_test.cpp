// Every window of the program in each shipped language, as the language
// engine translates it: the main window, the device list window with its
// rows, the device settings dialog with every tab and the parameter page of
// every gauge family, every settings dialog, the info sheets, the
// radio-connect hint, the About window, the language dialog and the message
// boxes. No text an operator sees may still be a
// source text ("~") or be in the other language where the shown one has an
// entry. Each window's picture goes to build/<preset>/screenshots/<en|de>/.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTabWidget>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "engine/device/Device.h"
#include "engine/outputs/ExcelOutput.h"
#include "engine/outputs/TextFileOutput.h"
#include "foundation/DiagLog.h"
#include "foundation/FakeClock.h"
#include "foundation/MessageBoxes.h"
#include "foundation/ProgramFolders.h"
#include "links/fm2/FM2Device.h"
#include "links/serial/ComPortMapFile.h"
#include "sim/fm2/SimFm2Transceiver.h"
#include "sim/spreadsheet/FakeSpreadsheet.h"
#include "tests/ui/devicedialog/EditDeviceDialogFixture.h"
#include "tests/ui/devicedialog/ParamPagesRig.h"
#include "tests/ui/language/LanguageFixture.h"
#include "tests/ui/settings/SettingsFixture.h"
#include "tests/ui/support/ScreenChecks.h"
#include "tests/ui/windows/VisibleTexts.h"
#include "ui/devicedialog/sections/DeviceHeader.h"
#include "ui/devicelist/DeviceTypePictures.h"
#include "ui/devicelist/TFrmMainBig.h"
#include "ui/language/LanguageTranslator.h"
#include "ui/language/TMultiLang.h"
#include "ui/mainwindow/TFrmFunkConnect.h"
#include "ui/mainwindow/TFrmInfo.h"
#include "ui/mainwindow/TFrmInfoMsg.h"
#include "ui/mainwindow/TFrmQuorixMain.h"
#include "ui/settings/SettingsDialogEnv.h"
#include "ui/settings/TFrmEditBox.h"
#include "ui/settings/TFrmEditCom.h"
#include "ui/settings/TFrmEditExcel.h"
#include "ui/settings/TFrmEditKeyCode.h"
#include "ui/settings/TFrmEditMessplatz.h"
#include "ui/settings/TFrmEditRF.h"
#include "ui/settings/TFrmEditSounds.h"
#include "ui/settings/TFrmEditZusatzdaten.h"
#include "ui/settings/TFrmHinweis.h"
#include "ui/settings/TFrmPW.h"
#include "ui/settings/TFrmSlctDataDir.h"
#include "ui/startup/StartupEngine.h"
#include "ui/widgets/QtMessageBoxes.h"
#include "ui/widgets/TFrmDiag.h"
#include "ui/widgets/TInfoWind.h"
#include "ui_DeviceHeader.h"

namespace quorix::test {
namespace {

using namespace std::chrono_literals;

struct Language {
    const char* name;  // the language file's
    const char* code;  // the screenshot folder's
};

// The window shown, its texts checked against the shipped files and its
// picture saved under the language's folder. `asTheyStand`: texts the
// window shows unchanged in every language.
void CheckShown(QWidget& w, const QString& name, const ShippedLanguages& shipped, const Language& language,
                const std::set<QString>& asTheyStand = {}) {
    SCOPED_TRACE(name.toStdString());
    w.show();
    QApplication::processEvents();
    std::vector<VisibleText> texts = VisibleTexts(w);
    std::erase_if(texts, [&](const VisibleText& t) { return asTheyStand.contains(t.text); });
    for (const std::string& fault : shipped.Faults(texts, language.name))
        ADD_FAILURE() << name.toStdString() << ": " << fault;
    // No text cut off without a mark, no control outside its window.
    expectWhatAPersonChecks(w);
    const QString dir = QStringLiteral(QUORIX_LANGUAGE_SCREENSHOT_DIR "/") + QLatin1String(language.code);
    ASSERT_TRUE(QDir().mkpath(dir));
    EXPECT_TRUE(w.grab().save(dir + "/" + name + ".png")) << name.toStdString();
}

class EveryWindow : public EditDeviceDialogTest, public ::testing::WithParamInterface<Language> {
  protected:
    EveryWindow() {
        folders.copyShipped("Deutsch");
        folders.copyShipped("English");
        writeBytes(folders.dir.file("Personal"), "");
        multiLang.DoInit();
        multiLang.TranslateAll(GetParam().name);
    }

    // The station, its data module speaking the language: every kind of
    // wired row, an ANT gauge, an FM2 radio gauge, a request key on "Page Up".
    TD& Station() {
        bus.plug("FT000001", "KZ-I");
        bus.plug("FT000002", "Opto Duplex");
        bus.plug("FT000003", "25GXu");
        fm2 = SimFm2Transceiver::attach(bus.plug("FT000004", "ELIAS FM2"));
        fm2->addTransmitter("A17");
        tDataModuleEnv e = radioEnv();
        e.ftBus = &bus;
        e.loop = &qtLoop;
        e.translator = &translator;
        e.blueDatLibraryFile = QUORIX_BLUEDAT_SIM_FILE;
        e.spreadsheet = &office;
        e.messageBoxes = &boxes;
        e.boxPortFolder = dataDir() + "ports";
        com12 = {1};
        writeFile(dataDir() + "Default.xlt", "");
        d = std::make_unique<TD>(e);
        d->SetMessplatz(kMessplatz);
        d->ebCreateLibrary();
        EXPECT_TRUE(qtLoop.pumpUntil([&] { return d->EliasBlueDatLib()->ReceiverCount() > 0; }, 8s));
        d->GetDevices(true, true, true, false, true, true, false);
        EXPECT_TRUE(qtLoop.pumpUntil([&] { return d->LstFM2Transceivers[0]->IsOpen(); }, 8s));
        EXPECT_TRUE(d->CreateNewFM2Device());
        tDevice& radio = d->LstDevices.At(d->LstDevices.Count() - 1);
        radio.FM2Device->Id = "A17";
        radio.DeviceName = "A17";
        radio.RequestTimeout = 30;
        radio.Binding(dfAnforder).Fkt = affKeyb;
        radio.Binding(dfAnforder).TasteKeyb = 14;
        fm2Gauge = radio.LstDeviceIndex;
        EXPECT_TRUE(d->CreateNewAntDevice()) << d->LastCreateError;
        d->LstDevices.At(d->LstDevices.Count() - 1).DoReadFirmware = false;
        // A row of each other link kind: a blue-DAT gauge, a steute foot
        // switch (its receiver missing) and a Bluetooth modem.
        EXPECT_TRUE(d->CreateNewBlueDatDevice()) << d->LastCreateError;
        EXPECT_TRUE(d->CreateNewSteuteDevice(0x101)) << d->LastCreateError;
        EXPECT_TRUE(d->CreateNewBThComDevice()) << d->LastCreateError;
        // The RS-232 gauge as a gauge of its description: its row shows the
        // composite request text with the key's name.
        tDevice& keyed = d->LstDevices.At(rs232Gauge());
        keyed.Binding(dfAnforder).Fkt = affKeyb;
        keyed.Binding(dfAnforder).TasteKeyb = 13;
        return *d;
    }

    // The window's texts checked and its picture saved.
    void Check(QWidget& w, const QString& name) {
        CheckShown(w, name, shipped, GetParam());
        ++checked;
    }

    // A modal window, checked once it shows (and by `more`) and then closed.
    template <typename T>
    void CheckModal(const QString& name, const std::function<void()>& open,
                    const std::function<void(T&)>& more = {}) {
        bool seen = false;
        whenShown<T>([&](T& w) {
            seen = true;
            Check(w, name);
            if (more) more(w);
            w.done(QDialog::Rejected);
        });
        open();
        EXPECT_TRUE(seen) << name.toStdString() << " did not show";
    }

    LanguageFolders folders;
    tLanguageEngine engine{folders.places()};
    TMultiLang multiLang{engine};
    const tLanguageTranslator translator{engine};
    const ShippedLanguages shipped;
    std::shared_ptr<SimFm2Transceiver> fm2;
    // The operator's spreadsheet application, in memory.
    FakeSpreadsheet office;
    int fm2Gauge = -1;
    int checked = 0;
};

// The program's engine as far as the main window's start asks it: the
// operator's language.
class SpeakingEngine final : public StartupEngine {
  public:
    explicit SpeakingEngine(const tTranslator& translator) : translator_(translator) {}
    const tTranslator& Translator() const override { return translator_; }

  private:
    const tTranslator& translator_;
};

TEST_P(EveryWindow, MainWindowSplashAndLanguageDialog) {
    DiagLog log(systemClock(), [] { return std::string("/nonexistent/"); });
    TFrmDiag diag;
    TFrmQuorixMain window(
        qtLoop, log, [this] { return std::make_unique<SpeakingEngine>(translator); },
        [] { return std::make_unique<DeviceListWindow>(); });
    window.setDiagWindow(&diag);
    window.setMultiLang(&multiLang);
    const std::string root = folders.dir.path() + "/";
    window.formCreate({}, {root, root + "old.INI", root + "p/Q.INI", root + "q/Q.INI"}, {});
    window.TimerFirstMessage.stop();
    window.LblDev->show();  // the blinking hint, caught while it shows
    Check(window, "main-window");
    ASSERT_NE(ShownSplash(), nullptr);
    Check(*ShownSplash(), "splash");
    CloseFrmInfo();
    Check(multiLang, "language-dialog");
    Check(diag, "diagnostic-window");
}

TEST_P(EveryWindow, SmallWindows) {
    TD& td = Station();
    for (int sheet : {0, 1, 2})
        CheckModal<TFrmInfoMsg>(QStringLiteral("info-sheet-%1").arg(sheet),
                                [&] { ShowInfoMsg(nullptr, translator, sheet); });
    FakeClock aboutClock;
    CheckModal<tFrmInfo>("about", [&] { ShowFrmInfo(nullptr, false, translator, "1.0.0.0", aboutClock); });

    // The radio-connect hint as the header of the device settings dialog
    // shows it when a new request time-out goes to the FM2 transmitter.
    DeviceTypePictures pictures;
    pictures.LoadDeviceTypes(td.ProgramFolder());
    EditDeviceContext ctx;
    tDevice& radio = td.LstDevices.At(fm2Gauge);
    ctx.Device = &radio;
    ctx.DeviceIndex = fm2Gauge;
    ctx.RequestTypeNone = [] { return false; };
    ctx.RequestTimeoutText = [&] { return td.TicksToTimeString(90000); };
    {
        DeviceHeader header(td, pictures);
        header.InitData(ctx);
        ctx.Init = false;
        CheckModal<TFrmFunkConnect>("radio-connect", [&] { header.SendRequestTimeout(); });
        header.Closing(ctx, false);
    }

    // The notice of finished measurements, with a gauge that finished.
    TFrmHinweis notice(nullptr, &multiLang, [&](int index) -> std::optional<std::string> {
        return td.LstDevices.At(index).DeviceName;
    });
    notice.AddMsgDevice(0);
    notice.DoShow();
    Check(notice, "measurement-finished");
    notice.BtnOkClick();

    InfoWindows info(qtLoop, clock, translator);
    info.ShowInfo(0, "FrmMainBig", "", "~Bitte warten.", "", 0);
    ASSERT_NE(info.InfoWind(), nullptr);
    Check(*info.InfoWind(), "info-window");
    info.RemoveAllInfo();
}

TEST_P(EveryWindow, MessageBoxes) {
    QtMessageBoxes boxes(&translator);
    CheckModal<QMessageBox>("message-box-yes-no-cancel",
                            [&] { boxes.MsgBox(0, "", "~Hinweis", "", msgbox::kYesNoCancel); });
    CheckModal<QMessageBox>("message-box-ok-cancel",
                            [&] { boxes.MsgBox(0, "", "~Ungültiger Barcode:", "4711", msgbox::kOkCancel); });
}

// What the operator sees when something failed: the device list's rows of
// a text file that could not be written and of a call the office refused,
// the box of a file not saved and the box of a general spreadsheet error.
// The reasons are in the language of the screen, only the system's own
// error texts and paths stand as they are.
TEST_P(EveryWindow, FailureScreens) {
    TD& td = Station();
    const auto deliver = [&](int device) {
        tDevice& g = td.LstDevices.At(device);
        g.ActMesswertStr = "1.5";
        td.SendNewMw(device);
    };
    // Two gauges writing text files: one outside the folders text files may
    // go to, one whose folder is missing.
    const int outside = rs232Gauge();
    td.LstDevices.At(outside).MwZielAppl = zaText;
    td.LstDevices.At(outside).MwTxtZielFile = "/etc/quorix.txt";
    int missing = -1;
    for (int i = 0; i < td.LstDevices.Count() && missing < 0; ++i)
        if (i != outside && i != fm2Gauge && td.LstDevices.At(i).IsGauge()) missing = i;
    ASSERT_GE(missing, 0);
    td.LstDevices.At(missing).MwZielAppl = zaText;
    td.LstDevices.At(missing).MwTxtZielFile = "DAT/gone/q.txt";
    // A spreadsheet gauge whose new workbook the office refuses.
    tDevice& radio = td.LstDevices.At(fm2Gauge);
    radio.MwZielAppl = zaExcel;
    radio.MwXlsZielVorlageSlct = true;
    radio.MwXlsZielVorlage = dataDir() + "Default.xlt";
    office.failNext(FakeSpreadsheetFault::Open);
    for (const int device : {outside, missing, fm2Gauge}) deliver(device);

    TFrmMainBig w;
    w.setMultiLang(&multiLang);
    w.setProgramDir(programDir());
    w.FormCreate();
    w.ActualizeViewDevices();
    for (const int device : {outside, missing, fm2Gauge}) {
        w.RefreshErrorMsg(device, device == fm2Gauge ? kErrExcel : kErrTextFile);
        EXPECT_FALSE(td.LstDevices.At(device).GetErrorTxt().empty())
            << device << " " << td.LstDevices.At(device).DeviceName;
    }
    w.resize(900, 600);
    Check(w, "device-list-failures");

    // The station file cannot be written: its box.
    std::filesystem::create_directories(td.Settings.QzcFileName + ".tmp~");
    boxes.shown.clear();
    EXPECT_FALSE(td.SaveQzcToIni(false));
    std::filesystem::remove_all(td.Settings.QzcFileName + ".tmp~");
    ASSERT_EQ(boxes.shown.size(), 1u);
    QtMessageBoxes shown(&translator);
    // A box without a title of its own has the program's name, as it stands.
    const QString testName = QApplication::applicationName();
    QApplication::setApplicationName(QStringLiteral("Quorix professional"));
    CheckModal<QMessageBox>("message-box-file-not-saved", [&] { shown.ShowMsgDlg(boxes.shown[0]); });
    // A general error of the spreadsheet output, as the main window shows it.
    td.ExcelOutput().SendMwToExcelIncomeInspect(td.LstDevices.At(fm2Gauge), fm2Gauge);
    ASSERT_FALSE(td.ErrorTxt.empty());
    CheckModal<QMessageBox>("message-box-spreadsheet-error", [&] { shown.ShowMsgDlg(td.ErrorTxt); });

    // The part number chosen for a gauge type cannot be kept: the program
    // INI cannot be read (a folder stands where it belongs).
    const std::string iniBackup = td.IniName() + ".kept";
    std::filesystem::rename(td.IniName(), iniBackup);
    std::filesystem::create_directory(td.IniName());
    boxes.shown.clear();
    EXPECT_FALSE(td.WritePartNumberIdx("Calvex 3", 1));
    std::filesystem::remove_all(td.IniName());
    std::filesystem::rename(iniBackup, td.IniName());
    ASSERT_EQ(boxes.shown.size(), 1u);
    CheckModal<QMessageBox>("message-box-part-number-not-saved", [&] { shown.ShowMsgDlg(boxes.shown[0]); });

    // PORTS.INI cannot be looked up in its folder (a link that loops), as
    // the COM settings' OK says it.
    const std::string loop = dataDir() + "loop";
    std::filesystem::create_directory_symlink(loop, loop);
    ComPortMapRefusal why;
    EXPECT_FALSE(WriteComPortEntry(loop, 1, "/dev/ttyUSB7", &why));
    std::filesystem::remove(loop);
    CheckModal<QMessageBox>("message-box-ports-ini-not-looked-up",
                            [&] { shown.ShowMsgDlg(td.SaveFailureText(PortsIniPath(loop), why)); });

    // The registrar of the COM numbers cannot be started (not installed).
    td.ComPorts.ComDBStr = "00,00,00,00";
    td.Settings.VirtualCom[0] = 23;
    td.Settings.VirtualComActive[0] = true;
    boxes.shown.clear();
    td.CreateBoxes(true);
    td.DestroyBoxes(false);
    ASSERT_EQ(boxes.shown.size(), 1u);
    CheckModal<QMessageBox>("message-box-registrar-not-started", [&] { shown.ShowMsgDlg(boxes.shown[0]); });
    QApplication::setApplicationName(testName);
}

// What the device list says where the data module could not be made: an
// autostart entry that cannot be written.
TEST_P(EveryWindow, FailureScreensWithoutTheDataModule) {
    ASSERT_FALSE(DExists());
    std::optional<std::string> configHome;
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) configHome = old;
    ::setenv("XDG_CONFIG_HOME", (folders.dir.path() + "/config").c_str(), 1);
    FolderEnvironment environment = FolderEnvironment::fromProcess();
    environment.commonStartup = folders.dir.path() + "/etc-autostart";
    ASSERT_TRUE(InitProgramFolders(environment).ok);
    const std::string autostart = folders.dir.path() + "/config/autostart/";
    std::filesystem::create_directories(autostart + "QuorixProf.desktop.tmp~");

    TFrmMainBig w;
    w.setMultiLang(&multiLang);
    w.setMessageBoxes(&boxes);
    w.setProgramFile("/opt/quorix/QuorixProf");
    w.FormCreate();
    boxes.shown.clear();
    w.findChild<QAction*>(QStringLiteral("MItDesktop"))->trigger();
    if (configHome)
        ::setenv("XDG_CONFIG_HOME", configHome->c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    ASSERT_EQ(boxes.shown.size(), 1u);
    QtMessageBoxes shown(&translator);
    const QString testName = QApplication::applicationName();
    QApplication::setApplicationName(QStringLiteral("Quorix professional"));
    CheckModal<QMessageBox>("message-box-autostart-not-saved", [&] { shown.ShowMsgDlg(boxes.shown[0]); });
    QApplication::setApplicationName(testName);
}

// The accelerator of a menu text: the letter after its "&", folded.
QChar AcceleratorOf(const QString& text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&')) continue;
        if (text[i + 1] != QLatin1Char('&')) return text[i + 1].toLower();
        ++i;  // "&&" is a "&" shown
    }
    return {};
}

// No two items of one menu (the bar's menus, and each menu's items) share
// an accelerator: Alt and the letter reach one item.
void ExpectAcceleratorsUnique(const QList<QAction*>& items, const QString& menu) {
    std::map<QChar, QString> taken;
    for (const QAction* a : items) {
        if (a->isSeparator() || !a->isVisible()) continue;
        const QChar key = AcceleratorOf(a->text());
        if (key.isNull()) continue;
        const auto [at, fresh] = taken.emplace(key, a->text());
        EXPECT_TRUE(fresh) << menu.toStdString() << ": \"" << a->text().toStdString() << "\" and \""
                           << at->second.toStdString() << "\" share Alt+" << QString(key).toStdString();
        if (a->menu()) ExpectAcceleratorsUnique(a->menu()->actions(), a->text());
    }
}

TEST_P(EveryWindow, DeviceListWithRowsOfEveryKind) {
    TD& td = Station();
    TFrmMainBig w;
    w.setMultiLang(&multiLang);
    w.setProgramDir(programDir());
    w.FormCreate();
    // The station built its set already: the window shows its rows.
    w.ActualizeViewDevices();
    std::set<tInterfaceType_> kinds;
    for (const auto& row : w.LstViewDevices())
        kinds.insert(td.LstDevices.At(row->LstDeviceIndex).InterfaceType_);
    EXPECT_EQ(kinds,
              (std::set<tInterfaceType_>{itRS232, itFTD2USB, itANT_, itFM2, itBlueDat, itSteute, itBThCom}));
    w.resize(900, 600);
    Check(w, "device-list");
    // The English menus were made for English: the German ones are the
    // program's own texts as they stand.
    if (std::string(GetParam().name) == "English") {
        const auto* bar = w.findChild<QMenuBar*>();
        ASSERT_NE(bar, nullptr);
        ExpectAcceleratorsUnique(bar->actions(), QStringLiteral("menu bar"));
    }
}

// Each column title of the box dialog stands over its column: it begins
// where the column's controls of every box begin.
void ExpectHeadersOverTheirColumns(TFrmEditBox& form) {
    const auto left = [&](const char* name) {
        const auto* w = form.findChild<QWidget*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w ? w->mapTo(&form, QPoint(0, 0)).x() : -1;
    };
    const std::pair<const char*, const char*> columns[] = {{"LblHeadBox", "LblBox"},
                                                           {"LblHeadPort", "CBxVirtualCom"},
                                                           {"LblHeadActive", "CBxActive"},
                                                           {"LblHeadType", "CBxBoxType"},
                                                           {"LblHeadSwitch", "CBxAnforderSwitch"}};
    for (const auto& [head, column] : columns)
        for (int box = 0; box < 8; ++box)
            EXPECT_EQ(left(head), left((std::string(column) + std::to_string(box)).c_str()))
                << head << " over " << column << box;
}

TEST_P(EveryWindow, EverySettingsDialog) {
    TD& td = Station();
    tSettingsDialogEnv env;
    env.lang = &multiLang;
    env.boxes = &boxes;
    CheckModal<TFrmEditCom>("settings-com", [&] { ShowEditCom(env, td); });
    CheckModal<TFrmEditExcel>("settings-excel", [&] { ShowEditExcel(env, td); });
    CheckModal<TFrmEditKeyCode>("settings-keycode", [&] { ShowEditKeyCode(env, td); });
    CheckModal<TFrmEditMessplatz>("settings-station", [&] { ShowEditMessplatz(env, td); });
    CheckModal<TFrmEditRF>("settings-radio", [&] { ShowEditRF(env, td); });
    CheckModal<TFrmEditSounds>("settings-sounds", [&] { ShowEditSounds(env, td); });
    CheckModal<TFrmEditZusatzdaten>("settings-extra-data", [&] { ShowEditZusatzdaten(env, td); });
    CheckModal<TFrmEditBox>(
        "settings-box", [&] { ShowEditBox(env, td); }, ExpectHeadersOverTheirColumns);
    CheckModal<TFrmPW>("settings-code-word", [&] { ShowPW(env, td); });
    CheckModal<TFrmSlctDataDir>("settings-data-folder", [&] { ShowSlctDataDir(env, false); });
}

TEST_P(EveryWindow, DeviceSettingsDialogWithEveryTab) {
    TD& td = Station();
    EditDeviceEnv env;
    env.lang = &multiLang;
    env.boxes = &boxes;
    for (const int device : {0, td.LstDevices.Count() - 1}) {
        bool seen = false;
        whenShown<TFrmEditDevice>([&](TFrmEditDevice& f) {
            seen = true;
            for (QTabWidget* tabs : f.findChildren<QTabWidget*>()) {
                if (!tabs->isVisibleTo(&f)) continue;
                for (int i = 0; i < tabs->count(); ++i) {
                    if (!tabs->isTabVisible(i) || !tabs->isTabEnabled(i)) continue;
                    tabs->setCurrentIndex(i);
                    Check(
                        f,
                        QStringLiteral("device-dialog-%1-%2").arg(device).arg(tabs->widget(i)->objectName()));
                }
            }
            f.reject();
        });
        ShowEditDevice(td, device, env);
        EXPECT_TRUE(seen);
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, EveryWindow,
                         ::testing::Values(Language{"English", "en"}, Language{"Deutsch", "de"}),
                         [](const ::testing::TestParamInfo<Language>& info) {
                             return std::string(info.param.name);
                         });

// The device-parameter page of every gauge family as the device settings
// dialog shows it: the page translated with the dialog's form when it is
// made, then filled from a simulated gauge of its family, its texts through
// the translator. Every tab inside a page is looked at, and every label's
// text must fit it.
class EveryParamPage : public ParamPagesRig, public ::testing::WithParamInterface<Language> {
  protected:
    EveryParamPage() {
        folders.copyShipped("Deutsch");
        folders.copyShipped("English");
        multiLang.DoInit();
        multiLang.TranslateAll(GetParam().name);
        SetTranslator(&translator);
        Made = [this](ParamPages& made) {
            // The dialog translates its form with the pages inside it; the
            // stand-in carries the form's name, whose block the texts use.
            QWidget dialog;
            dialog.setObjectName(QStringLiteral("FrmEditDevice"));
            for (ParamTab tab : kParamTabs) made.Page(tab)->setParent(&dialog);
            multiLang.TranslateForm(dialog);
            for (ParamTab tab : kParamTabs) made.Page(tab)->setParent(nullptr);
        };
    }

    // The page, and each tab of the tab widgets inside it, in turn.
    // `gaugeWords`: the page's lock boxes carry the gauge's own menu words,
    // shown as they stand in every language.
    void CheckPage(ParamPage& shown, const QString& gauge, bool gaugeWords = false) {
        shown.resize(shown.sizeHint().expandedTo(QSize(680, 400)));
        std::set<QString> asTheyStand;
        if (gaugeWords)
            for (const QCheckBox* box : shown.findChildren<QCheckBox*>())
                if (box->property("Tag").isValid()) asTheyStand.insert(box->text());
        QString fileName = gauge;
        fileName.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
        fileName.remove(QRegularExpression(QStringLiteral("-$")));
        const QString name = QStringLiteral("param-%1-%2").arg(shown.objectName(), fileName);
        const auto checkOne = [&](const QString& shot) {
            CheckShown(shown, shot, shipped, GetParam(), asTheyStand);
            SCOPED_TRACE(shot.toStdString());
            ExpectNoLabelsOverlap(shown, shot);
        };
        const QList<QTabWidget*> inner = shown.findChildren<QTabWidget*>();
        if (inner.isEmpty()) checkOne(name);
        for (QTabWidget* tabs : inner) {
            if (!tabs->isVisibleTo(&shown)) continue;
            const int was = tabs->currentIndex();
            for (int i = 0; i < tabs->count(); ++i) {
                if (!tabs->isTabVisible(i) || !tabs->isTabEnabled(i)) continue;
                tabs->setCurrentIndex(i);
                checkOne(name + "-" + tabs->objectName() + "-" + QString::number(i));
            }
            tabs->setCurrentIndex(was);
        }
    }

    // No two labels a person sees lie over one another (the mm and the
    // inch label share their place; only one of them may show).
    static void ExpectNoLabelsOverlap(const QWidget& shown, const QString& name) {
        const auto visible = [&](const QLabel* l) { return l->isVisibleTo(&shown) && !l->text().isEmpty(); };
        const QList<QLabel*> labels = shown.findChildren<QLabel*>();
        for (qsizetype i = 0; i < labels.size(); ++i)
            for (qsizetype j = i + 1; j < labels.size(); ++j) {
                const QLabel* a = labels[i];
                const QLabel* b = labels[j];
                if (a->parentWidget() != b->parentWidget() || !visible(a) || !visible(b)) continue;
                EXPECT_FALSE(a->geometry().intersects(b->geometry()))
                    << name.toStdString() << ": " << a->objectName().toStdString() << " \""
                    << a->text().toStdString() << "\" lies over " << b->objectName().toStdString() << " \""
                    << b->text().toStdString() << "\"";
            }
    }

    LanguageFolders folders;
    tLanguageEngine engine{folders.places()};
    TMultiLang multiLang{engine};
    const tLanguageTranslator translator{engine};
    const ShippedLanguages shipped;
};

TEST_P(EveryParamPage, OfEveryGaugeFamily) {
    struct Family {
        std::vector<ParamGauge::Item> items;
        const char* type;
        int descrId;
    };
    const Family families[] = {
        {ParamGauge::SimpleFamily(), "Varlo 57HKR", 15},
        {ParamGauge::ExtendedFamily(3, false, true, false), "Tremosal 61HKR", 15},
        {ParamGauge::Hkr730(), "Bolvane 730HKR", 10},
        {ParamGauge::Roughness(5), "Rivulan H 520", 15},
        {ParamGauge::ExtendedFamily(3, true, true, true), "Brakenol 3485R (Touch)", 15},
        {ParamGauge::ExtendedFamily(3, true, true, false), "Tremosal 861HKR", 15},
        {ParamGauge::Amplifier(), "Vastigon K7305", 15},
    };
    for (const Family& f : families) {
        SCOPED_TRACE(f.type);
        Gauge(f.items, f.type, f.descrId);
        ASSERT_TRUE(Open());
        CheckPage(*page, QString::fromLatin1(f.type));
    }
    // The generic page (radio gauges of the other families) filled with the
    // last simple read, and the page of an old firmware.
    Gauge(ParamGauge::SimpleFamily(), "Varlo 57HKR");
    ASSERT_TRUE(Open());
    ParamPage& generic = *pages->Page(ParamTab::Erweitert);
    generic.Refresh(0, 0);
    CheckPage(generic, QStringLiteral("generic"), true);
    CheckPage(*pages->Page(ParamTab::NotSupported), QStringLiteral("old-firmware"));
    // The other pages as they show before their first reading has come.
    for (ParamTab tab : kParamTabs) {
        if (tab == ParamTab::Erweitert57HKR || tab == ParamTab::Erweitert) continue;
        ParamPage& unread = *pages->Page(tab);
        unread.show();
        ExpectNoLabelsOverlap(unread, unread.objectName() + QStringLiteral(" before reading"));
        unread.hide();
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, EveryParamPage,
                         ::testing::Values(Language{"English", "en"}, Language{"Deutsch", "de"}),
                         [](const ::testing::TestParamInfo<Language>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace quorix::test
