#include "platform/ftdi/UsbEventThread.h"

#include <libusb.h>

namespace quorix {

namespace {

// A sleep in libusb ends after this at the latest; a stop interrupts it at
// once, so this only bounds a lost interrupt.
constexpr long kEventWaitSeconds = 1;

}  // namespace

UsbEventThread::~UsbEventThread() {
    std::lock_guard lock(mutex_);
    stop();
}

void UsbEventThread::addUser() {
    std::lock_guard lock(mutex_);
    if (users_ == 0) {
        stopping_ = false;
        thread_ = std::thread([this] {
            while (!stopping_.load()) {
                timeval wait{kEventWaitSeconds, 0};
                libusb_handle_events_timeout_completed(context_, &wait, nullptr);
            }
        });
    }
    ++users_;
}

void UsbEventThread::removeUser() {
    std::lock_guard lock(mutex_);
    if (users_ == 0 || --users_ > 0) return;
    stop();
}

bool UsbEventThread::running() const {
    std::lock_guard lock(mutex_);
    return thread_.joinable();
}

void UsbEventThread::stop() {
    if (!thread_.joinable()) return;
    stopping_ = true;
    libusb_interrupt_event_handler(context_);
    thread_.join();
}

}  // namespace quorix
