// Two sessions of one user: two X displays, one runtime folder and one
// configuration folder (so one office profile), as a local and a remote
// login of the same user have them. Each session has a home of its own here,
// so that each runs a station of its own with its own simulated gauges.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/datamodule/TD.h"
#include "engine/device/DeviceKeyTexts.h"
#include "platform/display/SessionDisplay.h"
#include "tests/foundation/TempDir.h"
#include "tests/platform/x11support/XvfbServer.h"
#include "tests/ui/installed/ChildProcess.h"
#include "tests/ui/installed/TypingWindow.h"
#ifdef QUORIX_HAVE_UNO
#include "platform/spreadsheet/uno/UnoSpreadsheetHost.h"
#endif

// Last: Xlib's macros (None, Bool, Status) clash with names of the program.
#include <X11/Xlib.h>

namespace quorix::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string procFile(const fs::path& path) {
    try {
        return readBytes(path.string());
    } catch (const std::ios_base::failure&) {
        return {};
    }
}

// The value of `name` in a process environment as /proc gives it.
std::string environValue(const std::string& environ, const std::string& name) {
    const std::string key = name + "=";
    for (std::size_t at = 0; at < environ.size();) {
        const std::size_t end = std::min(environ.find('\0', at), environ.size());
        if (environ.compare(at, key.size(), key) == 0)
            return environ.substr(at + key.size(), end - at - key.size());
        at = end + 1;
    }
    return {};
}

// A running office of this test's user configuration: its display and the
// pipe its command line accepts on.
struct Office {
    pid_t pid;
    std::string display;
    std::string pipe;
    std::string cmdline;
};

std::vector<Office> officesOf(const std::string& configHome) {
    std::vector<Office> out;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        if (procFile(entry.path() / "comm") != "soffice.bin\n") continue;
        const std::string environ = procFile(entry.path() / "environ");
        if (environValue(environ, "XDG_CONFIG_HOME") != configHome) continue;
        std::string cmdline = procFile(entry.path() / "cmdline");
        std::replace(cmdline.begin(), cmdline.end(), '\0', ' ');
        std::string pipe;
        if (const auto at = cmdline.find("pipe,name="); at != std::string::npos)
            pipe = cmdline.substr(at + 10, cmdline.find(';', at) - at - 10);
        out.push_back({static_cast<pid_t>(std::stoi(name)), environValue(environ, "DISPLAY"), pipe, cmdline});
    }
    return out;
}

bool pipeIsServed(const std::string& pipe) {
    const std::string path = "/tmp/OSL_PIPE_" + std::to_string(::getuid()) + "_" + pipe;
    return procFile("/proc/net/unix").find(' ' + path + '\n') != std::string::npos;
}

// The top-level window that holds `window` (itself or an ancestor whose
// parent is the root).
Window topLevelOf(Display* d, Window window) {
    for (;;) {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(d, window, &root, &parent, &children, &count)) return 0;
        if (children) XFree(children);
        if (parent == root || parent == 0) return window;
        window = parent;
    }
}

// Whether the window `above` lies above `below` among the top-level windows
// of the display (no window manager: the root's children, bottom to top).
bool stackedAbove(const std::string& display, unsigned long above, unsigned long below) {
    // A window gone meanwhile is simply not found.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    Display* d = XOpenDisplay(display.c_str());
    if (!d) return false;
    const Window upperWindow = topLevelOf(d, above);
    const Window lowerWindow = topLevelOf(d, below);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    int upper = -1, lower = -1;
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; ++i) {
            if (children[i] == upperWindow) upper = static_cast<int>(i);
            if (children[i] == lowerWindow) lower = static_cast<int>(i);
        }
        XFree(children);
    }
    XCloseDisplay(d);
    return upper >= 0 && lower >= 0 && upper > lower;
}

class TwoSessionsTest : public ::testing::Test {
  protected:
    // One login: a display, a home with its data folder and station.
    struct Session {
        x11test::XvfbServer xvfb{"1024x768x24"};
        std::string home;
        std::string dataDir() const { return home + "Documents/QuorixProf/"; }
        std::string pipe() const { return "quorix-" + SessionDisplayKey(NormalXDisplay(xvfb.display())); }
    };

