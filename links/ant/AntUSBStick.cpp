/*
 * Drives one ANT USB stick through a dynamically loaded ANT library. The constructor loads the
 * library, and Init opens the stick, gives the library this stick's response and receive buffers,
 * requests the serial number and starts a worker thread. Device links queue actions per channel;
 * the worker runs one at a time, marks it in aktAction_, and posts outcomes as WM_ANTMESSAGE with
 * the channel's device index. The library's reader thread calls the two Process methods, which
 * record command responses, end running transfers, rebroadcast state data and forward events to
 * the sink. The channel table, responses, serial number and running action are each shared between
 * threads under their own lock.
 */
#include "links/ant/AntUSBStick.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <functional>
#include <string>

#include "foundation/Clock.h"
#include "foundation/DiagLog.h"
#include "foundation/MessagePoster.h"
#include "foundation/WindowMessages.h"
#include "links/ant/AntChannelEvent.h"
#include "links/ant/AntEventSink.h"
#include "links/ant/AntLinkEvent.h"
#include "links/ant/AntUSBSticks.h"
#include "links/common/LinkWorker.h"

namespace quorix {
namespace {

// These are the message ids that a channel response names in responseBuf_[1]. OpenSequence and
// SetChannelIdAction wait for a response naming the command they just sent.
constexpr std::uint8_t kMsgAssignChannel = 0x42;
constexpr std::uint8_t kMsgChannelPeriod = 0x43;
constexpr std::uint8_t kMsgChannelRfFreq = 0x45;
constexpr std::uint8_t kMsgOpenChannel = 0x4B;
constexpr std::uint8_t kMsgChannelId = 0x51;
constexpr std::uint8_t kChannelTypeBidirectionalMaster = 0x10;
constexpr std::uint8_t kNetwork = 1;
// ORed into the channel id's type while pairing, so type 0x05 becomes 0x85.
constexpr std::uint8_t kPairingBit = 0x80;

// Writes two upper-case hex digits; the third byte of the buffer holds the terminator.
std::string hex2(std::uint8_t b) {
    char text[3];
    std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(b));
    return text;
}

// "[00][60][43]..." for diagnostic lines.
std::string bracketBytes(std::span<const std::uint8_t> bytes) {
    std::string out;
    for (std::uint8_t b : bytes) out += "[" + hex2(b) + "]";
    return out;
}

std::string ch(std::uint8_t channel) {
    return std::to_string(static_cast<unsigned>(channel));
}

}  // namespace

// A missing clock falls back to the system clock. A library that fails to load, whether by error
// text or by exception, leaves library_ null, which Init reports and refuses.
tAntUSBStick::tAntUSBStick(int usbStickIndex, Setup setup)
    : usbStickIndex_(usbStickIndex), setup_(std::move(setup)) {
    if (!setup_.clock) setup_.clock = &systemClock();
    try {
        std::string error;
        FrmDiag().Add("ANT LoadLib");
        library_ = AntLibrary::loadForStick(setup_.libraryFolder, usbStickIndex_, error);
        FrmDiag().Add("ANT DLLHandle " + std::to_string(reinterpret_cast<std::uintptr_t>(
                                             library_ ? library_->handle() : nullptr)));
        if (!library_)
            FrmDiag().AddLog("ANT stick " + std::to_string(usbStickIndex_) +
                             ": library not loaded: " + error);
    } catch (const std::exception& e) {
        library_.reset();
        FrmDiag().AddLog(std::string("ANT stick: library not loaded: ") + e.what());
    }
}

tAntUSBStick::~tAntUSBStick() {
    try {
        Close();
    } catch (...) {
        // A destructor must not throw; Close catches its own errors.
    }
    // The worker calls into the library: it ends before the library goes.
    thread_.reset();
    // The stick leaves the registry only after Close has joined the library's reader and the
    // worker is gone, so no callback can still be routed here.
    AntUSBSticks.Unregister(usbStickIndex_, this);
    library_.reset();
}

