#pragma once

#include <memory>

namespace quorix {

class XTestKeySink;

// The keyboard output types into the focused window of the X display the
// program runs on; without one (another platform plugin, no XTest) values
// bound to the keyboard report that they could not be typed. Lives as long
// as the program may type.
class KeyboardOutputSink {
  public:
    KeyboardOutputSink();
    ~KeyboardOutputSink();
    KeyboardOutputSink(const KeyboardOutputSink&) = delete;
    KeyboardOutputSink& operator=(const KeyboardOutputSink&) = delete;

  private:
    std::unique_ptr<XTestKeySink> sink_;
};

}  // namespace quorix
