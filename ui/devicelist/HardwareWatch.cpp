#include "ui/devicelist/HardwareWatch.h"

#include <QEvent>
#include <QSocketNotifier>

#include <algorithm>

#include "platform/hotplug/HotplugMonitor.h"

namespace quorix {

bool HardwareWatch::tick(const WatchTickInput& in) {
    if (in.noSrch || !in.autoRefresh) return false;
    seen_ = in.now;
    blueDatTestCnt_ = in.now.blueDat == built_.blueDat ? 0 : blueDatTestCnt_ + 1;
    const bool change = in.now.ant != built_.ant || in.now.ft != built_.ft ||
                        (in.now.blueDat != built_.blueDat && blueDatTestCnt_ > 3) || devicesChanged_;
    if (!change) return false;
    if (in.threadsSuspended || !in.doSrchDevices) {
        devicesChanged_ = true;
        return false;
    }
    devicesChanged_ = false;
    return true;
}

void HardwareWatch::rebuilt(std::vector<std::string>* changes) {
    const auto note = [&](const char* what, int from, int to) {
        if (changes && from != to)
            changes->push_back(std::string(what) + std::to_string(from) + " > " + std::to_string(to));
    };
    note("FT-Devices: ", built_.ft, seen_.ft);
    note("Tarvoplugs: ", built_.ant, seen_.ant);
    note("BlueDat Receivers: ", built_.blueDat, seen_.blueDat);
    built_ = seen_;
    blueDatTestCnt_ = 0;
}

HotplugSource HotplugSource::System() {
    auto monitor = std::make_shared<tHotplugMonitor>();
    if (!monitor->valid()) return {};
    tHotplugMonitor* m = monitor.get();
    return {m->fd(), [m] { return m->drain(); }, monitor};
}

HardwareWatchTimer::HardwareWatchTimer(QObject* parent, HotplugSource source)
    : QObject(parent), source_(std::move(source)) {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(fast_);
    connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
    blink_.setOnBeat([this] { Q_EMIT blink(); });
    if (source_.fd >= 0 && source_.drain) {
        notifier_ = new QSocketNotifier(source_.fd, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, [this] { hotplug(); });
    }
}

HardwareWatchTimer::~HardwareWatchTimer() = default;

void HardwareWatchTimer::setInterval(int ms) {
    fast_ = std::chrono::milliseconds(ms);
    timer_.setInterval(fast_);
}

void HardwareWatchTimer::start() {
    active_ = true;
    followBlinkClock();
    enterBurst();
}

void HardwareWatchTimer::stop() {
    active_ = false;
    timer_.stop();
    followBlinkClock();
}

void HardwareWatchTimer::setLamp(QWidget* lamp) {
    if (lamp_) lamp_->removeEventFilter(this);
    lamp_ = lamp;
    if (lamp_) lamp_->installEventFilter(this);
    lampShown_ = !lamp_ || lamp_->isVisible();
    followBlinkClock();
}

bool HardwareWatchTimer::eventFilter(QObject* watched, QEvent* event) {
    // Show and hide come to the lamp with its window as well, and (from the
    // window system) when the window is minimised and restored.
    if (watched == lamp_ && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
        lampShown_ = event->type() == QEvent::Show;
        followBlinkClock();
    }
    return QObject::eventFilter(watched, event);
}

void HardwareWatchTimer::followBlinkClock() {
    if (active_ && lampShown_)
        blink_.start();
    else
        blink_.stop();
}

void HardwareWatchTimer::scanSoon() {
    if (!active_) return;
    // A burst running on is not restarted: its ticks keep their pace.
    burstEnd_ = std::max(burstEnd_, std::chrono::steady_clock::now() + burst_);
    if (!timer_.isActive()) timer_.start(fast_);
}

void HardwareWatchTimer::enterBurst() {
    burstEnd_ = std::chrono::steady_clock::now() + burst_;
    timer_.start(fast_);
}

void HardwareWatchTimer::tick() {
    // The burst ends before the tick is handed on: a tick may stop or start
    // the timer again (a rebuild does, scanSoon() does), and that start
    // begins a new burst.
    if (hotplugAware() && std::chrono::steady_clock::now() >= burstEnd_) timer_.stop();
    Q_EMIT timeout();
}

void HardwareWatchTimer::hotplug() {
    // Taken while stopped as well, so the events do not pile up.
    const bool change = source_.drain();
    if (change) scanSoon();
}

}  // namespace quorix
