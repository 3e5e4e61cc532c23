#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QImage>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/datamodule/TD.h"
#include "engine/device/DeviceKeyTexts.h"
#include "foundation/CodePage.h"
#include "foundation/NewIniFile.h"
#include "platform/display/SessionDisplay.h"
#include "tests/foundation/TempDir.h"
#include "tests/platform/x11support/XvfbServer.h"
#include "tests/support/MachineLock.h"
#include "tests/ui/installed/ChildProcess.h"
#include "tests/ui/installed/TypingWindow.h"
#include "tests/ui/installed/WindowCloseRequest.h"

namespace quorix::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The values the simulated gauges answer, and the first as the keyboard
// output types it (with the comma of the gauge's keyboard settings).
constexpr const char* kTypedValue = "12.5";
constexpr const char* kTypedText = "12,5<Return>";
constexpr const char* kFileValue = "3.75";
// How long the program takes no request key after one it took, with room
// for the hook's and the main loop's lag.
constexpr auto kRequestKeyPause = 300ms;

std::string outputOf(const std::string& file) {
    return "\n--- " + file + " ---\n" + readBytes(file);
}

// A file of /proc/<pid>, or nothing when the process or thread ended
// between the folder's listing and the read (the read then fails with
// "No such process").
std::string readProcFile(const fs::path& path) {
    try {
        return readBytes(path.string());
    } catch (const std::ios_base::failure&) {
        return {};
    }
}

// The processor time (user + system, in clock ticks) of each thread of a
// process, by thread id, from /proc/<pid>/task.
std::map<int, long> threadTicks(pid_t pid) {
    std::map<int, long> ticks;
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        const std::string stat = readProcFile(task.path() / "stat");
        // The fields after the command's closing parenthesis: state is the
        // third of the line, utime and stime the 14th and 15th.
        const auto close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(stat.substr(close + 2));
        std::string field;
        long utime = 0;
        long stime = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i) {
            if (i == 14) utime = std::stol(field);
            if (i == 15) stime = std::stol(field);
        }
        ticks[std::stoi(task.path().filename().string())] = utime + stime;
    }
    return ticks;
}

