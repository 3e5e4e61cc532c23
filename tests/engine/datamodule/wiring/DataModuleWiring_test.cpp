#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/datamodule/TD.h"
#include "engine/device/Device.h"
#include "engine/device/DeviceAnswerOps.h"
#include "engine/dispatch/RequestTriggers.h"
#include "engine/dispatch/ValueDispatch.h"
#include "engine/outputs/TextFileOutput.h"
#include "foundation/FakeClock.h"
#include "foundation/HeadlessMainLoop.h"
#include "foundation/KeyboardEmulation.h"
#include "foundation/RecordingPoster.h"
#include "foundation/WindowMessages.h"
#include "platform/spreadsheet/Workbook.h"
#include "platform/spreadsheet/Worksheet.h"
#include "sim/spreadsheet/FakeSpreadsheet.h"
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
        d = std::make_unique<TD>(Env());
    }

    tDataModuleEnv Env() {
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
        e.poster = &poster;
        e.spreadsheet = &spreadsheet;
        return e;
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

    // Takes the device's queued answers as the main window does: each
    // becomes the value and is delivered.
    void Drain(int index) {
        tDevice& g = d->LstDevices.At(index);
        while (!g.LstAntworten.Empty()) {
            d->ScanNewMwStr(index);
            d->ClearLastMw(index);
            ASSERT_EQ(d->SendNewMw(index), kMwDelivered) << g.GetErrorTxt();
        }
    }

    // The value of a cell of sheet "Tabelle1" in the first open workbook.
    CellValue Cell(CellPos pos) {
        auto app = spreadsheet.connect().app;
        if (app->workbookCount() < 1) return CellValue{std::string("<no workbook>")};
        auto sheet = app->workbook(1)->findSheet("Tabelle1");
        return sheet ? sheet->value(pos) : CellValue{std::string("<no sheet>")};
    }

    test::TempDir dir;
    RecordingPoster poster;
    FakeSpreadsheet spreadsheet;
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

TEST_F(DataModuleWiringTest, AStepBackAfterAValueAGaugeSentByItselfTakesBackThatValueAlone) {
    // Two gauges write into one workbook: the first down column 1, the
    // second down column 2 (their defaults).
    const std::string templateFile = dir.path() + "/data/Default.xlt";
    { std::ofstream(templateFile) << "x"; }
    spreadsheet.addFile(templateFile, {FakeSheetContent{"Tabelle1", {}}});
    d->XlsGlobSlct = false;
    tDevice& requested = AddGauge();
    requested.Binding(dfAnforder) = {affKeyb, 1, {}};
    requested.IsOpen = true;
    tDevice& bySelf = AddGauge();
    ASSERT_EQ(requested.MwZielAppl, zaExcel);
    ASSERT_EQ(bySelf.MwZielAppl, zaExcel);

    // The key's gauge answers its request.
    ASSERT_TRUE(d->KeyboardAnforderung(TasteToScanCode(1)));
    SetWasAnforderung(requested, true);  // the request went out
    AddAntwort(requested, "1.5", true);
    Drain(0);
    // Then the other gauge sends a value by itself (its own key pressed).
    AddAntwort(bySelf, "2.5", true);
    Drain(1);
    ASSERT_EQ(Cell({1, 1}), CellValue{1.5});
    ASSERT_EQ(Cell({1, 2}), CellValue{2.5});

    d->DelLastExcelMw();
    EXPECT_EQ(Cell({1, 2}), CellValue{});
    EXPECT_EQ(Cell({1, 1}), CellValue{1.5}) << "the step back took another gauge's value";
    EXPECT_EQ(d->Dispatch().LstLastExcelDevices(), std::vector<int>{1});
}

TEST_F(DataModuleWiringTest, ATextFileFailureOfAnEarlierSetIsNotClearedByAnotherDevicesSuccess) {
    const std::string good = dir.path() + "/data/values.txt";
    const auto deliver = [&](tDevice& g, const std::string& file) {
        g.MwZielAppl = zaText;
        g.MwTxtZielFile = file;
        g.ActMesswertStr = "1.5";
        d->SendNewMw(g.LstDeviceIndex);
    };
    const auto cleared = [&] {
        for (const WindowMessage& m : poster.messagesOf(WM_ERRORMSG))
            if (m.wParam == 0 && m.lParam == 0) return true;
        return false;
    };
    tDevice& first = AddGauge();
    deliver(first, "/proc/no-such-folder/values.txt");
    ASSERT_FALSE(poster.messagesOf(WM_ERRORMSG).empty());
    ASSERT_EQ(poster.messagesOf(WM_ERRORMSG).back().wParam, kErrTextFile);

    // The set is rebuilt without that gauge; a new gauge is device 0.
    d->ClearDevices();
    d->TmpSaved = false;
    d->GetDevices(false, false, false, false, false, false, true);
    ASSERT_EQ(d->LstDevices.Count(), 0);
    tDevice& second = AddGauge();
    poster.clear();
    deliver(second, good);
    EXPECT_FALSE(cleared()) << "a success cleared the error of a device of the earlier set";

    // Its own failure is cleared by its own success.
    deliver(second, "/proc/no-such-folder/values.txt");
    deliver(second, good);
    EXPECT_TRUE(cleared());
}

// A station whose gauge writes into a folder of the operator's own, outside
// the data folder: its values are written after the station is loaded
// again and after a restart of the program.
TEST_F(DataModuleWiringTest, ATextFileInAFolderTheStationNamesIsWrittenAfterALoadAndARestart) {
    const std::string file = dir.path() + "/own/values.txt";
    std::filesystem::create_directories(dir.path() + "/own");
    tDevice& g = AddGauge();
    g.DeviceDescription = g.DeviceDescr->Data.KabelKennung;
    g.MwZielAppl = zaText;
    g.MwTxtZielFile = file;
    ASSERT_TRUE(d->SaveQzcToIni(false));
    const auto deliver = [&](const char* value) {
        ASSERT_EQ(d->LstDevices.Count(), 1);
        tDevice& loaded = d->LstDevices.At(0);
        ASSERT_EQ(loaded.MwTxtZielFile, file);
        ASSERT_NE(loaded.DeviceDescr, nullptr);
        loaded.ActMesswertStr = value;
        EXPECT_EQ(d->SendNewMw(0), kMwDelivered) << loaded.GetErrorTxt();
    };
    // Loaded again from the station file.
    d->ClearDevices();
    d->TmpSaved = false;
    d->GetDevices(false, false, false, false, false, false, true);
    deliver("1.5");
    // The program ends and starts again.
    d->SaveToIni();
    d.reset();
    d = std::make_unique<TD>(Env());
    d->GetDevices(false, false, false, false, false, false, true);
    deliver("2.5");
    EXPECT_EQ(test::readBytes(file), "1.5\r\n2.5\r\n");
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
