#include "engine/HookBinding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "foundation/RecordingPoster.h"
#include "tests/engine/dispatch/DispatchTestSupport.h"

namespace quorix::test {
namespace {

// What the program did with the library, kept beyond the library's life.
struct HookLog {
    std::vector<std::string> calls;
    std::filesystem::path loadedFrom;
    int freed = 0;
};

class FakeHookLibrary final : public tHookLibraryApi {
  public:
    FakeHookLibrary(HookLog& log, bool installs) : log_(log), installs_(installs) {}
    ~FakeHookLibrary() override { ++log_.freed; }
    void* GetHookRecPointer() override {
        log_.calls.push_back("rec");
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

  private:
    HookLog& log_;
    bool installs_;
    int rec_ = 0;
};

class Hook : public ::testing::Test {
  protected:
    tHookLoader Loader(bool loads = true, bool installs = true) {
        return [this, loads, installs](const std::filesystem::path& path,
                                       std::string& error) -> std::unique_ptr<tHookLibraryApi> {
            log.loadedFrom = path;
            if (!loads) {
                error = "no such file";
                return nullptr;
            }
            return std::make_unique<FakeHookLibrary>(log, installs);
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
    EXPECT_EQ(log.calls, (std::vector<std::string>{"rec", "ignore-injected", "install"}));
    hook.InstallZorvHook();  // installed already: nothing
    EXPECT_EQ(log.calls.size(), 3u);

    hook.UnInstallZorvHook();
    EXPECT_FALSE(hook.ZorvFxHookOk());
    EXPECT_EQ(log.calls.back(), "uninstall");
    EXPECT_EQ(log.freed, 1);
}

struct FailureCase {
    const char* name;
    bool noHook;
    bool loads;
    bool installs;
};

class HookFailure : public Hook, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(HookFailure, LeavesTheHookOffAndTheProgramRunning) {
    const FailureCase& c = GetParam();
    tHookBinding hook("/opt/quorix", poster, c.noHook, Loader(c.loads, c.installs));
    hook.InstallZorvHook();
    EXPECT_FALSE(hook.ZorvFxHookOk());
    hook.ActivateZorvHookTasten(set);  // harmless without a hook
    hook.UnInstallZorvHook();
    EXPECT_EQ(std::count(log.calls.begin(), log.calls.end(), "uninstall"), 0);
    if (c.noHook) {
        EXPECT_TRUE(log.loadedFrom.empty());
    }
    if (c.loads && !c.noHook) {
        EXPECT_EQ(log.freed, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, HookFailure,
                         ::testing::Values(FailureCase{"NoHookSwitch", true, true, true},
                                           FailureCase{"LibraryMissing", false, false, true},
                                           FailureCase{"NoDisplay", false, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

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
    log.calls.clear();
    hook.ActivateZorvHookTasten(set);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"deactivate", "5", "9", "10", "11", "13", "14"}));
}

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
