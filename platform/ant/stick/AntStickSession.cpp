#include "platform/ant/stick/AntStickSession.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace quorix {
namespace {

constexpr std::uint8_t kMsgResetSystem = 0x4A;
constexpr std::uint8_t kMsgStartup = 0x6F;
constexpr std::uint8_t kMsgBroadcastData = 0x4E;
constexpr std::uint8_t kMsgAcknowledgedData = 0x4F;
constexpr std::uint8_t kChannelEventId = 0x01;
constexpr int kWriteTimeoutMs = 1000;
constexpr auto kStartupWait = std::chrono::milliseconds(1000);
// The reader sleeps until the stick sends or the session stops (the wake
// pipe); the bound only keeps the wait finite. A stick whose channels are
// closed sends nothing, so a shorter bound would only wake it for nothing.
constexpr int kReaderWaitMs = 1000;

// Set on a reader thread to its session, so that a callback calling back into
// the library is recognised without touching the thread object.
thread_local const AntStickSession* tl_readerOf = nullptr;

speed_t speedFor(unsigned baud) {
    switch (baud) {
        case 4800:
            return B4800;
        case 9600:
            return B9600;
        case 19200:
            return B19200;
        case 38400:
            return B38400;
        case 57600:
            return B57600;
        case 115200:
            return B115200;
        case 230400:
            return B230400;
        case 460800:
            return B460800;
        case 921600:
            return B921600;
        default:
            return B0;
    }
}

bool configureTty(int fd, speed_t speed) {
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) return false;
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS | CSTOPB | PARENB);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (cfsetispeed(&tio, speed) != 0 || cfsetospeed(&tio, speed) != 0) return false;
    if (tcsetattr(fd, TCSANOW, &tio) != 0) return false;
    tcflush(fd, TCIOFLUSH);
    return true;
}

bool writeAll(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, kWriteTimeoutMs) <= 0) return false;
            continue;
        }
        return false;
    }
    return true;
}

}  // namespace

AntStickSession::~AntStickSession() {
    close();
}

bool AntStickSession::open(const std::string& path, unsigned baud) {
    if (onReaderThread()) return false;  // a callback cannot restart its own reader
    std::lock_guard life(lifeMutex_);
    const speed_t speed = speedFor(baud);
    if (speed == B0) {
        std::fprintf(stderr, "quorix-ant: unsupported baud rate %u\n", baud);
        return false;
    }
    // A second Init without Close reopens: end the old reader first.
    stop_ = true;
    wakeReader();
    joinReader();
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        std::fprintf(stderr, "quorix-ant: cannot open %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    // One owner per stick: a second program (or instance) on the same tty
    // would steal half of the answers.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        std::fprintf(stderr, "quorix-ant: %s is in use\n", path.c_str());
        ::close(fd);
        return false;
    }
    if (!configureTty(fd, speed)) {
        std::fprintf(stderr, "quorix-ant: cannot set up %s: %s\n", path.c_str(), std::strerror(errno));
        ::close(fd);
        return false;
    }
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        ::close(fd);
        return false;
    }
    wakePipe_ = {pipeFds[0], pipeFds[1]};
    {
        std::lock_guard lock(writeMutex_);
        fd_ = fd;
    }
    {
        std::lock_guard lock(startupMutex_);
        startupSeen_ = false;
    }
    stop_ = false;
    reader_ = std::thread([this, fd, wake = pipeFds[0]] { readerLoop(fd, wake); });

    // The stick ignores commands while it restarts; its startup message says
    // when it is ready. A stick that stays silent is still given the chance.
    const std::uint8_t resetData[] = {0};
    send(kMsgResetSystem, resetData);
    if (!waitForStartup()) std::fprintf(stderr, "quorix-ant: %s sent no startup message\n", path.c_str());
    return true;
}

bool AntStickSession::waitForStartup() {
    std::unique_lock lock(startupMutex_);
    return startupCv_.wait_for(lock, kStartupWait, [this] { return startupSeen_; });
}

void AntStickSession::wakeReader() {
    if (wakePipe_[1] >= 0) {
        const char byte = 'x';
        [[maybe_unused]] const ssize_t n = ::write(wakePipe_[1], &byte, 1);
    }
}

bool AntStickSession::onReaderThread() const {
    return tl_readerOf == this;
}

