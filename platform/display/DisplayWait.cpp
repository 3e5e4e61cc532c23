#include "platform/display/DisplayWait.h"

#include <X11/Xlib.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

namespace quorix {

std::optional<std::string> XDisplayQtWillOpen(const char* qpaPlatform, const char* waylandDisplay,
                                              const char* display) {
    const std::string_view qpa = qpaPlatform ? qpaPlatform : "";
    if (qpa.empty()) {
        // Without a choice Qt takes Wayland in a Wayland session, else X.
        if (waylandDisplay && *waylandDisplay) return std::nullopt;
    } else {
        // A list of platforms ("xcb;offscreen") is tried in its order, and
        // a platform may carry options after a colon ("xcb:..."): the
        // first entry decides.
        const std::string_view first = qpa.substr(0, qpa.find_first_of(";:"));
        if (first != "xcb") return std::nullopt;
    }
    return std::string(display ? display : "");
}

namespace {

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayConnection = std::unique_ptr<Display, DisplayCloser>;

// The tries share this with the waiting caller; a try that outlives the
// wait only writes here.
struct Tries {
    std::mutex mutex;
    std::condition_variable changed;
    bool answered = false;
    bool done = false;             // the trying thread has ended
    bool abandoned = false;        // the wait is over: a late answer is closed
    DisplayConnection connection;  // the answer, for the caller to keep
};

// The answering connection, kept until ReleaseXDisplayWait.
std::mutex keptMutex;
DisplayConnection kept;

}  // namespace

void ReleaseXDisplayWait() {
    std::lock_guard lock(keptMutex);
    kept.reset();
}

bool WaitForXDisplay(const std::string& name, std::chrono::milliseconds bound,
                     std::chrono::milliseconds retry, const std::function<void()>& onFirstMiss) {
    if (name.empty()) return false;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    auto tries = std::make_shared<Tries>();
    bool missed = false;
    while (true) {
        {
            std::lock_guard lock(tries->mutex);
            tries->done = false;
        }
        std::thread([tries, name] {
            DisplayConnection connection(XOpenDisplay(name.c_str()));
            std::lock_guard lock(tries->mutex);
            if (connection && !tries->abandoned && !tries->answered) {
                tries->answered = true;
                tries->connection = std::move(connection);
            }
            tries->done = true;
            tries->changed.notify_all();
        }).detach();
        std::unique_lock lock(tries->mutex);
        if (!tries->changed.wait_until(lock, deadline, [&] { return tries->done; })) {
            tries->abandoned = true;
            return false;
        }
        if (tries->answered) {
            std::lock_guard keep(keptMutex);
            kept = std::move(tries->connection);
            return true;
        }
        lock.unlock();
        if (!missed) {
            missed = true;
            if (onFirstMiss) onFirstMiss();
        }
        const auto next = std::chrono::steady_clock::now() + retry;
        if (next >= deadline) return false;
        std::this_thread::sleep_until(next);
    }
}

}  // namespace quorix
