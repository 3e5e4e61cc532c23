#include "platform/vserial/VirtualSerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/vserial/VirtualPortFolder.h"

namespace quorix {

namespace {

std::string errnoText(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

constexpr std::array<std::pair<std::uint32_t, speed_t>, 19> kSpeeds{{
    {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {2400, B2400},
    {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},
    {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
}};

// Takes the per-port lock file. The lock is what makes a COM number "plugged":
// it is held for the life of the port and released by the kernel when the
// process ends, so a link left by a crashed program is recognised as stale.
int takePortLock(const std::filesystem::path& path, std::string& error, bool& taken) {
    // The lock file may be removed by the previous owner between our open and
    // our flock; then the file we locked is no longer the one on disk. Retry.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            error = errnoText(path.string());
            return -1;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const bool busy = errno == EWOULDBLOCK;
            taken = busy;
            error = busy ? path.stem().string() + " is already in use by another virtual port"
                         : errnoText(path.string());
            ::close(fd);
            return -1;
        }
        struct stat held {
        }, onDisk{};
        if (::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &onDisk) == 0 && held.st_dev == onDisk.st_dev &&
            held.st_ino == onDisk.st_ino)
            return fd;
        ::close(fd);
    }
    error = path.string() + ": lock file keeps changing";
    return -1;
}

}  // namespace

std::unique_ptr<VirtualSerialPort> VirtualSerialPort::create(int comNumber,
                                                             const std::filesystem::path& folder,
                                                             std::string& error, bool* numberTaken) {
    bool taken = false;
    if (numberTaken) *numberTaken = false;
    if (comNumber < 1 || comNumber > 256) {
        error = "COM number out of range: " + std::to_string(comNumber);
        return nullptr;
    }
    if (!prepareVirtualPortFolder(folder, error)) return nullptr;

    std::unique_ptr<VirtualSerialPort> port(new VirtualSerialPort());
    port->comNumber_ = comNumber;
    const std::string name = "COM" + std::to_string(comNumber);
    port->linkPath_ = folder / name;
    port->lockPath_ = folder / (name + ".lock");

    port->lock_ = takePortLock(port->lockPath_, error, taken);
    if (port->lock_ < 0) {
        if (numberTaken) *numberTaken = taken;
        return nullptr;
    }

    int master = -1;
    int slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        error = errnoText("openpty");
        return nullptr;
    }
    port->master_ = master;
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);

    std::array<char, 128> ttyName{};
    const bool named = ::ttyname_r(slave, ttyName.data(), ttyName.size()) == 0;
    // Only this user may open the client side: the port carries measured
    // values and takes requests.
    const bool private_ = ::fchmod(slave, 0600) == 0;
    // Raw so bytes pass unchanged and the client's characters are not echoed
    // back to us as if the client had sent them twice.
    struct termios tio {};
    ::tcgetattr(slave, &tio);
    ::cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    ::tcsetattr(slave, TCSANOW, &tio);
    // No one holds the client side now: the master reports a hang-up until a
    // client opens it.
    ::close(slave);
    if (!named || !private_) {
        error = errnoText("pseudo-terminal setup");
        return nullptr;
    }
    port->devicePath_ = ttyName.data();
    if (!port->setLineSettings(LineSettings{})) {
        error = errnoText("line settings");
        return nullptr;
    }

    // Publish atomically: a link under a temporary name renamed over any
    // stale link of a port that no longer runs (we hold its lock now).
    const auto temp = folder / ("." + name + "." + std::to_string(::getpid()));
    ::unlink(temp.c_str());
    if (::symlink(port->devicePath_.c_str(), temp.c_str()) != 0 ||
        ::rename(temp.c_str(), port->linkPath_.c_str()) != 0) {
        error = errnoText(port->linkPath_.string());
        ::unlink(temp.c_str());
        return nullptr;
    }

    port->watch_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (port->watch_ >= 0 &&
        ::inotify_add_watch(port->watch_, port->devicePath_.c_str(), IN_OPEN | IN_CLOSE) < 0) {
        ::close(port->watch_);
        port->watch_ = -1;
    }
    port->wakeup_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (port->wakeup_ < 0) {
        error = errnoText("eventfd");
        return nullptr;
    }
    return port;
}

