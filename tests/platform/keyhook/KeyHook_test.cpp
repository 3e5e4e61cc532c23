#include "platform/keyhook/KeyHook.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "foundation/RecordingPoster.h"
#include "foundation/WindowMessages.h"
#include "platform/keyboard/VirtualKeys.h"

namespace quorix {
namespace {

// Stands in for the X server: the test pushes key events as the reader
// thread would.
class FakeKeySource final : public KeyEventSource {
  public:
    explicit FakeKeySource(bool startable = true) : startable_(startable) {}
    bool start(Handler handler) override {
        if (!startable_) return false;
        handler_ = std::move(handler);
        return true;
    }
    void stop() override { handler_ = nullptr; }

    // The key's platform code is made from its virtual key, as a keycode
    // would name it.
    static std::uint32_t codeOf(std::uint16_t vk) { return 1000u + vk; }
    void press(std::uint16_t vk, bool injected = false) {
        down_.insert(vk);
        handler_(vk, true, injected, codeOf(vk));
    }
    void release(std::uint16_t vk, bool injected = false) {
        down_.erase(vk);
        handler_(vk, false, injected, codeOf(vk));
    }
    void tap(std::uint16_t vk, bool injected = false) {
        press(vk, injected);
        release(vk, injected);
    }
    // The key goes up without its release reaching the hook.
    void releaseUnseen(std::uint16_t vk) { down_.erase(vk); }

    // Answers at once as a wait would end: released, or the bound run out.
    bool waitKeysReleased(std::chrono::milliseconds bound) override {
        waits.push_back(bound);
        return down_.empty();
    }
    // The bound of every wait asked for, in order.
    std::vector<std::chrono::milliseconds> waits;

  private:
    bool startable_;
    Handler handler_;
    std::set<std::uint16_t> down_;
};

class KeyHookTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto source = std::make_unique<FakeKeySource>();
        keys = source.get();
        ASSERT_TRUE(hook.install(std::move(source), [this](std::uint32_t msg, std::int32_t w,
                                                           std::int32_t l) { poster.post(msg, w, l); }));
    }

    std::vector<std::int32_t> reportedKeys() const {
        std::vector<std::int32_t> out;
        for (const auto& m : poster.messagesOf(WM_WINKEY)) out.push_back(m.wParam);
        return out;
    }

    RecordingPoster poster;
    std::chrono::steady_clock::time_point now{};
    KeyHook hook{[this] { return now; }};
    FakeKeySource* keys = nullptr;
};

// Every request key reports its own virtual key once activated, and only then.
TEST_F(KeyHookTest, ActivatedRequestKeysReportTheirVirtualKey) {
    const std::pair<int, std::uint16_t> requestKeys[] = {
        {1, VK_F1},    {5, VK_F1 + 4}, {12, VK_F12},   {13, VK_PRIOR},
        {14, VK_NEXT}, {15, VK_LEFT},  {16, VK_RIGHT},
    };
    for (const auto& [index, vk] : requestKeys) {
        SCOPED_TRACE(index);
        poster.clear();
        hook.deactivateAll();
        keys->tap(vk);
        EXPECT_TRUE(reportedKeys().empty()) << "not activated";
        hook.activate(index);
        keys->tap(vk);
        EXPECT_EQ(reportedKeys(), std::vector<std::int32_t>{vk});
        EXPECT_EQ(poster.messages().front().lParam, 0);
    }
}

TEST_F(KeyHookTest, OtherKeysAreNeverReported) {
    for (int i = 1; i <= 16; ++i) hook.activate(i);
    for (const std::uint16_t vk : {std::uint16_t('A'), VK_RETURN, VK_UP, VK_DOWN, std::uint16_t(VK_F1 + 12),
                                   VK_SHIFT, std::uint16_t(0)})
        keys->tap(vk);
    EXPECT_TRUE(reportedKeys().empty());
}

