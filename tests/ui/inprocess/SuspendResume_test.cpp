// Suspend and resume of the machine against the real data module: a
// simulated gauge on a pseudo-terminal, a power source the test drives.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/device/Device.h"
#include "engine/dispatch/HookBinding.h"
#include "foundation/Clock.h"
#include "foundation/DiagLog.h"
#include "foundation/RecordingPoster.h"
#include "links/common/ThreadsSuspended.h"
#include "platform/ant/AntNetworkKey.h"
#include "sim/ant/AntStickSimulator.h"
#include "sim/ftdi/SimFtBus.h"
#include "tests/foundation/WaitUntil.h"
#include "tests/support/PtyStation.h"
#include "tests/support/SimulatedAntStick.h"
#include "ui/app/DataModuleEngine.h"
#include "ui/mainwindow/PowerBroadcast.h"
#include "ui/runtime/QtMainLoop.h"

namespace quorix {
namespace {

using namespace std::chrono_literals;

// The machine's power management as the test plays it.
class FakePowerSource final : public PowerSource {
  public:
    // Each listener call runs power.WMPowerBroadcast synchronously, so deliver returns only after
    // the whole suspend or resume has run; the tests read the outcome right after deliver. The
    // constructor sets the listener before any deliver, since calling an empty std::function
    // throws.
    void setListener(Listener listener) override { listener_ = std::move(listener); }
    // Counts each time the suspend steps let the sleep go. After one suspend the tests expect 1,
    // and 2 after a second, ignored suspend.
    void suspendStepsDone() override { ++released; }
    void deliver(PowerEvent event) { listener_(event); }

    int released = 0;

  private:
    Listener listener_;
};

// The device list's part in suspend and resume, on the data module's real
// device set; it notes each call in the shared log and may run something
// inside a call, as pending events would run there.
class RecordingDeviceList final : public DeviceListWindow {
  public:
    // log_ is the fixture's own log, which BtnRf and BtnTimer also write to, so one list shows the
    // order of calls across the device list and the power host.
    explicit RecordingDeviceList(std::vector<std::string>& log) : log_(log) {}
    // The call is logged before the possible throw, so a failed rebuild still shows in the log.
    // The throw comes before the real GetDevices, so the set stays empty and "port gone" reaches
    // showPowerException.
    void GetDevices() override {
        log_.push_back("GetDevices");
        if (failGetDevices) throw std::runtime_error("port gone");
        real_.GetDevices();
    }
    void ClearDevices(bool closing) override {
        log_.push_back("ClearDevices");
        // std::exchange empties duringClear before calling it, so the hook runs only once even if
        // a nested power event clears again. It runs while the real set still stands.
        if (duringClear) std::exchange(duringClear, nullptr)();
        real_.ClearDevices(closing);
    }
    // Only logged; the engine's radio choice changes through BtnRf on the host.
    void RFsActivate(bool on, bool) override {
        log_.push_back(std::string("RFsActivate ") + (on ? "on" : "off"));
    }
    void TimersActivate(bool on) override {
        log_.push_back(std::string("TimersActivate ") + (on ? "on" : "off"));
    }
    void SetDevicesChanged() override { log_.push_back("DevicesChanged"); }

    std::function<void()> duringClear;
    bool failGetDevices = false;

  private:
    std::vector<std::string>& log_;
    // Does the real work on the data module's device set behind each logged call.
    DataModuleDeviceList real_;
};

// The keyboard hook as the X display would run it; notes whether it is in.
struct HookState {
    bool installed = false;
    // The number of InstallHook calls: one from makeEngine's InstallZorvHook, then one more per
    // resume.
    int installs = 0;
};
class FakeHookLibrary final : public tHookLibraryApi {
  public:
    explicit FakeHookLibrary(HookState& state) : state_(state) {}
    // The address of the shared state serves as a non-null hook record.
    void* GetHookRecPointer() override { return &state_; }
    bool InstallHook(MessagePoster&) override {
        state_.installed = true;
        ++state_.installs;
        return true;
    }
    bool UninstallHook() override {
        state_.installed = false;
        return true;
    }
    void HookTastenDeactivate() override {}
    void HookTasteActivate(int) override {}
    bool HookIgnoreInjectedKeys(bool) override { return true; }

