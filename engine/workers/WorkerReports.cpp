/*
 * Carries a worker's reports to the main thread. Every message goes through the link's poster with
 * the device index and the link's generation. Error texts and answers are stored on the device
 * before their message leaves.
 */
#include "engine/workers/WorkerReports.h"

#include <utility>

#include "engine/device/Device.h"
#include "engine/device/DeviceAnswerOps.h"
#include "engine/workers/DeviceWorkEnv.h"
#include "foundation/DiagLog.h"
#include "foundation/MessagePoster.h"
#include "foundation/WindowMessages.h"

namespace quorix {

void PostWorkerMessage(int devIdx, tDeviceWorkEnv& env, std::uint32_t msg, std::int32_t wParam,
                       std::string payload) {
    env.Link.Poster.post(msg, wParam, devIdx, std::move(payload), env.Link.Generation);
}

void PostLedState(int devIdx, tDeviceWorkEnv& env, tLedState state) {
    PostWorkerMessage(devIdx, env, WM_LEDSTATE, state);
}

void PostDeviceError(tDevice& device, int devIdx, tDeviceWorkEnv& env, std::int32_t number,
                     std::string text) {
    device.SetErrorTxt(text);
    PostWorkerMessage(devIdx, env, WM_ERRORMSG, number, std::move(text));
}

void WorkerLine(int devIdx, std::string_view text) {
    // The text follows the number with no separator, so device 3 with " timeout" gives "3
    // timeout".
    std::string line = std::to_string(devIdx);
    line += text;
    FrmDiag().Add(line);
}

void QueueAntwort(tDevice& device, int devIdx, tDeviceWorkEnv& env, std::string text, bool isEndChars) {
    // Queued before WM_NEWMW is posted, so the answer is already waiting when the main thread
    // handles the message.
    AddAntwort(device, std::move(text), isEndChars);
    PostWorkerMessage(devIdx, env, WM_NEWMW, 0);
}

}  // namespace quorix