void AntStickSession::joinReader() {
    if (reader_.joinable()) reader_.join();
    for (int& p : wakePipe_) {
        if (p >= 0) ::close(p);
        p = -1;
    }
    std::lock_guard lock(writeMutex_);
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void AntStickSession::close() {
    if (onReaderThread()) {
        // From inside a callback: the reader cannot wait for itself, and the
        // main thread may hold lifeMutex_ while joining it. Stop it and drop
        // the port; the next open or the destructor joins the thread.
        stop_ = true;
        std::lock_guard lock(writeMutex_);
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        return;
    }
    std::lock_guard life(lifeMutex_);
    stop_ = true;
    wakeReader();
    joinReader();
}

bool AntStickSession::send(std::uint8_t id, std::span<const std::uint8_t> data) {
    std::vector<std::uint8_t> bytes = encodeAntFrame(id, data);
    if (bytes.empty()) return false;
    bool ok = false;
    {
        std::lock_guard lock(writeMutex_);
        ok = fd_ >= 0 && writeAll(fd_, bytes);
    }
    // The frame may carry the network key: leave no copy on the heap.
    std::fill(bytes.begin(), bytes.end(), std::uint8_t{0});
    asm volatile("" : : "r"(bytes.data()) : "memory");
    return ok;
}

void AntStickSession::setResponseFunction(ANT_RESPONSE_FUNC function, std::uint8_t* buffer) {
    std::lock_guard lock(callbackMutex_);
    response_ = {reinterpret_cast<void*>(function), buffer};
}

void AntStickSession::setChannelEventFunction(std::uint8_t channel, ANT_EVENT_FUNC function,
                                              std::uint8_t* buffer) {
    if (channel >= kChannels) return;
    std::lock_guard lock(callbackMutex_);
    channelEvents_[channel] = {reinterpret_cast<void*>(function), buffer};
}

void AntStickSession::readerLoop(int fd, int wakeFd) {
    tl_readerOf = this;
    AntFrameReader reader;
    std::uint64_t reportedErrors = 0;
    std::array<std::uint8_t, 256> chunk{};
    while (!stop_) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        const int ready = ::poll(fds, 2, kReaderWaitMs);
        if (ready < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (stop_ || (fds[1].revents & POLLIN)) break;
        if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        const ssize_t n = ::read(fd, chunk.data(), chunk.size());
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n <= 0) {
            // The stick was unplugged (EIO on a vanished tty): nothing more
            // will arrive, and sends fail on their own.
            std::fprintf(stderr, "quorix-ant: stick stopped answering (%s)\n",
                         n < 0 ? std::strerror(errno) : "end of data");
            break;
        }
        const auto frames = reader.push(std::span(chunk.data(), static_cast<std::size_t>(n)));
        if (reader.checksumErrors() != reportedErrors) {
            std::fprintf(stderr, "quorix-ant: dropped %llu message(s) with a bad checksum\n",
                         static_cast<unsigned long long>(reader.checksumErrors() - reportedErrors));
            reportedErrors = reader.checksumErrors();
        }
        for (const AntFrame& frame : frames) {
            dispatch(frame);
            if (stop_) return;
        }
    }
}

void AntStickSession::dispatch(const AntFrame& frame) {
    const auto& d = frame.data;
    switch (frame.id) {
        case ANT_MESG_RESPONSE_EVENT_ID:
            if (d.size() < 3) return;
            if (d[1] == kChannelEventId)
                callChannelEvent(d[0], d[2], std::span(d).first(3));
            else
                callResponse(d[0], ANT_MESG_RESPONSE_EVENT_ID, std::span(d).first(3));
            return;
        case kMsgBroadcastData:
        case kMsgAcknowledgedData:
            // Extended data may follow the 8 payload bytes; only channel and
            // payload are handed on.
            if (d.size() < 9) return;
            callChannelEvent(
                d[0], frame.id == kMsgBroadcastData ? ANT_EVENT_RX_BROADCAST : ANT_EVENT_RX_ACKNOWLEDGED,
                std::span(d).first(9));
            return;
        case ANT_MESG_SERIAL_NUMBER_ID:
            if (d.size() < 4) return;
            callResponse(0, ANT_MESG_SERIAL_NUMBER_ID, std::span(d).first(4));
            return;
        case kMsgStartup: {
            {
                std::lock_guard lock(startupMutex_);
                startupSeen_ = true;
            }
            startupCv_.notify_all();
            callResponse(0, frame.id, d);
            return;
        }
        default:
            // Capabilities, version, channel status...: not all of them name a
            // channel, so the channel argument is 0 and the data say the rest.
            callResponse(0, frame.id, d);
            return;
    }
}

void AntStickSession::callResponse(std::uint8_t channel, std::uint8_t messageId,
                                   std::span<const std::uint8_t> bytes) {
    Callback cb;
    {
        std::lock_guard lock(callbackMutex_);
        cb = response_;
    }
    if (!cb.function) return;
    // A message without data (possible from a stick) has nothing to copy, and
    // memcpy must not be handed its null data pointer.
    if (cb.buffer && !bytes.empty())
        std::memcpy(cb.buffer, bytes.data(), std::min<std::size_t>(bytes.size(), ANT_CALLBACK_BUFFER_MIN));
    reinterpret_cast<ANT_RESPONSE_FUNC>(cb.function)(channel, messageId);
}

void AntStickSession::callChannelEvent(std::uint8_t channel, std::uint8_t event,
                                       std::span<const std::uint8_t> bytes) {
    if (channel >= kChannels) return;
    Callback cb;
    {
        std::lock_guard lock(callbackMutex_);
        cb = channelEvents_[channel];
    }
    if (!cb.function) return;
    if (cb.buffer && !bytes.empty())
        std::memcpy(cb.buffer, bytes.data(), std::min<std::size_t>(bytes.size(), ANT_CALLBACK_BUFFER_MIN));
    reinterpret_cast<ANT_EVENT_FUNC>(cb.function)(channel, event);
}

}  // namespace quorix
