#include "links/fm2/FM2Transceiver.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "foundation/CodePage.h"
#include "foundation/DiagLog.h"
#include "foundation/WindowMessages.h"

namespace quorix {

namespace {

// Transceiver lines are single-byte text; the log takes UTF-8.
void diag(std::string_view text) {
    FrmDiag().Add(text);
}
void diagBytes(std::string_view bytes) {
    FrmDiag().Add(ansiToUtf8(bytes));
}

}  // namespace

bool tFM2Transceiver::IsTransceiverDescription(std::string_view description) {
    return description.find(kDescriptionMark) != std::string_view::npos;
}

tFM2Transceiver::tFM2Transceiver(std::int32_t _TransRecIndex, tFT_Device& _FT_Device, MessagePoster& poster,
                                 const Clock& clock, MainLoop* mainLoop)
    : FTDevice(_FT_Device),
      TransRecIndex(_TransRecIndex),
      CreateStartTick(clock.nowMs()),
      poster_(poster),
      clock_(clock),
      mainLoop_(mainLoop),
      Thread(std::make_unique<tTimerThread>("FM2 " + std::to_string(_TransRecIndex),
                                            WorkerPriority::TimeCritical)) {
    // A transceiver that fails to come up is still created: its channels
    // stay usable and its commands time out, as with an unplugged cable.
    try {
        Init();
    } catch (const std::exception& e) {
        FrmDiag().AddLog("FM2 " + std::to_string(TransRecIndex) + ": " + e.what());
    }
}

tFM2Transceiver::~tFM2Transceiver() {
    try {
        Close();
        // The cable may outlive this transceiver: it must not wake a worker
        // that is gone.
        FTDevice.SetInputWake({});
        // Waits without a bound only for a worker that Close() gave up on;
        // it ends at its next pass.
        Thread.reset();
        if (closePending_) closeCable();
    } catch (...) {
    }
}

void tFM2Transceiver::Init() {
    InitOk = true;
    if (isOpen_) return;
    // The worker sleeps while nothing comes and no command waits: the
    // transceiver's bytes wake it.
    FTDevice.SetInputWake([thread = Thread.get()] { thread->Wake(); });
    if (FTDevice.Open_USB_Device() == FT_OK) {
        FTDevice.Set_USB_Device_BaudRate(kBaudRate);
        FTDevice.Set_USB_Device_DataCharacteristics(FT_BITS_8, FT_STOP_BITS_1, FT_PARITY_NONE);
        FTDevice.Set_USB_Device_TimeOuts(kReadTimeoutMs, kWriteTimeoutMs);
        isOpen_ = true;
    } else {
        FrmDiag().AddLog("FM2 " + std::to_string(TransRecIndex) + ": " + FTDevice.FT_ERROR_TEXT);
    }
    Thread->Start([this] { ThreadExecute(); });
}

void tFM2Transceiver::Close() {
    if (Thread && Thread->ThreadRunning() && !Thread->Close(kCloseBound, mainLoop_)) {
        FrmDiag().AddLog("FM2 " + std::to_string(TransRecIndex) +
                         ": worker still busy, the cable is closed when it has ended");
        closePending_ = true;
        return;
    }
    closeCable();
}

void tFM2Transceiver::closeCable() {
    closePending_ = false;
    FTDevice.SetInputWake({});
    if (isOpen_) {
        FTDevice.Close_USB_Device();
        isOpen_ = false;
    }
}

// ---------------------------------------------------------------- queue

bool tFM2Transceiver::AddNextAction(tFM2Action action, std::uint8_t channel) {
    if (channel >= kChannels) return false;
    const bool added = queue_.AddNextAction(action, channel);
    if (added && Thread) Thread->Wake();
    return added;
}

bool tFM2Transceiver::InsertNextAction(tFM2Action action, std::uint8_t channel) {
    if (channel >= kChannels) return false;
    const bool added = queue_.InsertNextAction(action, channel);
    if (added && Thread) Thread->Wake();
    return added;
}

std::uint8_t tFM2Transceiver::TH_Channel() const {
    std::lock_guard lock(aktMutex_);
    return thChannel_;
}

void tFM2Transceiver::CancelAktAction() {
    std::lock_guard lock(aktMutex_);
    queue_.SetAktAction(tFM2Action::eaNone);
}

bool tFM2Transceiver::CancelAktAction(tFM2Action action, std::uint8_t channel) {
    std::lock_guard lock(aktMutex_);
    if (queue_.AktAction() != action || thChannel_ != channel) return false;
    queue_.SetAktAction(tFM2Action::eaNone);
    return true;
}

// ---------------------------------------------------------------- channels

bool tFM2Transceiver::SetChannelAssigned(std::size_t _ChannelIdx, bool _Assigned,
                                         std::int32_t _LstDeviceIndex) {
    return channels_.SetChannelAssigned(_ChannelIdx, _Assigned, _LstDeviceIndex);
}

bool tFM2Transceiver::SetChannelPars(std::size_t _ChannelIdx, std::int32_t _LstDeviceIndex,
                                     std::uint16_t _DeviceID, std::string_view _Id, bool _Pairing,
                                     std::int32_t _RequestTimeout) {
    return channels_.update(_ChannelIdx, [&](rFM2ChannelPars& r) {
        r.LstDeviceIndex = _LstDeviceIndex;
        r.DeviceID = _DeviceID;
        r.Id = std::string(_Id);
        r.Pairing = _Pairing;
        r.RequestTimeout = _RequestTimeout;
    });
}

bool tFM2Transceiver::SetChannelRequestTimeout(std::size_t _ChannelIdx, std::int32_t _RequestTimeout) {
    return channels_.update(_ChannelIdx, [&](rFM2ChannelPars& r) { r.RequestTimeout = _RequestTimeout; });
}

rFM2ChannelPars tFM2Transceiver::ChannelPars(std::size_t _ChannelIdx) const {
    if (_ChannelIdx >= kChannels) return rFM2ChannelPars{};
    return channels_.get(_ChannelIdx);
}

// ---------------------------------------------------------------- worker

void tFM2Transceiver::ThreadExecute() {
    // A failing pass must not end the worker: the next pass starts afresh.
    try {
        pass();
    } catch (const std::exception& e) {
        FrmDiag().AddLog("FM2 " + std::to_string(TransRecIndex) + ": " + e.what());
    } catch (...) {
        FrmDiag().AddLog("FM2 " + std::to_string(TransRecIndex) + ": unknown error in a worker pass");
    }
}

void tFM2Transceiver::pass() {
    const bool read = readInput();
    const tFM2Action action = currentAction();
    const FM2ActionRow& row = FM2ActionRowOf(action);
    switch (row.rule) {
        case FM2AnswerRule::Immediately:
            if (action == tFM2Action::eaNone) {
                stepIdle();
                // Nothing came, no line is left and no command waits: sleep
                // until the cable has bytes or a command is queued (both
                // wake the worker). A cable whose bus cannot wake is looked
                // at after every pause, as before.
                if (!read && !lines_.HasLine() && FTDevice.WakesOnInput() && Thread)
                    Thread->IdleFor(kIdleBound);
            } else
                finish(action);  // opening and closing a channel send nothing
            break;
        case FM2AnswerRule::ConfigLine:
            stepConfigWait(action, row);
            break;
        default:
            stepCommand(action, row);
            break;
    }
}

bool tFM2Transceiver::readInput() {
    if (!isOpen_) return false;
    if (FTDevice.Get_USB_Device_QueueStatus() != FT_OK || FTDevice.FT_Q_Bytes == 0) return false;
    const auto most = static_cast<std::uint32_t>(std::max(FTDevice.InBuffSize - 1, 1));
    std::string bytes;
    FTDevice.Read_USB_Device_String(static_cast<std::int32_t>(std::min(FTDevice.FT_Q_Bytes, most)), bytes);
    if (const std::size_t dropped = lines_.Append(bytes); dropped > 0)
        diag("FM2: " + std::to_string(dropped) + " bytes without line end dropped");
    return true;
}

tFM2Action tFM2Transceiver::currentAction() {
    std::lock_guard lock(aktMutex_);
    tFM2Action action = queue_.AktAction();
    if (action != tFM2Action::eaNone) return action;
    // The tick is read before the action becomes visible as running, so
    // whoever sees it running measures its wait from no earlier a point.
    const std::uint64_t now = clock_.nowMs();
    const auto taken = queue_.TakeIfIdle();
    if (taken.action != tFM2Action::eaNone) {
        thChannel_ = taken.channel;
        waitForAnswer_ = false;
        timeoutStartTick_ = now;
    }
    return taken.action;
}

void tFM2Transceiver::finish(tFM2Action action) {
    std::lock_guard lock(aktMutex_);
    waitForAnswer_ = false;
    // Cancelled meanwhile: nothing to end.
    if (queue_.AktAction() == action) queue_.SetAktAction(tFM2Action::eaNone);
}

void tFM2Transceiver::stepIdle() {
    // One line a pass, so a burst of lines never holds the worker up.
    std::string line;
    if (!lines_.TakeLine(line)) return;
    const FM2Line parsed = ParseFM2Line(line);
    switch (parsed.kind) {
        case FM2LineKind::Value:
            if (!deliverValue(line, parsed)) dropLine("value of a sender no channel has", line);
            break;
        case FM2LineKind::Config:
            dropLine("configuration line while no sender is awaited", line);
            break;
        case FM2LineKind::Other:
            dropLine("line without a value", line);
            break;
    }
}

void tFM2Transceiver::settleBeforeCommand() {
    std::string line;
    while (lines_.TakeLine(line)) {
        const FM2Line parsed = ParseFM2Line(line);
        if (parsed.kind != FM2LineKind::Value || !deliverValue(line, parsed))
            dropLine("stale line before a command", line);
    }
    answer_.clear();
}

void tFM2Transceiver::stepCommand(tFM2Action action, const FM2ActionRow& row) {
    if (!waitForAnswer_) {
        settleBeforeCommand();
        const rFM2ChannelPars channel = ChannelPars(thChannel_);
        const std::string command = FM2CommandText(action, channel.Id, channel.RequestTimeout);
        // The wait starts as the command goes out (the tick is taken first,
        // so an answer can never seem to come before it). Without an open
        // cable the write fails quietly and the wait ends by its timeout, as
        // with a transceiver that does not answer.
        timeoutStartTick_ = clock_.nowMs();
        FTDevice.Write_USB_Device_String(command + kFM2LineEnd);
        waitForAnswer_ = true;
        diag("CMD:");
        diagBytes(command);
        if (row.rule == FM2AnswerRule::NotAwaited) finish(action);
        return;
    }
    std::string line;
    while (lines_.TakeLine(line)) {
        const FM2Line parsed = ParseFM2Line(line);
        // Values of the channels' senders go on; a line shaped like a value
        // that no channel's sender sent is taken as part of the answer.
        if (parsed.kind == FM2LineKind::Value && deliverValue(line, parsed)) continue;
        if (parsed.kind == FM2LineKind::Config) {
            dropLine("configuration line while a command waits", line);
            continue;
        }
        answer_ += line;
        answer_ += kFM2LineEnd;
        if (FM2AnswerComplete(row.rule, answer_)) {
            diag("FM2:");
            diagBytes(answer_);
            answer_.clear();
            finish(action);
            return;
        }
    }
    if (clock_.nowMs() - timeoutStartTick_ > row.waitMs) {
        diag("!! TIMEOUT !!");
        answer_.clear();
        finish(action);
    }
}

void tFM2Transceiver::stepConfigWait(tFM2Action action, const FM2ActionRow& row) {
    if (!waitForAnswer_) {
        // The wait runs from the moment the action was taken, in this pass.
        settleBeforeCommand();
        waitForAnswer_ = true;
        return;
    }
    std::string line;
    while (lines_.TakeLine(line)) {
        const FM2Line parsed = ParseFM2Line(line);
        if (parsed.kind == FM2LineKind::Value && deliverValue(line, parsed)) continue;
        if (parsed.kind != FM2LineKind::Config) {
            dropLine("line without a sender while a sender is awaited", line);
            continue;
        }
        diag("FM2:");
        diagBytes(line);
        handleConfigLine(action, parsed.id);
        finish(action);
        return;
    }
    if (clock_.nowMs() - timeoutStartTick_ > row.waitMs) {
        diag("!! TIMEOUT !!");
        const std::int32_t device = ChannelPars(thChannel_).LstDeviceIndex;
        finish(action);
        post(evNoConfigLine, device, {});
    }
}

void tFM2Transceiver::handleConfigLine(tFM2Action action, const std::string& id) {
    const std::uint8_t channel = thChannel_;
    const rFM2ChannelPars own = ChannelPars(channel);
    if (action == tFM2Action::eaWaitPairing) {
        bool occupied = false;
        for (std::size_t i = 0; i < kChannels && !occupied; ++i) {
            if (i == channel) continue;
            const rFM2ChannelPars other = channels_.get(i);
            occupied = other.Assigned && other.Id == id;
        }
        if (occupied) {
            diag("ID occupied");
            post(evIdOccupied, own.LstDeviceIndex, id);
        } else {
            diag("New ID");
            channels_.update(channel, [&](rFM2ChannelPars& r) { r.Id = id; });
            post(evNewId, own.LstDeviceIndex, id);
        }
    } else if (id == own.Id) {
        diag("ID ok");
        post(evIdOk, own.LstDeviceIndex, id);
    } else {
        diag("Wrong ID");
        post(evWrongId, own.LstDeviceIndex, id);
    }
    // The sender waits in configuration mode for its settings either way.
    queueSenderConfig(channel, own.RequestTimeout);
}

void tFM2Transceiver::queueSenderConfig(std::uint8_t channel, std::int32_t requestTimeout) {
    std::vector<tFM2Action> sequence{tFM2Action::eaStartSenderConfig};
    if (requestTimeout < 1) {
        sequence.push_back(tFM2Action::eaResetRequest);
    } else {
        sequence.push_back(tFM2Action::eaSetRequest);
        sequence.push_back(tFM2Action::eaSetRequestTime);
    }
    sequence.push_back(tFM2Action::eaEndConfig);
    for (tFM2Action a : sequence)
        if (!AddNextAction(a, channel)) diag("FM2: action queue refused the sender configuration");
}

bool tFM2Transceiver::deliverValue(const std::string& line, const FM2Line& parsed) {
    std::vector<std::int32_t> devices;
    for (std::size_t i = 0; i < kChannels; ++i) {
        channels_.update(i, [&](rFM2ChannelPars& r) {
            if (r.Assigned && r.Id == parsed.id) {
                r.Mw = parsed.value;
                devices.push_back(r.LstDeviceIndex);
            }
        });
    }
    if (devices.empty()) return false;
    diag("FM2:");
    diagBytes(line);
    for (std::int32_t device : devices) post(evNewValue, device, parsed.value);
    return true;
}

void tFM2Transceiver::dropLine(std::string_view why, const std::string& line) {
    diag("FM2: dropped " + std::string(why) + ": " + ansiToUtf8(line));
}

void tFM2Transceiver::post(Event event, std::int32_t lstDeviceIndex, std::string payload) {
    poster_.post(WM_FM2MESSAGE, event, lstDeviceIndex, std::move(payload), generation_.load());
}

}  // namespace quorix