VirtualSerialPort::~VirtualSerialPort() {
    // Remove the link only while it is still ours.
    if (!devicePath_.empty()) {
        std::error_code ec;
        const auto target = std::filesystem::read_symlink(linkPath_, ec);
        if (!ec && target == devicePath_) ::unlink(linkPath_.c_str());
    }
    if (watch_ >= 0) ::close(watch_);
    if (wakeup_ >= 0) ::close(wakeup_);
    if (master_ >= 0) ::close(master_);
    if (lock_ >= 0) {
        // Unlinked while still held, so a new port never locks a file we are
        // about to remove (it re-checks the file after locking).
        ::unlink(lockPath_.c_str());
        ::close(lock_);
    }
}

bool VirtualSerialPort::drainWatchLocked() {
    if (watch_ < 0) return false;
    bool closed = false;
    alignas(struct inotify_event) std::array<char, 4096> buffer{};
    for (;;) {
        const ssize_t n = ::read(watch_, buffer.data(), buffer.size());
        if (n <= 0) break;
        for (ssize_t off = 0; off < n;) {
            const auto* event = reinterpret_cast<const struct inotify_event*>(buffer.data() + off);
            if ((event->mask & IN_CLOSE) != 0) closed = true;
            off += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
        }
    }
    return closed;
}

void VirtualSerialPort::dropStaleOutputLocked() {
    // What we wrote lies in the client side's input queue until a client
    // reads it; it outlives a client that closed without reading. Only the
    // client side can flush that queue, so open it briefly.
    const int fd = ::open(devicePath_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        ::tcflush(fd, TCIFLUSH);
        ::close(fd);
    }
    // Our own open and close are no client activity.
    drainWatchLocked();
    // The start of the line it finishes has just been dropped.
    owed_.clear();
}

bool VirtualSerialPort::refreshClientLocked() {
    // A client closing and another opening between two looks shows no
    // hang-up; the watch still saw the close. The watch is read before the
    // line is looked at: a client that opens in between leaves its event for
    // a sleeping waitForInput() instead of having it taken unseen.
    const bool clientClosed = drainWatchLocked();
    struct pollfd p {
        master_, POLLIN, 0
    };
    ::poll(&p, 1, 0);
    const bool attached = (p.revents & POLLHUP) == 0;
    if (attached && (!attached_ || clientClosed)) dropStaleOutputLocked();
    // The watch's events taken here are gone for a thread asleep in
    // waitForInput(); without a client it does not watch the master, so it
    // would not see this client's characters: it is woken to look again.
    if (attached != attached_) interruptWait();
    attached_ = attached;
    return attached;
}

bool VirtualSerialPort::isOpened() {
    std::lock_guard lock(mutex_);
    return refreshClientLocked();
}

bool VirtualSerialPort::setLineSettings(const LineSettings& settings) {
    speed_t speed = 0;
    bool known = false;
    for (const auto& [baud, code] : kSpeeds)
        if (baud == settings.baudRate) {
            speed = code;
            known = true;
        }
    if (!known || settings.dataBits < 5 || settings.dataBits > 8 ||
        (settings.stopBits != 1 && settings.stopBits != 2))
        return false;
    tcflag_t parity = 0;
    switch (settings.parity) {
        case 'N':
            break;
        case 'E':
            parity = PARENB;
            break;
        case 'O':
            parity = PARENB | PARODD;
            break;
        case 'S':
            parity = PARENB | CMSPAR;
            break;
        case 'M':
            parity = PARENB | PARODD | CMSPAR;
            break;
        default:
            return false;
    }
    static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};

    std::lock_guard lock(mutex_);
    // Termios calls on the master act on the client side, so this works
    // whether or not a client has the port open.
    struct termios tio {};
    if (::tcgetattr(master_, &tio) != 0) return false;
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    tio.c_cflag |= CLOCAL | CREAD | kSizes[settings.dataBits - 5] | parity;
    if (settings.stopBits == 2) tio.c_cflag |= CSTOPB;
    if (settings.rtsCts) tio.c_cflag |= CRTSCTS;
    tio.c_iflag &= ~(IXON | IXOFF);
    if (settings.xonXoff) tio.c_iflag |= IXON | IXOFF;
    ::cfsetispeed(&tio, speed);
    ::cfsetospeed(&tio, speed);
    if (::tcsetattr(master_, TCSANOW, &tio) != 0) return false;
    settings_ = settings;
    return true;
}

