#pragma once

#include <QEvent>

#include "foundation/MessagePoster.h"

namespace quorix {

// A posted window message on its way to the main window.
class WindowMessageEvent final : public QEvent {
  public:
    explicit WindowMessageEvent(WindowMessage message) : QEvent(eventType()), message_(std::move(message)) {}

    const WindowMessage& message() const { return message_; }

    static QEvent::Type eventType() {
        static const int type = QEvent::registerEventType();
        return static_cast<QEvent::Type>(type);
    }

  private:
    WindowMessage message_;
};

}  // namespace quorix
