/*
 * Tests the per-link device object that sits on the shared BlueDat binding. Building a device
 * takes a channel slot and destroying it frees the slot again. Opening a channel fills that
 * channel's parameters and queues an action. The tests also cover how time-outs and the Id reach
 * the channel table, how a device section is written to an ini file and read back, and that calls
 * have no effect once the binding is released. SetUp builds the binding through the fixture's
 * make, so the worker has finished its receiver check before any device is created.
 */
#include "links/bluedat/BlueDatDevice.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "BlueDatFixture.h"
#include "foundation/PgIniFile.h"

namespace quorix::test {
namespace {

class BlueDatDeviceTest : public BlueDatFixture {
  protected:
    void SetUp() override {
        BlueDatFixture::SetUp();
        make();
    }
};

// Link index 10 maps to channel 10 mod 8 = 2, while LinkListIndex keeps 10. The channel table
// records the device index 4, and SetGlobalLstDeviceIndex rewrites that table entry as well as the
// device's own value.
TEST_F(BlueDatDeviceTest, TakesChannelIndexMod8AndFreesItAgain) {
    {
        tBlueDatDevice device(10, 4, lib);
        EXPECT_EQ(device.ChannelIdx, 2);
        EXPECT_EQ(device.LinkListIndex(), 10);
        EXPECT_TRUE(lib->ChannelPars(2).Assigned);
        EXPECT_EQ(lib->ChannelPars(2).LstDeviceIndex, 4);
        device.SetGlobalLstDeviceIndex(3);
        EXPECT_EQ(device.Global_LstDeviceIndex(), 3);
        EXPECT_EQ(lib->ChannelPars(2).LstDeviceIndex, 3);
    }
    // Leaving the scope ran the destructor, which marked channel 2 unassigned and put kChannelFree
    // back as its device index.
    EXPECT_FALSE(lib->ChannelPars(2).Assigned);
    EXPECT_EQ(lib->ChannelPars(2).LstDeviceIndex, kChannelFree);
}

// Each case rebuilds the binding so the pending queue starts empty. An Id with pairing off queues
// an add. Pairing queues a pairing wait whether or not an Id is given. Neither queues nothing.
TEST_F(BlueDatDeviceTest, OpeningQueuesByPairingAndId) {
    struct Case {
        const char* name;
        const char* id;
        bool pairing;
        tEB_Action queued;
    };
    const Case cases[] = {
        {"known transmitter", "A1", false, tEB_Action::ebAddTransmitter},
        {"pairing", "", true, tEB_Action::ebWaitPairing},
        {"pairing replaces a known one", "A1", true, tEB_Action::ebWaitPairing},
        {"nothing to add", "", false, tEB_Action::ebNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lib.reset();
        make();
        // Keeps the worker from taking the action, so the queue can be read.
        lib->AddNextAction(tEB_Action::ebWaitPairing, 7);
        // The worker must already hold the blocking pairing action before the device queues its
        // own. Otherwise it could take the device's action before PendingActionCount is read.
        ASSERT_TRUE(waitUntil([&] { return lib->Th_AktAction() == tEB_Action::ebWaitPairing; }));
        tBlueDatDevice device(1, 6, lib);
        device.StartOpenChannel(9, c.id, "Wexelplug", c.pairing, 30);
        // IsConnected is set in every case, including the one that queues nothing.
        EXPECT_TRUE(device.IsConnected);
        EXPECT_EQ(lib->PendingActionCount(), c.queued == tEB_Action::ebNone ? 0 : 1);
        const rBlueDatChannelPars pars = lib->ChannelPars(1);
        EXPECT_EQ(pars.Id, c.id);
        EXPECT_EQ(pars.DeviceID, 9);
        EXPECT_EQ(pars.Pairing, c.pairing);
        EXPECT_EQ(pars.RequestTimeout, 30);
        EXPECT_EQ(pars.LstDeviceIndex, 6);
        // Cancelling the blocking action lets the worker take the queued one. The wait accepts
        // either seeing it run or finding the worker already idle, since a short action may finish
        // first.
        lib->CancelAktAction();
        if (c.queued != tEB_Action::ebNone) {
            EXPECT_TRUE(waitUntil([&] { return lib->Th_AktAction() == c.queued || lib->IsNoAction(); }));
        }
        // In the pairing cases the action the worker now runs is itself a pairing wait, so it is
        // cancelled as well before idle is awaited.
        lib->CancelAktAction();
        ASSERT_TRUE(idle());
    }
}

// SetRequestTimeout only writes the channel table and queues nothing. SendRequestTimeout also sets
// the device's RequestTimeout and makes the worker call SetSwitchOffTime with the channel's Id.
TEST_F(BlueDatDeviceTest, TimeoutsAndIdAreStoredInTheChannel) {
    sim.AddGauge("A1", 0);
    tBlueDatDevice device(0, 2, lib);
    device.StartOpenChannel(1, "A1", "Wexelplug", false, 0);
    ASSERT_TRUE(idle());
    device.SetRequestTimeout(60);
    EXPECT_EQ(lib->ChannelPars(0).RequestTimeout, 60);
    EXPECT_EQ(lib->PendingActionCount(), 0);
    sim.ClearCalls();
    device.SendRequestTimeout(90);
    ASSERT_TRUE(idle());
    EXPECT_EQ(device.RequestTimeout, 90);
    EXPECT_EQ(sim.Calls(), (std::vector<std::string>{"SetSwitchOffTime(A1,90)"}));
    device.ClearId();
    EXPECT_EQ(device.Id, "");
    EXPECT_EQ(lib->ChannelPars(0).Id, "");
    // Without a transmitter there is nothing to remove.
    device.StartCloseChannel();
    EXPECT_EQ(lib->PendingActionCount(), 0);
}

// The process id in the file name keeps concurrently running test processes apart. The inner scope
// finishes the first device and its ini writer before the file is read back.
TEST_F(BlueDatDeviceTest, StationFileSectionRoundTrips) {
    const auto file =
        std::filesystem::temp_directory_path() / ("bluedat_section_" + std::to_string(::getpid()) + ".ini");
    {
        tBlueDatDevice device(3, 1, lib);
        device.OpenSelected = true;
        device.WasConnected = false;
        device.Id = "SN\xE4-42";  // a single-byte text with a code-page character
        tPgIniFile ini(file.string());
        device.SaveToIni(ini);
        ini.UpdateFile();
    }
    // All assignments are cleared, and channel 3 is marked free again after the second device is
    // built. The Assigned check below therefore shows that LoadFromIni itself assigns the channel.
    lib->ClearAllAssigments();
    tPgIniFile ini(file.string());
    tBlueDatDevice loaded(3, 1, lib);
    lib->SetChannelAssigned(3, false, kChannelFree);
    loaded.LoadFromIni(ini);
    EXPECT_EQ(loaded.SectionName(), "BlueDat_3");
    EXPECT_TRUE(loaded.OpenSelected);
    EXPECT_FALSE(loaded.WasConnected);
    EXPECT_EQ(loaded.Id, "SN\xE4-42");
    EXPECT_TRUE(lib->ChannelPars(3).Assigned);

    // A section that is not there gives the defaults.
    tBlueDatDevice fresh(4, 2, lib);
    // Link index 4 was never saved, so LoadFromIni finds no BlueDat_4 section in this file.
    fresh.LoadFromIni(ini);
    EXPECT_FALSE(fresh.OpenSelected);
    EXPECT_TRUE(fresh.WasConnected);
    EXPECT_EQ(fresh.Id, "");
    std::filesystem::remove(file);
}

// The device does not keep the binding alive: after the test's only shared pointer is reset,
// EliasBlueDatLib returns null. Every call below must then return without effect, and
// RequestTimeout staying 0 shows SendRequestTimeout stored nothing.
TEST_F(BlueDatDeviceTest, DoesNothingOnceTheBindingIsGone) {
    tBlueDatDevice device(0, 1, lib);
    lib.reset();
    EXPECT_EQ(device.EliasBlueDatLib(), nullptr);
    device.StartOpenChannel(1, "A1", "Wexelplug", false, 10);
    EXPECT_FALSE(device.IsConnected);
    EXPECT_EQ(device.Id, "");
    device.Anforderung();
    device.ShutDown();
    device.EndPairing();
    device.SendRequestTimeout(5);
    EXPECT_EQ(device.RequestTimeout, 0);
}

}  // namespace
}  // namespace quorix::test