// Without a library or a network key, Init returns false and starts nothing.
bool tAntUSBStick::Init() {
    const std::string name = "ANT stick " + std::to_string(usbStickIndex_);
    if (!library_) {
        FrmDiag().AddLog(name + ": no ANT library, ANT is off");
        return false;
    }
    if (!setup_.networkKey) {
        // The key belongs to the installation; without it no gauge can be reached.
        FrmDiag().AddLog(name + ": no ANT network key configured (setting AntNetworkKey), ANT is off");
        return false;
    }
    // A second Init on a running stick first closes the previous session.
    if (thread_ && thread_->ThreadRunning()) Close();
    const AntFunctions& f = library_->functions();
    // Reset because a previous Close left closing_ set, which would end every response wait and
    // worker pass at once.
    closing_ = false;
    isOpen_ = false;
    {
        // Cleared so that the worker reports the stick open only after this session's serial
        // number answer.
        std::lock_guard lock(serialMutex_);
        serialText_.clear();
        serialBytes_ = {};
    }
    // Made before the library's reader thread starts: its callbacks wake it.
    thread_ = std::make_unique<tTimerThread>(name, WorkerPriority::Normal);
    // A failed open is logged, but the callbacks and the worker are still set up, and the result
    // is returned at the end.
    initOk_ = f.ANT_Init(static_cast<std::uint8_t>(usbStickIndex_), kBaudRate);
    if (!initOk_) FrmDiag().AddLog(name + ": the ANT library could not open the stick");
    AntUSBSticks.Register(usbStickIndex_, this);
    // The library writes responses into responseBuf_ and each channel's events into its own
    // rxBuffers_ entry. The callbacks, found through the registry by stick index, read them back.
    f.ANT_AssignResponseFunction(tAntUSBSticks::ResponseFunc(usbStickIndex_), responseBuf_.data());
    for (int c = 0; c < kChannels; ++c)
        f.ANT_AssignChannelEventFunction(static_cast<std::uint8_t>(c),
                                         tAntUSBSticks::ChannelEventFunc(usbStickIndex_),
                                         rxBuffers_[static_cast<std::size_t>(c)].data());
    // The answer arrives in ANTProtocolEventProcess, which stores the serial number that
    // ThreadExecute uses to set isOpen_.
    f.ANT_RequestMessage(0, ANT_MESG_SERIAL_NUMBER_ID);

    thread_->Start([this] { ThreadExecute(); });

    // Every channel starts unassigned and closed, whatever an earlier session left behind.
    for (int c = 0; c < kChannels; ++c) {
        f.ANT_UnAssignChannel(static_cast<std::uint8_t>(c));
        f.ANT_CloseChannel(static_cast<std::uint8_t>(c));
    }
    f.ANT_SetNetworkKey(kNetwork, setup_.networkKey->data());
    return initOk_;
}

void tAntUSBStick::Close() {
    try {
        // Set first so that a WaitForResponse in progress, and any later worker pass, stops.
        closing_ = true;
        {
            // Ends a response wait of the worker at once.
            std::lock_guard lock(responseMutex_);
        }
        responseCv_.notify_all();
        // Channels are closed while the worker may still be running.
        if (library_) {
            const AntFunctions& f = library_->functions();
            for (int c = 0; c < kChannels; ++c) {
                f.ANT_UnAssignChannel(static_cast<std::uint8_t>(c));
                f.ANT_CloseChannel(static_cast<std::uint8_t>(c));
            }
        }
        // Waits up to two seconds for the worker, handing it setup_.mainLoop.
        if (thread_ && thread_->ThreadRunning())
            thread_->Close(std::chrono::milliseconds(2000), setup_.mainLoop);
        // Joins the library's reader thread: no callback runs after this.
        if (library_) {
            const AntFunctions& f = library_->functions();
            f.ANT_Close();
            // The library keeps the buffers it was given: a library that
            // stays loaded (another user of the file, an unload the system
            // defers) would write the next Init's first answers into this
            // stick's buffers after it is gone.
            f.ANT_AssignResponseFunction(nullptr, nullptr);
            for (int c = 0; c < kChannels; ++c)
                f.ANT_AssignChannelEventFunction(static_cast<std::uint8_t>(c), nullptr, nullptr);
        }
        isOpen_ = false;
    } catch (const std::exception& e) {
        FrmDiag().AddLog(std::string("Exception tAntUsbStick.Close: ") + e.what());
    }
}