TEST_F(KeyHookTest, ActivationListIsReplacedAsAWhole) {
    hook.activate(5);
    hook.activate(5);
    hook.activate(0);
    hook.activate(17);
    hook.activate(-1);
    EXPECT_EQ(hook.activeMask(), 1u << 4) << "twice is harmless; out-of-range indexes are ignored";
    keys->tap(VK_F1 + 4);
    EXPECT_EQ(reportedKeys().size(), 1u);
    hook.deactivateAll();
    hook.activate(6);
    keys->tap(VK_F1 + 4);
    keys->tap(VK_F1 + 5);
    EXPECT_EQ(reportedKeys(), (std::vector<std::int32_t>{VK_F1 + 4, VK_F1 + 5}));
}

TEST_F(KeyHookTest, HeldKeyReportsOnce) {
    hook.activate(5);
    keys->press(VK_F1 + 4);
    keys->press(VK_F1 + 4);
    keys->press(VK_F1 + 4);
    keys->release(VK_F1 + 4);
    keys->press(VK_F1 + 4);
    EXPECT_EQ(reportedKeys().size(), 2u);
}

// A request key held past the wait's bound: the wait ran out once, and the
// further values of the same press are refused at once instead of each
// holding the windows for the bound again. The key let go ends the press:
// the next press gets its own wait.
TEST_F(KeyHookTest, AWaitThatRanOutHoldsForTheRestOfThatPress) {
    using std::chrono::milliseconds;
    hook.activate(5);
    const milliseconds bound(2000);
    const milliseconds none(0);
    keys->press(VK_F1 + 4);
    EXPECT_FALSE(hook.waitKeysReleased(bound));
    EXPECT_FALSE(hook.waitKeysReleased(bound));
    // A held key repeats as presses: still the same press.
    keys->press(VK_F1 + 4);
    EXPECT_FALSE(hook.waitKeysReleased(bound));
    EXPECT_EQ(keys->waits, (std::vector<milliseconds>{bound, none, none}));

    // Let go: the next value waits as usual (and needs not, the key is up).
    keys->release(VK_F1 + 4);
    keys->waits.clear();
    EXPECT_TRUE(hook.waitKeysReleased(bound));
    // A new press waits its bound again; a second key held beside the
    // first keeps the press going when the first goes up.
    keys->press(VK_F1 + 4);
    EXPECT_FALSE(hook.waitKeysReleased(bound));
    keys->press(VK_F1 + 5);
    keys->release(VK_F1 + 4);
    EXPECT_FALSE(hook.waitKeysReleased(bound));
    EXPECT_EQ(keys->waits, (std::vector<milliseconds>{bound, bound, none}));

    // The key went up without the hook seeing its release: asked, it is up,
    // and the value goes.
    keys->releaseUnseen(VK_F1 + 5);
    EXPECT_TRUE(hook.waitKeysReleased(bound));
}

TEST_F(KeyHookTest, InjectedKeysAreIgnoredOnlyWhenAsked) {
    hook.activate(5);
    keys->tap(VK_F1 + 4, true);
    EXPECT_EQ(reportedKeys().size(), 1u);
    hook.ignoreInjected(true);
    keys->tap(VK_F1 + 4, true);
    EXPECT_EQ(reportedKeys().size(), 1u);
    keys->tap(VK_F1 + 4, false);
    EXPECT_EQ(reportedKeys().size(), 2u) << "a person's key still counts";
}

