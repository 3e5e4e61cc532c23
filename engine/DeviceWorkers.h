#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "engine/DeviceSet.h"
#include "engine/FairnessGate.h"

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
    // One pass of a device's work cycle: the device and its index.
    using tPassHook = std::function<void(tDevice& device, int devIdx)>;
    // Whether an ANT device is selected to be open (its link's OpenSelected).
    using tAntSelected = std::function<bool(const tDevice& device)>;

    static constexpr std::chrono::milliseconds kStopBound{2000};

    tDeviceWorkers(tDeviceSet& devices, tFairnessGate& gate, MainLoop& loop, tPassHook pass,
                   tAntSelected antSelected = {});
    ~tDeviceWorkers();
    tDeviceWorkers(const tDeviceWorkers&) = delete;
    tDeviceWorkers& operator=(const tDeviceWorkers&) = delete;

    void StartThread(int deviceIndex);
    // True when the worker ended within the bound (or none was running).
    bool StopThread(int deviceIndex);
    void StartAllThreads();
    bool StopAllThreads();
    // Asks every worker to end and waits for each without a bound: for the
    // owner that is about to free the devices.
    void JoinAll();

    bool ThreadsRunning() const { return threadsRunning_; }
    // Workers started whose end has not been seen yet.
    int ThreadsRunningCnt() const { return threadsRunningCnt_; }

    // What a worker does on each turn: skips a closing device, waits for
    // its turn in the fairness cycle, then runs the pass hook. Public so
    // that tests can drive a pass without a thread.
    void WorkerTurn(tDevice& device, int devIdx);

  private:
    struct Worker {
        tDevice* device;
        std::unique_ptr<tDeviceTimerThread> thread;
    };

    // Frees the workers that have ended and counts them down.
    void reapEnded();
    bool waitBelow(int count);

    tDeviceSet& devices_;
    tFairnessGate& gate_;
    MainLoop& loop_;
    tPassHook pass_;
    tAntSelected antSelected_;
    std::vector<Worker> workers_;
    bool threadsRunning_ = false;
    int threadsRunningCnt_ = 0;
};

}  // namespace quorix
