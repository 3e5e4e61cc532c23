/*
 * Pauses a device worker through its link's sleep; a pause of zero or less still reports whether a
 * stop came.
 */
#include "engine/workers/DeviceWorkEnv.h"

#include "engine/device/PassStop.h"

namespace quorix {

bool WorkerPause(const tDeviceWorkEnv& env, std::chrono::milliseconds ms) {
    if (ms.count() <= 0) return !PassStopRequested();
    return PassPause(ms, env.Link.Sleep);
}

}  // namespace quorix
