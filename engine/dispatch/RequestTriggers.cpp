/*
 * Turns a pressed request key, or a switch's "ON " answer, into actions stored in the NextAction
 * of gauges. KeyboardAnforderung and switchTriggers make two passes over the device set. The first
 * finds the gauges the trigger requests and their largest repeat wait. The second, per gauge,
 * calls request, toggleTimer, singleActions and skip, which only store actions or post messages.
 * Spreadsheet gauges are gathered into tValueDispatch's step-back list during the same pass.
 */
#include "engine/dispatch/RequestTriggers.h"

#include <algorithm>

#include "engine/device/Device.h"
#include "engine/device/DeviceAnswerOps.h"
#include "engine/device/DeviceContext.h"
#include "engine/device/DeviceSet.h"
#include "engine/valuetext/DeviceValueText.h"
#include "engine/device/RequestKeys.h"
#include "engine/dispatch/ValueDispatch.h"
#include "engine/valuetext/ValueDispatchNames.h"
#include "engine/outputs/ValueTargets.h"
#include "foundation/Clock.h"
#include "foundation/DiagLog.h"
#include "foundation/MessagePoster.h"
#include "foundation/WindowMessages.h"

namespace quorix {

namespace {

// The trailing space is part of the text; ActMesswertStr must equal it exactly.
constexpr std::string_view kSwitchOn = "ON ";

// The worker takes a new request over only when it is idle; a continuous
// request is ended by the new one.
bool IdleOrContinuous(tDeviceAction action) {
    // Relies on the enum order: every continuous-request action lies between daDauerAnforder1 and
    // daDauerAnforderReset.
    return action == daNone || (action >= daDauerAnforder1 && action <= daDauerAnforderReset);
}

// Radio gauges answer slower; an ANT gauge in its energy-saving mode
// slowest of all.
std::uint32_t RepeatWaitOf(const tDevice& gauge) {
    // The energy-saving case is tested first; otherwise an ANT gauge in eco mode would get only
    // the radio wait.
    if (gauge.InterfaceType_ == itANT_ && gauge.ANT_ECO) return tRequestTriggers::kRepeatWaitAntEco;
    if (gauge.InterfaceType_ == itANT_ || gauge.InterfaceType_ == itFM2 || gauge.InterfaceType_ == itBlueDat)
        return tRequestTriggers::kRepeatWaitRadio;
    return tRequestTriggers::kRepeatWait;
}

// Steps Max, Min, Dif, Nor and back to Max; any other last action starts at Max.
tDeviceAction NextMaxMin(tDeviceAction last) {
    switch (last) {
        case daMax:
            return daMin;
        case daMin:
            return daDif;
        case daDif:
            return daNor;
        default:
            return daMax;
    }
}

// With a cycle set, only the listed switch positions request. Example: indexes {1, 3} in a cycle
// of 3 request on the first and third press, not the second.
bool InCycle(const tDevice& gauge, int switchCycleIdx) {
    if (!gauge.AnforderCycle) return true;
    return std::find(gauge.AnforderCycleIdx.begin(), gauge.AnforderCycleIdx.end(), switchCycleIdx) !=
           gauge.AnforderCycleIdx.end();
}

}  // namespace

std::uint16_t TasteToScanCode(int taste) {
    const tTasteDef* def = TastenDef(taste);
    return def != nullptr ? def->ScanCode : 0;
}

bool InTasteDef(std::uint16_t taste) {
    return RequestKeyIndexOfVirtualKey(taste) != 0;
}

void StartRequestTimer(tDevice& device, const Clock& clock) {
    // The work cycle's own timer start, so a key and the cycle agree on it.
    StartTimer(device, clock.nowMs());
}

void StopRequestTimer(tDevice& device) {
    StopTimer(device);
}

tRequestTriggers::tRequestTriggers(tDeviceSet& devices, tValueDispatch& dispatch, tValueTargets& targets,
                                   tRequestTriggerEnv env)
    : devices_(devices), dispatch_(dispatch), targets_(targets), env_(std::move(env)) {}

bool tRequestTriggers::ScanNewMwStr(int deviceIndex) {
    if (deviceIndex < 0 || deviceIndex >= devices_.Count()) return false;
    tDevice& device = devices_.At(deviceIndex);
    // A device without a description counts as dcNone and returns false below.
    const tDeviceClass deviceClass =
        device.DeviceDescr != nullptr ? device.DeviceDescr->Data.DeviceClass : dcNone;
    if (deviceClass == dcMessgeraet) {
        // A value the gauge sent by itself is a trigger of its own: a step
        // back then takes back this gauge's cell alone.
        const auto oldest = device.LstAntworten.Oldest();
        // Only an unrequested answer for a spreadsheet target replaces the step-back list; a
        // requested one leaves it as the trigger built it.
        if (oldest && oldest->Unrequested && device.MwZielAppl == zaExcel) {
            dispatch_.ClearLastExcelDevices();
            dispatch_.AddLastExcelDevice(deviceIndex);
        }
        ScanAntwort(device);
        // A gauge's answer never reports an action, whatever ScanAntwort does with it.
        return false;
    }
    if (deviceClass != dcSchalter) return false;

    const auto oldest = device.LstAntworten.Oldest();
    // An empty queue gives an empty text, which is never the switch-on text.
    device.ActMesswertStr = oldest ? oldest->Text : std::string();
    device.ActMesswertParam = oldest ? oldest->Param : kAntwortLastPart;
    if (device.ActMesswertStr != kSwitchOn) return false;

    // The position runs 1 to SchalterCycleCount and wraps. With count 3: 1, 2, 3, 1. With a count
    // of 0 or less it stays at 1.
    device.SchalterCycleIdx =
        device.SchalterCycleIdx < device.SchalterCycleCount ? device.SchalterCycleIdx + 1 : 1;
    const std::string switchId = DeviceSwitchId(device);
    bool result = false;
    switchTriggers(switchId, device.SchalterCycleIdx, result);
    // Boxes bound to the switch are told after the gauges, whether or not a gauge got an action.
    targets_.BoxSwitchAnforderung(switchId);
    return result;
}

void tRequestTriggers::switchTriggers(const std::string& switchId, int switchCycleIdx, bool& result) {
    // A binding without a chosen switch names no switch.
    if (switchId.empty()) return;
    const auto bySwitch = [&](const tDevice& gauge, int fn) {
        const tFunctionBinding& b = gauge.Bindings[static_cast<std::size_t>(fn)];
        return b.Fkt == affSwitch && b.SerNrSwitch == switchId;
    };
    const auto requested = [&](const tDevice& gauge) {
        return gauge.IsGauge() && bySwitch(gauge, dfAnforder) && gauge.IsOpen.load() && takesRequest(gauge) &&
               InCycle(gauge, switchCycleIdx);
    };

    // Every gauge the switch requests gets the same wait: the largest of theirs. A cable gauge and
    // an FM2 gauge on one switch both get 1500.
    std::uint32_t wait = kRepeatWait;
    for (int i = 0; i < devices_.Count(); ++i)
        if (const tDevice& gauge = devices_.At(i); requested(gauge))
            wait = std::max(wait, RepeatWaitOf(gauge));

    bool excelListCleared = false;
    for (int i = 0; i < devices_.Count(); ++i) {
        tDevice& gauge = devices_.At(i);
        if (!gauge.IsGauge()) continue;
        const bool open = gauge.IsOpen.load();
        if (requested(gauge)) {
            request(gauge, i, excelListCleared, false);
            // This is set after request, so a gauge told to abort gets the shared wait too.
            gauge.RepeatWaitTicks = wait;
            result = true;
        }
        // Only an open gauge runs its timer; a closed one would post timer
        // states for a device that cannot request.
        if (open && gauge.Binding(dfAnforder).Fkt == affTimerOrButton && bySwitch(gauge, dfStartStop))
            toggleTimer(gauge, i, "SCHALTER");
        // AktAction is still the worker's current action; request only wrote NextAction. Single
        // actions go to idle open gauges only.
        if (!open || gauge.AktAction.load() != daNone) continue;
        // Each store replaces the previous NextAction, so a single action bound to the same switch
        // replaces the daAnforder1 just stored.
        if (singleActions(gauge, [&](int fn) { return bySwitch(gauge, fn); })) result = true;
        if (bySwitch(gauge, dfSkip)) {
            skip(i);
            // A skip clears the result; a later gauge in the set can set it again.
            result = false;
        }
    }
}

bool tRequestTriggers::KeyboardAnforderung(std::uint16_t taste) {
    if (!InTasteDef(taste)) return false;
    const auto byKey = [&](const tDevice& gauge, int fn) {
        const tFunctionBinding& b = gauge.Bindings[static_cast<std::size_t>(fn)];
        return b.Fkt == affKeyb && TasteToScanCode(b.TasteKeyb) == taste;
    };

    std::uint32_t wait = kRepeatWait;
    for (int i = 0; i < devices_.Count(); ++i) {
        const tDevice& gauge = devices_.At(i);
        // All gauges of the key are checked before any gets an action, so one busy gauge that may
        // not abort blocks the whole key.
        if (!gauge.IsGauge() || !gauge.IsOpen.load() || !byKey(gauge, dfAnforder)) continue;
        if (!takesRequest(gauge)) {
            // One gauge of the key still works on its request and cannot be
            // interrupted: the key does nothing, so the gauges bound to it
            // stay together.
            FrmDiag().AddLog("EXIT");
            return false;
        }
        wait = std::max(wait, RepeatWaitOf(gauge));
    }

    bool result = false;
    bool excelListCleared = false;
    for (int i = 0; i < devices_.Count(); ++i) {
        tDevice& gauge = devices_.At(i);
        if (!gauge.IsGauge() || !gauge.IsOpen.load()) continue;
        if (byKey(gauge, dfAnforder) && takesRequest(gauge)) {
            request(gauge, i, excelListCleared, true);
            gauge.RepeatWaitTicks = wait;
            result = true;
        }
        // No open check is needed here, unlike the switch path: closed gauges were skipped above.
        if (gauge.Binding(dfAnforder).Fkt == affTimerOrButton && byKey(gauge, dfStartStop))
            toggleTimer(gauge, i, "KEYB");
        if (gauge.AktAction.load() != daNone) continue;
        const bool maxMin = gauge.CanMaxMin();
        if (singleActions(gauge, [&](int fn) { return byKey(gauge, fn); })) result = true;
        // A max/min gauge stops and pauses its display by key as well.
        if (maxMin && byKey(gauge, dfStop)) {
            gauge.NextAction.store(daStop);
            result = true;
        }
        if (maxMin && byKey(gauge, dfPause)) {
            gauge.NextAction.store(daPause);
            result = true;
        }
        // As with the switch, a skip clears whatever result the earlier gauges gave.
        if (byKey(gauge, dfSkip)) {
            skip(i);
            result = false;
        }
    }
    return result;
}

bool tRequestTriggers::takesRequest(const tDevice& gauge) const {
    return IdleOrContinuous(gauge.AktAction.load()) || gauge.AbbruchAllowed(env_.Context);
}

void tRequestTriggers::skip(int index) {
    // A skipped value is delivered empty: the target gets an empty value
    // in its place.
    dispatch_.Skip(index);
}

void tRequestTriggers::request(tDevice& gauge, int index, bool& excelListCleared, bool logKey) {
    const std::uint64_t now = env_.DeviceClock.nowMs();
    // The switch path stamps the tick now. The key path stamps it after the debug line, so that
    // line shows the previous tick.
    if (!logKey) gauge.LastAnforderTick = now;
    // A second trigger during an abortable first request aborts it. It does not start a new
    // request and does not touch the spreadsheet list.
    if (gauge.AbbruchAllowed(env_.Context) && gauge.AktAction.load() == daAnforder1) {
        gauge.NextAction.store(daAbbruch);
        return;
    }
    if (gauge.MwZielAppl == zaExcel) {
        // The gauges of one trigger are taken back together: the list
        // starts anew with the first of them.
        if (!excelListCleared) {
            dispatch_.ClearLastExcelDevices();
            excelListCleared = true;
        }
        dispatch_.AddLastExcelDevice(index);
    }
    gauge.NextAction.store(daAnforder1);
    gauge.CycleStopped = false;
    if (logKey) {
        FrmDiag().AddDebug(std::to_string(index) + ":      B " + std::to_string(now) + "   " +
                           std::to_string(gauge.LastAnforderTick) + "   " +
                           std::to_string(gauge.RepeatWaitTicks));
        gauge.LastAnforderTick = now;
    }
}

void tRequestTriggers::toggleTimer(tDevice& gauge, int index, const char* source) {
    // The current state decides the direction. The post carries 0 for stop or 1 for start, the
    // device index, and the generation, or 0 when no generation function is set.
    const bool stop = gauge.TimerAnforderActive;
    if (stop) {
        StopRequestTimer(gauge);
        FrmDiag().AddDebug(std::to_string(index) + ": Timer deaktiviert (" + source + ")");
    } else {
        StartRequestTimer(gauge, env_.DeviceClock);
        FrmDiag().AddDebug(std::to_string(index) + ": Timer aktiviert (" + source + ")");
    }
    env_.Poster.post(WM_TIMERONOFF, stop ? 0 : 1, index, {}, env_.Generation ? env_.Generation() : 0);
}

// Stores each bound action the gauge supports, in this order; the last one stored wins. Start,
// stop and pause need CanStartStopPause. Max/min advances LastMaxMinAction on each call, so
// repeated presses show Max, Min, Dif and Nor in turn.
bool tRequestTriggers::singleActions(tDevice& gauge, const std::function<bool(int fn)>& bound) {
    bool any = false;
    const auto set = [&](tDeviceAction action) {
        gauge.NextAction.store(action);
        any = true;
    };
    if (bound(dfNullen) && gauge.CanNullen()) set(daNullen);
    if (bound(dfNullenAna) && gauge.CanNullenAna()) set(daNullenAnalog);
    if (bound(dfPreset) && gauge.CanPreset()) set(daPreset);
    if (bound(dfAbsolut) && gauge.CanAbsolut()) set(daAbsolut);
    if (bound(dfMeister) && gauge.CanMeister()) set(daMeister);
    if (bound(dfResetExtrem) && gauge.CanResetExtrem()) set(daResetExtrem);
    if (gauge.CanStartStopPause()) {
        if (bound(dfStart)) set(daStart);
        if (bound(dfStop)) set(daStop);
        if (bound(dfPause)) set(daPause);
    }
    if (bound(dfMaxMin) && gauge.CanMaxMin()) {
        gauge.LastMaxMinAction = NextMaxMin(gauge.LastMaxMinAction);
        set(gauge.LastMaxMinAction);
    }
    return any;
}

}  // namespace quorix
