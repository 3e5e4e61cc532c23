/*
 * Tests MainLifecycle's start-up steps and its close and end-of-session paths, with the start
 * timer driven by hand one tick at a time. FakeEngine, FakeDeviceList and FakeHost append to one
 * Calls vector, and the fixture builds MainLifecycle with factories that capture the engine
 * pointer and apply `configure` before handing the engine over. Tests filter the calls with only()
 * to check order, read the diagnostic memo through the log, and probe WaitGate's window-event hold
 * from hooks that run inside questions, saves and clears. Nested endSession calls from those hooks
 * imitate a display lost or a session ended while the close is still on the stack.
 */
#include "ui/mainwindow/MainLifecycle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/Clock.h"
#include "foundation/DiagLog.h"
#include "foundation/ProgramFolders.h"
#include "tests/foundation/TempDir.h"
#include "ui/runtime/WaitGate.h"

namespace quorix {
namespace {

using Calls = std::vector<std::string>;

// Linear search; a call that appears several times still counts once.
bool has(const Calls& calls, const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}
// The calls of `calls` that appear in `wanted`, in their order.
Calls only(const Calls& calls, const Calls& wanted) {
    // Duplicates in `calls` are kept; with wanted {"a"}, the calls a, b, a give a, a.
    Calls out;
    for (const auto& c : calls)
        if (has(wanted, c)) out.push_back(c);
    return out;
}

// Notes each call in the shared vector; public fields set before create or a tick steer its
// answers, and the hooks run inside the save and the session end.
class FakeEngine final : public StartupEngine {
  public:
    explicit FakeEngine(Calls& calls) : calls_(calls) {}
    bool mainBigIsOpen = false;
    bool rfAutoStart = false;
    bool boxOpened = false;
    bool hookOk = true;
    bool failStart = false;
    CommandLineSwitches applied;

    void ApplySwitches(const CommandLineSwitches& s) override {
        applied = s;
        note("ApplySwitches");
    }
    // The diagnosis tests expect exactly this text after "Version: " in the memo.
    std::string ExeVersionStr() const override { return "1.0.0.0 / 01.10.2025"; }
    void qzvCreateLibrary() override { note("qzvCreateLibrary"); }
    void ebCreateLibrary() override { note("ebCreateLibrary"); }
    void InstallZorvHook() override { note("InstallZorvHook"); }
    void UnInstallZorvHook() override { note("UnInstallZorvHook"); }
    bool ZorvFxHookOk() const override { return hookOk; }
    void GetComPorts(bool again) override { note(again ? "GetComPorts(again)" : "GetComPorts"); }
    void CreateBoxes() override { note("CreateBoxes"); }
    bool MainBigIsOpen() const override { return mainBigIsOpen; }
    bool RfAutoStart() const override { return rfAutoStart; }
    void GetDevicesForInit() override { note("GetDevicesForInit"); }
    void StartAllDevices(bool withThread, bool rf) override {
        note(std::string("StartAllDevices(") + (withThread ? "1," : "0,") + (rf ? "1)" : "0)"));
        // Throws after noting, so the failed start still appears in the order.
        if (failStart) throw std::runtime_error("port gone");
    }
    void StopAllDevices(bool withThread) override {
        note(withThread ? "StopAllDevices(1)" : "StopAllDevices(0)");
    }
    void TakeHardwareCounts() override { note("TakeHardwareCounts"); }
    bool OneBoxOpened() const override { return boxOpened; }
    void SaveQzcToIni(bool tmp) override {
        note(tmp ? "SaveQzcToIni(tmp)" : "SaveQzcToIni");
        // Runs during the save itself, so a test can see what WaitGate holds at that moment.
        if (whileSaving) whileSaving();
    }
    bool SaveToIni() override {
        note("SaveToIni");
        return true;
    }
    void FreeAllAntUsbSticks() override { note("FreeAllAntUsbSticks"); }
    void FreeAllFM2Transceivers() override { note("FreeAllFM2Transceivers"); }
    void EndSession() override {
        note("EndSession");
        if (whileEnding) whileEnding();
    }
    void ProgramEnds() override { note("ProgramEnds"); }
    std::string EndNotice() const override { return endNotice; }
    // Logging the destruction shows in the close order when the engine is actually freed.
    ~FakeEngine() override { note("~engine"); }

