#include "sim/paramgauge/PtyParamGauge.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace quorix {

namespace {

// Writes all of `text` to the non-blocking master, waiting briefly while
// the line is full; gives up after a bound so a program that stopped
// reading cannot hang the gauge.
void WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    for (int tries = 0; done < text.size() && tries < 200;) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) return;
        ++tries;
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, 10);
    }
}

}  // namespace

PtyParamGauge::PtyParamGauge(std::shared_ptr<ParamGauge> gauge) : gauge_(std::move(gauge)) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128] = {};
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0 ||
        ::ptsname_r(master_, name, sizeof name) != 0) {
        closeAll();
        throw std::runtime_error("parameter gauge: no pseudo-terminal");
    }
    path_ = name;
    keepOpen_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (keepOpen_ < 0) {
        closeAll();
        throw std::runtime_error("parameter gauge: cannot open " + path_);
    }
    // Raw from the start: no echo of the answers, no CR translation before
    // the program has set its own line settings.
    termios t{};
    if (::tcgetattr(keepOpen_, &t) == 0) {
        ::cfmakeraw(&t);
        ::tcsetattr(keepOpen_, TCSANOW, &t);
    }
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    thread_ = std::thread([this] { run(); });
}

PtyParamGauge::~PtyParamGauge() {
    stop_ = true;
    thread_.join();
    closeAll();
}

void PtyParamGauge::closeAll() {
    if (keepOpen_ >= 0) ::close(keepOpen_);
    if (master_ >= 0) ::close(master_);
    keepOpen_ = master_ = -1;
}

void PtyParamGauge::run() {
    char buf[512];
    while (!stop_.load()) {
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0 || (p.revents & POLLIN) == 0) continue;
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n <= 0) continue;
        for (const std::string& answer : gauge_->take(std::string_view(buf, static_cast<std::size_t>(n))))
            WriteAll(master_, answer + "\r");
    }
}

}  // namespace quorix
