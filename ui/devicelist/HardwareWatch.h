#pragma once

// The rules of the device list window's hardware watch, without a timer or
// hardware: each tick is told what is plugged in now and says whether the
// device set must be rebuilt. And the watch's timer (HardwareWatchTimer),
// which ticks only after something may have been plugged in or pulled.

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "ui/widgets/BlinkClock.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QSocketNotifier;

namespace quorix {

// What is plugged in: FTDI cables, ANT sticks, blue-DAT receivers.
struct HardwareCounts {
    int ft = 0;
    int ant = 0;
    int blueDat = 0;
    friend bool operator==(const HardwareCounts&, const HardwareCounts&) = default;
};

struct WatchTickInput {
    HardwareCounts now;
    bool noSrch = false;            // switch NOSRCH: the watch never runs
    bool autoRefresh = true;        // the menu's check mark
    bool threadsSuspended = false;  // the machine is suspending or resuming
    bool doSrchDevices = true;      // no dialog or addition runs
};

class HardwareWatch {
  public:
    // The counts the device set was last built with (start step 2).
    void setBuiltWith(const HardwareCounts& counts) { built_ = counts; }
    const HardwareCounts& builtWith() const { return built_; }

    // One tick: true when the set is to be rebuilt now. A receiver count
    // must differ on four ticks in a row, so a receiver that flickers off
    // and on is no reason to rebuild. A change seen while no rebuild is
    // allowed is kept for the next tick that allows one.
    bool tick(const WatchTickInput& in);
    // The rebuild of the last tick has run; the counts that tick saw are the
    // new reference (not counts read after the rebuild: a stick plugged in
    // meanwhile then differs at the next tick and is built then). Lines for
    // the diagnostic log in `changes`.
    void rebuilt(std::vector<std::string>* changes = nullptr);
    // A rebuild is owed (set after resume, or when a change had to wait).
    void setDevicesChanged() { devicesChanged_ = true; }
    bool devicesChanged() const { return devicesChanged_; }
    int blueDatTestCnt() const { return blueDatTestCnt_; }

  private:
    HardwareCounts built_;
    HardwareCounts seen_;
    int blueDatTestCnt_ = 0;
    bool devicesChanged_ = false;
};

// Where hot-plug events come from: a descriptor that polls readable when
// events wait, and the call that takes them (true: a device was added or
// removed). The default is the system's udev monitor (platform/hotplug).
struct HotplugSource {
    int fd = -1;
    std::function<bool()> drain;
    // Keeps what fd and drain belong to alive.
    std::shared_ptr<void> owner;

    static HotplugSource System();
};

// The hardware watch's timer, in place of a plain QTimer of the same calls:
// every tick scans the buses, which costs the station's computer something
// all day long, while the hardware changes only when someone plugs a cable.
// So it ticks (timeout) at its interval (200 ms) only for a burst after
// start(), after each hot-plug event and after scanSoon(), long enough for
// the rules' four ticks of a receiver count; in between it does not tick at
// all. Without hot-plug events (no udev) nothing tells of a change, so it
// ticks at its interval throughout. The watch lamp has a tick of its own
// (blink, once a second while the timer runs) that scans nothing, on the
// program's blink clock: with the other blinks on screen it costs no wake-up
// of its own, and while its lamp is not on screen (the window closed or
// minimised) it does not follow the clock at all.
class HardwareWatchTimer : public QObject {
    Q_OBJECT

  public:
    static constexpr std::chrono::milliseconds kBurst{2000};
    static constexpr std::chrono::milliseconds kBlinkInterval = BlinkClock::kInterval;

    explicit HardwareWatchTimer(QObject* parent = nullptr, HotplugSource source = HotplugSource::System());
    ~HardwareWatchTimer() override;

    // The fast interval, as QTimer::setInterval.
    void setInterval(int ms);
    // Starts the watch with a burst of ticks (the hardware may have changed
    // while it was off).
    void start();
    void stop();
    bool isActive() const { return active_; }
    // Something may have changed, or the last tick could not finish its
    // work: a burst of ticks from now (nothing while stopped).
    void scanSoon();
    // The interval the ticks come at.
    int currentInterval() const { return timer_.interval(); }
    // Whether a tick is to come (a burst runs, or there are no events).
    bool ticking() const { return timer_.isActive(); }
    // Whether hot-plug events reach the timer (else it ticks fast).
    bool hotplugAware() const { return notifier_ != nullptr; }
    void setBurst(std::chrono::milliseconds burst) { burst_ = burst; }
    // The lamp that blinks on blink(): the lamp's tick comes only while it
    // is shown. Without one, whenever the watch runs.
    void setLamp(QWidget* lamp);
    // Whether the lamp's tick follows the blink clock now.
    bool blinking() const { return blink_.isActive(); }

  Q_SIGNALS:
    // A tick of the watch: the buses are to be scanned.
    void timeout();
    // The lamp's tick: it scans nothing.
    void blink();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void tick();
    void hotplug();
    void enterBurst();
    void followBlinkClock();

    HotplugSource source_;
    QSocketNotifier* notifier_ = nullptr;  // child
    QTimer timer_;
    BlinkFollower blink_;
    QPointer<QWidget> lamp_;
    bool lampShown_ = true;
    std::chrono::milliseconds fast_{200};
    std::chrono::milliseconds burst_ = kBurst;
    std::chrono::steady_clock::time_point burstEnd_{};
    bool active_ = false;
};

}  // namespace quorix
