/*
 * The services of one step context: choosing the set, its number, logging and posting tied to the
 * worker index, and sending a command, which stamps the request time.
 */
#include "engine/params/ParamsStepContext.h"

#include <algorithm>

#include "engine/device/Device.h"
#include "engine/outputs/DeviceOutput.h"
#include "engine/valuetext/DeviceValueText.h"
#include "engine/workers/WorkerReports.h"
#include "foundation/Clock.h"
#include "links/ftdi/FtDevice.h"
#include "links/serial/TComm.h"

namespace quorix {

rPresetTol& tParamsStepCtx::Set() {
    // An index below 0 falls to the first set, and one at or past `kPresetTolSets` falls to the
    // last.
    const int s = std::clamp(D.PresetTolIdx, 0, kPresetTolSets - 1);
    return P().PresetTol[static_cast<std::size_t>(s)];
}

std::string tParamsStepCtx::I() const {
    // Counted from one, so index 0 gives "1".
    return std::to_string(D.PresetTolIdx + 1);
}

void tParamsStepCtx::Line(std::string_view text) const {
    WorkerLine(Idx, text);
}

void tParamsStepCtx::Post(std::uint32_t msg, std::int32_t w) const {
    PostWorkerMessage(Idx, Env, msg, w);
}

std::uint64_t tParamsStepCtx::Now() const {
    return Env.Link.DeviceClock.nowMs();
}

std::optional<std::string> tParamsStepCtx::V(std::string_view value, const rFormat& format) {
    tFormattedValue f = FormatValueString(D, true, value, format);
    // A text that does not format as a number is logged, and nothing is returned.
    if (!f.Ok) {
        Line(": DoSetDeviceParams value \"" + std::string(value) + "\" is no number, not written");
        return std::nullopt;
    }
    return std::move(f.Text);
}

std::string tParamsStepCtx::U() const {
    // The unit carries its leading blank so it can be appended directly to a command.
    return D.ValueFormat.Get().ValUnit == vuInch ? " inch" : " mm";
}

void tParamsStepCtx::Send(const std::string& cmd, bool wholeWrite) {
    const std::string text = cmd + "\r";
    // An FTDI link takes the command whole or byte by byte as asked; any other link uses its
    // serial port, if it has one.
    if (D.InterfaceType_ == itFTD2USB && D.FTDevice_ != nullptr) {
        if (wholeWrite)
            D.FTDevice_->Write_USB_Device_String(text);
        else
            D.FTDevice_->Write_USB_Device_String_Bytewise(text);
    } else if (TComm* port = DeviceSerialPort(D)) {
        port->Output(text);
    }
    // The request time is stamped even when no link took the command.
    D.AnforderStartTick = Now();
}

}  // namespace quorix
