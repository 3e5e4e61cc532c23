// QuorixProf: waits for the display, then runs the program. What runs is
// composed in Program (one instance per session, the main and diagnostic
// windows, the start steps and the message loop); what the windows work
// with is made in ProgramEngine (the data module), KeyboardOutputSink
// (typing into the display) and the settings room's TFrmSlctDataDir (the
// first start's question).

#include <QApplication>
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "foundation/DiagLog.h"
#include "foundation/ProgramFolders.h"
#include "platform/display/DisplayWait.h"
#include "ui/app/Program.h"
#include "ui/runtime/SingleInstance.h"
#include "ui/startup/CommandLineSwitches.h"
#include "ui/widgets/TFrmDiag.h"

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

    // A second start needs no window: it only asks the running instance of
    // its display to come to the front, which works without a display.
    {
        QCoreApplication core(argc, argv);
        SingleInstance instance(SingleInstance::defaultRuntimeDir(), SingleInstance::sessionName());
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
    ReleaseXDisplayWait();  // Qt has its own connection now
    QApplication::setApplicationName(QStringLiteral("Quorix professional"));
    Program program(app, Arguments(argc, argv));
    return program.run();
}
