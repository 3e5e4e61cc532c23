// Pairing and unpairing an ANT gauge from the device settings dialog, over
// the stick simulator reached through the real ANT library.
#include <gtest/gtest.h>

#include "engine/device/Device.h"
#include "engine/devicelinks/DeviceLinkOps.h"
#include "links/ant/AntDevice.h"
#include "tests/engine/datamodule/radio/DataModuleRadioFixture.h"
#include "tests/ui/devicedialog/PairingPerson.h"

namespace quorix::test {
namespace {

class AntPairing : public DataModuleRadioTest {
  protected:
    void TearDown() override {
        flows.reset();
        if (d) d->StopAllDevices(true);
        DataModuleRadioTest::TearDown();
    }

    // The data module with its stick and two ANT gauges; the dialog edits
    // the second.
    tDevice& Dialog() {
        TD& td = Make();
        BuildAnt(td);
        other = &NewAntDevice(4);
        tDevice& dev = NewAntDevice(4);
        dev.ANT_DeviceNo_ = 3;
        header.DeviceNo = 3;
        header.DeviceType = "Calvex 3";
        flows = std::make_unique<PairingFlows>(td, dev, person, header, cancel);
        flows->AntTypes = {{"Calvex 3", 4}};
        return dev;
    }

    bool Run(std::uint64_t ms = 1000) { return RunFlow(*flows, clock, loop, ms); }

