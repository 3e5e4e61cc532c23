/*
 * Interprets one gauge answer on its worker thread according to the command in AktAction. A
 * non-error answer can acknowledge a command listed in kAckRows, go to the device-parameter
 * callback, advance the identity chain, finish a reset, or be queued as a measured value. Each
 * identity step (identity, serial number, type, version) sets NextAction for the following step.
 * An error answer sets the error text instead. A common end stops request and state commands on
 * any "ERR" and, after an acknowledgement, clears the error and shows the LED lime.
 */
#include "engine/answers/AnswerInterpret.h"

#include <algorithm>
#include <string>

#include "engine/answers/AnswerIdentity.h"
#include "engine/answers/AnswerReading.h"
#include "engine/device/DeviceAnswerOps.h"
#include "engine/valuetext/DeviceValueText.h"
#include "engine/device/LedState.h"
#include "engine/workers/WorkerReports.h"
#include "foundation/DiagLog.h"
#include "foundation/MessagePoster.h"
#include "foundation/WindowMessages.h"

namespace quorix {
namespace {

// Compared with the description's DeviceId to pick the answer format of the identity and the
// serial number.
constexpr int kDescrIdArt = 10;         // identity "ART <part>", serial "SN<serial>"
constexpr int kDescrIdUnderscore = 17;  // identity "<x>_<y>_<part>"
// Sent as the message parameter of WM_ERRORMSG together with the error text.
constexpr std::int32_t kErrDeviceError = 107;
constexpr std::string_view kDemoAnswer = "    12.34 mm\r\n";

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

std::string DevLine(int devIdx, std::string_view text) {
    return std::to_string(devIdx) + std::string(text);
}

// What the running command's answer did, for the common end.
struct tOutcome {
    bool Acknowledged = false;
    bool StateSet = false;
};

// The acknowledgement each command waits for.
struct tAckRow {
    tDeviceAction Action;
    std::string_view Contains;
    std::string_view StateTxt;  // empty: the command sets no state
};

// Matching is by substring, so "T" for daSetTeileNr is met by any answer holding a T, and "RST"
// also matches "ANA RST". Each action has one row.
constexpr tAckRow kAckRows[] = {
    {daNullen, "RST", {}},  {daNullenAnalog, "ANA RST", {}}, {daPreset, "PRE", {}},  {daAbsolut, "ABS", {}},
    {daMeister, "PRE", {}}, {daResetExtrem, "RST", {}},      {daStart, "START", {}}, {daStop, "STOP", {}},
    {daPause, "PAUSE", {}}, {daSetTeileNr, "T", {}},         {daSetSerNr, "S", {}},  {daMax, "MAX", "Max"},
    {daMin, "MIN", "Min"},  {daDif, "DIF", "Dif"},           {daNor, "NOR", "Nor"},
};

// Linear search. It returns nullptr for an action without a row, which passes the action on to the
// other interpretations.
const tAckRow* AckRowOf(tDeviceAction action) {
    for (const tAckRow& row : kAckRows)
        if (row.Action == action) return &row;
    return nullptr;
}

bool IsDeviceParamsAction(tDeviceAction a) {
    return a == daGetDeviceParams || a == daGetChangedDeviceParams || a == daSetDeviceParams;
}

std::uint64_t Now(const tDeviceWorkEnv& env) {
    return env.Link.DeviceClock.nowMs();
}

void InterpretIdentity(tDevice& device, int devIdx, tDeviceWorkEnv& env, const std::string& answer,
                       tOutcome& out) {
    const int descrId = device.DeviceDescr->Data.DeviceId;
    // Id 10 reads only the part number here and leaves the serial number to a daGetSerNr command.
    // Without "ART " or "T ", the identity ends as read with no part number. Neither path counts
    // as an acknowledgement.
    if (descrId == kDescrIdArt) {
        if (const auto part = ParseArtPartNumber(answer)) {
            device.IdTeileNr = *part;
            device.AktAction = daNone;
            device.NextAction = daGetSerNr;
        } else {
            device.AktAction = daNone;
            device.IdReaded = true;
        }
        return;
    }
    // The identity ends as read after this one answer, and no serial number is read.
    if (descrId == kDescrIdUnderscore) {
        device.IdTeileNr = ParseUnderscorePartNumber(answer);
        device.AktAction = daNone;
        device.IdReaded = true;
        return;
    }
    // Every other format counts as acknowledged, even when nothing can be read from the answer.
    out.Acknowledged = true;
    if (const auto id = ParseTsIdentity(answer)) {
        device.IdTeileNr = id->TeileNr;
        device.IdSerienNr = id->SerienNr;
        device.IdReaded = true;
        device.ReadedDeviceType =
            env.DevicePars != nullptr
                ? env.DevicePars->DeviceTypeOfPartNumber(static_cast<std::int32_t>(id->TeileNr))
                : std::string();
        // When the part number gives no type, the gauge is asked for it where possible. Otherwise
        // the looked-up type, empty or not, is taken and the parameters are set for it.
        if (device.CanDeviceType() && device.ReadedDeviceType.empty()) {
            device.NextAction = daGetDeviceType;
        } else {
            device.DeviceType = device.ReadedDeviceType;
            device.SetPars(env.Context);
            PostWorkerMessage(devIdx, env, WM_DEVICETYPE, 0);
            if (device.CanVersion()) device.NextAction = daGetVersion;
        }
        device.AktAction = daNone;
        PostWorkerMessage(devIdx, env, WM_REFRESHID, 0);
        return;
    }
    // Without the T/S form, the whole answer is looked up as a description in DevicePars. A part
    // number found there leads to a daGetSerNr command; none ends the identity.
    const std::int32_t part = env.DevicePars != nullptr ? env.DevicePars->PartNumber(answer) : 0;
    device.IdTeileNr = part > 0 ? static_cast<std::uint32_t>(part) : 0;
    if (device.IdTeileNr != 0) {
        device.NextAction = daGetSerNr;
    } else {
        device.IdReaded = true;
        PostWorkerMessage(devIdx, env, WM_REFRESHID, 0);
    }
    device.AktAction = daNone;
}

void InterpretSerialNumber(tDevice& device, int devIdx, tDeviceWorkEnv& env, const std::string& answer) {
    // For id 10, an answer without "SN" or "S " keeps the old serial number and posts no
    // WM_REFRESHID, yet still ends the identity as read.
    if (device.DeviceDescr->Data.DeviceId == kDescrIdArt) {
        const auto serial = ParseSnSerialNumber(answer);
        if (serial) device.IdSerienNr = *serial;
        device.AktAction = daNone;
        device.IdReaded = true;
        if (serial) PostWorkerMessage(devIdx, env, WM_REFRESHID, 0);
        return;
    }
    device.IdSerienNr = NumberOr0(answer);
    device.IdReaded = true;
    device.AktAction = daNone;
    PostWorkerMessage(devIdx, env, WM_REFRESHID, 0);
}

void InterpretVersion(tDevice& device, int devIdx, const std::string& answer) {
    FrmDiag().Add(DevLine(devIdx, ": VER gelesen"));
    // Without digits the version stays unread and the command ends on its
    // timeout.
    if (const auto version = ParseVersion(answer)) {
        device.sFirmware = version->Text;
        device.Firmware = version->Number;
        device.AktAction = daNone;
    }
}

// Parameters are set even for an unrecognised answer, which leaves DeviceType unchanged.
// WM_DEVICETYPE is posted only when a type was recognised.
void InterpretDeviceType(tDevice& device, int devIdx, tDeviceWorkEnv& env, const std::string& answer) {
    device.ReadedDeviceType = DeviceTypeOfAnswer(answer);
    if (!device.ReadedDeviceType.empty()) device.DeviceType = device.ReadedDeviceType;
    device.SetPars(env.Context);
    if (device.CanVersion()) device.NextAction = daGetVersion;
    device.AktAction = daNone;
    if (!device.ReadedDeviceType.empty()) PostWorkerMessage(devIdx, env, WM_DEVICETYPE, 0);
}

void InterpretReset(tDevice& device, int devIdx, tDeviceWorkEnv& env, const std::string& answer) {
    const rDeviceDescr& d = device.DeviceDescr->Data;
    if (d.ResetAntwortTeil.empty() || !Contains(answer, d.ResetAntwortTeil)) return;
    device.AktAction = daAnforder2;
    device.AnforderStartTick = 0;
    // With a request mode, the reset is followed by one request as daAnforder2, whose wait starts
    // now. Without a request mode, the command ends here.
    if (d.AnforderMode != afNone) {
        if (env.SendSingleRequest) env.SendSingleRequest(device, devIdx);
        device.AnforderStartTick = Now(env);
        device.AktBitStateCnt = 0;
    } else {
        device.AktAction = daNone;
    }
}

// A measured value (or a part of one) for the answer queue.
void ValuePath(tDevice& device, int devIdx, tDeviceWorkEnv& env, bool isEndChars) {
    if (device.NewCreated) {
        // The answers of the first moments after creation are dropped.
        device.AnforderStartTick = 0;
        return;
    }
    if (env.DemoMode) device.AktAntwort = kDemoAnswer;
    if (!Contains(device.AktAntwort, "ERR")) {
        std::string answer = CleanAntwort(device, device.AktAntwort);
        if (AntwortPlausibel(device, answer)) {
            // Only a plausible answer ends the request: after line noise or
            // half an answer the request runs on into its repeats and, in
            // the end, "no data".
            device.AnforderStartTick = 0;
            // With a max/min request, a plausible "1.2 0.9" is split: "1.2" is held first and then
            // "0.9", each with a yellow LED message.
            if (device.CanMaxMinAnforder() && device.MaxMinAnforder) {
                const std::size_t blank = answer.find(' ');
                if (blank != std::string::npos) {
                    device.LstAntwortenTmp.push_back(answer.substr(0, blank));
                    answer.erase(0, blank + 1);
                    PostWorkerMessage(devIdx, env, WM_LEDSTATE, lsYELLOW);
                }
            }
            device.LstAntwortenTmp.push_back(std::move(answer));
            PostWorkerMessage(devIdx, env, WM_LEDSTATE, lsYELLOW);
        }
    } else {
        // A "Vastigon K7305" without a value yet: nothing to queue, and the
        // request is over.
        device.AnforderStartTick = 0;
    }
    // Parts are held in LstAntwortenTmp until an answer arrives with its end characters. Then all
    // of them go to the queue together and the holding list is emptied.
    if (isEndChars && !device.LstAntwortenTmp.empty()) {
        QueueAnswerParts(device, devIdx, env, device.LstAntwortenTmp);
        device.LstAntwortenTmp.clear();
    }
    device.LedStartTick = Now(env);
}

}  // namespace

bool AnswerIsError(std::string_view answer, std::string_view deviceType) {
    if (!Contains(answer, "ERR")) return false;
    // "ERR6" is excused only for the K7305 type; any other ERR code, or any other device type, is
    // an error.
    return !(deviceType == kDeviceTypeK7305 && Contains(answer, "ERR6"));
}

std::string PlainErrorText(std::string_view answer) {
    std::string text(answer);
    std::erase_if(text, [](char c) {
        const auto code = static_cast<unsigned char>(c);
        // Drops codes below 0x20 and 0x7F, so "ERR3\r\n" shows as "ERR3".
        return code < 0x20 || code == 0x7F;
    });
    return text;
}

void QueueAnswerParts(tDevice& device, int devIdx, tDeviceWorkEnv& env, std::span<const std::string> parts) {
    // The true flag goes to AddAntwortParts for the whole group. One WM_NEWMW follows per part, so
    // three parts post three.
    AddAntwortParts(device, parts, true);
    for (std::size_t i = 0; i < parts.size(); ++i) PostWorkerMessage(devIdx, env, WM_NEWMW, 0);
}

void InterpretAntwort(tDevice& device, int devIdx, tDeviceWorkEnv& env, bool isEndChars) {
    if (device.DeviceDescr == nullptr) return;
    // The answer and type are copied first. ValuePath may overwrite AktAntwort in demo mode, and
    // the common end must still test the answer that arrived.
    const std::string answer = device.AktAntwort;
    const std::string deviceType = device.DeviceType.Get();
    const bool isError = AnswerIsError(answer, deviceType);
    tOutcome out;
    if (!isError) {
        // Any non-error answer restarts the request's wait. ValuePath sets the tick back to 0 when
        // it ends the request.
        device.AnforderStartTick = Now(env);
        // An answer holding "VER1" is taken as a version answer, whatever command was running.
        if (Contains(answer, "VER1")) device.AktAction = daGetVersion;
        const tDeviceAction action = device.AktAction.load();
        if (const tAckRow* row = AckRowOf(action)) {
            if (Contains(answer, row->Contains)) {
                if (!row->StateTxt.empty()) {
                    device.SetStateTxt(std::string(row->StateTxt));
                    out.StateSet = true;
                }
                out.Acknowledged = true;
                device.AktAction = daNone;
            }
        } else if (IsDeviceParamsAction(action)) {
            if (env.DeviceParamsAnswer) env.DeviceParamsAnswer(device, devIdx, false, isEndChars);
        } else {
            switch (action) {
                case daReset:
                    InterpretReset(device, devIdx, env, answer);
                    break;
                case daStartReset: {
                    const std::string& part = device.DeviceDescr->Data.ResetAntwortTeil;
                    if (!part.empty() && Contains(answer, part)) device.AktAction = daNone;
                    break;
                }
                case daGetVersion:
                    if (Contains(answer, "VER")) InterpretVersion(device, devIdx, answer);
                    break;
                case daGetId:
                    InterpretIdentity(device, devIdx, env, answer, out);
                    break;
                case daGetSerNr:
                    InterpretSerialNumber(device, devIdx, env, answer);
                    break;
                case daGetDeviceType:
                    if (!Contains(answer, "ID")) InterpretDeviceType(device, devIdx, env, answer);
                    break;
                default:
                    if (static_cast<int>(action) != kDeviceActionGap)
                        ValuePath(device, devIdx, env, isEndChars);
                    break;
            }
        }
    } else {
        // The request flag changes together with the queue, under its lock.
        const bool wasAnforderung =
            device.LstAntworten.WithLock([&](std::deque<tAntwort>&) { return device.WasAnforderung; });
        // The max/min text wins over the K7305 switched-off text, which wins over the gauge's own
        // cleaned text.
        if (device.CanMaxMinAnforder() && wasAnforderung && device.MaxMinAnforder) {
            device.SetErrorTxt(env.StrErrMaxMin);
        } else if (deviceType == kDeviceTypeK7305 && Contains(answer, "ERR7")) {
            device.SetErrorTxt(env.StrErrGeraetOff);
        } else {
            device.SetErrorTxt(PlainErrorText(answer));
        }
        PostWorkerMessage(devIdx, env, WM_ERRORMSG, kErrDeviceError, device.GetErrorTxt());
        // A failed type query still moves the identity chain on to the version, so the chain does
        // not stop at the type.
        if (device.AktAction == daGetDeviceType) {
            device.AktAction = daNone;
            if (device.CanVersion()) device.NextAction = daGetVersion;
        }
        if (IsDeviceParamsAction(device.AktAction) && env.DeviceParamsAnswer)
            env.DeviceParamsAnswer(device, devIdx, true, isEndChars);
    }
    const tDeviceAction action = device.AktAction.load();
    // This tests the raw answer, so even a K7305 "ERR6", which is no error, ends a running request
    // (daAnforder1 to daAnforder3) or state command (daMax to daNor). The ranges rely on the order
    // of tDeviceAction.
    if (Contains(answer, "ERR") &&
        ((action >= daAnforder1 && action <= daAnforder3) || (action >= daMax && action <= daNor)))
        device.AktAction = daNone;
    if (out.Acknowledged) {
        device.SetErrorTxt({});
        PostWorkerMessage(devIdx, env, WM_ERRORMSG, 0);
        PostWorkerMessage(devIdx, env, WM_LEDSTATE, lsLIME);
    }
    if (out.StateSet) PostWorkerMessage(devIdx, env, WM_STATEMSG, 0, device.GetStateTxt());
}

}  // namespace quorix
