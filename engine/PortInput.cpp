/*
 * Appends each port read to the device's sKomplettAntwort, cuts complete answers and parts off its
 * front in the order their end sequences occur, queues them in LstAntworten, and keeps any rest
 * for the next read.
 */
#include "engine/PortInput.h"

#include <string>

#include "engine/Device.h"
#include "engine/DeviceLinkOps.h"
#include "foundation/DiagLog.h"

namespace quorix {

namespace {

// Position just past the first complete end sequence, or npos.
std::size_t EndOf(const std::string& text, const std::string& endChars) {
    // An empty end sequence never matches, so it never cuts the text.
    if (endChars.empty()) return std::string::npos;
    const auto at = text.find(endChars);
    return at == std::string::npos ? at : at + endChars.size();
}

}  // namespace

bool CollectPortInput(tDevice& device) {
    int count = 0;
    std::string text;
    if (ReadPortString(device, count, text)) return true;
    if (count <= 0 || device.DeviceDescr == nullptr) return false;
    const rDeviceDescr& d = device.DeviceDescr->Data;
    std::string& collected = device.sKomplettAntwort;
    collected += text;
    for (;;) {
        const std::size_t end = EndOf(collected, d.AntwortEndChars);
        const std::size_t partEnd = EndOf(collected, d.AntwortPartEndChars);
        if (end == std::string::npos && partEnd == std::string::npos) break;
        // Whichever sequence ends first wins. With "\r\n" as the end and ";" as the part end,
        // "1;2\r\n" gives the part "1;" and then the answer "2\r\n". Equal positions count as a
        // complete answer.
        const bool isPart = partEnd != std::string::npos && (end == std::string::npos || partEnd < end);
        const std::size_t cut = isPart ? partEnd : end;
        device.LstAntworten.Add(collected.substr(0, cut), !isPart);
        collected.erase(0, cut);
    }
    if (collected.size() > kMaxCollectedAnswer) {
        FrmDiag().AddLog(std::to_string(device.LstDeviceIndex) + ": answer without end characters dropped (" +
                         std::to_string(collected.size()) + " bytes)");
        collected.clear();
    }
    return false;
}

}  // namespace quorix