// Locked because the reader thread writes the serial number.
std::string tAntUSBStick::sSerialNo() const {
    std::lock_guard lock(serialMutex_);
    return serialText_;
}

std::array<std::uint8_t, 4> tAntUSBStick::bSerialNo() const {
    std::lock_guard lock(serialMutex_);
    return serialBytes_;
}

// ---- queue -----------------------------------------------------------------

bool tAntUSBStick::AddNextAction(tAntAction action, std::uint8_t channel,
                                 std::span<const std::uint8_t> bytes) {
    // The worker is woken only for an action the queue accepted.
    const bool added = queue_.AddNextAction(action, channel, bytes);
    if (added) WakeWorker();
    return added;
}

bool tAntUSBStick::InsertNextAction(tAntAction action, std::uint8_t channel,
                                    std::span<const std::uint8_t> bytes) {
    const bool added = queue_.InsertNextAction(action, channel, bytes);
    if (added) WakeWorker();
    return added;
}

tAntAction tAntUSBStick::AktAction() const {
    std::lock_guard lock(aktMutex_);
    return aktAction_;
}

// True when the queue has an action ready and no action is running.
bool tAntUSBStick::ActionReady() const {
    return queue_.ActionReady() && AktAction() == tAntAction::aaNone;
}

bool tAntUSBStick::IsNoAction() const {
    return queue_.IsNoAction() && AktAction() == tAntAction::aaNone;
}

// Drops the running action without waiting for its outcome, and wakes the worker to take the next
// one.
void tAntUSBStick::CancelAktAction() {
    EndAction();
    WakeWorker();
}

void tAntUSBStick::EndAction() {
    std::lock_guard lock(aktMutex_);
    aktAction_ = tAntAction::aaNone;
}

// Ends the running action only if it belongs to this channel, so a transfer event on another
// channel cannot end it. When nothing matches, the worker is not woken.
void tAntUSBStick::EndActionOfChannel(std::uint8_t channel) {
    {
        std::lock_guard lock(aktMutex_);
        if (aktAction_ == tAntAction::aaNone || aktChannel_ != channel) return;
        aktAction_ = tAntAction::aaNone;
    }
    WakeWorker();
}

void tAntUSBStick::WakeWorker() {
    // Made before the library's reader starts and kept until the next Init,
    // so a callback never sees it change.
    if (thread_) thread_->Wake();
}

// ---- channel table ---------------------------------------------------------

void tAntUSBStick::SetChannelAssigned(int channelIdx, bool assigned, std::int32_t lstDeviceIndex) {
    // A negative channel index is ignored.
    if (channelIdx < 0) return;
    channels_.SetChannelAssigned(static_cast<std::size_t>(channelIdx), assigned, lstDeviceIndex);
}

void tAntUSBStick::ClearAllAssigments() {
    channels_.ClearAllAssigments();
}

void tAntUSBStick::SetChannelPars(int channelIdx, std::int32_t lstDeviceIndex, std::uint16_t deviceId,
                                  std::uint8_t typeId, std::uint8_t transId, bool pairing,
                                  std::uint8_t rfFreq, double msgFreq) {
    if (channelIdx < 0) return;
    channels_.update(static_cast<std::size_t>(channelIdx), [&](rAntChannelPars& r) {
        r.LstDeviceIndex = lstDeviceIndex;
        r.DeviceID = deviceId;
        r.TypeID = typeId;
        r.TransID = transId;
        r.Pairing = pairing;
        r.RfFreq = rfFreq;
        r.MsgFreq = msgFreq;
    });
}

void tAntUSBStick::SetTxBytes(int channelIdx, std::span<const std::uint8_t> bytes) {
    if (channelIdx < 0) return;
    channels_.update(static_cast<std::size_t>(channelIdx), [&](rAntChannelPars& r) {
        r.TxBytes = {};
        std::copy_n(bytes.begin(), std::min<std::size_t>(bytes.size(), 10), r.TxBytes.begin());
    });
}

