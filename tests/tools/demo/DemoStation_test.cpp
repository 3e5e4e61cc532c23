/*
 * Exercises the demo station tool as a separate program, checking what its output lets the rest of
 * the program do. The "write" command builds a station file in the fixture's data folder, which
 * the data module then loads, and the loaded devices are compared with the kExpected table. The
 * "gauges" and "keys" commands print one tab-separated line per gauge, which is compared in table
 * order. "check" is run against ports served by a gauge simulator. A final table of bad calls pins
 * the tool's exit codes.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "engine/datamodule/TD.h"
#include "links/serial/ComPortMapFile.h"
#include "sim/gaugesim/GaugeProfile.h"
#include "sim/gaugesim/GaugeSimulator.h"
#include "tests/engine/datamodule/DataModuleFixture.h"

namespace quorix {
namespace {

struct RunResult {
    int rc = -1;
    std::string out;
};

// Runs the demo station tool with the arguments (each quoted) and returns
// its exit code and standard output.
RunResult RunTool(const std::vector<std::string>& args) {
    // The macro is a string literal joined to the quotes at compile time. Each argument is wrapped
    // in single quotes so an argument with blanks reaches the tool whole. Standard error is
    // discarded, so `out` holds standard output only.
    std::string command = "'" QUORIX_DEMO_STATION_TOOL "'";
    for (const std::string& a : args) command += " '" + a + "'";
    command += " 2>/dev/null";
    RunResult r;
    FILE* pipe = ::popen(command.c_str(), "r");
    // When the shell cannot be started, the result keeps rc -1 and empty output.
    if (pipe == nullptr) return r;
    std::array<char, 256> buffer{};
    // fgets reads at most 255 characters per call, so a longer line arrives in pieces; each piece
    // is appended in order, so `out` is unchanged by the split.
    while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe) != nullptr)
        r.out += buffer.data();
    const int status = ::pclose(pipe);
    // A tool ended by a signal reports -1, the same as a failed popen.
    r.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

struct ExpectedGauge {
    const char* port;
    const char* kind;
    const char* name;
    int requestKey;
    const char* target;
};

// The order here is the order of the loaded device list and of the lines the tool prints; every
// test indexes both by the same position.
constexpr std::array<ExpectedGauge, 2> kExpected{{
    {"COM1", "Opto Duplex", "Caliper", 5, "DAT/Caliper.txt"},
    {"COM2", "730HKu", "730HK gauge", 6, "DAT/Gauge730HK.txt"},
}};

class DemoStationTest : public test::DataModuleTest {
  protected:
    // The data module over the demo folder with COM1 and COM2 present, as
    // QuorixProf builds it.
    std::unique_ptr<TD> loadStation() {
        tDataModuleEnv e = env();
        // Ports 1 and 2 count as openable whatever serial ports the machine has, so the device
        // list does not depend on the test host.
        e.openableCom12 = [] { return std::vector<int>{1, 2}; };
        auto d = std::make_unique<TD>(e);
        d->GetDevices(true, false, false, false, false, false, false);
        return d;
    }
};

TEST_F(DemoStationTest, WrittenStationLoadsWithEachGaugeOnItsPortKeyAndTextFile) {
    ASSERT_EQ(RunTool({"write", dataDir()}).rc, 0);

    auto d = loadStation();
    const std::string bytes = test::readBytes(d->Settings.QzcFileName);
    ASSERT_GE(bytes.size(), 2u) << d->Settings.QzcFileName;
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");  // the program's own INI form

    ASSERT_EQ(d->LstDevices.Count(), static_cast<int>(kExpected.size()));
    for (std::size_t i = 0; i < kExpected.size(); ++i) {
        const ExpectedGauge& g = kExpected[i];
        SCOPED_TRACE(g.port);
        const tDevice& device = d->LstDevices.At(static_cast<int>(i));
        EXPECT_EQ(device.PortName(), g.port);
        ASSERT_NE(device.DeviceDescr, nullptr);
        EXPECT_EQ(device.DeviceDescr->Data.KabelKennung, g.kind);
        EXPECT_EQ(device.DeviceName, g.name);
        EXPECT_EQ(device.Bindings[dfAnforder].Fkt, affKeyb);
        EXPECT_EQ(device.Bindings[dfAnforder].TasteKeyb, g.requestKey);
        EXPECT_EQ(device.MwZielAppl, zaText);
        // The values stay inside the demo folder.
        EXPECT_EQ(device.MwTxtZielFile, dataDir() + g.target);
    }
    // Building and ending the tool's data module leaves no temporary station.
    EXPECT_FALSE(std::filesystem::exists(dataDir() + "QZC.TMP"));
    // The device list window opens at the start: the run shows the rows.
    EXPECT_TRUE(d->Settings.MainBigIsOpen);
}

TEST_F(DemoStationTest, RewriteReplacesWhatAnEarlierStationFileHeld) {
    // The earlier file holds a short kind name, a different target application and an extra COM_7
    // section; the rewrite must drop all three.
    writeIni(dataDir() + "DAT/DEFAULT.QZC",
             "[DEFAULT]\r\nShowCom2=0\r\n[COM_1]\r\nDeviceDescription=Opto\r\nMwZielAppl=3\r\n"
             "[COM_7]\r\nDeviceName=left over\r\n");
    ASSERT_EQ(RunTool({"write", dataDir()}).rc, 0);

    const std::string text = iniText(dataDir() + "DAT/DEFAULT.QZC");
    EXPECT_EQ(text.find("[COM_7]"), std::string::npos);
    auto d = loadStation();
    ASSERT_EQ(d->LstDevices.Count(), 2);
    EXPECT_EQ(d->LstDevices.At(0).DeviceDescr->Data.KabelKennung, "Opto Duplex");
    EXPECT_EQ(d->LstDevices.At(0).MwZielAppl, zaText);
}

TEST_F(DemoStationTest, EveryDemoGaugeIsAKindTheSimulatorServes) {
    const RunResult r = RunTool({"gauges"});
    ASSERT_EQ(r.rc, 0);
    std::vector<std::string> lines;
    // Splitting stops cleanly at the end: when no newline follows, find gives npos, substr takes
    // the rest and start jumps to the size. A trailing newline adds no empty last line, so
    // "1\tA\n2\tB\n" gives two lines.
    for (std::size_t start = 0; start < r.out.size();) {
        const std::size_t end = r.out.find('\n', start);
        lines.push_back(r.out.substr(start, end - start));
        start = end == std::string::npos ? r.out.size() : end + 1;
    }
    ASSERT_EQ(lines.size(), kExpected.size());
    for (std::size_t i = 0; i < kExpected.size(); ++i) {
        // Skipping three characters drops "COM", so "COM1" is printed as "1".
        EXPECT_EQ(lines[i], std::string(kExpected[i].port + 3) + "\t" + kExpected[i].kind);
        EXPECT_TRUE(GaugeProfile::byName(kExpected[i].kind).has_value()) << kExpected[i].kind;
    }
}

// What the run on a virtual display presses and where it looks for the value.
TEST_F(DemoStationTest, KeysNameEachGaugesRequestKeyAndTextFile) {
    const RunResult r = RunTool({"keys"});
    ASSERT_EQ(r.rc, 0);
    std::string expected;
    for (const ExpectedGauge& g : kExpected)
        expected += std::string(g.port + 3) + "\tF" + std::to_string(g.requestKey) + "\t" + g.target + "\n";
    EXPECT_EQ(r.out, expected);
}

// The check builds the device set over the real ports the simulator serves.
TEST_F(DemoStationTest, CheckPassesOnlyWhenEveryDemoGaugeIsServed) {
    ASSERT_EQ(RunTool({"write", dataDir()}).rc, 0);
    GaugeSimulator sim;
    for (const ExpectedGauge& g : kExpected) {
        auto profile = GaugeProfile::byName(g.kind);
        ASSERT_TRUE(profile);
        sim.addGauge(*profile);
    }
    // The map entries follow the order in which gauges were added, so COM1 gets the simulator's
    // first slave path and COM2 its second.
    ASSERT_TRUE(WriteComPortEntry(dataDir(), 1, sim.slavePath(0)));
    ASSERT_TRUE(WriteComPortEntry(dataDir(), 2, sim.slavePath(1)));

    const RunResult served = RunTool({"check", dataDir()});
    EXPECT_EQ(served.rc, 0) << served.out;
    EXPECT_NE(served.out.find("COM1\tOpto Duplex\tF5\t" + dataDir() + "DAT/Caliper.txt"), std::string::npos)
        << served.out;
    EXPECT_NE(served.out.find("COM2\t730HKu\tF6\t"), std::string::npos) << served.out;

    // COM2 names no port any more: the second gauge is missing.
    ASSERT_TRUE(WriteComPortEntry(dataDir(), 2, dataDir() + "no-such-port"));
    // Exit code 1 means a gauge was not served; a usage error would give 2.
    EXPECT_EQ(RunTool({"check", dataDir()}).rc, 1);
}

TEST(DemoStationToolErrors, BadCallsFailWithTheirCode) {
    test::TempDir dir;
    struct Case {
        std::vector<std::string> args;
        int rc;
    };
    // Usage errors end with 2: no command, no folder, an unknown command, or a folder given to a
    // command that takes none. A write into a missing folder ends with 1, and the folder must not
    // be created.
    const std::array<Case, 6> cases{{
        {{}, 2},
        {{"write"}, 2},
        {{"bogus", dir.path()}, 2},
        {{"gauges", dir.path()}, 2},
        {{"keys", dir.path()}, 2},
        {{"write", dir.path() + "/missing"}, 1},
    }};
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& a : c.args) shown += a + " ";
        EXPECT_EQ(RunTool(c.args).rc, c.rc) << shown;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/missing"));
}

}  // namespace
}  // namespace quorix
