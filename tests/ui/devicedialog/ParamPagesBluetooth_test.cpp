// The parameter pages of gauges on a Bluetooth serial port: the gauge sits
// behind a pseudo-terminal opened as the port's device, and the page's send
// writes exactly the command of the operator's change.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/devicelinks/BThComDevice.h"
#include "engine/devicelinks/DeviceLinkOps.h"
#include "platform/serial/TermiosSerialPort.h"
#include "sim/paramgauge/PtyParamGauge.h"
#include "tests/ui/devicedialog/ParamPagesRig.h"
#include "ui/devicedialog/params/ParamPageRivulan.h"
#include "ui/widgets/TNumEdit.h"

namespace quorix::test {
namespace {

class ParamPagesBluetooth : public ParamPagesRig {
  protected:
    ParamPagesBluetooth() {
        // The gauge answers in real time while the waits step the fake
        // clock: each step gives it a moment.
        loop.Step = [step = loop.Step] {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            step();
        };
    }
    // The device goes before the port and the gauge behind it.
    ~ParamPagesBluetooth() override {
        pages.reset();
        if (device) DeviceClose(*device, false, link);
        device.reset();
    }

    // A gauge of description 15 of `type` on the Bluetooth port COM1.
    tDevice& BluetoothGauge(std::vector<ParamGauge::Item> items, std::string type) {
        gauge = std::make_shared<ParamGauge>(std::move(items));
        pty = std::make_unique<PtyParamGauge>(gauge);
        map.set(1, pty->slavePath());
        bt = std::make_unique<tBThCom_Device>(
            0, 1, std::make_unique<TComm>(std::make_unique<TermiosSerialPort>(), map));
        rDeviceDescr d = TextGauge();
        d.DeviceId = 15;
        d.AntwortPartEndChars = ";";
        d.AntwortWaitTicksDefault = 500;
        tDevice& dev = Make(itBThCom, LinkRefOf(bt.get()), std::move(d));
        dev.BThComDevice = bt.get();
        dev.DeviceType = std::move(type);
        dev.Firmware = 10;
        EXPECT_TRUE(DeviceOpen(dev, 1, false, link));
        // Opening asks for the identity of gauges that have one.
        dev.NextAction = daNone;
        return dev;
    }

    std::unique_ptr<PtyParamGauge> pty;
    std::unique_ptr<tBThCom_Device> bt;
};

// The roughness tester, the gauge whose parameters are read over its
// Bluetooth port: a changed limit of one characteristic goes to the gauge
// as exactly the command for that characteristic (the others unchanged are
// not written), the gauge holds it, and the read-back leaves nothing to send.
TEST_F(ParamPagesBluetooth, ARoughnessTestersSendWritesExactlyTheChangedCharacteristic) {
    BluetoothGauge(ParamGauge::Roughness(3), "Rivulan H 520");
    ASSERT_TRUE(Open());
    auto& rivulan = static_cast<ParamPageRivulan&>(*page);
    ASSERT_EQ(rivulan.LstTols().size(), 3u);
    EXPECT_FALSE(send.isEnabled());
    Type(*rivulan.LstTols()[1].NEdTol1, "2.5");
    ASSERT_TRUE(send.isEnabled());
    EXPECT_EQ(SendWrites(), std::vector<std::string>{"TOL R2 0.0 2.5 M"});
    EXPECT_TRUE(messages.empty()) << (messages.empty() ? "" : messages.front());
    EXPECT_EQ(gauge->value("TOL?"), "R1 0.0 1.1 um;R2 0.0 2.5 um;R3 0.0 1.3 um");
    EXPECT_FALSE(send.isEnabled()) << "the read-back equals what was sent";
}

}  // namespace
}  // namespace quorix::test
