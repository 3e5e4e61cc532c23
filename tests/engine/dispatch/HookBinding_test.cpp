/*
 * Tests tHookBinding, which loads the key hook library from the program folder through a loader it
 * is given, installs and uninstalls it, and passes it the keys the gauges can use. FakeHookLibrary
 * writes each call it gets into a HookLog owned by the fixture, so the order of calls and the
 * count of frees can still be checked after the binding has freed the library. The cases cover the
 * install order, announcements of the program's own presses before, during and after install, a
 * typing thread racing install and uninstall, three ways install can fail, and which bound keys
 * are activated.
 */
#include "engine/dispatch/HookBinding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/RecordingPoster.h"
#include "tests/engine/outputs/OutputTestSupport.h"

namespace quorix::test {
namespace {

// What the program did with the library, kept beyond the library's life.
struct HookLog {
    // Each call as a short word, or as the key index or keycode it carried, in the order the
    // binding made them.
    std::vector<std::string> calls;
    std::filesystem::path loadedFrom;
    // Raised by the library's destructor, so 1 means the binding freed the library exactly once.
    int freed = 0;
};

class FakeHookLibrary final : public tHookLibraryApi {
  public:
    // installs is what InstallHook reports and tellsOwnKeys what CanExpectOwnKeys reports, so one
    // class serves both the working and the failing cases.
    FakeHookLibrary(HookLog& log, bool installs, bool tellsOwnKeys = false)
        : log_(log), installs_(installs), tellsOwnKeys_(tellsOwnKeys) {}
    ~FakeHookLibrary() override { ++log_.freed; }
    void* GetHookRecPointer() override {
        log_.calls.push_back("rec");
        // The address of a member, so HookRec() is non-null for as long as this library lives.
        return &rec_;
    }
    bool InstallHook(MessagePoster&) override {
        log_.calls.push_back("install");
        return installs_;
    }
    bool UninstallHook() override {
        log_.calls.push_back("uninstall");
        return true;
    }
    void HookTastenDeactivate() override { log_.calls.push_back("deactivate"); }
    void HookTasteActivate(int index) override { log_.calls.push_back(std::to_string(index)); }
    bool HookIgnoreInjectedKeys(bool ignore) override {
        log_.calls.push_back(ignore ? "ignore-injected" : "report-injected");
        return true;
    }
    bool CanExpectOwnKeys() const override { return tellsOwnKeys_; }
    void HookExpectOwnKey(std::uint32_t keycode) override {
        log_.calls.push_back("own " + std::to_string(keycode));
    }

  private:
    HookLog& log_;
    bool installs_;
    bool tellsOwnKeys_;
    int rec_ = 0;
};

class Hook : public ::testing::Test {
  protected:
    // The path is recorded before the loads check, so a failed load still shows where it looked;
    // on failure the error text is filled and null returned. The lambda captures this and must not
    // outlive the fixture.
    tHookLoader Loader(bool loads = true, bool installs = true, bool tellsOwnKeys = false) {
        return [this, loads, installs, tellsOwnKeys](const std::filesystem::path& path,
                                                     std::string& error) -> std::unique_ptr<tHookLibraryApi> {
            log.loadedFrom = path;
            if (!loads) {
                error = "no such file";
                return nullptr;
            }
            return std::make_unique<FakeHookLibrary>(log, installs, tellsOwnKeys);
        };
    }

