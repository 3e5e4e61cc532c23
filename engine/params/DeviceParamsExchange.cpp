#include "engine/params/DeviceParamsExchange.h"

#include <charconv>

#include "engine/cycle/WorkCycle.h"
#include "engine/device/Device.h"
#include "engine/device/DeviceCapabilities.h"
#include "engine/outputs/DeviceOutput.h"
#include "engine/params/AntDeviceParams.h"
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

constexpr std::int32_t kErrDeviceError = 107;

bool HasText(std::string_view text, std::string_view what) {
    return text.find(what) != std::string_view::npos;
}

bool IsRead(tDeviceAction a) {
    return a == daGetDeviceParams || a == daGetChangedDeviceParams;
}

// The text as an integer; `fallback` when it is none.
int IntOf(std::string_view text, int fallback) {
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    return ec == std::errc() && end != text.data() ? v : fallback;
}

int DigitOf(std::string_view text) {
    return !text.empty() && text[0] >= '0' && text[0] <= '9' ? text[0] - '0' : 0;
}

std::string TwoDigitsTolW(int tolW) {
    const int v = std::clamp(tolW, 0, 9) * 10;
    return (v < 10 ? "0" : "") + std::to_string(v);
}

}  // namespace

std::string DemoRoughnessAnswer() {
    std::string text = "Ra 0.0 1.21 \xB5m";
    for (int k = 2; k <= 30; ++k) {
        text += ";Rsk 0.0 " + std::to_string(k) + ".0";
        if (k != 25) text += " %";
    }
    return text + "\r";
}

