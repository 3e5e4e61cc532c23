/*
 * Simulates the foot-switch receiver on a pseudo-terminal. Tests write telegrams into the master
 * end, while a background thread started by the constructor polls that end for what the host
 * sends, and counts and answers version requests. All shared state is guarded by mutex_. The
 * thread, unplug() and the destructor coordinate through stop_, unplugRequested_, the eventfd that
 * interrupts poll(), and the condition variable changed_. While the thread runs, only the thread
 * closes the pty, so it never polls a descriptor closed under it; the destructor closes the pty
 * only after join().
 */
#include "sim/steute/SteuteReceiverSimulator.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace quorix::sim {

namespace {

// The byte pattern takeInput() looks for in the host's output; it is matched anywhere in the
// stream, not only at its start.
constexpr std::array<std::uint8_t, 4> kVersionRequest{0x03, 0x02, 0x27, 0x2C};

// The 8-bit check sum of the telegrams: a plain byte sum that wraps modulo 256, e.g. 0xFF + 0x02
// gives 0x01.
std::uint8_t sum(const std::uint8_t* bytes, std::size_t n) {
    std::uint8_t s = 0;
    for (std::size_t i = 0; i < n; ++i) s = static_cast<std::uint8_t>(s + bytes[i]);
    return s;
}

}  // namespace

SteuteReceiverSimulator::SteuteReceiverSimulator() : SteuteReceiverSimulator(Version{}) {}

SteuteReceiverSimulator::SteuteReceiverSimulator(Version version) : version_(version) {
    // Nine fixed and version bytes; the check sum appended next makes the ten-byte reply.
    reply_ = {0x03,           0x08,          0x27,           version.mode, version.rfVersion,
              version.swHigh, version.swLow, version.hwHigh, version.hwLow};
    reply_.push_back(sum(reply_.data(), reply_.size()));
    // Non-blocking, so wake() never blocks however many wakeups are pending and run() can drain
    // the counter with one read.
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0) throw std::runtime_error("steute simulator: no eventfd");
    {
        std::lock_guard lock(mutex_);
        // openPty() expects the mutex held. If it throws, the eventfd is closed here, because the
        // destructor does not run for a constructor that fails.
        try {
            openPty();
        } catch (...) {
            ::close(wakeFd_);
            throw;
        }
    }
    // Started last, so run() finds master_ and wakeFd_ already set.
    thread_ = std::thread([this] { run(); });
}

SteuteReceiverSimulator::~SteuteReceiverSimulator() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock and followed by wake(), so the thread sees it within one poll round
        // instead of after the 500 ms timeout.
        stop_ = true;
    }
    wake();
    thread_.join();
    // The thread has been joined, so no poll() can still use the descriptors being closed.
    closePty();
    ::close(wakeFd_);
}

void SteuteReceiverSimulator::openPty() {
    // The master end is what this simulator reads and writes; the host opens the slave path taken
    // from ptsname_r.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128] = {};
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0 ||
        ::ptsname_r(master, name, sizeof name) != 0) {
        if (master >= 0) ::close(master);
        throw std::runtime_error("steute simulator: no pseudo-terminal");
    }
    // Kept open as keepOpen_, so the line does not hang up while the host has its own handle
    // closed.
    const int slave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slave < 0) {
        ::close(master);
        throw std::runtime_error(std::string("steute simulator: cannot open ") + name);
    }
    // Raw from the start: no echo of the requests, no newline translation
    // before the host has set its own line.
    termios t{};
    // If the attributes cannot be read, the line is left as it is rather than failing the
    // constructor.
    if (::tcgetattr(slave, &t) == 0) {
        ::cfmakeraw(&t);
        ::tcsetattr(slave, TCSANOW, &t);
    }
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    // Reached only after every step above succeeded, so the members never hold a half-opened pty.
    master_ = master;
    keepOpen_ = slave;
    path_ = name;
    plugged_ = true;
    // Bytes left over from the previous line must not combine with the new one into a request.
    input_.clear();
}