// The whole way of a value as an operator has it, from the installed
// program folder: `cmake --install` into a temp prefix, a temp home, a
// private X display, simulated gauges at COM1 and COM2 (PORTS.INI of the
// data folder), a station file binding F5 to both, one typing its value into
// the focused window, the other writing it to a text file. F5 is pressed
// with `xdotool key F5`; the value must arrive typed, in the text file and
// in the main window.
class InstalledStationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!xvfb_.ok()) GTEST_SKIP() << "no Xvfb to run the station on";
        fs::create_directories(home() + ".config");
        fs::create_directories(dataDir() + "DAT");
        fs::create_directories(runtimeDir());
        ::chmod(runtimeDir().c_str(), 0700);
        writeBytes(home() + ".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"" + home() + "Documents\"\n");
    }

    std::string prefix() const { return root_.path() + "/prefix/"; }
    std::string programDir() const { return prefix() + "lib/quorix/"; }
    std::string home() const { return root_.path() + "/home/"; }
    std::string dataDir() const { return home() + "Documents/QuorixProf/"; }
    std::string runtimeDir() const { return root_.path() + "/run"; }
    std::string textFile() const { return dataDir() + "DAT/values.txt"; }
    std::string out(const std::string& name) const { return root_.path() + "/" + name + ".out"; }

    ChildProcess::Environment environment() const {
        return ChildProcess::environmentWith({{"HOME", home()},
                                              {"XDG_CONFIG_HOME", home() + ".config"},
                                              {"XDG_DATA_HOME", home() + ".local/share"},
                                              {"XDG_STATE_HOME", home() + ".local/state"},
                                              {"XDG_CACHE_HOME", home() + ".cache"},
                                              {"XDG_RUNTIME_DIR", runtimeDir()},
                                              {"QUORIX_PUBLIC_DOCUMENTS", home() + "Documents"},
                                              {"DISPLAY", xvfb_.display()},
                                              {"XAUTHORITY", ""},
                                              {"QT_QPA_PLATFORM", "xcb"},
                                              {"LC_ALL", "C.UTF-8"}});
    }

    // Runs a program to its end, at most `bound`; its exit code.
    int run(const std::vector<std::string>& args, const std::string& name,
            std::chrono::milliseconds bound = 120s) {
        ChildProcess p(args, environment(), out(name));
        if (!p.started()) return -1;
        return p.waitExit(bound).value_or(-1);
    }

    // The station file and program INI, written by the data module's own
    // writer into the data folder QuorixProf will use, with the COM ports
    // `coms` open: the device list window was open at the last end (unless
    // listOpenAtStart_ is false), so it opens at the start. `gauges` sets up the gauges the set then has;
    // none leaves the station without settings of its own.
    void saveStation(std::vector<int> coms, const std::function<void(TD&)>& gauges = {}) {
        tDataModuleEnv env;
        env.programDir = dataDir();
        env.dataDir = dataDir();
        env.exeBaseName = "QuorixProf";
        env.iniName = dataDir() + "QuorixProf.INI";
        env.openableCom12 = [coms] { return coms; };
        env.bluetoothPorts = [] { return std::vector<int>{}; };
        {
            TD d(std::move(env));
            if (gauges) {
                d.GetDevices(true, false, false, false, false, false, false);
                ASSERT_EQ(d.LstDevices.Count(), static_cast<int>(coms.size()));
                gauges(d);
                if (HasFatalFailure()) return;
                ASSERT_TRUE(d.SaveQzcToIni(false));
            }
            d.Settings.MainBigIsOpen = listOpenAtStart_;
            ASSERT_TRUE(d.SaveToIni());
            station_ = d.Settings.QzcFileName;
        }
        // What the writer's end kept of the set is not the operator's.
        fs::remove(dataDir() + "QZC.TMP");
    }

    // Gauge `i` of the set as the cable `kind` called `name`, its values
    // going to `target` (a text file: textFile()).
    tDevice& setGauge(TD& d, int i, const char* kind, const char* name, tMwZielAppl target) {
        tDevice& g = d.LstDevices.At(i);
        g.SetDescription(d.Catalogue(), d.Catalogue().FindIndex(itRS232, kind));
        g.DeviceDescription = kind;
        g.DeviceName = name;
        g.MwZielAppl = target;
        if (target == zaText) g.MwTxtZielFile = textFile();
        return g;
    }

    // The station as the operator set it up: two gauges bound to F5, one
    // typing its value into the focused window, the other writing it to a
    // text file.
    void writeStation() {
        saveStation({1, 2}, [&](TD& d) {
            int f5 = 0;
            KeyIndexFromText("F5", f5);
            setGauge(d, 0, "Opto Duplex", "Typing gauge", zaKeybd).Binding(dfAnforder) = {affKeyb, f5, {}};
            setGauge(d, 1, "730HKu", "File gauge", zaText).Binding(dfAnforder) = {affKeyb, f5, {}};
        });
    }

    // A value of the station file's section `section`; empty while there is
    // no such file.
    std::string stationValue(const std::string& section, const char* key) const {
        return valueIn(station_, section, key);
    }
    // The same of the temporary station file, where the program's end keeps
    // the running station.
    std::string runningValue(const std::string& section, const char* key) const {
        return valueIn(dataDir() + "QZC.TMP", section, key);
    }
    static std::string valueIn(const std::string& file, const std::string& section, const char* key) {
        if (!fs::exists(file)) return {};
        TNewIniFile ini(file);
        const std::string v = ini.ReadString(section, key, "");
        ini.DiscardChanges();
        return v;
    }

    std::string logText() const {
        std::string text;
        std::error_code ec;
        if (fs::is_directory(dataDir() + "LOG", ec))
            for (const auto& e : fs::directory_iterator(dataDir() + "LOG"))
                text += readBytes(e.path().string());
        return text;
    }

    // The installation (unless the test made it), the simulated gauges of
    // writeStation, entered in the data folder's PORTS.INI as COM1 and COM2,
    // and the station.
    void setUpStation(std::unique_ptr<ChildProcess>& gauges, bool withInstall = true) {
        if (withInstall) install();
        if (HasFatalFailure()) return;
        startGauges(gauges, {"--gauge", "Opto Duplex", "--value", kTypedValue, "--com", "1", "--gauge",
                             "730HKu", "--value", kFileValue, "--com", "2"});
        if (HasFatalFailure()) return;
        writeStation();
    }

    // The program folder as the installation makes it.
    void install() {
        ASSERT_EQ(run({QUORIX_CMAKE, "--install", QUORIX_BUILD_DIR, "--prefix", prefix()}, "install"), 0)
            << outputOf(out("install"));
    }

    // The installation and the simulated gauges of `args` (see startGauges).
    void installWithGauges(std::unique_ptr<ChildProcess>& gauges, const std::vector<std::string>& args) {
        install();
        if (HasFatalFailure()) return;
        startGauges(gauges, args);
    }

    // The simulated gauges of `args`, entered in the data folder's PORTS.INI;
    // returns once each of their COM ports is listed.
    void startGauges(std::unique_ptr<ChildProcess>& gauges, const std::vector<std::string>& args) {
        std::vector<std::string> command{QUORIX_GAUGESIM, "--data-dir", dataDir()};
        command.insert(command.end(), args.begin(), args.end());
        std::vector<std::string> ports;
        for (std::size_t i = 0; i + 1 < args.size(); ++i)
            if (args[i] == "--com") ports.push_back("\tCOM" + args[i + 1]);
        gauges = std::make_unique<ChildProcess>(command, environment(), out("gaugesim"));
        ASSERT_TRUE(gauges->started());
        ASSERT_TRUE(pollUntil(
            [&] {
                const std::string text = readBytes(out("gaugesim"));
                return std::all_of(ports.begin(), ports.end(),
                                   [&](const std::string& p) { return text.find(p) != std::string::npos; });
            },
            20s))
            << outputOf(out("gaugesim"));
    }

    // What xdotool printed last (a window id), without the line end.
    std::string xdotool(const std::vector<std::string>& args, const std::string& name) {
        std::vector<std::string> all{QUORIX_XDOTOOL};
        all.insert(all.end(), args.begin(), args.end());
        if (run(all, name, 20s) != 0) return {};
        std::string text = readBytes(out(name));
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        const auto lastLine = text.rfind('\n');
        return lastLine == std::string::npos ? text : text.substr(lastLine + 1);
    }

    // The first visible window whose title matches `title`; empty when none.
    std::string windowOf(const std::string& title) {
        if (run({QUORIX_XDOTOOL, "search", "--onlyvisible", "--name", title}, "search", 20s) != 0) return {};
        const std::string ids = readBytes(out("search"));
        return ids.substr(0, ids.find('\n'));
    }
    // How many windows of the program are visible: the main window, the
    // list, and an open menu, list or dialog each add one.
    long visibleWindows() {
        run({QUORIX_XDOTOOL, "search", "--onlyvisible", "--classname", "QuorixProf"}, "windows", 20s);
        const std::string ids = readBytes(out("windows"));
        return std::count(ids.begin(), ids.end(), '\n');
    }
    std::string focusedWindow() { return xdotool({"getwindowfocus"}, "focused"); }
    // Gives `window` the keyboard focus; false when it does not take it.
    // Keys typed before would go elsewhere or be lost.
    bool focus(const std::string& window) {
        return pollUntil(
            [&] {
                xdotool({"windowfocus", "--sync", window}, "focus");
                return focusedWindow() == window;
            },
            30s);
    }

    // The device list window, titled with the station file's name, once
    // the program shows it.
    std::string deviceList() {
        std::string list;
        pollUntil([&] { return !(list = windowOf("QZC\\)")).empty(); }, 60s);
        return list;
    }

    // The settings dialog of the list's selected row, opened by Enter on the
    // list, and focused; empty when it did not open.
    std::string openRowDialog(const std::string& list) {
        std::string dialog;
        const bool open = pollUntil(
            [&] {
                xdotool({"windowfocus", "--sync", list}, "focus");
                xdotool({"key", "--window", list, "Return"}, "key");
                return pollUntil([&] { return !(dialog = windowOf("parametrieren")).empty(); }, 5s);
            },
            60s);
        if (!open || !focus(dialog)) return {};
        return dialog;
    }

    // In the focused settings dialog, whose request row has the focus: "T"
    // chooses the keyboard, its key list opens, `key` and Enter choose the
    // key. A "t" typed twice would go on from "Tastatur" to "Timer": it is
    // typed once. The list finds a key by the letters typed within a short
    // interval of each other: they are typed once the list shows, without a
    // pause between them, so that a loaded machine cannot part them into two
    // searches ("F" alone finds F2).
    void chooseRequestKey(const char* key) {
        const auto before = visibleWindows();
        ASSERT_EQ(run({QUORIX_XDOTOOL, "type", "t"}, "type", 20s), 0);
        ASSERT_TRUE(pollUntil([&] { return visibleWindows() > before; }, 60s)) << "the key list did not open";
        xdotool({"type", "--delay", "0", key}, "type");
        xdotool({"key", "--delay", "150", "Return"}, "key");
        ASSERT_TRUE(pollUntil([&] { return visibleWindows() <= before; }, 30s))
            << "the key list did not close";
    }

    // Presses `key` until `arrived` holds (each time waiting a few seconds
    // for it): the program takes no values while it starts or rebuilds.
    bool pressUntil(ChildProcess& program, const char* key, const std::function<bool()>& arrived,
                    int attempts = 20) {
        bool done = false;
        for (int attempt = 0; attempt < attempts && !done && program.running(); ++attempt) {
            xdotool({"key", key}, "key");
            done = pollUntil(arrived, 3s);
        }
        return done;
    }
    bool textFileHasALine() const { return readBytes(textFile()).find("\r\n") != std::string::npos; }
    std::string firstLineOfTextFile() const {
        const std::string lines = readBytes(textFile());
        return lines.substr(0, lines.find("\r\n") + 2);
    }

    // The whole screen, saved in the test's build folder as `name` for a
    // person to look at.
    bool screenshot(const std::string& name) {
        return run({QUORIX_DEMO_DISPLAY, "shot", screenshotFile(name)}, "shot", 30s) == 0;
    }
    static std::string screenshotFile(const std::string& name) {
        return std::string(QUORIX_SCREENSHOT_DIR) + "/" + name;
    }

    // "Programm → Beenden" in the device list window, up to the close's
    // question, which then has the focus.
    void askToEndFromTheMenu(ChildProcess& program) {
        const std::string list = deviceList();
        ASSERT_FALSE(list.empty()) << outputOf(out("program"));
        // The menu by its keys; a menu opened while the window was still
        // busy may miss them: tried again until the question has the focus.
        bool question = false;
        for (int attempt = 0; attempt < 5 && !question && program.running(); ++attempt) {
            xdotool({"windowfocus", "--sync", list}, "focus");
            xdotool({"key", "--delay", "150", "alt+p", "b"}, "menu");
            question = pollUntil(
                [&] {
                    const std::string focused = focusedWindow();
                    return !focused.empty() && focused != list;
                },
                5s);
            if (!question) xdotool({"key", "Escape", "Escape"}, "escape");
        }
        ASSERT_TRUE(question) << outputOf(out("program"));
    }

    // The running program told to terminate: it ends the orderly way, with
    // exit status 0.
    void endProgram(ChildProcess& program) {
        program.signal(SIGTERM);
        const auto rc = program.waitExit(30s);
        ASSERT_TRUE(rc.has_value()) << "QuorixProf did not end";
        EXPECT_EQ(*rc, 0) << outputOf(out("program"));
    }

    // Large enough for the device list window's rows with their pictures.
    x11test::XvfbServer xvfb_{"1600x1000x24"};
    // The device list window was open at the last end, so it opens at the
    // start (and the close asks whether to save the settings).
    bool listOpenAtStart_ = true;
    TempDir root_;
    std::string station_;  // the station file saveStation wrote
};

// The device rows on a screenshot: runs of a row's colour (or the selected
// row's) down the column just inside the rows' left edge.
int rowsOnScreen(const QImage& shot, int x) {
    int rows = 0;
    int run = 0;
    for (int y = 0; y <= shot.height(); ++y) {
        const QRgb p = y < shot.height() ? shot.pixel(x, y) : 0;
        const bool rowColour = p == qRgb(214, 207, 207) || p == qRgb(255, 100, 100);
        if (rowColour) {
            ++run;
            continue;
        }
        if (run >= 30) ++rows;
        run = 0;
    }
    return rows;
}

// The station on a larger display: the device list window opens at the
// start (it was open at the last end) with one row per gauge and their
// pictures; saved from the menu under a new name and loaded again it shows
// the same rows.
class InstalledDeviceListTest : public InstalledStationTest {
  protected:
    // The screen when a menu or file dialog did not respond.
    static constexpr const char* kMenuFailure = "devicelist-menu-failure.png";
};

