/*
 * Answers what a gauge can do by first copying the facts about it into a tCapabilityInputs and
 * then judging only that copy. DeviceCan looks up the question's row in a table of three
 * predicates and runs the one for the link kind: wired, ANT or other. DeviceCanId,
 * DeviceParamsTypeOf and AnswerWaitMs work from the same facts, and the tDevice methods at the end
 * rebuild the inputs on every call, so each answer follows the device's current type text,
 * firmware and description.
 */
#include "engine/device/DeviceCapabilities.h"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "engine/device/Device.h"

namespace quorix {

namespace {

using In = tCapabilityInputs;

// Exact, case-sensitive comparison of the whole type text.
bool OneOf(std::string_view type, std::initializer_list<std::string_view> types) {
    return std::find(types.begin(), types.end(), type) != types.end();
}

// Both bounds are inclusive.
bool TypeIdIn(const In& in, int first, int last) {
    return in.TypeID >= first && in.TypeID <= last;
}

constexpr std::string_view kK7305 = "Vastigon K7305";
constexpr std::string_view kBolvane730 = "Bolvane 730HKR";

bool Id15(const In& in) {
    return in.DeviceId == 15;
}
bool Bolvane730(const In& in) {
    return in.DeviceId == 10 && in.DeviceType == kBolvane730;
}
// Description id 15, not the K7305 and not a roughness tester.
bool Id15Plain(const In& in) {
    return Id15(in) && in.DeviceType != kK7305 && !DeviceTypeRivulan(in.DeviceType);
}
bool Is5301W(const In& in) {
    return OneOf(in.DeviceType, {"Dornatrix 5301W", "Dornatrix 5301Wi"});
}

// Fills the columns for link kinds where a question is never answered yes.
bool No(const In&) {
    return false;
}

// One row per question: the answer for wired links, for ANT channels and for
// every other kind. Only gauges get here.
struct CapabilityRow {
    // Plain function pointers, so only captureless lambdas and free functions fit.
    bool (*Wired)(const In&);
    bool (*Ant)(const In&);
    bool (*Other)(const In&);
};

// DeviceCan indexes this table by the capability's value, so the rows must stay in the enum's
// order; a row out of place answers a different question.
constexpr std::array<CapabilityRow, kCapabilityCount> kCapabilityRows{{
    // capVersion
    {Id15, [](const In& in) { return in.TypeID != 9; }, No},
    // capNullen
    {[](const In& in) {
         // Wired: description ids 2, 5 or 15 unless the type is in the excluded set or is a
         // roughness tester, plus the one id-10 type.
         return ((in.DeviceId == 2 || in.DeviceId == 5 || in.DeviceId == 15) &&
                 !OneOf(in.DeviceType, {"Stelvik 929", kK7305}) && !DeviceTypeRivulan(in.DeviceType)) ||
                Bolvane730(in);
     },
     [](const In& in) {
         // Type ids 4–8 and 12–14 can always zero. Any other type id is refused only when the
         // channel was paired and its firmware is below 5: type id 9, paired, firmware 3 gives no,
         // while an unpaired channel gives yes.
         if (TypeIdIn(in, 4, 8) || TypeIdIn(in, 12, 14)) return true;
         return !(in.WasPaired && in.Firmware < 5);
     },
     [](const In& in) { return in.Kind == itZorvUSB; }},
    // capNullenAna
    {[](const In& in) { return Id15(in) && (IsDN53005301W(in.DeviceType) || Is34843485(in.DeviceType)); },
     [](const In& in) { return in.TypeID == 8 || TypeIdIn(in, 12, 14); }, No},
    // capPreset
    {[](const In& in) { return Id15Plain(in) || Bolvane730(in); },
     [](const In& in) { return TypeIdIn(in, 5, 8) || TypeIdIn(in, 10, 14); }, No},
    // capAbsolut
    {Id15Plain,
     [](const In& in) { return in.TypeID == 5 || in.TypeID == 7 || in.TypeID == 8 || TypeIdIn(in, 10, 14); },
     No},
    // capMeister
    {[](const In& in) { return Id15(in) && in.DeviceType == kK7305; }, No, No},
    // capResetExtrem
    {[](const In& in) { return Id15(in) && in.DeviceType == kK7305; }, No, No},
    // capStartStopPause
    {[](const In& in) { return Id15(in) && in.DeviceType == kK7305; }, No, No},
    // capStartStop
    {[](const In& in) { return Id15(in) && Is3485BR(in.DeviceType); },
     [](const In& in) { return in.TypeID == 13; }, No},
    // capMaxMin
    {[](const In& in) {
         // Wired max/min comes from description id 15 with one of three type groups, or from the
         // id-10 type.
         return (Id15(in) && (Is5301W(in) || Is3485R(in.DeviceType) || Is3485BR(in.DeviceType))) ||
                Bolvane730(in);
     },
     [](const In& in) { return (in.TypeID == 8 && in.Firmware >= 57) || in.TypeID == 12 || in.TypeID == 13; },
     No},
    // capMaxMinAnforder
    {[](const In& in) { return Id15(in) && (Is3485R(in.DeviceType) || Is5301W(in)); },
     [](const In& in) {
         // The 5301W types need firmware 57 or type id 12 with firmware 103. Any other type needs
         // the latter: type id 12 with firmware 102 gives no.
         const bool type12 = in.TypeID == 12 && in.Firmware >= 103;
         if (Is5301W(in)) return in.Firmware >= 57 || type12;
         return type12;
     },
     No},
    // capDeviceType
    {Id15, [](const In& in) { return in.TypeID == 7 || in.TypeID == 8; }, No},
}};

}  // namespace

bool IsDN53005301W(std::string_view type) {
    return OneOf(type, {"Dornatrix 5300W", "Dornatrix 5301W", "Dornatrix 5300Wi", "Dornatrix 5301Wi"});
}
bool IsDN5300W(std::string_view type) {
    return OneOf(type, {"Dornatrix 5300W", "Dornatrix 5300Wi"});
}
bool Is3484(std::string_view type) {
    return OneOf(type, {"Brakenol 3484R (Touch)", "Brakenol 3484Ri (Touch)", "Ostrel-Vandorin 7139-366",
                        "Ostrel-Vandorin 7131 7133 7135"});
}
bool Is3485R(std::string_view type) {
    return OneOf(type, {"Brakenol 3485R (Touch)", "Brakenol 3485Ri (Touch)", "Ostrel-Vandorin 7139",
                        "Ostrel-Vandorin 7139i"});
}
bool Is3485BR(std::string_view type) {
    return OneOf(type, {"Brakenol 3485BR (Touch)", "Brakenol 3485BRi (Touch)", "Ostrel-Vandorin 7139-366"});
}
bool Is3485(std::string_view type) {
    return Is3485R(type) || Is3485BR(type);
}
bool Is34843485(std::string_view type) {
    // One type outside the three groups also counts as a member.
    return Is3484(type) || Is3485R(type) || Is3485BR(type) || type == "Ostrel-Vandorin 7131i";
}
bool Is861(std::string_view type) {
    return OneOf(type,
                 {"Tremosal 861HKR", "Tremosal 861HKRi", "Ostrel-Vandorin 7094", "Ostrel-Vandorin 7094i"});
}
bool DeviceTypeRivulan(std::string_view type) {
    return OneOf(type, {"Rivulan H 520", "Rivulan H 620", "Varnex JX5"});
}

bool DeviceCan(tCapability capability, const tCapabilityInputs& in) {
    // The class check comes first, so a device without a description (class dcNone) is refused
    // everything; the bound check keeps an out-of-range capability value from indexing past the
    // table.
    if (in.DeviceClass != dcMessgeraet || capability >= kCapabilityCount) return false;
    const CapabilityRow& row = kCapabilityRows[capability];
    if (IsWiredLink(in.Kind)) return row.Wired(in);
    if (in.Kind == itANT_) return row.Ant(in);
    return row.Other(in);
}

// Over serial and Bluetooth, and over the FTDI cable, a description id decides between serial
// number only, both or none; the two link groups accept different ids. Over ANT, option bit 0
// alone decides.
tCanId DeviceCanId(const tCapabilityInputs& in) {
    if (in.DeviceClass != dcMessgeraet) return ciNone;
    switch (in.Kind) {
        case itRS232:
        case itBThCom:
            if (in.DeviceId == 5) return ciOnlySerNr;
            if (in.DeviceId == 15) return in.DeviceType == kK7305 ? ciOnlySerNr : ciBoth;
            if (in.DeviceId == 16) return ciBoth;
            return ciNone;
        case itFTD2USB:
            if (in.DeviceId == 5 || in.DeviceId == 17) return ciOnlySerNr;
            if (in.DeviceId == 10 || in.DeviceId == 15 || in.DeviceId == 16) return ciBoth;
            return ciNone;
        case itANT_:
            return (in.GeraeteOption & 0x01) != 0 ? ciBoth : ciNone;
        default:
            return ciNone;
    }
}

tDeviceParamsType DeviceParamsTypeOf(const tCapabilityInputs& in) {
    if (in.DeviceClass != dcMessgeraet) return adtNone;
    const std::string_view type = in.DeviceType;
    if (IsWiredLink(in.Kind)) {
        // The checks run in order and the first match wins; an id-15 gauge whose type matches no
        // group falls back to adt57HKR.
        if (in.DeviceId == 15) {
            if (DeviceTypeRivulan(type)) return adtRivulan;
            if (type == kK7305) return adtK7305;
            if (IsDN53005301W(type)) return adtDN5300W;
            if (Is34843485(type)) return adt3485Touch;
            if (OneOf(type, {"Tremosal 61HKR", "Ostrel-Vandorin 7093"})) return adt61HKR;
            if (Is861(type)) return adt861HKR;
            return adt57HKR;
        }
        if (Bolvane730(in)) return adt730HKR;
        return adtNone;
    }
    if (in.Kind == itANT_) {
        switch (in.TypeID) {
            case 5:
                // An unpaired type-5 channel gets no parameter type. A paired one with firmware 7
                // or above gets adt57HKR, firmware 6 or below the old-firmware type.
                if (!in.WasPaired) return adtNone;
                return in.Firmware > 6 ? adt57HKR : adtOldFirmware;
            case 6:
                return adt27HKRi;
            case 7:
            case 8:
                return adtDN5300W;
            case 10:
                return adt61HKR;
            case 11:
                return adt861HKR;
            case 12:
            case 13:
            case 14:
                return adt3485Touch;
            default:
                return adtNone;
        }
    }
    return adtNone;
}

std::uint32_t AnswerWaitMs(bool anforder, std::uint32_t spez, std::uint32_t descrDefault,
                           tDeviceParamsType paramsType, bool antEco) {
    // For a request the type's own wait replaces the description's unless it is 0. Otherwise only
    // a roughness tester changes it, to 3000. Example: request, spez 1200, default 500 gives 1200;
    // ANT eco mode makes it 2400.
    std::uint32_t wait = descrDefault;
    if (anforder) {
        if (spez != 0) wait = spez;
    } else if (paramsType == adtRivulan) {
        wait = 3000;
    }
    // Doubling cannot overflow a value any file or description gives; a wait
    // beyond half the range is kept rather than wrapped.
    if (antEco && wait <= UINT32_MAX / 2) wait *= 2;
    return wait;
}

// ---- tDevice ----------------------------------------------------------------

tCapabilityInputs CapabilityInputsOf(const tDevice& d, const tDeviceDescr* descr) {
    // Without a description the class stays dcNone, which makes every question answer no.
    tCapabilityInputs in;
    in.Kind = d.InterfaceType_;
    if (descr != nullptr) {
        in.DeviceClass = descr->Data.DeviceClass;
        in.DeviceId = descr->Data.DeviceId;
    }
    in.DeviceType = d.DeviceType.Get();
    in.TypeID = d.TypeID;
    in.Firmware = d.Firmware;
    in.GeraeteOption = d.GeraeteOption;
    // Counts as paired only on an ANT link that exists and reports it.
    in.WasPaired = d.InterfaceType_ == itANT_ && d.Link != nullptr && d.Link->WasPaired();
    return in;
}

bool NoRequestWith(const tDevice& d, const tDeviceDescr* descr, const tDeviceContext& context) {
    // A type listed in the device settings file never sends requests, whatever its description
    // says.
    if (context.NoRequestInDeviceParsIni(d.DeviceType.Get())) return true;
    // A device without a description has no request to send.
    return descr == nullptr || descr->Data.AnforderMode == afNone;
}

namespace {

tCapabilityInputs InputsOf(const tDevice& d) {
    return CapabilityInputsOf(d, d.DeviceDescr);
}

}  // namespace

bool tDevice::IsGauge() const {
    return DeviceDescr != nullptr && DeviceDescr->Data.DeviceClass == dcMessgeraet;
}
// Each call builds fresh inputs, copying the type text, so answers can change between calls as the
// worker updates the device.
bool tDevice::CanVersion() const {
    return DeviceCan(capVersion, InputsOf(*this));
}
bool tDevice::CanNullen() const {
    return DeviceCan(capNullen, InputsOf(*this));
}
bool tDevice::CanNullenAna() const {
    return DeviceCan(capNullenAna, InputsOf(*this));
}
bool tDevice::CanPreset() const {
    return DeviceCan(capPreset, InputsOf(*this));
}
bool tDevice::CanAbsolut() const {
    return DeviceCan(capAbsolut, InputsOf(*this));
}
bool tDevice::CanMeister() const {
    return DeviceCan(capMeister, InputsOf(*this));
}
bool tDevice::CanResetExtrem() const {
    return DeviceCan(capResetExtrem, InputsOf(*this));
}
bool tDevice::CanStartStopPause() const {
    return DeviceCan(capStartStopPause, InputsOf(*this));
}
bool tDevice::CanStartStop() const {
    return DeviceCan(capStartStop, InputsOf(*this));
}
bool tDevice::CanMaxMin() const {
    return DeviceCan(capMaxMin, InputsOf(*this));
}
bool tDevice::CanMaxMinAnforder() const {
    return DeviceCan(capMaxMinAnforder, InputsOf(*this));
}
bool tDevice::CanDeviceType() const {
    return DeviceCan(capDeviceType, InputsOf(*this));
}
tCanId tDevice::CanId() const {
    return DeviceCanId(InputsOf(*this));
}
tDeviceParamsType tDevice::DeviceParamsType() const {
    return DeviceParamsTypeOf(InputsOf(*this));
}

std::uint32_t tDevice::AntwortWaitTicks(bool anforder) const {
    // Without a description the default is 0, so unless the type has its own wait the result is 0.
    const std::uint32_t descrDefault = DeviceDescr != nullptr ? DeviceDescr->Data.AntwortWaitTicksDefault : 0;
    return AnswerWaitMs(anforder, AntwortWaitTicksSpez.load(), descrDefault, DeviceParamsType(),
                        InterfaceType_ == itANT_ && ANT_ECO);
}

void tDevice::SetPars(const tDeviceContext& context) {
    std::uint32_t spez = 0;
    // Radio links start at 1000; a listed wait replaces it, and a listed 0 makes AnswerWaitMs fall
    // back to the description's default.
    if (InterfaceType_ == itANT_ || InterfaceType_ == itFM2 || InterfaceType_ == itBlueDat) spez = 1000;
    if (const auto listed = context.AnswerWaitMs(DeviceType.Get())) spez = *listed;
    AntwortWaitTicksSpez.store(spez);
}

bool tDevice::AbbruchAllowed(const tDeviceContext& context) const {
    return context.StartStopInDeviceParsIni(DeviceType.Get());
}

bool tDevice::KeybdColRow(const tDeviceContext& context) const {
    return context.KeybdColRow(DeviceType.Get());
}

bool tDevice::NoRequest(const tDeviceContext& context) const {
    return NoRequestWith(*this, DeviceDescr, context);
}

}  // namespace quorix
