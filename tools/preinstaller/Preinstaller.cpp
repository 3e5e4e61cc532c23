#include "tools/preinstaller/Preinstaller.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <vector>

#include "platform/driverpkg/DriverPackageCodes.h"
#include "platform/process/Spawn.h"

namespace quorix::preinstaller {

std::string ResultHex(std::uint32_t result) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(result));
    return text;
}

int ExitStatusOf(std::uint32_t result) {
    if (result == 0) return 0;
    const int low = static_cast<int>(result & 0xFF);
    return low == 0 ? 255 : low;
}

std::string GetExeDirectory() {
    // Room for any path: a name cut short would point at another folder.
    std::vector<char> path(PATH_MAX + 1, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (n <= 0) return {};
    const std::string exe(path.data(), static_cast<std::size_t>(n));
    const auto slash = exe.rfind('/');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

bool StartDetached(const std::string& program) {
    // The program asks in the same terminal, so it gets its input, too.
    SpawnOptions options;
    options.inheritInput = true;
    pid_t pid = 0;
    return Spawn({program}, options, pid) == 0;
}

std::uint32_t PreinstallerMain(const PreinstallerBuild& build, const std::string& exeDir,
                               driverpkg::DriverPackageLayer& layer, const PreinstallerIo& io) {
    const bool on64 = layer.RunsOn64BitSystem();
    const std::string package = exeDir + (on64 ? build.packageOn64BitSystem : build.packageOn32BitSystem);
    // The ANT configuration's import of installer settings has no
    // counterpart here: udev rules install silently in any case.

    io.out << build.preinstallText << "\n";
    std::uint32_t result = layer.Preinstall(package, build.preinstallFlags);
    io.out << "Result: " << ResultHex(result) << "\n\n";
    io.out.flush();

    if (result == driverpkg::kInWow64 && on64) {
        const std::string program = exeDir + build.handOverProgram;
        io.out << "Execute " << program << "\n";
        // Out before the started program writes to the same terminal.
        io.out.flush();
        if (!io.startProgram(program)) io.out << "Unable to execute.\n";
        io.out.flush();
        return result;
    }
    if (result == driverpkg::kAccessDenied) {
        io.out << "Please execute as administrator!\n";
    } else {
        io.out << build.installText << "\n";
        bool needReboot = false;
        result = layer.Install(package, kInstallFlags, needReboot);
        io.out << "Result: " << ResultHex(result) << "\n\n";
        io.out << "Reboot: " << (needReboot ? 1 : 0) << "\n";
    }
    io.out.flush();
    io.pause(kReadPause);
    return result;
}

}  // namespace quorix::preinstaller
