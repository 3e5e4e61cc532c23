/*
 * Delivers a device's current value text to its target and keeps the list of spreadsheet gauges a
 * step back takes back. SendNewMw converts angle texts, may rewrite a negative time as a
 * spreadsheet formula, and hands the text to tValueTargets by MwZielAppl. It then marks the value
 * ready. Skip sends an empty text through the same path and may end the measuring cycle.
 * AngleToTimeText and NegativeTimeFormula are the text helpers.
 */
#include "engine/dispatch/ValueDispatch.h"

#include "engine/device/Device.h"
#include "engine/device/DeviceSet.h"
#include "engine/outputs/ExcelWalk.h"
#include "engine/outputs/ValueTargets.h"
#include "engine/settings/CommandLineFlags.h"
#include "engine/settings/ProgramSettings.h"
#include "engine/valuetext/ValueDispatchNames.h"
#include "foundation/DiagLog.h"

namespace quorix {

namespace {

constexpr std::string_view kDegree = "\xC2\xB0";  // the value texts are UTF-8
constexpr std::string_view kSwitchOff = "OFF";

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Digits from `pos` on; at least `min` and at most `max` of them.
bool Digits(std::string_view text, std::size_t& pos, std::size_t min, std::size_t max) {
    const std::size_t start = pos;
    while (pos < text.size() && IsDigit(text[pos]) && pos - start < max) ++pos;
    return pos - start >= min;
}

}  // namespace

tValueDispatch::tValueDispatch(tDeviceSet& devices, const tProgramSettings& settings,
                               const tCommandLineFlags& flags, tValueTargets& targets)
    : devices_(devices), settings_(settings), flags_(flags), targets_(targets) {}

int tValueDispatch::SendNewMw(int deviceIndex) {
    // An index outside the set changes nothing and reports the value as delivered.
    if (deviceIndex < 0 || deviceIndex >= devices_.Count()) return kMwDelivered;
    tDevice& device = devices_.At(deviceIndex);
    int result = kMwDelivered;
    const tDeviceClass deviceClass =
        device.DeviceDescr != nullptr ? device.DeviceDescr->Data.DeviceClass : dcNone;
    if (deviceClass == dcMessgeraet) {
        // The angle conversion runs for every target, not only the spreadsheet.
        device.ActMesswertStr = AngleToTimeText(device.ActMesswertStr);
        switch (device.MwZielAppl) {
            case zaExcel:
                if (settings_.ExcelFormatNegativAngels) {
                    // This runs after the conversion, so a negative angle, now in h:m:s form, can
                    // match as well.
                    if (auto formula = NegativeTimeFormula(device.ActMesswertStr))
                        device.ActMesswertStr = std::move(*formula);
                }
                // The spreadsheet's own result is returned unchanged, so it can report an ended
                // cycle, which Skip acts on.
                result = flags_.IncomeInspect ? targets_.SendMwToExcelIncomeInspect(device, deviceIndex)
                                              : targets_.SendMwToExcel(device, deviceIndex);
                break;
            case zaText:
                if (!targets_.SaveMwInTextFile(device, deviceIndex)) result = kMwNotDelivered;
                break;
            case zaKeybd:
                if (!targets_.SendMwToKeybd(device, deviceIndex)) result = kMwNotDelivered;
                break;
            case zaBox:
                if (!targets_.SendMwToBox(device, deviceIndex)) result = kMwNotDelivered;
                break;
            default:
                break;
        }
    } else if (deviceClass == dcSchalter) {
        // Only the exact text "OFF" counts; any other switch text is delivered.
        if (device.ActMesswertStr == kSwitchOff) result = kMwSwitchOff;
    }
    // This is set for every device class, even when the target refused the value.
    device.MesswertReady = true;
    device.ActMesswertParamOld = device.ActMesswertParam;
    return result;
}

int tValueDispatch::Skip(int deviceIndex) {
    if (deviceIndex < 0 || deviceIndex >= devices_.Count()) return kMwDelivered;
    devices_.At(deviceIndex).ActMesswertStr.clear();
    const int result = SendNewMw(deviceIndex);
    // Only the two cycle-ended results end the cycle; the flag tells CycleEnded whether the value
    // was written.
    if (result == kMwCycleEnded || result == kMwCycleEndedNotWritten)
        CycleEnded(deviceIndex, result == kMwCycleEnded);
    return result;
}

void tValueDispatch::ClearLastMw(int deviceIndex) {
    if (deviceIndex < 0 || deviceIndex >= devices_.Count()) return;
    devices_.At(deviceIndex).LstAntworten.RemoveOldest();
}

void tValueDispatch::ClearLastExcelDevices() {
    lastExcelDevices_.clear();
    // Each device's LastExcelStep is cleared as well, so no earlier step survives into the new
    // list.
    for (int i = 0; i < devices_.Count(); ++i) devices_.At(i).LastExcelStep.Defined = false;
}

void tValueDispatch::AddLastExcelDevice(int deviceIndex) {
    // No duplicate check is made; an index may be listed twice.
    lastExcelDevices_.push_back(deviceIndex);
}

int tValueDispatch::CntZusatzDaten() const {
    return settings_.CntZusatzDaten();
}

std::string tValueDispatch::GetNameToSerNr(std::string_view srchSerNr) const {
    for (int i = 0; i < devices_.Count(); ++i) {
        const tDevice& device = devices_.At(i);
        // Switches are named here by an FTDI cable's serial number or a
        // steute address only, and only when the link is there to give it.
        const bool named = device.Link != nullptr &&
                           (device.InterfaceType_ == itFTD2USB || device.InterfaceType_ == itSteute);
        // The first named device whose switch id matches decides.
        if (!named || DeviceSwitchId(device) != srchSerNr) continue;
        return IsBlank(device.DeviceName) ? std::string(srchSerNr) : device.DeviceName;
    }
    // "---" is the answer when no named device has this id.
    return "---";
}

void ResetZyklus(tDevice& device) {
    // One reset of the measuring cycle for every caller: the spreadsheet
    // output restarts a cycle the same way.
    ResetExcelCycle(device);
}

void ResetAllCycles(tDeviceSet& devices, std::string_view caller) {
    for (int i = 0; i < devices.Count(); ++i) ResetZyklus(devices.At(i));
    FrmDiag().AddDebug("Zyklus reset (" + std::string(caller) + ")");
}

std::string AngleToTimeText(std::string_view text) {
    // All three markers must be present; otherwise the text is returned unchanged.
    if (text.find(kDegree) == std::string_view::npos || text.find('\'') == std::string_view::npos ||
        text.find('"') == std::string_view::npos)
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    // kDegree and the apostrophe become ':' and the quote mark is dropped: 12, kDegree, 30'15"
    // becomes "12:30:15".
    for (std::size_t i = 0; i < text.size();) {
        if (text.substr(i, kDegree.size()) == kDegree) {
            out += ':';
            i += kDegree.size();
        } else if (text[i] == '\'') {
            out += ':';
            ++i;
        } else if (text[i] == '"') {
            ++i;
        } else {
            out += text[i++];
        }
    }
    return out;
}

// Accepts only a minus, 1 to 9 hour digits, two fields of 1 or 2 digits after ':', and an optional
// fraction after '.' or ','. Example: "-12:05:30.5" gives =-"12:05:30.5". "-1:02" has one field
// too few and gives none.
std::optional<std::string> NegativeTimeFormula(std::string_view text) {
    if (text.empty() || text.front() != '-') return std::nullopt;
    std::size_t pos = 1;
    if (!Digits(text, pos, 1, 9)) return std::nullopt;
    for (int field = 0; field < 2; ++field) {
        if (pos >= text.size() || text[pos] != ':') return std::nullopt;
        ++pos;
        if (!Digits(text, pos, 1, 2)) return std::nullopt;
    }
    if (pos < text.size() && (text[pos] == '.' || text[pos] == ',')) {
        ++pos;
        if (!Digits(text, pos, 1, 9)) return std::nullopt;
    }
    if (pos != text.size()) return std::nullopt;
    return "=-\"" + std::string(text.substr(1)) + "\"";
}

}  // namespace quorix
