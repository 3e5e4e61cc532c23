#pragma once

// QuorixProf as one object: the parts of the running program, in the order
// they must live and die. Members are made top to bottom and ended bottom
// to top, so a part never outlives what it works with. Made after the
// display answered and QApplication exists; `run` holds the start steps and
// the message loop.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/language/LanguageEngine.h"
#include "platform/ftdi/LibFtdiBus.h"
#ifdef QUORIX_HAVE_UNO
#include "platform/spreadsheet/ThreadedSpreadsheetHost.h"
#include "platform/spreadsheet/uno/UnoSpreadsheetHost.h"
#endif
#include "ui/app/KeyboardOutputSink.h"
#include "ui/app/ProgramEnd.h"
#include "ui/devicedialog/EditDeviceDialogs.h"
#include "ui/language/LanguageTranslator.h"
#include "ui/language/TMultiLang.h"
#include "ui/mainwindow/SpreadsheetWaitPump.h"
#include "ui/mainwindow/TFrmQuorixMain.h"
#include "ui/runtime/LogindPowerSource.h"
#include "ui/runtime/QtMainLoop.h"
#include "ui/runtime/SingleInstance.h"
#include "ui/runtime/TerminationSignals.h"
#include "ui/settings/TFrmHinweis.h"
#include "ui/startup/CommandLineSwitches.h"
#include "ui/widgets/DesktopOpener.h"
#include "ui/widgets/QtMessageBoxes.h"
#include "ui/widgets/TFrmDiag.h"

class QApplication;

namespace quorix {

class SpreadsheetHost;
class TFrmMainBig;
class DeviceListWindow;
class StartupEngine;

class Program {
  public:
    Program(QApplication& app, std::vector<std::string> arguments);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // The start steps and the message loop; gives the exit status.
    int run();

  private:
    // The parts of a program that runs: made once this is the only
    // instance and the data folders are known.
    struct Parts {
        explicit Parts(const CommandLineSwitches& switches);

        std::unique_ptr<StartupEngine> makeEngine();
        std::unique_ptr<DeviceListWindow> makeDeviceList();
        void showEditDevice(TFrmMainBig& owner, int device);
        SpreadsheetHost* spreadsheetHost();

        const CommandLineSwitches switches;
        QtMainLoop loop;
        const KeyboardOutputSink keyboardSink;
        // The hardware and the spreadsheet application the data module
        // works with; they outlive the window and so the data module.
        LibFtdiBus ftBus;
        // Made before the spreadsheet host, which waits through it.
        SpreadsheetWaitPump spreadsheetWait;
#ifdef QUORIX_HAVE_UNO
        // The office of this session: reached on a pipe named for the
        // session's display, never the office of another session.
        static UnoOfficeOptions officeOptions();
        ThreadedSpreadsheetHost spreadsheet{std::make_shared<UnoSpreadsheetHost>(officeOptions())};
#endif
        // The language engine: the main window reads the language once the
        // data folder is known; the data module's texts go through it as well.
        tLanguageEngine language{tLanguagePlaces::FromProcess()};
        const tLanguageTranslator translator{language};
        TMultiLang multiLang{language};
        // Failures the operator must see (a file that could not be saved),
        // in the operator's language.
        QtMessageBoxes messageBoxes{&translator};
        // The help pages go to the desktop's opener, which says when nothing
        // showed them.
        DesktopOpener helpOpener{&messageBoxes, [this] { return &translator; }};
        // Suspend and resume of the machine, as the login manager announces
        // them; it outlives the window that handles them.
        LogindPowerSource powerSource;
        // The main window forwards its messages to the device settings
        // dialog while one is open, and drops the edited device's values
        // meanwhile; it outlives the main window.
        EditDeviceDialogs editDeviceDialogs{[this]() -> InfoWindows& { return mainWindow.infoWindows(); }};
        TFrmQuorixMain mainWindow;
        TFrmDiag diagWindow;
        // The hint that names the devices whose measurement finished; it
        // lives as long as the main window and names a device by the data
        // module's list.
        TFrmHinweis frmHinweis;
    };

    std::optional<int> claimInstance();
    std::optional<int> prepareFolders();
    void watchTheEnd(Parts& parts);
    int runWindows(Parts& parts);

    QApplication& app_;
    const std::vector<std::string> arguments_;
    ProgramEnd end_;
    // Watched from the start, so a termination at any point ends the
    // program through the same orderly path.
    TerminationSignals signalWatch_;
    SingleInstance instance_;
    SingleInstance::Role role_ = SingleInstance::Role::Unguarded;
    std::optional<Parts> parts_;
};

}  // namespace quorix
