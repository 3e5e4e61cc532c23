#pragma once

// Work a test does from inside the program's main loop, at the moment the
// program is in the state it needs (a wait running, a question shown): the
// main loop polls `when` and runs `inside` once it holds. Polled, not
// signalled: the state is usually reached inside a nested loop of the
// program, where the test has no other hook.

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <utility>

namespace quorix::test {

// `owner` outlives the poll (the timer is its child); `interval` 0 polls at
// every round of the loop.
inline void RunOnceWhen(QObject& owner, std::function<bool()> when, std::function<void()> inside,
                        std::chrono::milliseconds interval = std::chrono::milliseconds(0)) {
    auto* timer = new QTimer(&owner);
    timer->setInterval(interval);
    QObject::connect(timer, &QTimer::timeout, [timer, when = std::move(when), inside = std::move(inside)] {
        if (!when()) return;
        timer->stop();
        timer->deleteLater();
        inside();
    });
    timer->start();
}

}  // namespace quorix::test