    tDevice* other = nullptr;
    PairingPerson person;
    RadioHeaderValues header;
    bool cancel = false;
    std::unique_ptr<PairingFlows> flows;
};

TEST_F(AntPairing, ANumberPairedAtThisStationIsRefusedAndTheOldNumberComesBack) {
    tDevice& dev = Dialog();
    other->ANT_DeviceNo_ = 5;
    other->ANT_SavedMessplatz = kMessplatz;
    other->AntDevice_->SetWasPaired(true);
    header.DeviceNo = 5;

    ASSERT_TRUE(flows->Click());
    ASSERT_TRUE(Run());
    EXPECT_EQ(person.messages, (std::vector<std::string>{"~Gerätenummer bereits vergeben"}));
    EXPECT_EQ(header.DeviceNo, 3);
    EXPECT_EQ(dev.ANT_DeviceNo_, 3);
    EXPECT_FALSE(dev.IsOpen.load());
    EXPECT_TRUE(person.windows.empty());
}

// OK with a number another gauge of this station has: the number is
// refused, but the ECO mode, channel and type changed with it are taken.
TEST_F(AntPairing, ARefusedNumberKeepsTheOtherChangesOfTheHeader) {
    tDevice& dev = Dialog();
    other->ANT_DeviceNo_ = 5;
    other->ANT_SavedMessplatz = kMessplatz;
    other->AntDevice_->SetWasPaired(true);
    dev.ANT_ECO = false;
    dev.ANT_FreqChannelIdx = 0;
    header.DeviceNo = 5;
    header.Eco = true;
    header.ChannelIdx = 2;
    header.Closing = true;
    EXPECT_FALSE(flows->AntGetData());
    EXPECT_EQ(person.messages, (std::vector<std::string>{"~Gerätenummer bereits vergeben"}));
    EXPECT_EQ(dev.ANT_DeviceNo_, 3);
    EXPECT_TRUE(dev.ANT_ECO);
    EXPECT_EQ(dev.ANT_FreqChannelIdx, 2);
}

TEST_F(AntPairing, TheSameNumberAtAnotherStationIsFree) {
    tDevice& dev = Dialog();
    other->ANT_DeviceNo_ = 5;
    other->ANT_SavedMessplatz = kMessplatz + 1;
    other->AntDevice_->SetWasPaired(true);
    header.DeviceNo = 5;

    ASSERT_TRUE(flows->Click());
    ASSERT_TRUE(Run());
    EXPECT_TRUE(person.messages.empty());
    EXPECT_EQ(dev.ANT_DeviceNo_, 5);
    EXPECT_TRUE(dev.IsOpen.load());
    EXPECT_TRUE(dev.ANT_PairingMem);
    EXPECT_EQ(person.paramsRefreshes, 1);
    ASSERT_EQ(person.windows.size(), 1u);
    EXPECT_EQ(person.windows[0].mode, 1);
    // Open: the number, the type and the channel are locked.
    EXPECT_FALSE(header.RfConnectVisible);
    EXPECT_FALSE(header.TypeEnabled);
    EXPECT_FALSE(header.NumberEnabled);

    // A second click unpairs: the link closes, no window.
    ASSERT_TRUE(flows->Click());
    ASSERT_TRUE(Run());
    EXPECT_FALSE(dev.IsOpen.load());
    EXPECT_EQ(person.windows.size(), 1u);
    EXPECT_TRUE(header.RfConnectVisible);
}

TEST_F(AntPairing, ATypeThatIsNoAntTypeIsNotPaired) {
    tDevice& dev = Dialog();
    header.DeviceType = "Dorin";
    ASSERT_TRUE(flows->Click());
    ASSERT_TRUE(Run());
    EXPECT_EQ(person.messages, (std::vector<std::string>{"~Gerät nicht zugewiesen"}));
    EXPECT_EQ(dev.TypeID, 0);
    EXPECT_FALSE(dev.IsOpen.load());
}

TEST_F(AntPairing, AClickWhileAFlowRunsIsIgnored) {
    Dialog();
    ASSERT_TRUE(flows->Click());
    EXPECT_FALSE(flows->Click());
    ASSERT_TRUE(Run());
    EXPECT_EQ(person.windows.size(), 1u);
}

// Whether a connection pairs anew: a gauge paired at this station
// reconnects without pairing while "~neu zuweisen" is offered; pressing it,
// another station or the switch P make it pair.
TEST_F(AntPairing, SwitchPAndTheNewNumberButtonDecideWhetherAConnectionPairs) {
    struct Case {
        const char* name;
        bool wasPaired;
        int savedMessplatz;
        bool everPairing;
        bool pressNewNumber;
        bool numberEnabled;     // while closed
        bool newNumberVisible;  // while closed
        bool pairs;
    };
    const Case cases[] = {
        {"NeverPaired", false, kMessplatz, false, false, true, false, true},
        {"PairedHere", true, kMessplatz, false, false, false, true, false},
        {"PairedHerePressed", true, kMessplatz, false, true, true, false, true},
        {"PairedElsewhere", true, kMessplatz + 1, false, false, true, false, true},
        {"PairedHereSwitchP", true, kMessplatz, true, false, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        person = PairingPerson{};
        header = RadioHeaderValues{};
        tDevice& dev = Dialog();
        d->Flags.EverPairing = c.everPairing;
        dev.ANT_SavedMessplatz = c.savedMessplatz;
        dev.AntDevice_->SetWasPaired(c.wasPaired);
        flows->AntHandleConnection();
        if (c.pressNewNumber) flows->NewDeviceNo();
        EXPECT_EQ(header.NumberEnabled, c.numberEnabled);
        EXPECT_EQ(header.NewDeviceNoVisible, c.newNumberVisible);
        EXPECT_EQ(header.EcoEnabled, !c.wasPaired || c.savedMessplatz != kMessplatz || c.pressNewNumber);

        ASSERT_TRUE(flows->Click());
        ASSERT_TRUE(Run());
        EXPECT_TRUE(dev.IsOpen.load());
        // The link keeps the dialog's choice while its channel opens.
        EXPECT_EQ(dev.ANT_PairingMem, c.pairs);
        // Open, the edit stays editable only with the switch P.
        EXPECT_EQ(header.NumberEnabled, c.everPairing);
    }
}

TEST_F(AntPairing, WithSwitchPTheNewNumberLabelBlinksWhileTheLinkIsClosed) {
    tDevice& dev = Dialog();
    d->Flags.EverPairing = true;
    header.NewDeviceNoLabelVisible = false;
    flows->Blink();
    EXPECT_TRUE(header.NewDeviceNoLabelVisible);
    flows->Blink();
    EXPECT_FALSE(header.NewDeviceNoLabelVisible);
    flows->Blink();
    ASSERT_TRUE(OpenChannel(dev));
    flows->Blink();
    EXPECT_FALSE(header.NewDeviceNoLabelVisible);
    d->Flags.EverPairing = false;
    DeviceClose(dev, true, d->LinkEnv());
    flows->Blink();
    EXPECT_FALSE(header.NewDeviceNoLabelVisible);
}

// Closing the dialog closes a gauge that was never paired or was paired at
// another station; a gauge paired here stays connected.
TEST_F(AntPairing, TheEndOfTheDialogClosesAGaugeNotPairedHere) {
    struct Case {
        bool wasPaired;
        int savedMessplatz;
        bool staysOpen;
    };
    for (const Case c :
         {Case{true, kMessplatz, true}, Case{false, kMessplatz, false}, Case{true, kMessplatz + 1, false}}) {
        SCOPED_TRACE(testing::Message() << c.wasPaired << " " << c.savedMessplatz);
        TearDown();
        SetUp();
        tDevice& dev = Dialog();
        ASSERT_TRUE(OpenChannel(dev));
        dev.AntDevice_->SetWasPaired(c.wasPaired);
        dev.ANT_SavedMessplatz = c.savedMessplatz;
        flows->EndPairing();
        EXPECT_EQ(dev.IsOpen.load(), c.staysOpen);
    }
}

}  // namespace
}  // namespace quorix::test
