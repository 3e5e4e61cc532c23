#pragma once

// A device and the environment of a worker pass for the fuzz targets: a
// poster that forgets, a clock that stands, pauses that do not wait.

#include <chrono>
#include <memory>

#include "engine/device/Device.h"
#include "engine/workers/DeviceWorkEnv.h"
#include "foundation/DiagLog.h"
#include "foundation/MessagePoster.h"
#include "fuzz/FuzzCheck.h"
#include "tests/engine/device/DeviceTestSupport.h"

namespace quorix::fuzz {

class NullPoster final : public MessagePoster {
  public:
    using MessagePoster::post;
    void post(WindowMessage) override {}
};

struct FuzzWorld {
    FuzzWorld() { env.DevicePars = &pars; }

    tDevice& NewDevice(tInterfaceType_ kind, int descrIndex) {
        device = std::make_unique<tDevice>(kind, tLinkRef{}, 0, 0, context);
        device->SetDescription(tDeviceCatalogue::BuiltIn(), descrIndex);
        device->NewCreated = false;
        return *device;
    }

    // The log lines waiting for a window are let go now and then.
    static void DropLogLines() { (void)FrmDiag().takeWindowLines(); }

    test::FakeDeviceContext context;
    NullPoster poster;
    tDeviceLinkEnv link{poster, context.clock, nullptr, [](std::chrono::milliseconds) {}};
    tDeviceWorkEnv env{.Link = link, .Context = context};
    tDevicePars pars;
    std::unique_ptr<tDevice> device;
};

}  // namespace quorix::fuzz
