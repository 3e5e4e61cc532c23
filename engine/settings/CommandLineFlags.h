#pragma once

// The switches of the command line that the engine acts on; the program
// entry sets them once after the data module is made, before any worker
// runs, so workers read them without a lock.

namespace quorix {

struct tCommandLineFlags {
    bool DemoMode = false;       // D: every complete answer is a fixed demonstration value
    bool Service = false;        // SERVICE: identity numbers are written into gauges
    bool Test = false;           // TEST: test button in the device dialog
    bool IncomeInspect = false;  // II: a scanned code selects the spreadsheet
    bool NoId = false;           // NOID: gauges are not asked for their identity
    bool Hk61 = false;           // HK61: ANT device type 10 is handled as 5
    bool ZUsbLog = false;
    bool NoSrch = false;       // NOSRCH: no hardware watch
    bool NoHook = false;       // NOHOOK: no keyboard hook
    bool EverPairing = false;  // P: ANT devices are paired again on every confirm
};

}  // namespace quorix
