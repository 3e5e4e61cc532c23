/*
 * Holds each thread's worker stop in a thread-local pointer. A tPassStopScope installs one and
 * restores the previous one on exit, so scopes nest, and queries and pauses read whichever stop is
 * current.
 */
#include "engine/device/PassStop.h"

#include <thread>

namespace quorix {

namespace {
thread_local tPassStop* currentStop = nullptr;
}

tPassStop* CurrentPassStop() {
    return currentStop;
}

tPassStopScope::tPassStopScope(tPassStop& stop) : previous_(currentStop) {
    currentStop = &stop;
}

tPassStopScope::~tPassStopScope() {
    currentStop = previous_;
}

bool PassStopRequested() {
    return currentStop != nullptr && currentStop->StopRequested();
}

bool PassPause(std::chrono::milliseconds ms) {
    if (currentStop != nullptr) return currentStop->WaitOrStop(ms);
    if (ms.count() > 0) std::this_thread::sleep_for(ms);
    return true;
}

}  // namespace quorix
