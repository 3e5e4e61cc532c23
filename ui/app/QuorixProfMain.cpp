// QuorixProf: one instance per user, the main and diagnostic windows, the
// start steps and the message loop. What the windows work with is made in
// ProgramEngine (the data module), KeyboardOutputSink (typing into the
// display) and the settings room's TFrmSlctDataDir (the first start's question).

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/datamodule/TD.h"
#include "foundation/CodePage.h"
#include "foundation/DiagLog.h"
#include "foundation/FormatSettings.h"
#include "foundation/ProgramFolders.h"
#include "foundation/language/LanguageEngine.h"
#include "links/serial/ComPortMapFile.h"
#include "platform/ftdi/LibFtdiBus.h"
#ifdef QUORIX_HAVE_UNO
#include "platform/spreadsheet/ThreadedSpreadsheetHost.h"
#include "platform/spreadsheet/uno/UnoSpreadsheetHost.h"
#endif
#include "platform/display/DisplayWait.h"
#include "ui/app/DataModuleEngine.h"
#include "ui/app/DeviceListWiring.h"
#include "ui/app/KeyboardOutputSink.h"
#include "ui/app/ProgramEngine.h"
#include "ui/devicedialog/EditDeviceDialogs.h"
#include "ui/devicedialog/TFrmEditDevice.h"
#include "ui/devicelist/TFrmMainBig.h"
#include "ui/language/LanguageTranslator.h"
#include "ui/language/TMultiLang.h"
#include "ui/mainwindow/SpreadsheetWaitPump.h"
#include "ui/mainwindow/TFrmQuorixMain.h"
#include "ui/runtime/LogindPowerSource.h"
#include "ui/runtime/QtMainLoop.h"
#include "ui/runtime/SingleInstance.h"
#include "ui/runtime/TerminationSignals.h"
#include "ui/settings/FinishedDevices.h"
#include "ui/settings/TFrmHinweis.h"
#include "ui/settings/TFrmSlctDataDir.h"
#include "ui/startup/CommandLineSwitches.h"
#include "ui/widgets/QtMessageBoxes.h"
#include "ui/widgets/TFrmDiag.h"
#include "ui/widgets/TInfoWind.h"

using namespace quorix;
using namespace std::chrono_literals;

namespace {

// How long a display that does not answer at once is waited for: a loaded X
// server, or a login whose display comes up after the autostart entry ran.
constexpr auto kDisplayWait = 8s;

std::vector<std::string> Arguments(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return args;
}

// Qt tries its X display once and, when it does not answer, aborts the
// program with a core. The display is waited for here first; when it never
// answers the program says so and ends. Gives the exit status when the
// program is to end, nothing when it goes on.
std::optional<int> AwaitDisplay(int argc, char** argv) {
    const std::optional<std::string> name = XDisplayQtWillOpen(
        std::getenv("QT_QPA_PLATFORM"), std::getenv("WAYLAND_DISPLAY"), std::getenv("DISPLAY"));
    if (!name) return std::nullopt;
    const std::string shown = name->empty() ? std::string("DISPLAY is not set") : *name;
    if (WaitForXDisplay(*name, kDisplayWait, 250ms, [&] {
            std::fprintf(stderr, "QuorixProf: waiting for the display %s\n", shown.c_str());
        }))
        return std::nullopt;

    // A second start needs no window: it only asks the running instance to
    // come to the front, which works without a display.
    {
        QCoreApplication core(argc, argv);
        SingleInstance instance(SingleInstance::defaultRuntimeDir());
        if (instance.acquire() == SingleInstance::Role::Second) {
            instance.askFirstToRaise();
            return 0;
        }
    }
    const std::string text = "no display could be reached: " + shown;
    std::fprintf(stderr, "QuorixProf: %s\n", text.c_str());
    // The log file is written when the switch asks for it, as at any time.
    if (parseCommandLine(Arguments(argc, argv)).DiagLog &&
        InitProgramFolders(FolderEnvironment::fromProcess()).ok) {
        FrmDiag().DoLog = true;
        FrmDiag().AddLog(text);
        FrmDiag().flushLog(2000ms);
    }
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (const std::optional<int> rc = AwaitDisplay(argc, argv)) return *rc;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorix professional"));

    // Watched from the start, so a termination at any point ends the program
    // through the same orderly path.
    bool ended = false;
    TFrmQuorixMain* mainWindowPtr = nullptr;
    TerminationSignals signalWatch([&](int) {
        if (mainWindowPtr) mainWindowPtr->endSession();
        // An open question would refuse to close and so keep the program
        // alive; it goes unanswered instead.
        for (int i = 0; i < 8; ++i) {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog) break;
            dialog->reject();
        }
        ended = true;
        QCoreApplication::quit();
    });

