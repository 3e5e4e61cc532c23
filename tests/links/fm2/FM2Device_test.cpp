/*
 * Drives tFM2Device through the FM2 test rig. The rig provides a simulated bus with transceiver
 * cables, simulated senders that can be pressed into configuration or made to send values, a clock
 * advanced by hand, and a poster. The tests read back the poster's window messages: event in
 * wParam, device number in lParam, text in payload. They also check the bytes written to the
 * cable, the channel record a device leaves on its transceiver, the action the transceiver runs,
 * and the log. A device's channel number picks both the transceiver and the index on it; the cases
 * fit 32 channels per transceiver.
 */
#include "links/fm2/FM2Device.h"

#include <gtest/gtest.h>

#include "tests/foundation/TempDir.h"
#include "tests/links/fm2/FM2TestRig.h"

namespace quorix {
namespace {

using namespace std::chrono_literals;
using test::eventually;

class FM2DeviceTest : public test::FM2Rig {
  protected:
    // Only the rig's first transceiver is offered, so any channel number of 32 or more finds no
    // transceiver.
    std::vector<std::shared_ptr<tFM2Transceiver>> list() { return {transceiver}; }

    // A device on `channel` of the first transceiver with device number
    // `device`, opened as the device engine opens it.
    std::unique_ptr<tFM2Device> device(std::int32_t channel, std::int32_t device, const std::string& id,
                                       bool pairing, std::int32_t requestTimeout = 0) {
        auto d = std::make_unique<tFM2Device>(channel, device, list());
        d->StartOpenChannel(static_cast<std::uint16_t>(device), id, pairing, requestTimeout);
        return d;
    }

