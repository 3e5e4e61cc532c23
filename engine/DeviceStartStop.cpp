/*
 * Opens and closes every device of the set together, and optionally starts or stops their worker
 * threads. Devices other than ANT are always opened. ANT radio devices are opened only when
 * `rfOpenSelected` is set and the selection callback approves them, and each such open is followed
 * by a pumped pause of kAntOpenSpacing. A reset stops the devices, waits the given number of
 * seconds and starts them again, without touching the threads.
 */
#include "engine/DeviceStartStop.h"

#include "engine/Device.h"
#include "engine/DeviceLinkOps.h"
#include "engine/DeviceSet.h"
#include "engine/DeviceWorkers.h"
#include "foundation/Clock.h"
#include "foundation/DiagLog.h"
#include "foundation/MainLoop.h"

namespace quorix {

tDeviceStartStop::tDeviceStartStop(tDeviceSet& devices, tDeviceWorkers& workers, const tDeviceLinkEnv& env,
                                   MainLoop& loop, tAntSelected antSelected)
    : devices_(devices), workers_(workers), env_(env), loop_(loop), antSelected_(std::move(antSelected)) {}

void tDeviceStartStop::StartAllDevices(int messplatz, bool withThread, bool rfOpenSelected) {
    FrmDiag().Add("StartAllDevices 1");
    for (int i = 0; i < devices_.Count(); ++i) {
        tDevice& device = devices_.At(i);
        if (device.InterfaceType_ != itANT_) {
            // The open result is not checked, so with `withThread` a worker starts even for a
            // device that failed to open.
            DeviceOpen(device, messplatz, false, env_);
            if (withThread) workers_.StartThread(i);
            continue;
        }
        // With no selection callback, no ANT device counts as selected.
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
    for (int i = 0; i < devices_.Count(); ++i) {
        tDevice& device = devices_.At(i);
        // The device is sampled before DeviceClose clears IsOpen, so `closedOne` reflects whether
        // anything was open.
        closedOne = closedOne || device.IsOpen.load();
        DeviceClose(device, false, env_);
    }
    // The main window handles what the closes posted; with nothing closed
    // there is nothing to wait for (a program without devices ends at once).
    if (closedOne) loop_.pumpFor(kAfterClose);
}

void tDeviceStartStop::ResetAllDevices(int messplatz, std::uint32_t resetWaitSeconds, bool rfOpenSelected) {
    const std::uint64_t start = env_.DeviceClock.nowMs();
    StopAllDevices(false);
    // Computed in 64 bits, so large second counts cannot overflow; 5 s gives 5000 ms, with a
    // real-time cap of 6000 ms.
    const std::uint64_t wait = std::uint64_t{resetWaitSeconds} * 1000;
    // Bounded also in real time, should the device clock stand still.
    loop_.pumpUntil([&] { return env_.DeviceClock.nowMs() - start > wait; },
                    std::chrono::milliseconds(wait + 1000));
    StartAllDevices(messplatz, false, rfOpenSelected);
}

}  // namespace quorix