    std::string endNotice;
    std::function<void()> whileSaving;
    std::function<void()> whileEnding;

  private:
    // Can be const because calls_ is a reference: the vector it refers to stays writable.
    void note(const std::string& c) const { calls_.push_back(c); }
    Calls& calls_;
};

class FakeDeviceList final : public DeviceListWindow {
  public:
    explicit FakeDeviceList(Calls& calls, std::function<void()> whileClearing = {})
        : calls_(calls), whileClearing_(std::move(whileClearing)) {}
    void GetDevices() override { calls_.push_back("big.GetDevices"); }
    void Show() override { calls_.push_back("big.Show"); }
    void SetDiagnoseMenuVisible(bool v) override {
        calls_.push_back(v ? "big.DiagMenu(1)" : "big.DiagMenu(0)");
    }
    void RFsActivate(bool on, bool) override {
        calls_.push_back(on ? "big.RFsActivate(1)" : "big.RFsActivate(0)");
    }
    void ClearDevices(bool) override {
        calls_.push_back("big.ClearDevices");
        // The hook runs inside the clear, where the end-of-session tests lose the display or probe
        // WaitGate.
        if (whileClearing_) whileClearing_();
    }
    void SetHardwareWatch(bool on) override { calls_.push_back(on ? "big.Watch(1)" : "big.Watch(0)"); }
    ~FakeDeviceList() override { calls_.push_back("~big"); }

  private:
    Calls& calls_;
    std::function<void()> whileClearing_;
};

// Timers are plain flags the tests read back; whileAsking runs inside both questions before the
// answer returns, as a nested message loop would.
class FakeHost final : public LifecycleHost {
  public:
    explicit FakeHost(Calls& calls) : calls_(calls) {}
    bool startTimer = false;
    bool controlTimer = false;
    bool diagVisible = false;
    CloseAnswer saveAnswer = CloseAnswer::Yes;
    bool quitAnswer = true;
    // Step 2 is expected to append " Professional" to this.
    std::string caption = " Quorix";
    // Step 2 is expected to empty this and step 3 to restore "--.-- ".
    std::string valueText = "--.-- ";
    std::function<void()> whileAsking;

    void startStartTimer() override { startTimer = true; }
    void stopStartTimer() override { startTimer = false; }
    bool startTimerActive() const override { return startTimer; }
    void startControlTimer() override { controlTimer = true; }
    void stopControlTimer() override { controlTimer = false; }
    void showSplash() override { note("showSplash"); }
    void showDiagWindow() override {
        diagVisible = true;
        note("showDiagWindow");
    }
    bool diagWindowVisible() const override { return diagVisible; }
    void hideInitPanel() override { note("hideInitPanel"); }
    void appendCaption(const std::string& text) override { caption += text; }
    void showMainBig() override { note("showMainBig"); }
    void setValueText(const std::string& text) override { valueText = text; }
    void showDeviceLabel() override { note("showDeviceLabel"); }
    void clickRadioButton() override { note("clickRadioButton"); }
    void setStayOnTop() override { note("setStayOnTop"); }
    void minimiseToTray() override { note("minimiseToTray"); }
    void pumpFor(std::chrono::milliseconds d) override { note("pump(" + std::to_string(d.count()) + ")"); }
    CloseAnswer askSaveSettings() override {
        note("askSaveSettings");
        if (whileAsking) whileAsking();
        return saveAnswer;
    }
    bool askQuit() override {
        note("askQuit");
        if (whileAsking) whileAsking();
        return quitAnswer;
    }
    void showBoxInUse() override { note("showBoxInUse"); }
    void showEndNotice(const std::string& text) override {
        // Adds whether WaitGate holds window events while the notice is shown, so a test can tell
        // that events were given back first.
        note("showEndNotice " + text + (WaitGate::main().windowEventsHeld() ? " (events held)" : ""));
    }
    void storeWindowPlace() override { note("storeWindowPlace"); }
    void requestClose() override { note("requestClose"); }

