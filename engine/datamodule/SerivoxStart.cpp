#include "engine/datamodule/SerivoxStart.h"

#include <unistd.h>

#include <cstring>

#include "platform/files/FolderOf.h"
#include "platform/process/Spawn.h"

namespace quorix {
namespace {

// Fixed places, so that no search path decides what runs elevated.
constexpr const char* kPkexec = "/usr/bin/pkexec";

}  // namespace

bool ComDbNeedsRights(const std::string& comDbFile) {
    // Serivox replaces the file through a new one in the same folder, so it
    // needs to write both.
    if (::access(comDbFile.c_str(), F_OK) != 0) return false;
    return ::access(comDbFile.c_str(), W_OK) != 0 || ::access(folderOf(comDbFile).c_str(), W_OK) != 0;
}

SerivoxLaunch SerivoxCommand(const std::string& programDir, const std::string& comDbFile,
                             const std::string& comDbText, bool needsRights) {
    SerivoxLaunch launch;
    launch.workingDir = folderOf(comDbFile);
    const std::string serivox = programDir + "Serivox";
    if (needsRights)
        launch.argv = {kPkexec, "--keep-cwd", serivox, comDbText};
    else
        launch.argv = {serivox, comDbText};
    return launch;
}

SerivoxLaunch SerivoxCommand(const std::string& programDir, const std::string& comDbFile,
                             const std::string& comDbText) {
    return SerivoxCommand(programDir, comDbFile, comDbText, ComDbNeedsRights(comDbFile));
}

bool StartSerivox(const SerivoxLaunch& launch, SerivoxStartFailure& why) {
    if (launch.argv.empty()) return false;
    SpawnOptions options;
    options.workingDir = launch.workingDir;
    pid_t pid = 0;
    if (const int rc = Spawn(launch.argv, options, pid); rc != 0) {
        why = {launch.argv[0], std::strerror(rc), {}};
        why.text = why.program + ": " + why.systemText;
        return false;
    }
    // pkexec may wait for the operator's password as long as it likes; the
    // program goes on and the child is reaped whenever it ends.
    ReapWhenDone(pid);
    return true;
}

bool StartSerivox(const SerivoxLaunch& launch, std::string& error) {
    SerivoxStartFailure why;
    if (StartSerivox(launch, why)) return true;
    error = why.text;
    return false;
}

}  // namespace quorix
