#include "ui/app/Program.h"

#include <QApplication>
#include <QCoreApplication>
#include <exception>
#include <filesystem>

#include "engine/datamodule/TD.h"
#include "foundation/CodePage.h"
#include "foundation/DiagLog.h"
#include "foundation/FormatSettings.h"
#include "foundation/ProgramFolders.h"
#include "links/serial/ComPortMapFile.h"
#include "platform/display/SessionDisplay.h"
#include "ui/app/DeviceListWiring.h"
#include "ui/app/ProgramEngine.h"
#include "ui/devicedialog/TFrmEditDevice.h"
#include "ui/devicelist/TFrmMainBig.h"
#include "ui/runtime/ToolkitDisplayLoss.h"
#include "ui/settings/FinishedDevices.h"
#include "ui/settings/TFrmSlctDataDir.h"
#include "ui/widgets/TInfoWind.h"

namespace quorix {

using namespace std::chrono_literals;

Program::Program(QApplication& app, std::vector<std::string> arguments)
    : app_(app),
      arguments_(std::move(arguments)),
      end_([] { QCoreApplication::quit(); }),
      signalWatch_([this](int) { end_.onSignal(); }),
      instance_(SingleInstance::defaultRuntimeDir(), SingleInstance::sessionName()) {}

Program::~Program() = default;

int Program::run() {
    if (const std::optional<int> rc = claimInstance()) return *rc;
    if (const std::optional<int> rc = prepareFolders()) return *rc;
    Parts& parts = parts_.emplace(parseCommandLine(arguments_));
    watchTheEnd(parts);
    return runWindows(parts);
}

// A second start needs no window and no message: the running instance
// comes to the front.
std::optional<int> Program::claimInstance() {
    role_ = instance_.acquire();
    if (role_ != SingleInstance::Role::Second) return std::nullopt;
    instance_.askFirstToRaise();
    return 0;
}

// The character set, the number formats and the program's folders, from
// the environment; without its folders the program cannot go on.
std::optional<int> Program::prepareFolders() {
    selectAnsiCodePageFromEnvironment();
    setFormatSettings(formatSettingsFromEnvironment());
    const FolderInitResult folders = InitProgramFolders(FolderEnvironment::fromProcess());
    if (!folders.ok) {
        ShowMsgDlg(nullptr, folders.message);
        return folders.exitCode;
    }
    if (role_ == SingleInstance::Role::Unguarded)
        qWarning("QuorixProf runs without the single-instance guard: %s", qPrintable(instance_.lastError()));
    return std::nullopt;
}

Program::Parts::Parts(const CommandLineSwitches& startSwitches)
    : switches(startSwitches),
      powerSource(QDBusConnection::systemBus(), FrmDiag()),
      mainWindow(
          loop, FrmDiag(), [this] { return makeEngine(); }, [this] { return makeDeviceList(); }),
      frmHinweis(&mainWindow, &multiLang, [](int index) -> std::optional<std::string> {
          if (!DExists() || index >= D().LstDevices.Count()) return std::nullopt;
          return FinishedDeviceName(D().LstDevices.At(index));
      }) {
#ifdef QUORIX_HAVE_UNO
    spreadsheet.setWait(&spreadsheetWait);
#endif
    mainWindow.setRadioDialogs(editDeviceDialogs);
    mainWindow.setSpreadsheetWait(spreadsheetWait);
    mainWindow.setMultiLang(&multiLang);
    mainWindow.setTranslator(translator);
    mainWindow.setDiagWindow(&diagWindow);
    mainWindow.setPlaceIni(&GetUserIniName);
    diagWindow.setPlaceIni(&GetUserIniName);
    FrmDiag().attachWindow(loop, diagWindow);
    mainWindow.setPowerSource(powerSource);
    mainWindow.setMeasureEndNotice(frmHinweis);
}

#ifdef QUORIX_HAVE_UNO
// Two sessions of the user (two displays) share the user's pipes and office
// profile: the pipe is named for the session's display, and where the
// office of the user's profile serves the other session, this session's
// office runs with a profile of its own beside the user's configuration.
UnoOfficeOptions Program::Parts::officeOptions() {
    const std::string key = SessionDisplayKey(SessionDisplayNameFromProcess());
    UnoOfficeOptions options;
    if (!key.empty()) options.pipeName += "-" + key;
    const std::filesystem::path config = FolderEnvironment::fromProcess().xdgConfigHome;
    // A relative configuration folder is no folder of the user's.
    if (config.is_absolute())
        options.ownProfile = config / "QuorixProf" / (key.empty() ? std::string("office") : "office-" + key);
    return options;
}
#endif

SpreadsheetHost* Program::Parts::spreadsheetHost() {
#ifdef QUORIX_HAVE_UNO
    return &spreadsheet;
#else
    return nullptr;
#endif
}

std::unique_ptr<StartupEngine> Program::Parts::makeEngine() {
    const ProgramParts parts{
        &loop, &ftBus, spreadsheetHost(), &translator, &messageBoxes, switches.OnlyInit, &helpOpener};
    return makeProgramEngine(mainWindow.poster(), parts);
}

// The device list window, made at the first start step, once the data
// folder and the language are known; its menu opens the settings dialogs
// and switches the main window's radio button.
std::unique_ptr<DeviceListWindow> Program::Parts::makeDeviceList() {
    auto big = std::make_unique<TFrmMainBig>();
    big->setMultiLang(&multiLang);
    big->setIniName(&GetUserIniName);
    big->setProgramDir(Folders().ProgramPath);
    big->setMessageBoxes(&messageBoxes);
    big->setDiagWindow(&diagWindow);
    WireDeviceListDialogs(*big, {&multiLang, &messageBoxes, nullptr, &mainWindow});
    big->setShowEditDevice([this, owner = big.get()](int device) { showEditDevice(*owner, device); });
    big->FormCreate();
    return big;
}

// The device settings dialog opens from a row (the lock is checked by the
// window); "please wait" shows over the device list window.
void Program::Parts::showEditDevice(TFrmMainBig& owner, int device) {
    if (!DExists()) return;
    EditDeviceEnv env;
    env.owner = &owner;
    env.lang = &multiLang;
    env.boxes = &messageBoxes;
    env.info = &mainWindow.infoWindows();
    env.iniName = &GetUserIniName;
    env.pictures = &owner.Pictures();
    for (const auto& row : owner.LstViewDevices())
        if (row->LstDeviceIndex == device) env.rowPicture = row->ImgIntfType;
    ShowEditDevice(D(), device, env);
}

// The main window's close, a second start and anything else that ends the
// application reach the running program.
void Program::watchTheEnd(Parts& parts) {
    end_.setWindow(&parts.mainWindow);
    parts.mainWindow.setOnClosed([this] { end_.closed(); });
    instance_.setOnRaise([&parts] { parts.mainWindow.bringToFront(); });
    // The desktop's session manager at the end of the session ends the
    // program as the session's end does, while the display is still there:
    // workers stopped, ports closed, the station kept in its temporary file.
    QObject::connect(&app_, &QCoreApplication::aboutToQuit, [this] { end_.aboutToQuit(); });
    // The display gone (a shutdown ending the X server beside the program, a
    // crashed server): the same end, then the process ends with status 0.
    EndOrderlyWhenTheDisplayIsLost([this] { end_.displayLost(); });
}

int Program::runWindows(Parts& parts) {
    const DataFolderPaths paths{Folders().ProgramPath, Folders().IniName, GetPersonalIniName(),
                                GetPublicIniName()};
    try {
        // The first start asks where the data goes; the language is not read
        // yet then, so the question shows its German texts.
        parts.mainWindow.formCreate(
            parts.switches, paths, [&parts](bool currentlyPublic) -> std::optional<bool> {
                return ShowSlctDataDir({nullptr, &parts.multiLang, nullptr}, currentlyPublic,
                                       Folders().PersonalDir, Folders().PublicDir);
            });
    } catch (const std::exception& e) {
        // The program does not go on with a half-made main window.
        ShowMsgDlg(nullptr, e.what());
        end_.setWindow(nullptr);
        FrmDiag().detachWindow();
        return 1;
    }
    // The data folder is known now: COM numbers map to the ports its
    // PORTS.INI names before any device is looked for.
    if (!LoadComPortMap()) FrmDiag().AddLog("PORTS.INI could not be read; no COM number stands for a device");
    // Told to end while the data folder was asked for: no window any more.
    if (!end_.ended()) parts.mainWindow.show();

    // wait-gate: the program's own top-level loop; nothing waits below it
    const int rc = end_.ended() ? 0 : QApplication::exec();
    end_.setWindow(nullptr);
    FrmDiag().detachWindow();
    return rc;
}

}  // namespace quorix
