#pragma once

// One pass of a device's work cycle, called over and over by the device's
// worker: radio upkeep, the FTDI cable's COM-number watch, taking a new
// command over from the mailbox, timer and modem-line requests, sending the
// running command, reading the gauge's answer, and the timeouts with their
// repeats. What a pass finds out reaches the user interface only as posted
// window messages and as entries of the device's answer queue.

#include <cstdint>

#include "engine/device/DeviceActions.h"

namespace quorix {

class tDevice;
struct tDeviceWorkEnv;

// One pass. True when it found nothing to do (no command running or taken
// over, no request due, nothing read), so the worker may wait briefly before
// the next pass; false otherwise. An exception inside the pass ends it.
bool DeviceThreadExecute(tDevice& device, int devIdx, tDeviceWorkEnv& env);

// The states of a value request (single and continuous, with their repeats
// and resets).
constexpr bool IsRequestState(tDeviceAction a) {
    return (a >= daAnforder1 && a <= daDauerAnforderReset);
}

// Timings of the cycle.
inline constexpr std::uint64_t kNewDeviceQuietMs = 2000;  // answers ignored after creation
inline constexpr std::uint64_t kRefreshSlotMs = 2000;     // the 2-second refresh
inline constexpr std::uint64_t kLinkCheckMs = 1000;       // radio link check step
inline constexpr std::uint64_t kComWatchMs = 1000;        // FTDI COM-number check step
inline constexpr int kComWatchChecks = 120;               // checks after an open
inline constexpr std::uint64_t kLampLimeMs = 1000;        // yellow lamp back to lime
inline constexpr std::uint64_t kNoDataPauseMs = 100;      // after queuing "no data"
inline constexpr std::uint64_t kAntNoDataQuietMs = 2000;  // radio: repeated "no data" suppressed
inline constexpr std::uint64_t kRadioNoDataQuietMs = 1000;
inline constexpr int kAntVersionSends = 11;
inline constexpr int kAntIdSends = 5;
inline constexpr int kAntCommandSends = 3;

}  // namespace quorix
