#include "engine/outputs/KeyboardOutput.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "engine/catalogue/AdditionalItems.h"
#include "engine/device/Device.h"
#include "engine/device/DeviceSet.h"
#include "engine/settings/ProgramSettings.h"
#include "engine/settings/TranslatedTexts.h"
#include "engine/valuetext/MwStrFormat.h"
#include "engine/valuetext/ValueDispatchNames.h"
#include "foundation/Clock.h"
#include "foundation/CodePage.h"
#include "foundation/DiagLog.h"
#include "foundation/FormatSettings.h"
#include "foundation/KeyboardEmulation.h"
#include "foundation/TextFunctions.h"

namespace quorix {

namespace {

// An order number at or above this takes no part in the order.
constexpr int kNoOrderNumber = 99999;
constexpr std::uint16_t kVkReturn = 13;
constexpr std::uint16_t kVkTab = 9;

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The value laid out with the gauge's decimal separator. The separator is a
// character of the ANSI code page; typing takes UTF-8.
std::string KeyboardValueText(std::string_view mwStr, char decSep) {
    std::string text = MakeMwStr(mwStr, decSep);
    if (static_cast<unsigned char>(decSep) >= 0x80 && IsAscii(mwStr)) text = ansiToUtf8(text);
    return text;
}

constexpr std::string_view kKeyHeldLog = ": not typed, a request key is held down: ";

bool InFixedOrder(const tDevice& device) {
    return device.MwZielAppl == zaKeybd && device.MwKeybdInOrder;
}

void LogLine(int index, std::string_view what, std::string_view text) {
    FrmDiag().AddLog(std::to_string(index) + std::string(what) + std::string(text));
}

}  // namespace

tKeyboardOutput::tKeyboardOutput(tDeviceSet& devices, tKeyboardOutputEnv env)
    : devices_(devices), env_(env) {}

bool tKeyboardOutput::SendMwToKeybd(int deviceIndex) {
    if (deviceIndex < 0 || deviceIndex >= devices_.Count()) return true;
    tDevice& gauge = devices_.At(deviceIndex);
    const tTranslatedTexts& texts = env_.Texts != nullptr ? *env_.Texts : SourceLanguageTexts();
    // The previous value completed its answer: this one starts a new one.
    if (gauge.ActMesswertParamOld == kAntwortLastPart) gauge.MwKeybdPartRefused.clear();
    // Nothing of the value typed, and the row says why. The later parts of
    // its answer are not typed either: each would land in the field meant
    // for the part before it.
    const auto refuse = [&](std::string_view log, const std::string& why) {
        LogLine(deviceIndex, log, gauge.ActMesswertStr);
        gauge.SetErrorTxt(why);
        if (gauge.ActMesswertParam == kAntwortMoreParts) gauge.MwKeybdPartRefused = why;
        return false;
    };
    if (!gauge.MwKeybdPartRefused.empty())
        return refuse(": not typed, an earlier part of its answer was not: ", gauge.MwKeybdPartRefused);
    // The keys go to whatever has the focus; that was never meant to be a
    // window of the program: a notice's or dialog's end key would press its
    // button, the device list's Enter open a gauge's settings.
    if (env_.OwnWindowActive && env_.OwnWindowActive())
        return refuse(": not typed, a window of the program is active: ", texts.StrKeybdOwnWindow);
    if (!gauge.MwKeybdInOrder) {
        if (!keysReleased()) return refuse(kKeyHeldLog, texts.StrKeybdKeyHeld);
        if (SendDeviceKeybdEvents(gauge, gauge.ActMesswertStr, gauge.ActMesswertParam)) return true;
        gauge.SetErrorTxt(texts.StrKeybdFailed);
        return false;
    }
    bool keyHeld = false;
    if (keepInOrder(deviceIndex, gauge, keyHeld)) return true;
    if (keyHeld) return refuse(kKeyHeldLog, texts.StrKeybdKeyHeld);
    gauge.SetErrorTxt(texts.StrKeybdFailed);
    return false;
}

bool tKeyboardOutput::keepInOrder(int deviceIndex, tDevice& gauge, bool& keyHeld) {
    // The previous delivery completed its answer, so this one starts a new
    // answer: whatever still waits of the answer it replaces goes, so that
    // parts of two answers are never typed as one.
    if (gauge.ActMesswertParamOld == kAntwortLastPart) {
        gauge.LstMwToSendMem.clear();
        gauge.MwKeybdSaved = false;
    }
    if (gauge.ActMesswertParam == kAntwortMoreParts) {
        LogLine(deviceIndex, ": SendToKeyb Only Save: ", gauge.ActMesswertStr);
        gauge.LstMwToSendMem.push_back(gauge.ActMesswertStr);
    } else {
        gauge.MwKeybdSaved = true;
    }
    return typeRound(deviceIndex, keyHeld);
}

bool tKeyboardOutput::keysReleased() const {
    return !env_.KeysReleased || env_.KeysReleased();
}

bool tKeyboardOutput::typeRound(int deviceIndex, bool& keyHeld) {
    // A round is typed once every ordered gauge has delivered. A closed
    // gauge cannot deliver; waiting for it would hold the others forever.
    for (int i = 0; i < devices_.Count(); ++i) {
        const tDevice& d = devices_.At(i);
        if (InFixedOrder(d) && !d.MwKeybdSaved && d.IsOpen.load()) return true;
    }
    // Nothing of the round is typed into a held key's grab. The value that
    // completed it is not kept, as one typed into the program's own window:
    // the round waits for that gauge's next value.
    if (!keysReleased()) {
        tDevice& gauge = devices_.At(deviceIndex);
        gauge.LstMwToSendMem.clear();
        gauge.MwKeybdSaved = false;
        keyHeld = true;
        return false;
    }
    bool ok = true;
    for (;;) {
        int chosen = -1;
        for (int i = 0; i < devices_.Count(); ++i) {
            const tDevice& d = devices_.At(i);
            if (!InFixedOrder(d) || !d.MwKeybdSaved || d.MwKeybdOrderNumber >= kNoOrderNumber) continue;
            if (chosen < 0 || d.MwKeybdOrderNumber < devices_.At(chosen).MwKeybdOrderNumber) chosen = i;
        }
        if (chosen < 0) break;
        tDevice& d = devices_.At(chosen);
        if (d.ActMesswertParam != kAntwortLastPart) break;
        for (const std::string& part : d.LstMwToSendMem) {
            LogLine(chosen, ": SendToKeyb 1: ", part);
            ok = SendDeviceKeybdEvents(d, part, kAntwortMoreParts) && ok;
        }
        d.LstMwToSendMem.clear();
        d.MwKeybdSaved = false;
        LogLine(chosen, ": SendToKeyb 2: ", d.ActMesswertStr);
        ok = SendDeviceKeybdEvents(d, d.ActMesswertStr, d.ActMesswertParam) && ok;
    }
    return ok;
}

bool tKeyboardOutput::SendDeviceKeybdEvents(tDevice& device, std::string_view mwStr, int mwParam) {
    const tProgramSettings& s = env_.Settings;
    bool ok = true;
    if (!mwStr.empty()) {
        const FormatSettings format = env_.Format != nullptr ? *env_.Format : formatSettings();
        const LocalTime now = env_.DeviceClock.localNow();
        const auto item = [&](int k) -> std::optional<std::string> {
            if (k == 0) return KeyboardValueText(mwStr, device.MwKeybdDecSep);
            return AdditionalItemText(k, device, s, format, now);
        };
        bool first = true;
        for (const int k : ItemsInOutputOrder(s.ZusatzSortIdx)) {
            const auto text = item(k);
            if (!text) continue;
            if (!first) ok = typeSequence(device, 0) && ok;
            first = false;
            ok = typeText(*text) && ok;
        }
    }
    if (device.KeybdColRow(env_.Context) && device.MwKeybdColRowSelect && mwParam == kAntwortMoreParts) {
        if (!env_.Keyboard.SendVirtualKey(device.MwKeybdColSelect ? kVkReturn : kVkTab)) {
            FrmDiag().Add("Error SendKeybd");
            ok = false;
        }
    } else {
        ok = typeSequence(device, 1) && ok;
        ok = typeSequence(device, 2) && ok;
    }
    return ok;
}

bool tKeyboardOutput::typeText(std::string_view utf8) {
    if (env_.Keyboard.SendKeybdString(utf8)) return true;
    FrmDiag().Add("Error SendKeybd");
    return false;
}

bool tKeyboardOutput::typeKeyCode(int code) {
    if (code > 499) {
        const int vk = code - 500;
        if (vk > 0xFF) return true;  // no virtual key; nothing to press
        if (env_.Keyboard.SendVirtualKey(static_cast<std::uint16_t>(vk))) return true;
        FrmDiag().Add("Error SendKeybd");
        return false;
    }
    if (code >= 1 && code <= 255) return typeText(ansiToUtf8(std::string(1, static_cast<char>(code))));
    return true;
}

bool tKeyboardOutput::typeSequence(const tDevice& device, int k) {
    const auto i = static_cast<std::size_t>(k);
    const int count = std::clamp(device.MwKeybdEndCnt[i], 0, kMaxEndKeyRepeats);
    bool ok = true;
    for (int r = 0; r < count; ++r)
        for (const std::int16_t code : device.MwKeybdEnd[i]) ok = typeKeyCode(code) && ok;
    return ok;
}

void tKeyboardOutput::CleanKeybdOrder() {
    std::vector<int> ordered;
    for (int i = 0; i < devices_.Count(); ++i)
        if (devices_.At(i).MwKeybdInOrder) ordered.push_back(i);
    std::stable_sort(ordered.begin(), ordered.end(), [&](int a, int b) {
        return devices_.At(a).MwKeybdOrderNumber < devices_.At(b).MwKeybdOrderNumber;
    });
    int number = 1;
    for (const int i : ordered) devices_.At(i).MwKeybdOrderNumber = number++;
}

}  // namespace quorix
