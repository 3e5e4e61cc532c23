/*
 * Exercises the foundation helpers, each with its dependencies injected. A FakeClock drives time
 * measurement, tick continuity and waits. Temporary folders hold files for copying and for
 * autostart desktop entries. A fake sysfs tree with a ComDB file feeds LinuxSystemInfo. Before
 * each test the Autostart fixture points XDG_CONFIG_HOME into its folder and runs
 * InitProgramFolders, so the link functions write only there; FakeSysfs builds class/tty entries
 * with driver links and a COM number map that decides which ports are listed.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "foundation/AutostartLinks.h"
#include "foundation/ExeVersion.h"
#include "foundation/FakeClock.h"
#include "foundation/FileCopy.h"
#include "foundation/HeadlessMainLoop.h"
#include "foundation/LinuxSystemInfo.h"
#include "foundation/ProgramFolders.h"
#include "foundation/Ticks.h"
#include "foundation/TimeMeas.h"
#include "tests/foundation/TempDir.h"

namespace quorix {
namespace {

namespace fs = std::filesystem;
using test::readBytes;
using test::TempDir;
using test::writeBytes;

// Nothing but the fake clock moves time, so after advancing 1500 ms the millisecond and nanosecond
// results are exactly 1500 and 1,500,000.
TEST(TimeMeas, MeasuresOnTheInjectedClock) {
    FakeClock clock;
    tTimeMeas meas(clock);
    clock.advance(1500);
    EXPECT_DOUBLE_EQ(meas.Result_ms(), 1500.0);
    EXPECT_EQ(meas.Result_ns(), 1'500'000);
    EXPECT_DOUBLE_EQ(meas.Result_s(), 1'500'000.0);
    // Start restarts the span at the current fake time; with no advance after it the result is 0.
    meas.Start();
    EXPECT_DOUBLE_EQ(meas.Result_ms(), 0.0);
}

// NowTicks must never go back when the local wall time is set back: each step back is kept as an
// offset, and later real advances count on top of it.
TEST(NowTicks, ContinuesAfterTheClockIsSetBack) {
    FakeClock clock(0, LocalTime{2026, 12, 14, 12, 0, 0, 0});
    NowTicksSource ticks(clock);
    const long double first = ticks.NowTicks();
    // The first reading comes from the local time alone, at 86,400,000 ticks per day; the half day
    // matches the noon of that time.
    EXPECT_EQ(first, (46370.0L + 0.5L) * 86'400'000.0L);
    clock.advance(10);
    const long double beforeStep = ticks.NowTicks();
    EXPECT_EQ(beforeStep - first, 10);
    clock.setLocal(LocalTime{2026, 12, 14, 11, 0, 0, 10});  // one hour back
    // After 10 ms forward and an hour back, the reading stays at beforeStep instead of dropping by
    // an hour.
    EXPECT_EQ(ticks.NowTicks(), beforeStep);
    clock.advance(5);
    EXPECT_EQ(ticks.NowTicks(), beforeStep + 5);
    // A second step back adds to the first instead of replacing it.
    clock.setLocal(LocalTime{2026, 12, 14, 10, 0, 0, 15});
    // Worked trace: beforeStep, then +5 ms, then another hour back, still reads beforeStep + 5;
    // one more ms gives +6.
    EXPECT_EQ(ticks.NowTicks(), beforeStep + 5);
    clock.advance(1);
    EXPECT_EQ(ticks.NowTicks(), beforeStep + 6);
}

TEST(WaitTicks, ZeroReturnsAtOnceAndOtherwiseWaitsPastTheTime) {
    FakeClock clock;
    WaitTicks(clock, 0);  // a fake clock that never moves: must not block
    std::atomic<bool> done{false};
    // WaitTicks on a FakeClock sees time pass only when something advances it, so a helper thread
    // adds 1 ms every 200 µs until done is set.
    std::thread advancer([&] {
        while (!done) {
            clock.advance(1);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    const std::uint64_t start = clock.nowMs();
    WaitTicks(clock, 50);
    // Strictly greater than 50: the wait ends only once the clock is past start + 50, not when it
    // reaches it.
    EXPECT_GT(clock.nowMs() - start, 50u);
    // done must be set before join, or the advancer thread never leaves its loop.
    done = true;
    advancer.join();
}

// Uses the real system clock so that the posted task and the wait run in real time.
TEST(WaitTicks, KeepsTheMainLoopResponsive) {
    const Clock& clock = systemClock();
    HeadlessMainLoop loop(clock);
    bool ran = false;
    loop.post([&] { ran = true; });
    const std::uint64_t start = clock.nowMs();
    // Passing the loop lets WaitTicks run posted work while it waits, which is why ran is true
    // afterwards.
    WaitTicks(clock, 50, &loop);
    EXPECT_TRUE(ran);
    // At least 51 ms, the same "past the time" rule as with the fake clock.
    EXPECT_GE(clock.nowMs() - start, 51u);
}

// With overwrite false an existing target stays untouched and the call reports false; a new target
// is copied either way.
TEST(CopyOneFile, OverwriteOnlyWhenAsked) {
    TempDir dir;
    writeBytes(dir.file("src"), "new");
    writeBytes(dir.file("dst"), "old");
    EXPECT_FALSE(CopyOneFile(dir.file("src"), dir.file("dst"), false));
    EXPECT_EQ(readBytes(dir.file("dst")), "old");
    EXPECT_TRUE(CopyOneFile(dir.file("src"), dir.file("dst"), true));
    EXPECT_EQ(readBytes(dir.file("dst")), "new");
    EXPECT_TRUE(CopyOneFile(dir.file("src"), dir.file("fresh"), false));
    // A missing source and a target inside a folder that does not exist both fail.
    EXPECT_FALSE(CopyOneFile(dir.file("missing"), dir.file("x"), true));
    EXPECT_FALSE(CopyOneFile(dir.file("src"), dir.file("no/such/folder"), true));
}

TEST(ExeVersion, TextCarriesTheFixedDate) {
    rExeVersion v{9, 9, 9, 9};
    GetExeVersion(v);
    EXPECT_EQ(v, (rExeVersion{1, 0, 0, 0}));  // the project version
    // The text is major.minor-release, then " Beta (n)" only when the fourth field is not zero,
    // then " / " and the fixed date text.
    EXPECT_EQ(MakeExeVersionStr({5, 5, 1, 0}), "5.5-1 / 01.10.2025");
    EXPECT_EQ(MakeExeVersionStr({5, 5, 1, 3}), "5.5-1 Beta (3) / 01.10.2025");
}

TEST(DesktopExec, QuotingRoundTripsHostileArguments) {
    const std::vector<std::vector<std::string>> cases = {
        {"/opt/quorix/QuorixProf", "AT"},
        {"/opt/my programs/QuorixProf", "/DIAG", "x"},
        {"/opt/q/QuorixProf", "$(rm -rf ~)", "`id`", "a;b", "100%", "back\\slash", "\"quoted\""},
        {"/opt/q/QuorixProf", "line\nExec=evil", "%f", ""},
    };
    // Each argv goes to DesktopExecValue and back through ParseDesktopExecValue. The value must
    // hold no raw newline, so an argument with "\nExec=" cannot start a line of its own in the
    // entry. The parse must restore the exact argv, including the empty last argument.
    for (const auto& argv : cases) {
        const std::string exec = DesktopExecValue(argv);
        EXPECT_EQ(exec.find('\n'), std::string::npos) << exec;
        std::vector<std::string> back;
        ASSERT_TRUE(ParseDesktopExecValue(exec, back)) << exec;
        EXPECT_EQ(back, argv) << exec;
    }
    // Worked example: the path with a blank is quoted, "$x" is quoted with its dollar behind a
    // doubled backslash, and "50%" stays unquoted with the percent doubled.
    EXPECT_EQ(DesktopExecValue({"/opt/my programs/Q", "$x", "50%"}), R"("/opt/my programs/Q" "\\$x" 50%%)");
    std::vector<std::string> argv;
    // An opening quote without its close makes the parse fail.
    EXPECT_FALSE(ParseDesktopExecValue("\"unterminated", argv));
}

class Autostart : public ::testing::Test {
  protected:
    // Records whether XDG_CONFIG_HOME was set at all, not just its value, so TearDown can either
    // restore or unset it; the environment outlives the test.
    void SetUp() override {
        const char* old = std::getenv("XDG_CONFIG_HOME");
        savedConfigHome_ = old ? old : "";
        hadConfigHome_ = old != nullptr;
        ::setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
        FolderEnvironment env = FolderEnvironment::fromProcess();
        // commonStartup is redirected too, so removing the system-wide entry also stays inside the
        // temp folder.
        env.commonStartup = dir.file("etc-autostart");
        ASSERT_TRUE(InitProgramFolders(env).ok);
    }
    // Runs even when a test fails, so later tests see the original environment.
    void TearDown() override {
        if (hadConfigHome_)
            ::setenv("XDG_CONFIG_HOME", savedConfigHome_.c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
    }
    TempDir dir;

  private:
    std::string savedConfigHome_;
    bool hadConfigHome_ = false;
};

TEST_F(Autostart, DesktopEntryRoundTrip) {
    std::string args = "unchanged";
    // A missing entry reports false and leaves args as they were.
    EXPECT_FALSE(AutostartLinkExists("QuorixProf", args));
    EXPECT_EQ(args, "unchanged");
    // The double blank in "AT  DIAG" comes back as "AT DIAG", both in Exec and in the args read
    // back. The path with a blank is quoted in Exec, and Path holds the folder of the program.
    ASSERT_TRUE(CreateAutostartLink("/opt/my quorix/QuorixProf", "QuorixProf", "AT  DIAG"));
    const std::string entry = readBytes(dir.file("config/autostart/QuorixProf.desktop"));
    EXPECT_NE(entry.find("[Desktop Entry]\nType=Application\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nExec=\"/opt/my quorix/QuorixProf\" AT DIAG\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nPath=/opt/my quorix\n"), std::string::npos) << entry;
    ASSERT_TRUE(AutostartLinkExists("QuorixProf", args));
    EXPECT_EQ(args, "AT DIAG");
    // Creating the link again replaces the entry; empty arguments read back as an empty string.
    ASSERT_TRUE(CreateAutostartLink("/opt/q/QuorixProf", "QuorixProf", ""));
    ASSERT_TRUE(AutostartLinkExists("QuorixProf", args));
    EXPECT_EQ(args, "");
}

TEST_F(Autostart, DeleteRemovesBothFoldersAndToleratesMissingEntries) {
    // Deleting a name that has no entry still counts as success.
    EXPECT_TRUE(DeleteAutostartLink("NoSuchEntry"));
    ASSERT_TRUE(CreateAutostartLink("/opt/q/QuorixProf", "QuorixProf", "AT"));
    // A system-wide entry is written by hand into commonStartup; DeleteAutostartLink must remove
    // it along with the user entry.
    fs::create_directories(dir.file("etc-autostart"));
    writeBytes(dir.file("etc-autostart/QuorixProf.desktop"), "[Desktop Entry]\n");
    EXPECT_TRUE(DeleteAutostartLink("QuorixProf"));
    EXPECT_FALSE(fs::exists(dir.file("config/autostart/QuorixProf.desktop")));
    EXPECT_FALSE(fs::exists(dir.file("etc-autostart/QuorixProf.desktop")));
    std::string args;
    EXPECT_FALSE(AutostartLinkExists("QuorixProf", args));
}

TEST_F(Autostart, NamesThatAreNotPlainFileNamesAreRefused) {
    // Names with a slash, a parent reference, or no characters are refused, so no .desktop file is
    // made outside the autostart folder.
    for (const char* name : {"../escape", "a/b", "", ".."}) {
        EXPECT_FALSE(CreateAutostartLink("/opt/q/QuorixProf", name, "")) << name;
    }
    EXPECT_FALSE(fs::exists(dir.file("config/escape.desktop")));
}

// A sysfs tree with the kinds of ports a station has.
class FakeSysfs : public ::testing::Test {
  protected:
    void SetUp() override {
        // The third argument becomes the tty's type file; ttyS1 with type 0 has a COM number but
        // is missing from both expected lists.
        addTty("ttyS0", "serial8250", "4");
        addTty("ttyS1", "serial8250", "0");  // slot without a UART
        addTty("ttyUSB0", "cp210x");
        addTty("ttyUSB1", "ftdi_sio");
        addTty("ttyACM0", "cdc_acm");
        // rfcomm0 has no driver link yet is listed through its COM number; tty5 has neither.
        addTty("rfcomm0", "");
        addTty("tty5", "");  // a virtual console
        writeBytes(dir.file("ComDB"), "01,00,80\n");
    }
    // Builds class/tty/<name>. With a driver it also makes bus/drivers/<driver> and a
    // device/driver symlink to it, so each port has a driver to report.
    void addTty(const std::string& name, const std::string& driver, const std::string& type = "") {
        const fs::path tty = fs::path(dir.path()) / "class/tty" / name;
        fs::create_directories(tty);
        if (!driver.empty()) {
            fs::create_directories(fs::path(dir.path()) / "bus/drivers" / driver);
            fs::create_directories(tty / "device");
            fs::create_symlink(fs::path(dir.path()) / "bus/drivers" / driver, tty / "device/driver");
        }
        if (!type.empty()) writeBytes((tty / "type").string(), type + "\n");
    }
    // Stands in for the COM number source: a device path maps to its number, and 0 means none,
    // which leaves the port out of the list.
    static int comNumbers(const std::string& device) {
        const std::pair<const char*, int> map[] = {{"/dev/ttyS0", 1},    {"/dev/ttyS1", 2},
                                                   {"/dev/ttyUSB0", 5},  {"/dev/ttyUSB1", 6},
                                                   {"/dev/ttyACM0", 12}, {"/dev/rfcomm0", 7}};
        for (const auto& [path, n] : map)
            if (device == path) return n;
        return 0;
    }
    TempDir dir;
};

TEST_F(FakeSysfs, SerialCommLinesNameTheDriversAsTheEngineExpects) {
    LinuxSystemInfo info(dir.path(), dir.file("ComDB"), &FakeSysfs::comNumbers);
    // Starts non-empty to show the list is replaced, not appended to.
    std::vector<std::string> lines{"stale"};
    // The key may be given as this literal path, as well as through kSerialCommKey.
    ASSERT_TRUE(info.GetRegValueList(RegRoot::LocalMachine, "hardware\\devicemap\\serialcomm", lines));
    // Lines are in tty name order (rfcomm0, ttyACM0, ttyS0, ttyUSB0, ttyUSB1). Each line is the
    // driver-derived device name and its COM name joined by "|". ttyUSB1 gets index 1 as VCP1,
    // while cdc_acm gives USBSER000.
    EXPECT_EQ(lines, (std::vector<std::string>{"\\Device\\BthModem0|COM7", "\\Device\\USBSER000|COM12",
                                               "\\Device\\Serial0|COM1", "\\Device\\Silabser0|COM5",
                                               "\\Device\\VCP1|COM6"}));
    std::string value;
    // A single value is found by its device name and yields the COM name.
    EXPECT_TRUE(info.GetRegValueStr(RegRoot::LocalMachine, kSerialCommKey, "\\Device\\Silabser0", value));
    EXPECT_EQ(value, "COM5");
}

TEST_F(FakeSysfs, PortsWithoutANumberAreLeftOut) {
    // Without a number function the default applies, which numbers only ttyS ports. ttyS1 is still
    // dropped for its type 0, so Serial0 as COM1 is all that is left.
    LinuxSystemInfo info(dir.path(), dir.file("ComDB"), nullptr);
    std::vector<std::string> lines;
    ASSERT_TRUE(info.GetRegValueList(RegRoot::LocalMachine, kSerialCommKey, lines));
    EXPECT_EQ(lines, (std::vector<std::string>{"\\Device\\Serial0|COM1"}));
    // A root with no class/tty reports false and leaves the list emptied.
    LinuxSystemInfo empty(dir.file("nothing"), dir.file("ComDB"), nullptr);
    EXPECT_FALSE(empty.GetRegValueList(RegRoot::LocalMachine, kSerialCommKey, lines));
    EXPECT_TRUE(lines.empty());
}

TEST_F(FakeSysfs, ComDbFromOurFileAndMissingValuesReported) {
    LinuxSystemInfo info(dir.path(), dir.file("ComDB"), nullptr);
    std::string value = "previous";
    // The ComDB value is the file content without its trailing newline.
    ASSERT_TRUE(info.GetRegValueStr(RegRoot::LocalMachine, kComNameArbiterKey, "ComDB", value));
    EXPECT_EQ(value, "01,00,80");
    value = "previous";
    // Another value name, the CurrentUser root and an unknown key all report false.
    EXPECT_FALSE(info.GetRegValueStr(RegRoot::LocalMachine, kComNameArbiterKey, "Other", value));
    EXPECT_FALSE(info.GetRegValueStr(RegRoot::CurrentUser, kComNameArbiterKey, "ComDB", value));
    EXPECT_FALSE(info.GetRegValueStr(RegRoot::LocalMachine, "SOFTWARE\\Nothing", "x", value));
    LinuxSystemInfo noFile(dir.path(), dir.file("missing"), nullptr);
    EXPECT_FALSE(noFile.GetRegValueStr(RegRoot::LocalMachine, kComNameArbiterKey, "ComDB", value));
    // Failed lookups, including a missing ComDB file, leave value as it was.
    EXPECT_EQ(value, "previous");
    std::vector<std::string> services{"stale"};
    // GetServiceList empties the list here, even one that held a stale entry.
    info.GetServiceList(services);
    EXPECT_TRUE(services.empty());
}

TEST(LinuxSystemInfo, DefaultComNumbersCoverOnBoardPortsOnly) {
    // Only /dev/ttyS followed by a small index maps to index + 1; no digits, another prefix and
    // index 300 all give 0.
    const std::pair<const char*, int> cases[] = {
        {"/dev/ttyS0", 1}, {"/dev/ttyS1", 2}, {"/dev/ttyS", 0}, {"/dev/ttyUSB0", 0}, {"/dev/ttyS300", 0}};
    for (const auto& [path, n] : cases) EXPECT_EQ(LinuxSystemInfo::defaultComNumber(path), n) << path;
}

}  // namespace
}  // namespace quorix
