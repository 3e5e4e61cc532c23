#pragma once

// The rules of the device list window's hardware watch, without a timer or
// hardware: each tick is told what is plugged in now and says whether the
// device set must be rebuilt.

#include <cstdint>
#include <string>
#include <vector>

namespace quorix {

// What is plugged in: FTDI cables, ANT sticks, blue-DAT receivers.
struct HardwareCounts {
    int ft = 0;
    int ant = 0;
    int blueDat = 0;
    friend bool operator==(const HardwareCounts&, const HardwareCounts&) = default;
};

struct WatchTickInput {
    HardwareCounts now;
    bool noSrch = false;            // switch NOSRCH: the watch never runs
    bool autoRefresh = true;        // the menu's check mark
    bool threadsSuspended = false;  // the machine is suspending or resuming
    bool doSrchDevices = true;      // no dialog or addition runs
};

class HardwareWatch {
  public:
    // The counts the device set was last built with (start step 2).
    void setBuiltWith(const HardwareCounts& counts) { built_ = counts; }
    const HardwareCounts& builtWith() const { return built_; }

    // One tick: true when the set is to be rebuilt now. A receiver count
    // must differ on four ticks in a row, so a receiver that flickers off
    // and on is no reason to rebuild. A change seen while no rebuild is
    // allowed is kept for the next tick that allows one.
    bool tick(const WatchTickInput& in);
    // The rebuild of the last tick has run; the counts that tick saw are the
    // new reference (not counts read after the rebuild: a stick plugged in
    // meanwhile then differs at the next tick and is built then). Lines for
    // the diagnostic log in `changes`.
    void rebuilt(std::vector<std::string>* changes = nullptr);
    // A rebuild is owed (set after resume, or when a change had to wait).
    void setDevicesChanged() { devicesChanged_ = true; }
    bool devicesChanged() const { return devicesChanged_; }
    int blueDatTestCnt() const { return blueDatTestCnt_; }

  private:
    HardwareCounts built_;
    HardwareCounts seen_;
    int blueDatTestCnt_ = 0;
    bool devicesChanged_ = false;
};

}  // namespace quorix
