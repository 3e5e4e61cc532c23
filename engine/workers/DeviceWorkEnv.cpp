#include "engine/workers/DeviceWorkEnv.h"

#include <thread>

namespace quorix {

void WorkerPause(const tDeviceWorkEnv& env, std::chrono::milliseconds ms) {
    if (ms.count() <= 0) return;
    if (env.Link.Sleep)
        env.Link.Sleep(ms);
    else
        std::this_thread::sleep_for(ms);
}

}  // namespace quorix
