#pragma once

#include <array>
#include <atomic>
#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/keyhook/KeyEventSource.h"

namespace quorix {

// The system-wide watch for the request keys: reports a press of an
// activated request key as WM_WINKEY with its virtual key. Keys that are not
// activated are neither reported nor kept anywhere. A held key's repeats are
// dropped: one press, one report.
class KeyHook {
  public:
    using Post = std::function<void(std::uint32_t msg, std::int32_t wParam, std::int32_t lParam)>;

    // The virtual keys of request keys 1 to 16.
    static constexpr std::array<std::uint16_t, 16> kRequestKeys{112, 113, 114, 115, 116, 117, 118, 119,
                                                                120, 121, 122, 123, 33,  34,  37,  39};

    ~KeyHook();

    // Starts `source`, reporting through `post`. A hook already running is
    // stopped first. False (and nothing running) when the source cannot start.
    bool install(std::unique_ptr<KeyEventSource> source, Post post);
    // Stops reporting; `post` is not called after this returns.
    void uninstall();
    bool installed() const;

    void deactivateAll() { active_ = 0; }
    // Request key 1 to 16; other indexes are ignored. Twice is harmless.
    void activate(int index);
    std::uint16_t activeMask() const { return active_; }

    // Keys typed through XTest (our own keyboard output) are not reported.
    void ignoreInjected(bool ignore) { ignoreInjected_ = ignore; }

    // A key event from the source's thread.
    void onKey(std::uint16_t vk, bool pressed, bool injected);

  private:
    mutable std::mutex mutex_;  // install/uninstall
    std::unique_ptr<KeyEventSource> source_;
    Post post_;
    std::atomic<std::uint16_t> active_{0};
    std::atomic<bool> ignoreInjected_{false};
    std::bitset<16> down_;  // request keys held down; source thread only
};

}  // namespace quorix