// Compares all 10 bytes against the input padded with zeros and stores them. For example, stored
// {1,2,0,...} with input {1,2} gives false, and input {1,3} gives true.
bool tAntUSBStick::SetBcTxBytes(int channelIdx, std::span<const std::uint8_t> bytes) {
    if (channelIdx < 0) return false;
    bool changed = false;
    channels_.update(static_cast<std::size_t>(channelIdx), [&](rAntChannelPars& r) {
        for (std::size_t i = 0; i < 10; ++i) {
            const std::uint8_t b = i < bytes.size() ? bytes[i] : 0;
            if (r.BcTxBytes[i] != b) changed = true;
            r.BcTxBytes[i] = b;
        }
    });
    return changed;
}

rAntChannelPars tAntUSBStick::ChannelPars(int channelIdx) const {
    return channels_.get(static_cast<std::size_t>(channelIdx));
}

// A channel outside the stick maps to kChannelFree, the same as a released channel.
std::int32_t tAntUSBStick::DeviceOf(std::uint8_t channel) const {
    if (channel >= kChannels) return kChannelFree;
    return channels_.get(channel).LstDeviceIndex;
}

void tAntUSBStick::Post(std::int32_t event, std::uint8_t channel) {
    // The current generation_ goes with each message; without a poster, nothing is sent.
    if (setup_.poster) setup_.poster->post(WM_ANTMESSAGE, event, DeviceOf(channel), {}, generation_.load());
}

// The period is in units of 1/32768 s: 4 Hz gives 8192, and 0.25 Hz gives 131072, which is clamped
// to 65535. A nonfinite or non-positive frequency is treated as 4 Hz.
std::uint16_t tAntUSBStick::ChannelPeriod(double msgFreq) {
    // The period must fit 16 bits: 32768 / 65535 Hz is about 0.5 Hz.
    if (!std::isfinite(msgFreq) || msgFreq <= 0.0) msgFreq = 4.0;
    const double period = std::nearbyint(32768.0 / msgFreq);
    return static_cast<std::uint16_t>(std::clamp(period, 1.0, 65535.0));
}

// ---- responses -------------------------------------------------------------

void tAntUSBStick::ClearResponse(std::uint8_t channel) {
    std::lock_guard lock(responseMutex_);
    responses_[channel] = {};
}

// Succeeds only when a response naming msgId arrives with code 0; a response for another message
// keeps the wait going. A timeout or closing_ ends the wait with false, and the slot is cleared in
// every case.
bool tAntUSBStick::WaitForResponse(std::uint8_t channel, std::uint8_t msgId, std::uint64_t timeoutMs) {
    const Clock& clock = *setup_.clock;
    const std::uint64_t start = clock.nowMs();
    std::unique_lock lock(responseMutex_);
    bool ok = false;
    for (;;) {
        const Response r = responses_[channel];
        if (r.msgId == msgId) {
            ok = r.code == 0;
            break;
        }
        if (closing_ || clock.nowMs() - start > timeoutMs) break;
        // Slices keep an injected clock in charge of the timeout.
        responseCv_.wait_for(lock, std::chrono::milliseconds(20));
    }
    responses_[channel] = {};
    return ok;
}

// ---- worker ----------------------------------------------------------------

void tAntUSBStick::IdleFor(std::uint64_t ms) {
    if (thread_) thread_->IdleFor(std::chrono::milliseconds(ms));
}

