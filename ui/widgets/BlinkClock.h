#pragma once

// The one beat a second that everything on screen that blinks follows.

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>

namespace quorix {

// Each blink of the program (the main window's "double-click here" hint, the
// device list's USB lamp) toggles once a second. On timers of their own each
// would wake the main thread once a second, and every wake-up of an idle
// program costs the station's computer something all day long; on this one
// clock they share the wake-up. With nothing following it, it does not tick.
// Main thread only.
class BlinkClock final : public QObject {
    Q_OBJECT

  public:
    static constexpr std::chrono::milliseconds kInterval{1000};

    // The program's clock, made on first use as a child of the application
    // object (so it goes with it).
    static BlinkClock& Shared();

    // Whether it ticks now (someone follows it).
    bool running() const { return timer_.isActive(); }
    int followers() const { return followers_; }

  Q_SIGNALS:
    void beat();

  private:
    friend class BlinkFollower;
    explicit BlinkClock(QObject* parent);
    void join();
    void leave();

    QTimer timer_;
    int followers_ = 0;
};

// One blink on the shared clock, with the calls of the QTimer it stands in
// for: while started, onBeat runs on each beat.
class BlinkFollower {
  public:
    BlinkFollower() = default;
    explicit BlinkFollower(std::function<void()> onBeat) : onBeat_(std::move(onBeat)) {}
    ~BlinkFollower() { stop(); }
    BlinkFollower(const BlinkFollower&) = delete;
    BlinkFollower& operator=(const BlinkFollower&) = delete;

    void setOnBeat(std::function<void()> onBeat) { onBeat_ = std::move(onBeat); }
    void start();
    void stop();
    bool isActive() const { return clock_ != nullptr; }

  private:
    std::function<void()> onBeat_;
    QPointer<BlinkClock> clock_;
    QMetaObject::Connection connection_;
};

}  // namespace quorix
