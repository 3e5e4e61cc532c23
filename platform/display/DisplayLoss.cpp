#include "platform/display/DisplayLoss.h"

#include <X11/Xlib.h>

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

}  // namespace quorix
