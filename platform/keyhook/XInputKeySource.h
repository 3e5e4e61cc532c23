#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/keyhook/KeyEventSource.h"

namespace quorix {

// Key events of the whole X display: XInput2 raw key events selected on the
// root window, so presses are seen whichever application has the focus. Each
// key is named by the virtual key of its unshifted keysym. Reads on a thread
// of its own with its own display connection.
class XInputKeySource final : public KeyEventSource {
  public:
    // `displayName` empty: $DISPLAY.
    explicit XInputKeySource(std::string displayName = {});
    ~XInputKeySource() override;

    bool start(Handler handler) override;
    void stop() override;
    // Passive grabs of exactly these keys on the root window (with and
    // without Caps Lock and Num Lock), made by the reader thread; stop()
    // releases them.
    void takeKeys(std::vector<std::uint16_t> vks, Refused refused) override;
    void lendKey(std::uint32_t keycode) override;
    bool waitKeysReleased(std::chrono::milliseconds bound) override;

    // Test tooling: called on the reader thread while the source holds its
    // short grab of a key that tells whether another program holds it. Set
    // before start().
    void onHoldCheck(std::function<void(std::uint32_t keycode)> observer) {
        holdCheckObserver_ = std::move(observer);
    }

  private:
    struct Connection;
    void run();
    void applyTakenKeys();                               // reader thread
    void takeBackLent(std::uint32_t keycode);            // reader thread
    void noteHeld(std::uint32_t keycode, bool pressed);  // reader thread

    std::string displayName_;
    std::unique_ptr<Connection> connection_;
    Handler handler_;
    int wake_ = -1;    // eventfd that ends the reader
    int retake_ = -1;  // eventfd: the keys to take changed; takeMutex_
    std::thread reader_;
    std::mutex takeMutex_;
    std::vector<std::uint16_t> wanted_;   // takeMutex_
    Refused refused_;                     // takeMutex_
    std::set<std::uint32_t> takenCodes_;  // takeMutex_: what the reader holds
    std::set<std::uint32_t> lent_;        // takeMutex_: given back until released
    std::set<std::uint32_t> held_;        // takeMutex_: taken keys pressed, not yet released
    std::uint64_t lendRequested_ = 0;     // takeMutex_
    std::uint64_t lendApplied_ = 0;       // takeMutex_
    std::uint64_t takeRequested_ = 0;     // takeMutex_: takeKeys calls
    std::uint64_t takeApplied_ = 0;       // takeMutex_: of them made
    std::condition_variable lendDone_;    // a lend or take made, a held key released, the stop
    std::function<void(std::uint32_t)> holdCheckObserver_;
};

}  // namespace quorix
