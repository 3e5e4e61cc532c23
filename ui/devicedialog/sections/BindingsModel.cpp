/*
 * Holds the operating-function bindings of the device settings dialog: one row per tBedien with a
 * trigger type, a request-key index and a switch index. Rows load from and store into
 * tFunctionBindings through DeviceFunctionOf. Capabilities from BindingsCapsOf decide which rows
 * are usable, and every visibility predicate builds on PanelVisible. A key or switch counts as
 * taken only while its box shows. SetType, ChooseKey, ChooseSwitch and SetTarget keep keys and
 * switches unique and keep timer start/stop and keyboard output apart. Static helpers build the
 * minimum-time hint and parse cycle and switch numbers.
 */
#include "ui/devicedialog/sections/BindingsModel.h"

#include <algorithm>
#include <charconv>

#include "engine/device/Device.h"
#include "engine/device/DeviceCapabilities.h"
#include "engine/device/DeviceList.h"
#include "engine/device/RequestKeys.h"
#include "engine/valuetext/ValueDispatchNames.h"

namespace quorix {

tDeviceFunction DeviceFunctionOf(tBedien row) {
    // The table is indexed by the row's value, so the entries must stand in tBedien order: row N
    // maps to entry N.
    static constexpr std::array<tDeviceFunction, kBedienCount> kOf{
        dfAnforder, dfStartStop,   dfNullen, dfNullenAna, dfPreset, dfAbsolut, dfSkip,
        dfMeister,  dfResetExtrem, dfStart,  dfStop,      dfPause,  dfMaxMin,
    };
    return kOf[static_cast<std::size_t>(row)];
}

tBindingsCaps BindingsCapsOf(const tDevice& device, const tDeviceContext& context) {
    return BindingsCapsOf(device, context, device.DeviceDescr);
}

tBindingsCaps BindingsCapsOf(const tDevice& device, const tDeviceContext& context,
                             const tDeviceDescr* descr) {
    // Because descr is passed in, capabilities can be judged against a description other than the
    // device's own, together with the device's other data.
    const tCapabilityInputs in = CapabilityInputsOf(device, descr);
    tBindingsCaps c;
    c.Nullen = DeviceCan(capNullen, in);
    c.NullenAna = DeviceCan(capNullenAna, in);
    c.Preset = DeviceCan(capPreset, in);
    c.Absolut = DeviceCan(capAbsolut, in);
    c.MaxMin = DeviceCan(capMaxMin, in);
    c.Meister = DeviceCan(capMeister, in);
    c.ResetExtrem = DeviceCan(capResetExtrem, in);
    c.StartStopPause = DeviceCan(capStartStopPause, in);
    c.StartStop = DeviceCan(capStartStop, in);
    c.MaxMinAnforder = DeviceCan(capMaxMinAnforder, in);
    c.NoRequest = NoRequestWith(device, descr, context);
    // Origin is set only for the 57HKR parameter family.
    c.Origin = DeviceParamsTypeOf(in) == adt57HKR;
    c.Link = device.InterfaceType_;
    c.Class = in.DeviceClass;
    return c;
}

std::vector<tSwitchEntry> SwitchEntriesOf(const tDeviceList& devices) {
    std::vector<tSwitchEntry> out;
    for (int i = 0; i < devices.Count(); ++i) {
        const tDevice& d = devices.At(i);
        // Only devices whose description says dcSchalter are offered as switches; devices without
        // a description are skipped.
        if (d.DeviceDescr == nullptr || d.DeviceDescr->Data.DeviceClass != dcSchalter) continue;
        out.push_back({DeviceShownName(d), DeviceSwitchId(d)});
    }
    return out;
}

tBindingsModel::tBindingsModel(std::vector<tSwitchEntry> switches) : switches_(std::move(switches)) {}

void tBindingsModel::Load(const tFunctionBindings& bindings) {
    for (int r = 0; r < kBedienCount; ++r) {
        const auto b = static_cast<tBedien>(r);
        const tFunctionBinding& f = bindings[DeviceFunctionOf(b)];
        Row& x = row(b);
        x.Type = f.Fkt.Load();
        // A hand-edited file may hold any number: only a request key counts.
        x.Key = IsRequestKeyIndex(f.TasteKeyb) ? f.TasteKeyb - 1 : kNone;
        x.Switch = kNone;
        // An empty stored identity never matches, even a switch whose identity is empty. The first
        // equal identity wins, and an identity missing from the list leaves kNone.
        for (std::size_t s = 0; s < switches_.size(); ++s)
            if (!f.SerNrSwitch.empty() && switches_[s].Identity == f.SerNrSwitch) {
                x.Switch = static_cast<int>(s);
                break;
            }
    }
}

void tBindingsModel::Store(tFunctionBindings& bindings) const {
    for (int r = 0; r < kBedienCount; ++r) {
        const auto b = static_cast<tBedien>(r);
        tFunctionBinding& f = bindings[DeviceFunctionOf(b)];
        const Row& x = At(b);
        f.Fkt = x.Type;
        // Key indices are stored one higher so that 0 means no key, and Load reverses this: index
        // 2 is stored as 3.
        f.TasteKeyb = x.Key == kNone ? 0 : x.Key + 1;
        // A row without a switch stores an empty identity, which Load reads back as none.
        f.SerNrSwitch =
            x.Switch == kNone ? std::string() : switches_[static_cast<std::size_t>(x.Switch)].Identity;
    }
}

bool tBindingsModel::Capable(tBedien r) const {
    switch (r) {
        // The request and start/stop rows depend only on the device being requestable; bSkip is
        // always offered.
        case bAnforder:
            return !caps_.NoRequest;
        case bStartStop:
            return !caps_.NoRequest;
        case bNullen:
            return caps_.Nullen;
        case bNullenAna:
            return caps_.NullenAna;
        case bPreset:
            return caps_.Preset;
        case bAbsolut:
            return caps_.Absolut;
        case bSkip:
            return true;
        case bMeister:
            return caps_.Meister;
        case bResetExtrem:
            return caps_.ResetExtrem;
        case bStart:
        case bStop:
            // Start and Stop need either capability, whereas Pause needs the combined one.
            return caps_.StartStopPause || caps_.StartStop;
        case bPause:
            return caps_.StartStopPause;
        case bMaxMin:
            return caps_.MaxMin;
    }
    return false;
}

bool tBindingsModel::requestByTimer() const {
    // This is the basis of the timer, start/stop and keyboard-output rules: the request row must
    // be shown and set to timer-or-button.
    return PanelVisible(bAnforder) && At(bAnforder).Type == affTimerOrButton;
}

bool tBindingsModel::PanelVisible(tBedien r) const {
    if (!GaugeRowsVisible() || !Capable(r)) return false;
    // The start/stop row exists only while the request runs by timer; a request by keyboard hides
    // it even on a capable device.
    if (r == bStartStop) return requestByTimer();
    return true;
}

bool tBindingsModel::KeyBoxVisible(tBedien r) const {
    return PanelVisible(r) && At(r).Type == affKeyb;
}

bool tBindingsModel::SwitchBoxVisible(tBedien r) const {
    // With an empty switch list the row shows the no-switch label instead of the box.
    return PanelVisible(r) && At(r).Type == affSwitch && !switches_.empty();
}

bool tBindingsModel::NoSwitchLabelVisible(tBedien r) const {
    return PanelVisible(r) && At(r).Type == affSwitch && switches_.empty();
}

bool tBindingsModel::TimerVisible() const {
    return requestByTimer();
}

bool tBindingsModel::CycleVisible() const {
    return SwitchBoxVisible(bAnforder);
}

bool tBindingsModel::TimeoutVisible() const {
    // The timeout shows only for an active request over an FM2 or BlueDat link.
    return PanelVisible(bAnforder) && At(bAnforder).Type != affNone &&
           (caps_.Link == itFM2 || caps_.Link == itBlueDat);
}

bool tBindingsModel::MaxMinAnforderVisible() const {
    return GaugeRowsVisible() && caps_.MaxMinAnforder;
}

bool tBindingsModel::keyCounts(tBedien r) const {
    // A choice counts only while its box shows. A row set to switch keeps its key index, but that
    // key no longer blocks the other rows.
    return KeyBoxVisible(r) && At(r).Key != kNone;
}

bool tBindingsModel::switchCounts(tBedien r) const {
    return SwitchBoxVisible(r) && At(r).Switch != kNone;
}

bool tBindingsModel::keyTakenElsewhere(tBedien r, int item) const {
    if (item == kNone) return false;
    for (int o = 0; o < kBedienCount; ++o) {
        const auto other = static_cast<tBedien>(o);
        if (other != r && keyCounts(other) && At(other).Key == item) return true;
    }
    return false;
}

bool tBindingsModel::switchTakenElsewhere(tBedien r, int item) const {
    if (item == kNone) return false;
    for (int o = 0; o < kBedienCount; ++o) {
        const auto other = static_cast<tBedien>(o);
        if (other != r && switchCounts(other) && At(other).Switch == item) return true;
    }
    return false;
}

void tBindingsModel::SetType(tBedien r, tAnforderFkt type) {
    row(r).Type = type;
    // After a type change, a key or switch that another shown row already holds is dropped. Row A
    // switched back to keyboard loses its key if row B has since taken that key.
    if (KeyBoxVisible(r) && keyTakenElsewhere(r, At(r).Key)) row(r).Key = kNone;
    if (SwitchBoxVisible(r) && switchTakenElsewhere(r, At(r).Switch)) row(r).Switch = kNone;
    // Start/stop by button and keyboard output exclude each other while the
    // request runs by timer: the row chosen last wins, the target falls back.
    if (requestByTimer() && At(bStartStop).Type == affTimerOrButton && target_ == zaKeybd &&
        (r == bStartStop || r == bAnforder))
        target_ = zaNone;
}

tBindingsModel::Choice tBindingsModel::ChooseKey(tBedien r, int item) {
    // kNone itself passes the range check. An index outside the range is reported as taken, which
    // leaves the row unchanged.
    if (item < kNone || item >= kKeyCount) return Choice::KeyTaken;
    // A hidden key box takes any index in range without the uniqueness check.
    if (KeyBoxVisible(r) && keyTakenElsewhere(r, item)) return Choice::KeyTaken;
    row(r).Key = item;
    return Choice::Accepted;
}

tBindingsModel::Choice tBindingsModel::ChooseSwitch(tBedien r, int item) {
    if (item < kNone || item >= static_cast<int>(switches_.size())) return Choice::SwitchTaken;
    if (SwitchBoxVisible(r) && switchTakenElsewhere(r, item)) return Choice::SwitchTaken;
    row(r).Switch = item;
    return Choice::Accepted;
}

void tBindingsModel::SetTarget(tMwZielAppl target) {
    target_ = target;
    // Choosing keyboard output under a timer request clears start/stop by button, so the later
    // choice wins as in SetType.
    if (target == zaKeybd && requestByTimer() && At(bStartStop).Type == affTimerOrButton)
        row(bStartStop).Type = affNone;
}

bool tBindingsModel::ButtonOffered() const {
    // Each of these two offers hides the choice that the other row's current setting excludes.
    return !(requestByTimer() && target_ == zaKeybd);
}

bool tBindingsModel::KeyboardTargetOffered() const {
    return !(requestByTimer() && At(bStartStop).Type == affTimerOrButton);
}

bool tBindingsModel::MinTimeHintShown(bool timerVisible, tInterfaceType_ link, bool eco,
                                      std::uint32_t ticks) {
    if (!timerVisible) return false;
    // The hint applies only to radio links. With FM2 and 3000 ticks, 3000 is below 5 × 1000, so
    // the hint shows.
    if (link != itANT_ && link != itFM2 && link != itBlueDat) return false;
    return ticks < static_cast<std::uint32_t>(MinTimeHintSeconds(link, eco)) * 1000u;
}

int tBindingsModel::MinTimeHintSeconds(tInterfaceType_ link, bool eco) {
    // 10 s applies only to ANT in energy-saving mode; every other link gets 5 s.
    return link == itANT_ && eco ? 10 : 5;
}

std::string tBindingsModel::MinTimeHintText(std::string_view translated, tInterfaceType_ link, bool eco) {
    const std::string seconds = std::to_string(MinTimeHintSeconds(link, eco));
    std::string out;
    out.reserve(translated.size());
    for (std::size_t i = 0; i < translated.size(); ++i) {
        // Each "%1" is replaced with the seconds, while a lone "%" is copied as it is. "at least
        // %1 s" becomes "at least 10 s".
        if (translated[i] == '%' && i + 1 < translated.size() && translated[i + 1] == '1') {
            out += seconds;
            ++i;
        } else {
            out += translated[i];
        }
    }
    return out;
}

std::uint32_t tBindingsModel::ClampRequestTimeout(std::uint32_t ms) {
    // The timeout is capped at kMaxRequestTimeoutMs; smaller values pass unchanged.
    return std::min(ms, kMaxRequestTimeoutMs);
}

namespace {

// A whole decimal number of up to nine digits; anything else is none.
bool parseNumber(std::string_view text, int& value) {
    // Nine digits keep the value below 10^9, which fits a 32-bit int; a leading minus parses but
    // is rejected by the final check.
    if (text.empty() || text.size() > 9) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Trailing text such as "12a" fails, because end must reach the end of the text.
    return ec == std::errc() && end == text.data() + text.size() && value >= 0;
}

}  // namespace

std::string tBindingsModel::CycleIdxText(int value) {
    // 0 or below shows as an empty edit, and CycleIdxFromText turns that empty text into -1, not
    // 0.
    return value > 0 ? std::to_string(value) : std::string();
}

int tBindingsModel::CycleIdxFromText(std::string_view text) {
    int v = 0;
    return parseNumber(text, v) ? v : -1;
}

int tBindingsModel::SchalterNumberFromText(std::string_view text) {
    int v = 0;
    // Text that is no number falls back to switch number 1 rather than an error value.
    return parseNumber(text, v) ? v : 1;
}

}  // namespace quorix
