#include <gtest/gtest.h>

#include "engine/params/DeviceParamsAbort.h"
#include "tests/engine/params/ParamsRig.h"

namespace quorix::test {
namespace {

using DeviceParamsAbortTest = ParamsRig;

// The settings dialog gives up on a gauge that stays silent: the exchange
// ends in the worker's own pass, nothing more reaches the gauge (least of
// all a value request, whose answer would count as a measurement), and no
// result is reported for the abandoned exchange.
struct AbortCase {
    const char* name;
    int passesBeforeAbort;  // 0: the worker has not taken the command yet
    tDeviceAction action;
};

TEST_F(DeviceParamsAbortTest, EndsTheExchangeInTheWorkersPass) {
    const AbortCase cases[] = {
        {"read not yet taken over", 0, daGetDeviceParams},
        {"read waiting for its answer", 3, daGetDeviceParams},
        {"read-back waiting for its answer", 3, daGetChangedDeviceParams},
    };
    for (const AbortCase& c : cases) {
        SCOPED_TRACE(c.name);
        Gauge(ParamGauge::SimpleFamily(), "Varlo 57HKR");
        gauge->setSilent(true);
        poster.clear();
        device->NextAction = c.action;
        for (int i = 0; i < c.passesBeforeAbort; ++i) {
            DeviceThreadExecute(*device, 0, env);
            context.clock.advance(10);
        }
        const auto sentBefore = Sent();
        AbortDeviceParamsAction(*device);
        for (int i = 0; i < 5 && device->AktAction.load() != daNone; ++i) {
            DeviceThreadExecute(*device, 0, env);
            context.clock.advance(10);
        }
        EXPECT_EQ(device->AktAction.load(), daNone);
        EXPECT_EQ(device->NextAction.load(), daNone);
        EXPECT_TRUE(Sent().empty()) << "nothing is sent after the abort";
        EXPECT_TRUE(Msgs(WM_DEVICEPARAMS).empty());
        if (c.passesBeforeAbort == 0) {
            EXPECT_TRUE(sentBefore.empty());
        }
        // The gauge answers again: the next read runs normally.
        gauge->setSilent(false);
        ASSERT_TRUE(Run(daGetDeviceParams));
        EXPECT_EQ(WParams(WM_DEVICEPARAMS), std::vector<std::int32_t>{0});
    }
}

}  // namespace
}  // namespace quorix::test