// Each call is one worker step: it waits for the running action, reports that action's timeout, or
// takes and runs the next queued action.
void tAntUSBStick::ThreadExecute() {
    try {
        // The stick counts as open once its serial number has arrived.
        if (!isOpen_ && !sSerialNo().empty()) isOpen_ = true;
        if (closing_) return;
        const std::uint64_t now = setup_.clock->nowMs();
        std::uint8_t timedOutChannel = 0;
        tAntAction timedOut = tAntAction::aaNone;
        tAntAction taken = tAntAction::aaNone;
        std::uint8_t channel = 0;
        Queue::Taken next;
        {
            std::lock_guard lock(aktMutex_);
            if (aktAction_ != tAntAction::aaNone) {
                // For example, if kActionTimeoutMs were 1000, an action started 300 ms ago idles
                // 701 ms, just past its timeout.
                if (now - actionStartTick_ <= kActionTimeoutMs) {
                    // Its end (the stick's answer) wakes the worker; at the
                    // latest its timeout is looked at.
                    IdleFor(kActionTimeoutMs - (now - actionStartTick_) + 1);
                    return;
                }
                timedOut = aktAction_;
                timedOutChannel = aktChannel_;
                aktAction_ = tAntAction::aaNone;
            } else {
                // Taking the action and marking it running under one lock keeps EndActionOfChannel
                // on the reader thread from seeing a half-set channel. TakeNextAction yields
                // aaNone when nothing is ready.
                next = queue_.TakeNextAction();
                aktAction_ = next.action;
                aktChannel_ = next.channel;
                actionStartTick_ = now;
                taken = next.action;
                channel = next.channel;
            }
        }
        if (timedOut != tAntAction::aaNone) {
            FrmDiag().Add("ANT " + ch(timedOutChannel) + " TIMEOUT");
            // Only an acknowledged send can stay running this long; for it
            // the timeout is a transfer without an outcome.
            Post(aeAckSendFailed, timedOutChannel);
            return;
        }
        if (taken == tAntAction::aaNone) {
            // Nothing queued: a new action wakes the worker.
            IdleFor(kIdleBoundMs);
            return;
        }
        // The action is already marked running, so it is ended here to keep the queue moving.
        if (channel >= kChannels) {
            FrmDiag().AddLog("ANT action " + std::string(AntActionName(taken)) + " for channel " +
                             ch(channel) + " dropped: no such channel");
            EndAction();
            return;
        }
        // SendAcknowledged reads its payload from TxBytes, so the payload is stored there before
        // the action runs.
        channels_.update(channel, [&](rAntChannelPars& r) {
            r.TxBytes = {};
            std::copy_n(next.payload.begin(), Queue::kStoredPayload, r.TxBytes.begin());
        });
        FrmDiag().Add(std::string(55, ' ') + "ANT-Fifo: " + std::to_string(queue_.PendingActionCount()));
        RunAction(taken, channel);
        IdleAfterAction();
    } catch (const std::exception& e) {
        FrmDiag().AddLog(std::string("ANT worker: ") + e.what());
        EndAction();
    }
}

void tAntUSBStick::IdleAfterAction() {
    bool running = false;
    {
        std::lock_guard lock(aktMutex_);
        running = aktAction_ != tAntAction::aaNone;
    }
    // A transfer waiting for its outcome is ended by the reader thread, which
    // wakes the worker, or by its timeout; a worker with nothing queued is
    // woken by the next action. Either way there is nothing to look at a
    // millisecond from now. A wake-up that came meanwhile ends the pause at
    // once, so an action queued during this pass is not left waiting.
    if (running)
        IdleFor(kActionTimeoutMs + 1);
    else if (queue_.ActionReady() && queue_.IsNoAction())
        IdleFor(kIdleBoundMs);
}

// Every case ends its action at once except the null-data send. That one stays running until the
// reader thread reports the transfer's outcome or the worker times it out.
void tAntUSBStick::RunAction(tAntAction action, std::uint8_t channel) {
    const AntFunctions& f = library_->functions();
    switch (action) {
        case tAntAction::aaOpenChannel:
            OpenSequence(channel);
            EndAction();
            return;
        case tAntAction::aaCloseChannel:
            f.ANT_UnAssignChannel(channel);
            f.ANT_CloseChannel(channel);
            channels_.update(channel, [](rAntChannelPars& r) { r.Opened = false; });
            Post(aeChannelClosed, channel);
            EndAction();
            return;
        case tAntAction::aaSetChannelId:
            SetChannelIdAction(channel);
            EndAction();
            return;
        case tAntAction::aaSendBroadcastData:
            // State data is sent again every channel period anyway: it does
            // not hold the queue and has no outcome to wait for.
            SendBroadcast(channel, true);
            EndAction();
            return;
        case tAntAction::aaSendAcknowledgedData:
        case tAntAction::aaSendAcknowledgedDataRepeat:
            SendAcknowledged(action, channel);
            EndAction();
            return;
        case tAntAction::aaSendAcknowledgedNullData:
            SendNullData(channel);
            return;
        case tAntAction::aaNone:
        case tAntAction::aaWait:
            EndAction();
            return;
    }
}

