#pragma once

// A parameter-aware gauge on a simulated FTDI cable, its device run pass by
// pass on a fake clock, with the exchange bound to the worker's environment.

#include <memory>
#include <string>
#include <vector>

#include "engine/params/DeviceParamsExchange.h"
#include "engine/params/DeviceParamsStore.h"
#include "sim/paramgauge/ParamGauge.h"
#include "tests/engine/cycle/CycleRig.h"

namespace quorix::test {

class ParamsRig : public CycleRig {
  protected:
    ParamsRig() { exchange.Bind(env); }

    // A gauge of description id 15 (or the 730HKR's 10) of `type`.
    tDevice& Gauge(std::vector<ParamGauge::Item> items, std::string type, int descrId = 15,
                   std::int32_t firmware = 10) {
        rDeviceDescr d = TextGauge();
        d.DeviceId = descrId;
        d.AntwortPartEndChars = ";";
        d.AntwortWaitTicksDefault = 500;
        tDevice& dev = Ftdi(std::move(d), std::move(type));
        dev.Firmware = firmware;
        gauge = std::make_shared<ParamGauge>(std::move(items));
        cable->setPeer(gauge);
        return dev;
    }

    // Starts `action` and runs passes until it has ended (or a bound).
    bool Run(tDeviceAction action) {
        device->NextAction = action;
        for (int i = 0; i < 5000; ++i) {
            DeviceThreadExecute(*device, 0, env);
            context.clock.advance(10);
            if (device->AktAction.load() == daNone && device->NextAction.load() == daNone) return true;
        }
        return false;
    }

    std::vector<std::string> Sent() {
        auto c = gauge->commands();
        gauge->clearCommands();
        return c;
    }

    rDeviceParams Params() const { return store.Images().DeviceParams; }

    tDeviceParamsStore store;
    tDeviceParamsExchange exchange{store};
    std::shared_ptr<ParamGauge> gauge;
};

}  // namespace quorix::test