TEST_F(InstalledDeviceListTest, TheDeviceListShowsTheRowsAndAStationSavedAndLoadedFromTheMenuKeepsThem) {
    if (std::string(QUORIX_XDOTOOL).empty()) GTEST_SKIP() << "no xdotool to work the menu with";
    std::unique_ptr<ChildProcess> gauges;
    setUpStation(gauges);
    if (HasFatalFailure()) return;
    for (const char* picture : {"DEVICES/Opto-Duplex_K.bmp", "DEVICES/Opto-Duplex_G_0211.bmp"})
        EXPECT_TRUE(fs::exists(programDir() + picture)) << picture;

    ChildProcess program({prefix() + "bin/QuorixProf", "DIAGLOG"}, environment(), out("program"));
    ASSERT_TRUE(program.started());
    // The device list window's caption names the station file.
    std::string list = deviceList();
    ASSERT_FALSE(list.empty()) << outputOf(out("program"));
    // One search may come back empty on a loaded machine (its bound passed,
    // or the caption was being set anew): asked again until it answers.
    EXPECT_TRUE(pollUntil([&] { return windowOf("DEFAULT\\.QZC") == list; }, 60s))
        << "no window captioned DEFAULT.QZC; the list is " << list;
    const auto shotRows = [&](const char* name) {
        xdotool({"windowraise", list}, "raise");
        if (!screenshot(name)) return -1;
        // Columns left of the lamps, between the texts and right of the
        // picture: one of them runs through every row's plain background.
        const QImage shot(QString::fromStdString(screenshotFile(name)));
        int most = 0;
        for (int x : {11, 60, 1320, 1380})
            if (x < shot.width()) most = std::max(most, rowsOnScreen(shot, x));
        return most;
    };
    int rows = 0;
    ASSERT_TRUE(pollUntil([&] { return (rows = shotRows("devicelist-screenshot.png")) == 2; }, 30s))
        << rows << " rows" << outputOf(out("program"));

    // Save as: the menu by its keys, the file name typed into the dialog.
    const std::string saved = dataDir() + "DAT/Line4.qzc";
    // On a loaded machine each step takes its time: the menu's keys wait
    // until the menu shows, the name until the file dialog has the focus.
    // A menu that missed its keys is closed and opened again.
    const auto openDialog = [&](const std::vector<std::string>& items) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            bool dialog = false;
            xdotool({"windowfocus", "--sync", list}, "focus");
            pollUntil([&] { return focusedWindow() == list; }, 20s);
            const auto before = visibleWindows();
            xdotool({"key", "alt+e"}, "menu");
            if (pollUntil([&] { return visibleWindows() > before; }, 20s)) {
                std::vector<std::string> keys{"key", "--delay", "150"};
                keys.insert(keys.end(), items.begin(), items.end());
                xdotool(keys, "menu");
                dialog = pollUntil(
                    [&] {
                        const std::string focused = focusedWindow();
                        return !focused.empty() && focused != list;
                    },
                    30s);
            }
            // A Return that missed the menu reached the list and opened the
            // selected gauge's settings dialog instead: that one is cancelled.
            if (dialog && xdotool({"getwindowfocus", "getwindowname"}, "name").find("parametrieren") !=
                              std::string::npos)
                dialog = false;
            if (dialog) return true;
            xdotool({"key", "Escape", "Escape"}, "escape");
            pollUntil([&] { return visibleWindows() <= before; }, 20s);
        }
        return false;
    };
    // The whole way again when the name did not arrive whole: the file
    // dialog's completion list, popping up while the name is typed, can
    // swallow a key (a path one letter short names a folder that is not
    // there). Whatever the program then says is closed with Escape, as an
    // operator would, before the menu is opened again.
    const auto throughMenu = [&](const std::vector<std::string>& items, const std::string& file,
                                 const std::function<bool()>& done) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!openDialog(items)) {
                screenshot(kMenuFailure);
                ADD_FAILURE() << "no file dialog; the screen: " << screenshotFile(kMenuFailure);
                return false;
            }
            const std::string dialogWindow = focusedWindow();
            // Whatever the dialog proposes goes: the whole name is typed anew.
            xdotool({"key", "ctrl+a", "BackSpace"}, "clear");
            xdotool({"type", "--delay", "20", file}, "type");
            // The name's completion list may take the first Return; a Return
            // while the dialog still has the focus goes to it.
            for (int i = 0; i < 2; ++i) {
                xdotool({"key", "Return"}, "return");
                pollUntil([&] { return done() || focusedWindow() != dialogWindow; }, 20s);
                if (done() || (focusedWindow() == list && pollUntil(done, 10s))) return true;
                if (focusedWindow() != dialogWindow) break;
            }
            for (int i = 0; i < 4 && focusedWindow() != list; ++i) {
                xdotool({"key", "Escape"}, "escape");
                pollUntil([&] { return focusedWindow() == list; }, 5s);
            }
        }
        screenshot(kMenuFailure);
        ADD_FAILURE() << "the file dialog took no name; the screen: " << screenshotFile(kMenuFailure);
        return false;
    };
    // "Speichern &als" shares its key with "&Autostart": the key goes to the
    // item, Return chooses it.
    ASSERT_TRUE(throughMenu({"a", "Return"}, saved, [&] { return fs::exists(saved); }))
        << outputOf(out("program"));
    const std::string savedText = readBytes(saved);
    EXPECT_NE(savedText.find(utf8ToUtf16le("Typing gauge")), std::string::npos);
    EXPECT_NE(savedText.find(utf8ToUtf16le("File gauge")), std::string::npos);

    // The saved station loaded: the caption names it and the same two rows
    // are there.
    std::string loaded;
    ASSERT_TRUE(throughMenu({"l"}, saved, [&] {
        loaded = xdotool({"search", "--onlyvisible", "--name", "Line4\\.qzc"}, "search");
        return !loaded.empty();
    })) << outputOf(out("program"));
    list = loaded;
    ASSERT_TRUE(pollUntil([&] { return (rows = shotRows("devicelist-loaded-screenshot.png")) == 2; }, 30s))
        << rows << " rows";

    endProgram(program);
    if (HasFatalFailure()) return;
    // The running station at the end is the loaded one, with both gauges.
    const std::string kept = readBytes(dataDir() + "QZC.TMP");
    EXPECT_NE(kept.find(utf8ToUtf16le("Typing gauge")), std::string::npos);
    EXPECT_NE(kept.find(utf8ToUtf16le("File gauge")), std::string::npos);
    EXPECT_NE(readBytes(dataDir() + "QuorixProf.INI").find(utf8ToUtf16le("Line4.qzc")), std::string::npos);
}