void SteuteReceiverSimulator::closePty() {
    // Setting both handles to -1 makes writeLocked() drop output and run() poll only the eventfd.
    if (master_ >= 0) ::close(master_);
    if (keepOpen_ >= 0) ::close(keepOpen_);
    master_ = -1;
    keepOpen_ = -1;
    plugged_ = false;
}

void SteuteReceiverSimulator::wake() {
    const std::uint64_t one = 1;
    // Adds one to the eventfd counter, which makes poll() in run() return at once.
    [[maybe_unused]] const auto n = ::write(wakeFd_, &one, sizeof one);
}

std::string SteuteReceiverSimulator::devicePath() const {
    std::lock_guard lock(mutex_);
    return path_;
}

void SteuteReceiverSimulator::setAnswersVersion(bool on) {
    std::lock_guard lock(mutex_);
    answersVersion_ = on;
}

void SteuteReceiverSimulator::setVersionReply(std::vector<std::uint8_t> reply) {
    std::lock_guard lock(mutex_);
    reply_ = std::move(reply);
}

// The address is sent as three bytes, high byte first: 0x123456 gives 12 34 56. Bits above the low
// 24 are dropped.
std::array<std::uint8_t, 12> SteuteReceiverSimulator::eventTelegram(std::uint32_t address,
                                                                    std::uint8_t state) {
    // Bytes 2 and 7 carry values of the radio link the host does not read.
    std::array<std::uint8_t, 12> t{0x03,
                                   0x0A,
                                   0x01,
                                   static_cast<std::uint8_t>(address >> 16),
                                   static_cast<std::uint8_t>(address >> 8),
                                   static_cast<std::uint8_t>(address),
                                   state,
                                   0x5A,
                                   0x00,
                                   0x00,
                                   0x00,
                                   0x00};
    // The check sum covers bytes 0 to 10 and is stored as the last byte.
    t[11] = sum(t.data(), 11);
    return t;
}

void SteuteReceiverSimulator::sendEvent(std::uint32_t address, std::uint8_t state) {
    const auto t = eventTelegram(address, state);
    std::lock_guard lock(mutex_);
    writeLocked(t.data(), t.size());
}

void SteuteReceiverSimulator::sendEventWithoutByte(std::uint32_t address, std::uint8_t state,
                                                   std::size_t index) {
    const auto t = eventTelegram(address, state);
    std::vector<std::uint8_t> bytes(t.begin(), t.end());
    // An index of 12 or more removes nothing and sends the whole telegram; index 11 drops the
    // check sum and leaves eleven bytes.
    if (index < bytes.size()) bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(index));
    std::lock_guard lock(mutex_);
    writeLocked(bytes.data(), bytes.size());
}

void SteuteReceiverSimulator::sendRaw(const std::vector<std::uint8_t>& bytes) {
    std::lock_guard lock(mutex_);
    writeLocked(bytes.data(), bytes.size());
}

void SteuteReceiverSimulator::writeLocked(const std::uint8_t* data, std::size_t n) {
    // The caller holds the mutex, and while the pty is closed every byte is silently lost.
    if (master_ < 0) return;  // pulled out: nothing reaches the host
    std::size_t done = 0;
    while (done < n) {
        const auto w = ::write(master_, data + done, n - done);
        if (w > 0) {
            done += static_cast<std::size_t>(w);
        } else if (w < 0 && errno == EINTR) {
            continue;
        } else if (w < 0 && errno == EAGAIN) {
            // The host drains slower than we send: wait a little, as a UART
            // holds its next byte.
            pollfd p{master_, POLLOUT, 0};
            // Waits at most one second for room each time the master reports EAGAIN. On timeout or
            // poll error the rest of the data is dropped, and the mutex stays held throughout the
            // wait.
            if (::poll(&p, 1, 1000) <= 0) break;
        } else {
            break;
        }
    }
}

