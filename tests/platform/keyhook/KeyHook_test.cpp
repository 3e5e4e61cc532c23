#include "platform/keyhook/KeyHook.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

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

    void press(std::uint16_t vk, bool injected = false) { handler_(vk, true, injected); }
    void release(std::uint16_t vk) { handler_(vk, false, false); }
    void tap(std::uint16_t vk, bool injected = false) {
        press(vk, injected);
        release(vk);
    }

  private:
    bool startable_;
    Handler handler_;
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
    KeyHook hook;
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

// A source thread delivering keys while the host changes the activation
// list and finally uninstalls: no report after uninstall, no data race.
TEST(KeyHookThreads, ReaderThreadAndHostDoNotRace) {
    class ThreadSource final : public KeyEventSource {
      public:
        bool start(Handler handler) override {
            handler_ = std::move(handler);
            thread_ = std::thread([this] {
                for (int i = 0; !stop_; ++i) {
                    handler_(static_cast<std::uint16_t>(VK_F1 + i % 12), true, false);
                    handler_(static_cast<std::uint16_t>(VK_F1 + i % 12), false, false);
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