TEST_F(InstalledStationTest, F5BringsTheValuesToTheFocusedWindowTheTextFileAndTheMainWindow) {
    if (std::string(QUORIX_XDOTOOL).empty()) GTEST_SKIP() << "no xdotool to press the request key with";
    install();
    if (HasFatalFailure()) return;
    for (const char* file :
         {"QuorixProf", "ZorvFxHook.so", "libquorix_ant.so", "Personal", "DAT/Default.xlt", "Deutsch.LLNG",
          "English.LLNG", "DEVICES/Opto-Duplex_K.bmp", "readme.txt", "liesmich.txt"})
        EXPECT_TRUE(fs::exists(programDir() + file)) << file;
    ASSERT_TRUE(fs::exists(prefix() + "bin/QuorixProf"));

    // The gauges, entered in the data folder's PORTS.INI as COM1 and COM2.
    std::unique_ptr<ChildProcess> gauges;
    setUpStation(gauges, false);
    if (HasFatalFailure()) return;

    ChildProcess program({prefix() + "bin/QuorixProf", "DIAGLOG"}, environment(), out("program"));
    ASSERT_TRUE(program.started());
    TypingWindow target(xvfb_.display());
    ASSERT_TRUE(target.ok());

    // F5 pressed by a test tool (injected through XTest, as a remote session
    // or an on-screen keyboard injects it too), into the focused test
    // window. Until the program's start-up has ended (about five seconds) it
    // takes no values, so the key is pressed again every few seconds until
    // one has arrived.
    const auto arrived = [&] {
        return textFileHasALine() && target.typed().find(kTypedText) != std::string::npos;
    };
    bool done = false;
    for (int attempt = 0; attempt < 30 && !done && program.running(); ++attempt) {
        // The key goes where the focus is: pressed only once the server
        // says the test window has it (a window of the program that shows
        // meanwhile may have taken it).
        target.focus();
        if (!pollUntil([&] { return focusedWindow() == target.id(); }, 20s)) continue;
        ASSERT_EQ(run({QUORIX_XDOTOOL, "key", "F5"}, "key", 20s), 0) << outputOf(out("key"));
        target.readUntil([&](const std::string&) { return arrived(); }, 3s);
        done = arrived();
    }
    ASSERT_TRUE(done) << "typed: " << target.typed() << "\ntext file: " << readBytes(textFile())
                      << outputOf(out("program")) << outputOf(out("gaugesim")) << "\nlog:\n"
                      << logText();

    // The text file: one line per value, in the station's code page, CR LF.
    EXPECT_EQ(firstLineOfTextFile(), std::string(kFileValue) + "\r\n");
    // Typed after F5 itself: the value and the end key.
    const std::string typed = target.typed();
    EXPECT_NE(typed.find(std::string("<F5>") + kTypedText), std::string::npos) << typed;
    // The main window's own trace of the values it showed and handed on.
    EXPECT_TRUE(pollUntil(
        [&] {
            const std::string log = logText();
            return log.find(std::string("MW SENDEN ") + kTypedValue) != std::string::npos &&
                   log.find(std::string("MW SENDEN ") + kFileValue) != std::string::npos;
        },
        10s))
        << logText();

    // The screen with the main window on it.
    ASSERT_TRUE(screenshot("station-screenshot.png")) << outputOf(out("shot"));
    const QImage shot(QString::fromStdString(screenshotFile("station-screenshot.png")));
    ASSERT_FALSE(shot.isNull());
    EXPECT_GT(shot.width(), 0);
    std::set<QRgb> colours;
    for (int y = 0; y < shot.height() && colours.size() < 3; y += 4)
        for (int x = 0; x < shot.width() && colours.size() < 3; x += 4) colours.insert(shot.pixel(x, y));
    EXPECT_GE(colours.size(), 3u) << "the screenshot is blank";

    // Told to terminate, the program ends the orderly way and keeps the
    // running station in its temporary station file.
    endProgram(program);
    if (HasFatalFailure()) return;
    const std::string kept = readBytes(dataDir() + "QZC.TMP");
    EXPECT_NE(kept.find(utf8ToUtf16le("Typing gauge")), std::string::npos);
    EXPECT_NE(kept.find(utf8ToUtf16le("File gauge")), std::string::npos);
}

// The operator binds a gauge to F6 in its settings dialog, opened from its
// row of the device list window, and confirms; F6 brings the gauge's value
// into its text file. Not saved, the station file stays as it was; the
// program's end keeps the running station, binding and all, in QZC.TMP.
TEST_F(InstalledStationTest, AGaugeBoundToF6InItsDialogAnswersF6) {
    if (std::string(QUORIX_XDOTOOL).empty()) GTEST_SKIP() << "no xdotool to work the dialog with";
    std::unique_ptr<ChildProcess> gauges;
    installWithGauges(gauges, {"--gauge", "730HKu", "--value", kFileValue, "--com", "1"});
    if (HasFatalFailure()) return;
    // One gauge writing into a text file, bound to nothing yet.
    saveStation({1}, [&](TD& d) { setGauge(d, 0, "730HKu", "File gauge", zaText); });
    if (HasFatalFailure()) return;

    ChildProcess program({prefix() + "bin/QuorixProf", "DIAGLOG"}, environment(), out("program"));
    ASSERT_TRUE(program.started());
    // The gauge's row is the selected one: Enter opens its dialog, with the
    // request row focused.
    const std::string list = deviceList();
    ASSERT_FALSE(list.empty()) << outputOf(out("program"));
    const std::string dialog = openRowDialog(list);
    ASSERT_FALSE(dialog.empty()) << "the dialog did not open or did not get the focus"
                                 << outputOf(out("program"));
    chooseRequestKey("F6");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(screenshot("edit-device-screenshot.png")) << outputOf(out("shot"));
    EXPECT_FALSE(QImage(QString::fromStdString(screenshotFile("edit-device-screenshot.png"))).isNull());
    // Enter once more presses OK: the running gauge takes the binding.
    xdotool({"key", "Return"}, "key");
    ASSERT_TRUE(pollUntil([&] { return windowOf("parametrieren").empty(); }, 20s))
        << "the dialog closed" << outputOf(out("program")) << "\nlog:\n"
        << logText();

    // F6 now asks the gauge; its value goes into the text file.
    ASSERT_TRUE(pressUntil(program, "F6", [&] { return textFileHasALine(); }))
        << "text file: " << readBytes(textFile()) << outputOf(out("program")) << "\nlog:\n"
        << logText();
    EXPECT_EQ(firstLineOfTextFile(), std::string(kFileValue) + "\r\n");

    program.signal(SIGTERM);
    ASSERT_TRUE(program.waitExit(30s).has_value()) << "QuorixProf did not end";
    EXPECT_NE(stationValue("COM_1", "AnforderType"), "1") << "the station file was written without a save";
    EXPECT_EQ(runningValue("COM_1", "AnforderType"), "1");
    EXPECT_EQ(runningValue("COM_1", "AnforderTasteKeyb"), "6");
}

// The operator's own folders, outside the data folder: the station names a
// text file in one, and the program writes it from the start; a file in a
// second folder typed into the gauge's dialog and confirmed with OK is
// written at the next F5; after a restart the file the station then names
// is written.
TEST_F(InstalledStationTest, TextFilesInFoldersOfTheOperatorsOwnAreWrittenAfterTheStartTheOkAndARestart) {
    if (std::string(QUORIX_XDOTOOL).empty()) GTEST_SKIP() << "no xdotool to work the dialog with";
    std::unique_ptr<ChildProcess> gauges;
    installWithGauges(gauges, {"--gauge", "730HKu", "--value", kFileValue, "--com", "1"});
    if (HasFatalFailure()) return;
    const std::string first = root_.path() + "/measuring/line1/first.txt";
    const std::string second = root_.path() + "/share/second.txt";
    for (const std::string& file : {first, second}) fs::create_directories(fs::path(file).parent_path());
    saveStation({1}, [&](TD& d) {
        int f5 = 0;
        KeyIndexFromText("F5", f5);
        tDevice& g = setGauge(d, 0, "730HKu", "File gauge", zaText);
        g.Binding(dfAnforder) = {affKeyb, f5, {}};
        g.MwTxtZielFile = first;
    });
    if (HasFatalFailure()) return;
    const auto hasALine = [](const std::string& file) {
        return readBytes(file).find("\r\n") != std::string::npos;
    };

    auto program = std::make_unique<ChildProcess>(
        std::vector<std::string>{prefix() + "bin/QuorixProf", "DIAGLOG"}, environment(), out("program"));
    ASSERT_TRUE(program->started());
    const std::string list = deviceList();
    ASSERT_FALSE(list.empty()) << outputOf(out("program"));
    ASSERT_TRUE(pressUntil(*program, "F5", [&] { return hasALine(first); }))
        << "the file the station names was not written" << outputOf(out("program")) << "\nlog:\n"
        << logText();
    EXPECT_EQ(readBytes(first), std::string(kFileValue) + "\r\n");

    // The gauge's dialog, request row focused; the last tab, the target:
    // "tex" keeps the text file, the next stop is its file's name, where
    // the second file is typed. Enter presses OK.
    const std::string dialog = openRowDialog(list);
    ASSERT_FALSE(dialog.empty()) << "the dialog did not open or did not get the focus"
                                 << outputOf(out("program"));
    xdotool({"key", "ctrl+shift+Tab"}, "keys");
    xdotool({"type", "--delay", "0", "tex"}, "type");
    xdotool({"key", "--delay", "100", "Tab", "ctrl+a"}, "keys");
    xdotool({"type", "--delay", "20", second}, "type");
    screenshot("own-folder-target-screenshot.png");
    xdotool({"key", "Return"}, "ok");
    ASSERT_TRUE(pollUntil([&] { return windowOf("parametrieren").empty(); }, 20s)) << "the dialog closed";
    ASSERT_TRUE(pressUntil(*program, "F5", [&] { return hasALine(second); }))
        << "the file confirmed with OK was not written" << outputOf(out("program")) << "\nlog:\n"
        << logText();
    EXPECT_EQ(readBytes(second), std::string(kFileValue) + "\r\n");
    EXPECT_EQ(logText().find("outside the data folder"), std::string::npos) << logText();
    endProgram(*program);
    if (HasFatalFailure()) return;

    // Started again: the file the station file names now takes the value.
    const std::string named = stationValue("COM_1", "MwTxtZielFile");
    ASSERT_TRUE(named == first || named == second) << named;
    const std::string before = readBytes(named);
    program = std::make_unique<ChildProcess>(std::vector<std::string>{prefix() + "bin/QuorixProf", "DIAGLOG"},
                                             environment(), out("program-again"));
    ASSERT_TRUE(program->started());
    ASSERT_FALSE(deviceList().empty()) << outputOf(out("program-again"));
    ASSERT_TRUE(pressUntil(*program, "F5", [&] { return readBytes(named).size() > before.size(); }))
        << "the file the station names was not written after the restart" << outputOf(out("program-again"))
        << "\nlog:\n"
        << logText();
    EXPECT_EQ(readBytes(named), before + kFileValue + "\r\n");
    endProgram(*program);
}

