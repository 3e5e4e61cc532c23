/*
 * Sends gauge values through tValueDispatch::SendNewMw to tOutputTargets backed by the real
 * text-file and keyboard outputs and a counting spreadsheet target. Each test sets the gauge's
 * target kind, calls SendNewMw and checks the delivery result, the bytes written or typed, and the
 * error text a failure leaves on the gauge.
 */
#include "engine/dispatch/ValueDispatchTargets.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/box/BoxProtocol.h"
#include "engine/settings/CommandLineFlags.h"
#include "engine/outputs/KeyboardOutput.h"
#include "engine/settings/ProgramSettings.h"
#include "engine/outputs/TextFileOutput.h"
#include "engine/dispatch/ValueDispatch.h"
#include "foundation/FormatSettings.h"
#include "foundation/KeyboardEmulation.h"
#include "foundation/RecordingPoster.h"
#include "platform/keyboard/RecordingKeySink.h"
#include "tests/engine/outputs/OutputTestSupport.h"

namespace quorix::test {
namespace {

namespace fs = std::filesystem;

class NoExcel final : public tExcelTarget {
  public:
    // The comma operator counts the call and then yields 0.
    int SendMwToExcel(tDevice&, int) override { return ++calls, 0; }
    int SendMwToExcelIncomeInspect(tDevice&, int) override { return ++calls, 0; }
    int calls = 0;
};

// The dispatch with the real text-file and keyboard outputs behind it.
class Outputs : public ::testing::Test {
  protected:
    static fs::path TempFolder() {
        char pattern[] = "/tmp/quorix-targets-XXXXXX";
        // mkdtemp fills the X's in the local array, and the result becomes a path before the array
        // goes out of scope.
        return ::mkdtemp(pattern);
    }
    Outputs() {
        fs::create_directories(data_ / "DAT");
        settings.TxtZielFileDir = (data_ / "DAT").string();
        keyboard.setSink(&sink);
    }
    ~Outputs() override { fs::remove_all(data_); }

    fs::path data_ = TempFolder();  // first: the outputs below are made with it
    TestDeviceSet set;
    tProgramSettings settings;
    tCommandLineFlags flags;
    FormatSettings format;
    RecordingPoster poster;
    RecordingKeySink sink;
    KeyboardEmulation keyboard{[](std::chrono::milliseconds) {}};
    NoExcel excel;
    // The data folder is passed with a trailing slash; relative target files are resolved against
    // it.
    tTextFileOutput text{set, {settings, set.context.clock, poster, data_.string() + "/", &format, {}, nullptr}};
    tKeyboardOutput keys{set,
                         {keyboard,
                          settings,
                          set.context,
                          set.context.clock,
                          &format,
                          [this] { return ownWindow; },
                          nullptr,
                          {}}};
    bool ownWindow = false;
    tOutputTargets targets{excel, text, keys, nullptr, settings};
    tValueDispatch dispatch{set, settings, flags, targets};
};

TEST_F(Outputs, TextFileLineOrItsFailure) {
    tDevice& g = set.AddGauge();
    g.MwZielAppl = zaText;
    // A backslash path with a lower-case folder lands in the existing DAT folder, and the line is
    // ended with CRLF.
    g.MwTxtZielFile = "dat\\Device1.txt";
    g.ActMesswertStr = "2.5";
    EXPECT_EQ(dispatch.SendNewMw(0), kMwDelivered);
    std::ifstream in(data_ / "DAT" / "Device1.txt", std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(bytes.str(), "2.5\r\n");

    // A target file outside the data folder is not written: not delivered.
    g.MwTxtZielFile = "/etc/Device1.txt";
    EXPECT_EQ(dispatch.SendNewMw(0), kMwNotDelivered);
}

TEST_F(Outputs, KeyboardTypesOrReportsFailure) {
    tDevice& g = set.AddGauge();
    g.MwZielAppl = zaKeybd;
    g.ActMesswertStr = "2.5";
    EXPECT_EQ(dispatch.SendNewMw(0), kMwDelivered);
    EXPECT_FALSE(sink.events().empty());

    // One of the program's own windows active: nothing typed into it.
    sink.clear();
    ownWindow = true;
    EXPECT_EQ(dispatch.SendNewMw(0), kMwNotDelivered);
    EXPECT_TRUE(sink.events().empty());
    EXPECT_EQ(g.GetErrorTxt(), "Nicht getippt: ein Fenster des Programms ist aktiv");

    ownWindow = false;
    // Without a key sink nothing can be typed, and the error text drops its reason.
    keyboard.setSink(nullptr);
    EXPECT_EQ(dispatch.SendNewMw(0), kMwNotDelivered);
    EXPECT_EQ(g.GetErrorTxt(), "Nicht getippt");
}

TEST_F(Outputs, WithoutBoxesABoxValueGoesNowhere) {
    tDevice& g = set.AddGauge();
    g.MwZielAppl = zaBox;
    // A type index with no box behind it is reported, not delivered.
    g.MwBoxZielTypeIdx = 42;  // as a damaged station file may hold it
    g.ActMesswertStr = "2.5";
    EXPECT_EQ(dispatch.SendNewMw(0), kMwNotDelivered);
    EXPECT_EQ(g.GetErrorTxt(), "Wert nicht an die Interfacebox übergeben");
    g.MwBoxZielTypeIdx = 1;
    g.MwBoxChannel[1] = 3;
    g.DeviceName = "Ma\xC3\x9F";  // Maß
    // BoxValueOf takes the channel stored at the gauge's type index, 3 at index 1, and turns the
    // UTF-8 name into one byte per character; a negative index gives channel 0.
    const BoxValue value = BoxValueOf(g);
    EXPECT_EQ(value.channel, 3);
    EXPECT_EQ(value.description, "Ma\xDF");  // in the ANSI code page
    g.MwBoxZielTypeIdx = -1;
    EXPECT_EQ(BoxValueOf(g).channel, 0);
}

TEST_F(Outputs, SpreadsheetGetsItsCalls) {
    tDevice& g = set.AddGauge();
    g.MwZielAppl = zaExcel;
    g.ActMesswertStr = "2.5";
    dispatch.SendNewMw(0);
    // With IncomeInspect set the dispatch calls the other spreadsheet method; each call is
    // counted, so two sends give 2.
    flags.IncomeInspect = true;
    dispatch.SendNewMw(0);
    EXPECT_EQ(excel.calls, 2);
}

}  // namespace
}  // namespace quorix::test
