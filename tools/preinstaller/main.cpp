// Drevano32/Drevano64 (ANT stick) and Tapvexa32/Tapvexa64 (FTDI cables):
// installs the driver package lying beside the program. Reads no command
// line; the exit status is the last result (see ExitStatusOf).
#include <iostream>
#include <thread>

#include "platform/driverpkg/UdevDriverPackages.h"
#include "tools/preinstaller/Preinstaller.h"

#if defined(QUORIX_PREINSTALLER_ANT)
#define QUORIX_PREINSTALLER_BUILD kAntBuild
#elif defined(QUORIX_PREINSTALLER_FTDI)
#define QUORIX_PREINSTALLER_BUILD kFtdiBuild
#else
#error "QUORIX_PREINSTALLER_ANT or QUORIX_PREINSTALLER_FTDI must be defined"
#endif

int main() {
    using namespace quorix;
    driverpkg::UdevDriverPackages layer(driverpkg::UdevDriverPackages::Options{});
    const preinstaller::PreinstallerIo io{
        std::cout, [](std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); },
        &preinstaller::StartDetached};
    const std::uint32_t result = preinstaller::PreinstallerMain(preinstaller::QUORIX_PREINSTALLER_BUILD,
                                                                preinstaller::GetExeDirectory(), layer, io);
    return preinstaller::ExitStatusOf(result);
}
