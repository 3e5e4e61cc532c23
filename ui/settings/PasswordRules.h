#pragma once

// The rules of the code-word dialog, without Qt. Locking asks for a new code
// word twice; lifting asks for the current one (or the installation's master
// code word). Whether an entry opens the lock is asked only when the operator
// presses the button, against the stored hash, and every wrong entry closes
// the input for a while that doubles with each further wrong entry, so the
// dialog is no quick way to try code words one after another.
//
// The lock keeps an operator from changing settings by a slip; it is no
// access control (whoever can edit the program INI can lift it).

#include <chrono>
#include <functional>
#include <string_view>

namespace quorix {

class tPasswordRules {
  public:
    static constexpr int kMaxLength = 8;  // characters of a code word
    static constexpr std::chrono::milliseconds kFirstDelay{500};
    static constexpr std::chrono::milliseconds kLongestDelay{8000};

    using OpensLock = std::function<bool(std::string_view entry)>;

    // `activate`: the dialog switches the lock on; else it lifts it.
    tPasswordRules(bool activate, OpensLock opensLock, std::chrono::milliseconds firstDelay = kFirstDelay);

    bool Activate() const { return activate_; }

    // "Aktivieren": a code word that is not empty and typed the same twice.
    static bool ActivateEnabled(std::string_view keyword, std::string_view repeat);
    // "Aufheben": something typed (the check comes on pressing).
    static bool LiftEnabled(std::string_view keyword) { return !keyword.empty(); }

    // The operator pressed "Aufheben": true when the entry opens the lock;
    // otherwise one more failure, and Delay() is the time the input stays
    // closed.
    bool TryLift(std::string_view keyword);
    int Failures() const { return failures_; }
    // No delay before the first failure; then the first delay, doubled with
    // each further failure up to the longest delay.
    std::chrono::milliseconds Delay() const;

  private:
    bool activate_;
    OpensLock opensLock_;
    std::chrono::milliseconds firstDelay_;
    int failures_ = 0;
};

}  // namespace quorix
