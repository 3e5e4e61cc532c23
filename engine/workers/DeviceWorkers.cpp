#include "engine/workers/DeviceWorkers.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <thread>

#include "engine/device/Device.h"
#include "engine/workers/DeviceTimerThread.h"
#include "foundation/DiagLog.h"
#include "foundation/MainLoop.h"

namespace quorix {

tDeviceWorkers::tDeviceWorkers(tDeviceSet& devices, tFairnessGate& gate, MainLoop& loop, tPassHook pass,
                               tAntSelected antSelected, tInputFd inputFd)
    : devices_(devices),
      gate_(gate),
      loop_(loop),
      pass_(std::move(pass)),
      antSelected_(std::move(antSelected)),
      inputFd_(std::move(inputFd)) {}

tDeviceWorkers::~tDeviceWorkers() {
    JoinAll();
}

void tDeviceWorkers::WhenEnded(tDevice& device, std::function<void(tDevice&)> change) {
    waitingChanges_.push_back({&device, std::move(change)});
    if (endedLook_ == 0)
        endedLook_ = loop_.startTimer(kEndedLook, [this] {
            reapEnded();
            runEndedChanges(true);
        });
}

bool tDeviceWorkers::ChangeWaiting(const tDevice& device) const {
    return std::any_of(waitingChanges_.begin(), waitingChanges_.end(),
                       [&](const WaitingChange& c) { return c.device == &device; });
}

void tDeviceWorkers::runEndedChanges(bool restart, const tDevice* only) {
    // Taken out first: a change or a start may come back here.
    std::vector<WaitingChange> ready;
    for (auto it = waitingChanges_.begin(); it != waitingChanges_.end();) {
        if ((only != nullptr && it->device != only) || HasWorker(*it->device)) {
            ++it;
            continue;
        }
        ready.push_back(std::move(*it));
        it = waitingChanges_.erase(it);
    }
    if (waitingChanges_.empty() && endedLook_ != 0) {
        loop_.stopTimer(endedLook_);
        endedLook_ = 0;
    }
    for (WaitingChange& c : ready) {
        c.change(*c.device);
        FrmDiag().AddLog("Worker " + std::to_string(c.device->LstDeviceIndex) +
                         ": a change that waited for its end is made");
        if (!restart || stoppingAll_ || !threadsRunning_ || c.device->Closing.load() ||
            std::find(stopping_.begin(), stopping_.end(), c.device) != stopping_.end())
            continue;
        for (int i = 0; i < devices_.Count(); ++i)
            if (&devices_.At(i) == c.device) StartThread(i);
    }
}

void tDeviceWorkers::WorkerTurn(tDevice& device, int devIdx, tDeviceTimerThread& thread,
                                std::atomic<bool>& inPass) {
    if (device.Closing.load() || held_.load()) {
        thread.IdleWait(kIdleBound, -1, &device.WorkerWake);
        return;
    }
    const std::uint64_t mark = gate_.CycleMark();
    if (!gate_.Synchronize(devIdx)) {
        gate_.WaitForCycle(mark, kIdleBound);
        return;
    }
    // Marked before the hold is looked at, the hold set before the marks are
    // looked at (both sequentially consistent): either this worker sees the
    // hold, or the main thread sees it in its pass and waits.
    inPass.store(true);
    struct Leave {
        std::atomic<bool>& flag;
        ~Leave() { flag.store(false); }
    } leave{inPass};
    if (held_.load()) {
        thread.IdleWait(kIdleBound, -1, &device.WorkerWake);
        return;
    }
    const tPassWait wait = pass_ ? pass_(device, devIdx) : tPassWait(true);
    if (wait.bound.count() > 0) sleep(device, thread, wait);
}

void tDeviceWorkers::sleep(tDevice& device, tDeviceTimerThread& thread, const tPassWait& wait) {
    const int fd = wait.inputFd >= 0 ? wait.inputFd : (inputFd_ ? inputFd_(device) : -1);
    // A sleeping device has nothing to do until it wakes: the others need
    // not wait for its pass to finish their cycle, and one waiting for it
    // right now is told.
    device.WorkerAsleep.store(true);
    gate_.Nudge();
    thread.IdleWait(std::min(wait.bound, kLongestSleep), fd, &device.WorkerWake);
    device.WorkerAsleep.store(false);
}

bool tDeviceWorkers::HoldPasses() {
    const auto noneInPass = [this] {
        return std::none_of(workers_.begin(), workers_.end(),
                            [](const Worker& w) { return w.inPass->load(); });
    };
    // Under a hold already on no worker enters a pass: only the first hold
    // waits for the passes to end.
    if (holds_++ > 0) return noneInPass();
    held_.store(true);
    // A worker asleep between passes is still inside its pass (on its
    // port): wake it, it sees the hold and leaves.
    for (const auto& w : workers_) w.device->WorkerWake.Notify();
    return loop_.pumpUntil(noneInPass, kStopBound);
}

void tDeviceWorkers::ReleasePasses() {
    if (holds_ > 0 && --holds_ == 0) held_.store(false);
}

bool tDeviceWorkers::InPass(const tDevice& device) const {
    return std::any_of(workers_.begin(), workers_.end(),
                       [&](const Worker& w) { return w.device == &device && w.inPass->load(); });
}

void tDeviceWorkers::Wake(int deviceIndex) {
    if (deviceIndex < 0 || deviceIndex >= devices_.Count()) return;
    devices_.At(deviceIndex).WorkerWake.Notify();
}

void tDeviceWorkers::StartThread(int deviceIndex) {
    threadsRunning_ = true;
    reapEnded();
    if (deviceIndex < 0 || deviceIndex >= devices_.Count()) return;
    tDevice& device = devices_.At(deviceIndex);
    // A change that waited for the old worker, which has ended since the
    // last look, is made before the new worker reads the settings.
    if (!HasWorker(device)) runEndedChanges(false, &device);
    if (device.ThreadRunning.load()) return;
    if (device.InterfaceType_ == itANT_ && !(antSelected_ && antSelected_(device))) return;
    // A worker told to stop that has not ended yet may still be in a pass:
    // a second one would run the same link at the same time.
    if (std::any_of(workers_.begin(), workers_.end(), [&](const Worker& w) { return w.device == &device; })) {
        FrmDiag().AddLog("StartThread " + std::to_string(deviceIndex) + ": previous worker still running");
        return;
    }
    device.ThreadRunning.store(true);
    auto inPass = std::make_unique<std::atomic<bool>>(false);
    auto thread = std::make_unique<tDeviceTimerThread>(
        [this, &device, deviceIndex, flag = inPass.get()](tDeviceTimerThread& self) {
            WorkerTurn(device, deviceIndex, self, *flag);
        },
        std::chrono::milliseconds(0));
    device.Thread_ = thread.get();
    workers_.push_back({&device, std::move(inPass), std::move(thread)});
    ++threadsRunningCnt_;
}

bool tDeviceWorkers::StopThread(int deviceIndex) {
    reapEnded();
    if (deviceIndex < 0 || deviceIndex >= devices_.Count()) return true;
    tDevice& device = devices_.At(deviceIndex);
    // A worker told to end by an earlier stop that gave up at its bound may
    // still be in its pass: the caller is about to change what it reads, so
    // it is waited for as well, and only its end counts (not another
    // device's worker ending meanwhile).
    if (!HasWorker(device)) {
        device.ThreadRunning.store(false);
        runEndedChanges(false, &device);
        return true;
    }
    device.ThreadRunning.store(false);
    if (device.Thread_ != nullptr) device.Thread_->Terminate();
    // The look of a waiting change may run in the wait below: it must not
    // start the worker this stop is ending.
    stopping_.push_back(&device);
    struct Stopped {
        std::vector<const tDevice*>& stopping;
        ~Stopped() { stopping.erase(std::find(stopping.begin(), stopping.end(), device)); }
        const tDevice* device;
    } stopped{stopping_, &device};
    const bool ended = loop_.pumpUntil(
        [this, &device] {
            reapEnded();
            return !HasWorker(device);
        },
        kStopBound);
    // Another device's worker that ended meanwhile and whose change waits
    // is to run again: the workers still count as running for its look.
    const bool restartWaiting = std::any_of(waitingChanges_.begin(), waitingChanges_.end(),
                                            [&](const WaitingChange& c) { return c.device != &device; });
    if (threadsRunningCnt_ == 0 && !restartWaiting) threadsRunning_ = false;
    // Only this device's changes: another device's worker that ended
    // meanwhile is still meant to run, and its look starts it again.
    if (ended) runEndedChanges(false, &device);
    return ended;
}

bool tDeviceWorkers::HasWorker(const tDevice& device) const {
    return std::any_of(workers_.begin(), workers_.end(),
                       [&](const Worker& w) { return w.device == &device; });
}

void tDeviceWorkers::StartAllThreads() {
    threadsRunning_ = true;
    for (int i = 0; i < devices_.Count(); ++i) StartThread(i);
}

bool tDeviceWorkers::StopAllThreads() {
    if (!threadsRunning_) return true;
    for (int i = 0; i < devices_.Count(); ++i) {
        tDevice& device = devices_.At(i);
        if (device.ThreadRunning.load() && device.Thread_ != nullptr) device.Thread_->Terminate();
        device.ThreadRunning.store(false);
    }
    // The look of a waiting change runs in the wait below: it must not start
    // a worker that this stop is ending.
    stoppingAll_ = true;
    const bool ended = waitBelow(1);
    stoppingAll_ = false;
    threadsRunning_ = false;
    runEndedChanges(false);
    return ended;
}

void tDeviceWorkers::JoinAll() {
    for (auto& w : workers_) w.thread->Terminate();
    for (auto& w : workers_) {
        w.thread->Join();
        if (w.device->Thread_ == w.thread.get()) w.device->Thread_ = nullptr;
        w.device->ThreadRunning.store(false);
    }
    workers_.clear();
    threadsRunningCnt_ = 0;
    threadsRunning_ = false;
    // No worker is left: what waited for one to end is made now, before the
    // owner saves or frees the devices.
    runEndedChanges(false);
}

void tDeviceWorkers::reapEnded() {
    for (auto it = workers_.begin(); it != workers_.end();) {
        if (!it->thread->Ended()) {
            ++it;
            continue;
        }
        it->thread->Join();
        if (it->device->Thread_ == it->thread.get()) it->device->Thread_ = nullptr;
        it = workers_.erase(it);
        --threadsRunningCnt_;
    }
}

bool tDeviceWorkers::waitBelow(int count) {
    // The main loop keeps running meanwhile: a pass may be waiting for the
    // main thread to handle what it posted.
    return loop_.pumpUntil(
        [this, count] {
            reapEnded();
            return threadsRunningCnt_ < count;
        },
        kStopBound);
}

}  // namespace quorix
