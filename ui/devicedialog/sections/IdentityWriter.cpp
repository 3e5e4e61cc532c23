#include "ui/devicedialog/sections/IdentityWriter.h"

#include "engine/device/Device.h"
#include "engine/params/DeviceParamsAbort.h"

namespace quorix {

bool IdentityWriter::Idle() const {
    return device_.NextAction.load() == daNone && device_.AktAction.load() == daNone;
}

void IdentityWriter::Command(tDeviceAction action) {
    // After a time-out the worker may still be in the exchange with the
    // abort left for it: the next command waits until it has taken the
    // abort, since writing the mailbox now would replace the abort and the
    // timed-out write would run on.
    seq_.WaitUntil([this] { return !aborted_ || Idle(); }, kIdCommandWaitMs,
                   [this] {
                       DoAutoIncrAntSerNr = false;
                       return false;
                   });
    seq_.Do([this, action] {
        aborted_ = false;
        // Only a write the gauge confirms counts the serial number on: a
        // complete one, or a half-written one whose read-back shows the gauge
        // took the serial number after all (the panel compares).
        if (action == daGetId)
            DoAutoIncrAntSerNr =
                outcome_ == IdWriteOutcome::Written || outcome_ == IdWriteOutcome::HalfWritten;
        device_.NextAction.store(action);
        if (wake_) wake_();
    });
    seq_.WaitUntil([this] { return Idle(); }, kIdCommandWaitMs,
                   [this, action] {
                       DoAutoIncrAntSerNr = false;
                       // The worker may be in the exchange: it ends it in
                       // its own pass.
                       AbortIdentityAction(device_);
                       aborted_ = true;
                       if (outcome_ != IdWriteOutcome::Written) return false;  // the read-back failed too
                       failedAt_ = action;
                       const bool half = action == daSetSerNr && teileWritten_;
                       outcome_ = half ? IdWriteOutcome::HalfWritten : IdWriteOutcome::TimedOut;
                       // A gauge that took its part number but not its serial number holds
                       // a half-written identity: the flow goes on to read it back, so that
                       // the panel shows what the gauge really has.
                       return half;
                   });
}

void IdentityWriter::Abort() {
    if (!seq_.Running()) return;
    seq_.Stop();
    DoAutoIncrAntSerNr = false;
    AbortIdentityAction(device_);
}

bool IdentityWriter::ReadBackMatches() const {
    return device_.IdReaded.load() && device_.IdSerienNr.load() == serNr_ &&
           (!both_ || device_.IdTeileNr.load() == teileNr_);
}

bool IdentityWriter::Start(tCanId canId, std::uint32_t teileNr, std::uint32_t serNr) {
    if (seq_.Running()) return false;
    seq_.Clear();
    outcome_ = IdWriteOutcome::Written;
    failedAt_ = daNone;
    aborted_ = false;
    teileWritten_ = false;
    both_ = canId == ciBoth;
    teileNr_ = teileNr;
    serNr_ = serNr;
    DoAutoIncrAntSerNr = false;
    device_.NewIdTeileNr = teileNr;
    device_.NewIdSerienNr = serNr;
    if (canId == ciBoth) {
        Command(daSetTeileNr);
        seq_.Do([this] { teileWritten_ = true; });
        seq_.Pause(kIdAfterTeileNrMs);
    }
    Command(daSetSerNr);
    Command(daGetId);
    // A write the gauge did not take can still end without a time-out (a
    // radio transfer that failed every try): the identity read back says
    // whether the gauge holds the new numbers.
    // A half-written identity is read back too: a gauge that took the serial
    // number late (its answer came after the time-out) holds the whole
    // identity, and the write counts as done.
    const auto readBack = [this] {
        return outcome_ == IdWriteOutcome::Written || outcome_ == IdWriteOutcome::HalfWritten;
    };
    seq_.WaitUntil([this, readBack] { return !readBack() || ReadBackMatches(); }, kIdReadBackMs,
                   [this] {
                       if (outcome_ == IdWriteOutcome::Written) {
                           outcome_ = IdWriteOutcome::NotConfirmed;
                           failedAt_ = daGetId;
                       }
                       DoAutoIncrAntSerNr = false;
                       return false;
                   });
    seq_.Do([this] {
        if (outcome_ == IdWriteOutcome::HalfWritten && ReadBackMatches()) {
            outcome_ = IdWriteOutcome::Written;
            failedAt_ = daNone;
        }
    });
    seq_.Start();
    return true;
}

}  // namespace quorix
