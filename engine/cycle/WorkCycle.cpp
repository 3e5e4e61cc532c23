#include "engine/cycle/WorkCycle.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <exception>
#include <string>
#include <thread>

#include "engine/answers/AnswerReading.h"
#include "engine/answers/ByteFrame.h"
#include "engine/cycle/DeviceCommands.h"
#include "engine/cycle/RequestSender.h"
#include "engine/device/Device.h"
#include "engine/device/DeviceAnswerOps.h"
#include "engine/device/DeviceCapabilities.h"
#include "engine/device/FairnessGate.h"
#include "engine/device/PassStop.h"
#include "engine/devicelinks/BThComDevice.h"
#include "engine/devicelinks/DeviceLinkOps.h"
#include "engine/devicelinks/RS232Device.h"
#include "engine/outputs/DeviceOutput.h"
#include "engine/workers/DeviceWorkEnv.h"
#include "engine/workers/WorkerReports.h"
#include "foundation/Clock.h"
#include "foundation/DiagLog.h"
#include "foundation/WindowMessages.h"
#include "links/ant/AntDevice.h"
#include "links/ant/AntUSBStick.h"
#include "links/fm2/FM2Device.h"
#include "links/ftdi/FtDevice.h"
#include "links/serial/TComm.h"

namespace quorix {

namespace {

constexpr std::int32_t kErrGeraetOff = 108;
constexpr std::int32_t kErrSenderOff = 105;
constexpr std::uint64_t kFm2SilentMinMs = 500;

// The descriptor a serial link's input shows on; -1 for other links.
int SerialInputHandle(const tDevice& d) {
    if (d.InterfaceType_ == itRS232 && d.RS232Device != nullptr) return d.RS232Device->Comm->InputHandle();
    if (d.InterfaceType_ == itBThCom && d.BThComDevice != nullptr) return d.BThComDevice->Comm->InputHandle();
    return -1;
}

// The commands that set something on the gauge, each with its sender and
// the line that logs its start; a radio gauge gets them again on a timeout.
using tCommandSender = void (*)(tDevice&, int, tDeviceWorkEnv&);
struct tSettingCommand {
    tDeviceAction action;
    tCommandSender send;
    std::string_view line;
};
constexpr std::array kSettingCommands{
    tSettingCommand{daNullen, SendNullen, ": DoNullen 0"},
    tSettingCommand{daNullenAnalog, SendNullenAnalog, ": DoNullenAnalog 0"},
    tSettingCommand{daPreset, SendPreset, ": DoPreset 0"},
    tSettingCommand{daAbsolut, SendAbsolut, ": DoAbsolut 0"},
    tSettingCommand{daTest, SendTest, ": DoTest 0"},
};

const tSettingCommand* SettingCommandOf(tDeviceAction a) {
    const auto* it = std::find_if(kSettingCommands.begin(), kSettingCommands.end(),
                                  [a](const tSettingCommand& c) { return c.action == a; });
    return it == kSettingCommands.end() ? nullptr : &*it;
}

// The state of one pass.
class tPass {
  public:
    tPass(tDevice& device, int devIdx, tDeviceWorkEnv& env)
        : dev_(device), idx_(devIdx), env_(env), descr_(device.DeviceDescr->Data) {}

    bool Run();
    // Whether the last Run changed anything (sent, read, took a command
    // over, moved the command on): then the next pass comes at once.
    bool Changed() const { return changed_; }

  private:
    std::uint64_t Now() const { return env_.Link.DeviceClock.nowMs(); }
    void Sleep(std::uint64_t ms) const { PassPause(std::chrono::milliseconds(ms), env_.Link.Sleep); }
    void Line(std::string_view text) const { WorkerLine(idx_, text); }
    void Led(tLedState s) const { PostLedState(idx_, env_, s); }
    void Post(std::uint32_t msg, std::int32_t wParam) const { PostWorkerMessage(idx_, env_, msg, wParam); }
    void ErrorGeraetOff() const { PostDeviceError(dev_, idx_, env_, kErrGeraetOff, env_.StrErrGeraetOff); }
    bool IsAnt() const { return dev_.InterfaceType_ == itANT_ && dev_.AntDevice_ != nullptr; }
    bool IsWired() const { return IsWiredLink(dev_.InterfaceType_); }
    std::uint32_t Awt(bool anforder) const { return dev_.AntwortWaitTicks(anforder); }