LineSettings VirtualSerialPort::lineSettings() const {
    std::lock_guard lock(mutex_);
    // A pseudo-terminal always runs 8 data bits without parity, whatever is
    // set on it; those two are kept here. Speed, stop bits and handshake are
    // read back, so a client's own choice shows.
    LineSettings out = settings_;
    struct termios tio {};
    if (::tcgetattr(master_, &tio) != 0) return out;
    const speed_t speed = ::cfgetospeed(&tio);
    for (const auto& [baud, code] : kSpeeds)
        if (code == speed) out.baudRate = baud;
    out.stopBits = (tio.c_cflag & CSTOPB) != 0 ? 2 : 1;
    out.rtsCts = (tio.c_cflag & CRTSCTS) != 0;
    out.xonXoff = (tio.c_iflag & IXON) != 0;
    return out;
}

std::string VirtualSerialPort::read(std::size_t maxBytes) {
    std::lock_guard lock(mutex_);
    std::string out;
    std::array<char, 1024> buffer{};
    while (out.size() < maxBytes) {
        const ssize_t n = ::read(master_, buffer.data(), std::min(buffer.size(), maxBytes - out.size()));
        if (n > 0) {
            out.append(buffer.data(), static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // EAGAIN: nothing more; EIO: no client and nothing left.
        break;
    }
    return out;
}

std::size_t VirtualSerialPort::writeSomeLocked(std::string_view text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(master_, text.data() + done, text.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // EAGAIN: the client does not read and the queue is full.
        break;
    }
    return done;
}

bool VirtualSerialPort::write(std::string_view text) {
    std::lock_guard lock(mutex_);
    if (!refreshClientLocked()) return false;
    // What the queue took of an earlier text goes out whole before anything
    // else: the client never reads half a line glued to the next one (a
    // value read as another).
    if (!owed_.empty()) {
        owed_.erase(0, writeSomeLocked(owed_));
        if (!owed_.empty()) return false;
    }
    const std::size_t done = writeSomeLocked(text);
    if (done == text.size()) return true;
    // Nothing taken: nothing owed, the text is refused whole.
    if (done > 0) owed_.assign(text.substr(done));
    return false;
}

bool VirtualSerialPort::waitForInput(std::chrono::milliseconds bound) {
    bool attached = false;
    {
        std::lock_guard lock(mutex_);
        attached = refreshClientLocked();
    }
    std::array<struct pollfd, 3> fds{};
    nfds_t count = 0;
    // Without a client the master reports a hang-up at once, so it is only
    // watched for input while a client is attached.
    if (attached) fds[count++] = {master_, POLLIN, 0};
    if (watch_ >= 0) fds[count++] = {watch_, POLLIN, 0};
    const nfds_t wakeAt = count;
    fds[count++] = {wakeup_, POLLIN, 0};
    if (!attached && watch_ < 0) bound = std::min(bound, kUnwatchedBound);
    const int timeout = static_cast<int>(std::max<std::chrono::milliseconds::rep>(bound.count(), 0));
    const int ready = ::poll(fds.data(), count, timeout);
    if ((fds[wakeAt].revents & POLLIN) != 0) {
        std::uint64_t value = 0;
        [[maybe_unused]] const ssize_t n = ::read(wakeup_, &value, sizeof value);
    }
    if (ready <= 0) return false;
    if (attached && (fds[0].revents & POLLIN) != 0) return true;
    std::lock_guard lock(mutex_);
    refreshClientLocked();
    return false;
}

void VirtualSerialPort::interruptWait() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeup_, &one, sizeof one);
}

}  // namespace quorix
