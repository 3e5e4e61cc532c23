/*
 * Reads what a wired device sent during one worker pass and turns each complete answer into an
 * interpretation or a queued value. ReadDeviceAnswer picks text, bit or byte reading by the
 * description's answer mode. Each reader reads the port and passes the input to TakeTextInput,
 * TakeInputBits or TakeFrameInput. Between passes, partial input stays in the device:
 * sKomplettAntwort for text, bKomplettAntwort with bKomplettAntwortLen for frames. When a port
 * read reports failure, the device is marked closed and that partial input is dropped.
 */
#include "engine/answers/AnswerReading.h"

#include <array>
#include <chrono>

#include "engine/answers/AnswerInterpret.h"
#include "engine/answers/AnswerSplit.h"
#include "engine/answers/ByteFrame.h"
#include "engine/device/DeviceCapabilities.h"
#include "engine/device/LedState.h"
#include "engine/workers/WorkerReports.h"
#include "foundation/Clock.h"
#include "foundation/DiagLog.h"
#include "foundation/WindowMessages.h"

namespace quorix {
namespace {

using namespace std::chrono_literals;

// The pause after a queued switch state or frame value, so that the main
// thread can take it before the next one.
constexpr std::chrono::milliseconds kAfterQueuePause = 100ms;
// Bytes of a frame gauge taken in one read.
constexpr std::size_t kFrameReadChunk = 512;

// Any interface type other than the two named, radio included, is labelled as RF input.
std::string_view InputLabel(tInterfaceType_ kind) {
    switch (kind) {
        case itRS232:
            return ": RS232-IN";
        case itFTD2USB:
            return ": FTDI-IN";
        default:
            return ": RF-IN";
    }
}

// Logs one received answer with the device index, link label and current action number, for
// example: 3: RS232-IN "12.5" Action: 2.
void InputLine(const tDevice& device, int devIdx, std::string_view text) {
    FrmDiag().Add(std::to_string(devIdx) + std::string(InputLabel(device.InterfaceType_)) + " \"" +
                  std::string(text) +
                  "\" Action: " + std::to_string(static_cast<int>(device.AktAction.load())));
}

void ReadText(tDevice& device, int devIdx, tDeviceWorkEnv& env) {
    int count = 0;
    std::string text;
    if (ReadPortString(device, count, text)) {
        // Dropping the collected text here keeps it from being joined to input read after the port
        // is open again.
        device.IsOpen = false;
        device.sKomplettAntwort.clear();
        return;
    }
    // In demo mode, text already collected is worked even when this read brought nothing;
    // otherwise an empty read does nothing.
    if (count > 0 || (env.DemoMode && !device.sKomplettAntwort.empty()))
        TakeTextInput(device, devIdx, env, text);
}

void ReadBit(tDevice& device, int devIdx, tDeviceWorkEnv& env) {
    // AnforderStartTick is cleared on every bit read, before the pins are read and whether or not
    // the read succeeds.
    device.AnforderStartTick = 0;
    std::uint8_t bits = 0;
    if (!ReadInputBits(device, bits)) TakeInputBits(device, devIdx, env, bits);
    // Bit answers never use collected text, so it is cleared after each read.
    device.sKomplettAntwort.clear();
}

void HandleFrame(tDevice& device, int devIdx, tDeviceWorkEnv& env, const tRawFrame& frame) {
    if (frame.Overlong) {
        FrmDiag().AddLog(std::to_string(devIdx) + ": byte frame longer than " +
                         std::to_string(kFrameCapacity) + " bytes dropped");
        return;
    }
    // The scaling comes from the unit the device holds, so a value frame that arrives before any
    // status frame uses whatever unit was stored.
    const tDecodedFrame decoded = DecodeByteFrame(frame.Bytes, device.ValueFormat.Get().ValUnit);
    switch (decoded.kind) {
        case tDecodedFrame::TooShort:
            // A cut-off frame is no answer: the request runs on.
            FrmDiag().AddLog(std::to_string(devIdx) + ": byte frame of " +
                             std::to_string(frame.Bytes.size()) + " bytes too short, dropped");
            // Unlike every other kind, a too-short frame leaves AnforderStartTick set.
            return;
        case tDecodedFrame::Status:
            device.AnforderStartTick = 0;
            // The unit is this gauge's own: other devices of the same
            // description keep theirs.
            device.ValueFormat.Update([&](tValueFormat& f) {
                f.ValUnit = decoded.Unit;
                f.ValResHigh = decoded.ResHigh;
            });
            PostWorkerMessage(devIdx, env, WM_LEDSTATE, lsYELLOW);
            device.LedStartTick = env.Link.DeviceClock.nowMs();
            return;
        case tDecodedFrame::Value:
        case tDecodedFrame::NoValue:
            device.AnforderStartTick = 0;
            // A NoValue frame, or any frame for a device still marked NewCreated, ends the request
            // but queues nothing and lights no LED.
            if (device.NewCreated || decoded.kind == tDecodedFrame::NoValue) return;
            QueueAntwort(device, devIdx, env, decoded.Text, true);
            PostWorkerMessage(devIdx, env, WM_LEDSTATE, lsYELLOW);
            device.LedStartTick = env.Link.DeviceClock.nowMs();
            WorkerPause(env, kAfterQueuePause);
            return;
        case tDecodedFrame::Unknown:
            device.AnforderStartTick = 0;
            return;
    }
}

void ReadBytes(tDevice& device, int devIdx, tDeviceWorkEnv& env) {
    std::array<std::uint8_t, kFrameReadChunk> input{};
    int count = 0;
    if (ReadPortBytes(device, count, input)) {
        device.IsOpen = false;
        // Zeroing the frame length keeps a half-received frame from being joined to bytes read
        // after reopening.
        device.bKomplettAntwortLen = 0;
        return;
    }
    if (count > 0)
        TakeFrameInput(device, devIdx, env,
                       std::span<const std::uint8_t>(input.data(), static_cast<std::size_t>(count)));
}

}  // namespace

void TakeTextInput(tDevice& device, int devIdx, tDeviceWorkEnv& env, std::string_view text) {
    // Without a description the text is not even collected, so it is lost.
    if (device.DeviceDescr == nullptr) return;
    const rDeviceDescr& d = device.DeviceDescr->Data;
    device.sKomplettAntwort += text;
    if (d.AntwortPartEndChars.empty() && d.AntwortEndChars.empty()) {
        // Each read is one answer; the same answer again is dropped.
        if (device.sKomplettAntwort != device.AktAntwort) {
            device.AktAntwort = device.sKomplettAntwort;
            InputLine(device, devIdx, device.AktAntwort);
            InterpretAntwort(device, devIdx, env, true);
        }
        // Clearing the text makes the next read stand alone, so it is compared with AktAntwort by
        // itself.
        device.sKomplettAntwort.clear();
        return;
    }
    // Every complete answer is cut in turn. For example, with end "\r\n", "1.0\r\n2.0\r\n3" gives
    // "1.0" and "2.0", and "3" stays collected.
    while (auto cut = TakeAnswer(device.sKomplettAntwort, d.AntwortPartEndChars, d.AntwortEndChars)) {
        InputLine(device, devIdx, cut->LineText);
        device.AktAntwort = std::move(cut->Text);
        InterpretAntwort(device, devIdx, env, cut->Full);
    }
    // The bound is checked after cutting, so only the unfinished remainder counts toward it.
    if (device.sKomplettAntwort.size() > kMaxCollectedAnswer) {
        FrmDiag().AddLog(std::to_string(devIdx) + ": answer without end characters dropped (" +
                         std::to_string(device.sKomplettAntwort.size()) + " bytes)");
        device.sKomplettAntwort.clear();
    }
}

void TakeInputBits(tDevice& device, int devIdx, tDeviceWorkEnv& env, std::uint8_t bits) {
    if (device.DeviceDescr == nullptr) return;
    const rDeviceDescr& d = device.DeviceDescr->Data;
    // Masking AntwortBit with 7 always picks one of eight masks; AntwortBitEin says which pin
    // level reads as ON.
    const bool set = (bits & BitMasks[static_cast<std::size_t>(d.AntwortBit) & 7u]) != 0;
    std::string answer = set == d.AntwortBitEin ? "ON " : "OFF";
    if (answer == device.AktAntwort) return;
    device.AktAntwort = answer;
    // AktAntwort is updated even for a NewCreated device, so its current state is recorded without
    // being queued.
    if (device.NewCreated) return;
    QueueAntwort(device, devIdx, env, std::move(answer), true);
    WorkerPause(env, kAfterQueuePause);
    // The first queued change lights no LED; the count is reset to zero only by a single zero byte
    // in TakeFrameInput.
    if (++device.AktBitStateCnt > 1) {
        PostWorkerMessage(devIdx, env, WM_LEDSTATE, lsYELLOW);
        device.LedStartTick = env.Link.DeviceClock.nowMs();
    }
}

void TakeFrameInput(tDevice& device, int devIdx, tDeviceWorkEnv& env, std::span<const std::uint8_t> bytes) {
    if (device.DeviceDescr == nullptr || device.DeviceDescr->Data.DeviceId != kByteFrameDeviceId) return;
    // A read of exactly one zero byte is not collected; it resets the frame buffer and the
    // bit-state count.
    if (bytes.size() == 1 && bytes[0] == 0x00) {
        device.bKomplettAntwortLen = 0;
        device.AktBitStateCnt = 0;
        return;
    }
    // Frames completed by this read are handled in order, and an unfinished tail stays in the
    // device's buffer.
    for (const tRawFrame& frame : CollectFrames(bytes, device.bKomplettAntwort, device.bKomplettAntwortLen))
        HandleFrame(device, devIdx, env, frame);
}

void ReadDeviceAnswer(tDevice& device, int devIdx, tDeviceWorkEnv& env) {
    // Radio answers arrive by their own road.
    if (device.DeviceDescr == nullptr || !IsWiredLink(device.InterfaceType_)) return;
    // Answer modes other than the three listed read nothing.
    switch (device.DeviceDescr->Data.AntwortMode) {
        case awString:
            ReadText(device, devIdx, env);
            break;
        case awBit:
            ReadBit(device, devIdx, env);
            break;
        case awBytes_:
            ReadBytes(device, devIdx, env);
            break;
        default:
            break;
    }
}

}  // namespace quorix
