#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace quorix {

class Clock;
class MainLoop;
class tDevice;
class tDeviceSet;
class tDeviceWorkers;
struct tDeviceLinkEnv;

// Opens and closes every device of the set together, with or without their
// workers. Main thread only.
class tDeviceStartStop {
  public:
    // Whether an ANT device is selected to be open (its link's OpenSelected).
    using tAntSelected = std::function<bool(const tDevice& device)>;

    // Consecutive ANT channel openings are spaced by this much.
    static constexpr std::chrono::milliseconds kAntOpenSpacing{50};
    static constexpr std::chrono::milliseconds kAfterClose{500};

    tDeviceStartStop(tDeviceSet& devices, tDeviceWorkers& workers, const tDeviceLinkEnv& env, MainLoop& loop,
                     tAntSelected antSelected = {});

    // Opens every device in list order (ANT devices only when `rfOpenSelected`
    // and their link is selected) and, with `withThread`, starts its worker.
    void StartAllDevices(int messplatz, bool withThread, bool rfOpenSelected);
    // With `withThread` stops every worker first; then closes every device.
    void StopAllDevices(bool withThread);
    // Closes all devices, keeps them closed `resetWaitSeconds`, opens them
    // again; the workers are left as they are.
    void ResetAllDevices(int messplatz, std::uint32_t resetWaitSeconds, bool rfOpenSelected);

  private:
    tDeviceSet& devices_;
    tDeviceWorkers& workers_;
    const tDeviceLinkEnv& env_;
    MainLoop& loop_;
    tAntSelected antSelected_;
};

}  // namespace quorix