// Another program's injected press (a test tool, a remote session) counts
// like a person's; the program's own announced press does not, once.
TEST_F(KeyHookTest, OnlyTheProgramsOwnInjectedPressIsDropped) {
    const std::uint16_t f5 = VK_F1 + 4;
    hook.activate(5);
    struct Step {
        const char* name;
        std::vector<std::uint16_t> announced;  // keys announced before the tap
        bool injected;
        std::chrono::milliseconds after;  // time passed after announcing
        std::size_t reports;              // reports of the tap
    };
    using std::chrono::milliseconds;
    const Step steps[] = {
        {"another program's press", {}, true, milliseconds(0), 1},
        {"own press", {f5}, true, milliseconds(0), 0},
        {"own press late but alive", {f5}, true, milliseconds(1999), 0},
        {"announced press never came", {f5}, true, milliseconds(2000), 1},
        {"another key announced", {VK_F1 + 5}, true, milliseconds(0), 1},
        {"a person's key is no echo", {f5}, false, milliseconds(0), 1},
        {"own character keys do not hide it", {'A', 'B', VK_RETURN}, true, milliseconds(0), 1},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        poster.clear();
        for (const auto vk : step.announced) hook.expectOwnKey(FakeKeySource::codeOf(vk));
        now += step.after;
        for (const auto vk : step.announced)
            if (vk != f5) keys->tap(vk, true);  // the echoes of the other typed keys
        keys->tap(f5, step.injected);
        EXPECT_EQ(reportedKeys().size(), step.reports);
        // The echo of a person's key stays for the program's press still on its way.
        if (!step.injected) keys->tap(f5, true);
        EXPECT_EQ(hook.pendingOwnKeys(), 0u) << "every announcement used up or expired";
        now += std::chrono::seconds(10);
    }
}

TEST_F(KeyHookTest, EachAnnouncementHidesOnePress) {
    const std::uint16_t f5 = VK_F1 + 4;
    hook.activate(5);
    hook.expectOwnKey(FakeKeySource::codeOf(f5));
    hook.expectOwnKey(FakeKeySource::codeOf(f5));
    for (int i = 0; i < 3; ++i) keys->tap(f5, true);
    EXPECT_EQ(reportedKeys().size(), 1u);
}

TEST_F(KeyHookTest, AnnouncementsAreBounded) {
    const std::uint16_t f5 = VK_F1 + 4;
    hook.activate(5);
    hook.expectOwnKey(FakeKeySource::codeOf(f5));  // the oldest: pushed out
    for (std::size_t i = 0; i < KeyHook::kMaxEchoes; ++i) hook.expectOwnKey(FakeKeySource::codeOf('A'));
    EXPECT_EQ(hook.pendingOwnKeys(), KeyHook::kMaxEchoes);
    keys->tap(f5, true);
    EXPECT_EQ(reportedKeys().size(), 1u);
    now += KeyHook::kEchoLife;
    EXPECT_EQ(hook.pendingOwnKeys(), 0u);
}

TEST_F(KeyHookTest, IgnoringEveryInjectedKeyStillWorksBesideAnnouncements) {
    const std::uint16_t f5 = VK_F1 + 4;
    hook.activate(5);
    hook.ignoreInjected(true);
    keys->tap(f5, true);
    hook.expectOwnKey(FakeKeySource::codeOf(f5));
    keys->tap(f5, true);
    EXPECT_TRUE(reportedKeys().empty());
    EXPECT_EQ(hook.pendingOwnKeys(), 0u);
}

TEST_F(KeyHookTest, UninstallStopsReporting) {
    hook.activate(5);
    EXPECT_TRUE(hook.installed());
    hook.uninstall();
    EXPECT_FALSE(hook.installed());
    hook.uninstall();
    EXPECT_TRUE(reportedKeys().empty());
}

TEST(KeyHookInstall, SourceThatCannotStartLeavesTheHookOff) {
    KeyHook hook;
    EXPECT_FALSE(hook.install(std::make_unique<FakeKeySource>(false),
                              [](std::uint32_t, std::int32_t, std::int32_t) {}));
    EXPECT_FALSE(hook.installed());
}

