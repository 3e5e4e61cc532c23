#include "ui/runtime/QtMainLoop.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <exception>
#include <string>

#include "foundation/DiagLog.h"
#include "ui/runtime/ModalWait.h"
#include "ui/runtime/WaitGate.h"

namespace quorix {
namespace {

QEvent::Type taskEventType() {
    static const int type = QEvent::registerEventType();
    return static_cast<QEvent::Type>(type);
}

class TaskEvent final : public QEvent {
  public:
    explicit TaskEvent(MainLoop::Task task) : QEvent(taskEventType()), task_(std::move(task)) {}
    void run() { task_(); }

  private:
    MainLoop::Task task_;
};

// A task or timer tick must never unwind through Qt's event dispatch, which
// does not survive exceptions; the failure is logged and the loop goes on.
void runGuarded(const MainLoop::Task& task) {
    try {
        task();
    } catch (const std::exception& e) {
        FrmDiag().AddLog(std::string("Main loop task failed: ") + e.what());
    } catch (...) {
        FrmDiag().AddLog("Main loop task failed");
    }
}

}  // namespace

class QtMainLoop::Receiver final : public QObject {
  public:
    bool event(QEvent* e) override {
        if (e->type() != taskEventType()) return QObject::event(e);
        auto* task = static_cast<TaskEvent*>(e);
        runGuarded([task] { task->run(); });
        return true;
    }
};

QtMainLoop::QtMainLoop() : receiver_(std::make_unique<Receiver>()) {
    // What the gate defers runs from this loop once the outermost wait has
    // ended and the event that ended it has returned.
    previousPost_ = WaitGate::main().setPost([this](Task task) { post(std::move(task)); });
    WaitGate::main().setLog([](const std::string& text) { FrmDiag().AddLog(text); });
}

// Deleting the receiver also drops tasks still queued for it.
QtMainLoop::~QtMainLoop() {
    WaitGate::main().setPost(std::move(previousPost_));
}

void QtMainLoop::post(Task task) {
    // postEvent is thread-safe and keeps the order of events of one receiver.
    QCoreApplication::postEvent(receiver_.get(), new TaskEvent(std::move(task)));
}

void QtMainLoop::pumpFor(std::chrono::milliseconds duration) {
    WaitGate& gate = WaitGate::main();
    // The program ends: a pause is over at once.
    if (gate.ending()) return;
    // Language block: MESSAGE
    const WaitGate::Wait wait(gate, "~Eine Aktion läuft noch.", WaitGate::Holds::DeviceSet);
    if (gate.windowEventsHeld()) {
        DeliverPostedUntil({}, duration);
        return;
    }
    if (duration.count() <= 0) {
        // wait-gate: inside the Wait above
        QCoreApplication::processEvents();
        return;
    }
    // wait-gate: inside the Wait above, quit at the end's give-up
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    giveUpOnEnd(loop);
    loop.exec();  // wait-gate: inside the Wait above
}

bool QtMainLoop::pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds bound) {
    if (done()) return true;
    // Kept to its condition and bound also when the program ends: most such
    // waits are for threads to leave what is about to be freed. A wait that
    // may give up early asks givingUp() in its condition.
    // Language block: MESSAGE
    const WaitGate::Wait wait(WaitGate::main(), "~Eine Aktion läuft noch.", WaitGate::Holds::DeviceSet);
    if (WaitGate::main().windowEventsHeld()) return DeliverPostedUntil(done, bound);
    if (bound.count() <= 0) {
        // wait-gate: inside the Wait above
        QCoreApplication::processEvents();
        return done();
    }
    const QDeadlineTimer deadline(bound.count());
    // wait-gate: inside the Wait above, kept to its condition and bound
    QEventLoop loop;
    QTimer poll;
    // The condition is usually changed by an event handled in this loop; a
    // short poll keeps the pump independent of who changes it.
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || deadline.hasExpired()) loop.quit();
    });
    poll.start();
    loop.exec();  // wait-gate: inside the Wait above
    return done();
}

void QtMainLoop::giveUpOnEnd(QEventLoop& loop) {
    // The end is asked for inside the pause: the gate's give-up cannot
    // reach this loop, a short poll can.
    auto* poll = new QTimer(&loop);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, &loop, [&loop] {
        if (WaitGate::main().ending()) loop.quit();
    });
    poll->start();
}

bool QtMainLoop::givingUp() const {
    return WaitGate::main().ending();
}

MainLoop::TimerId QtMainLoop::startTimer(std::chrono::milliseconds interval, Task onTick) {
    const TimerId id = nextTimerId_++;
    auto* timer = new QTimer(receiver_.get());
    timer->setInterval(interval);
    QObject::connect(timer, &QTimer::timeout, timer, [tick = std::move(onTick)] { runGuarded(tick); });
    timer->start();
    timers_[id] = timer;
    return id;
}

void QtMainLoop::stopTimer(TimerId id) {
    const auto it = timers_.find(id);
    if (it == timers_.end()) return;
    it->second->stop();
    // A tick may stop its own timer: the QTimer goes once its signal returned.
    it->second->deleteLater();
    timers_.erase(it);
}

}  // namespace quorix
