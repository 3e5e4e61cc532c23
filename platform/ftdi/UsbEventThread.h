#pragma once

#include <atomic>
#include <mutex>
#include <thread>

struct libusb_context;

namespace quorix {

// The one thread that handles libusb's events (the completions of the
// asynchronous transfers) for every cable open on a context. It runs only
// while a cable has transfers in flight: the first user starts it, the last
// one gone stops it. It sleeps in libusb until a transfer completes, woken on
// stop by libusb's own interrupt; each sleep is bounded all the same.
class UsbEventThread {
  public:
    explicit UsbEventThread(libusb_context* context) : context_(context) {}
    ~UsbEventThread();
    UsbEventThread(const UsbEventThread&) = delete;
    UsbEventThread& operator=(const UsbEventThread&) = delete;

    // Throws std::system_error when no thread can be started.
    void addUser();
    // Stops and joins the thread when this was the last user. Never call it
    // from a transfer's callback (that runs on the thread itself).
    void removeUser();
    bool running() const;

  private:
    void stop();

    libusb_context* context_;
    mutable std::mutex mutex_;
    int users_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace quorix
