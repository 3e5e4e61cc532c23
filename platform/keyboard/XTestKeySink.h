#pragma once

#include <memory>
#include <string>

#include "platform/keyboard/KeySink.h"

namespace quorix {

// Types into whatever window has the keyboard focus on an X display, through
// the XTest extension. Characters are found on the active XKB layout
// (character -> keysym -> keycode and shift level); AltGr levels are reached
// with the layout's level-3 key. A character the layout has no key for is
// reported as such (no key scan), never typed as some other key.
class XTestKeySink final : public KeySink {
  public:
    // Connects to `displayName` (empty: $DISPLAY). Returns nullptr with the
    // reason in `error` when there is no display or it lacks XTest.
    static std::unique_ptr<XTestKeySink> open(const std::string& displayName, std::string& error);
    ~XTestKeySink() override;

    std::optional<KeyStroke> keyScan(char32_t ch) override;
    std::size_t send(std::span<const KeyInput> events) override;

    // Told of every press before it is injected; empty: nobody.
    void setPressObserver(KeyPressObserver observer) { observer_ = std::move(observer); }

  private:
    struct Connection;
    explicit XTestKeySink(std::unique_ptr<Connection> connection);
    // The display went away: nothing is typed or looked up on it any more.
    bool gone();
    std::unique_ptr<Connection> connection_;
    KeyPressObserver observer_;
};

}  // namespace quorix