// F5 measures the typing gauge while the device list window has the focus:
// the value and its end key Enter would go into the list (Enter opening the
// selected gauge's settings dialog, the arrows moving the selection).
// Nothing is typed into the program's own window, and the log says why.
TEST_F(InstalledStationTest, AValueIsNotTypedIntoTheFocusedDeviceList) {
    if (std::string(QUORIX_XDOTOOL).empty()) GTEST_SKIP() << "no xdotool to press the request key with";
    std::unique_ptr<ChildProcess> gauges;
    installWithGauges(gauges, {"--gauge", "Opto Duplex", "--value", kTypedValue, "--com", "1"});
    if (HasFatalFailure()) return;
    saveStation({1}, [&](TD& d) {
        int f5 = 0;
        KeyIndexFromText("F5", f5);
        setGauge(d, 0, "Opto Duplex", "Typing gauge", zaKeybd).Binding(dfAnforder) = {affKeyb, f5, {}};
    });
    if (HasFatalFailure()) return;

    ChildProcess program({prefix() + "bin/QuorixProf", "DIAGLOG"}, environment(), out("program"));
    ASSERT_TRUE(program.started());
    const std::string list = deviceList();
    ASSERT_FALSE(list.empty()) << outputOf(out("program"));
    // Until the start-up has ended the program takes no values: F5 again
    // every few seconds until the value has come and was refused.
    const std::string refused = "not typed, a window of the program is active";
    bool said = false;
    for (int attempt = 0; attempt < 20 && !said && program.running(); ++attempt) {
        if (!focus(list)) continue;
        xdotool({"key", "F5"}, "key");
        said = pollUntil([&] { return logText().find(refused) != std::string::npos; }, 3s);
    }
    ASSERT_TRUE(said) << outputOf(out("program")) << "\nlog:\n" << logText();
    EXPECT_TRUE(windowOf("parametrieren").empty()) << "Enter reached the list and opened the settings dialog";
    endProgram(program);
}

// Programm → Beenden in the device list window ends the program as the main
// window's close does: the save question (answered Yes and, in a second
// run, No), then exit status 0. The close frees the other windows, the menu's
// own window among them.
TEST_F(InstalledStationTest, ProgramEndsThroughTheDeviceListMenuWithStatusZero) {
    if (std::string(QUORIX_XDOTOOL).empty()) GTEST_SKIP() << "no xdotool to work the menu with";
    std::unique_ptr<ChildProcess> gauges;
    setUpStation(gauges);
    if (HasFatalFailure()) return;
    // The program speaks German, its message boxes' buttons too: "&Ja", "&Nein".
    for (const char* answer : {"j", "n"}) {
        SCOPED_TRACE(std::string("answer ") + answer);
        ChildProcess program({prefix() + "bin/QuorixProf", "DIAGLOG"}, environment(), out("program"));
        ASSERT_TRUE(program.started());
        askToEndFromTheMenu(program);
        if (HasFatalFailure()) return;
        xdotool({"key", answer}, "answer");
        const auto rc = program.waitExit(30s);
        ASSERT_TRUE(rc.has_value()) << "QuorixProf did not end" << outputOf(out("program"));
        EXPECT_EQ(*rc, 0) << outputOf(out("program"));
    }
}

// How often `text` occurs in `in`.
std::size_t occurrences(const std::string& in, const std::string& text) {
    std::size_t n = 0;
    for (auto at = in.find(text); at != std::string::npos; at = in.find(text, at + 1)) ++n;
    return n;
}

// The second of the day of a log line ("<date> hh:mm:ss ..."); -1 for a
// line without that stamp. The date's form follows the locale; the time's
// does not.
long long logLineSecond(const std::string& line) {
    const std::size_t blank = line.find(' ');
    int h = 0, m = 0, s = 0;
    if (blank == std::string::npos || std::sscanf(line.c_str() + blank + 1, "%2d:%2d:%2d", &h, &m, &s) != 3)
        return -1;
    return (h * 60LL + m) * 60 + s;
}

// How many seconds the log went on after the first line that holds `text`,
// by the lines' own stamps; -1 when no line holds it.
long long loggedAfter(const std::string& log, const std::string& text) {
    long long from = -1, last = -1;
    std::size_t at = 0;
    while (at < log.size()) {
        std::size_t end = log.find('\n', at);
        if (end == std::string::npos) end = log.size();
        const std::string line = log.substr(at, end - at);
        at = end + 1;
        const long long t = logLineSecond(line);
        if (from < 0 && t >= 0 && line.find(text) != std::string::npos) from = t;
        if (from >= 0 && t >= 0) last = t;
    }
    return from < 0 ? -1 : last - from;
}

// A termination signal (a logout, a service stop) while the device list's
// set is rebuilt ("Messgeräte → Aktualisieren"): the rebuild's waits give up,
// the end runs once they have returned, and the program ends with status 0,
// the running station kept in QZC.TMP with each device once. A wait that
// was not given up would run to its 2 s bound: the log, from the signal's
// line to the end's last, goes on for less than that (its stamps have whole
// seconds: a wait of 2 s or more parts them by 2 or more; the end's own work
// takes well under a second, while a slow machine stretches the process's
// start and exit, which are not measured). The signal follows the rebuild's first log line; should it
// come after the rebuild's waits (a slow log), the run is made again.
TEST_F(InstalledStationTest, ASignalDuringARebuildEndsTheProgramWithoutWaitingOutTheWaits) {
    if (std::string(QUORIX_XDOTOOL).empty()) GTEST_SKIP() << "no xdotool to work the menu with";
    std::unique_ptr<ChildProcess> gauges;
    setUpStation(gauges);
    if (HasFatalFailure()) return;
    const std::string tmpFile = dataDir() + "QZC.TMP";
    bool insideTheWait = false;
    for (int attempt = 0; attempt < 5 && !insideTheWait; ++attempt) {
        SCOPED_TRACE("run " + std::to_string(attempt + 1));
        fs::remove(tmpFile);
        fs::remove_all(dataDir() + "LOG");
        ChildProcess program({prefix() + "bin/QuorixProf", "DIAG", "DIAGLOG"}, environment(), out("program"));
        ASSERT_TRUE(program.started());
        const std::string list = deviceList();
        ASSERT_FALSE(list.empty()) << outputOf(out("program"));
        ASSERT_TRUE(focus(list));
        const std::size_t clearsBefore = occurrences(logText(), "ClearDevices 1");
        xdotool({"key", "--delay", "150", "alt+m", "a"}, "menu");
        ASSERT_TRUE(pollUntil([&] { return occurrences(logText(), "ClearDevices 1") > clearsBefore; }, 20s))
            << "the rebuild did not start" << outputOf(out("program"));
        program.signal(SIGTERM);
        const auto rc = program.waitExit(30s);
        ASSERT_TRUE(rc.has_value()) << "QuorixProf did not end" << outputOf(out("program"));
        EXPECT_EQ(*rc, 0) << outputOf(out("program"));
        const std::string log = logText();
        const long long afterTheSignal =
            loggedAfter(log, "Deferred until the wait has ended: end of the program");
        insideTheWait = afterTheSignal >= 0;
        if (insideTheWait) {
            EXPECT_LE(afterTheSignal, 1) << "a wait ran to its bound after the signal\nlog:\n" << log;
        }
        const std::string kept = readBytes(tmpFile);
        for (const char* device : {"Typing gauge", "File gauge"})
            EXPECT_EQ(occurrences(kept, utf8ToUtf16le(device)), 1u) << device << "\nlog:\n" << logText();
    }
    EXPECT_TRUE(insideTheWait) << "no signal came inside the rebuild's waits\nlog:\n" << logText();
}