    void SetUp() override {
        if (!first_.xvfb.ok() || !second_.xvfb.ok()) GTEST_SKIP() << "no Xvfb for two displays";
        if (std::string(QUORIX_XDOTOOL).empty()) GTEST_SKIP() << "no xdotool to look for the windows with";
        first_.home = root_.path() + "/home1/";
        second_.home = root_.path() + "/home2/";
        for (const Session* s : {&first_, &second_}) fs::create_directories(s->dataDir() + "DAT");
        fs::create_directories(configHome());
        fs::create_directories(runtimeDir());
        fs::permissions(runtimeDir(), fs::perms::owner_all, fs::perm_options::replace);
        // The documents folder of whichever home the program runs in.
        writeBytes(configHome() + "/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n");
        ASSERT_EQ(run({QUORIX_CMAKE, "--install", QUORIX_BUILD_DIR, "--prefix", prefix()}, first_, "install"),
                  0)
            << readBytes(out("install"));
    }
    void TearDown() override {
        // Whatever became of the test, the offices of its configuration go.
        for (const Office& o : officesOf(configHome())) ::kill(o.pid, SIGKILL);
    }

    std::string prefix() const { return root_.path() + "/prefix/"; }
    std::string configHome() const { return root_.path() + "/config"; }
    std::string runtimeDir() const { return root_.path() + "/run"; }
    std::string out(const std::string& name) const { return root_.path() + "/" + name + ".out"; }

    ChildProcess::Environment environment(const Session& s) const {
        return ChildProcess::environmentWith({{"HOME", s.home},
                                              {"XDG_CONFIG_HOME", configHome()},
                                              {"XDG_DATA_HOME", root_.path() + "/share"},
                                              {"XDG_STATE_HOME", root_.path() + "/state"},
                                              {"XDG_CACHE_HOME", root_.path() + "/cache"},
                                              {"XDG_RUNTIME_DIR", runtimeDir()},
                                              {"QUORIX_PUBLIC_DOCUMENTS", s.home + "Documents"},
                                              {"DISPLAY", s.xvfb.display()},
                                              {"WAYLAND_DISPLAY", ""},
                                              {"XAUTHORITY", ""},
                                              {"QT_QPA_PLATFORM", "xcb"},
                                              {"LC_ALL", "C.UTF-8"}});
    }
    int run(const std::vector<std::string>& args, const Session& s, const std::string& name,
            std::chrono::milliseconds bound = 120s) {
        ChildProcess p(args, environment(s), out(name));
        if (!p.started()) return -1;
        return p.waitExit(bound).value_or(-1);
    }
    std::unique_ptr<ChildProcess> startProgram(const Session& s, const std::string& name) {
        return std::make_unique<ChildProcess>(
            std::vector<std::string>{prefix() + "bin/QuorixProf", "DIAGLOG"}, environment(s), out(name));
    }

    // The program's main window on the session's display, once it has
    // settled: the window the start shows first is made anew a few seconds
    // later. 0 when none shows.
    unsigned long mainWindow(const Session& s, std::chrono::milliseconds bound) {
        const auto search = [&]() -> std::string {
            if (run({QUORIX_XDOTOOL, "search", "--onlyvisible", "--name", "^ Quorix Professional$"}, s,
                    "search", 20s) != 0)
                return {};
            return readBytes(out("search"));
        };
        std::string ids;
        auto since = std::chrono::steady_clock::now();
        pollUntil(
            [&] {
                const std::string now = search();
                if (now != ids) {
                    ids = now;
                    since = std::chrono::steady_clock::now();
                }
                // One window, the same for a few seconds.
                return std::count(ids.begin(), ids.end(), '\n') == 1 &&
                       std::chrono::steady_clock::now() - since >= 3s;
            },
            bound);
        if (std::count(ids.begin(), ids.end(), '\n') != 1) return 0;
        return std::stoul(ids);
    }

