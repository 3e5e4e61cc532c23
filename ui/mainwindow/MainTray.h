#pragma once

#include <functional>
#include <memory>

#include "ui/runtime/TrayPlace.h"

class QWidget;

namespace quorix {

class MessagePoster;

// The main window in the notification area: hidden with the program's logo
// in the tray, and back from it. A left click on the icon reaches the
// window as its tray message.
class MainTray {
  public:
    MainTray(QWidget& window, MessagePoster& poster);
    ~MainTray();
    MainTray(const MainTray&) = delete;
    MainTray& operator=(const MainTray&) = delete;

    // Replaces the real tray icon (tests). Not owned.
    void setPlace(TrayPlace& place) { place_ = &place; }

    // Into the tray; without a notification area the window is minimised
    // the ordinary way, so the operator can still reach it from the task bar.
    void toTray();
    // Out of the tray; `restored` runs once the window shows again.
    void fromTray(const std::function<void()>& restored);
    bool inTray() const { return inTray_; }
    void hideIcon() { place().hideIcon(); }

  private:
    TrayPlace& place();

    QWidget& window_;
    MessagePoster& poster_;
    TrayPlace* place_ = nullptr;
    std::unique_ptr<TrayPlace> ownPlace_;
    bool inTray_ = false;
};

}  // namespace quorix
