#include "ui/devicelist/DeviceSetRebuild.h"

#include <exception>
#include <utility>

namespace quorix {

DeviceSetRebuild::DeviceSetRebuild(Steps steps) : steps_(std::move(steps)) {}

DeviceSetRebuild::Admission DeviceSetRebuild::Policy(Work work, bool running, bool holding) {
    if (!running && !holding) return Admission::Now;
    switch (work) {
        // Asked for again once the set stands (and the held device is
        // free): a rebuild counts once, a power event keeps its order.
        case Work::Rebuild:
        case Work::Power:
            return Admission::Queued;
        // A save while the set is half built would write a station without
        // the devices not yet made; afterwards it writes the whole one. A
        // dialog open holds the device's edits: not saved under it.
        case Work::Save:
            return holding ? Admission::Refused : Admission::Queued;
        // A load is a rebuild of its own with a file the operator chose for
        // the set that was there; a delete and the settings dialog name a
        // device by its number in the set that was there.
        case Work::Load:
        case Work::Delete:
        case Work::EditDevice:
            return Admission::Refused;
    }
    return Admission::Refused;
}

void DeviceSetRebuild::queue(Work work, std::function<void()> fn) {
    queued_.push_back({work, std::move(fn)});
}

DeviceSetRebuild::Admission DeviceSetRebuild::rebuild() {
    return rebuild(Parts{});
}

DeviceSetRebuild::Admission DeviceSetRebuild::rebuild(Parts parts) {
    const Admission a = admit(Work::Rebuild);
    if (a != Admission::Now) {
        if (holding() && steps_.closeHolders) steps_.closeHolders();
        if (!rebuildQueued_) {
            rebuildQueued_ = true;
            queue(Work::Rebuild, [this, parts = std::move(parts)]() mutable {
                rebuildQueued_ = false;
                rebuild(std::move(parts));
            });
        }
        return a;
    }
    const auto call = [](const std::function<void()>& f) {
        if (f) f();
    };
    {
        const Busy busy(*this);
        // The watch stays off until the new set has started: a cable pulled
        // while the set is built or started waits for the next tick after.
        const bool watchWasOn = steps_.watchOff ? steps_.watchOff() : false;
        try {
            if (parts.notice) call(steps_.notice);
            call(parts.beforeClear);
            if (parts.clear) call(steps_.clear);
            call(parts.beforeBuild);
            call(steps_.build);
            call(parts.beforeStart);
            call(parts.start ? parts.start : steps_.start);
            call(parts.afterStart);
        } catch (const std::exception& e) {
            if (steps_.log) steps_.log(std::string("Rebuild: ") + e.what());
            call(parts.failed);
        }
        if (watchWasOn) call(steps_.watchOn);
    }
    return Admission::Now;
}

DeviceSetRebuild::Admission DeviceSetRebuild::request(Work work, std::function<void()> fn) {
    const Admission a = admit(work);
    if (a == Admission::Now) {
        fn();
    } else if (a == Admission::Queued) {
        if (work == Work::Power && holding() && steps_.closeHolders) steps_.closeHolders();
        queue(work, std::move(fn));
    }
    return a;
}

void DeviceSetRebuild::ended() {
    if (running() || holding() || queued_.empty()) return;
    // Run from the main loop: the end may come inside an event still being
    // delivered to a row (a dialog opened from a double-click), and the
    // queued work may free that row.
    // Each is asked for again when it runs: a rebuild started by the first
    // keeps the main loop running while the next one is delivered.
    for (Queued& q : std::exchange(queued_, {})) {
        auto again = [this, work = q.work, fn = std::move(q.fn)]() mutable {
            if (work == Work::Rebuild)
                fn();  // asks again itself, with its parts
            else
                request(work, std::move(fn));
        };
        if (steps_.post)
            steps_.post(std::move(again));
        else
            again();
    }
}

DeviceSetRebuild::Hold::~Hold() {
    --owner_->holds_;
    owner_->ended();
}

DeviceSetRebuild::Busy::~Busy() {
    --owner_->running_;
    owner_->ended();
}

}  // namespace quorix