// Resets SendTick and takes a copy of the parameters in one update. A channel that is already open
// is left as it is.
void tAntUSBStick::OpenSequence(std::uint8_t channel) {
    const AntFunctions& f = library_->functions();
    rAntChannelPars pars;
    channels_.update(channel, [&](rAntChannelPars& r) {
        r.SendTick = 0;
        pars = r;
    });
    if (pars.Opened) return;
    const std::uint16_t period = ChannelPeriod(pars.MsgFreq);
    const std::uint8_t typeId =
        pars.Pairing ? static_cast<std::uint8_t>(pars.TypeID | kPairingBit) : pars.TypeID;

    // Unassigned and closed first, so that assigning starts from a known state.
    f.ANT_UnAssignChannel(channel);
    f.ANT_CloseChannel(channel);
    struct Step {
        std::uint8_t msgId;
        std::function<bool()> call;
    };
    const Step steps[] = {
        {kMsgAssignChannel,
         [&] { return f.ANT_AssignChannel(channel, kChannelTypeBidirectionalMaster, kNetwork); }},
        {kMsgChannelId, [&] { return f.ANT_SetChannelId(channel, pars.DeviceID, typeId, pars.TransID); }},
        {kMsgChannelPeriod, [&] { return f.ANT_SetChannelPeriod(channel, period); }},
        {kMsgChannelRfFreq, [&] { return f.ANT_SetChannelRFFreq(channel, pars.RfFreq); }},
        {kMsgOpenChannel, [&] { return f.ANT_OpenChannel(channel); }},
    };
    // The first step without a positive response posts aeCommandError and stops, leaving Opened
    // false. While closing, it returns silently instead.
    for (const Step& step : steps) {
        ClearResponse(channel);
        // A command the library could not write gets no response: fail now
        // instead of waiting the full time.
        if (!step.call() || !WaitForResponse(channel, step.msgId, kResponseTimeoutMs)) {
            if (closing_) return;
            FrmDiag().Add("ANT " + ch(channel) + " open: no positive response to 0x" + hex2(step.msgId));
            Post(aeCommandError, channel);
            return;
        }
    }
    // Marked open only after all five steps have succeeded.
    channels_.update(channel, [](rAntChannelPars& r) { r.Opened = true; });
    Post(aeChannelOpened, channel);
}

void tAntUSBStick::SetChannelIdAction(std::uint8_t channel) {
    const rAntChannelPars pars = channels_.get(channel);
    // An unopened channel is skipped. Its new id is already in the channel table, where the next
    // OpenSequence picks it up.
    if (!pars.Opened) return;
    const std::uint8_t typeId =
        pars.Pairing ? static_cast<std::uint8_t>(pars.TypeID | kPairingBit) : pars.TypeID;
    ClearResponse(channel);
    if (!library_->functions().ANT_SetChannelId(channel, pars.DeviceID, typeId, pars.TransID) ||
        !WaitForResponse(channel, kMsgChannelId, kResponseTimeoutMs)) {
        if (closing_) return;
        FrmDiag().Add("ANT " + ch(channel) + " set channel id: no positive response");
        Post(aeCommandError, channel);
    }
}

