#pragma once

// The one place that tears the device set down and builds it again, and the
// guard that keeps everything else off it meanwhile.
//
// A rebuild keeps the main loop running for seconds (workers are joined,
// cables read with retries, sticks opened), so clicks, hardware-watch ticks
// and power events are delivered in the middle of it. Whatever would free
// or read the half-built set then (another rebuild, a save, a load, a
// delete, a suspend) asks here first and is refused or queued until the
// rebuild has started the new set. The same holds while a dialog holds a
// device of the set (the device settings dialog, the delete question): a
// rebuild or a suspend asked for then closes that dialog as Cancel first and
// runs once it has gone.
//
// Without Qt: the window gives the steps, and how work is run later on its
// main loop.

#include <functional>
#include <optional>
#include <string>

#include "ui/runtime/WaitGate.h"

namespace quorix {

class DeviceSetRebuild {
  public:
    // What may be asked for while a rebuild runs or a device is held: the
    // wait gate's actions, and its answers.
    using Work = WaitGate::Action;
    using Admission = WaitGate::Admission;

    // The window's parts of a rebuild, in the order they run.
    struct Steps {
        // The waiting notice.
        std::function<void()> notice;
        // The hardware watch off (true: it was on) and on again.
        std::function<bool()> watchOff;
        std::function<void()> watchOn;
        // Workers stopped, devices and rows freed.
        std::function<void()> clear;
        // The set built from the hardware and the station file, rows made.
        std::function<void()> build;
        // The devices started.
        std::function<void()> start;
        // Closes, as Cancel, every dialog that holds a device of the set.
        std::function<void()> closeHolders;
        // A step failed (the rebuild still ends and the watch comes back).
        std::function<void(const std::string&)> log;
    };

    // What one rebuild adds to the steps.
    struct Parts {
        bool notice = true;
        // The resume builds a set the suspend has cleared already.
        bool clear = true;
        std::function<void()> beforeClear;
        std::function<void()> beforeBuild;
        std::function<void()> beforeStart;
        // In place of the steps' start (the resume starts its own way).
        std::function<void()> start;
        std::function<void()> afterStart;
        // A step threw: what the caller owes then.
        std::function<void()> failed;
    };

    // Work put off runs through `gate`, the one queue of everything that
    // waits for a wait to end.
    explicit DeviceSetRebuild(Steps steps, WaitGate& gate = WaitGate::main());
    DeviceSetRebuild(const DeviceSetRebuild&) = delete;
    DeviceSetRebuild& operator=(const DeviceSetRebuild&) = delete;

    // A rebuild (or a clear or build the program asks for) is running.
    bool running() const { return running_ > 0; }
    // A dialog holds a device of the set.
    bool holding() const { return gate_.holds(WaitGate::Holds::Dialog); }
    // Some wait runs: a rebuild, a held device, a value being written.
    bool waiting() const { return gate_.waiting(); }

    // What becomes of `work` asked for in the given state.
    static Admission Policy(Work work, bool running, bool holding) {
        return WaitGate::Policy(work, running || holding, holding);
    }
    Admission admit(Work work) const { return gate_.admit(work); }
    // True, and the operator is told why, while any wait runs.
    bool refuses(Work work) { return gate_.refuses(work); }

    // Rebuilds now, or queues one rebuild (those asked for meanwhile count
    // once) to run after the running wait or once the held device is free.
    // Values held behind a spreadsheet wait are delivered before the set is
    // cleared.
    Admission rebuild(Parts parts);
    Admission rebuild();
    // Runs `fn` now, after the wait when deferred, or not at all (the
    // operator is told).
    Admission request(Work work, std::function<void()> fn);
    // For a handler that asks again itself: true while a wait runs (`again`
    // deferred or `work` refused), and the handler returns.
    bool later(Work work, std::function<void()> again) { return gate_.later(work, std::move(again)); }

    // While it lives a device of the set is held: by a dialog (rebuilds and
    // power events close it first and wait for its end), or by a click's
    // own waits (the radio symbol).
    class Hold {
      public:
        Hold(DeviceSetRebuild& owner, bool dialog);

      private:
        WaitGate::Wait wait_;
    };
    [[nodiscard]] Hold hold() { return Hold(*this, true); }
    [[nodiscard]] Hold holdForClick() { return Hold(*this, false); }

    // While it lives the set is being cleared or built outside a rebuild
    // (suspend, shut-down, start-up): the others wait as for a rebuild.
    // Values held behind a spreadsheet wait stay queued until it has ended;
    // they name devices that are being freed or are not there yet.
    class Busy {
      public:
        explicit Busy(DeviceSetRebuild& owner);
        ~Busy();
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;

      private:
        DeviceSetRebuild* owner_;
        WaitGate::Wait wait_;
    };
    [[nodiscard]] Busy busy() { return Busy(*this); }

    // From a suspend's steps to the resume the set stays torn down: a
    // rebuild that would run meanwhile (one queued behind the suspend) is
    // dropped, since it would build and start the set just before the
    // machine sleeps; the resume builds the set anyway.
    void setSuspended(bool on) { suspended_ = on; }
    bool suspended() const { return suspended_; }

  private:
    void run(Parts parts);

    Steps steps_;
    WaitGate& gate_;
    int running_ = 0;
    bool suspended_ = false;
};

}  // namespace quorix
