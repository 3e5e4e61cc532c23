/*
 * Runs one shared one-second QTimer for every blink. Each BlinkFollower joins the clock on start
 * and leaves on stop, so the timer ticks only while at least one follower is started.
 */
#include "ui/widgets/BlinkClock.h"

#include <QCoreApplication>

namespace quorix {

BlinkClock& BlinkClock::Shared() {
    static QPointer<BlinkClock> clock;
    // The QPointer empties once the application deletes the clock, so a later call makes a new
    // one.
    if (!clock) clock = new BlinkClock(QCoreApplication::instance());
    return *clock;
}

BlinkClock::BlinkClock(QObject* parent) : QObject(parent) {
    timer_.setInterval(kInterval);
    connect(&timer_, &QTimer::timeout, this, &BlinkClock::beat);
}

void BlinkClock::join() {
    if (followers_++ == 0) timer_.start();
}

void BlinkClock::leave() {
    if (followers_ > 0 && --followers_ == 0) timer_.stop();
}

void BlinkFollower::start() {
    if (clock_) return;
    BlinkClock& clock = BlinkClock::Shared();
    clock_ = &clock;
    // The clock is the context, so the lambda's connection ends with the clock.
    connection_ = QObject::connect(&clock, &BlinkClock::beat, &clock, [this] {
        if (onBeat_) onBeat_();
    });
    clock.join();
}

void BlinkFollower::stop() {
    if (!clock_) return;
    QObject::disconnect(connection_);
    clock_->leave();
    clock_ = nullptr;
}

}  // namespace quorix