    SingleInstance instance(SingleInstance::defaultRuntimeDir());
    const SingleInstance::Role role = instance.acquire();
    if (role == SingleInstance::Role::Second) {
        // No window and no message: the running instance comes to the front.
        instance.askFirstToRaise();
        return 0;
    }

    selectAnsiCodePageFromEnvironment();
    setFormatSettings(formatSettingsFromEnvironment());
    const FolderInitResult folders = InitProgramFolders(FolderEnvironment::fromProcess());
    if (!folders.ok) {
        ShowMsgDlg(nullptr, folders.message);
        return folders.exitCode;
    }
    if (role == SingleInstance::Role::Unguarded)
        qWarning("QuorixProf runs without the single-instance guard: %s", qPrintable(instance.lastError()));

    const CommandLineSwitches switches = parseCommandLine(Arguments(argc, argv));

    QtMainLoop loop;
    const KeyboardOutputSink keyboardSink;
    // The hardware and the spreadsheet application the data module works
    // with; they outlive the window and so the data module.
    LibFtdiBus ftBus;
    // Made before the spreadsheet host, which waits through it.
    SpreadsheetWaitPump spreadsheetWait;
#ifdef QUORIX_HAVE_UNO
    ThreadedSpreadsheetHost spreadsheet{std::make_shared<UnoSpreadsheetHost>(UnoOfficeOptions{})};
    spreadsheet.setWait(&spreadsheetWait);
#endif
    // The language engine: the main window reads the language once the data
    // folder is known; the data module's texts go through it as well.
    tLanguageEngine language(tLanguagePlaces::FromProcess());
    const tLanguageTranslator translator(language);
    TMultiLang multiLang(language);
    TFrmQuorixMain* window = nullptr;
    // Failures the operator must see (a file that could not be saved), in
    // the operator's language.
    QtMessageBoxes messageBoxes(&translator);
#ifdef QUORIX_HAVE_UNO
    SpreadsheetHost* spreadsheetHost = &spreadsheet;
#else
    SpreadsheetHost* spreadsheetHost = nullptr;
#endif
    const ProgramParts parts{&loop, &ftBus, spreadsheetHost, &translator, &messageBoxes, switches.OnlyInit};
    const auto makeEngine = [&] { return makeProgramEngine(window->poster(), parts); };
    // Suspend and resume of the machine, as the login manager announces
    // them; it outlives the window that handles them.
    LogindPowerSource powerSource(QDBusConnection::systemBus(), FrmDiag());
    // The device list window, made at the first start step, once the data
    // folder and the language are known; its menu opens the settings
    // dialogs and switches the main window's radio button.
    TFrmDiag* diagWindowPtr = nullptr;
    const auto makeDeviceList = [&]() -> std::unique_ptr<DeviceListWindow> {
        auto big = std::make_unique<TFrmMainBig>();
        big->setMultiLang(&multiLang);
        big->setIniName(&GetUserIniName);
        big->setProgramDir(Folders().ProgramPath);
        big->setMessageBoxes(&messageBoxes);
        big->setDiagWindow(diagWindowPtr);
        WireDeviceListDialogs(*big, {&multiLang, &messageBoxes, nullptr, window});
        // The device settings dialog opens from a row (the lock is checked
        // by the window); "please wait" shows over the device list window.
        big->setShowEditDevice([&, owner = big.get()](int device) {
            if (!DExists() || !window) return;
            EditDeviceEnv env;
            env.owner = owner;
            env.lang = &multiLang;
            env.boxes = &messageBoxes;
            env.info = &window->infoWindows();
            env.iniName = &GetUserIniName;
            env.pictures = &owner->Pictures();
            for (const auto& row : owner->LstViewDevices())
                if (row->LstDeviceIndex == device) env.rowPicture = row->ImgIntfType;
            ShowEditDevice(D(), device, env);
        });
        big->FormCreate();
        return big;
    };
    // The main window forwards its messages to the device settings dialog
    // while one is open, and drops the edited device's values meanwhile; it
    // outlives the main window.
    EditDeviceDialogs editDeviceDialogs([&]() -> InfoWindows& { return window->infoWindows(); });
    TFrmQuorixMain mainWindow(loop, FrmDiag(), makeEngine, makeDeviceList);
    mainWindow.setRadioDialogs(editDeviceDialogs);
    mainWindow.setSpreadsheetWait(spreadsheetWait);
    window = &mainWindow;
    mainWindow.setMultiLang(&multiLang);
    mainWindow.setTranslator(translator);
    TFrmDiag diagWindow;
    diagWindowPtr = &diagWindow;
    mainWindow.setDiagWindow(&diagWindow);
    mainWindow.setPlaceIni(&GetUserIniName);
    diagWindow.setPlaceIni(&GetUserIniName);
    FrmDiag().attachWindow(loop, diagWindow);

