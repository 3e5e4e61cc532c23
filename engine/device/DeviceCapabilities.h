#pragma once

// What a gauge can do and how long to wait for its answers, from its link
// kind, its description, its type text and, for radio gauges, its type id,
// firmware and option bits. Only gauges can do anything: for a switch or a
// device without description every question is answered with no.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/catalogue/DeviceVocabulary.h"

namespace quorix {

enum tCapability : std::uint8_t {
    capVersion,
    capNullen,
    capNullenAna,
    capPreset,
    capAbsolut,
    capMeister,
    capResetExtrem,
    capStartStopPause,
    capStartStop,
    capMaxMin,
    capMaxMinAnforder,  // the gauge can be asked for its max/min value
    capDeviceType,
};

inline constexpr std::size_t kCapabilityCount = capDeviceType + 1;

// The facts the questions are answered from.
struct tCapabilityInputs {
    tInterfaceType_ Kind = itNone;
    tDeviceClass DeviceClass = dcNone;  // of the description; dcNone without one
    int DeviceId = 0;                   // description id
    std::string DeviceType;             // a copy: the worker may change the device's meanwhile
    std::uint8_t TypeID = 0;            // ANT type id
    std::int32_t Firmware = -1;
    std::uint8_t GeraeteOption = 0;  // ANT option bits
    bool WasPaired = false;          // the ANT channel has been connected once
};

bool DeviceCan(tCapability capability, const tCapabilityInputs& in);
tCanId DeviceCanId(const tCapabilityInputs& in);
tDeviceParamsType DeviceParamsTypeOf(const tCapabilityInputs& in);

class tDevice;
class tDeviceContext;
class tDeviceDescr;
// A device's inputs with `descr` in place of its own description (null: none),
// and whether it would then have no request to send: the settings dialog
// shows a chosen description's functions before the device takes it on OK.
tCapabilityInputs CapabilityInputsOf(const tDevice& device, const tDeviceDescr* descr);
bool NoRequestWith(const tDevice& device, const tDeviceDescr* descr, const tDeviceContext& context);

// Wired links: RS-232, FTDI cable, Bluetooth serial port.
constexpr bool IsWiredLink(tInterfaceType_ kind) {
    return kind == itRS232 || kind == itFTD2USB || kind == itBThCom;
}

// Device-type groups, by the exact type text.
bool IsDN53005301W(std::string_view type);
bool IsDN5300W(std::string_view type);
bool Is3484(std::string_view type);
bool Is3485R(std::string_view type);
bool Is3485BR(std::string_view type);
bool Is3485(std::string_view type);
bool Is34843485(std::string_view type);
bool Is861(std::string_view type);
bool DeviceTypeRivulan(std::string_view type);  // roughness testers

// Answer wait in ms. `spez` is the device type's own wait (0: none),
// `descrDefault` the description's.
std::uint32_t AnswerWaitMs(bool anforder, std::uint32_t spez, std::uint32_t descrDefault,
                           tDeviceParamsType paramsType, bool antEco);

}  // namespace quorix
