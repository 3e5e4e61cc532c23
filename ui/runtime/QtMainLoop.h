#pragma once

#include <map>
#include <memory>

#include "foundation/MainLoop.h"

class QEventLoop;
class QObject;
class QTimer;

namespace quorix {

// The main loop on the Qt event loop of the thread that makes it (the GUI
// thread). Tasks posted from any thread run there in posting order; pumps run
// a nested event loop that always ends at its bound, as a wait of the
// thread's WaitGate (ended at once when the program ends); timers are QTimers.
class QtMainLoop final : public MainLoop {
  public:
    QtMainLoop();
    ~QtMainLoop() override;
    QtMainLoop(const QtMainLoop&) = delete;
    QtMainLoop& operator=(const QtMainLoop&) = delete;

    void post(Task task) override;
    void pumpFor(std::chrono::milliseconds duration) override;
    bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds bound) override;
    bool givingUp() const override;
    TimerId startTimer(std::chrono::milliseconds interval, Task onTick) override;
    void stopTimer(TimerId id) override;

  private:
    class Receiver;
    std::unique_ptr<Receiver> receiver_;
    std::map<TimerId, QTimer*> timers_;  // children of receiver_
    TimerId nextTimerId_ = 1;
    std::function<void(Task)> previousPost_;

    static void giveUpOnEnd(QEventLoop& loop);
};

}  // namespace quorix