// The processes of the office the program started on its pipe (named for
// its display), for this test's home only (another office on the machine is
// left alone).
std::vector<pid_t> programsOffice(const std::string& home) {
    std::vector<pid_t> out;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string cmdline = readProcFile(entry.path() / "cmdline");
        const std::string environ = readProcFile(entry.path() / "environ");
        if (cmdline.find("name=quorix-") != std::string::npos &&
            environ.find(std::string("HOME=") + home + '\0') != std::string::npos)
            out.push_back(static_cast<pid_t>(std::stoi(name)));
    }
    return out;
}

// Whether a process listens on the local socket at `path`. A socket file
// its office left behind when it was killed is listed nowhere.
bool pipeIsServed(const std::string& path) {
    const std::string listed = readProcFile("/proc/net/unix");
    return listed.find(' ' + path + '\n') != std::string::npos;
}

// A value waiting for an office that has stopped answering: the gauge at
// COM1 writes to a workbook on F5; the office is stopped (its processes,
// SIGSTOP) after it has taken a value, and F5 is pressed again.
class StoppedOfficeTest : public InstalledStationTest {
  protected:
    void SetUp() override {
        InstalledStationTest::SetUp();
        if (IsSkipped()) return;
        if (std::string(QUORIX_XDOTOOL).empty()) GTEST_SKIP() << "no xdotool to press the request key with";
        if (!fs::exists("/usr/bin/soffice")) GTEST_SKIP() << "no office program to write the values to";
        // The program's office listens on a pipe named for the user and the
        // display: a test on the same display number before this one may
        // still hold it. One at a time on that pipe, then, and only once no
        // office of an earlier run is left on it.
        const std::string pipeName = "quorix-" + SessionDisplayKey(NormalXDisplay(xvfb_.display()));
        officePipe_ =
            std::make_unique<MachineLock>("office-pipe-" + std::to_string(::getuid()) + "-" + pipeName, 180s);
        ASSERT_TRUE(officePipe_->held()) << "another test kept the office pipe for 3 minutes";
        const std::string pipe = "/tmp/OSL_PIPE_" + std::to_string(::getuid()) + "_" + pipeName;
        ASSERT_TRUE(pollUntil([&] { return !pipeIsServed(pipe); }, 60s))
            << "an office of another run still listens on " << pipe;
    }
    // Whatever becomes of the test, the office goes with it.
    void TearDown() override {
        for (pid_t p : programsOffice(home())) {
            ::kill(p, SIGCONT);
            ::kill(p, SIGKILL);
        }
    }

    // `workbook`: the workbook is there, so values are written; otherwise
    // each value is reported as not written, after the office was reached.
    // Only the main window opens with it, so the close asks "Quorix beenden?".
    void startWithAValueWaiting(bool workbook) {
        listOpenAtStart_ = !workbook;
        installWithGauges(gauges, {"--gauge", "730HKu", "--value", kFileValue, "--com", "1"});
        if (HasFatalFailure()) return;
        if (workbook)
            fs::copy_file(fs::path(QUORIX_SOURCE_DIR) / "templates/dat/Quorix.xls",
                          dataDir() + "DAT/values.xls");
        saveStation({1}, [&](TD& d) {
            int f5 = 0;
            KeyIndexFromText("F5", f5);
            tDevice& g = setGauge(d, 0, "730HKu", "Sheet gauge", zaExcel);
            g.Binding(dfAnforder) = {affKeyb, f5, {}};
            g.MwXlsZielVorlageSlct = false;
            g.MwXlsZielFile = dataDir() + "DAT/values.xls";
            g.MwXlsZielColRowSlct = true;
            g.MwXlsZielCycleCnt = 1;
            g.MwXlsZielCycle[0] = rMwXlsZielCycle{"Werte", 2, 5, 40, 2, zsEnd};
            d.XlsGlobSlct = false;
        });
        if (HasFatalFailure()) return;
        program = std::make_unique<ChildProcess>(
            std::vector<std::string>{prefix() + "bin/QuorixProf", "DIAG", "DIAGLOG"}, environment(),
            out("program"));
        ASSERT_TRUE(program->started());
        if (listOpenAtStart_) {
            ASSERT_FALSE(deviceList().empty()) << outputOf(out("program"));
        } else {
            ASSERT_TRUE(pollUntil([&] { return !windowOf(kMainWindow).empty(); }, 60s))
                << outputOf(out("program"));
        }
        // The first values start the office; it stops once it has answered.
        // A cold start with a new profile on a busy machine is waited for up
        // to a minute by the program: the keys go on for two.
        ASSERT_TRUE(pressUntil(
            *program, "F5",
            [&] {
                return !programsOffice(home()).empty() &&
                       occurrences(logText(), "0: GetActiveOleObject Ok") > 0;
            },
            40))
            << outputOf(out("program")) << "\nlog:\n"
            << logText();
        stopOfficeWithAValueWaiting();
    }

    // Once the office has answered every value so far, it stops (SIGSTOP),
    // and F5 sends a value that waits for it.
    void stopOfficeWithAValueWaiting() {
        const auto counts = [&] {
            const std::string log = logText();
            return std::make_pair(occurrences(log, "0: SendMwTo BEGIN"), occurrences(log, "0: SendMwTo END"));
        };
        ASSERT_TRUE(pollUntil(
            [&] {
                const auto before = counts();
                if (before.first != before.second) return false;
                // Keys pressed before may still be on their way.
                std::this_thread::sleep_for(kRequestKeyPause);
                return counts() == before;
            },
            30s))
            << logText();
        office = programsOffice(home());
        ASSERT_FALSE(office.empty());
        for (pid_t p : office) ASSERT_EQ(::kill(p, SIGSTOP), 0);
        writtenBefore = counts().second;
        xdotool({"key", "F5"}, "key");
        ASSERT_TRUE(pollUntil([&] { return counts().first > writtenBefore; }, 20s)) << logText();
    }

    static constexpr const char* kMainWindow = "^ Quorix Professional$";
    // Held until the program and its office are gone: declared first.
    std::unique_ptr<MachineLock> officePipe_;
    std::unique_ptr<ChildProcess> gauges;
    std::unique_ptr<ChildProcess> program;
    std::vector<pid_t> office;
    std::size_t writtenBefore = 0;
};

// A termination signal while a value waits for the stopped office: the
// pending call is given up, the program ends at once with status 0, the
// station kept in QZC.TMP.
TEST_F(StoppedOfficeTest, ASignalWhileAValueWaitsForAStoppedOfficeEndsTheProgramWithoutWaitingForTheOffice) {
    startWithAValueWaiting(false);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(screenshot("signal-while-the-office-is-stopped.png")) << outputOf(out("shot"));
    program->signal(SIGTERM);
    // The office's call would hold the program for 30 s: 10 s tell a given-up
    // call from a waited-out one on however slow a machine.
    const auto rc = program->waitExit(10s);
    ASSERT_TRUE(rc.has_value()) << "QuorixProf did not end within 10 s" << outputOf(out("program"))
                                << "\nlog:\n"
                                << logText();
    EXPECT_EQ(*rc, 0) << outputOf(out("program"));
    const std::string log = logText();
    EXPECT_NE(log.find("Deferred until the wait has ended: end of the program"), std::string::npos) << log;
    EXPECT_EQ(occurrences(readBytes(dataDir() + "QZC.TMP"), utf8ToUtf16le("Sheet gauge")), 1u) << log;
}

