#include "ui/devicelist/DeviceSetRebuild.h"

#include <exception>
#include <utility>

namespace quorix {

namespace {
// The rebuild's text for the operator when something is refused meanwhile.
// Language block: MESSAGE
constexpr const char* kRebuilding = "~Konfiguration wird aktualisiert!";
// The key under which a deferred rebuild is queued once.
constexpr const char* kOnce = "rebuild";
}  // namespace

DeviceSetRebuild::DeviceSetRebuild(Steps steps, WaitGate& gate) : steps_(std::move(steps)), gate_(gate) {}

DeviceSetRebuild::Admission DeviceSetRebuild::rebuild() {
    return rebuild(Parts{});
}

DeviceSetRebuild::Admission DeviceSetRebuild::rebuild(Parts parts) {
    return gate_.ask(
        Work::Rebuild, [this, parts = std::move(parts)]() mutable { run(std::move(parts)); }, kOnce);
}

void DeviceSetRebuild::run(Parts parts) {
    const auto call = [](const std::function<void()>& f) {
        if (f) f();
    };
    const auto droppedWhileSuspended = [this] {
        if (!suspended_) return false;
        if (steps_.log) steps_.log("Rebuild dropped: the machine is suspended, the resume builds the set");
        return true;
    };
    if (droppedWhileSuspended()) return;
    // Values measured before the rebuild (held behind a spreadsheet wait)
    // leave now, while their devices exist; the set's clear would free them.
    gate_.deliverHeld();
    if (droppedWhileSuspended()) return;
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

DeviceSetRebuild::Admission DeviceSetRebuild::request(Work work, std::function<void()> fn) {
    return gate_.ask(work, std::move(fn));
}

DeviceSetRebuild::Hold::Hold(DeviceSetRebuild& owner, bool dialog)
    // Language block: MESSAGE
    : wait_(owner.gate_, dialog ? "~Ein Dialog zeigt ein Gerät." : kRebuilding,
            dialog ? WaitGate::Holds::Dialog : WaitGate::Holds::DeviceSet,
            dialog ? owner.steps_.closeHolders : std::function<void()>{}) {}

DeviceSetRebuild::Busy::Busy(DeviceSetRebuild& owner)
    : owner_(&owner), wait_(owner.gate_, kRebuilding, WaitGate::Holds::DeviceSet, {}, true) {
    ++owner_->running_;
}

DeviceSetRebuild::Busy::~Busy() {
    --owner_->running_;
}

}  // namespace quorix
