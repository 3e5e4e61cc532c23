/*
 * Sends a value request or a reset in the form the device's description prescribes: a text, a DTR
 * or RTS pulse, bytes, or a radio link request. Each form is written only when the device's link
 * matches it; otherwise nothing goes out. Before sending, SendAnforderung posts a grey lamp, or a
 * flashing yellow one when the answer wait is above kLongAnswerWaitMs. Radio requests also reset
 * the link-check state, so the worker's connection check counts the request as traffic.
 * BindRequestSender lets the answer interpretation send single requests through this code.
 */
#include "engine/cycle/RequestSender.h"

#include <chrono>
#include <span>

#include "engine/answers/ByteFrame.h"
#include "engine/device/Device.h"
#include "engine/device/DeviceAnswerOps.h"
#include "engine/device/DeviceCapabilities.h"
#include "engine/outputs/DeviceOutput.h"
#include "engine/workers/DeviceWorkEnv.h"
#include "engine/workers/WorkerReports.h"
#include "foundation/Clock.h"
#include "links/ant/AntDevice.h"
#include "links/bluedat/BlueDatDevice.h"
#include "links/fm2/FM2Device.h"

namespace quorix {

namespace {

bool IsWired(const tDevice& device) {
    return IsWiredLink(device.InterfaceType_);
}

// Sets the line to its active level (AnforderBitEin decides which that is), holds it for
// AnforderDelay ms, then sets it back, whatever the pause returns.
void LinePulse(tDevice& device, tDeviceWorkEnv& env, tRequestLine line) {
    const rDeviceDescr& d = device.DeviceDescr->Data;
    SetRequestLine(device, line, d.AnforderBitEin);
    WorkerPause(env, std::chrono::milliseconds(d.AnforderDelay));
    SetRequestLine(device, line, !d.AnforderBitEin);
}

void SendAntRequest(tDevice& device, tDeviceWorkEnv& /*env*/) {
    tAntDevice* ant = device.AntDevice_;
    if (device.InterfaceType_ != itANT_ || ant == nullptr) return;
    device.FunkAnforderTry = 0;
    // Only the first request of a series arms GetNewVal and clears the discard tick; the repeats
    // leave both as they are.
    if (device.AktAction.load() == daAnforder1) {
        // The next value frame is taken even when its toggle flag is unchanged.
        ant->GetNewVal = true;
        device.VerwerfenStartTick = 0;
    }
    // Answers gathered for an earlier request are dropped, under the answer list's lock.
    device.LstAntworten.WithLock([&](auto&) { device.LstAntwortenTmp.clear(); });
    // Only the low two bits go out, so the cycling check byte stays in 0 to 3.
    const auto check = static_cast<std::uint8_t>(static_cast<std::uint8_t>(device.SendCheckByte) & 3u);
    if (device.CanMaxMinAnforder() && device.MaxMinAnforder) {
        // MaxMinFirstVal records which of the two request forms went out.
        device.MaxMinFirstVal = true;
        ant->SendMaxMinAnforder(check);
    } else {
        device.MaxMinFirstVal = false;
        ant->SendAnforder(check);
    }
    // The worker's link check skips its next null message.
    device.FunkConnectionCtrl = -1;
    ant->WasAnforderung = true;
}

void AfterRadioRequest(tDevice& device, tDeviceWorkEnv& env) {
    // After the request the link check starts over at step 0, a full interval from now.
    device.FunkAnforderTry = 0;
    if (device.AktAction.load() == daAnforder1) device.VerwerfenStartTick = 0;
    device.LastFunkConnectTick = env.Link.DeviceClock.nowMs();
    device.FunkConnectionCtrl = 0;
}

}  // namespace

void SendAnforderung(tDevice& device, int devIdx, tDeviceWorkEnv& env, bool continuous) {
    if (device.DeviceDescr == nullptr) return;
    const rDeviceDescr& d = device.DeviceDescr->Data;
    if (d.AnforderMode != afNone) PostLedState(devIdx, env, lsGREY);
    // Each send takes its frame for itself: devices sharing the description
    // never see each other's frames.
    std::span<const std::uint8_t> bytes = d.UsedAnforderBytes();
    // The byte-frame gauge's frame depends on `continuous`, not on its description.
    if (d.DeviceId == kByteFrameDeviceId) bytes = continuous ? kFrameContinuousRequest : kFrameSingleRequest;
    if (device.AntwortWaitTicks(true) > kLongAnswerWaitMs) PostLedState(devIdx, env, lsYELLOW_Flash);

    switch (d.AnforderMode) {
        case afString:
            // Text, line-pulse and byte modes send only on wired links; the radio modes check
            // their own link kind and device below.
            if (!IsWired(device)) break;
            if (device.InterfaceType_ == itFTD2USB && device.CanMaxMinAnforder() && device.MaxMinAnforder)
                WriteFtdiCommand(device, "MD?");
            else
                WriteDeviceText(device, d.AnforderString);
            break;
        case afDTR:
            if (IsWired(device)) LinePulse(device, env, tRequestLine::Dtr);
            break;
        case afRTS:
            if (IsWired(device)) LinePulse(device, env, tRequestLine::Rts);
            break;
        case afBytes_:
            if (IsWired(device)) WriteDeviceBytes(device, bytes);
            break;
        case afANT_:
            SendAntRequest(device, env);
            break;
        case afFM2:
            if (device.InterfaceType_ != itFM2 || device.FM2Device == nullptr) break;
            device.FM2Device->Anforderung();
            AfterRadioRequest(device, env);
            break;
        case afBlueDat:
            if (device.InterfaceType_ != itBlueDat || device.BlueDatDevice == nullptr) break;
            device.BlueDatDevice->Anforderung();
            AfterRadioRequest(device, env);
            break;
        // These modes send nothing; the lamp has already been posted.
        case afNone:
        case afZUsb:
            break;
    }
}

void SendReset(tDevice& device, int devIdx, tDeviceWorkEnv& env) {
    if (device.DeviceDescr == nullptr) return;
    const rDeviceDescr& d = device.DeviceDescr->Data;
    // Without DoReset no lamp is posted either.
    if (!d.DoReset) return;
    PostLedState(devIdx, env, lsWHITE);
    // The white lamp shows even on non-wired links, where nothing is sent.
    if (!IsWired(device)) return;
    if (d.AnforderMode == afString) {
        if (!d.ResetString.empty()) WriteDeviceText(device, d.ResetString);
    } else if (d.AnforderMode == afBytes_) {
        // The description's reset is its request bytes.
        if (d.DeviceId == kByteFrameDeviceId)
            WriteDeviceBytes(device, kFrameReset);
        else
            WriteDeviceBytes(device, d.UsedAnforderBytes());
    }
}

void BindRequestSender(tDeviceWorkEnv& env) {
    // Captures env by reference, so env must outlive every use of the bound sender.
    env.SendSingleRequest = [&env](tDevice& device, int devIdx) {
        SendAnforderung(device, devIdx, env, false);
    };
}

}  // namespace quorix