// The close box while a value waits for the stopped office: "Quorix
// beenden?" comes at once and nothing is given up before the answer. "Nein",
// then the office goes on (SIGCONT): the value is written in its cell and the
// program runs on. "Ja": the program ends with status 0, well before the
// office's 30 s call bound.
TEST_F(StoppedOfficeTest, TheCloseBoxWhileAValueWaitsAsksFirstAndNoLetsTheValueBeWritten) {
    for (const char* answer : {"n", "j"}) {
        SCOPED_TRACE(std::string("answer ") + answer);
        if (*answer == 'n') {
            startWithAValueWaiting(true);
            if (HasFatalFailure()) return;
        } else {
            // The same program, the office stopped again with a value waiting.
            stopOfficeWithAValueWaiting();
            if (HasFatalFailure()) return;
        }
        const std::string main = windowOf(kMainWindow);
        ASSERT_FALSE(main.empty()) << outputOf(out("program"));
        ASSERT_TRUE(RequestWindowClose(xvfb_.display(), main));
        std::string question;
        ASSERT_TRUE(pollUntil([&] { return !(question = windowOf("^Hinweis$")).empty(); }, 10s))
            << "no question\nlog:\n"
            << logText();
        ASSERT_TRUE(focus(question));
        const auto answered = std::chrono::steady_clock::now();
        xdotool({"key", answer}, "answer");
        if (*answer == 'n') {
            ASSERT_TRUE(pollUntil([&] { return windowOf("^Hinweis$").empty(); }, 10s));
            EXPECT_TRUE(program->running());
            for (pid_t p : office) ASSERT_EQ(::kill(p, SIGCONT), 0);
            ASSERT_TRUE(
                pollUntil([&] { return occurrences(logText(), "0: SendMwTo END") > writtenBefore; }, 30s))
                << logText();
            const std::string log = logText();
            EXPECT_EQ(log.find("given up"), std::string::npos) << log;
            EXPECT_EQ(log.find("Error"), std::string::npos) << log;
            EXPECT_EQ(log.find("Deferred until the wait has ended: end of the program"), std::string::npos)
                << log;
            EXPECT_TRUE(program->running());
        } else {
            const auto rc = program->waitExit(10s);
            ASSERT_TRUE(rc.has_value()) << "QuorixProf did not end within 10 s of the answer"
                                        << outputOf(out("program")) << "\nlog:\n"
                                        << logText();
            EXPECT_EQ(*rc, 0) << outputOf(out("program"));
            EXPECT_LT(std::chrono::steady_clock::now() - answered, 12s);
        }
    }
}

// The operator's way to a gauge on a COM number: nothing in PORTS.INI, the
// gauge's serial device typed in for COM 2 in the COM settings (Einstellungen
// → Com of the device list), OK; the list is rebuilt with a row for COM 2,
// whose settings dialog, opened from the row, takes the gauge's name,
// description, request key F5 and text file, each OK'd into the station
// file; F5 then brings the gauge's value into the file.
// Then the gauge is pulled: F5 brings "no data", its worker sleeps (no
// thread of the program busy), and plugged in again under the same name the
// next F5 brings a value, without a Refresh.
TEST_F(InstalledStationTest, AGaugeGivenCom2InTheComDialogAnswersF5) {
    if (std::string(QUORIX_XDOTOOL).empty()) GTEST_SKIP() << "no xdotool to work the dialog with";
    install();
    if (HasFatalFailure()) return;
    // The gauge on a pseudo-terminal, entered nowhere; the operator names it
    // by a stable link to it, as /dev/serial/by-id names a USB serial
    // adapter whatever tty it gets when it is plugged in.
    const std::string byId = root_.path() + "/serial/by-id/usb-Gauge_730HKu-if00";
    fs::create_directories(fs::path(byId).parent_path());
    const auto plugGauge = [&](std::unique_ptr<ChildProcess>& gauge, const std::string& name) {
        gauge = std::make_unique<ChildProcess>(
            std::vector<std::string>{QUORIX_GAUGESIM, "--gauge", "730HKu", "--value", kFileValue},
            environment(), out(name));
        ASSERT_TRUE(gauge->started());
        std::string pty;
        ASSERT_TRUE(pollUntil(
            [&] {
                const std::string text = readBytes(out(name));
                const auto tab = text.find('\t');
                const auto end = text.find('\n', tab);
                if (tab == std::string::npos || end == std::string::npos) return false;
                pty = text.substr(tab + 1, end - tab - 1);
                return true;
            },
            20s))
            << outputOf(out(name));
        std::error_code ec;
        fs::remove(byId, ec);
        fs::create_symlink(pty, byId);
    };
    std::unique_ptr<ChildProcess> gauge;
    plugGauge(gauge, "gaugesim");
    if (HasFatalFailure()) return;
    // A station that knows no gauge yet.
    saveStation({});
    if (HasFatalFailure()) return;
    fs::remove(dataDir() + "PORTS.INI");

    ChildProcess program({prefix() + "bin/QuorixProf", "DIAGLOG"}, environment(), out("program"));
    ASSERT_TRUE(program.started());
    std::string list = deviceList();
    ASSERT_FALSE(list.empty()) << outputOf(out("program"));
    // Einstellungen → Com; the COM 2 device is the third stop of the dialog.
    // Keys sent while a window is still busy may be missed: the dialog is
    // cancelled and the way taken again.
    const auto portsWritten = [&] { return readBytes(dataDir() + "PORTS.INI").size() > 2; };
    bool written = false;
    for (int attempt = 0; attempt < 3 && !written && program.running(); ++attempt) {
        std::string dialog;
        ASSERT_TRUE(pollUntil(
            [&] {
                xdotool({"windowfocus", "--sync", list}, "focus");
                xdotool({"key", "--delay", "150", "alt+e", "c"}, "menu");
                if (pollUntil([&] { return !(dialog = windowOf("^Einstellungen$")).empty(); }, 5s))
                    return true;
                xdotool({"key", "Escape", "Escape"}, "escape");
                return false;
            },
            60s))
            << outputOf(out("program"));
        xdotool({"windowfocus", "--sync", dialog}, "focus");
        xdotool({"key", "--delay", "100", "Tab", "Tab", "Tab", "ctrl+a", "BackSpace"}, "keys");
        xdotool({"type", "--delay", "20", byId}, "type");
        screenshot("com-settings-screenshot.png");
        xdotool({"key", "--delay", "100", "Tab", "space"}, "ok");
        written = pollUntil(portsWritten, 10s);
        if (!written && !windowOf("^Einstellungen$").empty()) xdotool({"key", "Escape"}, "escape");
    }
    ASSERT_TRUE(written) << "PORTS.INI not written" << outputOf(out("program"));
    EXPECT_TRUE(windowOf("^Einstellungen$").empty()) << "the dialog closed";

    // The rebuilt list has a row for COM2, its gauge not described yet; its
    // settings dialog opens from the row. With no settings of a gauge to
    // show the dialog has its tab bar focused, four stops after it the
    // gauge's name; after that the description, where "7" chooses the only
    // one beginning so, the gauge's. Enter presses OK.
    std::string dialog = openRowDialog(list);
    ASSERT_FALSE(dialog.empty()) << "the dialog did not open or did not get the focus"
                                 << outputOf(out("program"));
    xdotool({"key", "--delay", "100", "Tab", "Tab", "Tab", "Tab"}, "keys");
    xdotool({"type", "--delay", "20", "File gauge"}, "type");
    xdotool({"key", "Tab"}, "keys");
    xdotool({"type", "7"}, "type");
    screenshot("edit-device-description-screenshot.png");
    xdotool({"key", "Return"}, "ok");

    // Opened again, the dialog shows the gauge's settings with the request
    // row focused: F5 is chosen; then the last tab, the target: "tex"
    // chooses the text file, the next stop is its file's name. Enter
    // presses OK.
    ASSERT_TRUE(pollUntil([&] { return windowOf("parametrieren").empty(); }, 20s))
        << "the dialog closed" << outputOf(out("program")) << "\nlog:\n"
        << logText();
    dialog = openRowDialog(list);
    ASSERT_FALSE(dialog.empty()) << "the dialog did not open again" << outputOf(out("program"));
    chooseRequestKey("F5");
    if (HasFatalFailure()) return;
    screenshot("edit-device-request-screenshot.png");
    xdotool({"key", "ctrl+shift+Tab"}, "keys");
    xdotool({"type", "--delay", "0", "tex"}, "type");
    xdotool({"key", "--delay", "100", "Tab", "ctrl+a"}, "keys");
    xdotool({"type", "--delay", "20", textFile()}, "type");
    screenshot("edit-device-target-screenshot.png");
    xdotool({"key", "Return"}, "ok");
    ASSERT_TRUE(pollUntil([&] { return windowOf("parametrieren").empty(); }, 20s))
        << "the dialog closed" << outputOf(out("program")) << "\nlog:\n"
        << logText();

    // F5 asks the gauge: its value goes into the text file, the row and the
    // main window (whose trace has it).
    ASSERT_TRUE(pressUntil(program, "F5", [&] { return textFileHasALine(); }))
        << "text file: " << readBytes(textFile()) << outputOf(out("program")) << "\nlog:\n"
        << logText();
    const std::string lines = readBytes(textFile());
    EXPECT_EQ(firstLineOfTextFile(), std::string(kFileValue) + "\r\n");
    EXPECT_TRUE(pollUntil(
        [&] { return logText().find(std::string("MW SENDEN ") + kFileValue) != std::string::npos; }, 10s))
        << logText();
    screenshot("com2-value-screenshot.png");

    // The gauge pulled: its pseudo-terminal goes, as a USB serial adapter's
    // tty does. F5 finds the line gone; the row says the port is not open,
    // and the worker sleeps while it is gone.
    gauge.reset();
    std::error_code ec;
    fs::remove(byId, ec);
    const auto logHas = [&](const char* text) { return logText().find(text) != std::string::npos; };
    ASSERT_TRUE(pressUntil(program, "F5", [&] { return logHas("serial line gone"); }))
        << outputOf(out("program")) << "\nlog:\n"
        << logText();
    xdotool({"key", "F5"}, "key");
    screenshot("pulled-gauge-screenshot.png");
    const std::map<int, long> before = threadTicks(program.pid());
    const auto start = std::chrono::steady_clock::now();
    xdotool({"key", "F5"}, "key");
    std::this_thread::sleep_for(4s);  // the span the threads' ticks are measured over
    const std::map<int, long> after = threadTicks(program.pid());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double ticksPerSecond = static_cast<double>(::sysconf(_SC_CLK_TCK));
    ASSERT_FALSE(after.empty());
    for (const auto& [tid, ticks] : after) {
        const auto was = before.find(tid);
        const long used = ticks - (was == before.end() ? 0 : was->second);
        // A worker going round on the dead line takes a whole core; a
        // sleeping one next to nothing. 5 % leaves room for a loaded machine.
        EXPECT_LT(used / ticksPerSecond / seconds, 0.05)
            << "thread " << tid << " used " << used << " ticks in " << seconds << " s";
    }
    EXPECT_FALSE(logHas("serial line back"));
    // While it is gone a request brings "no data", never a value.
    const std::string whileGone = readBytes(textFile());
    EXPECT_EQ(whileGone.find(kFileValue, lines.size()), std::string::npos) << whileGone;

    // Plugged in again under the same name: the next F5 brings a value,
    // without a Refresh.
    plugGauge(gauge, "gaugesim-again");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(pressUntil(
        program, "F5",
        [&] {
            return readBytes(textFile()).find(std::string(kFileValue) + "\r\n", whileGone.size()) !=
                   std::string::npos;
        }))
        << "text file: " << readBytes(textFile()) << outputOf(out("program")) << "\nlog:\n"
        << logText();
    EXPECT_TRUE(logHas("serial line back"));
    screenshot("plugged-gauge-screenshot.png");

    program.signal(SIGTERM);
    ASSERT_TRUE(program.waitExit(30s).has_value()) << "QuorixProf did not end";
    // What the two dialogs set runs, and the end keeps it in QZC.TMP; the
    // station file, never saved in this run, knows no such gauge.
    EXPECT_EQ(runningValue("COM_2", "DeviceDescription"), "730HKu");
    EXPECT_EQ(runningValue("COM_2", "DeviceName"), "File gauge");
    EXPECT_EQ(runningValue("COM_2", "MwTxtZielFile"), textFile());
    EXPECT_EQ(runningValue("COM_2", "MwZielAppl"), std::to_string(zaText));
    EXPECT_EQ(runningValue("COM_2", "AnforderType"), "1");
    EXPECT_EQ(runningValue("COM_2", "AnforderTasteKeyb"), "5");
    EXPECT_EQ(stationValue("COM_2", "DeviceName"), "");
}