  private:
    HookState& state_;
};

// The fixture is also the PowerHost that PowerBroadcast is built over. PowerBroadcast asks it for
// the engine and the device list, and calls its button and exception methods.
class SuspendResumeTest : public ::testing::Test, public PowerHost {
  protected:
    // The order matters: the station file exists before the engine reads it, and the listener is
    // set after the source. GetDevices builds the first set, and the log is cleared so each test
    // sees only its own calls.
    SuspendResumeTest() {
        station.addGauge("Opto Duplex", "12.5");
        diag.Diagnose = true;
        SetUpStation();
        makeEngine();
        power.setSource(&source);
        source.setListener([this](PowerEvent e) { power.WMPowerBroadcast(e); });
        list.GetDevices();
        log.clear();
    }
    // The engine goes before any member, while the station, bus and sims it uses still exist. The
    // environment entry and ThreadsSuspended are not members, so they are reset here rather than
    // left for the next test.
    ~SuspendResumeTest() override {
        engine.reset();
        ::unsetenv("QUORIX_ANT_DEVICES");
        ThreadsSuspended.store(false);
    }

    std::string dataDir() const { return station.dataDir(); }

    // Each call builds a fresh environment. antStickSetup is set only when antStick exists, so the
    // ANT test creates the stick before saveStation and makeEngine call Env. The hook loader
    // ignores its path and error text and always returns a FakeHookLibrary over the shared
    // HookState.
    tDataModuleEnv Env() {
        tDataModuleEnv env = station.env(&poster, &loop);
        env.ftBus = &bus;
        if (antStick) {
            env.antStickSetup = [this] { return test::SimulatedStickSetup(poster, loop, &systemClock()); };
        }
        env.hookLoader = [this](const std::filesystem::path&, std::string&) {
            return std::make_unique<FakeHookLibrary>(hook);
        };
        return env;
    }

    // The empty command line gives the default switches. The hook installed here is the first
    // install that hook.installs counts.
    void makeEngine() {
        engine = std::make_unique<DataModuleEngine>(Env());
        engine->ApplySwitches(parseCommandLine(std::vector<std::string>{}));
        engine->InstallZorvHook();  // as at start-up
    }

    // The operator's gauge at COM1, kept in the station file.
    void SetUpStation() { station.saveStation(Env(), "Opto Duplex", "Bore gauge"); }

    // PowerHost
    StartupEngine* powerEngine() override { return engine.get(); }
    DeviceListWindow* powerDeviceList() override { return &list; }
    // On resume this is called with on to restore the radio choice of before the suspend. The null
    // check covers calls while a test has reset the engine.
    void BtnRf(bool on) override {
        log.push_back(std::string("BtnRf ") + (on ? "on" : "off"));
        if (engine) engine->SetRfOpenSelected(on);
    }
    void BtnTimer(bool on) override { log.push_back(std::string("BtnTimer ") + (on ? "on" : "off")); }
    void showPowerException(const std::string& what) override { exceptions.push_back(what); }

    // The step lines of the diagnostic window, in order.
    std::vector<std::string> stepLines() {
        // Each call drains the diagnostic window's lines, so a later call sees only newer ones.
        // The tests drain it just before delivering an event for the same reason.
        std::vector<std::string> steps;
        for (const std::string& line : diag.takeWindowLines()) {
            // The text after the time stamp ("YYYY.MM.DD hh:nn:ss:zzz ").
            const auto dateEnd = line.find(' ');
            // The stamp is two space-separated fields: for "YYYY.MM.DD hh:nn:ss:zzz E2" the text
            // after the second space is "E2". A line with fewer than two spaces is skipped.
            const auto stampEnd = dateEnd == std::string::npos ? dateEnd : line.find(' ', dateEnd + 1);
            if (stampEnd == std::string::npos) continue;
            const std::string text = line.substr(stampEnd + 1);
            for (const char* mark :
                 {"E1", "E2", "E3", "E4", "E5", "E6", "E7", "S1", "S2", "S3", "S4", "A1", "1:", "2:", "3:"}) {
                // rfind at position 0 is a prefix test, so "E1 SuspendRunning TRUE" is kept
                // through its mark "E1" with its full text.
                if (text.rfind(mark, 0) == 0) {
                    steps.push_back(text);
                    break;
                }
            }
        }
        return steps;
    }

    // Open means the set holds exactly the one gauge and its IsOpen flag is set.
    bool gaugeOpen() { return engine->DeviceCount() == 1 && engine->Data().LstDevices.At(0).IsOpen.load(); }