    // Waits until some posted FM2 message carries the given event in wParam.
    bool fm2Event(std::int32_t event) {
        return eventually([&] {
            for (const auto& m : fm2())
                if (m.wParam == event) return true;
            return false;
        });
    }
};

TEST_F(FM2DeviceTest, CreationTakesTheChannelOfItsTransceiver) {
    start();
    bus->plug("FM2A0002", "ELIAS FM2 Transceiver");
    std::uint32_t count = 0;
    bus->listNumber(count);
    tFT_Device secondCable(*bus, 1, 100, 100);
    auto second = std::make_shared<tFM2Transceiver>(1, secondCable, poster, clock, &loop);
    EXPECT_TRUE(second->IsOpen());
    const std::vector<std::shared_ptr<tFM2Transceiver>> both{transceiver, second};
    {
        // Channel 35 falls on the second transceiver at index 3 (35 = 32 + 3). Creating the device
        // marks that record assigned to device number 12 and leaves the same index on the first
        // transceiver untouched.
        tFM2Device d(35, 12, both);
        EXPECT_EQ(d.ChannelIdx, 3);
        EXPECT_EQ(d.FM2Transceiver(), second);
        EXPECT_TRUE(second->ChannelPars(3).Assigned);
        EXPECT_EQ(second->ChannelPars(3).LstDeviceIndex, 12);
        EXPECT_FALSE(transceiver->ChannelPars(3).Assigned);
        EXPECT_FALSE(d.OpenSelected || d.IsConnected || d.WasAnforderung || d.WasConnected || d.Pairing);
        EXPECT_EQ(d.SectionName(), "FM2_35");
    }
    // Released with the free marker, so late lines reach no device.
    EXPECT_FALSE(second->ChannelPars(3).Assigned);
    EXPECT_EQ(second->ChannelPars(3).LstDeviceIndex, kChannelFree);
}

TEST_F(FM2DeviceTest, WithoutATransceiverEveryOperationDoesNothing) {
    start();
    // Channel 70 maps to transceiver 2 at index 6, which this one-transceiver list lacks.
    tFM2Device d(70, 5, list());  // transceiver 2 does not exist
    EXPECT_EQ(d.FM2Transceiver(), nullptr);
    d.StartOpenChannel(5, "SN000001", true, 10);
    d.Anforderung();
    d.ShutDown();
    d.SendRequestTimeout(3);
    d.SetRequestTimeout(3);
    d.StartCloseChannel();
    d.EndPairing();
    EXPECT_FALSE(d.IsConnected);
    // None of the calls reached the only transceiver: its queue stays ready, and its index-6
    // record stays unassigned.
    EXPECT_TRUE(transceiver->ActionReady());
    EXPECT_FALSE(transceiver->ChannelPars(6).Assigned);
}

TEST_F(FM2DeviceTest, ATransceiverFreedFirstLeavesTheDeviceHarmless) {
    start();
    auto d = device(1, 4, "SN000001", false);
    // Once the rig drops its transceiver, the device answers with nullptr. The device therefore
    // does not keep the transceiver alive, and Anforderung then does nothing.
    transceiver.reset();
    EXPECT_EQ(d->FM2Transceiver(), nullptr);
    d->Anforderung();
    d.reset();
}

TEST_F(FM2DeviceTest, RequestAndShutDownGoOutWithTheSenderId) {
    start();
    sim->addTransmitter("SN000001", "12.34");
    auto d = device(0, 6, "SN000001", false);
    EXPECT_TRUE(d->IsConnected);
    EXPECT_EQ(transceiver->ChannelPars(0).Id, "SN000001");
    d->Anforderung();
    // An Anforderung writes R, the sender id and 03. The value answered by the simulated sender is
    // posted as evNewValue for device number 6.
    ASSERT_TRUE(written("R SN000001 03\r"));
    ASSERT_TRUE(fm2Count(1));
    EXPECT_EQ(fm2()[0].wParam, tFM2Transceiver::evNewValue);
    EXPECT_EQ(fm2()[0].lParam, 6);
    EXPECT_EQ(fm2()[0].payload, "12.34");
    d->ShutDown();
    EXPECT_TRUE(written("R SN000001 03\rR SN000001 05\r"));
    EXPECT_TRUE(eventually([&] { return !sim->transmitter("SN000001")->on; }));
}

TEST_F(FM2DeviceTest, PairingStoresTheNewIdAndConfiguresTheSender) {
    const struct {
        std::int32_t requestTimeout;
        const char* wire;
        bool timed;
        int t1;
        int t2;
    } cases[] = {
        {0, "OK\rSDR,0\rEKO\r", false, 0, 0},
        {1, "OK\rSDR,1\rSTR,05,06,0\rEKO\r", true, 5, 6},
        {60, "OK\rSDR,1\rSTR,2B,2B,0\rEKO\r", true, 43, 43},
    };
    // Each case tears the rig down and builds it anew, so the senders, the log and the posted
    // messages of one case never reach the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.requestTimeout);
        TearDown();
        SetUp();
        start();
        // The id comes from the timeout's last digit: 0 gives SN000000, 1 gives SN000001, and 60
        // gives SN000000 again, which the fresh rig allows.
        const std::string id = "SN00000" + std::to_string(c.requestTimeout % 10);
        sim->addTransmitter(id);
        auto d = device(3, 21, "", true, c.requestTimeout);
        ASSERT_TRUE(running(tFM2Action::eaWaitPairing));
        sim->pressConfig(id);
        ASSERT_TRUE(fm2Count(1));
        const WindowMessage m = fm2()[0];
        EXPECT_EQ(m.wParam, tFM2Transceiver::evNewId);
        EXPECT_EQ(m.lParam, 21);
        EXPECT_EQ(m.payload, id);
        EXPECT_EQ(transceiver->ChannelPars(3).Id, id);
        // A zero timeout configures the sender with SDR,0 and no STR line. Any other timeout sends
        // SDR,1 and an STR line whose two fields are hexadecimal, e.g. 2B is 43 for a timeout of
        // 60.
        EXPECT_TRUE(written(c.wire));
        EXPECT_TRUE(idle());
        const auto sender = sim->transmitter(id);
        EXPECT_FALSE(sender->inConfig);
        EXPECT_EQ(sender->timedRequests, c.timed);
        EXPECT_EQ(sender->t1, c.t1);
        EXPECT_EQ(sender->t2, c.t2);
        EXPECT_TRUE(logged("New ID"));
        EXPECT_FALSE(inLog("!! TIMEOUT !!"));
        // Values of the new sender now reach the device.
        sim->sendValue(id, "3.0");
        ASSERT_TRUE(fm2Count(2));
        EXPECT_EQ(fm2()[1].payload, "3.0");
        EXPECT_EQ(fm2()[1].lParam, 21);
    }
}

TEST_F(FM2DeviceTest, PairingASenderAnotherChannelHasIsRefusedButConfigured) {
    start();
    sim->addTransmitter("SN000001");
    auto first = device(0, 1, "SN000001", false);
    auto second = device(3, 2, "", true);
    ASSERT_TRUE(running(tFM2Action::eaWaitPairing));
    // SN000001 already belongs to the assigned channel 0, so the pairing channel keeps an empty Id
    // and its device gets evIdOccupied. The sender is still configured, with the zero-timeout
    // lines.
    sim->pressConfig("SN000001");
    ASSERT_TRUE(fm2Count(1));
    EXPECT_EQ(fm2()[0].wParam, tFM2Transceiver::evIdOccupied);
    EXPECT_EQ(fm2()[0].lParam, 2);
    EXPECT_EQ(transceiver->ChannelPars(3).Id, "");
    EXPECT_TRUE(logged("ID occupied"));
    EXPECT_TRUE(written("OK\rSDR,0\rEKO\r"));
}

TEST_F(FM2DeviceTest, PairingIgnoresTheIdOfAReleasedChannel) {
    start();
    sim->addTransmitter("SN000001");
    // Releasing the device frees channel 0 while its record keeps the Id, and pairing checks only
    // assigned channels, so SN000001 counts as new.
    device(0, 1, "SN000001", false).reset();  // its channel keeps the Id but is free
    auto d = device(3, 2, "", true);
    ASSERT_TRUE(running(tFM2Action::eaWaitPairing));
    sim->pressConfig("SN000001");
    ASSERT_TRUE(fm2Count(1));
    EXPECT_EQ(fm2()[0].wParam, tFM2Transceiver::evNewId);
}

TEST_F(FM2DeviceTest, SenderConfigurationTellsWhetherTheRightSenderCame) {
    const struct {
        const char* pressed;
        std::int32_t event;
        const char* logText;
    } cases[] = {
        {"SN000001", tFM2Transceiver::evIdOk, "ID ok"},
        {"SN000002", tFM2Transceiver::evWrongId, "Wrong ID"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pressed);
        TearDown();
        SetUp();
        start();
        sim->addTransmitter("SN000001");
        sim->addTransmitter("SN000002");
        auto d = device(5, 9, "SN000001", false, 1);
        // SendRequestTimeout stores 10 in the channel record and starts a sender configuration.
        // The STR fields 11 and 12 sent below belong to that timeout of 10.
        d->SendRequestTimeout(10);
        EXPECT_EQ(transceiver->ChannelPars(5).RequestTimeout, 10);
        EXPECT_EQ(transceiver->ChannelPars(5).Id, "SN000001");
        ASSERT_TRUE(running(tFM2Action::eaDoSenderConfig));
        sim->pressConfig(c.pressed);
        ASSERT_TRUE(fm2Count(1));
        EXPECT_EQ(fm2()[0].wParam, c.event);
        EXPECT_EQ(fm2()[0].lParam, 9);
        EXPECT_EQ(fm2()[0].payload, c.pressed);
        EXPECT_TRUE(logged(c.logText));
        EXPECT_TRUE(written("OK\rSDR,1\rSTR,11,12,0\rEKO\r"));
        // Even when the wrong sender answers, the stored Id stays the expected one.
        EXPECT_EQ(transceiver->ChannelPars(5).Id, "SN000001");
    }
}

TEST_F(FM2DeviceTest, NoSenderWithin30SecondsEndsThePairingWithMessage9) {
    start();
    auto d = device(2, 14, "", true);
    auto other = device(4, 15, "SN000004", false);
    ASSERT_TRUE(running(tFM2Action::eaWaitPairing));
    // This request is queued behind the pairing wait and goes out only after the wait ends.
    other->Anforderung();
    // Values of other senders go on arriving during the wait.
    sim->sendRaw("SN000004 1.0\r");
    ASSERT_TRUE(fm2Count(1));
    // At exactly 30000 ms the wait still runs, and one more millisecond ends it. The short sleep
    // gives the worker time to act on the advanced clock before the check.
    clock.advance(30000);
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(transceiver->Th_AktAction(), tFM2Action::eaWaitPairing);
    clock.advance(1);
    ASSERT_TRUE(fm2Count(2));
    EXPECT_EQ(fm2()[1].wParam, tFM2Transceiver::evNoConfigLine);
    EXPECT_EQ(fm2()[1].lParam, 14);
    // The next action runs.
    EXPECT_TRUE(written("R SN000004 03\r"));
    EXPECT_EQ(transceiver->ChannelPars(2).Id, "");
}

TEST_F(FM2DeviceTest, NoiseDuringThePairingWaitIsDroppedAndTheWaitGoesOn) {
    start();
    sim->addTransmitter("SN000007");
    auto d = device(2, 14, "", true);
    ASSERT_TRUE(running(tFM2Action::eaWaitPairing));
    // A bare OK, control bytes and junk carry no sender id. They are logged and dropped, and the
    // pairing wait goes on.
    sim->sendRaw("OK\r\x05\x06junk\r");
    EXPECT_TRUE(logged("dropped line without a sender while a sender is awaited"));
    EXPECT_EQ(transceiver->Th_AktAction(), tFM2Action::eaWaitPairing);
    sim->pressConfig("SN000007");
    ASSERT_TRUE(fm2Count(1));
    EXPECT_EQ(fm2()[0].wParam, tFM2Transceiver::evNewId);
    EXPECT_EQ(fm2()[0].payload, "SN000007");
}

TEST_F(FM2DeviceTest, EndPairingStopsTheWaitWithoutMessage) {
    start();
    auto d = device(2, 14, "", true);
    auto other = device(3, 15, "", true);
    ASSERT_TRUE(running(tFM2Action::eaWaitPairing));
    // EndPairing from a channel that is not the one waiting leaves the wait on channel 2 running.
    other->EndPairing();  // not the channel that waits
    EXPECT_EQ(transceiver->Th_AktAction(), tFM2Action::eaWaitPairing);
    EXPECT_EQ(transceiver->TH_Channel(), 2);
    d->EndPairing();
    // The second device's pairing wait follows.
    ASSERT_TRUE(eventually([&] { return transceiver->TH_Channel() == 3; }));
    other->EndPairing();
    EXPECT_TRUE(idle());
    // With both waits ended, passing the 30 s bound posts no timeout message.
    clock.advance(30001);
    std::this_thread::sleep_for(30ms);
    EXPECT_TRUE(fm2().empty());
}

TEST_F(FM2DeviceTest, StationFileSectionRoundTrip) {
    test::TempDir dir;
    const std::string file = dir.file("STATION.QZC");
    start();
    {
        tFM2Device d(33, 4, list());
        d.OpenSelected = true;
        d.WasConnected = false;
        // The literal is split so that the hex escape \xB5 ends at B5 and does not swallow the
        // following hex digits.
        d.Id =
            "SN\xB5"
            "00001";  // a byte of the ANSI code page (micro sign)
        tPgIniFile ini(file);
        d.SaveToIni(ini);
        EXPECT_EQ(ini.ReadString("FM2_33", "OpenSelected", ""), "1");
        EXPECT_EQ(ini.ReadString("FM2_33", "FM2_WasConnected", ""), "0");
        // The ANSI byte is saved as its UTF-8 form C2 B5 and turned back into the single byte on
        // load.
        EXPECT_EQ(ini.ReadString("FM2_33", "Id", ""),
                  "SN\xC2\xB5"
                  "00001");
        ASSERT_TRUE(ini.FlushBuffer());
    }
    transceiver->ClearAllAssigments();
    tPgIniFile ini(file);
    // Channel 33 maps to the second transceiver, which list() lacks; loading still reads all
    // fields.
    tFM2Device d(33, 4, list());  // transceiver 1 is missing: still loads
    d.LoadFromIni(ini);
    EXPECT_TRUE(d.OpenSelected);
    EXPECT_FALSE(d.WasConnected);
    EXPECT_EQ(d.Id,
              "SN\xB5"
              "00001");
}

TEST_F(FM2DeviceTest, StationFileDefaultsAndReassignment) {
    test::TempDir dir;
    start();
    tPgIniFile ini(dir.file("EMPTY.QZC"));
    tFM2Device d(7, 11, list());
    // The assignment is cleared first so the checks after loading prove that LoadFromIni marks the
    // channel assigned to device number 11 again.
    transceiver->ClearAllAssigments();
    EXPECT_FALSE(transceiver->ChannelPars(7).Assigned);
    d.OpenSelected = true;
    d.Id = "x";
    d.LoadFromIni(ini);
    // An empty file yields OpenSelected false, WasConnected true and an empty Id, overwriting what
    // was set before.
    EXPECT_FALSE(d.OpenSelected);
    EXPECT_TRUE(d.WasConnected);
    EXPECT_EQ(d.Id, "");
    // Loading marks the channel assigned again.
    EXPECT_TRUE(transceiver->ChannelPars(7).Assigned);
    EXPECT_EQ(transceiver->ChannelPars(7).LstDeviceIndex, 11);
}

TEST_F(FM2DeviceTest, SetRequestTimeoutOnlyStoresIt) {
    start();
    auto d = device(1, 3, "SN000001", false, 5);
    d->SetRequestTimeout(20);
    EXPECT_EQ(transceiver->ChannelPars(1).RequestTimeout, 20);
    EXPECT_EQ(transceiver->ChannelPars(1).Id, "SN000001");
    EXPECT_TRUE(transceiver->ActionReady());
    d->StartCloseChannel();
    EXPECT_TRUE(idle());
    // Neither storing the timeout nor closing the channel sends anything on the cable.
    EXPECT_EQ(cable->written(), "");
}

}  // namespace
}  // namespace quorix