  private:
    void note(const std::string& c) { calls_.push_back(c); }
    Calls& calls_;
};

// The main window's start-up against fakes: every step is driven by hand,
// as the start timer would, one tick a second.
class LifecycleTest : public ::testing::Test {
  protected:
    // The engine factory records the raw pointer before handing ownership to the lifecycle and
    // applies whatever `configure` holds when create runs, so a test sets `configure` before
    // calling create.
    LifecycleTest()
        : log(systemClock(), [] { return std::string("/nonexistent/"); }),
          host(calls),
          life(
              host, log,
              [this] {
                  auto e = std::make_unique<FakeEngine>(calls);
                  engine = e.get();
                  configure(*e);
                  return e;
              },
              [this] {
                  // The clear hook reads whileClearing at call time, so a test may set it after
                  // the fixture is built.
                  return std::make_unique<FakeDeviceList>(calls, [this] {
                      if (whileClearing) whileClearing();
                  });
              }) {
        // Markers present: no data-folder question.
        test::writeBytes(dir.file("Personal"), "");
    }

    void create(std::vector<std::string> args = {}) {
        // The data-folder callback notes "askDataFolder" and declines; with the marker file
        // written in the constructor the tests expect it never to be called.
        life.create(parseCommandLine(args), paths(), [this](bool) {
            calls.push_back("askDataFolder");
            return false;
        });
    }
    DataFolderPaths paths() const {
        // The data folder with a trailing slash, then three ini paths beneath it; the Personal
        // marker lives in that folder.
        return {dir.path() + "/", dir.file("old.INI"), dir.file("personal/Q.INI"), dir.file("public/Q.INI")};
    }
    void runSteps(int n) {
        // Each tick stands for one second of the start timer.
        for (int i = 0; i < n; ++i) life.startTimerTick();
    }
    std::vector<std::string> memo() {
        std::vector<std::string> texts;
        // Keeps the text after the first 24 characters of each line, dropping the prefix the log
        // writes before it; lines of 24 characters or fewer are kept whole.
        for (const auto& l : log.takeWindowLines()) texts.push_back(l.size() > 24 ? l.substr(24) : l);
        return texts;
    }