void tAntUSBStick::SendAcknowledged(tAntAction action, std::uint8_t channel) {
    tBufBytes tx{};
    // Marks the send time, resets TxState and takes the payload, all in one update.
    channels_.update(channel, [&](rAntChannelPars& r) {
        r.SendTick = setup_.clock->nowMs();
        r.TxState = 0;
        tx = r.TxBytes;
    });
    // Posted before the library call, so a failure to start arrives after it.
    Post(aeAckSendStarted, channel);
    if (!library_->functions().ANT_SendAcknowledgedData(channel, tx.data())) {
        FrmDiag().Add("ANT Kanal " + ch(channel) + " ACK gesendet " +
                      std::string(1, static_cast<char>(tx[2])) + " FAIL");
        // The device must learn that its command never left.
        Post(aeAckSendFailedToStart, channel);
        return;
    }
    if (FrmDiag().Diagnose) {
        const char* what = action == tAntAction::aaSendAcknowledgedDataRepeat ? " ACK wiederholt gesendet "
                                                                              : " ACK gesendet ";
        FrmDiag().Add("ANT Kanal " + ch(channel) + what + bracketBytes(std::span(tx).first(10)));
    }
    // The outcome comes later as a transfer event on the reader thread. RunAction ends the action
    // right after this returns.
    channels_.update(channel, [](rAntChannelPars& r) { r.TxBytes = {}; });
}

// Sends eight zero bytes as an acknowledged message; on success, the action stays running.
void tAntUSBStick::SendNullData(std::uint8_t channel) {
    channels_.update(channel, [](rAntChannelPars& r) { r.TxState = 0; });
    Post(aeAckSendStarted, channel);
    std::uint8_t zeros[8] = {};
    if (library_->functions().ANT_SendAcknowledgedData(channel, zeros)) {
        // Runs until the channel reports the transfer completed or failed, or
        // the action times out.
        FrmDiag().Add("ANT " + ch(channel) + " 0 OK");
        return;
    }
    FrmDiag().Add("ANT " + ch(channel) + " 0 FAIL");
    Post(aeAckSendFailedToStart, channel);
    // A send that never started has no outcome to wait for.
    EndAction();
}

// From the worker, the result is always logged. From the reader thread's periodic rebroadcast,
// only the bytes are logged, and only under Diagnose.
void tAntUSBStick::SendBroadcast(std::uint8_t channel, bool fromWorker) {
    tBufBytes bc = channels_.get(channel).BcTxBytes;
    const bool ok = library_->functions().ANT_SendBroadcastData(channel, bc.data());
    if (fromWorker)
        FrmDiag().Add("ANT Kanal " + ch(channel) + (ok ? " BC gesendet OK" : " BC gesendet FAIL"));
    else if (FrmDiag().Diagnose)
        FrmDiag().Add("ANT Kanal " + ch(channel) + " BC gesendet " + bracketBytes(std::span(bc).first(10)));
}

// ---- library callbacks (reader thread) -------------------------------------

bool tAntUSBStick::ANTProtocolEventProcess(std::uint8_t channel, std::uint8_t messageCode) {
    try {
        // Only assigned channels reach the sink, and they reach it before the response is
        // recorded.
        if (channel < kChannels && setup_.events && channels_.get(channel).Assigned)
            setup_.events->ExtANTProtocolEventProcess(static_cast<std::uint8_t>(usbStickIndex_), channel,
                                                      messageCode);
        if (messageCode == ANT_MESG_RESPONSE_EVENT_ID && channel < kChannels) {
            {
                std::lock_guard lock(responseMutex_);
                // responseBuf_[1] names the answered message and responseBuf_[2] is its result
                // code; WaitForResponse matches both.
                responses_[channel] = {responseBuf_[1], responseBuf_[2]};
            }
            responseCv_.notify_all();
        } else if (messageCode == ANT_MESG_SERIAL_NUMBER_ID) {
            std::string text;
            // Formats the first four response bytes as hex joined by dashes, so 12 34 56 78 gives
            // "12-34-56-78".
            for (std::size_t i = 0; i < 4; ++i) text += (i ? "-" : "") + hex2(responseBuf_[i]);
            {
                std::lock_guard lock(serialMutex_);
                std::copy_n(responseBuf_.begin(), 4, serialBytes_.begin());
                serialText_ = text;
            }
            // The worker reports the stick open once it has its serial
            // number; idle, it would otherwise see it only after its sleep,
            // and a rebuild waits for every stick to be open.
            WakeWorker();
        }
        return true;
    } catch (...) {
        // Exceptions must not escape into the library's thread, so false reports the failure
        // instead.
        return false;
    }
}

