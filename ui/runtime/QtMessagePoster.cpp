#include "ui/runtime/QtMessagePoster.h"

#include <QCoreApplication>

#include "ui/runtime/WindowMessageEvent.h"

namespace quorix {

void QtMessagePoster::post(WindowMessage message) {
    // Held across postEvent so detach() cannot complete while a post to the
    // receiver is under way.
    std::lock_guard lock(mutex_);
    if (!receiver_) return;
    QCoreApplication::postEvent(receiver_, new WindowMessageEvent(std::move(message)));
}

void QtMessagePoster::detach() {
    std::lock_guard lock(mutex_);
    receiver_ = nullptr;
}

}  // namespace quorix
