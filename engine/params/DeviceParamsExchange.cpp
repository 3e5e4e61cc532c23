#include "engine/params/DeviceParamsExchange.h"

#include "engine/cycle/WorkCycle.h"
#include "engine/device/Device.h"
#include "engine/device/DeviceCapabilities.h"
#include "engine/outputs/DeviceOutput.h"
#include "engine/params/AntDeviceParams.h"
#include "engine/params/ParamsFamily.h"
#include "engine/params/ParamsFieldText.h"
#include "engine/valuetext/DeviceValueText.h"
#include "engine/valuetext/MwStrFormat.h"
#include "engine/workers/WorkerReports.h"
#include "foundation/Clock.h"
#include "foundation/WindowMessages.h"
#include "links/ant/AntDevice.h"
#include "links/ftdi/FtDevice.h"
#include "links/serial/TComm.h"

namespace quorix {

namespace {

bool IsRead(tDeviceAction a) {
    return a == daGetDeviceParams || a == daGetChangedDeviceParams;
}

}  // namespace

tDeviceParamsExchange::tCtx tDeviceParamsExchange::CtxOf(tDevice& device, int devIdx, tDeviceWorkEnv& env,
                                                         tWork& w) {
    return tCtx{{device, devIdx, env, w.Images, w.Walk, device.DeviceParamsType()}, w};
}

void tDeviceParamsExchange::Bind(tDeviceWorkEnv& env) {
    env.SendDeviceParamsStep = [this](tDevice& d, int idx, tDeviceWorkEnv& e) { SendStep(d, idx, e); };
    env.DeviceParamsAnswer = [this, &env](tDevice& d, int idx, bool isError, bool isEndChars) {
        Answer(d, idx, env, isError, isEndChars);
    };
    env.AntDeviceParamsTimeout = [this](tDevice& d, int idx, tDeviceWorkEnv& e) { AntTimeout(d, idx, e); };
}

void tDeviceParamsExchange::Reset() {
    std::lock_guard lock(mutex_);
    work_.clear();
}

tDeviceParamsExchange::tWork& tDeviceParamsExchange::WorkOf(int devIdx) {
    std::lock_guard lock(mutex_);
    auto& slot = work_[devIdx];
    if (!slot) slot = std::make_unique<tWork>();
    return *slot;
}

void tDeviceParamsExchange::SendStep(tDevice& device, int devIdx, tDeviceWorkEnv& env) {
    tWork& w = WorkOf(devIdx);
    std::lock_guard lock(w.M);
    tCtx c = CtxOf(device, devIdx, env, w);
    if (c.T == adtNone) {
        device.AktAction = daNone;
        return;
    }
    Start(c);
}

void tDeviceParamsExchange::AntTimeout(tDevice& device, int devIdx, tDeviceWorkEnv& env) {
    tWork& w = WorkOf(devIdx);
    std::lock_guard lock(w.M);
    const tDeviceAction a = device.AktAction.load();
    // An answer may have ended the exchange since the worker looked.
    if (!IsRead(a) && a != daSetDeviceParams) return;
    tCtx c = CtxOf(device, devIdx, env, w);
    const std::uint64_t now = c.Now();
    if (now <= device.ANT_WaitStartTick + 2ull * device.AntwortWaitTicks(false)) return;
    ++device.ANT_TryCount;
    if (device.ANT_TryCount < kAntCommandSends) {
        if (a == daSetDeviceParams)
            DoSetAnt(c);
        else
            DoGetAnt(c);
        c.Line(": AntDeviceParams Repeat:" + std::to_string(device.ANT_TryCount));
        device.AnforderStartTick = now;
        device.ANT_WaitStartTick = now;
        return;
    }
    c.Line(": ANT-D.DeviceParams : TIMEOUT");
    device.ANT_TryCount = 0;
    // 1: nothing was exchanged yet (the gauge does not answer); 3: the
    // transfer broke off. A read whose first steps have nothing to ask is
    // still at its first message.
    c.Post(WM_DEVICEPARAMS, device.SetDeviceParamsFirstParam ? 1 : 3);
    device.AktAction = daNone;
    PostLedState(devIdx, env, lsRED);
}

void tDeviceParamsExchange::Refuse(tCtx& c, std::string_view why) {
    c.Line(": " + std::string(why));
    c.Post(WM_DEVICEPARAMS, 1);
    c.D.AktAction = daNone;
}

void tDeviceParamsExchange::Start(tCtx& c) {
    const tDeviceAction a = c.D.AktAction.load();
    // A write starts from the copy its send handed over.
    c.W.Images = a == daSetDeviceParams ? store_.TakeOverForWrite() : store_.TakeOver();
    c.W.AnswerWord.clear();
    c.W.AntSent = false;
    const bool ant = c.D.InterfaceType_ == itANT_ && c.D.AntDevice_ != nullptr;
    if (ant) {
        c.D.ANT_TryCount = 0;
        c.D.ANT_WaitStartTick = c.Now();
    }
    const bool ftdi = c.D.InterfaceType_ == itFTD2USB;
    const bool bt = c.D.InterfaceType_ == itBThCom;
    const tParamsFamily& family = ParamsFamilyOf(c.T);
    if (IsRead(a)) {
        c.Line("");
        c.Line(": daGetDeviceParams");
        c.D.AktParamsStep = 0;
        c.D.AktParamsSubStep = 0;
        c.D.PresetTolIdx = 0;
        if (a == daGetDeviceParams || family.ClearsEveryRead) ClearDeviceParams(c.P());
        if (ant) return DoGetAnt(c);
        if (!(ftdi || (bt && family.ReadsOverBluetooth)))
            return Refuse(c, "daGetDeviceParams not over this link");
        DoGet(c);
        return;
    }
    if (a == daSetDeviceParams) {
        c.Line("");
        c.Line(": daSetDeviceParams");
        c.D.AktParamsStep = 0;
        c.D.AktParamsSubStep = 0;
        c.D.PresetTolIdx = 0;
        c.D.SetDeviceParamsStart = true;
        c.W.Walk = tAmplifierWalk{};
        c.W.Images.AdDataError = 0;
        if (!(ftdi || bt || ant)) return Refuse(c, "daSetDeviceParams not over this link");
        // Writing compares with the state last read: a gauge whose image was
        // never read (or that cannot be read on this link) would be written
        // with another gauge's or an empty image.
        if (!store_.WasReadFrom(c.D)) return Refuse(c, "daSetDeviceParams without a read image, refused");
        if (ant) return DoSetAnt(c);
        DoSet(c);
        return;
    }
    c.D.AktAction = daNone;
}

void tDeviceParamsExchange::DoGet(tCtx& c) {
    const tParamsFamily& family = ParamsFamilyOf(c.T);
    while (c.D.AktParamsStep < ParamsCnt(c.T)) {
        if (c.Env.DemoMode && family.AnswersItself != nullptr && family.AnswersItself(c)) {
            c.Line(": DoGetDeviceParams " + std::to_string(c.D.AktParamsStep));
            return;
        }
        if (const auto cmd = family.Ask(family, c)) {
            c.Send(*cmd, family.WholeReads);
            c.Line(": DoGetDeviceParams " + std::to_string(c.D.AktParamsStep));
            return;
        }
        NextParamsStep(c.D, c.T, c.P());
    }
    ReadDone(c);
}

void tDeviceParamsExchange::ReadDone(tCtx& c) {
    c.W.Images.DeviceParamsOld = c.W.Images.DeviceParams;
    store_.ReadFinished(c.D, c.Idx, c.W.Images);
    c.Post(WM_DEVICEPARAMS, 0);
    c.D.AktAction = daNone;
}

void tDeviceParamsExchange::Answer(tDevice& device, int devIdx, tDeviceWorkEnv& env, bool isError,
                                   bool isEndChars) {
    tWork& w = WorkOf(devIdx);
    std::lock_guard lock(w.M);
    tCtx c = CtxOf(device, devIdx, env, w);
    const tDeviceAction a = device.AktAction.load();
    if (isError) {
        if (a == daSetDeviceParams) {
            // The gauge rejected the value: the write ends here, so that the
            // dialog reads back what the gauge kept and says the input was
            // not plausible. Waiting for the time-out instead would report a
            // gauge that answered as one that does not. An "ERR3" is no
            // rejection of the value: the write stays on the item and ends
            // by its time-out.
            if (!HasParamText(device.AktAntwort, "ERR3")) {
                c.W.Images.AdDataError = 1;
                c.Line(": DoSetDeviceParams refused: " + device.AktAntwort);
                WriteDone(c);
            } else {
                store_.WriteEnded(c.W.Images);
            }
        } else if (IsRead(a)) {
            ReadError(c);
        }
        return;
    }
    if (IsRead(a))
        ReadAnswer(c, isEndChars);
    else if (a == daSetDeviceParams)
        WriteAnswer(c);
}

void tDeviceParamsExchange::ReadError(tCtx& c) {
    const tParamsFamily& family = ParamsFamilyOf(c.T);
    if (!family.RefusalEndsRead) return;  // ends by the timeout
    const auto step = static_cast<std::size_t>(c.D.AktParamsStep);
    if (c.D.AktParamsStep >= 0 && step < family.Read.size() && family.Read[step].Refused != nullptr)
        family.Read[step].Refused(c.P());
    store_.ReadRefused(c.W.Images);
    c.Post(WM_DEVICEPARAMS, 1);
    c.D.AktAction = daNone;
}

void tDeviceParamsExchange::ReadAnswer(tCtx& c, bool isEndChars) {
    const tParamsFamily& family = ParamsFamilyOf(c.T);
    family.Take(family, c, TrimMwStr(c.D.AktAntwort));
    if (!isEndChars) return;
    NextParamsStep(c.D, c.T, c.P());
    DoGet(c);
}

void tDeviceParamsExchange::DoSet(tCtx& c) {
    tDevice& d = c.D;
    if (d.SetDeviceParamsStart) {
        d.SetDeviceParamsStart = false;
        d.SetDeviceParamsFirstParam = true;
    }
    const tParamsFamily& family = ParamsFamilyOf(c.T);
    while (family.WriteLeft(c)) {
        if (auto write = family.WriteCommand(family, c)) {
            c.W.AnswerWord = write->Word;
            c.Send(write->Command, false);
            c.Line(": DoSetDeviceParams " + std::to_string(d.AktParamsStep) + ": " + write->Command);
            return;
        }
        family.NextWriteStep(c);
    }
    WriteDone(c);
}

void tDeviceParamsExchange::WriteDone(tCtx& c) {
    store_.WriteEnded(c.W.Images);
    c.D.AktAction = daNone;
}

void tDeviceParamsExchange::WriteAnswer(tCtx& c) {
    const tParamsFamily& family = ParamsFamilyOf(c.T);
    switch (family.WriteAnswered(c, c.W.AnswerWord)) {
        case tWriteAnswered::Wait:
            return;
        case tWriteAnswered::NextStep:
            family.NextWriteStep(c);
            DoSet(c);
            return;
        case tWriteAnswered::Done:
            WriteDone(c);
            return;
    }
}

void tDeviceParamsExchange::DoGetAnt(tCtx& c) {
    tDevice& d = c.D;
    const int cnt = ParamsCnt(c.T);
    while (d.AktParamsStep < cnt) {
        const auto request = AntReadRequest(d, c.T, d.AktAction.load(), c.P(), c.Old());
        d.AktParamsSubStep = 0;
        if (request) {
            // "Nothing exchanged yet" lasts until the first answer moves the
            // steps on: a silent gauge is reported as not answering, not as
            // a broken transfer.
            if (!c.W.AntSent) d.SetDeviceParamsFirstParam = true;
            c.W.AntSent = true;
            d.AntDevice_->SendBytes(*request);
            d.ANT_WaitStartTick = c.Now();
            c.Line(": DoGetAntDeviceParams " + std::to_string(d.AktParamsStep));
            return;
        }
        NextParamsStep(d, c.T, c.P());
        d.ANT_TryCount = 0;
    }
    ReadDone(c);
}

void tDeviceParamsExchange::DoSetAnt(tCtx& c) {
    tDevice& d = c.D;
    const int cnt = ParamsCnt(c.T);
    while (d.AktParamsStep < cnt) {
        bool refused = false;
        const auto message = AntWriteMessage(d, c.T, c.P(), c.Old(), refused);
        d.AktParamsSubStep = 0;
        if (refused) {
            // A value the message cannot carry is not sent garbled; the
            // dialog learns that not everything was written.
            c.Line(": DoSetAntDeviceParams " + std::to_string(d.AktParamsStep) +
                   ": value does not fit, not written");
            c.W.Images.AdDataError = 1;
        }
        if (message) {
            if (d.SetDeviceParamsStart) {
                d.SetDeviceParamsStart = false;
                d.SetDeviceParamsFirstParam = true;
            }
            c.W.AntSent = true;
            d.AntDevice_->SendBytes(*message);
            d.ANT_WaitStartTick = c.Now();
            c.Line(": DoSetAntDeviceParams " + std::to_string(d.AktParamsStep));
            return;
        }
        NextParamsStep(d, c.T, c.P());
        d.ANT_TryCount = 0;
    }
    store_.WriteEnded(c.W.Images);
    // A write that sent something reports its end; one with nothing to send
    // just ends.
    if (c.W.AntSent) c.Post(WM_DEVICEPARAMS, 2);
    d.AktAction = daNone;
}

void tDeviceParamsExchange::ReceiveAntDeviceParams(tDevice& device, int devIdx, tDeviceWorkEnv& env,
                                                   std::span<const std::uint8_t> bytes) {
    tWork& w = WorkOf(devIdx);
    std::lock_guard lock(w.M);
    if (!IsRead(device.AktAction.load())) return;
    tCtx c = CtxOf(device, devIdx, env, w);
    c.Line(": Receive GetDeviceParams " + std::to_string(device.AktParamsStep) + "/" +
           std::to_string(device.AktParamsSubStep));
    // The second limit of a tolerance gets a wait of its own. (The radio
    // wait runs on ANT_WaitStartTick, which only this lock guards; the
    // worker's own request tick is left to the worker.)
    if (device.AktParamsStep == 3) device.ANT_WaitStartTick = c.Now();
    if (!AntReadAnswer(device, c.T, c.P(), bytes)) return;
    NextParamsStep(device, c.T, c.P());
    device.ANT_TryCount = 0;
    DoGetAnt(c);
}

void tDeviceParamsExchange::ReceiveAntSetAck(tDevice& device, int devIdx, tDeviceWorkEnv& env,
                                             std::span<const std::uint8_t> bytes) {
    tWork& w = WorkOf(devIdx);
    std::lock_guard lock(w.M);
    if (device.AktAction.load() != daSetDeviceParams) return;
    tCtx c = CtxOf(device, devIdx, env, w);
    if (bytes.size() > 3 && bytes[3] == 'E') c.W.Images.AdDataError = 1;
    NextParamsStep(device, c.T, c.P());
    device.ANT_TryCount = 0;
    DoSetAnt(c);
}

void tDeviceParamsExchange::ReceiveAntAnswer(tDevice& device, int devIdx, tDeviceWorkEnv& env,
                                             const tAntPayload& payload) {
    // The answers are numbered from the receive buffer's start: handing
    // on the bare payload would shift every field by one.
    const tAntParamsAnswer bytes = AntParamsAnswerBytes(payload);
    if (device.AktAction.load() == daSetDeviceParams)
        ReceiveAntSetAck(device, devIdx, env, bytes);
    else
        ReceiveAntDeviceParams(device, devIdx, env, bytes);
}

}  // namespace quorix
