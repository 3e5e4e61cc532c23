#pragma once

#include <chrono>
#include <memory>
#include <string>

namespace quorix::test {

// A small window of the test on an X display that takes the keyboard focus
// and records every key typed into it: characters as themselves, other keys
// by their X name in angle brackets ("<Return>", "<F5>").
class TypingWindow {
  public:
    explicit TypingWindow(const std::string& display);
    ~TypingWindow();
    TypingWindow(const TypingWindow&) = delete;
    TypingWindow& operator=(const TypingWindow&) = delete;

    bool ok() const;
    // The window's id in decimal, as xdotool prints it.
    std::string id() const;
    // Takes the focus (again): another program's window may have taken it.
    void focus();
    // Reads the keys that arrive until `until` holds for what was typed so
    // far, at most `bound`.
    template <typename Pred>
    const std::string& readUntil(Pred until, std::chrono::milliseconds bound) {
        const auto end = std::chrono::steady_clock::now() + bound;
        while (!until(typed_) && std::chrono::steady_clock::now() < end)
            readFor(std::chrono::milliseconds(50));
        return typed_;
    }
    const std::string& typed() const { return typed_; }

  private:
    void readFor(std::chrono::milliseconds duration);

    struct X;
    std::unique_ptr<X> x_;
    std::string typed_;
};

}  // namespace quorix::test