    HookLog log;
    RecordingPoster poster;
    TestDeviceSet set;
};

TEST_F(Hook, InstallsFromTheProgramFolderIgnoringTheProgramsOwnKeys) {
    tHookBinding hook("/opt/quorix", poster, false, Loader());
    hook.InstallZorvHook();
    EXPECT_TRUE(hook.ZorvFxHookOk());
    EXPECT_NE(hook.HookRec(), nullptr);
    EXPECT_EQ(log.loadedFrom, std::filesystem::path("/opt/quorix/ZorvFxHook.so"));
    // The record pointer is fetched and the injected-key setting given before InstallHook; with
    // the default last constructor argument the library is told to ignore injected keys.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"rec", "ignore-injected", "install"}));
    hook.InstallZorvHook();  // installed already: nothing
    EXPECT_EQ(log.calls.size(), 3u);

    hook.UnInstallZorvHook();
    EXPECT_FALSE(hook.ZorvFxHookOk());
    EXPECT_EQ(log.calls.back(), "uninstall");
    // Uninstalling also frees the library, not only the binding's destructor.
    EXPECT_EQ(log.freed, 1);
}

// A library that can be told of the program's own presses ignores only
// those; the key sink's announcements reach it while it is installed and are
// dropped before and after. An older library ignores every injected key.
TEST_F(Hook, OwnKeysAreAnnouncedOnlyToALibraryThatTellsThem) {
    // ignoreInjected is the binding's setting, tellsOwnKeys the library's answer; TellsOwnKeys()
    // is true only when both are. Then the library is asked to report injected keys and told each
    // own press instead, so only key 71 reaches it.
    struct Case {
        const char* name;
        bool ignoreInjected;
        bool tellsOwnKeys;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"own keys told", true, true, {"rec", "report-injected", "install", "own 71", "uninstall"}},
        {"older library", true, false, {"rec", "ignore-injected", "install", "uninstall"}},
        {"every key reported", false, true, {"rec", "report-injected", "install", "uninstall"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every binding in the loop writes into the same fixture log, so it is emptied per case.
        log = HookLog{};
        tHookBinding hook("/opt/quorix", poster, false, Loader(true, true, c.tellsOwnKeys), c.ignoreInjected);
        ExpectOwnKeyPress(70);  // not installed yet: dropped
        hook.InstallZorvHook();
        ASSERT_TRUE(hook.ZorvFxHookOk());
        EXPECT_EQ(hook.TellsOwnKeys(), c.ignoreInjected && c.tellsOwnKeys);
        ExpectOwnKeyPress(71);
        hook.UnInstallZorvHook();
        ExpectOwnKeyPress(72);  // uninstalled: dropped
        EXPECT_EQ(log.calls, c.calls);
    }
}

// The key sink announces from the typing thread while the main thread
// installs and uninstalls the hook: never a call into a freed library.
TEST_F(Hook, AnnouncementsRaceNoInstallOrUninstall) {
    std::atomic<bool> stop{false};
    // Announces without pause until every round is done, so install and uninstall in each round
    // meet announcements in flight.
    std::thread typing([&] {
        while (!stop) ExpectOwnKeyPress(71);
    });
    for (int round = 0; round < 50; ++round) {
        HookLog roundLog;
        // roundLog is declared before the hook and so destroyed after it, so the library's
        // destructor always writes into a live log.
        tHookBinding hook(
            "/opt/quorix", poster, false,
            [&roundLog](const std::filesystem::path&, std::string&) -> std::unique_ptr<tHookLibraryApi> {
                return std::make_unique<FakeHookLibrary>(roundLog, true, true);
            });
        hook.InstallZorvHook();
        hook.UnInstallZorvHook();
        EXPECT_EQ(roundLog.freed, 1);
    }
    stop = true;
    typing.join();
}

struct FailureCase {
    const char* name;
    bool noHook;
    bool loads;
    bool installs;
};

// The three ways: the noHook switch skips loading altogether, the loader fails, or InstallHook
// reports false.
class HookFailure : public Hook, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(HookFailure, LeavesTheHookOffAndTheProgramRunning) {
    const FailureCase& c = GetParam();
    tHookBinding hook("/opt/quorix", poster, c.noHook, Loader(c.loads, c.installs));
    hook.InstallZorvHook();
    EXPECT_FALSE(hook.ZorvFxHookOk());
    hook.ActivateZorvHookTasten(set);  // harmless without a hook
    hook.UnInstallZorvHook();
    // Nothing was installed, so uninstalling must not reach the library.
    EXPECT_EQ(std::count(log.calls.begin(), log.calls.end(), "uninstall"), 0);
    if (c.noHook) {
        EXPECT_TRUE(log.loadedFrom.empty());
    }
    // A library that loaded but did not install is already freed while the binding still exists.
    if (c.loads && !c.noHook) {
        EXPECT_EQ(log.freed, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, HookFailure,
                         ::testing::Values(FailureCase{"NoHookSwitch", true, true, true},
                                           FailureCase{"LibraryMissing", false, false, true},
                                           FailureCase{"NoDisplay", false, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// After a deactivate, each key index is passed whose function the gauge can do: the plain gauge
// gets request 5 and skip 9 but not zero 7 or start/stop 8; the timer-bound gauge gets 10 and 11,
// while index 17 lies outside the key table; the switch gets none; the max/min gauge gets 13 and
// 14, and its switch binding is no key.
TEST_F(Hook, ActivatesTheKeysTheGaugesCanUse) {
    tDevice& plain = set.AddGauge();  // can do nothing but requests
    BindKey(plain, dfAnforder, 5);
    BindKey(plain, dfNullen, 7);     // cannot zero: not reported
    BindKey(plain, dfStartStop, 8);  // not timer-bound: not reported
    BindKey(plain, dfSkip, 9);
    tDevice& timer = set.AddGauge(itRS232, "Opto Duplex");
    timer.Binding(dfAnforder).Fkt = affTimerOrButton;
    BindKey(timer, dfStartStop, 10);
    BindKey(timer, dfNullen, 11);
    BindKey(timer, dfPreset, 17);  // no such key
    tDevice& sw = set.AddFtdiSwitch("FT1");
    BindKey(sw, dfAnforder, 12);  // a switch has no keys
    tDevice& maxMin = set.AddGauge(itFTD2USB, "YJ-W3", "Brakenol 3485BR (Touch)");
    BindKey(maxMin, dfStop, 13);
    BindKey(maxMin, dfMaxMin, 14);
    BindSwitch(maxMin, dfAnforder, "FT1");

    tHookBinding hook("/opt/quorix", poster, false, Loader());
    hook.InstallZorvHook();
    // Drops the install calls so only those of the activation are compared.
    log.calls.clear();
    hook.ActivateZorvHookTasten(set);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"deactivate", "5", "9", "10", "11", "13", "14"}));
}

// A bare file name is not looked up along any search path, so it fails like a missing absolute
// path, and both leave a reason.
TEST(HookLibraryLoader, MissingLibraryGivesTheReason) {
    std::string error;
    EXPECT_EQ(LoadHookLibrary("/nonexistent/ZorvFxHook.so", error), nullptr);
    EXPECT_FALSE(error.empty());
    error.clear();
    EXPECT_EQ(LoadHookLibrary("ZorvFxHook.so", error), nullptr);  // never searched for
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace quorix::test