// The display goes away under the running program: a shutdown sends TERM to
// every process, the X server among them, or the X server dies alone. The
// program ends the orderly way either way: status 0, the running station
// kept in QZC.TMP (the key hook's and the windows' connections are dead by
// the time the end reaches them).
class DisplayLossTest : public InstalledStationTest {
  protected:
    // `loseTheDisplay` takes the display away from the program running with
    // a value brought by F5.
    void endWithTheDisplay(const std::function<void(ChildProcess&)>& loseTheDisplay) {
        if (std::string(QUORIX_XDOTOOL).empty()) GTEST_SKIP() << "no xdotool to press the request key with";
        std::unique_ptr<ChildProcess> gauges;
        setUpStation(gauges);
        if (HasFatalFailure()) return;
        ChildProcess program({prefix() + "bin/QuorixProf", "DIAGLOG"}, environment(), out("program"));
        ASSERT_TRUE(program.started());
        // Running with its hook on the display: F5 has brought a value.
        ASSERT_TRUE(pressUntil(program, "F5", [&] { return textFileHasALine(); }))
            << outputOf(out("program")) << "\nlog:\n"
            << logText();
        const std::string tmpFile = dataDir() + "QZC.TMP";
        ASSERT_FALSE(fs::exists(tmpFile)) << "kept before the end";
        loseTheDisplay(program);
        if (HasFatalFailure()) return;
        const auto rc = program.waitExit(30s);
        ASSERT_TRUE(rc.has_value()) << "QuorixProf did not end" << outputOf(out("program"));
        EXPECT_EQ(*rc, 0) << outputOf(out("program")) << "\nlog:\n" << logText();
        const std::string kept = readBytes(tmpFile);
        for (const char* device : {"Typing gauge", "File gauge"})
            EXPECT_EQ(occurrences(kept, utf8ToUtf16le(device)), 1u) << device << "\nlog:\n" << logText();
    }
};

// The display lost while the operator's own close takes the station apart:
// the close's question is answered ("Ja", Return), and the server is held
// once the answer has reached the program, so that whatever the close does
// with the windows waits for it. Once the close has begun to clear the set
// (its workers' stop comes next) the server is killed. The program ends
// with status 0 and the running station kept in QZC.TMP.
TEST_F(DisplayLossTest, TheDisplayEndingDuringTheOperatorsCloseKeepsTheStation) {
    endWithTheDisplay([this](ChildProcess& program) {
        askToEndFromTheMenu(program);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(screenshot("close-question-screenshot.png")) << outputOf(out("shot"));
        const std::size_t clearsBefore = occurrences(logText(), "ClearDevices 1");
        xdotool({"key", "Return"}, "answer");
        xvfb_.pause();
        const bool clearing =
            pollUntil([&] { return occurrences(logText(), "ClearDevices 1") > clearsBefore; }, 20s);
        xvfb_.kill();
        ASSERT_TRUE(clearing) << "the close did not begin to clear the set" << outputOf(out("program"))
                              << "\nlog:\n"
                              << logText();
    });
}

TEST_F(DisplayLossTest, TheDisplayEndingRightAfterASignalKeepsTheStation) {
    endWithTheDisplay([this](ChildProcess& program) {
        program.signal(SIGTERM);
        xvfb_.stop();
    });
}

TEST_F(DisplayLossTest, TheDisplayEndingAloneEndsTheProgramAndKeepsTheStation) {
    endWithTheDisplay([this](ChildProcess&) { xvfb_.stop(); });
}

// The display tool of the demonstration run refuses what it cannot do
// with its exit code: 2 for a bad call, 1 for a key or display it cannot use.
TEST(DemoDisplayTool, BadCallsFailWithTheirCode) {
    x11test::XvfbServer xvfb;
    if (!xvfb.ok()) GTEST_SKIP() << "no Xvfb";
    TempDir dir;
    struct Case {
        std::vector<std::string> args;
        std::string display;
        int rc;
    };
    const std::vector<Case> cases{
        {{}, xvfb.display(), 2},
        {{"key"}, xvfb.display(), 2},
        {{"shot"}, xvfb.display(), 2},
        {{"key", "NoSuchKeyName"}, xvfb.display(), 1},
        {{"key", "F5"}, ":4711", 1},
        {{"shot", dir.file("x.png")}, ":4711", 1},
        {{"shot", dir.file("missing/x.png")}, xvfb.display(), 1},
        {{"key", "F5", "Return"}, xvfb.display(), 0},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{QUORIX_DEMO_DISPLAY};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ChildProcess p(args, ChildProcess::environmentWith({{"DISPLAY", c.display}, {"XAUTHORITY", ""}}),
                       dir.file("out"));
        std::string shown;
        for (const auto& a : c.args) shown += a + " ";
        EXPECT_EQ(p.waitExit(30s).value_or(-99), c.rc) << shown << readBytes(dir.file("out"));
    }
}

}  // namespace
}  // namespace quorix::test