    // The station: one gauge at COM1 answering `value`, its values going
    // down a column of the workbook `workbook` of the data folder on F5.
    void setUpStation(const Session& s, const char* value, const std::string& workbook,
                      std::unique_ptr<ChildProcess>& gauges, const std::string& name) {
        gauges = std::make_unique<ChildProcess>(
            std::vector<std::string>{QUORIX_GAUGESIM, "--data-dir", s.dataDir(), "--gauge", "730HKu",
                                     "--value", value, "--com", "1"},
            environment(s), out(name));
        ASSERT_TRUE(gauges->started());
        ASSERT_TRUE(pollUntil([&] { return readBytes(out(name)).find("\tCOM1") != std::string::npos; }, 20s))
            << readBytes(out(name));
        fs::copy_file(fs::path(QUORIX_SOURCE_DIR) / "templates/dat/Quorix.xls",
                      s.dataDir() + "DAT/" + workbook);
        tDataModuleEnv env;
        env.programDir = s.dataDir();
        env.dataDir = s.dataDir();
        env.exeBaseName = "QuorixProf";
        env.iniName = s.dataDir() + "QuorixProf.INI";
        env.openableCom12 = [] { return std::vector<int>{1}; };
        env.bluetoothPorts = [] { return std::vector<int>{}; };
        TD d(std::move(env));
        d.GetDevices(true, false, false, false, false, false, false);
        ASSERT_EQ(d.LstDevices.Count(), 1);
        tDevice& g = d.LstDevices.At(0);
        g.SetDescription(d.Catalogue(), d.Catalogue().FindIndex(itRS232, "730HKu"));
        g.DeviceDescription = "730HKu";
        g.DeviceName = "Sheet gauge";
        g.MwZielAppl = zaExcel;
        int f5 = 0;
        KeyIndexFromText("F5", f5);
        g.Binding(dfAnforder) = {affKeyb, f5, {}};
        g.MwXlsZielVorlageSlct = false;
        g.MwXlsZielFile = s.dataDir() + "DAT/" + workbook;
        g.MwXlsZielColRowSlct = true;
        g.MwXlsZielCycleCnt = 1;
        g.MwXlsZielCycle[0] = rMwXlsZielCycle{"Werte", 2, 5, 40, 2, zsEnd};
        d.XlsGlobSlct = false;
        ASSERT_TRUE(d.SaveQzcToIni(false));
        d.Settings.MainBigIsOpen = false;
        ASSERT_TRUE(d.SaveToIni());
    }

    // The session's station with its first interface box switched on at
    // COM `com`.
    void setUpBox(const Session& s, int com) {
        tDataModuleEnv env;
        env.programDir = s.dataDir();
        env.dataDir = s.dataDir();
        env.exeBaseName = "QuorixProf";
        env.iniName = s.dataDir() + "QuorixProf.INI";
        env.openableCom12 = [] { return std::vector<int>{}; };
        env.bluetoothPorts = [] { return std::vector<int>{}; };
        TD d(std::move(env));
        d.Settings.VirtualCom[0] = com;
        d.Settings.VirtualComActive[0] = true;
        d.Settings.MainBigIsOpen = false;
        ASSERT_TRUE(d.SaveToIni());
        ASSERT_TRUE(d.SaveQzcToIni(false));
    }
    // The diagnostic log the session's program wrote so far.
    static std::string logText(const Session& s) {
        std::string text;
        std::error_code ec;
        if (fs::is_directory(s.dataDir() + "LOG", ec))
            for (const auto& e : fs::directory_iterator(s.dataDir() + "LOG", ec)) text += procFile(e.path());
        return text;
    }

#ifdef QUORIX_HAVE_UNO
    // Whether the office holds `value` in the workbook `workbook`: asked
    // over its own pipe, by a client that never starts an office.
    static bool holdsValue(const Office& office, const std::string& workbook, double value) {
        if (office.pipe.empty() || !pipeIsServed(office.pipe)) return false;
        UnoOfficeOptions options;
        options.pipeName = office.pipe;
        options.display = {NormalXDisplay(office.display), ""};
        options.soffice = "/nonexistent/soffice";
        try {
            UnoSpreadsheetHost client(options);
            const SpreadsheetConnection app = client.connect();
            for (int b = 1; b <= app.app->workbookCount(); ++b) {
                const auto book = app.app->workbook(b);
                if (book->path().filename() != workbook) continue;
                for (int sheet = 1; sheet <= book->sheetCount(); ++sheet)
                    for (int row = 1; row <= 30; ++row)
                        for (int column = 1; column <= 10; ++column) {
                            const CellValue v = book->sheet(sheet)->value({row, column});
                            if (const double* d = std::get_if<double>(&v); d && *d == value) return true;
                        }
            }
        } catch (const SpreadsheetError&) {
        }
        return false;
    }
    // Whether an office on the session's display holds the value.
    bool officeOfSessionHolds(const Session& s, const std::string& workbook, double value) {
        for (const Office& o : officesOf(configHome()))
            if (NormalXDisplay(o.display) == NormalXDisplay(s.xvfb.display()) &&
                holdsValue(o, workbook, value))
                return true;
        return false;
    }
#endif

    // F5 on the session's display until `arrived` holds: the program takes
    // no values while it starts, and the office needs a while to come up.
    bool pressUntil(const Session& s, ChildProcess& program, const std::function<bool()>& arrived) {
        bool done = false;
        for (int attempt = 0; attempt < 20 && !done && program.running(); ++attempt) {
            run({QUORIX_XDOTOOL, "key", "F5"}, s, "key", 20s);
            done = pollUntil(arrived, 5s);
        }
        return done;
    }

