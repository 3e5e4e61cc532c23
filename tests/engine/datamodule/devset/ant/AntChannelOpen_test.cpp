// A device's ANT channel opened and closed through its link: the channel id
// it goes out with and when it is not opened at all.
#include <gtest/gtest.h>

#include "engine/catalogue/DeviceDescr.h"
#include "engine/device/Device.h"
#include "engine/devicelinks/DeviceLinkOps.h"
#include "foundation/FakeClock.h"
#include "links/ant/AntDevice.h"
#include "tests/engine/device/DeviceTestSupport.h"
#include "tests/links/ant/AntStickFixture.h"

namespace quorix::test {
namespace {

// Each test starts with simulated stick 0 open and a device of ANT interface type bound to an ANT
// link on that stick, with gauge number 37 and radio type 5; every case builds on these two
// values.
class AntChannelOpenTest : public AntStickFixture {
  protected:
    void SetUp() override {
        useSticks({&sim});
        openStick(0);
        link = std::make_unique<tAntDevice>(0, 0, AntUSBSticks);
        device = std::make_unique<tDevice>(itANT_, LinkRefOf(link.get()), 0, 0, context);
        device->ANT_DeviceNo_ = 37;
        device->TypeID = 5;
    }
    void TearDown() override {
        device.reset();
        link.reset();
        AntStickFixture::TearDown();
    }

    AntStickSimulator sim;
    FakeClock clock;
    FakeDeviceContext context;
    tDeviceLinkEnv env{poster, clock, nullptr, {}};
    std::unique_ptr<tAntDevice> link;
    std::unique_ptr<tDevice> device;
};

// The channel id is station times 1000 plus gauge number: station 2 and gauge 37 give 2 * 1000 +
// 37 = 2037, on the link and on channel 0 of stick 0.
TEST_F(AntChannelOpenTest, OpensWithStationTimesThousandPlusGaugeNumberInPairingMode) {
    ASSERT_TRUE(DeviceOpen(*device, 2, false, env));
    EXPECT_TRUE(device->IsOpen.load());
    EXPECT_TRUE(link->OpenSelected);
    EXPECT_FALSE(link->WasConnected.load());
    EXPECT_EQ(link->DeviceID, 2037);
    EXPECT_EQ(AntUSBSticks.Get(0)->ChannelPars(0).DeviceID, 2037);
    EXPECT_EQ(link->TypeID, 5);
    EXPECT_TRUE(link->Pairing);
    EXPECT_TRUE(device->ANT_Pairing);
    EXPECT_EQ(link->RfFreq, 3);
    EXPECT_DOUBLE_EQ(link->MsgFreq, 4.0);
    EXPECT_EQ(device->FunkConnectionCtrl, -1);
    EXPECT_EQ(device->FunkConnectionTry, 3);
    // The last connection tick is expected one second before the fake clock's current time.
    EXPECT_EQ(device->LastFunkConnectTick, clock.nowMs() - 1000);
    ASSERT_EQ(poster.messagesOf(WM_FUNKSYM).size(), 1u);
    // Open twice changes nothing.
    EXPECT_FALSE(DeviceOpen(*device, 2, false, env));
}

// The environment's radio settings replace the defaults of 3 and 4.0, while the link keeps type id
// 5 even though the device's TypeID is 10.
TEST_F(AntChannelOpenTest, RadioSettingsOfTheProgramApply) {
    env.Hk61 = true;
    env.AntGlobSlct = true;
    env.AntGlobFreqChannelIdx = 2;
    device->TypeID = 10;
    device->ANT_FreqChannelIdx = 1;
    device->ANT_ECO = true;
    ASSERT_TRUE(DeviceOpen(*device, 1, false, env));
    EXPECT_EQ(link->TypeID, 5);
    EXPECT_EQ(link->RfFreq, 75);
    EXPECT_DOUBLE_EQ(link->MsgFreq, 2.0);
}

TEST_F(AntChannelOpenTest, StaysClosedWithoutWhatTheChannelIdNeeds) {
    struct Case {
        const char* what;
        int messplatz;
        std::uint16_t deviceNo;
        std::uint8_t typeId;
    };
    // Each case misses one part of the id; the last gives 65 * 1000 + 600 = 65600, above the
    // 16-bit maximum of 65535.
    for (const Case c : {Case{"no station", 0, 37, 5}, Case{"no gauge number", 2, 0, 5},
                         Case{"no type id", 2, 37, 0}, Case{"number beyond 16 bits", 65, 600, 5}}) {
        SCOPED_TRACE(c.what);
        device->ANT_DeviceNo_ = c.deviceNo;
        device->TypeID = c.typeId;
        EXPECT_FALSE(DeviceOpen(*device, c.messplatz, false, env));
        EXPECT_FALSE(device->IsOpen.load());
        EXPECT_FALSE(link->OpenSelected);
    }
    // With the stick forgotten, even a complete id fails, and nothing is posted.
    link->ForgetStick();
    device->ANT_DeviceNo_ = 37;
    device->TypeID = 5;
    EXPECT_FALSE(DeviceOpen(*device, 2, false, env));
    EXPECT_TRUE(poster.messages().empty());
}

// Close with false leaves OpenSelected set; close with true clears it.
TEST_F(AntChannelOpenTest, CloseKeepsTheSelectionUnlessAskedAndForgetsTheIdentity) {
    // A gauge that reports its identity: it is read again at the next
    // connection.
    rDeviceDescr r;
    r.KabelKennung = "Test";
    r.DeviceClass = dcMessgeraet;
    const tDeviceDescr descr(std::move(r));
    device->DeviceDescr = &descr;
    // Option bit 0x01 together with the measuring-device class makes CanId() ciBoth.
    device->GeraeteOption |= 0x01;
    ASSERT_EQ(device->CanId(), ciBoth);
    int stopped = 0;
    env.StopTimer = [&](tDevice&) { ++stopped; };
    ASSERT_TRUE(DeviceOpen(*device, 2, false, env));
    device->IdTeileNr = 4711;
    device->IdSerienNr = 815;
    device->FirmwareOk = true;
    // This close clears the read identity, asks for the firmware to be read again, stops the timer
    // once and posts one WM_REFRESHID.
    DeviceClose(*device, false, env);
    EXPECT_FALSE(device->IsOpen.load());
    EXPECT_TRUE(link->OpenSelected);
    EXPECT_EQ(device->IdTeileNr, 0u);
    EXPECT_EQ(device->IdSerienNr, 0u);
    EXPECT_FALSE(device->FirmwareOk);
    EXPECT_TRUE(device->DoReadFirmware);
    EXPECT_EQ(stopped, 1);
    EXPECT_EQ(poster.messagesOf(WM_REFRESHID).size(), 1u);

    // One that cannot report it keeps the numbers the operator typed.
    device->GeraeteOption &= ~0x01;
    ASSERT_EQ(device->CanId(), ciNone);
    ASSERT_TRUE(DeviceOpen(*device, 2, false, env));
    device->IdTeileNr = 4711;
    device->IdSerienNr = 815;
    // With CanId() ciNone, the typed numbers survive the close.
    DeviceClose(*device, true, env);
    EXPECT_EQ(device->IdTeileNr, 4711u);
    EXPECT_EQ(device->IdSerienNr, 815u);
    EXPECT_FALSE(link->OpenSelected);
    EXPECT_FALSE(link->IsConnected.load());
    // The pointer is cleared before the local descr goes out of scope, so the device kept until
    // TearDown does not point at it.
    device->DeviceDescr = nullptr;
}

}  // namespace
}  // namespace quorix::test
