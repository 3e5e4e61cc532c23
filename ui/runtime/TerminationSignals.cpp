/*
 * Carries SIGTERM, SIGHUP and SIGINT to the GUI thread. The handler writes the signal number as
 * one byte into one end of a socket pair, and a QSocketNotifier on the other end reads each byte
 * and calls onSignal with it. The pair is process-wide, so a second instance installs nothing.
 */
#include "ui/runtime/TerminationSignals.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <csignal>

namespace quorix {
namespace {

int gSignalFds[2] = {-1, -1};
constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

extern "C" void onTerminationSignal(int signal) {
    const unsigned char byte = static_cast<unsigned char>(signal);
    // The non-blocking socket drops the byte when its buffer is full instead of blocking inside
    // the handler.
    [[maybe_unused]] const auto written = ::write(gSignalFds[0], &byte, 1);
}

}  // namespace

TerminationSignals::TerminationSignals(std::function<void(int)> onSignal) : onSignal_(std::move(onSignal)) {
    if (gSignalFds[0] >= 0) return;  // one instance per process
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, gSignalFds) != 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(gSignalFds[1], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] {
        unsigned char byte = 0;
        // Drains every pending byte; read on the empty non-blocking socket returns -1 and ends the
        // loop.
        while (::read(gSignalFds[1], &byte, 1) == 1)
            if (onSignal_) onSignal_(byte);
    });
    struct sigaction sa {};
    sa.sa_handler = onTerminationSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (const int s : kSignals) ::sigaction(s, &sa, nullptr);
}

TerminationSignals::~TerminationSignals() {
    if (!notifier_) return;
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    // Handlers go back to the default before the pair closes, so a late signal never writes to a
    // closed descriptor.
    for (const int s : kSignals) ::sigaction(s, &sa, nullptr);
    notifier_.reset();
    ::close(gSignalFds[0]);
    ::close(gSignalFds[1]);
    gSignalFds[0] = gSignalFds[1] = -1;
}

}  // namespace quorix
