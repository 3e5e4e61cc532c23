#pragma once

// A station's folders for the in-process tests: the program and data folders
// in a fresh temporary folder (with the marker that makes it a personal
// installation), and the data module's environment for them.

#include <filesystem>
#include <string>
#include <vector>

#include "engine/datamodule/TD.h"
#include "foundation/Clock.h"
#include "tests/foundation/TempDir.h"

namespace quorix::test {

class StationFolders {
  public:
    StationFolders() {
        writeBytes(dir.file("Personal"), "");
        std::filesystem::create_directories(dataDir());
        std::filesystem::create_directories(programDir());
    }

    std::string dataDir() const { return dir.path() + "/data/"; }
    std::string programDir() const { return dir.path() + "/program/"; }

    // What every data module of this station is given: its folders, the
    // program's names, no Bluetooth ports, and the test's poster and loop.
    tDataModuleEnv env(MessagePoster* poster, MainLoop* loop) const {
        tDataModuleEnv e;
        e.clock = &systemClock();
        e.programDir = programDir();
        e.dataDir = dataDir();
        e.exeBaseName = "QuorixProf";
        e.iniName = dataDir() + "QuorixProf.INI";
        e.poster = poster;
        e.loop = loop;
        e.bluetoothPorts = [] { return std::vector<int>{}; };
        return e;
    }

    TempDir dir;
};

}  // namespace quorix::test
