#pragma once

#include <mutex>

#include "foundation/MessagePoster.h"

class QObject;

namespace quorix {

// Posts window messages as WindowMessageEvents to a receiver in the GUI
// thread (the main window). Safe from any thread: Qt queues the events of one
// receiver in posting order. After detach() every post is dropped, so a
// worker that outlives the window cannot post to a freed object.
class QtMessagePoster final : public MessagePoster {
  public:
    using MessagePoster::post;

    explicit QtMessagePoster(QObject* receiver) : receiver_(receiver) {}
    ~QtMessagePoster() override { detach(); }
    QtMessagePoster(const QtMessagePoster&) = delete;
    QtMessagePoster& operator=(const QtMessagePoster&) = delete;

    void post(WindowMessage message) override;
    // Call on the GUI thread before the receiver goes.
    void detach();

  private:
    std::mutex mutex_;
    QObject* receiver_;
};

}  // namespace quorix
