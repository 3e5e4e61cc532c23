// QuorixProf: one instance per user, the main and diagnostic windows, the
// start steps and the message loop.

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/dispatch/HookBinding.h"
#include "foundation/CodePage.h"
#include "foundation/DiagLog.h"
#include "foundation/FormatSettings.h"
#include "foundation/KeyboardEmulation.h"
#include "foundation/ProgramFolders.h"
#include "links/serial/ComPortMapFile.h"
#include "platform/ant/AntNetworkKey.h"
#include "platform/ftdi/LibFtdiBus.h"
#include "platform/keyboard/XTestKeySink.h"
#ifdef QUORIX_HAVE_UNO
#include "platform/spreadsheet/uno/UnoSpreadsheetHost.h"
#endif
#include "ui/startup/CommandLineSwitches.h"
#include "ui/app/DataModuleEngine.h"
#include "ui/app/QtMessageBoxes.h"
#include "ui/runtime/QtMainLoop.h"
#include "ui/runtime/SingleInstance.h"
#include "ui/widgets/TFrmDiag.h"
#include "ui/mainwindow/TFrmQuorixMain.h"
#include "ui/runtime/TerminationSignals.h"

namespace {

using namespace quorix;
using namespace std::chrono_literals;

QString messageText(const std::string& text) {
    QString s = QString::fromStdString(text);
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

// Where the data goes, until the data-folder dialog is built in.
std::optional<bool> askUsePublicDir(bool currentlyPublic) {
    QMessageBox box;
    box.setWindowTitle(QStringLiteral("Quorix"));
    box.setText(QStringLiteral("Datenverzeichnis"));
    box.setInformativeText(QString::fromStdString(GetPersonalDir()) + QLatin1Char('\n') +
                           QString::fromStdString(GetPublicDir()));
    QPushButton* personal = box.addButton(QString::fromStdString(GetPersonalDir()), QMessageBox::AcceptRole);
    QPushButton* shared = box.addButton(QString::fromStdString(GetPublicDir()), QMessageBox::AcceptRole);
    box.setDefaultButton(currentlyPublic ? shared : personal);
    box.exec();
    if (!box.clickedButton()) return std::nullopt;
    return box.clickedButton() == shared;
}

// The keyboard output types into the focused window of the X display the
// program runs on; without one (another platform plugin, no XTest) values
// bound to the keyboard report that they could not be typed.
class KeyboardOutputSink {
  public:
    KeyboardOutputSink() {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
        std::string error;
        sink_ = XTestKeySink::open({}, error);
        if (sink_) {
            // The hook then knows these presses for the program's own.
            sink_->setPressObserver(&ExpectOwnKeyPress);
            keyboardEmulation().setSink(sink_.get());
        } else {
            FrmDiag().AddLog("Keyboard output not available: " + error);
        }
    }
    ~KeyboardOutputSink() {
        if (sink_) keyboardEmulation().setSink(nullptr);
    }
    KeyboardOutputSink(const KeyboardOutputSink&) = delete;
    KeyboardOutputSink& operator=(const KeyboardOutputSink&) = delete;

  private:
    std::unique_ptr<XTestKeySink> sink_;
};

}  // namespace

int main(int argc, char** argv) {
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
        QMessageBox::critical(nullptr, QStringLiteral("Quorix"), messageText(folders.message));
        return folders.exitCode;
    }
    if (role == SingleInstance::Role::Unguarded)
        qWarning("QuorixProf runs without the single-instance guard: %s", qPrintable(instance.lastError()));

    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    const CommandLineSwitches switches = parseCommandLine(args);

    QtMainLoop loop;
    const KeyboardOutputSink keyboardSink;
    // The hardware and the spreadsheet application the data module works
    // with; they outlive the window and so the data module.
    LibFtdiBus ftBus;
#ifdef QUORIX_HAVE_UNO
    UnoSpreadsheetHost spreadsheet{UnoOfficeOptions{}};
#endif
    // Failures the operator must see (a file that could not be saved).
    QtMessageBoxes messageBoxes;
    TFrmQuorixMain* window = nullptr;
    const auto makeEngine = [&]() -> std::unique_ptr<StartupEngine> {
        tDataModuleEnv env = tDataModuleEnv::FromProcess();
        env.poster = &window->poster();
        env.loop = &loop;
        env.ftBus = &ftBus;
        env.messageBoxes = &messageBoxes;
        // Switch I only sets up the ports: it ends without saving anything,
        // and a data folder it finds empty stays empty.
        env.readOnly = switches.OnlyInit;
#ifdef QUORIX_HAVE_UNO
        env.spreadsheet = &spreadsheet;
#endif
        MessagePoster* poster = env.poster;
        const std::string programDir = env.programDir;
        env.antStickSetup = [poster, &loop, programDir] {
            tAntUSBStick::Setup setup;
            setup.libraryFolder = programDir;
            setup.poster = poster;
            setup.clock = &systemClock();
            setup.mainLoop = &loop;
            setup.networkKey = AntNetworkKey::fromEnvironment();
            return setup;
        };
        return std::make_unique<DataModuleEngine>(std::move(env));
    };
    TFrmQuorixMain mainWindow(loop, FrmDiag(), makeEngine,
                              [] { return std::make_unique<DataModuleDeviceList>(); });
    window = &mainWindow;
    TFrmDiag diagWindow;
    mainWindow.setDiagWindow(&diagWindow);
    FrmDiag().attachWindow(loop, diagWindow);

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
        mainWindow.formCreate(switches, paths, askUsePublicDir);
    } catch (const std::exception& e) {
        // The program does not go on with a half-made main window.
        QMessageBox::critical(nullptr, QStringLiteral("Quorix"), QString::fromStdString(e.what()));
        mainWindowPtr = nullptr;
        FrmDiag().detachWindow();
        return 1;
    }
    // The data folder is known now: COM numbers map to the ports its
    // PORTS.INI names before any device is looked for.
    if (!LoadComPortMap())
        FrmDiag().AddLog("PORTS.INI could not be read; the default COM ports are in force");
    // Told to end while the data folder was asked for: no window any more.
    if (!ended) mainWindow.show();

    // The first start steps may run while the start-up settles.
    loop.pumpUntil([&] { return ended; }, 2000ms);
    const int rc = ended ? 0 : QApplication::exec();
    mainWindowPtr = nullptr;
    FrmDiag().detachWindow();
    return rc;
}
