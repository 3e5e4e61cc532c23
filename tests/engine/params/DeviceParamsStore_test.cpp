#include <gtest/gtest.h>

#include "engine/params/DeviceParamsStore.h"
#include "tests/engine/params/ParamsRig.h"

namespace quorix::test {
namespace {

using DeviceParamsStoreTest = ParamsRig;

// The settings dialog's send hands its edited copy over with the command: a
// read that ends before the write starts does not take the edits away.
TEST_F(DeviceParamsStoreTest, AWriteStartsFromTheCopyItsSendQueued) {
    tDevice& d = Gauge(ParamGauge::SimpleFamily(), "Varlo 57HKR");
    ASSERT_TRUE(Run(daGetDeviceParams));
    rDeviceParams edited = Params();
    edited.PresetTol[0].Tol1 = "+0.050";
    store.QueueWrite(edited);
    // A read that was still on its way ends now.
    tParamsImages read = store.Images();
    read.DeviceParams.PresetTol[0].Tol1 = "+0.020";
    store.ReadFinished(d, 0, read);
    EXPECT_EQ(store.TakeOverForWrite().DeviceParams.PresetTol[0].Tol1, "+0.050");
    // Taken once: the next write starts from the working copy (now the edit).
    EXPECT_EQ(store.TakeOverForWrite().DeviceParams.PresetTol[0].Tol1, "+0.050");

    store.QueueWrite(edited);
    Sent();
    ASSERT_TRUE(Run(daSetDeviceParams));
    EXPECT_EQ(Sent(), (std::vector<std::string>{"TOL -00.020 +00.050"}));

    // A rebuilt device set drops what was queued for the old one.
    rDeviceParams other = edited;
    other.PresetTol[0].Preset = "+1.000";
    store.QueueWrite(other);
    store.ForgetReads();
    EXPECT_NE(store.TakeOverForWrite().DeviceParams.PresetTol[0].Preset, "+1.000");
}

}  // namespace
}  // namespace quorix::test