// The typing thread waits in the source (a lend, a held key's release)
// without holding the hook: the host changes the activation and uninstalls
// meanwhile, and the waiting source stays alive until its wait is over.
TEST(KeyHookThreads, AWaitInTheSourceHoldsNeitherTheHookNorTheUninstall) {
    class WaitingSource final : public KeyEventSource {
      public:
        bool start(Handler) override { return true; }
        void stop() override {}
        void lendKey(std::uint32_t) override { wait(); }
        bool waitKeysReleased(std::chrono::milliseconds) override {
            wait();
            return false;
        }
        void open() {
            std::lock_guard lock(mutex_);
            open_ = true;
            changed_.notify_all();
        }
        bool waiting() {
            std::unique_lock lock(mutex_);
            return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return waiting_; });
        }

      private:
        void wait() {
            std::unique_lock lock(mutex_);
            waiting_ = true;
            changed_.notify_all();
            changed_.wait(lock, [&] { return open_; });
            waiting_ = false;
        }
        std::mutex mutex_;
        std::condition_variable changed_;
        bool waiting_ = false;
        bool open_ = false;
    };
    struct Case {
        const char* name;
        std::function<void(KeyHook&)> wait;
    };
    const Case cases[] = {
        {"lend", [](KeyHook& hook) { hook.expectOwnKey(116); }},
        {"held key", [](KeyHook& hook) { EXPECT_FALSE(hook.waitKeysReleased(std::chrono::seconds(2))); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyHook hook;
        auto source = std::make_unique<WaitingSource>();
        WaitingSource& waiting = *source;
        ASSERT_TRUE(hook.install(std::move(source), [](std::uint32_t, std::int32_t, std::int32_t) {}));
        std::thread typing([&] { c.wait(hook); });
        ASSERT_TRUE(waiting.waiting());
        auto host = std::async(std::launch::async, [&] {
            hook.activate(5);
            hook.deactivateAll();
            hook.uninstall();
        });
        const bool returned = host.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        waiting.open();
        typing.join();
        host.wait();
        EXPECT_TRUE(returned) << "the host waited for the typing thread's wait";
        EXPECT_FALSE(hook.installed());
        EXPECT_TRUE(hook.waitKeysReleased(std::chrono::seconds(2))) << "no hook, no held key";
    }
}

// A source thread delivering keys while the host changes the activation
// list and finally uninstalls: no report after uninstall, no data race.
TEST(KeyHookThreads, ReaderThreadAndHostDoNotRace) {
    class ThreadSource final : public KeyEventSource {
      public:
        bool start(Handler handler) override {
            handler_ = std::move(handler);
            thread_ = std::thread([this] {
                for (int i = 0; !stop_; ++i) {
                    const auto vk = static_cast<std::uint16_t>(VK_F1 + i % 12);
                    handler_(vk, true, i % 2 == 0, vk);
                    handler_(vk, false, i % 2 == 0, vk);
                    if (i % 64 == 0) std::this_thread::yield();
                }
            });
            return true;
        }
        void stop() override {
            stop_ = true;
            thread_.join();
        }

      private:
        Handler handler_;
        std::atomic<bool> stop_{false};
        std::thread thread_;
    };
    RecordingPoster poster;
    KeyHook hook;
    std::atomic<bool> uninstalled{false};
    std::atomic<int> lateReports{0};
    ASSERT_TRUE(hook.install(std::make_unique<ThreadSource>(),
                             [&](std::uint32_t msg, std::int32_t w, std::int32_t l) {
                                 if (uninstalled) ++lateReports;
                                 poster.post(msg, w, l);
                             }));
    for (int round = 0; round < 200; ++round) {
        // The typing thread announces its own presses meanwhile.
        hook.expectOwnKey(static_cast<std::uint32_t>(VK_F1 + round % 12));
        hook.deactivateAll();
        for (int i = 1; i <= round % 17; ++i) hook.activate(i);
    }
    hook.activate(1);
    EXPECT_TRUE(poster.waitForMsg(WM_WINKEY, std::chrono::seconds(10)));
    hook.uninstall();
    uninstalled = true;
    EXPECT_EQ(lateReports, 0);
}

}  // namespace
}  // namespace quorix
