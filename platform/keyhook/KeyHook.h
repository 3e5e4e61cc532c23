#pragma once

#include <array>
#include <atomic>
#include <bitset>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/keyhook/KeyEventSource.h"

namespace quorix {

// The system-wide watch for the request keys: reports a press of an
// activated request key as WM_WINKEY with its virtual key. Keys that are not
// activated are neither reported nor kept anywhere. A held key's repeats are
// dropped: one press, one report.
//
// Keys the program types itself come back through the X server as injected
// presses like any other program's (a test tool, a remote session, an
// on-screen keyboard). The program announces each press it is about to
// inject (expectOwnKey); the matching injected press is its own echo and is
// not reported. Any other injected press counts as the operator's.
class KeyHook {
  public:
    using Post = std::function<void(std::uint32_t msg, std::int32_t wParam, std::int32_t lParam)>;
    using Now = std::function<std::chrono::steady_clock::time_point()>;

    // How long an announced press waits for its echo: the server delivers it
    // within milliseconds; one that never arrives (the injection failed) must
    // not hide a later press of that key for long.
    static constexpr std::chrono::milliseconds kEchoLife{2000};
    // Announced presses kept at most; the oldest goes first. Typing a long
    // text announces a press per character faster than echoes may arrive.
    static constexpr std::size_t kMaxEchoes = 256;

    // The virtual keys of request keys 1 to 16.
    static constexpr std::array<std::uint16_t, 16> kRequestKeys{112, 113, 114, 115, 116, 117, 118, 119,
                                                                120, 121, 122, 123, 33,  34,  37,  39};

    // `now` is the clock the echoes expire on (tests pass a fake one).
    explicit KeyHook(Now now = &std::chrono::steady_clock::now);
    ~KeyHook();

    // Starts `source`, reporting through `post`. A hook already running is
    // stopped first. False (and nothing running) when the source cannot start.
    bool install(std::unique_ptr<KeyEventSource> source, Post post);
    // Stops reporting; `post` is not called after this returns.
    void uninstall();
    bool installed() const;

    // Every key off: the hook is suspended, and the keys it took from the
    // focused application are given back.
    void deactivateAll();
    // Request key 1 to 16; other indexes are ignored. Twice is harmless.
    // An activated key is taken from the focused application while the hook
    // runs (see KeyEventSource::takeKeys); a key another program holds is
    // still reported, and said once through `post` as
    // kQuorixHookKeyRefusedMessage with its virtual key.
    void activate(int index);
    std::uint16_t activeMask() const { return active_; }

    // No injected key is reported at all (the coarse form, for a host that
    // cannot announce its own presses).
    void ignoreInjected(bool ignore) { ignoreInjected_ = ignore; }
    // The program is about to inject a press of the key with platform code
    // `code`. Any thread.
    void expectOwnKey(std::uint32_t code);
    // Announced presses whose echo has not arrived yet (and not expired).
    std::size_t pendingOwnKeys();
    // Waits until no key the hook took is held down, at most `bound`; false
    // when one still is (a keystroke would go to its grab). True without a
    // running hook. A wait that ran out holds for the rest of that press:
    // until every request key is up, later calls answer at once (the values
    // of one long press would each hold the windows for the whole bound).
    // Not on the source's thread; the hook's lock is not held while waiting.
    bool waitKeysReleased(std::chrono::milliseconds bound);

    // A key event from the source's thread.
    void onKey(std::uint16_t vk, bool pressed, bool injected, std::uint32_t code);

  private:
    std::shared_ptr<KeyEventSource> runningSource() const;
    // Hands the activated keys to the source; mutex_ held.
    void takeActiveKeys();

    struct Echo {
        std::uint32_t code;
        std::chrono::steady_clock::time_point expires;
    };
    // True (and the announcement used up) when an injected press of `code`
    // was announced by the program.
    bool takeOwnEcho(std::uint32_t code);
    void dropExpired(std::chrono::steady_clock::time_point now);  // echoMutex_ held

    mutable std::mutex mutex_;  // install/uninstall
    // Shared with a caller that waits on it outside the lock (a lend, the
    // wait for a held key), so an uninstall meanwhile neither waits for it
    // nor frees the source under it.
    std::shared_ptr<KeyEventSource> source_;
    Post post_;
    std::atomic<std::uint16_t> active_{0};
    std::atomic<bool> ignoreInjected_{false};
    std::bitset<16> down_;  // request keys held down; source thread only
    // Presses ended: counted each time the last request key held goes up.
    std::atomic<std::uint64_t> pressesEnded_{0};
    // The count during which a wait for the release ran out; kNoPress: none.
    static constexpr std::uint64_t kNoPress = ~std::uint64_t{0};
    std::atomic<std::uint64_t> ranOutIn_{kNoPress};
    Now now_;
    std::mutex echoMutex_;      // the typing thread announces, the source thread takes
    std::vector<Echo> echoes_;  // oldest first
};

}  // namespace quorix
