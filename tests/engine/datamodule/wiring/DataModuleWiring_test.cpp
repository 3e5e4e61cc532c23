#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/device/Device.h"
#include "engine/dispatch/RequestTriggers.h"
#include "engine/datamodule/TD.h"
#include "foundation/FakeClock.h"
#include "foundation/HeadlessMainLoop.h"
#include "foundation/KeyboardEmulation.h"
#include "tests/foundation/TempDir.h"

namespace quorix {
namespace {

// The data module with Bluetooth gauges (links without hardware), idle
// workers and a box port folder of its own.
class DataModuleWiringTest : public ::testing::Test {
  protected:
    DataModuleWiringTest() {
        std::filesystem::create_directories(dir.path() + "/prog");
        std::filesystem::create_directories(dir.path() + "/data");
        tDataModuleEnv e;
        e.clock = &clock;
        e.programDir = dir.path() + "/prog/";
        e.dataDir = dir.path() + "/data/";
        e.exeBaseName = "QuorixProf";
        e.iniName = dir.path() + "/data/QuorixProf.INI";
        e.keyboard = &keyboard;
        e.loop = &loop;
        e.pass = [](tDevice&, int, tDeviceWorkEnv&) { return true; };
        e.boxPortFolder = dir.path() + "/ports";
        d = std::make_unique<TD>(std::move(e));
    }

    tDevice& AddGauge() {
        EXPECT_TRUE(d->CreateNewBThComDevice());
        tDevice& g = d->LstDevices.At(d->LstDevices.Count() - 1);
        // The first gauge of the Bluetooth rows of the catalogue.
        int gaugeRow = 1;
        while (d->Catalogue().At(itBThCom, gaugeRow) != nullptr &&
               d->Catalogue().At(itBThCom, gaugeRow)->Data.DeviceClass != dcMessgeraet)
            ++gaugeRow;
        EXPECT_NE(d->Catalogue().At(itBThCom, gaugeRow), nullptr);
        g.SetDescription(d->Catalogue(), gaugeRow);
        return g;
    }

    test::TempDir dir;
    FakeClock clock;
    HeadlessMainLoop loop{clock};
    KeyboardEmulation keyboard;
    std::unique_ptr<TD> d;
};

TEST_F(DataModuleWiringTest, ABoxChannelRequestsOnlyTheGaugesBoundToIt) {
    struct Case {
        const char* name;
        tMwZielAppl target;
        int box;
        int channel;
        bool open;
        tDeviceAction akt;
        bool requested;
    };
    const Case cases[] = {
        {"bound, open and idle", zaBox, 2, 3, true, daNone, true},
        {"bound, in a continuous request", zaBox, 2, 3, true, daDauerAnforder1, true},
        {"bound but busy with a single request", zaBox, 2, 3, true, daAnforder1, false},
        {"bound but closed", zaBox, 2, 3, false, daNone, false},
        {"another channel of the box", zaBox, 2, 4, true, daNone, false},
        {"the channel of another box", zaBox, 1, 3, true, daNone, false},
        {"a gauge for the text file", zaText, 2, 3, true, daNone, false},
    };
    for (const Case& c : cases) {
        tDevice& g = AddGauge();
        g.MwZielAppl = c.target;
        g.MwBoxZielTypeIdx = c.box;
        g.MwBoxChannel[static_cast<std::size_t>(c.box)] = c.channel;
        g.IsOpen = c.open;
        g.AktAction = c.akt;
        g.RepeatWaitTicks = 0;
        g.CycleStopped = true;
    }
    clock.advance(1234);
    d->BoxAnforderung(2, 3);
    for (int i = 0; i < d->LstDevices.Count(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const tDevice& g = d->LstDevices.At(i);
        EXPECT_EQ(g.NextAction.load() == daAnforder1, c.requested);
        EXPECT_EQ(g.CycleStopped, !c.requested);
        if (c.requested) {
            EXPECT_EQ(g.LastAnforderTick, clock.nowMs());
        }
        // Every gauge of the channel gets the box's repeat wait, requested or not.
        const bool ofTheChannel = c.target == zaBox && c.box == 2 && c.channel == 3;
        EXPECT_EQ(g.RepeatWaitTicks, ofTheChannel ? 500u : 0u);
    }
}

TEST_F(DataModuleWiringTest, ARequestKeyGivesTheBoundGaugeItsRequest) {
    tDevice& bound = AddGauge();
    bound.Binding(dfAnforder) = {affKeyb, 1, {}};
    bound.IsOpen = true;
    tDevice& other = AddGauge();
    other.Binding(dfAnforder) = {affKeyb, 2, {}};
    other.IsOpen = true;
    EXPECT_TRUE(d->KeyboardAnforderung(TasteToScanCode(1)));
    EXPECT_EQ(bound.NextAction.load(), daAnforder1);
    EXPECT_EQ(other.NextAction.load(), daNone);
}

TEST_F(DataModuleWiringTest, BoxesComeFromTheProgramSettingsAndARefusedBoxIsSwitchedOff) {
    // COM 7 is present in hardware; COM 8 is free.
    d->ComPorts.Entries.assign(256, tComPortEntry{});
    d->ComPorts.Entries[6] = {"COM 7 (plugged)", cpsPlugged};
    d->ComPorts.Filled = true;
    d->Settings.VirtualCom[0] = 7;
    d->Settings.VirtualComActive[0] = true;
    d->Settings.VirtualCom[1] = 8;
    d->Settings.VirtualComActive[1] = true;

    d->CreateBoxes();
    EXPECT_FALSE(d->Settings.VirtualComActive[0]);
    EXPECT_FALSE(d->VirtualComCreated[0]);
    EXPECT_TRUE(d->Settings.VirtualComActive[1]);
    EXPECT_TRUE(d->VirtualComCreated[1]);
    EXPECT_TRUE(std::filesystem::exists(dir.path() + "/ports/COM8"));
    EXPECT_FALSE(d->OneBoxOpened());

    d->DestroyBoxes(false);
    EXPECT_FALSE(d->VirtualComCreated[1]);
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/ports/COM8"));
}

}  // namespace
}  // namespace quorix