    test::PtyStation station;
    SimFtBus bus{systemClock()};
    RecordingPoster poster;
    std::unique_ptr<sim::AntStickSimulator> antStick;
    HookState hook;
    QtMainLoop loop;
    DiagLog diag{systemClock(), [this] { return dataDir(); }};
    std::vector<std::string> log;
    std::vector<std::string> exceptions;
    // Members are built in declaration order: list needs log above it, and power needs diag and
    // *this.
    RecordingDeviceList list{log};
    std::unique_ptr<DataModuleEngine> engine;
    PowerBroadcast power{*this, diag};
    FakePowerSource source;
};

TEST_F(SuspendResumeTest, SuspendTearsTheSetDownInOrderAndResumeBuildsItAgainWithTheRadioChoice) {
    engine->StartAllDevices(true, false);
    ASSERT_TRUE(loop.pumpUntil([&] { return gaugeOpen(); }, 5000ms));
    engine->SetRfOpenSelected(true);  // the operator had the radio gauges connected
    ASSERT_TRUE(hook.installed);
    // Drops the start-up lines so stepLines below shows only the suspend.
    diag.takeWindowLines();

    source.deliver(PowerEvent::Suspend);
    EXPECT_FALSE(hook.installed) << "no keys are taken while the machine sleeps";
    EXPECT_EQ(power.state(), PowerBroadcast::State::Suspended);
    EXPECT_EQ(source.released, 1) << "the sleep is let go once the steps are done";
    EXPECT_EQ(engine->DeviceCount(), 0);
    EXPECT_TRUE(ThreadsSuspended.load());
    EXPECT_FALSE(power.SuspendRunning);
    EXPECT_FALSE(power.PowerSema);
    // The radio is disconnected and the timers stopped before the set goes.
    EXPECT_EQ(log, (std::vector<std::string>{"RFsActivate off", "BtnRf off", "TimersActivate off",
                                             "BtnTimer off", "ClearDevices"}));
    EXPECT_EQ(stepLines(), (std::vector<std::string>{"2:PBT_APMSUSPEND", "E1 SuspendRunning TRUE", "E2", "E3",
                                                     "E4", "E5", "E6", "E7 SuspendRunning FALSE"}));

    log.clear();
    source.deliver(PowerEvent::ResumeSuspend);
    EXPECT_EQ(power.state(), PowerBroadcast::State::Idle);
    EXPECT_FALSE(ThreadsSuspended.load());
    EXPECT_EQ(log, (std::vector<std::string>{"GetDevices", "BtnRf on", "DevicesChanged"}));
    EXPECT_EQ(stepLines(), (std::vector<std::string>{"3:PBT_APMRESUMESUSPEND", "S1", "S2", "S3", "S4"}));
    EXPECT_TRUE(engine->RfOpenSelected()) << "the radio choice of before the suspend is back";
    EXPECT_TRUE(hook.installed);
    // One install at start-up and one at the resume.
    EXPECT_EQ(hook.installs, 2);
    ASSERT_EQ(engine->DeviceCount(), 1);
    EXPECT_EQ(engine->Data().LstDevices.At(0).DeviceName, "Bore gauge");
    EXPECT_TRUE(loop.pumpUntil([&] { return gaugeOpen(); }, 5000ms)) << "the gauge's worker runs again";
}

// An FM2 radio gauge through its transceiver on an FTDI cable: connected
// before the sleep, freed with its transceiver during it, and connected
// again through a new transceiver after it.
TEST_F(SuspendResumeTest, ARadioGaugeIsDisconnectedForTheSleepAndConnectedAgainAfterIt) {
    // The simulated FTDI cable must be on the bus before the station is saved with the FM2
    // transceiver found on it.
    bus.plug("FT000002", "ELIAS FM2");
    engine.reset();
    ASSERT_NO_FATAL_FAILURE(test::PtyStation::saveStation(Env(), [](TD& d) {
        d.GetDevices(true, true, false, false, true, false, false);
        ASSERT_EQ(d.LstFM2Transceivers.size(), 1u);
        ASSERT_TRUE(test::WaitUntil([&] { return d.LstFM2Transceivers[0]->IsOpen(); }));
        ASSERT_TRUE(d.CreateNewFM2Device());
    }));
    makeEngine();
    list.GetDevices();
    TD& d = engine->Data();
    ASSERT_EQ(engine->DeviceCount(), 2);
    // The lookup is repeated on each call because the resume rebuilds the set, so a tDevice
    // pointer taken before the suspend would name a freed device.
    const auto radioGauge = [&]() -> tDevice* {
        for (int i = 0; i < d.LstDevices.Count(); ++i)
            if (d.LstDevices.At(i).InterfaceType_ == itFM2) return &d.LstDevices.At(i);
        return nullptr;
    };
    const auto radioConnected = [&] {
        tDevice* g = radioGauge();
        // Connected means the radio gauge is open and its FM2 device has OpenSelected set.
        return g && g->IsOpen.load() && g->FM2Device && g->FM2Device->OpenSelected;
    };
    ASSERT_TRUE(test::WaitUntil([&] { return d.LstFM2Transceivers[0]->IsOpen(); }));
    engine->SetRfOpenSelected(true);
    engine->StartAllDevices(true, false);
    ASSERT_TRUE(loop.pumpUntil(radioConnected, 5000ms));

    source.deliver(PowerEvent::Suspend);
    EXPECT_EQ(engine->DeviceCount(), 0);
    EXPECT_TRUE(d.LstFM2Transceivers.empty()) << "the transceiver is freed for the sleep";
    EXPECT_FALSE(engine->RfOpenSelected()) << "the radio button is off while the machine sleeps";

    source.deliver(PowerEvent::ResumeSuspend);
    EXPECT_FALSE(ThreadsSuspended.load());
    ASSERT_EQ(d.LstFM2Transceivers.size(), 1u);
    EXPECT_TRUE(engine->RfOpenSelected());
    EXPECT_TRUE(loop.pumpUntil(radioConnected, 5000ms)) << "the radio gauge is connected again";
}

// An ANT radio gauge on a (simulated) stick, connected because the operator
// switched the radio on: the suspend switches the radio button off, and the
// gauge connects again after the resume only because that choice is restored.
TEST_F(SuspendResumeTest, AnAntGaugeConnectedBeforeTheSleepIsConnectedAgainAfterIt) {
    // The stick must exist before Env is next called, so that the saved station and the new engine
    // both get the simulated stick setup; the environment entry names its device path.
    antStick = std::make_unique<sim::AntStickSimulator>();
    ::setenv("QUORIX_ANT_DEVICES", antStick->devicePath().c_str(), 1);
    engine.reset();
    ASSERT_NO_FATAL_FAILURE(test::PtyStation::saveStation(Env(), [](TD& d) {
        d.GetDevices(true, false, true, false, false, false, false);
        ASSERT_TRUE(d.CreateNewAntDevice()) << d.LastCreateError;
        tDevice& g = d.LstDevices.At(d.LstDevices.Count() - 1);
        if (g.TypeID == 0) g.TypeID = 5;
        g.AntDevice_->OpenSelected = true;
    }));
    makeEngine();
    list.GetDevices();
    TD& d = engine->Data();
    const auto antGauge = [&]() -> tDevice* {
        for (int i = 0; i < d.LstDevices.Count(); ++i)
            if (d.LstDevices.At(i).InterfaceType_ == itANT_) return &d.LstDevices.At(i);
        return nullptr;
    };
    ASSERT_NE(antGauge(), nullptr);
    engine->SetRfOpenSelected(true);
    engine->StartAllDevices(true, false);
    ASSERT_TRUE(antGauge()->IsOpen.load()) << "the radio gauge is connected before the sleep";

    source.deliver(PowerEvent::Suspend);
    EXPECT_EQ(engine->DeviceCount(), 0);
    EXPECT_EQ(d.AntUsbStickCount, 0) << "the stick is freed for the sleep";
    EXPECT_FALSE(engine->RfOpenSelected());

    source.deliver(PowerEvent::ResumeSuspend);
    EXPECT_FALSE(ThreadsSuspended.load());
    EXPECT_EQ(d.AntUsbStickCount, 1);
    ASSERT_NE(antGauge(), nullptr);
    EXPECT_TRUE(antGauge()->IsOpen.load()) << "the radio gauge is connected again";
    EXPECT_TRUE(engine->RfOpenSelected());
}

TEST_F(SuspendResumeTest, AResumeDeliveredDuringTheSuspendStepsRunsAfterThem) {
    engine->StartAllDevices(true, false);
    ASSERT_TRUE(loop.pumpUntil([&] { return gaugeOpen(); }, 5000ms));
    // The clear runs pending events while the workers stop; the resume
    // arrives then.
    list.duringClear = [&] {
        // A resume that arrives inside ClearDevices, during the suspend steps: a nested
        // WMPowerBroadcast.
        source.deliver(PowerEvent::ResumeSuspend);
        log.push_back("resume delivered");
    };
    diag.takeWindowLines();

    source.deliver(PowerEvent::Suspend);

    const auto at = [&](const std::string& what) {
        // An entry that is missing gives the log's size, so it sorts last and a missing "resume
        // delivered" fails the comparison below.
        return std::find(log.begin(), log.end(), what) - log.begin();
    };
    EXPECT_LT(at("resume delivered"), at("GetDevices"));
    EXPECT_EQ(power.state(), PowerBroadcast::State::Idle);
    EXPECT_FALSE(power.PowerSema);
    EXPECT_FALSE(ThreadsSuspended.load());
    EXPECT_EQ(source.released, 1);
    const auto steps = stepLines();
    std::string shown;
    for (const auto& line : steps) shown += line + " | ";
    // On failure, the whole step sequence is printed with the expectations below.
    SCOPED_TRACE(shown);
    const auto stepAt = [&](const std::string& what) {
        return std::find(steps.begin(), steps.end(), what) - steps.begin();
    };
    // Noted when it arrived, handled once the sticks and transceivers are freed.
    EXPECT_LT(stepAt("A1"), stepAt("E5"));
    // "1:" is noted as the resume arrives; "3:" is where it is handled, after E7 ends the suspend.
    EXPECT_LT(stepAt("1:PBT_APMRESUMESUSPEND"), stepAt("E5"));
    EXPECT_LT(stepAt("E7 SuspendRunning FALSE"), stepAt("3:PBT_APMRESUMESUSPEND"));
    EXPECT_LT(stepAt("3:PBT_APMRESUMESUSPEND"), stepAt("S2"));
    EXPECT_TRUE(loop.pumpUntil([&] { return gaugeOpen(); }, 5000ms));
}

TEST_F(SuspendResumeTest, ASecondSuspendAndAResumeWithoutSuspendChangeNothing) {
    // A resume with no suspend before it: the set stays, and no device list call is made.
    source.deliver(PowerEvent::ResumeCritical);
    EXPECT_EQ(engine->DeviceCount(), 1) << "nothing was torn down, so nothing is rebuilt";
    EXPECT_TRUE(log.empty());

    source.deliver(PowerEvent::Suspend);
    log.clear();
    // A second suspend while already suspended makes no device list calls, but the sleep is still
    // let go.
    source.deliver(PowerEvent::Standby);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(source.released, 2) << "the sleep is never held for an ignored suspend";
    EXPECT_EQ(power.state(), PowerBroadcast::State::Suspended);

    // This one resume ends the state; the set torn down by the first suspend is rebuilt.
    source.deliver(PowerEvent::ResumeStandby);
    EXPECT_EQ(engine->DeviceCount(), 1);
    EXPECT_EQ(power.state(), PowerBroadcast::State::Idle);
}

TEST_F(SuspendResumeTest, AFailedStepIsShownAndTheFlagsAreClearedAfterwards) {
    list.failGetDevices = true;
    // The suspend only clears the set; the resume's GetDevices throws. The test expects the text
    // to be shown once and every flag cleared.
    source.deliver(PowerEvent::Suspend);
    source.deliver(PowerEvent::ResumeSuspend);
    ASSERT_EQ(exceptions.size(), 1u);
    EXPECT_EQ(exceptions[0], "port gone");
    EXPECT_FALSE(ThreadsSuspended.load());
    EXPECT_FALSE(power.PowerSema);
    EXPECT_FALSE(power.SuspendRunning);
    EXPECT_EQ(power.state(), PowerBroadcast::State::Idle);

    // The next suspend and resume work as ever.
    list.failGetDevices = false;
    // With the throw switched off, a full suspend and resume rebuild the one gauge.
    source.deliver(PowerEvent::Suspend);
    source.deliver(PowerEvent::ResumeSuspend);
    EXPECT_EQ(engine->DeviceCount(), 1);
}

}  // namespace
}  // namespace quorix
