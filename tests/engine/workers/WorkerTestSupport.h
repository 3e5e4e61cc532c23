#pragma once

// A device list and a clutch of devices for the worker and link tests.

#include <memory>
#include <vector>

#include "engine/Device.h"
#include "engine/DeviceSet.h"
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

}  // namespace quorix::test
