#pragma once

// A device list and a clutch of devices for the worker and link tests.

#include <atomic>
#include <memory>
#include <vector>

#include "engine/device/Device.h"
#include "engine/device/DeviceSet.h"
#include "engine/workers/DeviceWorkEnv.h"
#include "engine/device/FairnessGate.h"
#include "foundation/Clock.h"
#include "foundation/HeadlessMainLoop.h"
#include "foundation/RecordingPoster.h"
#include "tests/engine/device/DeviceTestSupport.h"

namespace quorix::test {

class VectorDeviceSet : public tDeviceSet {
  public:
    int Count() const override { return static_cast<int>(devices.size()); }
    tDevice& At(int index) override { return *devices.at(static_cast<std::size_t>(index)); }

    tDevice& Add(tInterfaceType_ kind, tLinkRef link, const tDeviceContext& context) {
        const int index = Count();
        devices.push_back(std::make_unique<tDevice>(kind, link, index, index, context));
        return *devices.back();
    }

    std::vector<std::unique_ptr<tDevice>> devices;
};

// What a worker runs in, as the data module gives it: the test's own device
// list behind the fairness gate, a main loop, a recording poster and the
// system clock. A fixture derives from it so the workers it starts (its own
// members) end before the environment goes.
struct WorkerTestEnv {
    FakeDeviceContext context;
    VectorDeviceSet set;
    std::atomic<bool> sema{false};
    tFairnessGate gate{set, sema};
    HeadlessMainLoop loop;
    RecordingPoster poster;
    tDeviceLinkEnv link{poster, systemClock(), nullptr, {}, "Port not open", "Transmitter off", 3};
    tDeviceWorkEnv env{.Link = link, .Context = context, .Gate = &gate};
};

}  // namespace quorix::test