struct tDeviceParamsExchange::tCtx {
    tDevice& D;
    int Idx;
    tDeviceWorkEnv& Env;
    tWork& W;
    tDeviceParamsType T;
    rDeviceParams& P() { return W.Images.DeviceParams; }
    const rDeviceParams& Old() { return W.Images.DeviceParamsOld; }
    rPresetTol& Set() {
        const int s = std::clamp(D.PresetTolIdx, 0, kPresetTolSets - 1);
        return P().PresetTol[static_cast<std::size_t>(s)];
    }
    std::string I() const { return std::to_string(D.PresetTolIdx + 1); }
    void Line(std::string_view text) const { WorkerLine(Idx, text); }
    void Post(std::uint32_t msg, std::int32_t w) const { PostWorkerMessage(Idx, Env, msg, w); }
    std::uint64_t Now() const { return Env.Link.DeviceClock.nowMs(); }
    // The value laid out for the gauge; none for a text that is no number,
    // so that no made-up value is written.
    std::optional<std::string> V(std::string_view value, const rFormat& format) {
        tFormattedValue f = FormatValueString(D, true, value, format);
        if (!f.Ok) {
            Line(": DoSetDeviceParams value \"" + std::string(value) + "\" is no number, not written");
            return std::nullopt;
        }
        return std::move(f.Text);
    }
    std::string U() const { return D.ValueFormat.Get().ValUnit == vuInch ? " inch" : " mm"; }
    // Sends `cmd` and CR the way the link takes it.
    void Send(const std::string& cmd, bool wholeWrite) {
        const std::string text = cmd + "\r";
        if (D.InterfaceType_ == itFTD2USB && D.FTDevice_ != nullptr) {
            if (wholeWrite)
                D.FTDevice_->Write_USB_Device_String(text);
            else
                D.FTDevice_->Write_USB_Device_String_Bytewise(text);
        } else if (TComm* port = DeviceSerialPort(D)) {
            port->Output(text);
        }
        D.AnforderStartTick = Now();
    }
};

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
    tCtx c{device, devIdx, env, w, device.DeviceParamsType()};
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
    tCtx c{device, devIdx, env, w, device.DeviceParamsType()};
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
    if (IsRead(a)) {
        c.Line("");
        c.Line(": daGetDeviceParams");
        c.D.AktParamsStep = 0;
        c.D.AktParamsSubStep = 0;
        c.D.PresetTolIdx = 0;
        if (a == daGetDeviceParams || c.T == adtRivulan) ClearDeviceParams(c.P());
        // Only the roughness testers answer over the Bluetooth port.
        if (ant) return DoGetAnt(c);
        if (!(ftdi || (bt && c.T == adtRivulan))) return Refuse(c, "daGetDeviceParams not over this link");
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

std::optional<std::string> tDeviceParamsExchange::ReadCommand(tCtx& c) {
    const int step = c.D.AktParamsStep;
    if (IsSimpleParamsFamily(c.T)) {
        static constexpr const char* kCmds[] = {"UN?", "TOL?", "PRE?", "TOLW?", "KEY?"};
        if (step >= 0 && step < 5) return kCmds[step];
        return std::nullopt;
    }
    if (c.T == adtRivulan) {
        if (step == 0) return "UN?";
        if (step == 1) return "TOL?";
        return std::nullopt;
    }
    if (c.T == adt730HKR) {
        static constexpr const char* kCmds[] = {"UNI?", "PRE?", "CHA?", "MUL?", "KEY?", "ANA?"};
        if (step == 4) c.P().SperrBytes = "0";
        if (step >= 0 && step < 6) return kCmds[step];
        return std::nullopt;
    }
    if (c.T == adtK7305) {
        const std::string_view cmd = AmplifierReadCommand(step);
        if (cmd.empty()) return std::nullopt;
        return std::string(cmd);
    }
    if (!IsExtendedParamsFamily(c.T)) return std::nullopt;
    if (!ParamsStepChanged(c.D, c.D.AktAction.load(), c.T, c.P(), c.Old())) return std::nullopt;
    static constexpr const char* kWords[] = {"UN",  "RES", "PRE", "TOL", "",     "TOLW", "KEY",
                                             "OFF", "FAK", "PRA", "CHA", "SCAL", "LEDT"};
    if (step < 0 || step > 12 || step == 4) return std::nullopt;
    std::string cmd = kWords[step];
    if ((step == 2 || step == 3 || step == 5) && HasThreeParamSets(c.T)) cmd += c.I();
    return cmd + "?";
}

void tDeviceParamsExchange::DoGet(tCtx& c) {
    if (c.T == adtK7305) c.D.AktParamsSubStep = 0;
    const int cnt = ParamsCnt(c.T);
    while (c.D.AktParamsStep < cnt) {
        if (c.T == adtRivulan && c.D.AktParamsStep == 1 && c.Env.DemoMode) {
            // Demonstration without a roughness tester: its answer is read
            // as if it had come.
            c.D.sKomplettAntwort += DemoRoughnessAnswer();
            c.D.AnforderStartTick = c.Now();
            c.Line(": DoGetDeviceParams " + std::to_string(c.D.AktParamsStep));
            return;
        }
        if (const auto cmd = ReadCommand(c)) {
            c.Send(*cmd, c.T == adt730HKR);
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
    tCtx c{device, devIdx, env, w, device.DeviceParamsType()};
    const tDeviceAction a = device.AktAction.load();
    if (isError) {
        if (a == daSetDeviceParams) {
            // The gauge rejected the value: the write ends here, so that the
            // dialog reads back what the gauge kept and says the input was
            // not plausible. Waiting for the time-out instead would report a
            // gauge that answered as one that does not. An "ERR3" is no
            // rejection of the value: the write stays on the item and ends
            // by its time-out.
            if (!HasText(device.AktAntwort, "ERR3")) {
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
    if (!IsExtendedParamsFamily(c.T)) return;  // ends by the timeout
    switch (c.D.AktParamsStep) {
        case 1:
            c.P().Resolution = -1;
            break;
        case 10:
            c.P().Direction = ' ';
            break;
        case 11:
            c.P().Scale = -1;
            break;
        case 12:
            c.P().LedTime = -1;
            break;
        default:
            break;
    }
    store_.ReadRefused(c.W.Images);
    c.Post(WM_DEVICEPARAMS, 1);
    c.D.AktAction = daNone;
}

namespace {

void StoreUnit(tDevice& device, std::string_view answer) {
    const tValUnit unit = HasText(answer, "IN") ? vuInch : vuMm;
    device.ValueFormat.Update([&](tValueFormat& f) { f.ValUnit = unit; });
}

// One characteristic of a roughness tester: name, two values, a unit.
void StoreRoughness(tDevice& device, rDeviceParams& p, std::string_view part) {
    if (part.empty()) return;
    if (p.PresetTolCount >= kPresetTolSets) return;  // the image holds no more
    rPresetTol& set = p.PresetTol[static_cast<std::size_t>(p.PresetTolCount)];
    std::string_view rest = part;
    auto token = [&rest]() {
        const std::size_t b = rest.find(' ');
        std::string_view t = rest.substr(0, b);
        rest = b == std::string_view::npos ? std::string_view{} : rest.substr(b + 1);
        return t;
    };
    set.Name = ParamText(token());
    const std::string tol0(token());
    const std::string tol1(token());
    set.UnitText = ParamText(rest);
    set.Format = rFormat{12, 6, false, 0.0, 0.0};
    device.ValueFormat.Update([](tValueFormat& f) { f.DecSep = '.'; });
    set.Tol0 = ParamText(FormatValueString(device, true, tol0, set.Format).Text);
    set.Tol1 = ParamText(FormatValueString(device, true, tol1, set.Format).Text);
    ++p.PresetTolCount;
}

}  // namespace

void tDeviceParamsExchange::ReadAnswer(tCtx& c, bool isEndChars) {
    tDevice& d = c.D;
    const std::string_view part = TrimMwStr(d.AktAntwort);
    const int step = d.AktParamsStep;
    rDeviceParams& p = c.P();
    if (c.T == adtK7305) {
        c.Line(": DoGetDeviceParams \"" + std::string(part) + "\"");
        ScanK7305ParamsAntwort(part, step, d.AktParamsSubStep, c.W.Images.DeviceParamsK7305);
    } else if (c.T == adtRivulan) {
        if (step == 0)
            StoreUnit(d, part);
        else if (step == 1)
            StoreRoughness(d, p, part);
    } else if (step == 0) {
        if (HasText(part, "MM") || HasText(part, "IN")) StoreUnit(d, part);
    } else {
        std::string echo;
        const bool ext = IsExtendedParamsFamily(c.T);
        const std::string i = c.I();
        if (IsSimpleParamsFamily(c.T)) {
            static constexpr const char* kEcho[] = {"", "TOL ", "PRE ", "TOLW ", "KEY "};
            if (step < 5) echo = kEcho[step];
        } else if (ext) {
            switch (step) {
                case 1:
                    echo = "RES";
                    break;
                case 2:
                    echo = "PRE" + i + " ";
                    break;
                case 3:
                    echo = "TOL" + i + " ";
                    break;
                case 5:
                    echo = c.T == adtDN5300W ? "TOLW " : "TOLW" + i + " ";
                    break;
                case 6:
                    echo = "KEY0 ";
                    break;
                case 7:
                    echo = "OFF ";
                    break;
                case 8:
                    echo = "FAK ";
                    break;
                case 9:
                    echo = "PRA";
                    break;
                case 10:
                    echo = "CHA";
                    break;
                case 11:
                    echo = "SCAL";
                    break;
                case 12:
                    echo = "LEDT";
                    break;
                default:
                    break;
            }
        } else if (c.T == adt730HKR) {
            if (step == 2) echo = "CHA";
            if (step == 4) echo = "KEY";
            if (step == 5) echo = "ANA ";
        }
        std::string_view text = part;
        bool found = echo.empty() && c.T == adt730HKR;
        if (!echo.empty()) {
            const std::size_t at = part.find(echo);
            if (at != std::string_view::npos) {
                text = TrimMwStr(part.substr(at + echo.size()));
                found = true;
            } else if (c.T == adt730HKR) {
                found = true;  // this gauge's answers are taken as they come
            }
        }
        if (found) {
            rPresetTol& set = c.Set();
            if (IsSimpleParamsFamily(c.T)) {
                switch (step) {
                    case 1:
                        if (const std::size_t b = text.find(' '); b != std::string_view::npos) {
                            set.Tol0 = ParamText(text.substr(0, b));
                            set.Tol1 = ParamText(TrimMwStr(text.substr(b + 1)));
                            DetectValueFormat(d, set.Tol1, set.Format);
                        }
                        break;
                    case 2:
                        set.Preset = ParamText(text);
                        DetectValueFormat(d, set.Preset, set.Format);
                        break;
                    case 3:
                        set.TolW = DigitOf(text);
                        break;
                    case 4:
                        p.SperrBytes = ParamText(text);
                        break;
                    default:
                        break;
                }
            } else if (ext) {
                switch (step) {
                    case 1:
                        p.Resolution = IntOf(text, -1);
                        break;
                    case 2:
                        if (const std::size_t b = text.find(' '); b != std::string_view::npos) {
                            set.Preset = ParamText(text.substr(0, b));
                            DetectValueFormat(d, set.Preset, set.Format);
                        }
                        break;
                    case 3:
                        if (const std::size_t b = text.find(' '); b != std::string_view::npos) {
                            set.Tol0 = ParamText(text.substr(0, b));
                            const std::string_view rest = text.substr(b + 1);
                            if (const std::size_t b2 = rest.find(' '); b2 != std::string_view::npos)
                                set.Tol1 = ParamText(rest.substr(0, b2));
                            DetectValueFormat(d, set.Tol0, set.Format);
                        }
                        break;
                    case 5:
                        set.TolW = DigitOf(text);
                        set.TolWMode = text.size() == 4 ? text[3] : ' ';
                        break;
                    case 6:
                        p.SperrBytes = ParamText(text);
                        break;
                    case 7:
                        p.OffMinutes = ParamText(text);
                        break;
                    case 8:
                        p.Faktor = ParamText(text);
                        break;
                    case 9:
                        if (!text.empty() && text[0] >= '1' && text[0] <= '9')
                            p.PresetTolAktiv = text[0] - '1';
                        break;
                    case 10:
                        if (!text.empty()) p.Direction = text[0];
                        break;
                    case 11:
                        p.Scale = IntOf(text, -1);
                        break;
                    case 12:
                        p.LedTime = IntOf(text, -1);
                        break;
                    default:
                        break;
                }
            } else {  // the 730HKR
                rPresetTol& first = p.PresetTol[0];
                switch (step) {
                    case 1:
                        first.Preset = ParamText(text);
                        DetectValueFormat(d, first.Preset, first.Format);
                        break;
                    case 2:
                        if (text.size() == 1) p.Direction = text[0];
                        break;
                    case 3:
                        p.Faktor = ParamText(text);
                        break;
                    case 4:
                        if (text.size() == 1) {
                            if (p.SperrBytes.empty()) p.SperrBytes = "0";
                            auto b = static_cast<unsigned char>(p.SperrBytes[0]);
                            b = text == "0" ? static_cast<unsigned char>(b | 1u)
                                            : static_cast<unsigned char>(b & ~1u);
                            p.SperrBytes[0] = static_cast<char>(b);
                        }
                        break;
                    case 5:
                        p.Scale = text == "ON" ? 1 : 0;
                        break;
                    default:
                        break;
                }
            }
        }
    }
    if (!isEndChars) return;
    NextParamsStep(d, c.T, p);
    DoGet(c);
}

std::optional<std::string> tDeviceParamsExchange::WriteCommand(tCtx& c, std::string& word) {
    tDevice& d = c.D;
    const int step = d.AktParamsStep;
    rDeviceParams& p = c.P();
    const rDeviceParams& o = c.Old();
    if (c.T == adtRivulan) {
        if (step != 0) return std::nullopt;
        std::string list;
        for (int s = 0; s < std::min(p.PresetTolCount, kPresetTolSets); ++s) {
            const rPresetTol& now = p.PresetTol[static_cast<std::size_t>(s)];
            const rPresetTol& was = o.PresetTol[static_cast<std::size_t>(s)];
            if (SameParamNumber(now.Tol0, was.Tol0) && SameParamNumber(now.Tol1, was.Tol1)) continue;
            const auto v0 = c.V(now.Tol0, now.Format);
            const auto v1 = c.V(now.Tol1, now.Format);
            if (!v0 || !v1) continue;
            if (!list.empty()) list += ";";
            list +=
                now.Name + " " + *v0 + " " + *v1 + " " + (d.ValueFormat.Get().ValUnit == vuInch ? "I" : "M");
        }
        if (list.empty()) return std::nullopt;
        word = "TOL";
        return "TOL " + list;
    }
    const rPresetTol& s0 = p.PresetTol[0];
    const rPresetTol& o0 = o.PresetTol[0];
    if (IsSimpleParamsFamily(c.T) || c.T == adt730HKR) {
        switch (step) {
            case 1:
                if (SameParamNumber(s0.Preset, o0.Preset)) return std::nullopt;
                if (const auto v = c.V(s0.Preset, s0.Format)) {
                    word = "PRE";
                    return "PRE " + *v;
                }
                return std::nullopt;
            default:
                break;
        }
        if (c.T == adt730HKR) {
            switch (step) {
                case 2:
                    if (p.Direction == o.Direction) return std::nullopt;
                    word = "CHA";
                    return std::string("CHA") + p.Direction;
                case 3:
                    if (p.Faktor == o.Faktor) return std::nullopt;
                    word = "MUL";
                    return "MUL " + p.Faktor;
                case 4: {
                    if (p.SperrBytes == o.SperrBytes) return std::nullopt;
                    const bool bit =
                        !p.SperrBytes.empty() && (static_cast<unsigned char>(p.SperrBytes[0]) & 1u);
                    word = "KEY";
                    return bit ? "KEY0" : "KEY1";
                }
                case 5:
                    if (p.Scale == o.Scale) return std::nullopt;
                    word = "ANA";
                    return p.Scale == 1 ? "ANA ON" : "ANA OFF";
                default:
                    return std::nullopt;
            }
        }
        switch (step) {
            case 2: {
                if (SameParamNumber(s0.Tol0, o0.Tol0) && SameParamNumber(s0.Tol1, o0.Tol1))
                    return std::nullopt;
                const auto v0 = c.V(s0.Tol0, s0.Format);
                const auto v1 = c.V(s0.Tol1, s0.Format);
                if (!v0 || !v1) return std::nullopt;
                word = "TOL";
                return "TOL " + *v0 + " " + *v1;
            }
            case 3:
                if (s0.TolW == o0.TolW) return std::nullopt;
                word = "TOLW";
                return "TOLW " + TwoDigitsTolW(s0.TolW);
            case 4:
                if (p.SperrBytes == o.SperrBytes) return std::nullopt;
                word = "KEY0";
                return "KEY0 " + p.SperrBytes;
            default:
                return std::nullopt;
        }
    }
    if (!IsExtendedParamsFamily(c.T)) return std::nullopt;
    if (step == 0 || !ParamsStepChanged(d, daSetDeviceParams, c.T, p, o)) return std::nullopt;
    rPresetTol& set = c.Set();
    const std::string i = c.I();
    switch (step) {
        case 1:
            word = "RES";
            return "RES" + std::to_string(p.Resolution);
        case 2:
            if (const auto v = c.V(set.Preset, set.Format)) {
                word = "PRE";
                return "PRE" + i + " " + *v + c.U();
            }
            return std::nullopt;
        case 3: {
            const auto v0 = c.V(set.Tol0, set.Format);
            const auto v1 = c.V(set.Tol1, set.Format);
            if (!v0 || !v1) return std::nullopt;
            word = "TOL";
            return "TOL" + i + " " + *v0 + " " + *v1 + c.U();
        }
        case 5: {
            std::string cmd = "TOLW";
            if (PresetTolCnt(c.T, p) > 1) cmd += i;
            cmd += " " + TwoDigitsTolW(set.TolW);
            const bool modeFamily = c.T == adtDN5300W || c.T == adt3485Touch || c.T == adt861HKR;
            if (modeFamily && set.TolW == 0 && set.TolWMode != ' ') cmd += std::string(" ") + set.TolWMode;
            word = "TOLW";
            return cmd;
        }
        case 6:
            word = "KEY0";
            return "KEY0 " + p.SperrBytes;
        case 7:
            word = "OFF";
            return "OFF " + p.OffMinutes;
        case 8:
            word = "FAK";
            return "FAK " + p.Faktor;
        case 9:
            word = "PRA";
            return "PRA" + std::to_string(p.PresetTolAktiv + 1);
        case 10:
            word = "CHA";
            return std::string("CHA") + p.Direction;
        case 11:
            word = "SCAL";
            return "SCAL" + std::to_string(p.Scale);
        case 12:
            word = "LEDT";
            return "LEDT" + std::to_string(p.LedTime);
        default:
            return std::nullopt;
    }
}

void tDeviceParamsExchange::DoSet(tCtx& c) {
    tDevice& d = c.D;
    if (d.SetDeviceParamsStart) {
        d.SetDeviceParamsStart = false;
        d.SetDeviceParamsFirstParam = true;
    }
    if (c.T == adtK7305) {
        while (!c.W.Walk.Done()) {
            if (auto cmd = K7305SetCommand(c.W.Walk, c.W.Images.DeviceParamsK7305,
                                           c.W.Images.DeviceParamsK7305Old)) {
                c.Send(*cmd, false);
                c.Line(": DoSetDeviceParams " + std::to_string(d.AktParamsStep));
                c.Line(": DoSetDeviceParams \"" + *cmd + "\"");
                return;
            }
            NextK7305Step(c.W.Walk);
        }
        WriteDone(c);
        return;
    }
    const int cnt = ParamsCnt(c.T);
    const bool ext = IsExtendedParamsFamily(c.T);
    while (d.AktParamsStep < cnt) {
        std::string word;
        if (auto cmd = WriteCommand(c, word)) {
            c.W.AnswerWord = word;
            c.Send(*cmd, false);
            c.Line(": DoSetDeviceParams " + std::to_string(d.AktParamsStep) + ": " + *cmd);
            return;
        }
        if (ext)
            NextParamsStep(d, c.T, c.P());
        else
            ++d.AktParamsStep;
    }
    WriteDone(c);
}

void tDeviceParamsExchange::WriteDone(tCtx& c) {
    store_.WriteEnded(c.W.Images);
    c.D.AktAction = daNone;
}

void tDeviceParamsExchange::WriteAnswer(tCtx& c) {
    tDevice& d = c.D;
    const std::string& answer = d.AktAntwort;
    if (c.T == adtK7305) {
        if (HasText(answer, "ERR")) {
            // The amplifier refused this item ("ERR6"): shown, and the walk
            // goes on with the next one.
            PostDeviceError(d, c.Idx, c.Env, kErrDeviceError, std::string(TrimMwStr(answer)));
        }
        NextK7305Step(c.W.Walk);
        DoSet(c);
        return;
    }
    if (c.T == adtRivulan) {
        WriteDone(c);
        return;
    }
    // Each step's answer carries the word of the command that step sent.
    if (c.W.AnswerWord.empty() || !HasText(answer, c.W.AnswerWord)) return;
    if (IsExtendedParamsFamily(c.T))
        NextParamsStep(d, c.T, c.P());
    else
        ++d.AktParamsStep;
    DoSet(c);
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
    tCtx c{device, devIdx, env, w, device.DeviceParamsType()};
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
    tCtx c{device, devIdx, env, w, device.DeviceParamsType()};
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