    void AntUpkeep();
    void FtdiComWatch();
    void StartReset();
    void TakeOverAndStart();
    bool TimerRequest(bool takenOver);
    // Starts the command the device has just taken over.
    void Dispatch();
    // The steps of Dispatch, one per kind of command.
    void StartRequest();
    void StartVersionRead();
    void StartIdentityRead(tDeviceAction a);
    void StartSettingCommand(const tSettingCommand& command);
    void StartFunctionCommand(tDeviceAction a);
    void Abort();
    void StartPartNumberWrite();
    void StartSerialNumberWrite();
    void StartDeviceParams(tDeviceAction a);
    void ResumeContinuousSending();
    void TwoSecondRefresh();
    void ModemLineRequests();
    void Timeouts();
    // A value request (or a reset) whose answer did not come in time: the
    // next repeat, or "no data".
    void RequestTimeout(tDeviceAction a);
    void RequestAgain(tDeviceAction next, bool continuousSend);
    void FirstRequestUnanswered(bool continuous);
    void LastRequestUnanswered(std::uint64_t now);
    void ResetUnanswered(bool continuous);
    // A command on an ANT stick that got no answer in time: sent again, or
    // given up after its tries. The steps say whether the wait was over.
    void AntCommandTimeout(tDeviceAction a);
    bool AntVersionTimeout(std::uint64_t now);
    bool AntIdTimeout(std::uint64_t now);
    bool AntCommandRepeat(tDeviceAction a, std::uint64_t now);
    void RestartAntWait();
    void RestartAntTries() {
        if (IsAnt()) dev_.ANT_TryCount = 0;
    }
    void LampBack();
    void LinkStatus();
    // A serial gauge's line that went away: closed at once, opened again on
    // the passes after (every wake-up while it is gone: a command, a timer
    // request, the slow retry).
    void SerialLineLost();
    void SerialLineBack();

    // "no data" for a request that was not answered, with the red lamp.
    void QueueNoData(std::string_view line);
    // A request ended without a value for the main thread to deliver: the
    // lock-step of continuous requests must not wait for one.
    void RequestEndedWithoutValue() { dev_.MesswertReady = true; }