void SteuteReceiverSimulator::unplug() {
    {
        std::lock_guard lock(mutex_);
        // Unplugging twice is a no-op; the second call returns at once.
        if (!plugged_) return;
        // The thread may be polling the descriptor; it closes it itself.
        unplugRequested_ = true;
    }
    wake();
    std::unique_lock lock(mutex_);
    // Waits at most five seconds for run() to close the pty, then returns whether or not it has.
    changed_.wait_for(lock, std::chrono::seconds(5), [this] { return !plugged_; });
}

std::string SteuteReceiverSimulator::plugIn() {
    {
        std::lock_guard lock(mutex_);
        // When already plugged in, the old pty stays and the same path is returned.
        if (!plugged_) openPty();
    }
    wake();
    return devicePath();
}

bool SteuteReceiverSimulator::pluggedIn() const {
    std::lock_guard lock(mutex_);
    return plugged_;
}

std::size_t SteuteReceiverSimulator::versionRequests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

bool SteuteReceiverSimulator::waitForVersionRequests(std::size_t n, std::chrono::milliseconds bound) const {
    std::unique_lock lock(mutex_);
    // Woken by the notify_all in takeInput(); returns false when `bound` elapses before `n`
    // requests have arrived.
    return changed_.wait_for(lock, bound, [&] { return requests_ >= n; });
}

std::vector<std::uint8_t> SteuteReceiverSimulator::received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

void SteuteReceiverSimulator::takeInput(const std::uint8_t* data, std::size_t n) {
    // received_ keeps every byte for received(), while input_ is only the unmatched tail searched
    // for requests.
    received_.insert(received_.end(), data, data + n);
    input_.insert(input_.end(), data, data + n);
    for (;;) {
        const auto it =
            std::search(input_.begin(), input_.end(), kVersionRequest.begin(), kVersionRequest.end());
        if (it == input_.end()) break;
        // Drops everything up to and including the match, so noise before a request is discarded
        // and each request is counted once.
        input_.erase(input_.begin(), it + static_cast<std::ptrdiff_t>(kVersionRequest.size()));
        ++requests_;
        // Answered while the mutex is still held, so the reply precedes any telegram a test sends
        // afterwards.
        if (answersVersion_) writeLocked(reply_.data(), reply_.size());
    }
    // What cannot begin a request is noise.
    if (input_.size() > kVersionRequest.size())
        input_.erase(input_.begin(), input_.end() - static_cast<std::ptrdiff_t>(kVersionRequest.size() - 1));
    // Keeps at most three unmatched bytes, the most that can be the start of a split request: e.g.
    // five noise bytes shrink to their last three.
    changed_.notify_all();
}

void SteuteReceiverSimulator::run() {
    for (;;) {
        int fd = -1;
        {
            std::lock_guard lock(mutex_);
            // Checked once per round, so stopping waits for at most one poll timeout even without
            // wake().
            if (stop_) return;
            // The close is done here, between polls, which is why unplug() only sets a flag and
            // waits.
            if (unplugRequested_) {
                closePty();
                unplugRequested_ = false;
                changed_.notify_all();
            }
            fd = master_;
        }
        pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {fd, POLLIN, 0}};
        // While unplugged only the eventfd is polled, because a descriptor of -1 would make fds[1]
        // meaningless.
        const nfds_t count = fd >= 0 ? 2 : 1;
        // Any poll failure other than EINTR ends the thread for good.
        if (::poll(fds, count, 500) < 0 && errno != EINTR) return;
        if (fds[0].revents & POLLIN) {
            std::uint64_t v = 0;
            // Only drains the counter; the wakeup has done its work by ending the poll.
            [[maybe_unused]] const auto r = ::read(wakeFd_, &v, sizeof v);
        }
        if (count == 2 && (fds[1].revents & POLLIN)) {
            std::uint8_t buf[256];
            // Read without the lock so that writers are not blocked; the fd check below discards
            // bytes from a pty that has since been replaced.
            const auto r = ::read(fd, buf, sizeof buf);
            if (r > 0) {
                std::lock_guard lock(mutex_);
                // Only while the descriptor is still the one polled.
                if (master_ == fd) takeInput(buf, static_cast<std::size_t>(r));
            }
        }
    }
}

}  // namespace quorix::sim
