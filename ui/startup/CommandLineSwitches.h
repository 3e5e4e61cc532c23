#pragma once

#include <span>
#include <string>

namespace quorix {

// The switches of QuorixProf's command line. Each argument is upper-cased
// and compared whole; others are ignored; any order, any number.
struct CommandLineSwitches {
    bool DemoMode = false;         // D: every complete answer is a fixed demonstration value
    bool OnlyInit = false;         // I: open the devices once, close them and end
    bool EverPairing = false;      // P: ANT devices are paired anew on every connect
    bool AutoStartedMini = false;  // AT: to the tray after start-up and at every minimise
    bool Service = false;          // SERVICE
    bool NoSrch = false;           // NOSRCH: no hardware watch
    bool Test = false;             // TEST
    bool IncomeInspect = false;    // II
    bool NoId = false;             // NOID
    bool Hk61 = false;             // HK61
    bool NoHook = false;           // NOHOOK
    bool Diag = false;             // DIAG: diagnostic window
    bool DiagLog = false;          // DIAGLOG: diagnostic window and log file
    bool Detail = false;           // DETAIL: detail lines

    bool operator==(const CommandLineSwitches&) const = default;
};

// `args` without the program name.
CommandLineSwitches parseCommandLine(std::span<const std::string> args);

}  // namespace quorix
