#pragma once

namespace quorix {

// The notification-area icon the main window hides behind with switch AT.
class TrayPlace {
  public:
    virtual ~TrayPlace() = default;

    // A notification area exists; without one the window is minimised the
    // ordinary way instead.
    virtual bool available() const = 0;
    virtual void showIcon() = 0;
    virtual void hideIcon() = 0;
    virtual bool iconVisible() const = 0;
};

}  // namespace quorix
