#pragma once

namespace quorix {

// Gives a re-entry flag a value for the guard's life and puts the old value
// back whatever ends the work (an exception included).
class FlagGuard {
  public:
    explicit FlagGuard(bool& flag, bool value = true) : flag_(flag), was_(flag) { flag_ = value; }
    ~FlagGuard() { flag_ = was_; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

  private:
    bool& flag_;
    bool was_;
};

}  // namespace quorix