    TempDir root_;
    Session first_;
    Session second_;
};

// A start on another display runs a program of its own; a start on the
// first display brings the first program's window to the front and ends.
TEST_F(TwoSessionsTest, AnotherDisplayRunsItsOwnProgramAndTheSameDisplayRaisesTheFirst) {
    auto first = startProgram(first_, "first");
    ASSERT_TRUE(first->started());
    const unsigned long firstWindow = mainWindow(first_, 60s);
    ASSERT_NE(firstWindow, 0u) << readBytes(out("first"));

    auto second = startProgram(second_, "second");
    ASSERT_TRUE(second->started());
    EXPECT_NE(mainWindow(second_, 60s), 0u)
        << "no program window on the second display" << readBytes(out("second"));
    EXPECT_TRUE(second->running()) << "the start on the second display ended: " << readBytes(out("second"));

    // A window of the test over the first program's; the next start on the
    // first display brings the program's window above it.
    TypingWindow cover(first_.xvfb.display());
    ASSERT_TRUE(cover.ok());
    const unsigned long coverWindow = std::stoul(cover.id());
    ASSERT_TRUE(
        pollUntil([&] { return stackedAbove(first_.xvfb.display(), coverWindow, firstWindow); }, 10s));
    auto again = startProgram(first_, "again");
    ASSERT_TRUE(again->started());
    const auto rc = again->waitExit(60s);
    ASSERT_TRUE(rc.has_value()) << "the second start on the first display still runs";
    EXPECT_EQ(*rc, 0) << readBytes(out("again"));
    EXPECT_TRUE(pollUntil([&] { return stackedAbove(first_.xvfb.display(), firstWindow, coverWindow); }, 20s))
        << "the first program's window did not come to the front";
    EXPECT_TRUE(first->running());
    EXPECT_TRUE(second->running());
    for (ChildProcess* p : {first.get(), second.get()}) {
        p->signal(SIGTERM);
        EXPECT_EQ(p->waitExit(30s), std::optional<int>(0));
    }
}

// A program that guards the user-wide name "Quorix" (the lock and socket an
// earlier version took for every display; a program without a display still
// takes them) is the first program of every display: a start on a display
// asks it to come to the front and ends, instead of running a second
// program on the same data folder.
TEST_F(TwoSessionsTest, AStartBesideAProgramOfTheUserWideNameRaisesItAndEnds) {
    ChildProcess::Environment withoutDisplay = environment(first_);
    withoutDisplay["QT_QPA_PLATFORM"] = "offscreen";
    withoutDisplay.erase("DISPLAY");
    ChildProcess older({prefix() + "bin/QuorixProf", "DIAGLOG"}, withoutDisplay, out("older"));
    ASSERT_TRUE(older.started());
    ASSERT_TRUE(pollUntil(
        [&] {
            return fs::exists(runtimeDir() + "/Quorix.lock") && fs::exists(runtimeDir() + "/Quorix.socket");
        },
        60s))
        << readBytes(out("older"));

    auto start = startProgram(first_, "start");
    ASSERT_TRUE(start->started());
    const auto rc = start->waitExit(60s);
    ASSERT_TRUE(rc.has_value()) << "a second program runs on the display" << readBytes(out("start"));
    EXPECT_EQ(*rc, 0) << readBytes(out("start"));
    EXPECT_TRUE(older.running()) << readBytes(out("older"));
    EXPECT_FALSE(fs::exists(runtimeDir() + "/Quorix-" +
                            SessionDisplayKey(NormalXDisplay(first_.xvfb.display())) + ".lock"))
        << "the start left its own lock behind";

    older.signal(SIGTERM);
    EXPECT_EQ(older.waitExit(30s), std::optional<int>(0)) << readBytes(out("older"));
}

