#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "engine/device/DeviceSet.h"
#include "engine/device/FairnessGate.h"
#include "engine/workers/PassWait.h"

namespace quorix {

class MainLoop;
class tDevice;
class tDeviceTimerThread;

// Starts and stops the device workers: one tDeviceTimerThread per started
// device, pause 0. Main thread only; the workers touch only their device, the
// gate and what the pass hook reaches.
//
// A stop waits at most 2000 ms while the main loop keeps running. A worker
// that has not ended by then (a pass stuck in a long FTDI reopen) is kept,
// not freed: it is joined once it has ended, at the latest when this object
// goes. The device set's owner therefore destroys this object (or calls
// JoinAll) before it frees its devices.
class tDeviceWorkers {
  public:
    // One pass of a device's work cycle: the device and its index. Returns
    // how long the worker may sleep before the next pass (tPassWait): until
    // the device's next deadline, woken early by input on the line, by the
    // device's wake-up (a command left in its mailbox, Wake()) or by a stop,
    // so an idle device costs next to nothing. A plain `true` (idle) sleeps
    // tPassWait::kShortBound, `false` goes round at once.
    using tPassHook = std::function<tPassWait(tDevice& device, int devIdx)>;
    // The file descriptor an idle worker polls for input when the pass names
    // none; -1: none (the worker then waits for a wake-up or the bound).
    using tInputFd = std::function<int(const tDevice& device)>;
    // Whether an ANT device is selected to be open (its link's OpenSelected).
    using tAntSelected = std::function<bool(const tDevice& device)>;

    static constexpr std::chrono::milliseconds kStopBound{2000};
    // The longest a worker refused by the fairness gate, held out of its
    // pass or closing waits before it looks again (what changes there
    // without a wake-up: a device that closes, a worker that stops).
    static constexpr std::chrono::milliseconds kIdleBound = tPassWait::kShortBound;
    // The longest sleep between two passes, whatever the pass asked for.
    static constexpr std::chrono::milliseconds kLongestSleep{2000};
    // How often a change waiting for a worker's end looks (WhenEnded).
    static constexpr std::chrono::milliseconds kEndedLook{50};

    tDeviceWorkers(tDeviceSet& devices, tFairnessGate& gate, MainLoop& loop, tPassHook pass,
                   tAntSelected antSelected = {}, tInputFd inputFd = {});
    ~tDeviceWorkers();
    tDeviceWorkers(const tDeviceWorkers&) = delete;
    tDeviceWorkers& operator=(const tDeviceWorkers&) = delete;

    void StartThread(int deviceIndex);
    // True when the device's worker ended within the bound (or none was
    // running), also one told to end earlier that had not ended yet.
    bool StopThread(int deviceIndex);
    // Whether a worker of the device has not ended yet (running, or told
    // to end and still in its pass).
    bool HasWorker(const tDevice& device) const;
    // Runs `change` on the device once its worker has ended, for a change
    // that cannot wait for the caller (an undo when its dialog has closed)
    // and must not run beside the worker, which reads the device's settings
    // without a lock. The worker has been told to end (a StopThread that
    // gave up at its bound). A look every kEndedLook runs the change as soon
    // as the worker has gone and starts the device's worker again, unless
    // every worker was stopped meanwhile or this device's stop is waiting
    // for it; a stop of the device (not of another one), of all workers or
    // the join runs it too (without the start: they stop), and a start of
    // the device runs it first. Main thread only.
    void WhenEnded(tDevice& device, std::function<void(tDevice&)> change);
    // Whether a change waits for the device's worker to end.
    bool ChangeWaiting(const tDevice& device) const;
    void StartAllThreads();
    bool StopAllThreads();
    // Asks every worker to end and waits for each without a bound: for the
    // owner that is about to free the devices.
    void JoinAll();
    // Ends the sleep of a device's worker (its device's wake-up, which any
    // thread may also notify directly).
    void Wake(int deviceIndex);

    // Keeps every worker out of its pass until the matching ReleasePasses
    // and waits, processing messages, at most kStopBound until none is in
    // one: the main thread then may close and open links under running
    // workers. Holds nest; a hold within another does not wait again. False
    // when a worker was still in its pass at the bound (see InPass).
    bool HoldPasses();
    void ReleasePasses();
    // Whether a worker of the device is inside its pass (its port in use).
    // Once HoldPasses has been called, false stays false until the release.
    bool InPass(const tDevice& device) const;

    bool ThreadsRunning() const { return threadsRunning_; }
    // Workers started whose end has not been seen yet.
    int ThreadsRunningCnt() const { return threadsRunningCnt_; }

    // What a worker does on each turn: skips a closing device, waits for
    // its turn in the fairness cycle, then runs the pass hook and waits when
    // the pass was idle. `thread` is the worker's own; `inPass` is set while
    // the pass (and its wait on the port) runs.
    void WorkerTurn(tDevice& device, int devIdx, tDeviceTimerThread& thread, std::atomic<bool>& inPass);

  private:
    struct Worker {
        tDevice* device;
        // Declared before the thread so that it outlives it.
        std::unique_ptr<std::atomic<bool>> inPass;
        std::unique_ptr<tDeviceTimerThread> thread;
    };

    // The worker's sleep after a pass: out of the fairness cycle meanwhile.
    void sleep(tDevice& device, tDeviceTimerThread& thread, const tPassWait& wait);
    // Frees the workers that have ended and counts them down.
    void reapEnded();
    // Runs the waiting changes whose device has no worker any more (only
    // those of `only` when given); with `restart` their workers are started
    // again (the look's timer) unless a stop of the device is under way.
    void runEndedChanges(bool restart, const tDevice* only = nullptr);
    bool waitBelow(int count);

    tDeviceSet& devices_;
    tFairnessGate& gate_;
    MainLoop& loop_;
    tPassHook pass_;
    tAntSelected antSelected_;
    tInputFd inputFd_;
    std::vector<Worker> workers_;
    struct WaitingChange {
        tDevice* device;
        std::function<void(tDevice&)> change;
    };
    std::vector<WaitingChange> waitingChanges_;
    // The look of WhenEnded; 0 while no change waits.
    std::uint64_t endedLook_ = 0;
    // StopAllThreads is waiting for the workers to end.
    bool stoppingAll_ = false;
    // The devices whose StopThread is waiting for their worker to end (a
    // stop may run inside another's wait).
    std::vector<const tDevice*> stopping_;
    bool threadsRunning_ = false;
    int threadsRunningCnt_ = 0;
    int holds_ = 0;
    // Set while a hold is on; read by the workers.
    std::atomic<bool> held_{false};
};

}  // namespace quorix