    mainWindow.setPowerSource(powerSource);
    // The hint that names the devices whose measurement finished; it lives
    // as long as the main window and names a device by the data module's list.
    TFrmHinweis frmHinweis(&mainWindow, &multiLang, [](int index) -> std::optional<std::string> {
        if (!DExists() || index >= D().LstDevices.Count()) return std::nullopt;
        return FinishedDeviceName(D().LstDevices.At(index));
    });
    mainWindow.setMeasureEndNotice(frmHinweis);

    mainWindowPtr = &mainWindow;
    mainWindow.setOnClosed([&] {
        ended = true;
        QCoreApplication::quit();
    });
    instance.setOnRaise([&] { mainWindow.bringToFront(); });
    // Anything else that ends the application (the desktop's session manager
    // at the end of the session) ends it as the session's end does, while
    // the display is still there: workers stopped, ports closed, the station
    // kept in its temporary file.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [&] {
        if (!ended && mainWindowPtr) mainWindowPtr->endSession();
    });

    const DataFolderPaths paths{Folders().ProgramPath, Folders().IniName, GetPersonalIniName(),
                                GetPublicIniName()};
    try {
        // The first start asks where the data goes; the language is not read
        // yet then, so the question shows its German texts.
        mainWindow.formCreate(switches, paths, [&](bool currentlyPublic) -> std::optional<bool> {
            return ShowSlctDataDir({nullptr, &multiLang, nullptr}, currentlyPublic, Folders().PersonalDir,
                                   Folders().PublicDir);
        });
    } catch (const std::exception& e) {
        // The program does not go on with a half-made main window.
        ShowMsgDlg(nullptr, e.what());
        mainWindowPtr = nullptr;
        FrmDiag().detachWindow();
        return 1;
    }
    // The data folder is known now: COM numbers map to the ports its
    // PORTS.INI names before any device is looked for.
    if (!LoadComPortMap()) FrmDiag().AddLog("PORTS.INI could not be read; no COM number stands for a device");
    // Told to end while the data folder was asked for: no window any more.
    if (!ended) mainWindow.show();

    // The first start steps may run while the start-up settles.
    loop.pumpUntil([&] { return ended; }, 2000ms);
    const int rc = ended ? 0 : QApplication::exec();
    mainWindowPtr = nullptr;
    FrmDiag().detachWindow();
    return rc;
}
