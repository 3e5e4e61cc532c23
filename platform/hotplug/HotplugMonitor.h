#pragma once

#include <memory>

struct udev;
struct udev_monitor;

namespace quorix {

// Tells when a USB or serial (tty) device was added or removed: a udev
// monitor whose descriptor becomes readable on such an event. A watch sleeps
// on the descriptor (poll, a socket notifier) instead of scanning the buses
// every few hundred milliseconds. Events come from the udev daemon once its
// rules have run (the device node then exists); without a daemon (a
// container) from the kernel directly. Where neither can be had, valid() is
// false and the watch keeps its own timer.
class tHotplugMonitor {
  public:
    tHotplugMonitor();
    ~tHotplugMonitor();
    tHotplugMonitor(const tHotplugMonitor&) = delete;
    tHotplugMonitor& operator=(const tHotplugMonitor&) = delete;

    bool valid() const { return fd_ >= 0; }
    // Readable (POLLIN) while events wait; -1 when not valid.
    int fd() const { return fd_; }
    // Takes every waiting event; true when one of them added or removed a
    // device (other actions, such as a driver bound, are no change of what
    // is plugged in). Never blocks.
    bool drain();

  private:
    struct UdevDeleter {
        void operator()(udev* u) const;
    };
    struct MonitorDeleter {
        void operator()(udev_monitor* m) const;
    };
    std::unique_ptr<udev, UdevDeleter> udev_;
    std::unique_ptr<udev_monitor, MonitorDeleter> monitor_;
    int fd_ = -1;
};

}  // namespace quorix