    std::function<void(FakeEngine&)> configure = [](FakeEngine&) {};
    std::function<void()> whileClearing;
    test::TempDir dir;
    Calls calls;
    DiagLog log;
    FakeHost host;
    FakeEngine* engine = nullptr;
    // Declared last so that host, log, calls and the hooks it refers to are built before it and
    // outlive it.
    MainLifecycle life;
};

TEST_F(LifecycleTest, CreationMakesTheEngineAndStartsTheStartTimer) {
    create({"service", "nohook", "p"});
    // Creation runs no step yet: StartStep stays 0 until the first tick.
    EXPECT_EQ(life.StartDiagInfo, "C4");
    ASSERT_NE(engine, nullptr);
    EXPECT_TRUE(engine->applied.Service);
    EXPECT_TRUE(engine->applied.NoHook);
    EXPECT_TRUE(engine->applied.EverPairing);
    EXPECT_TRUE(host.startTimer);
    EXPECT_TRUE(has(calls, "showSplash"));
    EXPECT_FALSE(has(calls, "askDataFolder"));
    EXPECT_EQ(life.StartStep, 0);
}

TEST_F(LifecycleTest, StartStepsRunInOrderOneATick) {
    create();
    runSteps(1);
    // The filter keeps only these four calls; hideInitPanel is expected before the libraries and
    // the hook.
    EXPECT_EQ(only(calls, {"qzvCreateLibrary", "ebCreateLibrary", "InstallZorvHook", "hideInitPanel"}),
              (Calls{"hideInitPanel", "qzvCreateLibrary", "ebCreateLibrary", "InstallZorvHook"}));
    EXPECT_TRUE(host.controlTimer);
    EXPECT_NE(life.deviceList(), nullptr);
    EXPECT_FALSE(host.diagVisible);

    const std::size_t before = calls.size();
    // Step 1 makes no call at all; the count is unchanged.
    runSteps(1);  // step 1: a pause
    EXPECT_EQ(calls.size(), before);

    runSteps(1);  // step 2
    EXPECT_EQ(host.caption, " Quorix Professional");
    // Step 2's whole sequence in order, including the 500 ms and 0 ms pumps around the device
    // start without radio.
    EXPECT_EQ(
        only(calls, {"GetComPorts(again)", "CreateBoxes", "big.GetDevices", "pump(500)", "big.DiagMenu(0)",
                     "StartAllDevices(1,0)", "pump(0)", "showDeviceLabel", "TakeHardwareCounts"}),
        (Calls{"GetComPorts(again)", "CreateBoxes", "big.GetDevices", "pump(500)", "big.DiagMenu(0)",
               "StartAllDevices(1,0)", "pump(0)", "showDeviceLabel", "TakeHardwareCounts"}));
    EXPECT_EQ(host.valueText, "");
    EXPECT_FALSE(life.WasEditing);
    EXPECT_FALSE(has(calls, "showMainBig"));

    runSteps(1);  // step 3
    EXPECT_EQ(host.valueText, "--.-- ");
    EXPECT_TRUE(has(calls, "setStayOnTop"));
    EXPECT_FALSE(has(calls, "clickRadioButton"));
    // The start timer still runs after step 3; step 4 is the one that stops it.
    EXPECT_TRUE(host.startTimer);

    runSteps(1);  // step 4
    EXPECT_TRUE(has(calls, "big.Watch(1)"));
    EXPECT_FALSE(host.startTimer);
    EXPECT_FALSE(has(calls, "minimiseToTray"));
    EXPECT_TRUE(life.StartStepsDone);

    // Ticks beyond step 4 do nothing.
    const std::size_t after = calls.size();
    // After StartStepsDone, further ticks add no calls.
    runSteps(3);
    EXPECT_EQ(calls.size(), after);
}

TEST_F(LifecycleTest, SettingsOfTheLastSessionShapeTheSteps) {
    // An open device list last time makes WasEditing true and shows it; radio auto-start turns the
    // second StartAllDevices argument on and clicks the radio button.
    configure = [](FakeEngine& e) {
        e.mainBigIsOpen = true;
        e.rfAutoStart = true;
    };
    create({"AT"});
    runSteps(5);
    EXPECT_TRUE(life.WasEditing);
    EXPECT_TRUE(has(calls, "showMainBig"));
    EXPECT_TRUE(has(calls, "StartAllDevices(1,1)"));
    EXPECT_TRUE(has(calls, "clickRadioButton"));
    // Only with the "AT" switch does step 4 minimise to the tray; the plain run above never calls
    // it.
    EXPECT_TRUE(has(calls, "minimiseToTray"));
}

TEST_F(LifecycleTest, DiagnosisSwitchesAreReadInStepZero) {
    create({"diag", "detail"});
    // The switches are only stored at creation; the log flags change with the first tick.
    EXPECT_FALSE(log.Diagnose);
    runSteps(1);
    EXPECT_TRUE(log.Diagnose);
    EXPECT_TRUE(log.Detail);
    EXPECT_FALSE(log.DoLog);
    EXPECT_TRUE(host.diagVisible);
    // Detail first, then the version line, then the start diagnosis text.
    EXPECT_EQ(memo(), (std::vector<std::string>{"Detail", "Version: 1.0.0.0 / 01.10.2025", "C4"}));
    runSteps(2);
    EXPECT_TRUE(has(calls, "big.DiagMenu(1)"));
}

TEST_F(LifecycleTest, DiagLogSwitchAlsoWritesTheLogFile) {
    create({"DIAGLOG"});
    runSteps(1);
    EXPECT_TRUE(log.Diagnose);
    EXPECT_TRUE(log.DoLog);
    EXPECT_FALSE(log.Detail);
    EXPECT_EQ(memo(), (std::vector<std::string>{"Version: 1.0.0.0 / 01.10.2025", "C4"}));
    log.DoLog = false;
}

TEST_F(LifecycleTest, AFailingDeviceStartDoesNotStopTheStartUp) {
    // StartAllDevices throws in step 2, yet the later steps still run and the timer stops.
    configure = [](FakeEngine& e) { e.failStart = true; };
    create();
    runSteps(5);
    EXPECT_TRUE(has(calls, "TakeHardwareCounts"));
    EXPECT_TRUE(life.StartStepsDone);
    EXPECT_FALSE(host.startTimer);
}

TEST_F(LifecycleTest, AStepThatFailsDoesNotHangTheStartUp) {
    // The device list window cannot be made in step 0.
    MainLifecycle broken(
        host, log, [this] { return std::make_unique<FakeEngine>(calls); },
        []() -> std::unique_ptr<DeviceListWindow> { throw std::runtime_error("no window"); });
    // The device-list factory throws inside step 0; five ticks still end the start-up with
    // TimerStartSema released, and the close still succeeds.
    broken.create({}, paths(), {});
    for (int i = 0; i < 5; ++i) broken.startTimerTick();
    EXPECT_FALSE(broken.TimerStartSema);
    EXPECT_TRUE(broken.StartStepsDone);
    EXPECT_FALSE(host.startTimer);
    host.quitAnswer = true;
    EXPECT_TRUE(broken.close());
}

TEST_F(LifecycleTest, SwitchIOpensTheDevicesOnceAndEndsWithoutAsking) {
    test::TempDir bare;  // no markers: would ask without switch I
    life.create(parseCommandLine(std::vector<std::string>{"I"}),
                {bare.path() + "/", bare.file("old.INI"), bare.file("p/Q.INI"), bare.file("q/Q.INI")},
                [this](bool) {
                    calls.push_back("askDataFolder");
                    return false;
                });
    EXPECT_FALSE(has(calls, "showSplash"));
    EXPECT_FALSE(has(calls, "askDataFolder"));
    EXPECT_FALSE(std::filesystem::exists(bare.file("Personal")));
    runSteps(1);
    // InstallZorvHook is in the filter only to show that it never runs under switch I.
    EXPECT_EQ(only(calls, {"GetDevicesForInit", "StartAllDevices(0,0)", "StopAllDevices(0)", "requestClose",
                           "InstallZorvHook"}),
              (Calls{"GetDevicesForInit", "StartAllDevices(0,0)", "StopAllDevices(0)", "requestClose"}));
    EXPECT_FALSE(host.startTimer);

    calls.clear();
    EXPECT_TRUE(life.closeQuery());
    EXPECT_TRUE(life.close());
    EXPECT_EQ(calls, (Calls{"~engine"}));  // nothing asked, nothing saved
}

// ---- closing -------------------------------------------------------------

TEST_F(LifecycleTest, CloseIsRefusedWhileTheStartTimerRuns) {
    create();
    // After three ticks the start timer still runs, so the close is refused before any question.
    runSteps(3);
    EXPECT_FALSE(life.close());
    EXPECT_FALSE(has(calls, "askQuit"));
    EXPECT_FALSE(life.CloseSema);
    EXPECT_FALSE(life.Closing);
}

TEST_F(LifecycleTest, CloseIsRefusedWhileAnEmulatedBoxPortIsInUse) {
    // While a box port is reported open, closeQuery refuses and the host shows the box-in-use
    // message.
    configure = [](FakeEngine& e) { e.boxOpened = true; };
    create();
    runSteps(5);
    EXPECT_FALSE(life.closeQuery());
    EXPECT_TRUE(has(calls, "showBoxInUse"));
}

// saveAnswer is used only when wasEditing is true and quitAnswer only when it is false; order is
// the exact call list the close must produce.
struct CloseCase {
    const char* name;
    bool wasEditing;
    CloseAnswer saveAnswer;  // with wasEditing
    bool quitAnswer;         // without
    bool closes;
    Calls order;  // the close's calls, in order
};

// Lets gtest print a case by its name.
void PrintTo(const CloseCase& c, std::ostream* os) {
    *os << c.name;
}

class CloseOrders : public LifecycleTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseOrders, AsksAndShutsDownInOrder) {
    const CloseCase& c = GetParam();
    create({"DIAG"});
    runSteps(5);
    life.WasEditing = c.wasEditing;
    host.saveAnswer = c.saveAnswer;
    host.quitAnswer = c.quitAnswer;
    calls.clear();
    // Drains the memo so the later check sees only the close's five lines.
    memo();

