#include "engine/workers/DeviceStartStop.h"

#include "engine/device/Device.h"
#include "engine/devicelinks/DeviceLinkOps.h"
#include "engine/device/DeviceSet.h"
#include "engine/workers/DeviceWorkers.h"
#include "foundation/Clock.h"
#include "foundation/DiagLog.h"
#include "foundation/MainLoop.h"

namespace quorix {

namespace {

// Keeps the workers out of their passes while the main thread opens and
// closes links under them: a pass reads and writes its port.
class PassHold {
  public:
    explicit PassHold(tDeviceWorkers& workers) : workers_(workers) { workers_.HoldPasses(); }
    ~PassHold() { workers_.ReleasePasses(); }
    PassHold(const PassHold&) = delete;
    PassHold& operator=(const PassHold&) = delete;

  private:
    tDeviceWorkers& workers_;
};

// A worker still in its pass when the hold's bound ran out keeps its link as
// it is: closing or opening it now would pull the port out from under it.
bool LinkBusy(tDeviceWorkers& workers, const tDevice& device, const char* what) {
    if (!workers.InPass(device)) return false;
    FrmDiag().AddLog(std::string(what) + " " + std::to_string(device.LstDeviceIndex) +
                     ": worker still in its pass, link left as it is");
    return true;
}

}  // namespace

tDeviceStartStop::tDeviceStartStop(tDeviceSet& devices, tDeviceWorkers& workers, const tDeviceLinkEnv& env,
                                   MainLoop& loop, tAntSelected antSelected)
    : devices_(devices), workers_(workers), env_(env), loop_(loop), antSelected_(std::move(antSelected)) {}

void tDeviceStartStop::StartAllDevices(int messplatz, bool withThread, bool rfOpenSelected) {
    FrmDiag().Add("StartAllDevices 1");
    const PassHold hold(workers_);
    for (int i = 0; i < devices_.Count(); ++i) {
        tDevice& device = devices_.At(i);
        if (LinkBusy(workers_, device, "StartAllDevices")) continue;
        if (device.InterfaceType_ != itANT_) {
            DeviceOpen(device, messplatz, false, env_);
            if (withThread) workers_.StartThread(i);
            continue;
        }
        const bool selected = antSelected_ && antSelected_(device);
        if (!rfOpenSelected || !selected) continue;
        DeviceOpen(device, messplatz, false, env_);
        FrmDiag().Add(std::to_string(device.ANT_DeviceNo_) + ":1");
        if (withThread) workers_.StartThread(i);
        loop_.pumpFor(kAntOpenSpacing);
    }
    FrmDiag().Add("StartAllDevices 2");
    FrmDiag().Add("StartAllDevices 3");
}

void tDeviceStartStop::StopAllDevices(bool withThread) {
    if (withThread) workers_.StopAllThreads();
    bool closedOne = false;
    {
        const PassHold hold(workers_);
        for (int i = 0; i < devices_.Count(); ++i) {
            tDevice& device = devices_.At(i);
            if (LinkBusy(workers_, device, "StopAllDevices")) continue;
            closedOne = closedOne || device.IsOpen.load();
            DeviceClose(device, false, env_);
        }
    }
    // The main window handles what the closes posted; with nothing closed
    // there is nothing to wait for (a program without devices ends at once).
    if (closedOne) loop_.pumpFor(kAfterClose);
}

void tDeviceStartStop::ResetAllDevices(int messplatz, std::uint32_t resetWaitSeconds, bool rfOpenSelected) {
    const std::uint64_t start = env_.DeviceClock.nowMs();
    // Held from the close to the reopen: a worker that ran meanwhile would
    // find its link closed, and an FTDI worker would reopen it itself.
    const PassHold hold(workers_);
    StopAllDevices(false);
    const std::uint64_t wait = std::uint64_t{resetWaitSeconds} * 1000;
    // Bounded also in real time, should the device clock stand still.
    loop_.pumpUntil([&] { return env_.DeviceClock.nowMs() - start > wait; },
                    std::chrono::milliseconds(wait + 1000));
    StartAllDevices(messplatz, false, rfOpenSelected);
}

}  // namespace quorix