bool tAntUSBStick::ANTChannelEventProcess(std::uint8_t channel, std::uint8_t messageCode) {
    try {
        // An out-of-range channel is only logged and is not forwarded.
        if (channel >= kChannels) {
            FrmDiag().Add("ANT EVENT: " + std::to_string(messageCode) + " CH:" + ch(channel));
            return true;
        }
        const std::span<const std::uint8_t> rx(rxBuffers_[channel]);
        switch (messageCode) {
            case aceRxSearchTimeout:
                FrmDiag().Add("ANT EVENT_RX_SEARCH_TIMEOUT: " + ch(channel));
                break;
            case aceRxFail:
                FrmDiag().Add("ANT EVENT_RX_FAIL: " + ch(channel));
                break;
            case aceTx:
                // A broadcast period passed: the state data go out again,
                // unless the worker is busy with the stick.
                if (AktAction() == tAntAction::aaNone) SendBroadcast(channel, false);
                break;
            // Completion sets TxState to 1 and ends the channel's running action, which wakes the
            // worker for the next one.
            case aceTransferTxCompleted:
                FrmDiag().Add("EVENT_TRANSFER_TX_COMPLETED: " + ch(channel));
                txComplete_ = true;
                EndActionOfChannel(channel);
                channels_.update(channel, [](rAntChannelPars& r) { r.TxState = 1; });
                Post(aeAckSendCompleted, channel);
                break;
            // The device gets aeAckSendFailed so it can send again, and TxState becomes -1.
            case aceTransferTxFailed:
                FrmDiag().Add("ANT EVENT_TX_FAILED: " + ch(channel));
                Post(aeAckSendFailed, channel);
                channels_.update(channel, [](rAntChannelPars& r) { r.TxState = -1; });
                EndActionOfChannel(channel);
                break;
            case aceChannelClosed:
                FrmDiag().Add("ANT EVENT_CHANNEL_CLOSED: " + ch(channel));
                break;
            case aceRxFailGoToSearch:
                FrmDiag().Add("ANT EVENT_RX_FAIL_GO_TO_SEARCH: " + ch(channel));
                break;
            case aceRxBroadcast:
                FrmDiag().Add("ANT EVENT_RX_BROADCAST: " + ch(channel));
                break;
            case aceRxAcknowledged:
                if (FrmDiag().Diagnose)
                    FrmDiag().Add("ANT EVENT_RX_ACKNOWLEDGED Kanal " + ch(channel) + " " +
                                  bracketBytes(rx.first(10)));
                break;
            case aceRxBurstPacket:
                FrmDiag().Add("ANT EVENT_RX_BURST_PACKET: " + ch(channel));
                break;
            case aceRxExtAcknowledged:
            case aceRxRssiAcknowledged:
            case aceRxBthAcknowledged:
            case aceRxBthExtAcknowledged:
                if (FrmDiag().Diagnose) {
                    const char* name =
                        messageCode == aceRxExtAcknowledged    ? "EVENT_RX_EXT_ACKNOWLEDGED Kanal "
                        : messageCode == aceRxRssiAcknowledged ? "EVENT_RX_RSSI_ACKNOWLEDGED Kanal "
                        : messageCode == aceRxBthAcknowledged  ? "EVENT_RX_BTH_ACKNOWLEDGED Kanal "
                                                               : "EVENT_RX_BTH_EXT_ACKNOWLEDGED Kanal ";
                    FrmDiag().Add(name + ch(channel) + " " + bracketBytes(rx.first(10)));
                }
                break;
            default:
                FrmDiag().Add("ANT EVENT: " + std::to_string(messageCode) + " CH:" + ch(channel));
                break;
        }
        // After logging, every event on an assigned channel goes to the sink with the device index
        // and the channel's receive buffer.
        const rAntChannelPars pars = channels_.get(channel);
        if (pars.Assigned && setup_.events)
            setup_.events->ExtANTChannelEventProcess(pars.LstDeviceIndex, messageCode, rx);
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace quorix
