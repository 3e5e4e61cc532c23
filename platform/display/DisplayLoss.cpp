#include "platform/display/DisplayLoss.h"

#include <X11/Xlib.h>
#include <poll.h>
#include <sys/socket.h>

#include <cstdio>

namespace quorix {
namespace {

// Called by Xlib with the connection unlocked, then the connection's exit
// handler is; returning leaves the decision to that one.
int reportLoss(Display* display) {
    std::fprintf(stderr, "X connection to %s lost\n", DisplayString(display));
    return 0;
}

void markLost(Display* /*display*/, void* lost) {
    static_cast<std::atomic<bool>*>(lost)->store(true);
}

}  // namespace

void InstallDisplayLossHandler() {
    XSetIOErrorHandler(reportLoss);
}

void KeepRunningWhenLost(_XDisplay* display, std::atomic<bool>* lost) {
    if (display != nullptr) XSetIOErrorExitHandler(display, markLost, lost);
}

bool ConnectionGone(_XDisplay* display) {
    const int fd = ConnectionNumber(display);
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) return false;
    if ((p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return true;
    // Readable: events waiting, or the end of the stream.
    char byte = 0;
    return (p.revents & POLLIN) != 0 && ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

}  // namespace quorix