    EXPECT_TRUE(life.closeQuery());
    EXPECT_EQ(life.close(), c.closes);
    EXPECT_EQ(calls, c.order);
    EXPECT_FALSE(life.CloseSema);
    EXPECT_EQ(life.Closing, c.closes);
    // The control timer stays running exactly when the close was cancelled.
    EXPECT_EQ(host.controlTimer, !c.closes);
    if (c.closes) {
        EXPECT_EQ(memo(), (std::vector<std::string>{"Close 1", "Close 2", "Close 3", "Close 4", "Close 5"}));
        EXPECT_EQ(life.engine(), nullptr);
        EXPECT_TRUE(life.dispatchState().closing);
    } else {
        EXPECT_NE(life.engine(), nullptr);
    }
}

// The first calls after a positive answer, before any save.
const Calls kShutdownTail{"UnInstallZorvHook", "storeWindowPlace"};
// closeOrder({"askQuit"}, false) gives askQuit, UnInstallZorvHook, storeWindowPlace,
// big.RFsActivate(0), ProgramEnds, big.ClearDevices, ~big, FreeAllAntUsbSticks,
// FreeAllFM2Transceivers, ~engine; a save inserts SaveQzcToIni and SaveToIni after
// storeWindowPlace.
Calls closeOrder(Calls head, bool save) {
    Calls out = std::move(head);
    out.insert(out.end(), kShutdownTail.begin(), kShutdownTail.end());
    if (save) out.insert(out.end(), {"SaveQzcToIni", "SaveToIni"});
    out.insert(out.end(), {"big.RFsActivate(0)", "ProgramEnds", "big.ClearDevices", "~big",
                           "FreeAllAntUsbSticks", "FreeAllFM2Transceivers", "~engine"});
    return out;
}

// Three cases close and two cancel; with nothing edited a Yes to the save question is never asked,
// so only quitAnswer decides.
INSTANTIATE_TEST_SUITE_P(
    Answers, CloseOrders,
    ::testing::Values(
        CloseCase{"EditedYesSaves", true, CloseAnswer::Yes, true, true,
                  closeOrder({"askSaveSettings"}, true)},
        CloseCase{"EditedNoEndsWithoutSaving", true, CloseAnswer::No, true, true,
                  closeOrder({"askSaveSettings"}, false)},
        CloseCase{"EditedCancelKeepsRunning", true, CloseAnswer::Cancel, true, false, {"askSaveSettings"}},
        CloseCase{"NotEditedYesEndsWithoutSaving", false, CloseAnswer::Yes, true, true,
                  closeOrder({"askQuit"}, false)},
        CloseCase{"NotEditedNoKeepsRunning", false, CloseAnswer::Yes, false, false, {"askQuit"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LifecycleTest, AClosedProgramIgnoresASecondClose) {
    create();
    runSteps(5);
    ASSERT_TRUE(life.close());
    calls.clear();
    // After a completed close an end of session adds no call at all.
    life.endSession();
    EXPECT_TRUE(calls.empty());
}

TEST_F(LifecycleTest, EndOfSessionStopsTheEngineWithoutQuestions) {
    create();
    // Only two steps have run, so the start timer is still active when the session ends.
    runSteps(2);
    life.endSession();
    EXPECT_TRUE(life.Closing);
    EXPECT_TRUE(has(calls, "EndSession"));
    EXPECT_FALSE(has(calls, "askQuit"));
    EXPECT_FALSE(has(calls, "SaveToIni"));
    EXPECT_FALSE(host.startTimer);
    EXPECT_TRUE(life.dispatchState().closing);
    // A tick that was already due changes nothing any more.
    calls.clear();
    life.startTimerTick();
    EXPECT_TRUE(calls.empty());
    // The pending tick leaves StartStep where the end found it.
    EXPECT_EQ(life.StartStep, 2);
}

TEST_F(LifecycleTest, TheSessionEndingDuringTheCloseQuestionEndsTheClose) {
    for (const bool wasEditing : {false, true}) {
        Calls own;
        FakeHost asking(own);
        MainLifecycle other(
            asking, log, [&] { return std::make_unique<FakeEngine>(own); },
            [&] { return std::make_unique<FakeDeviceList>(own); });
        // The question's own message loop delivers the end of the session.
        asking.whileAsking = [&] { other.endSession(); };
        asking.saveAnswer = CloseAnswer::Yes;
        other.create({}, paths(), {});
        for (int i = 0; i < 5; ++i) other.startTimerTick();
        other.WasEditing = wasEditing;
        own.clear();
        EXPECT_FALSE(other.close());
        EXPECT_EQ(own, (Calls{wasEditing ? "askSaveSettings" : "askQuit", "ProgramEnds", "EndSession"}));
        EXPECT_TRUE(other.Closing);
        EXPECT_FALSE(other.CloseSema);
        // The nested end also leaves the control timer stopped.
        EXPECT_FALSE(asking.controlTimer);
    }
}

// Once the end is decided no wait takes window events until the station is
// taken apart (a lost display would otherwise end the process half way):
// the operator's question and own save still have them, the clear never;
// the close gives them back once the set has gone.
TEST_F(LifecycleTest, TheEndHoldsWindowEventsFromTheDecisionToTheKeptStation) {
    struct Case {
        const char* name;
        bool close;  // else the session's end
        CloseAnswer answer;
    };
    for (const Case& c : {Case{"close_yes", true, CloseAnswer::Yes}, Case{"close_no", true, CloseAnswer::No},
                          Case{"session", false, CloseAnswer::Yes}}) {
        SCOPED_TRACE(c.name);
        Calls own;
        std::vector<std::string> held;
        const auto look = [&](const char* where) {
            // Records whether WaitGate holds window events at each probe point.
            held.push_back(std::string(where) + (WaitGate::main().windowEventsHeld() ? " held" : " free"));
        };
        FakeHost asking(own);
        asking.saveAnswer = c.answer;
        asking.whileAsking = [&] { look("question"); };
        {
            MainLifecycle other(
                asking, log,
                [&] {
                    auto e = std::make_unique<FakeEngine>(own);
                    e->whileSaving = [&] { look("save"); };
                    e->whileEnding = [&] { look("clear"); };
                    return e;
                },
                [&] { return std::make_unique<FakeDeviceList>(own, [&] { look("clear"); }); });
            other.create({}, paths(), {});
            for (int i = 0; i < 5; ++i) other.startTimerTick();
            other.WasEditing = true;
            if (c.close) {
                ASSERT_TRUE(other.close());
                look("closed");
            } else {
                other.endSession();
            }
        }
        look("gone");
        // A No answer skips the save probe; the session's end probes only the clear, which runs
        // with events held, and everything after the close finds them free.
        const std::vector<std::string> expected =
            c.close
                ? (c.answer == CloseAnswer::Yes
                       ? std::vector<std::string>{"question free", "save free", "clear held", "closed free",
                                                  "gone free"}
                       : std::vector<std::string>{"question free", "clear held", "closed free", "gone free"})
                : std::vector<std::string>{"clear held", "gone free"};
        EXPECT_EQ(held, expected);
    }
}

// The display lost (the end of the session called from the windows' events)
// while the close's clear runs further down the stack, before the station
// is kept: the end is finished there, up to the kept station, since the
// process ends without returning into the close. Once the close has kept
// the station nothing of it runs again.
TEST_F(LifecycleTest, ADisplayLostDuringTheCloseFinishesTheKeep) {
    struct Case {
        const char* name;
        bool duringTheClear;
        Calls nested;
    };
    for (const Case& c :
         {Case{"during_the_clear", true, {"ProgramEnds", "EndSession"}}, Case{"after_the_keep", false, {}}}) {
        SCOPED_TRACE(c.name);
        Calls own;
        Calls nested;
        FakeHost asking(own);
        MainLifecycle* self = nullptr;
        bool lost = false;
        const auto loseTheDisplay = [&] {
            // std::exchange makes only the first call act; the call after the close returns at
            // once if the clear already lost the display.
            if (std::exchange(lost, true)) return;
            const std::size_t before = own.size();
            self->endSession();
            // Keeps just the calls that this nested end of session produced.
            nested.assign(own.begin() + static_cast<std::ptrdiff_t>(before), own.end());
        };
        MainLifecycle other(
            asking, log, [&] { return std::make_unique<FakeEngine>(own); },
            [&] {
                return std::make_unique<FakeDeviceList>(own, [&] {
                    if (c.duringTheClear) loseTheDisplay();
                });
            });
        self = &other;
        other.create({}, paths(), {});
        for (int i = 0; i < 5; ++i) other.startTimerTick();
        ASSERT_TRUE(other.close());
        // After the close: the windows' events of the main loop find the loss.
        loseTheDisplay();
        EXPECT_TRUE(lost);
        // Losing the display during the clear finishes the end there (ProgramEnds, EndSession);
        // losing it after the close returned runs endSession, but it adds nothing.
        EXPECT_EQ(nested, c.nested);
    }
}

// A temporary station file the end could not write is told to the operator
// who closed, after the set has gone and with the windows' events given
// back; at the session's end (a signal, the display gone) nobody reads a
// box: the data module has logged it.
TEST_F(LifecycleTest, WhatTheEndCouldNotKeepIsShownOnlyAtTheOperatorsClose) {
    for (const bool operatorClose : {true, false}) {
        SCOPED_TRACE(operatorClose ? "close" : "session");
        Calls own;
        FakeHost asking(own);
        MainLifecycle other(
            asking, log,
            [&] {
                auto e = std::make_unique<FakeEngine>(own);
                // Every engine in this test reports an end notice the end could not keep.
                e->endNotice = "lost";
                return e;
            },
            [&] { return std::make_unique<FakeDeviceList>(own); });
        other.create({}, paths(), {});
        for (int i = 0; i < 5; ++i) other.startTimerTick();
        own.clear();
        if (operatorClose) {
            ASSERT_TRUE(other.close());
            ASSERT_FALSE(own.empty());
            // At the operator's close the notice is the last call and comes after the engine is
            // destroyed.
            EXPECT_EQ(own.back(), "showEndNotice lost");
            EXPECT_EQ(only(own, {"~engine", "showEndNotice lost"}), (Calls{"~engine", "showEndNotice lost"}));
        } else {
            other.endSession();
            // At the session's end no call may show the notice.
            for (const auto& call : own) EXPECT_EQ(call.find("showEndNotice"), std::string::npos) << call;
        }
    }
}

TEST_F(LifecycleTest, SwitchDSetsDemonstrationMode) {
    create({"d"});
    EXPECT_TRUE(Folders().DemoMode);
    // Folders() is reached without any fixture member, so the flag is put back for the tests that
    // follow.
    Folders().DemoMode = false;
}

}  // namespace
}  // namespace quorix
