// Elvarin: lies beside a setup package. Places the amplifier parameter file
// of the current folder into the temporary folder and starts the package's
// setup program (*.SUE) with administrator rights, handing on its arguments.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "tools/elvarin/Elvarin.h"
#ifdef QUORIX_ELVARIN_QT
#include "tools/elvarin/QtMessages.h"
#endif

int main(int argc, char** argv) {
    using namespace quorix::elvarin;
    std::unique_ptr<ElvarinMessages> messages;
#ifdef QUORIX_ELVARIN_QT
    if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"))
        messages = std::make_unique<QtMessages>(argc, argv);
#endif
    if (!messages) messages = std::make_unique<StderrMessages>();

    std::error_code ec;
    const ElvarinPlace place{std::filesystem::current_path(ec).string()};
    SpawnSetupStarter starter({kPkexec}, PkexecEnvironment(environ));
    return ElvarinMain(std::vector<std::string>(argv + 1, argv + argc), place, starter, *messages);
}