// Two sessions of one user share the port folder of their runtime folder:
// the second session's box on the COM number the first session's box holds
// is told as a number taken, not as a missing driver, and the first
// session's port stays as it is.
TEST_F(TwoSessionsTest, ABoxOnTheNumberTheOtherSessionsBoxHoldsIsSaidAsTaken) {
    for (const Session* s : {&first_, &second_}) {
        setUpBox(*s, 3);
        if (HasFatalFailure()) return;
    }
    const fs::path link = fs::path(runtimeDir()) / "quorix" / "ports" / "COM3";
    auto first = startProgram(first_, "first");
    ASSERT_TRUE(first->started());
    ASSERT_TRUE(pollUntil([&] { return fs::is_symlink(link); }, 60s)) << readBytes(out("first"));
    const fs::path firstPort = fs::read_symlink(link);

    auto second = startProgram(second_, "second");
    ASSERT_TRUE(second->started());
    EXPECT_TRUE(pollUntil(
        [&] { return logText(second_).find("Schnittstelle bereits belegt: Com 3") != std::string::npos; },
        60s))
        << logText(second_);
    EXPECT_EQ(logText(second_).find("VCP-Treiber nicht installiert!"), std::string::npos) << logText(second_);
    std::error_code ec;
    EXPECT_EQ(fs::read_symlink(link, ec), firstPort);
    EXPECT_EQ(logText(first_).find("Schnittstelle bereits belegt"), std::string::npos) << logText(first_);
    for (ChildProcess* p : {first.get(), second.get()}) {
        p->signal(SIGTERM);
        EXPECT_TRUE(p->waitExit(30s).has_value());
    }
}

#ifdef QUORIX_HAVE_UNO
// Each session's values go to an office on its own display. The first
// session's office runs with the user's profile; the second session's
// soffice hands its request to that office, which is on the other display:
// the second session's office then runs with a profile of its own.
TEST_F(TwoSessionsTest, EachSessionsValuesGoToAnOfficeOnItsOwnDisplay) {
    if (!fs::exists(QUORIX_SOFFICE_PROGRAM)) GTEST_SKIP() << "no office program to write the values to";
    for (const Session* s : {&first_, &second_})
        for (const std::string& pipe : {s->pipe(), s->pipe() + "-own"})
            ASSERT_FALSE(pipeIsServed(pipe)) << "an office of an earlier run listens on " << pipe;

    std::unique_ptr<ChildProcess> gauges1, gauges2;
    setUpStation(first_, "3.75", "first.xls", gauges1, "gauges1");
    if (HasFatalFailure()) return;
    setUpStation(second_, "8.25", "second.xls", gauges2, "gauges2");
    if (HasFatalFailure()) return;

    auto first = startProgram(first_, "first");
    ASSERT_TRUE(first->started());
    ASSERT_NE(mainWindow(first_, 60s), 0u) << readBytes(out("first"));
    ASSERT_TRUE(pressUntil(first_, *first, [&] { return officeOfSessionHolds(first_, "first.xls", 3.75); }))
        << "the first session's value is in no office on its display" << readBytes(out("first"));

    auto second = startProgram(second_, "second");
    ASSERT_TRUE(second->started());
    ASSERT_NE(mainWindow(second_, 60s), 0u) << readBytes(out("second"));
    const bool arrived =
        pressUntil(second_, *second, [&] { return officeOfSessionHolds(second_, "second.xls", 8.25); });
    std::string offices;
    for (const Office& o : officesOf(configHome())) offices += "\n" + o.display + ": " + o.cmdline;
    ASSERT_TRUE(arrived) << "the second session's value is in no office on its display; offices:" << offices
                         << readBytes(out("second"));

    // Each display as its operator sees it, for a person to look at.
    EXPECT_EQ(run({QUORIX_DEMO_DISPLAY, "shot", std::string(QUORIX_SCREENSHOT_DIR) + "/two-sessions-first.png"},
                  first_, "shot", 30s),
              0);
    EXPECT_EQ(run({QUORIX_DEMO_DISPLAY, "shot", std::string(QUORIX_SCREENSHOT_DIR) + "/two-sessions-second.png"},
                  second_, "shot", 30s),
              0);

    // The first session's office took nothing of the second's.
    for (const Office& o : officesOf(configHome())) {
        if (NormalXDisplay(o.display) != NormalXDisplay(first_.xvfb.display())) continue;
        EXPECT_FALSE(holdsValue(o, "second.xls", 8.25)) << offices;
    }
    // The second session's office has a profile of its own beside the user's.
    const std::vector<Office> all = officesOf(configHome());
    EXPECT_TRUE(std::any_of(all.begin(), all.end(), [&](const Office& o) {
        return NormalXDisplay(o.display) == NormalXDisplay(second_.xvfb.display()) &&
               o.cmdline.find("QuorixProf/office-" +
                              SessionDisplayKey(NormalXDisplay(second_.xvfb.display()))) != std::string::npos;
    })) << offices;
}
#endif

}  // namespace
}  // namespace quorix::test
