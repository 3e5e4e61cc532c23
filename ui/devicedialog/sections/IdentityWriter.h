#pragma once

// Writes a part and a serial number into a gauge in service mode: the part
// number (gauges that store both), then the serial number, then the identity
// is asked for, each command given to the device's worker and waited for
// with a bound. Qt-free; the identity panel steps it from a timer.

#include <cstdint>
#include <functional>

#include "engine/catalogue/DeviceVocabulary.h"
#include "engine/device/DeviceActions.h"
#include "ui/devicedialog/sections/PairingSequence.h"

namespace quorix {

class tDevice;

// How long the worker may take for one command, and the pause the gauge
// needs after storing its part number.
inline constexpr std::uint64_t kIdCommandWaitMs = 3000;
inline constexpr std::uint64_t kIdAfterTeileNrMs = 2000;

enum class IdWriteOutcome {
    Running,
    Written,       // both written and the identity asked for
    TimedOut,      // a command got no answer; nothing was written, or the read-back failed
    HalfWritten,   // the part number was written, the serial number was not
    NotConfirmed,  // every command ended, but the identity read back differs
};

// How long the identity read back may take to reach the device's fields
// after the worker finished asking for it.
inline constexpr std::uint64_t kIdReadBackMs = 1000;

class IdentityWriter {
  public:
    // `wake` ends the idle wait of the device's worker after a command was
    // given (none: the worker finds it at its next look).
    IdentityWriter(tDevice& device, const Clock& clock, std::function<void()> wake = {})
        : device_(device), seq_(clock), wake_(std::move(wake)) {}

    // Starts writing the checked numbers; false (nothing sent) while a write
    // runs.
    bool Start(tCanId canId, std::uint32_t teileNr, std::uint32_t serNr);
    // Steps the write; true while it runs.
    bool Step() { return seq_.Step(); }
    bool Running() const { return seq_.Running(); }
    // The dialog closes during a write: the pending command is dropped.
    void Abort();
    IdWriteOutcome Outcome() const { return seq_.Running() ? IdWriteOutcome::Running : outcome_; }
    // The command that got no answer (daNone without a time-out).
    tDeviceAction FailedAt() const { return failedAt_; }
    // Set while the identity answer of a write is awaited: the identity
    // panel counts the serial number on when it arrives.
    bool DoAutoIncrAntSerNr = false;

    // The identity the gauge reports holds the numbers written.
    bool ReadBackMatches() const;

  private:
    bool Idle() const;
    // Gives the command and waits for the worker; on a time-out drops it and
    // records the outcome.
    void Command(tDeviceAction action);

    tDevice& device_;
    PairingSequence seq_;
    IdWriteOutcome outcome_ = IdWriteOutcome::Written;
    tDeviceAction failedAt_ = daNone;
    bool teileWritten_ = false;
    // A time-out left the abort for a command the worker was running.
    bool aborted_ = false;
    bool both_ = false;
    std::uint32_t teileNr_ = 0;
    std::uint32_t serNr_ = 0;
    std::function<void()> wake_;
};

}  // namespace quorix
