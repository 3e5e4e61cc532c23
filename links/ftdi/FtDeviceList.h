#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/MainLoop.h"
#include "links/ftdi/FtDevice.h"

namespace quorix {

// The FTDI devices of the data module, in list order; the list owns them.
using tFT_DeviceList = std::vector<std::unique_ptr<tFT_Device>>;

// Counting the FTDI devices and building the data module's list of them.
// Main thread only: the list is built and freed while no device worker runs,
// and the count is asked by the hardware watch.
class FtDeviceList {
  public:
    // Shows a modal error box with the text (error icon, OK button).
    using ErrorBox = std::function<void(const std::string& text)>;

    static constexpr int kMaxRetries = 20;
    static constexpr int kRetriesAfterSlowDevice = 10;
    static constexpr auto kRetryPause = std::chrono::milliseconds(500);
    static constexpr std::int32_t kBufferSize = 100;

    FtDeviceList(FtBus& bus, MainLoop& mainLoop, ErrorBox errorBox, tFT_Device::Pause pause = {});

    std::int32_t FTDeviceCount = 0;
    // Cables present at the last build that this user may not open (no udev
    // rule, not in the group): left out at once, without retries.
    std::int32_t RefusedFTDeviceCount = 0;
    std::int32_t LastFTDeviceCountStatus = 0;
    bool FTDeviceListCreated = false;

    // Counts the devices; a failing count shows its error box only when its
    // status differs from the previous count's, so the 200 ms hardware watch
    // shows one error once until the status changes.
    std::int32_t GetFTDeviceCount();

    // Creates one tFT_Device per device that can be read. A device whose
    // strings do not read is retried with pauses that keep the main thread's
    // messages flowing (20 retries in all for the first slow device, 10 for
    // each after it) and then left out; each object keeps the driver index it
    // was counted at, so the devices after an unreadable one stay reachable.
    // A device the system refuses this user is not retried: it is counted in
    // RefusedFTDeviceCount and left out at once.
    void CreateFTDeviceList(tFT_DeviceList& List);
    // Frees the list from the last object to the first; nothing before the
    // first build.
    void FreeFTDeviceList(tFT_DeviceList& List);

  private:
    FtBus& bus_;
    MainLoop& mainLoop_;
    ErrorBox errorBox_;
    tFT_Device::Pause pause_;
};

}  // namespace quorix
