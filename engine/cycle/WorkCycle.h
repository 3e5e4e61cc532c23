#pragma once

// One pass of a device's work cycle, called over and over by the device's
// worker: radio upkeep, the FTDI cable's COM-number watch, taking a new
// command over from the mailbox, timer and modem-line requests, sending the
// running command, reading the gauge's answer, and the timeouts with their
// repeats. What a pass finds out reaches the user interface only as posted
// window messages and as entries of the device's answer queue.

#include <chrono>
#include <cstdint>

#include "engine/device/DeviceActions.h"
#include "engine/workers/PassWait.h"

namespace quorix {

class tDevice;
struct tDeviceWorkEnv;

// One pass. True when it found nothing to do (no command running or taken
// over, no request due, nothing read), so the worker may wait briefly before
// the next pass; false otherwise. An exception inside the pass ends it.
bool DeviceThreadExecute(tDevice& device, int devIdx, tDeviceWorkEnv& env);

// One pass for the device's worker: like DeviceThreadExecute, and says how
// long the worker may sleep afterwards. A pass that changed something is
// followed by the next at once; otherwise a link that can be slept on sleeps
// until the device's next deadline (DeviceWaitBound), woken early by input,
// a command or a stop. Other links keep the short bound. A device that is
// not open sleeps until it is opened (kClosedSleep at most).
tPassWait DeviceWorkerPass(tDevice& device, int devIdx, tDeviceWorkEnv& env);

// Whether the device's link can be slept on: a serial port with a
// descriptor, or a link that wakes the worker itself (LinkWakesWorker).
bool IsSleeper(const tDevice& device);

// Whether the link wakes the device's worker when something comes for it:
// an FTDI cable whose bus wakes on input and modem-line changes, and the
// radio links (ANT, FM2, blue-DAT, steute), whose frames the main thread
// hands to the device and then wakes its worker.
bool LinkWakesWorker(const tDevice& device);

// How long nothing is due for the device after a pass that changed nothing:
// until the next of its deadlines (the 2-second refresh, the start quiet
// time, the next timer request, the running command's answer time-out or
// reset wait, the lamp going back), with the descriptor its input shows on.
// The short bound for links without one.
tPassWait DeviceWaitBound(const tDevice& device, const tDeviceWorkEnv& env);

// The states of a value request (single and continuous, with their repeats
// and resets).
constexpr bool IsRequestState(tDeviceAction a) {
    return (a >= daAnforder1 && a <= daDauerAnforderReset);
}

// Timings of the cycle.
inline constexpr std::uint64_t kNewDeviceQuietMs = 2000;        // answers ignored after creation
inline constexpr std::uint64_t kRefreshSlotMs = 2000;           // the 2-second refresh
inline constexpr std::uint64_t kLinkCheckMs = 1000;             // radio link check step
inline constexpr std::uint64_t kComWatchMs = 1000;              // FTDI COM-number check step
inline constexpr int kComWatchChecks = 120;                     // checks after an open
inline constexpr std::uint64_t kLampLimeMs = 1000;              // yellow lamp back to lime
inline constexpr std::uint64_t kLineRetryMs = 1000;             // a gone serial line: next try to reopen
inline constexpr std::chrono::milliseconds kClosedSleep{2000};  // a device not open
inline constexpr std::uint64_t kNoDataPauseMs = 100;            // after queuing "no data"
inline constexpr std::uint64_t kAntNoDataQuietMs = 2000;        // radio: repeated "no data" suppressed
inline constexpr std::uint64_t kRadioNoDataQuietMs = 1000;
inline constexpr int kAntVersionSends = 11;
inline constexpr int kAntIdSends = 5;
inline constexpr int kAntCommandSends = 3;

}  // namespace quorix
