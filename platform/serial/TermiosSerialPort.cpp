#include "platform/serial/TermiosSerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "platform/serial/Termios2Speed.h"
#include "platform/serial/TermiosLineSettings.h"

namespace quorix {

namespace {

std::int64_t monotonicMs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

// poll() for one event until the deadline; retries on EINTR with the time
// that is left. Returns the revents, 0 on timeout, -1 on error.
int pollUntil(int fd, short events, std::int64_t deadline) {
    for (;;) {
        const auto left = std::max<std::int64_t>(0, deadline - monotonicMs());
        pollfd p{fd, events, 0};
        const int rc = ::poll(&p, 1, static_cast<int>(std::min<std::int64_t>(left, INT32_MAX)));
        if (rc > 0) return p.revents;
        if (rc == 0) return 0;
        if (errno != EINTR) return -1;
    }
}

}  // namespace

TermiosSerialPort::~TermiosSerialPort() {
    close();
}

int TermiosSerialPort::open(const std::string& path) {
    close();
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno;
    // The lock makes the port exclusive among its users, as a port that one
    // program holds cannot be opened by another.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno == EWOULDBLOCK ? EBUSY : errno;
        ::close(fd);
        return err;
    }
    termios t{};
    if (::tcgetattr(fd, &t) != 0) {
        const int err = errno;
        ::close(fd);
        return err;
    }
    // The lock binds only programs that take it too; exclusive mode makes
    // the kernel refuse every further open of the tty (EBUSY), so no other
    // program can read the gauge's answers or inject bytes. Only a process
    // with CAP_SYS_ADMIN passes it. A tty that refuses the mode still works.
    ::ioctl(fd, TIOCEXCL);
    fd_ = fd;
    nullDiscard_ = false;
    return 0;
}

void TermiosSerialPort::close() {
    if (fd_ < 0) return;
    // Exclusive mode stays on the tty, not on this descriptor: cleared, the
    // port is free for the next program.
    ::ioctl(fd_, TIOCNXCL);
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
}

bool TermiosSerialPort::configure(const SerialLineSettings& settings) {
    if (fd_ < 0) return false;
    termios t{};
    bool custom = false;
    bool ok = ::tcgetattr(fd_, &t) == 0 && applyLineSettings(settings, t, custom);
    if (ok) {
        // glibc reports EINVAL when the driver kept another data size or
        // parity than asked for (ptys always carry 8 bits without parity);
        // the rest has been applied then, the speed still has to follow.
        ok = ::tcsetattr(fd_, TCSANOW, &t) == 0;
        if (custom) ok = setCustomSpeed(fd_, settings.baud) && ok;
        nullDiscard_ = settings.nullDiscard;
    }
    // Linux raises both lines when a port opens; the settings decide, also
    // when the rest of them was refused. Ptys have no modem lines, so their
    // failure is not a configuration failure.
    setDtr(settings.dtrOn);
    setRts(settings.rtsOn);
    return ok;
}

bool TermiosSerialPort::setQueueSizes(int inSize, int outSize) {
    return fd_ >= 0 && inSize >= 0 && outSize >= 0;
}

SerialIoResult TermiosSerialPort::read(std::span<std::uint8_t> buffer, int timeoutMs) {
    using S = SerialIoResult::Status;
    if (fd_ < 0) return {S::Failed, 0};
    if (buffer.empty()) return {S::Ok, 0};
    const auto deadline = monotonicMs() + std::max(0, timeoutMs);
    for (;;) {
        const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
        if (n > 0) {
            std::size_t count = static_cast<std::size_t>(n);
            if (nullDiscard_) {
                count = static_cast<std::size_t>(std::remove(buffer.begin(), buffer.begin() + n, 0) -
                                                 buffer.begin());
                if (count == 0) continue;
            }
            return {S::Ok, count};
        }
        // End of file on a tty means the other side has gone (a pty master
        // closed, a USB adapter unplugged).
        if (n == 0) return {S::Failed, 0};
        if (errno == EINTR) continue;
        if (errno != EAGAIN) return {S::Failed, 0};
        const int ev = pollUntil(fd_, POLLIN, deadline);
        if (ev < 0) return {S::Failed, 0};
        if (ev == 0) return {S::Timeout, 0};
        if ((ev & POLLIN) == 0 && (ev & (POLLHUP | POLLERR | POLLNVAL)) != 0) return {S::Failed, 0};
    }
}

SerialIoResult TermiosSerialPort::write(std::span<const std::uint8_t> bytes, int timeoutMs) {
    using S = SerialIoResult::Status;
    if (fd_ < 0) return {S::Failed, 0};
    const auto deadline = monotonicMs() + std::max(0, timeoutMs);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return {S::Failed, done};
        const int ev = pollUntil(fd_, POLLOUT, deadline);
        if (ev < 0) return {S::Failed, done};
        if (ev == 0) return {S::Timeout, done};
        if ((ev & (POLLHUP | POLLERR | POLLNVAL)) != 0) return {S::Failed, done};
    }
    return {S::Ok, done};
}

bool TermiosSerialPort::setModemBit(int bit, bool on) {
    if (fd_ < 0) return false;
    return ::ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bit) == 0;
}

bool TermiosSerialPort::setDtr(bool on) {
    return setModemBit(TIOCM_DTR, on);
}

bool TermiosSerialPort::setRts(bool on) {
    return setModemBit(TIOCM_RTS, on);
}

bool TermiosSerialPort::setBreak(bool on) {
    if (fd_ < 0) return false;
    return ::ioctl(fd_, on ? TIOCSBRK : TIOCCBRK) == 0;
}

bool TermiosSerialPort::modemLines(ModemLines& lines) {
    if (fd_ < 0) return false;
    int bits = 0;
    if (::ioctl(fd_, TIOCMGET, &bits) != 0) return false;
    lines.cts = (bits & TIOCM_CTS) != 0;
    lines.dsr = (bits & TIOCM_DSR) != 0;
    lines.ring = (bits & TIOCM_RI) != 0;
    lines.dcd = (bits & TIOCM_CD) != 0;
    return true;
}

bool TermiosSerialPort::purge(bool transmit, bool receive) {
    if (fd_ < 0) return false;
    bool ok = true;
    if (transmit) ok = ::tcflush(fd_, TCOFLUSH) == 0 && ok;
    if (receive) ok = ::tcflush(fd_, TCIFLUSH) == 0 && ok;
    return ok;
}

bool TermiosSerialPort::queueStatus(std::uint32_t& inQueue, std::uint32_t& outQueue) {
    if (fd_ < 0) return false;
    int in = 0;
    int out = 0;
    if (::ioctl(fd_, FIONREAD, &in) != 0 || ::ioctl(fd_, TIOCOUTQ, &out) != 0) return false;
    inQueue = static_cast<std::uint32_t>(std::max(0, in));
    outQueue = static_cast<std::uint32_t>(std::max(0, out));
    return true;
}

}  // namespace quorix
