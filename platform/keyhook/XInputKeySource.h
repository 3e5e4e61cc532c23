#pragma once

#include <memory>
#include <string>
#include <thread>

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

  private:
    struct Connection;
    void run();

    std::string displayName_;
    std::unique_ptr<Connection> connection_;
    Handler handler_;
    int wake_ = -1;  // eventfd that ends the reader
    std::thread reader_;
};

}  // namespace quorix
