#include "platform/hotplug/HotplugMonitor.h"

#include <fcntl.h>
#include <libudev.h>
#include <unistd.h>

#include <cstring>

namespace quorix {

namespace {
// Where the udev daemon listens; without it no "udev" events ever come.
constexpr const char* kUdevControl = "/run/udev/control";
// Events taken in one drain at most, so a storm cannot hold the caller.
constexpr int kMaxEventsPerDrain = 256;
}  // namespace

void tHotplugMonitor::UdevDeleter::operator()(udev* u) const {
    udev_unref(u);
}

void tHotplugMonitor::MonitorDeleter::operator()(udev_monitor* m) const {
    udev_monitor_unref(m);
}

tHotplugMonitor::tHotplugMonitor() : udev_(udev_new()) {
    if (!udev_) return;
    const char* source = ::access(kUdevControl, F_OK) == 0 ? "udev" : "kernel";
    monitor_.reset(udev_monitor_new_from_netlink(udev_.get(), source));
    if (!monitor_) return;
    if (udev_monitor_filter_add_match_subsystem_devtype(monitor_.get(), "usb", nullptr) < 0 ||
        udev_monitor_filter_add_match_subsystem_devtype(monitor_.get(), "tty", nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor_.get()) < 0) {
        monitor_.reset();
        return;
    }
    const int fd = udev_monitor_get_fd(monitor_.get());
    if (fd < 0) {
        monitor_.reset();
        return;
    }
    // drain() must never block, whatever the library set.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) {
        monitor_.reset();
        return;
    }
    fd_ = fd;
}

tHotplugMonitor::~tHotplugMonitor() = default;

bool tHotplugMonitor::drain() {
    if (!monitor_) return false;
    bool change = false;
    for (int i = 0; i < kMaxEventsPerDrain; ++i) {
        udev_device* dev = udev_monitor_receive_device(monitor_.get());
        if (dev == nullptr) break;
        const char* action = udev_device_get_action(dev);
        if (action != nullptr && (std::strcmp(action, "add") == 0 || std::strcmp(action, "remove") == 0))
            change = true;
        udev_device_unref(dev);
    }
    return change;
}

}  // namespace quorix