    tDevice& dev_;
    const int idx_;
    tDeviceWorkEnv& env_;
    const rDeviceDescr& descr_;
    bool timerActive_ = false;
    bool worked_ = false;
    // The abort taken over ends a parameter exchange, not a request.
    bool abortsParams_ = false;
    bool changed_ = false;
};

bool tPass::Run() {
    const tDeviceAction atEntry = dev_.AktAction.load();
    const std::size_t textBefore = dev_.sKomplettAntwort.size();
    const int bytesBefore = dev_.bKomplettAntwortLen;
    const std::size_t queuedBefore = dev_.LstAntworten.Size();

    if (IsAnt()) AntUpkeep();
    if (dev_.InterfaceType_ == itFTD2USB && dev_.FTDevice_ != nullptr) {
        FtdiComWatch();
        if (!dev_.IsOpen.load()) {
            // A reopen that failed still shows: the row follows the cable's
            // status, not the state it had before the reopen.
            LinkStatus();
            changed_ = true;
            return false;
        }
    }
    timerActive_ = dev_.TimerAnforderActive.load();
    SerialLineBack();
    StartReset();
    TakeOverAndStart();
    TwoSecondRefresh();
    ModemLineRequests();
    if (IsWired()) {
        const tDeviceAction beforeReading = dev_.AktAction.load();
        ReadDeviceAnswer(dev_, idx_, env_);
        SerialLineLost();
        // A request that its answer ended without queuing a value (an error
        // answer) delivers nothing.
        if (IsRequestState(beforeReading) && !IsRequestState(dev_.AktAction.load()) && WasAnforderung(dev_))
            RequestEndedWithoutValue();
    }
    Timeouts();
    LampBack();
    LinkStatus();

    const bool read = dev_.sKomplettAntwort.size() != textBefore || dev_.bKomplettAntwortLen != bytesBefore ||
                      dev_.LstAntworten.Size() > queuedBefore;
    // A command left in the mailbox meanwhile wakes the worker by itself; one
    // waiting behind a running command is taken over once that ends.
    changed_ = worked_ || read || dev_.AktAction.load() != atEntry;
    return !worked_ && !read && atEntry == daNone && dev_.AktAction.load() == daNone &&
           dev_.NextAction.load() == daNone;
}

void tPass::AntUpkeep() {
    tAntDevice& ant = *dev_.AntDevice_;
    const bool connected = ant.IsConnected.load();
    if (connected) {
        if (!ant.WasPaired()) {
            ant.SetWasPaired(true);
            dev_.ANT_SavedMessplatz = env_.Context.Messplatz();
        }
        if (!ant.WasConnected.exchange(true)) Post(WM_FUNKCONNECTED, 2);
        if (dev_.ANT_Pairing) {
            dev_.ANT_Pairing = false;
            // The channel as it was opened, with pairing off.
            const auto deviceNo =
                static_cast<std::uint16_t>(env_.Context.Messplatz() * 1000 + dev_.ANT_DeviceNo_);
            ant.SetChannelId(deviceNo, ant.TypeID, 1, false, ant.RfFreq, ant.MsgFreq);
        }
    }

    const std::uint64_t now = Now();
    if (now < dev_.LastFunkConnectTick) dev_.LastFunkConnectTick = now;
    if (now <= dev_.LastFunkConnectTick + kLinkCheckMs) return;
    // A check that fell far behind (a long pause) takes one step, not a burst
    // of steps each sending a null message.
    if (now > dev_.LastFunkConnectTick + 2 * kLinkCheckMs) dev_.LastFunkConnectTick = now - kLinkCheckMs;
    dev_.LastFunkConnectTick += kLinkCheckMs;
    dev_.FunkConnectionCtrl = dev_.FunkConnectionCtrl >= 3 ? 0 : dev_.FunkConnectionCtrl + 1;
    switch (dev_.FunkConnectionCtrl) {
        case 0:
            if (!ant.WasAnforderung.load()) {
                ant.SendNullBytes();
                Post(WM_FUNKSYM, 2);
            }
            ant.WasAnforderung = false;
            break;
        case 1:
        case 3:
            if (!connected) {
                Post(WM_FUNKSYM, 0);
                if (ant.WasConnected.load()) ant.SendNullBytes();
            }
            break;
        case 2:
            if (!connected) {
                Post(WM_FUNKSYM, 2);
                ant.SendNullBytes();
            }
            break;
        default:
            break;
    }
}

void tPass::FtdiComWatch() {
    if (dev_.FTDIConnectCtrlCnt >= kComWatchChecks) return;
    const std::uint64_t now = Now();
    if (now <= dev_.FTDIConnectCtrlLastTick + kComWatchMs) return;
    dev_.FTDIConnectCtrlLastTick = now;
    ++dev_.FTDIConnectCtrlCnt;
    std::int32_t port = 0;
    // A failing query is no change of the number.
    if (dev_.FTDevice_->GetComPortNumber(port) != FT_OK) return;
    if (port == dev_.FTDIConnectCtrlComPort) return;
    Line(": COM " + std::to_string(dev_.FTDIConnectCtrlComPort) + " -> " + std::to_string(port));
    worked_ = true;
    DeviceClose(dev_, false, env_.Link);
    DeviceOpen(dev_, env_.Context.Messplatz(), true, env_.Link);
}

void tPass::StartReset() {
    if (!dev_.NewCreated || Now() <= dev_.CreateStartTick + kNewDeviceQuietMs) return;
    dev_.NewCreated = false;
    if (!descr_.DoReset) return;
    dev_.AktAction = daStartReset;
    SendReset(dev_, idx_, env_);
    dev_.AnforderStartTick = Now();
    dev_.AktBitStateCnt = 0;
    worked_ = true;
}

void tPass::TakeOverAndStart() {
    const tDeviceAction current = dev_.AktAction.load();
    bool takeOver = false;
    tDeviceAction next = daNone;
    if (current == daNone) {
        // Taken and running in one observable step; a command written
        // meanwhile is never lost.
        next = dev_.StartNextAction();
        takeOver = true;
        if (next == daAbbruch) {
            // The command the abort was meant for ended in the pass that saw
            // it written (its answer or its time-out came first): nothing is
            // left to end, and the request an abort sends would bring a
            // value nobody asked for.
            Line(": abort after the end");
            dev_.AktAction = daNone;
            next = daNone;
        }
    } else {
        // Only an abort may replace a running command.
        tDeviceAction expected = daAbbruch;
        if (dev_.NextAction.compare_exchange_strong(expected, daNone)) {
            next = daAbbruch;
            takeOver = true;
            // The settings dialog's exchanges end without a request.
            abortsParams_ = current == daGetDeviceParams || current == daSetDeviceParams ||
                            current == daGetChangedDeviceParams || current == daSetTeileNr ||
                            current == daSetSerNr || current == daGetId;
        }
    }
    bool takenOver = false;
    if (next != daNone) {
        const bool antOff = IsAnt() && !dev_.AntDevice_->IsConnected.load();
        const bool fm2Off =
            dev_.InterfaceType_ == itFM2 && dev_.FM2Device != nullptr && !dev_.FM2Device->IsConnected;
        if (antOff || fm2Off) Line(": NC");
        dev_.AktAction = next;
        takenOver = true;
        worked_ = true;
    }
    const bool timerStarted = TimerRequest(takenOver);
    if (takeOver || timerStarted) Dispatch();
}

bool tPass::TimerRequest(bool takenOver) {
    if (dev_.Binding(dfAnforder).Fkt != affTimerOrButton || !timerActive_) return false;
    const std::uint32_t interval = dev_.AnforderTicksTimer;
    const std::uint64_t now = Now();
    if (interval != 0 && now < dev_.NextAnforderTick.load()) return false;

    auto advance = [&] {
        dev_.NextAnforderTick += interval;
        // Ticks missed while the gauge was busy are dropped, not made up in a
        // burst of requests.
        if (interval != 0 && dev_.NextAnforderTick.load() <= now) dev_.NextAnforderTick = now + interval;
    };

    const bool lockStep = interval == 0 && (dev_.MwZielAppl == zaExcel || dev_.MwZielAppl == zaKeybd ||
                                            dev_.MwZielAppl == zaBox);
    if (lockStep) {
        if (dev_.AktAction.load() != daNone) return false;
        bool started = false;
        auto start = [&] {
            if (dev_.TimerTicksNullState.load() != 0) return;
            dev_.MesswertReady = false;
            dev_.TimerTicksNullState = 1;
            dev_.AktAction = daAnforder1;
            advance();
            started = true;
            if (env_.LockStepStarted) env_.LockStepStarted();
        };
        if (env_.Gate != nullptr)
            env_.Gate->Locked(start);
        else
            start();
        if (started) worked_ = true;
        return started;
    }

    const tDeviceAction current = dev_.AktAction.load();
    if (current == daNone) {
        dev_.AktAction = daAnforder1;
        advance();
        worked_ = true;
        return true;
    }
    if (takenOver) {
        // A request taken over in this pass goes out anyway: the timer tick
        // joins it. Any other command taken over is not overwritten; the
        // timer request follows once the device is idle.
        if (current == daAnforder1) advance();
        return false;
    }
    if (interval != 0 && IsRequestState(current)) {
        // The previous interval request has not been answered.
        QueueNoData(": NO DATA 1");
        dev_.AktAction = daAnforder1;
        advance();
        worked_ = true;
        return true;
    }
    return false;
}

void tPass::Dispatch() {
    const tDeviceAction a = dev_.AktAction.load();
    if (const tSettingCommand* command = SettingCommandOf(a)) {
        StartSettingCommand(*command);
        return;
    }
    switch (a) {
        case daAnforder1:
            StartRequest();
            break;
        case daGetVersion:
            StartVersionRead();
            break;
        case daGetId:
        case daGetSerNr:
        case daGetDeviceType:
            StartIdentityRead(a);
            break;
        case daMeister:
        case daResetExtrem:
        case daStart:
        case daStop:
        case daPause:
        case daMax:
        case daMin:
        case daDif:
        case daNor:
            StartFunctionCommand(a);
            break;
        case daAbbruch:
            Abort();
            break;
        case daSetTeileNr:
            StartPartNumberWrite();
            break;
        case daSetSerNr:
            StartSerialNumberWrite();
            break;
        case daGetDeviceParams:
        case daGetChangedDeviceParams:
        case daSetDeviceParams:
            StartDeviceParams(a);
            break;
        default:
            ResumeContinuousSending();
            break;
    }
}

void tPass::StartRequest() {
    if (descr_.AnforderMode == afNone) {
        dev_.AktAction = daNone;
        return;
    }
    dev_.MesswertReady = false;
    Line(":" + std::string(28, ' ') + "Anforderung 1");
    // 255 at creation, so the first request carries 0; then 1, 2, 3, 1, ...
    dev_.SendCheckByte = static_cast<std::int8_t>(dev_.SendCheckByte >= 3 ? 1 : dev_.SendCheckByte + 1);
    dev_.AnforderStartTick = Now();
    SetWasAnforderung(dev_, true);
    SendAnforderung(dev_, idx_, env_, false);
    dev_.AktBitStateCnt = 0;
}

void tPass::StartVersionRead() {
    if (IsAnt()) {
        Line(": AntGetVersion " + std::to_string(dev_.ANT_TryCount));
        SendGetVersion(dev_, idx_, env_);
        dev_.ANT_TryCount = 0;
    } else {
        SendGetVersion(dev_, idx_, env_);
    }
}

void tPass::StartIdentityRead(tDeviceAction a) {
    const bool can = a == daGetDeviceType ? dev_.CanDeviceType() : dev_.CanId() != ciNone;
    if (!can) return;
    if (a == daGetId)
        SendGetId(dev_, idx_, env_);
    else if (a == daGetSerNr)
        SendGetSerNr(dev_, idx_, env_);
    else
        SendGetDeviceType(dev_, idx_, env_);
    RestartAntTries();
}

void tPass::StartSettingCommand(const tSettingCommand& command) {
    command.send(dev_, idx_, env_);
    Line(command.line);
    RestartAntTries();
}

void tPass::StartFunctionCommand(tDeviceAction a) {
    Line(": do" + std::string(ActionName(a)) + " 0");
    if (IsAnt()) {
        dev_.ANT_TryCount = 0;
        AntSendFunctionCmd(dev_, idx_, env_, a);
    } else {
        SendFunctionCmd(dev_, idx_, env_, a);
    }
}

void tPass::Abort() {
    if (abortsParams_) {
        // The settings dialog gave up waiting (a parameter exchange or an
        // identity write): the exchange ends here, without a request that
        // would bring a value.
        Line(": DeviceParams aborted");
        dev_.ANT_TryCount = 0;
        dev_.AktAction = daNone;
        Led(lsLIME);
        return;
    }
    SendAnforderung(dev_, idx_, env_, false);
    dev_.AktAction = daNone;
    // An aborted request delivers nothing.
    if (WasAnforderung(dev_)) RequestEndedWithoutValue();
    Led(lsLIME);
}

void tPass::StartPartNumberWrite() {
    if (dev_.CanId() != ciBoth) {
        dev_.AktAction = daNone;
        return;
    }
    // The tries start before the send: the main thread counts a failed
    // transfer of this write as soon as the stick reports it.
    RestartAntTries();
    SendSetTeileNr(dev_, idx_, env_);
}

void tPass::StartSerialNumberWrite() {
    if (dev_.CanId() == ciNone) return;
    RestartAntTries();
    SendSetSerNr(dev_, idx_, env_);
}

void tPass::StartDeviceParams(tDeviceAction a) {
    if (dev_.DeviceParamsType() == adtNone) return;
    if (!env_.SendDeviceParamsStep) {
        Line(": " + std::string(ActionName(a)) + " not available");
        dev_.AktAction = daNone;
        return;
    }
    dev_.AnforderStartTick = Now();
    // A radio exchange sets its tries and wait tick itself, under the lock it
    // shares with the radio callback thread.
    env_.SendDeviceParamsStep(dev_, idx_, env_);
}

// Idle (or a state that is not started here): a byte-frame gauge goes back
// to continuous sending.
void tPass::ResumeContinuousSending() {
    if (descr_.DeviceId != kByteFrameDeviceId) return;
    dev_.AktAction = daDauerAnforder1;
    dev_.CycleStopped = false;
    SendAnforderung(dev_, idx_, env_, true);
    dev_.AnforderStartTick = Now();
    worked_ = true;
}

void tPass::TwoSecondRefresh() {
    const std::uint64_t slot = Now() / kRefreshSlotMs;
    if (slot == dev_.OldSek) return;
    dev_.OldSek = slot;
    if (dev_.Binding(dfAnforder).Fkt == affTimerOrButton && timerActive_) Post(WM_ANFORDERTIME, 0);
    const tDeviceAction a = dev_.AktAction.load();
    // With identity reading switched off the identity is never asked for,
    // so no missing identity is reported every two seconds.
    if (!env_.NoId && descr_.DeviceId != 10 && (a == daNone || a == daGetId) && dev_.CanId() != ciNone &&
        dev_.InterfaceType_ != itANT_ && !dev_.IdReaded) {
        dev_.AktAction = daGetId;
        SendGetId(dev_, idx_, env_);
        worked_ = true;
    }
}

void tPass::ModemLineRequests() {
    if (!descr_.AnforderCTS && !descr_.AnforderDSR) return;
    bool cts = false;
    bool dsr = false;
    if (TComm* comm = DeviceSerialPort(dev_)) {
        std::uint32_t mask = 0;
        if (!comm->ReadCommModemStat(mask)) return;
        cts = (mask & MS_CTS_ON) != 0;
        dsr = (mask & MS_DSR_ON) != 0;
    } else if (ReadModemLines(dev_, cts, dsr)) {
        return;
    }
    dev_.CTS_New = cts;
    dev_.DSR_New = dsr;
    if (descr_.AnforderCTS && !dev_.CTS && dev_.CTS_New) dev_.NextAction = daAnforder1;
    if (descr_.AnforderDSR && !dev_.DSR && dev_.DSR_New) dev_.NextAction = daAnforder1;
    dev_.CTS = dev_.CTS_New;
    dev_.DSR = dev_.DSR_New;
}

void tPass::QueueNoData(std::string_view line) {
    Line(line);
    dev_.VerwerfenStartTick = Now();
    QueueAntwort(dev_, idx_, env_, std::string(kNoDataAntwort), true);
    Led(lsRED);
    Sleep(kNoDataPauseMs);
}

void tPass::Timeouts() {
    const tDeviceAction a = dev_.AktAction.load();
    if (dev_.AnforderStartTick == 0) {
        // Ended by its answer; a request that ended on an error answer has
        // queued nothing.
        if (IsRequestState(a) && WasAnforderung(dev_)) RequestEndedWithoutValue();
        dev_.AktAction = daNone;
        return;
    }
    if (a == daNone) return;
    if (IsRequestState(a) || a == daStartReset) {
        RequestTimeout(a);
        return;
    }
    const std::uint64_t now = Now();
    const bool ant = IsAnt();
    if (ant) {
        AntCommandTimeout(a);
        return;
    }
    if (now <= dev_.AnforderStartTick + Awt(false)) return;
    dev_.AnforderStartTick = 0;
    switch (a) {
        case daGetId:
            dev_.AktAction = daNone;
            if (descr_.DeviceId != 10) {
                Post(WM_REFRESHID, 1);
                Led(lsRED);
                ErrorGeraetOff();
            }
            break;
        case daGetDeviceParams:
        case daSetDeviceParams:
        case daGetChangedDeviceParams:
            // A write that got no answer (or an "ERR3" only) failed too: the
            // settings dialog must not take its end for success. A rejected
            // value ends the write at once (the parameter exchange).
            Post(WM_DEVICEPARAMS, 1);
            dev_.AktAction = daNone;
            Led(lsRED);
            ErrorGeraetOff();
            break;
        default:
            Led(lsRED);
            Line(": FTDI-" + std::string(ActionName(a)) + " ERROR");
            ErrorGeraetOff();
            dev_.AktAction = daNone;
            break;
    }
    worked_ = true;
}

void tPass::RequestTimeout(tDeviceAction a) {
    const std::uint64_t now = Now();
    const bool resetState = a == daReset || a == daDauerAnforderReset || a == daStartReset;
    const std::uint64_t wait = resetState ? descr_.ResetWaitTicks : Awt(true);
    if (now <= dev_.AnforderStartTick + wait) return;
    worked_ = true;
    const bool continuous = a >= daDauerAnforder1 && a <= daDauerAnforderReset;
    switch (a) {
        case daAnforder1:
        case daDauerAnforder1:
            FirstRequestUnanswered(continuous);
            break;
        case daAnforder2:
        case daDauerAnforder2:
            Line(": Anforderung 3");
            RequestAgain(continuous ? daDauerAnforder3 : daAnforder3, continuous);
            break;
        case daAnforder3:
        case daDauerAnforder3:
            LastRequestUnanswered(now);
            break;
        case daReset:
        case daDauerAnforderReset:
            ResetUnanswered(continuous);
            break;
        case daStartReset:
            dev_.AnforderStartTick = 0;
            dev_.AktAction = daNone;
            Led(descr_.ResetAntwortTeil.empty() ? lsGREY : lsRED);
            break;
        default:
            break;
    }
}

void tPass::RequestAgain(tDeviceAction next, bool continuousSend) {
    dev_.AktAction = next;
    SendAnforderung(dev_, idx_, env_, continuousSend);
    dev_.AnforderStartTick = Now();
    Led(lsRED);
}

// The first request brought nothing: a gauge that is reset first is reset,
// any other asked again; a long answer wait has no repeats.
void tPass::FirstRequestUnanswered(bool continuous) {
    if (Awt(true) > kLongAnswerWaitMs) {
        dev_.AnforderStartTick = 0;
        dev_.AktAction = daNone;
        QueueNoData(": NO DATA 2");
    } else if (descr_.DoReset) {
        dev_.AktAction = continuous ? daDauerAnforderReset : daReset;
        SendReset(dev_, idx_, env_);
        dev_.AnforderStartTick = Now();
        dev_.AktBitStateCnt = 0;
    } else {
        Line(": Anforderung 2");
        RequestAgain(continuous ? daDauerAnforder2 : daAnforder2, false);
    }
}

// The last repeat brought nothing either: "no data", unless a radio link
// reported it a moment ago.
void tPass::LastRequestUnanswered(std::uint64_t now) {
    dev_.AnforderStartTick = 0;
    dev_.AktAction = daNone;
    bool queue = WasAnforderung(dev_);
    const std::uint64_t since = now - dev_.VerwerfenStartTick;
    if (dev_.InterfaceType_ == itANT_ && since <= kAntNoDataQuietMs) queue = false;
    if ((dev_.InterfaceType_ == itFM2 || dev_.InterfaceType_ == itBlueDat) && since <= kRadioNoDataQuietMs)
        queue = false;
    if (queue)
        QueueNoData(": NO DATA 2");
    else
        RequestEndedWithoutValue();
}

void tPass::ResetUnanswered(bool continuous) {
    dev_.AnforderStartTick = 0;
    if (!descr_.ResetAntwortTeil.empty()) {
        // The expected reset answer did not come.
        dev_.AktAction = daNone;
        Led(lsRED);
        RequestEndedWithoutValue();
        return;
    }
    Led(lsGREY);
    if (descr_.AnforderMode == afNone) {
        dev_.AktAction = daNone;
        RequestEndedWithoutValue();
        return;
    }
    dev_.AktAction = continuous ? daDauerAnforder2 : daAnforder2;
    SendAnforderung(dev_, idx_, env_, continuous);
    dev_.AnforderStartTick = Now();
    dev_.AktBitStateCnt = 0;
}

void tPass::AntCommandTimeout(tDeviceAction a) {
    const std::uint64_t now = Now();
    bool due = true;
    switch (a) {
        case daGetVersion:
            due = AntVersionTimeout(now);
            break;
        case daGetId:
            due = AntIdTimeout(now);
            break;
        case daGetDeviceParams:
        case daSetDeviceParams:
        case daGetChangedDeviceParams:
            // Answers move these steps on the radio callback thread: the
            // exchange repeats or gives up under its own lock.
            if (env_.AntDeviceParamsTimeout) env_.AntDeviceParamsTimeout(dev_, idx_, env_);
            break;
        default:
            due = AntCommandRepeat(a, now);
            break;
    }
    if (due) worked_ = true;
}

void tPass::RestartAntWait() {
    dev_.AnforderStartTick = Now();
    dev_.ANT_WaitStartTick = Now();
}

// The version is asked again until the stick's channel was quiet long
// enough; after kAntVersionSends tries the gauge has none.
bool tPass::AntVersionTimeout(std::uint64_t now) {
    std::uint64_t sendTick = 0;
    if (tAntUSBStick* stick = dev_.AntDevice_->AntUsbStick())
        sendTick = stick->ChannelPars(dev_.AntDevice_->ChannelIdx()).SendTick;
    if (now <= sendTick + kAntQuietMs || now <= dev_.ANT_WaitStartTick + Awt(false)) return false;
    ++dev_.ANT_TryCount;
    if (dev_.ANT_TryCount < kAntVersionSends) {
        Line(": AntGetVersion " + std::to_string(dev_.ANT_TryCount));
        dev_.AntDevice_->SendCmd('V', 0, 0);
        RestartAntWait();
        return true;
    }
    dev_.ANT_TryCount = 0;
    dev_.DoReadFirmware = false;
    dev_.AktAction = daNone;
    Line(": ANT-Version : TIMEOUT");
    Led(lsRED);
    return true;
}

// The identity is asked again; after kAntIdSends tries the gauge has none.
bool tPass::AntIdTimeout(std::uint64_t now) {
    if (now <= dev_.ANT_WaitStartTick + Awt(false)) return false;
    ++dev_.ANT_TryCount;
    if (dev_.ANT_TryCount < kAntIdSends) {
        dev_.AntDevice_->SendCmd('I', 0, 0);
        Line(": AntGetId " + std::to_string(dev_.ANT_TryCount));
        RestartAntWait();
        return true;
    }
    dev_.ANT_TryCount = 0;
    dev_.IdReaded = false;
    dev_.IdTeileNr = 0;
    dev_.IdSerienNr = 0;
    Post(WM_REFRESHID, 0);
    dev_.ANT_DoPostMwMem = false;
    dev_.AktAction = daNone;
    Line(": ANT-Id : TIMEOUT");
    Led(lsRED);
    return true;
}

// Any other command is sent again; after kAntCommandSends tries the gauge
// counts as switched off.
bool tPass::AntCommandRepeat(tDeviceAction a, std::uint64_t now) {
    if (now <= dev_.ANT_WaitStartTick + Awt(false)) return false;
    const std::string name(ActionName(a));
    ++dev_.ANT_TryCount;
    if (dev_.ANT_TryCount < kAntCommandSends) {
        if (const tSettingCommand* command = SettingCommandOf(a))
            command->send(dev_, idx_, env_);
        else
            AntSendFunctionCmd(dev_, idx_, env_, a);
        Line(": ANT-" + name + " " + std::to_string(dev_.ANT_TryCount));
        RestartAntWait();
        return true;
    }
    Line(": ANT-" + name + ": TIMEOUT");
    dev_.AktAction = daNone;
    Led(lsRED);
    ErrorGeraetOff();
    return true;
}

void tPass::SerialLineLost() {
    if (!SerialLineFailed(dev_)) return;
    // Its descriptor would poll readable for ever: the worker would spin on
    // it. Closed, the port is opened again by the path its COM number names
    // once the gauge is back.
    DropSerialLine(dev_);
    FrmDiag().AddLog(std::to_string(idx_) + ": serial line gone, port closed until the gauge is back");
    dev_.sKomplettAntwort.clear();
    PostDeviceError(dev_, idx_, env_, kErrPortNotOpen, env_.Link.StrErrPortNotOpen);
    Led(lsRED);
    worked_ = true;
}

void tPass::SerialLineBack() {
    if (!SerialLineDown(dev_) || !ReopenSerialLine(dev_)) return;
    FrmDiag().AddLog(std::to_string(idx_) + ": serial line back, port open again");
    PostDeviceError(dev_, idx_, env_, 0, {});
    Led(lsLIME);
    worked_ = true;
}

void tPass::LampBack() {
    if (dev_.LedStartTick == 0 || Now() <= dev_.LedStartTick + kLampLimeMs) return;
    dev_.LedStartTick = 0;
    Led(lsLIME);
}

void tPass::LinkStatus() {
    if (dev_.InterfaceType_ == itFTD2USB && dev_.FTDevice_ != nullptr) {
        dev_.NeuError = dev_.FTDevice_->FT_IO_Status;
        if (dev_.NeuError != dev_.AktFTDIError) {
            PostDeviceError(dev_, idx_, env_, dev_.NeuError, dev_.FTDevice_->FT_ERROR_TEXT);
            dev_.AktFTDIError = dev_.NeuError;
        }
    } else if (dev_.InterfaceType_ == itFM2 && dev_.FM2Device != nullptr && dev_.SenderOn) {
        const std::uint64_t now = Now();
        const std::uint64_t last = dev_.FM2Device->LastValTick;
        const std::uint64_t timeout =
            static_cast<std::uint64_t>(std::max(dev_.RequestTimeout.Load(), 0)) * 1000u;
        if (now > last + kFm2SilentMinMs && now > last + timeout) {
            dev_.SenderOn = false;
            Post(WM_FUNKSYM, 1);
            PostDeviceError(dev_, idx_, env_, kErrSenderOff, env_.Link.StrErrSenderOff);
        }
    }
}

}  // namespace

bool DeviceThreadExecute(tDevice& device, int devIdx, tDeviceWorkEnv& env) {
    if (device.Closing.load() || !device.IsOpen.load() || device.DeviceDescr == nullptr) return true;
    try {
        return tPass(device, devIdx, env).Run();
    } catch (const std::exception& e) {
        WorkerLine(devIdx, std::string(": pass ended: ") + e.what());
        return false;
    }
}

tPassWait DeviceWorkerPass(tDevice& device, int devIdx, tDeviceWorkEnv& env) {
    if (device.Closing.load() || device.DeviceDescr == nullptr) return true;
    // A device that is not open has nothing to do until it is opened (which
    // wakes its worker); a switch of a radio receiver is never opened, its
    // telegrams are handled by the main thread.
    if (!device.IsOpen.load()) return tPassWait(kClosedSleep, -1);
    try {
        tPass pass(device, devIdx, env);
        const bool idle = pass.Run();
        if (pass.Changed()) return false;
        // Links that cannot be slept on go on as they always did: round
        // again at once while a command runs, a short wait when idle.
        if (!IsSleeper(device)) return idle;
        // A serial line that is gone is only looked at again at the device's
        // next deadline or the slow retry.
        return DeviceWaitBound(device, env);
    } catch (const std::exception& e) {
        WorkerLine(devIdx, std::string(": pass ended: ") + e.what());
        return false;
    }
}

bool LinkWakesWorker(const tDevice& device) {
    switch (device.InterfaceType_) {
        case itFTD2USB:
            return device.FTDevice_ != nullptr && device.FTDevice_->WakesOnInput();
        case itANT_:
            return device.AntDevice_ != nullptr;
        case itFM2:
            return device.FM2Device != nullptr;
        case itBlueDat:
        case itSteute:
            return true;
        default:
            return false;
    }
}

bool IsSleeper(const tDevice& device) {
    return device.DeviceDescr != nullptr &&
           (SerialInputHandle(device) >= 0 || SerialLineDown(device) || LinkWakesWorker(device));
}

tPassWait DeviceWaitBound(const tDevice& dev, const tDeviceWorkEnv& env) {
    const int fd = SerialInputHandle(dev);
    // Links that cannot say when they have input (FTDI cables, radio links,
    // a serial backend without a descriptor) and what the pass reads besides
    // the input (modem lines) are looked at as often as before.
    const tPassWait shortWait(tPassWait::kShortBound, fd);
    // A line that is gone has no descriptor and no modem lines to look at:
    // only the deadlines and the slow retry wake its worker.
    const bool down = SerialLineDown(dev);
    // FTDI cables and radio links wake the worker themselves: the bus when
    // bytes come in or the modem lines change, the main thread after it
    // handled a receiver's frame for the device.
    const bool woken = LinkWakesWorker(dev);
    if ((fd < 0 && !down && !woken) || dev.DeviceDescr == nullptr || env.DemoMode) return shortWait;
    const rDeviceDescr& descr = dev.DeviceDescr->Data;
    // A serial port tells nothing of its modem lines: they are looked at.
    if ((descr.AnforderCTS || descr.AnforderDSR) && !down && !woken) return shortWait;

    const std::uint64_t now = env.Link.DeviceClock.nowMs();
    // The pass's checks fire once the clock is past their tick.
    std::uint64_t due = (now / kRefreshSlotMs + 1) * kRefreshSlotMs;
    const auto at = [&](std::uint64_t tick) { due = std::min(due, tick); };
    const tDeviceAction a = dev.AktAction.load();
    // A command waits in the mailbox only behind a running one (its end is
    // timed below); an abort is taken over at once.
    const tDeviceAction next = dev.NextAction.load();
    if (next != daNone && (a == daNone || next == daAbbruch)) at(now);
    if (dev.NewCreated) at(dev.CreateStartTick + kNewDeviceQuietMs + 1);
    if (dev.Binding(dfAnforder).Fkt == affTimerOrButton && dev.TimerAnforderActive.load()) {
        if (dev.AnforderTicksTimer != 0)
            at(dev.NextAnforderTick.load());
        else if (a == daNone && dev.TimerTicksNullState.load() == 0)
            // Continuous requests go out at once; in the lock-step only once
            // released (the release wakes the worker).
            at(now);
    }
    if (a != daNone) {
        const std::uint64_t start = dev.AnforderStartTick.load();
        if (start == 0) {
            at(now);
        } else if (a == daGetDeviceParams || a == daSetDeviceParams || a == daGetChangedDeviceParams) {
            // The exchange keeps steps of its own.
            if (!down) return shortWait;
            at(now + tPassWait::kShortBound.count());
        } else if (IsRequestState(a) || a == daStartReset) {
            const bool reset = a == daReset || a == daDauerAnforderReset || a == daStartReset;
            at(start + (reset ? descr.ResetWaitTicks : dev.AntwortWaitTicks(true)) + 1);
        } else {
            at(start + dev.AntwortWaitTicks(false) + 1);
        }
    }
    if (const std::uint64_t led = dev.LedStartTick.load(); led != 0) at(led + kLampLimeMs + 1);
    if (down) at(now + kLineRetryMs);
    switch (dev.InterfaceType_) {
        case itFTD2USB:
            // Bytes a pass left in the cable's queue bring no wake-up of
            // their own: the next pass comes at once.
            if (dev.FTDevice_ != nullptr && dev.FTDevice_->BytesLeftAfterRead > 0) at(now);
            // The cable's COM-number watch after an open.
            if (dev.FTDIConnectCtrlCnt < kComWatchChecks) at(dev.FTDIConnectCtrlLastTick + kComWatchMs + 1);
            break;
        case itANT_:
            // A command on the stick keeps steps of its own (retries, quiet
            // times); the link check runs every step.
            if (a != daNone) return shortWait;
            at(dev.LastFunkConnectTick + kLinkCheckMs + 1);
            break;
        case itFM2:
            if (dev.FM2Device != nullptr && dev.SenderOn) {
                const std::uint64_t timeout =
                    static_cast<std::uint64_t>(std::max(dev.RequestTimeout.Load(), 0)) * 1000u;
                at(dev.FM2Device->LastValTick.load() + std::max(kFm2SilentMinMs, timeout) + 1);
            }
            break;
        default:
            break;
    }
    return tPassWait(std::chrono::milliseconds(due > now ? due - now : 0), fd);
}

}  // namespace quorix
