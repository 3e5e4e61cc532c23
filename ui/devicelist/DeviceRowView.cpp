/*
 * Turns one device record, together with a RowContext of texts, callbacks and global settings,
 * into the plain values a device-list row shows: texts, picture choices, lamp colours and
 * visibility flags. ViewOfDevice builds a whole row and calls AnforderOf and DestOf for measuring
 * devices. The other functions each compute one part that changes on its own: the error lamp, the
 * radio symbol, the id digits and the row order. No function here writes to the device. A callback
 * that the context leaves empty falls back to a plain number or an empty text.
 */
#include "ui/devicelist/DeviceRowView.h"

#include <cstdio>

#include "engine/outputs/ExcelColumns.h"
#include "engine/outputs/ExcelWalk.h"
#include "links/ant/AntDevice.h"
#include "links/bluedat/BlueDatDevice.h"
#include "links/fm2/FM2Device.h"

namespace quorix {

namespace {

// Zero-pads to `width` without cutting wider values: digits(7, 3) is "007" and digits(1234, 3) is
// "1234". The 24-byte buffer truncates only past 23 characters.
std::string digits(unsigned value, int width) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%0*u", width, value);
    return buf;
}

// Keeps what follows the last '/' or '\': "C:\x\b.xls" gives "b.xls". A path without a separator
// comes back whole, and one ending in a separator gives "".
std::string fileNameOf(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A device without a description counts as dcNone, so ViewOfDevice gives it the plain type branch.
tDeviceClass classOf(const tDevice& d) {
    return d.DeviceDescr ? d.DeviceDescr->Data.DeviceClass : dcNone;
}

// A negative or too-large index returns a reference to a static empty string, which stays valid
// after the call.
template <typename T>
const std::string& entry(const T& table, int index) {
    static const std::string none;
    return index >= 0 && static_cast<std::size_t>(index) < table.size()
               ? table[static_cast<std::size_t>(index)]
               : none;
}

// A function's key text, or the name of its switch; empty when unbound.
std::string bindingText(const tFunctionBinding& b, const RowContext& ctx) {
    // Without a TasteText callback the key shows as its raw numeric code.
    if (b.Fkt == affKeyb) return ctx.TasteText ? ctx.TasteText(b.TasteKeyb) : std::to_string(b.TasteKeyb);
    if (b.Fkt == affSwitch) return ctx.GetNameToSerNr ? ctx.GetNameToSerNr(b.SerNrSwitch) : std::string();
    return {};
}

std::string timeText(const RowContext& ctx, std::uint32_t ms) {
    // Without a callback the milliseconds are shown as a bare number.
    return ctx.TicksToTimeString ? ctx.TicksToTimeString(ms) : std::to_string(ms);
}

}  // namespace

// Steute counts as radio here, but ViewOfDevice gives it no device number after the space.
bool IsRadioKind(tInterfaceType_ kind) {
    return kind == itANT_ || kind == itFM2 || kind == itBlueDat || kind == itSteute;
}

// A radio row is active when its link object exists; Steute also needs the receiver to be present.
// Every other kind needs a generic Link.
bool RowDeviceActive(const tDevice& d, const RowContext& ctx) {
    switch (d.InterfaceType_) {
        case itANT_:
            return d.AntDevice_ != nullptr;
        case itFM2:
            return d.FM2Device != nullptr;
        case itBlueDat:
            return d.BlueDatDevice != nullptr;
        case itSteute:
            return d.SteuteDevice != nullptr && ctx.SteuteReceiverPresent;
        default:
            return d.Link != nullptr;
    }
}

// Steute, like the cable kinds, falls to the device's own IsOpen flag.
bool RowDeviceConnected(const tDevice& d) {
    switch (d.InterfaceType_) {
        case itANT_:
            return d.AntDevice_ != nullptr && d.AntDevice_->IsConnected.load();
        case itFM2:
            return d.FM2Device != nullptr && d.FM2Device->IsConnected.load();
        case itBlueDat:
            return d.BlueDatDevice != nullptr && d.BlueDatDevice->IsConnected.load();
        default:
            return d.IsOpen.load();
    }
}

// Only cable kinds get a picture here; for radio kinds ViewOfDevice replaces None with a radio
// symbol.
IntfPicture CablePicture(tInterfaceType_ kind) {
    switch (kind) {
        case itFTD2USB:
        case itZorvUSB:
            return IntfPicture::Usb;
        case itRS232:
            return IntfPicture::Rs232;
        case itBThCom:
            return IntfPicture::Bluetooth;
        default:
            return IntfPicture::None;
    }
}

// A measuring device shows the one picture type when that type is non-empty; every other device
// shows its own DeviceType.
std::string ShownDeviceType(const tDevice& d, const std::string& onePictureType) {
    return classOf(d) == dcMessgeraet && !onePictureType.empty() ? onePictureType : d.DeviceType.Get();
}

// A row without a device: invalid, device text "USB ?", and every other field at its default.
RowView MissingDeviceView() {
    RowView v;
    v.valid = false;
    v.device = "USB ?";
    return v;
}

RowView ViewOfDevice(const tDevice& d, const RowContext& ctx, const std::string& onePictureType,
                     int shownTag) {
    RowView v;
    v.valid = true;
    v.device = d.PortName();
    v.name = d.DeviceName;
    const tDeviceClass cls = classOf(d);
    // A switch shows the context's switch text instead of a type.
    v.typ = cls == dcSchalter ? ctx.StrSchalter : ShownDeviceType(d, onePictureType);
    v.intf = d.DeviceDescr ? d.DeviceDescr->Data.Bezeichnung : std::string();

    v.intfPicture = CablePicture(d.InterfaceType_);
    // The number is appended after a space. ANT with Messplatz 4 and device number 17 gives "…
    // 04017", and FM2 number 5 gives "… 005".
    if (IsRadioKind(d.InterfaceType_)) {
        v.intf += ' ';
        if (d.InterfaceType_ == itANT_)
            v.intf += digits(static_cast<unsigned>(ctx.Messplatz), 2) + digits(d.ANT_DeviceNo_, 3);
        else if (d.InterfaceType_ == itFM2)
            v.intf += digits(d.FM2DeviceNo, 3);
        else if (d.InterfaceType_ == itBlueDat)
            v.intf += digits(d.BlueDatDeviceNo, 3);
        if (RowDeviceActive(d, ctx)) {
            v.intfEnabled = true;
            // The symbol the row shows now; a gauge that answers is shown
            // connected at once rather than at its next radio event.
            v.intfTag = shownTag >= kRfTagUp && shownTag <= kRfTagOn ? shownTag : kRfTagUp;
            if (RowDeviceConnected(d)) v.intfTag = kRfTagOn;
            // An active Steute row always shows On with a green "OK" lamp, and an inactive one
            // shows a red StrErrSteute lamp.
            if (d.InterfaceType_ == itSteute) {
                v.intfTag = kRfTagOn;
                v.hasError = true;
                v.error = {"OK", LampColour::Green, true, false};
            }
            static constexpr IntfPicture byTag[] = {IntfPicture::RfUp, IntfPicture::RfOff,
                                                    IntfPicture::RfBlink, IntfPicture::RfOn};
            v.intfPicture = byTag[v.intfTag];
        } else {
            v.intfPicture = IntfPicture::RfUpInactiv;
            v.intfTag = kRfTagInactive;
            if (d.InterfaceType_ == itSteute) {
                v.hasError = true;
                v.error = {ctx.StrErrSteute, LampColour::Red, true, false};
            }
        }
    }

    // Only measuring devices get a request and destination; switches show their cycle count, such
    // as "…: 2/5", and other devices only their type picture.
    if (cls == dcMessgeraet) {
        v.pictureType = ShownDeviceType(d, onePictureType);
        v.anforder = AnforderOf(d, ctx);
        v.dest = DestOf(d, ctx);
        v.destVisible = true;
    } else if (cls == dcSchalter) {
        v.switchPicture = true;
        v.anforder.anforder = ctx.StrBetaetigung + ": " + std::to_string(d.SchalterCycleIdx) + "/" +
                              std::to_string(d.SchalterCycleCount);
        v.anforder.anforderVisible = true;
    } else {
        v.pictureType = d.DeviceType.Get();
    }
    return v;
}

AnforderView AnforderOf(const tDevice& d, const RowContext& ctx) {
    AnforderView a;
    const tFunctionBinding& req = d.Binding(dfAnforder);
    const tAnforderFkt fkt = req.Fkt;
    // The text begins with the request label and the name of the binding kind from StrAnforder, or
    // "" if the kind is outside that table.
    std::string text = ctx.LblTxtAnforderung + " " + entry(ctx.StrAnforder, fkt);
    if (fkt == affKeyb) {
        a.anforder = text + ": " + bindingText(req, ctx);
        a.anforderVisible = true;
    } else if (fkt == affSwitch) {
        const std::string name = ctx.GetNameToSerNr ? ctx.GetNameToSerNr(req.SerNrSwitch) : std::string();
        // An unknown switch leaves only the kind's text. The cycle list joins the positive
        // indices, so {0,2,3} gives "2,3".
        if (!name.empty()) {
            text += ": " + name;
            if (d.AnforderCycle) {
                std::string idx;
                for (int i : d.AnforderCycleIdx)
                    if (i > 0) idx += (idx.empty() ? "" : ",") + std::to_string(i);
                a.betaetigung = ctx.StrBetaetigung + ": " + idx;
                a.betaetigungVisible = true;
            }
        }
        a.anforder = text;
        a.anforderVisible = true;
    } else if (fkt == affTimerOrButton) {
        a.timerVisible = true;
        a.timerOn = d.TimerAnforderActive.load();
        const tFunctionBinding& ss = d.Binding(dfStartStop);
        const std::string global = ctx.LblTxtTimer + " " + ctx.LblTxtGlobal + ": ";
        switch (ss.Fkt.Load()) {
            case affNone:
                a.timer = ctx.LblTxtTimer;
                break;
            case affKeyb:
                a.timer = global + bindingText(ss, ctx);
                break;
            case affSwitch:
                a.timer = global + bindingText(ss, ctx);
                break;
            case affTimerOrButton:
                a.timer = global + ctx.LblTxtButton;
                break;
        }
        if (a.timerOn) {
            const std::uint64_t next = d.NextAnforderTick.load();
            // A running timer shows the time left, clamped to 0 once passed: next 12000 and now
            // 10500 show 1500 ms. A stopped timer shows its interval.
            a.time = timeText(ctx, next > ctx.NowMs ? static_cast<std::uint32_t>(next - ctx.NowMs) : 0u);
        } else {
            a.time = timeText(ctx, d.AnforderTicksTimer);
        }
    }

    // The other functions bound to a key or a switch, in the row's order.
    std::string others;
    // A part is added only when the device supports the function and it is bound to a key or a
    // switch. The parts are joined by " / ", as in "Nullen F5 / Skip", and the bare label is used
    // when the binding text is empty.
    const auto add = [&](bool can, tDeviceFunction f, const std::string& label) {
        const tFunctionBinding& b = d.Binding(f);
        if (!can || (b.Fkt != affKeyb && b.Fkt != affSwitch)) return;
        std::string part = label;
        const std::string what = bindingText(b, ctx);
        if (!what.empty()) part += " " + what;
        others += (others.empty() ? "" : " / ") + part;
    };
    const bool hkr = d.DeviceParamsType() == adt57HKR;
    add(d.CanNullen(), dfNullen, ctx.LblTxtNullen);
    add(d.CanNullenAna(), dfNullenAna, ctx.LblTxtNullenAna);
    add(d.CanPreset(), dfPreset, hkr ? std::string("Origin:") : ctx.LblTxtPreset);
    add(d.CanAbsolut(), dfAbsolut, ctx.LblTxtAbsolut);
    add(d.CanMaxMin(), dfMaxMin, ctx.LblTxtMaxMin);
    add(true, dfSkip, ctx.LblTxtSkip);
    // The caption is set only when the preset is bound to timer or button, with the OR text for
    // HKR devices.
    if (d.Binding(dfPreset).Fkt == affTimerOrButton) a.presetCaption = hkr ? ctx.LblTxtOR : ctx.LblTxtPRE;
    a.nullenEtc = others;
    a.nullenEtcVisible = !others.empty();
    return a;
}

std::string DestOf(const tDevice& d, const RowContext& ctx) {
    const tMwZielAppl target = d.MwZielAppl;
    std::string text = entry(ctx.StrMwZielAppl, target);
    // For Excel, the book comes from the global choice when XlsGlobSlct is set, and otherwise from
    // the device. Each choice is either the template or the file.
    if (target == zaExcel) {
        std::string book;
        if (ctx.XlsGlobSlct)
            book = ctx.XlsGlobVorlageSlct ? ctx.XlsGlobVorlage : ctx.XlsGlobFile;
        else
            book = d.MwXlsZielVorlageSlct ? d.MwXlsZielVorlage : d.MwXlsZielFile;
        const bool templateMode = ctx.XlsGlobSlct ? ctx.XlsGlobVorlageSlct : d.MwXlsZielVorlageSlct;
        if (templateMode && !d.ExcelBookIdS.empty() && ctx.XlsBookReached &&
            !ctx.XlsBookReached(d.ExcelBookIdS)) {
            // Which cell that is only the office knows: the value goes to
            // the next free one.
            return text + ": " + fileNameOf(book) + "/" + ctx.StrNextFreeCell;
        }
        // The cell the next value goes to, not the one the walk was left
        // on: before the first value that is the cycle's first cell.
        const XlsWalkPlace next = NextXlsValuePlace(d);
        const std::string& table = d.MwXlsZielCycle[static_cast<std::size_t>(next.cycle)].Table;
        const bool colRow = d.MwXlsZielColRowSlct;
        // The column-row setting decides which coordinate comes first and how each one is
        // formatted.
        const std::string cell = colRow ? IntToColRowStr(true, next.colRow, ctx.ColInNum) + "," +
                                              IntToRowColStr(true, next.rowCol, ctx.ColInNum)
                                        : IntToRowColStr(false, next.rowCol, ctx.ColInNum) + "," +
                                              IntToColRowStr(false, next.colRow, ctx.ColInNum);
        text += ": " + fileNameOf(book) + "/" + table + "/" + cell;
    } else if (target == zaText) {
        text += ": " + fileNameOf(d.MwTxtZielFile);
    } else if (target == zaBox) {
        const int b = d.MwBoxZielTypeIdx;
        // The box number is shown 1-based. An index outside the boxes, or an inactive box with
        // index 2, gives ": 3: -".
        if (b < 0 || b >= kBoxCount) return text + ": " + std::to_string(b + 1) + ": -";
        const auto k = static_cast<std::size_t>(b);
        const RowBox& box = ctx.Boxes[k];
        if (!box.active)
            text += ": " + std::to_string(b + 1) + ": -";
        else if (box.created)
            text += ": COM " + std::to_string(box.com) + " / " + box.typeName;
        else
            text += ": " + box.typeName + " / " + ctx.StrErrNotAssigned;
        // A channel is appended only when it is above 0.
        if (d.MwBoxChannel[k] > 0) text += " / " + std::to_string(d.MwBoxChannel[k]);
    }
    return text;
}

// 0 gives a green "OK". 100 and up gives a red lamp, unless the same text already shows. A
// negative number keeps the shown lamp with flashing cleared. 1 to 99 gives green, with the last
// field true only for 1.
ErrorDisplay ApplyErrorMsg(const ErrorDisplay& shown, int errorNr, const std::string& errorTxt) {
    ErrorDisplay next = shown;
    next.flashing = false;
    if (errorNr == 0) return {"OK", LampColour::Green, true, false};
    if (errorNr >= 100) {
        // The same error again changes nothing the operator sees.
        if (shown.text == errorTxt) return shown;
        return {errorTxt, LampColour::Red, true, false};
    }
    if (errorNr < 0) return next;
    return {errorTxt, LampColour::Green, true, errorNr == 1};
}

// A state message always shows as a green lamp.
ErrorDisplay ApplyStateMsg(const std::string& stateTxt) {
    return {stateTxt, LampColour::Green, true, false};
}

// With the link closed the tag becomes Up. Only a tag that was not already Up sets a picture
// (inactive when neither active nor edited), changed and timerOff. With the link open, a lime
// state shows On if connected and Blink if not; otherwise FM2 and BlueDat blink and every other
// kind shows Off.
FunkSym FunkSymOf(const tDevice& d, int tag, tLedState state, bool linkOpen, bool connected, bool active,
                  bool edited) {
    FunkSym f;
    f.tag = tag;
    if (!linkOpen) {
        if (tag != kRfTagUp) {
            f.picture = (!active && !edited) ? IntfPicture::RfUpInactiv : IntfPicture::RfUp;
            f.changed = true;
            f.timerOff = true;
        }
        f.tag = kRfTagUp;
        return f;
    }
    int next = kRfTagOff;
    if (state == lsLIME)
        next = connected ? kRfTagOn : kRfTagBlink;
    else if (d.InterfaceType_ == itFM2 || d.InterfaceType_ == itBlueDat)
        next = kRfTagBlink;
    static constexpr IntfPicture byTag[] = {IntfPicture::RfUp, IntfPicture::RfOff, IntfPicture::RfBlink,
                                            IntfPicture::RfOn};
    f.changed = next != tag;
    f.tag = next;
    f.picture = byTag[next];
    return f;
}

// Part number 42 shows as "0000042", and a zero shows X's. Both are grey until read, and after
// that black when non-zero and red when zero.
IdDisplay IdOf(std::uint32_t teileNr, std::uint32_t serNr, bool readed) {
    const auto colour = [&](std::uint32_t n) {
        if (!readed) return IdColour::Grey;
        return n != 0 ? IdColour::Black : IdColour::Red;
    };
    return {teileNr ? digits(teileNr, 7) : "XXXXXXX", colour(teileNr), serNr ? digits(serNr, 8) : "XXXXXXXX",
            colour(serNr)};
}

// A selection sort that returns the indices by ascending ViewPos: {30,10,20} gives {1,2,0}.
// Because of the strict `<`, equal positions keep the lower index first, and an empty input gives
// an empty order.
std::vector<int> OrderByViewPos(const std::vector<int>& viewPos) {
    std::vector<int> order;
    std::vector<bool> placed(viewPos.size(), false);
    for (std::size_t n = 0; n < viewPos.size(); ++n) {
        int best = -1;
        for (std::size_t i = 0; i < viewPos.size(); ++i)
            if (!placed[i] && (best < 0 || viewPos[i] < viewPos[static_cast<std::size_t>(best)]))
                best = static_cast<int>(i);
        placed[static_cast<std::size_t>(best)] = true;
        order.push_back(best);
    }
    return order;
}

}  // namespace quorix
